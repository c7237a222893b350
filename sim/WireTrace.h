#pragma once

// A record of every message between the host and the simulated device, with monotonic timestamps.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zephsim
{

enum class Direction
{
    toDevice,
    fromDevice
};

struct TraceEntry
{
    Direction direction;
    double milliseconds; // since the trace was created or cleared
    std::vector<std::uint8_t> bytes;
    /** Set for a line that records what the device did rather than a message; such an entry has no bytes. */
    std::string comment;
};

class WireTrace
{
public:
    WireTrace();

    void record(Direction direction, const std::vector<std::uint8_t>& bytes);
    /** Records a fault the device showed, in its place among the messages. */
    void note(const std::string& comment);
    void clear();

    [[nodiscard]] std::vector<TraceEntry> entries() const;
    /** Messages sent in one direction, in order. */
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> messages(Direction direction) const;

    /** One message a line: "->" (to the device) or "<-", the time in ms, then the bytes in hex; faults as
        "#  <time> <what happened>". */
    [[nodiscard]] std::string dump() const;
    [[nodiscard]] static std::string hex(const std::vector<std::uint8_t>& bytes);

private:
    mutable std::mutex lock;
    std::chrono::steady_clock::time_point origin;
    std::vector<TraceEntry> log;
};

} // namespace zephsim
