/*
 * Keeps a timestamped log of messages and device faults that several threads may write and read.
 * One mutex guards both the log and its time origin; readers get copies, so `dump` formats its
 * text without holding up the recorders.
 */
#include "WireTrace.h"

#include <cstdio>

namespace zephsim
{

WireTrace::WireTrace()
    : origin(std::chrono::steady_clock::now())
{
}

void WireTrace::record(Direction direction, const std::vector<std::uint8_t>& bytes)
{
    // Read before locking, so that a wait for the mutex does not count towards the message's time.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(lock);
    log.push_back({direction, std::chrono::duration<double, std::milli>(now - origin).count(), bytes});
}

void WireTrace::note(const std::string& comment)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(lock);
    // The direction is only a filler here: a non-empty comment is what marks the entry as a note
    // and keeps it out of `messages`.
    log.push_back(
        {Direction::fromDevice, std::chrono::duration<double, std::milli>(now - origin).count(), {}, comment});
}

void WireTrace::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    log.clear();
    // Moved under the same lock as the log, because `record` and `note` subtract it while they
    // hold that lock.
    origin = std::chrono::steady_clock::now();
}

std::vector<TraceEntry> WireTrace::entries() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

std::vector<std::vector<std::uint8_t>> WireTrace::messages(Direction direction) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::vector<std::uint8_t>> result;
    for (const auto& entry : log)
        if (entry.direction == direction && entry.comment.empty())
            result.push_back(entry.bytes);
    return result;
}

std::string WireTrace::hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    // Room for a space, two hex digits and the terminator.
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += digits;
    }
    return text;
}

std::string WireTrace::dump() const
{
    std::string text;
    char time[32];
    for (const auto& entry : entries())
    {
        // Fixed width keeps the columns aligned: 12.5 ms prints as 12.500 padded to ten
        // characters.
        std::snprintf(time, sizeof(time), " %10.3f ", entry.milliseconds);
        text += !entry.comment.empty() ? "# " : entry.direction == Direction::toDevice ? "->" : "<-";
        text += time;
        text += entry.comment.empty() ? hex(entry.bytes) : entry.comment;
        text += '\n';
    }
    return text;
}

} // namespace zephsim
