#pragma once

#include "UploadPlan.h"

#include <protocol/ExchangeSequence.h>
#include <protocol/KitSlotReads.h>

#include <functional>
#include <memory>

namespace Quorvel::Products::ZEPH
{

/**
    The upload as one exchange on the driver: its plan decides everything; this turns the plan's steps into the
    driver's and tells what the plan reports (each preset stored, a retry, the end), on the driver's thread. It also
    tells a failure the MIDI driver caused from one the device caused, from the hub's output: they call for
    different remedies.
*/
class UploadExchange final : public Quorvel::ZEPH::ExchangeSequence
{
public:
    using ExchangeStep = Quorvel::ZEPH::ExchangeStep;

    /** What the upload learns of the device output, on the driver's thread. */
    struct Output
    {
        /** How many times an output was closed because its driver stopped taking messages. */
        std::function<int()> stuckCount;
        /** Whether a send has been under way for at least this many milliseconds. */
        std::function<bool(int)> isStalled;
        /** Whether the device's ports are open: they close when the device's ports go from the system's lists. */
        std::function<bool()> portsOpen;
    };

    /** What the upload reports, each on the driver's thread. */
    struct Reports
    {
        /** A preset was confirmed stored: which one. */
        std::function<void(int)> stored;
        /** A preset was confirmed stored: the progress (0.01 .. 0.9999993 for all 100). */
        std::function<void(float)> progress;
        /** A preset failed and is stored again: the failure and the attempt that follows (1..retries). */
        std::function<void(const UploadResult&, int)> retrying;
        /** Once, at the end. */
        std::function<void(const UploadResult&)> completion;
        /** The kits are being read back: how many of how many are checked. */
        std::function<void(int, int)> checking;
    };

    /** Reading back the kits written, once every preset is counted stored; the kit the device plays is selected
        again at the end. */
    struct ReadBack
    {
        /** The record written into a preset's kit slot (the factory kit unless told otherwise). */
        std::function<juce::MemoryBlock(int preset)> written;
    };

    UploadExchange(Output output, std::unique_ptr<UploadPlan> plan, Reports reports,
                   std::optional<ReadBack> readBack = std::nullopt);

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep handedOver(int id, juce::uint64 mark, juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;
    /** The plan's own bounds end a preset whose message never went out; nothing to add. */
    ExchangeStep dropped(int id, juce::int64 nowMs) override;
    ExchangeStep timeUp(juce::int64 nowMs) override;
    ExchangeStep stop(juce::int64 nowMs, Quorvel::ZEPH::StopCause cause) override;

private:
    [[nodiscard]] ExchangeStep apply(UploadPlan::Step step, juce::int64 nowMs);
    /** Starts reading back the kits of a successful upload; its end completes the upload. */
    [[nodiscard]] ExchangeStep startReadBack(UploadResult stored, juce::int64 nowMs);
    [[nodiscard]] ExchangeStep fromReadBack(ExchangeStep step);
    /** Nothing for the read-back to hear: it waits on, with its deadline. */
    [[nodiscard]] ExchangeStep readBackWaits() const;
    /** What the reads proved of the kits written, as the upload's result. */
    [[nodiscard]] UploadResult judgeReadBack() const;
    void complete(UploadResult result);
    /** Names a failure the ports or the MIDI driver caused; true when the driver had stalled. */
    bool tell(UploadResult& result) const;

    const Output output;
    const std::unique_ptr<UploadPlan> plan;
    const Reports reports;
    const std::optional<ReadBack> readBack;
    std::unique_ptr<Quorvel::ZEPH::KitSlotReads> reading;
    /** The upload's success, while its kits are read back. */
    UploadResult storedResult;
    std::optional<juce::int64> deadline;
    int stuckOutputsSeen = 0;
    bool completed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UploadExchange)
};

} // namespace Quorvel::Products::ZEPH
