#include "UploadExplorer.h"
#include <presets/Timeouts.h>

#include "support/UploadRun.h"

#include <presets/UploadExchange.h>
#include <protocol/Timeouts.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

namespace Kitrestore::Testing
{
namespace Timeouts = Quorvel::ZEPH::Timeouts;
using Kind = zephsim::TimedFault::Kind;
using Quorvel::Products::ZEPH::UploadExchange;
using Quorvel::Products::ZEPH::UploadPlan;
using Quorvel::Products::ZEPH::UploadResult;

namespace
{
/** How long one fault may cost at most: the quiet wait, the resynchronisation, a doubled bound and the spell after
    which an owed answer is given up. */
constexpr std::int64_t perFaultMs =
    Quorvel::Products::ZEPH::UploadTimeouts::quietWaitLimitMs +
    Quorvel::Products::ZEPH::UploadTimeouts::resynchroniseLimitMs +
    2 * Quorvel::Products::ZEPH::UploadTimeouts::answerCapMs +
    Quorvel::Products::ZEPH::UploadTimeouts::owedQuietBounds * Quorvel::Products::ZEPH::UploadTimeouts::answerCapMs;
/** Messages of one preset: 13 blocks, the kit's modality request, the kit, the closing modality request. */
constexpr int messagesPerPreset = 16;
constexpr int modalityCommand = 0x11;
/** A silence the upload waits out: within the patience it has for a device that says nothing. */
constexpr int healableSilenceMs = Quorvel::Products::ZEPH::UploadTimeouts::silentDeviceLimitMs / 2;

int retriesFor(const ExploredDevice& device)
{
    return UploadPlan::defaultRetries + 2 * static_cast<int>(device.how.faults.size());
}

std::int64_t allowedMs(const ExploredDevice& device)
{
    const auto& how = device.how;
    const std::int64_t perMessage = 2 * how.latencyMs + how.latencySpreadMs + how.workMs + how.bunchMs + 1;
    std::int64_t allowed = 5000 + (device.presets * messagesPerPreset + 1) * perMessage * 4;
    allowed += (static_cast<std::int64_t>(how.faults.size()) + retriesFor(device)) * perFaultMs;
    for (const auto& fault : how.faults)
        allowed += fault.ms;
    return allowed;
}

/** The bytes from from on, up to four of them, in hex: enough to tell the messages of an upload apart. */
std::string hexOf(const zephsim::Bytes& bytes, size_t from)
{
    std::string text;
    char digits[4];
    for (size_t i = from; i < bytes.size() && i < from + 4; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02X ", bytes[i]);
        text += digits;
    }
    return text;
}

zephsim::Bytes bytesOf(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    return zephsim::Bytes(data, data + message.getRawDataSize());
}
} // namespace

std::string ExploredDevice::describe() const
{
    return "presets " + std::to_string(presets) + " from " + std::to_string(firstPreset) + ", " + how.describe();
}

bool ExploredDevice::read(const std::string& line, ExploredDevice& into)
{
    ExploredDevice read;
    std::istringstream words(line);
    std::string presetsWord, fromWord;
    if (!(words >> presetsWord >> read.presets >> fromWord >> read.firstPreset) || presetsWord != "presets" ||
        fromWord != "from" || words.get() != ',' || read.presets < 1 || read.firstPreset < 1 ||
        read.firstPreset + read.presets > 101)
        return false;
    std::string rest;
    std::getline(words, rest);
    if (!zephsim::TimedBehaviour::read(rest, read.how))
        return false;
    into = read;
    return true;
}

ExploredDevice ExploredDevice::draw(std::uint32_t seed)
{
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto oneOf = [&](std::initializer_list<int> values)
    {
        return *(values.begin() + pick(0, int(values.size()) - 1));
    };
    ExploredDevice device;
    device.presets = pick(0, 9) < 7 ? pick(1, 4) : pick(5, 12);
    device.firstPreset = pick(1, 101 - device.presets);
    auto& how = device.how;
    how.seed = seed;
    how.latencyMs = oneOf({0, 1, 1, 2, 5, 10, 30});
    how.latencySpreadMs = pick(0, 2) == 0 ? pick(0, std::max(1, 2 * how.latencyMs)) : 0;
    how.workMs = oneOf({0, 0, 1, 5, 20, 60});
    how.modalityAhead = pick(0, 2) == 0;
    how.bunchMs = pick(0, 3) == 0 ? pick(1, 20) : 0;

    const int requests = device.presets * messagesPerPreset + 1;
    const int faults = oneOf({0, 1, 1, 1, 1, 2, 2, 2, 3, 4});
    for (int i = 0; i < faults; ++i)
    {
        zephsim::TimedFault fault;
        fault.kind = static_cast<Kind>(pick(0, 6));
        // The first answers come before the device's pace is known: they are drawn more often.
        fault.request = pick(0, 3) == 0 ? pick(1, std::min(3, requests)) : pick(1, requests);
        switch (fault.kind)
        {
        case Kind::doubled:
            fault.ms = oneOf({0, pick(0, 5), pick(5, 60), pick(60, 3000)});
            break;
        case Kind::late:
            fault.ms = oneOf({pick(1, 100), pick(500, 1500), pick(1500, 6000), pick(6000, 20000)});
            break;
        case Kind::silent:
        case Kind::portsGone:
            fault.ms = oneOf({pick(10, 500), pick(500, 3000), pick(3000, 12000)});
            break;
        case Kind::lost:
        case Kind::refusedOnce:
        case Kind::refusedAlways:
            break;
        }
        how.faults.push_back(fault);
    }
    return device;
}

bool ExploredDevice::isHealable() const
{
    // A device that says nothing for long after a failure is given up on: lost answers and silences add up, and
    // two silences can each swallow one of the retry's requests to answer again.
    std::int64_t silenceMs = 0;
    int silences = 0;
    for (const auto& fault : how.faults)
    {
        if (fault.kind == Kind::refusedAlways)
            return false;
        if (fault.kind == Kind::silent || fault.kind == Kind::portsGone)
        {
            silenceMs += fault.ms;
            ++silences;
        }
        if (fault.kind == Kind::lost)
            silenceMs += 2 * Quorvel::Products::ZEPH::UploadTimeouts::answerFloorMs;
    }
    return silenceMs <= healableSilenceMs && silences <= 1;
}

const char* Verdict::name(Kind kind)
{
    switch (kind)
    {
    case Kind::honest:
        return "honest";
    case Kind::countedNotHeld:
        return "counted stored, not held";
    case Kind::answerAfterSuccess:
        return "an answer after the success";
    case Kind::tooLong:
        return "longer than its faults allow";
    case Kind::retryStarved:
        return "a retry starved";
    }
    return "";
}

Verdict explore(const ExploredDevice& device, bool traced)
{
    zephsim::TimedDrum drum(device.how);
    juce::Array<int> presets;
    for (int n = device.firstPreset; n < device.firstPreset + device.presets; ++n)
        presets.add(n);

    Verdict verdict;
    verdict.retries = retriesFor(device);
    juce::int64 now = 0;
    std::vector<int> reported;
    std::optional<UploadResult> result;
    UploadExchange::Output output{[] { return 0; }, [](int) { return false; },
                                  [&]
                                  {
                                      return !drum.portsGoneAt(now);
                                  }};
    UploadExchange::Reports reports;
    reports.stored = [&](int n)
    {
        reported.push_back(n);
        if (traced)
            verdict.trace += std::to_string(now) + " [stored " + std::to_string(n) + "]\n";
    };
    reports.completion = [&](const UploadResult& r)
    {
        result = r;
    };
    UploadExchange exchange(output, std::make_unique<UploadPlan>(presets, verdict.retries), reports);

    // As the driver does: every message goes out, the step's deadline replaces the last, and each message taken
    // (or dropped, with the ports gone) is handed in after.
    std::optional<juce::int64> deadline;
    juce::uint64 arrivals = 0;
    bool ended = false;
    std::function<void(Quorvel::ZEPH::ExchangeStep)> take = [&](Quorvel::ZEPH::ExchangeStep step)
    {
        deadline = step.deadline;
        ended = ended || step.ended;
        for (const auto& outgoing : step.send)
        {
            if (ended)
                return;
            if (drum.portsGoneAt(now))
            {
                take(exchange.dropped(outgoing.id, now));
                continue;
            }
            if (traced)
                verdict.trace += std::to_string(now) + " -> " + hexOf(bytesOf(outgoing.message), 6) + "\n";
            drum.receive(bytesOf(outgoing.message), now);
            take(exchange.handedOver(outgoing.id, arrivals, now));
        }
    };

    const auto allowed = allowedMs(device);
    take(exchange.start(0));
    for (int events = 0; !ended; ++events)
    {
        const auto next = drum.nextHandOnAt();
        if ((next < 0 && !deadline.has_value()) || now > allowed || events > 200000)
        {
            verdict.kind = Verdict::Kind::tooLong;
            verdict.detail = now > allowed ? "still going at " + std::to_string(now) + " ms"
                                           : "waits for nothing at " + std::to_string(now) + " ms";
            return verdict;
        }
        if (deadline.has_value() && (next < 0 || *deadline < next))
        {
            now = std::max(now, *deadline);
            if (traced)
                verdict.trace += std::to_string(now) + " time up\n";
            take(exchange.timeUp(now));
            continue;
        }
        now = next;
        for (const auto& arrival : drum.takeDue(now))
        {
            if (ended)
                break;
            const auto& m = arrival.message;
            const auto skip = 1 + zephsim::header.size();
            if (traced)
                verdict.trace += std::to_string(now) + " <- " + hexOf(m, skip) + (arrival.copy ? " (copy)" : "") + "\n";
            if (m.size() > skip)
                take(exchange.answer(m.data() + skip, m.size() - skip - 1, ++arrivals, now));
        }
    }

    verdict.endedAtMs = now;
    if (traced)
        for (const auto& arrival : drum.onTheirWay())
            verdict.trace += "still on its way: " + hexOf(arrival.message, 1 + zephsim::header.size()) + "(request " +
                             std::to_string(arrival.request) + (arrival.copy ? ", a copy" : "") + ")\n";
    verdict.inAdmittedBlindSpot =
        drum.aStrayMayStandInForAMissingAnswer(Quorvel::Products::ZEPH::UploadTimeouts::owedQuietFloorMs);
    verdict.succeeded = result.has_value() && result->succeeded();
    std::set<int> counted(reported.begin(), reported.end());
    if (result.has_value())
        counted.insert(result->storedPresets.begin(), result->storedPresets.end());
    for (const int n : counted)
        if (!slotHoldsFactoryPreset(drum.model(), n))
        {
            verdict.kind = Verdict::Kind::countedNotHeld;
            verdict.detail = "preset " + std::to_string(n) + " counted stored";
            return verdict;
        }
    if (verdict.succeeded)
        for (const auto& arrival : drum.onTheirWay())
            if (!arrival.copy && arrival.lateByMs < Quorvel::Products::ZEPH::UploadTimeouts::owedQuietFloorMs)
            {
                verdict.kind = Verdict::Kind::answerAfterSuccess;
                return verdict;
            }
    // A device that refuses the upload modality when asked to answer again has declined the upload: it ends.
    const bool declined =
        std::any_of(device.how.faults.begin(), device.how.faults.end(),
                    [&](const zephsim::TimedFault& fault)
                    {
                        return (fault.kind == Kind::refusedOnce || fault.kind == Kind::refusedAlways) &&
                               drum.commandOfRequest(fault.request) == modalityCommand;
                    });
    if (!verdict.succeeded && device.isHealable() && !declined)
    {
        verdict.kind = Verdict::Kind::retryStarved;
        verdict.detail = result.has_value() ? "failed at preset " + std::to_string(result->failedPreset) + ", " +
                                                  result->describeExchange().toStdString()
                                            : "no result";
    }
    return verdict;
}

ExploredDevice shrink(const ExploredDevice& device, Verdict::Kind kind)
{
    auto best = device;
    const auto tryOne = [&](ExploredDevice candidate)
    {
        if (explore(candidate).kind != kind)
            return false;
        best = std::move(candidate);
        return true;
    };
    for (bool smaller = true; smaller;)
    {
        smaller = false;
        for (int n = 1; n < best.presets && !smaller; ++n)
        {
            auto fewer = best;
            fewer.presets = n;
            auto& faults = fewer.how.faults;
            faults.erase(std::remove_if(faults.begin(), faults.end(),
                                        [n](auto& f) { return f.request > n * messagesPerPreset + 1; }),
                         faults.end());
            smaller = tryOne(fewer);
        }
        for (size_t i = 0; i < best.how.faults.size() && !smaller; ++i)
        {
            auto fewer = best;
            fewer.how.faults.erase(fewer.how.faults.begin() + static_cast<std::ptrdiff_t>(i));
            smaller = tryOne(fewer);
        }
        const std::function<void(zephsim::TimedBehaviour&)> plainer[] = {
            [](auto& h) { h.latencySpreadMs = 0; },
            [](auto& h) { h.bunchMs = 0; },
            [](auto& h) { h.modalityAhead = false; },
            [](auto& h) { h.latencyMs = std::min(h.latencyMs, 1); },
            [](auto& h) { h.workMs = 0; },
        };
        for (const auto& simplify : plainer)
        {
            if (smaller)
                break;
            auto plain = best;
            simplify(plain.how);
            smaller = plain.how.describe() != best.how.describe() && tryOne(plain);
        }
    }
    return best;
}

} // namespace Kitrestore::Testing
