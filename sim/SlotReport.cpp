/*
 * Boils each slot down to two FNV-1a hashes and turns them into text lines and back. `write` gets
 * each slot's pair from `of`, and `read` parses such lines into a map from pair to slot. That map,
 * made from a factory device's report, lets `write` name the presets, so both must keep one line
 * format.
 */
#include "SlotReport.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace zephsim::SlotReport
{

namespace
{
constexpr std::uint64_t fnvStart = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnvPrime = 0x100000001b3ull;

void mix(std::uint64_t& hash, std::uint8_t byte)
{
    // The XOR comes before the multiply, as FNV-1a requires; the unsigned product wraps modulo
    // 2^64.
    hash = (hash ^ byte) * fnvPrime;
}

std::uint64_t hashOf(const Bytes& bytes)
{
    auto hash = fnvStart;
    for (const auto byte : bytes)
        mix(hash, byte);
    return hash;
}

std::uint64_t hashOf(const Pattern& pattern)
{
    // Each block's size goes in first, so that bytes moved from one block to the next change the fingerprint.
    auto hash = fnvStart;
    for (const auto& block : pattern)
    {
        // Low byte first: a size of 300 goes in as 2C 01 00 00, and an empty block still mixes in
        // four zeros.
        for (int shift = 0; shift < 32; shift += 8)
            mix(hash, static_cast<std::uint8_t>(block.size() >> shift));
        for (const auto byte : block)
            mix(hash, byte);
    }
    return hash;
}
} // namespace

Fingerprint of(const ZephDrumModel& device, int slot)
{
    return {hashOf(device.kitSlot(slot)), hashOf(device.patternSlot(slot))};
}

std::string write(const ZephDrumModel& device, const std::map<Fingerprint, int>& factory)
{
    std::string report;
    for (int slot = 1; slot <= numSlots; ++slot)
    {
        const auto print = of(device, slot);
        char line[96];
        std::snprintf(line, sizeof line, "slot %d: kit %016" PRIx64 " pattern %016" PRIx64, slot, print.first,
                      print.second);
        report += line;
        if (!factory.empty())
        {
            const auto found = factory.find(print);
            report +=
                found == factory.end() ? " = no factory preset" : " = factory preset " + std::to_string(found->second);
        }
        report += '\n';
    }
    return report;
}

std::map<Fingerprint, int> read(const std::string& report)
{
    std::map<Fingerprint, int> prints;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
    {
        int slot = 0;
        std::uint64_t kit = 0, pattern = 0;
        // Text after the pattern hash is ignored, so lines that name a preset parse too. For slots
        // with equal content, emplace keeps the one read first.
        if (std::sscanf(line.c_str(), "slot %d: kit %" SCNx64 " pattern %" SCNx64, &slot, &kit, &pattern) == 3)
            prints.emplace(Fingerprint{kit, pattern}, slot);
    }
    return prints;
}

} // namespace zephsim::SlotReport
