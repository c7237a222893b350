/*
 * Turns each SysEx message crossing a watched tap into one line of text: a kind mark, a time and
 * the bytes in hex. The tap calls record() through a callback set by attach(), while note() adds
 * lines directly. Both append under the same lock that text() takes to join the lines.
 */
#include "HostTrace.h"

#include <cstdio>

namespace Quorvel::Platform
{

HostTrace::~HostTrace()
{
    detach();
}

void HostTrace::attach(WireTap& tap)
{
    detach();
    watched = &tap;
    // The callback captures this, so it must be taken off the tap before the trace is destroyed;
    // the destructor does that through detach().
    tap.setTrace([this](WireLog::Direction direction, const juce::uint8* data, int size)
                 { record(direction, data, size); });
}

void HostTrace::detach()
{
    if (watched != nullptr)
        watched->setTrace({});
    watched = nullptr;
}

// The caller must hold the lock, because the first call sets origin. That first line therefore
// reads 0.000, and one made 12.5 ms later reads 12.500.
std::string HostTrace::stamp(const char* kind)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (origin < 0.0)
        origin = now;
    char head[32];
    std::snprintf(head, sizeof(head), "%s %10.3f ", kind, now - origin);
    return head;
}

void HostTrace::record(WireLog::Direction direction, const juce::uint8* data, int size)
{
    std::string line;
    // Each byte needs at most three characters, a space and two digits; the bytes are formatted
    // before the lock is taken to keep it short.
    line.reserve(static_cast<size_t>(16 + size * 3));
    char byte[4];
    for (int i = 0; i < size; ++i)
    {
        std::snprintf(byte, sizeof(byte), i == 0 ? "%02X" : " %02X", data[i]);
        line += byte;
    }
    const std::lock_guard<std::mutex> guard(lock);
    // The stamp is made under the lock, so lines from different threads are stored in the order
    // they were stamped.
    lines.push_back(stamp(direction == WireLog::Direction::toDevice ? "->" : "<-") + line + "\n");
}

void HostTrace::note(const std::string& text)
{
    const std::lock_guard<std::mutex> guard(lock);
    lines.push_back(stamp("# ") + text + "\n");
}

std::string HostTrace::text() const
{
    const std::lock_guard<std::mutex> guard(lock);
    std::string all;
    for (const auto& line : lines)
        all += line;
    return all;
}

} // namespace Quorvel::Platform
