#pragma once

#include <TimedDrum.h>

#include <cstdint>
#include <random>
#include <string>

namespace Kitrestore::Testing
{

/** One device the explorer tries: which presets the upload stores, and how the device behaves. */
struct ExploredDevice
{
    int firstPreset = 1;
    int presets = 1;
    zephsim::TimedBehaviour how;

    /** "presets 3 from 41, latency 1+0, work 20, ahead, seed 7, doubled #2 +0": a row for the table of cases. */
    [[nodiscard]] std::string describe() const;
    /** The device a describe() line gives; false for a line it cannot read. */
    [[nodiscard]] static bool read(const std::string& line, ExploredDevice& into);
    /** A device drawn from the model of behaviours: timing, order, the driver's bunching and up to four faults,
        at any request, the first included. */
    [[nodiscard]] static ExploredDevice draw(std::uint32_t seed);
    /** Whether a retry can heal every fault of the device: none refuses for ever, it falls silent once at most,
        and its silence and lost answers together do not outlast the upload's patience for a device that says
        nothing. */
    [[nodiscard]] bool isHealable() const;
};

/** What the explorer found when the upload ran against one device. */
struct Verdict
{
    enum class Kind
    {
        /** Every claim true: what was counted stored is held, a failure was told as one. */
        honest,
        /** A preset counted stored (as it went, or in the result) that the device does not hold. */
        countedNotHeld,
        /** An answer to the upload still on its way when it ended well. */
        answerAfterSuccess,
        /** The upload ran longer than its device's faults allow, or waited for nothing. */
        tooLong,
        /** The upload failed although the retries it had left could heal every fault. */
        retryStarved
    };

    Kind kind = Kind::honest;
    bool succeeded = false;
    std::int64_t endedAtMs = 0;
    int retries = 0;
    std::string detail;
    /** The one class the count admits it cannot see: a stray answer (a copy, or one so late that it was given
        up) came near the time another request's answer was missing (never heard, lost or late), and may have been
        counted in its place. */
    bool inAdmittedBlindSpot = false;
    /** Each message, answer and time-up with its time, when asked for. */
    std::string trace;

    [[nodiscard]] bool isFault() const noexcept { return kind != Kind::honest; }
    [[nodiscard]] static const char* name(Kind kind);
};

/** Runs the upload's exchange against the device on a virtual clock and judges what it claimed. */
[[nodiscard]] Verdict explore(const ExploredDevice& device, bool traced = false);

/** The smallest device (fewest presets and faults, plainest timing) that still shows the same fault. */
[[nodiscard]] ExploredDevice shrink(const ExploredDevice& device, Verdict::Kind kind);

} // namespace Kitrestore::Testing
