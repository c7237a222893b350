#pragma once

#include "UploadPace.h"
#include "UploadResult.h"

#include <protocol/OwedAnswers.h>
#include <protocol/PresetWrite.h>

#include <functional>
#include <map>
#include <memory>

namespace Quorvel::Products::ZEPH
{

/**
    The whole upload as a sequence of events, with no MIDI, clock or thread of its own: the chosen presets one
    after the other, each a PresetWrite whose closing modality answer opens the next one's window; the answers the
    device owes across attempts (OwedAnswers), so that a failed attempt's late answer is never taken for a later
    message's; a preset that fails is tried again once the failed attempt owes nothing more and the link has gone
    quiet, and the device has answered a modality request (one at a time) again; the learned pace; progress; and
    the result. A preset counts as stored only when nothing of it is owed any more.
*/
class UploadPlan
{
public:
    /** What a preset stores: its pattern's blocks and its kit record. */
    struct Content
    {
        juce::Array<juce::MemoryBlock> blocks;
        juce::MemoryBlock kit;
    };
    using ContentSource = std::function<Content(int preset)>;

    /** How many times the window and the command line store a failed preset again unless told otherwise. */
    static constexpr int defaultRetries = 2;

    /** What the driver does after an event: a sequence's step, and what the upload tells. */
    struct Step : Quorvel::ZEPH::SequenceStep
    {
        /** A preset this event confirmed stored, and the progress that goes with it. */
        std::optional<int> stored;
        float progress = 0.0f;
        /** A preset failed and is tried again: the failure, and the attempt that follows (1..retries). */
        std::optional<UploadResult> retrying;
        int attempt = 0;
        /** The upload has ended. */
        std::optional<UploadResult> finished;
        /** The event was a surplus answer (a duplicate), dropped. */
        bool surplus = false;
    };

    /** presets: in the order to store them (all 100 when empty); retries: how many times a failed preset is stored
        again; content: each preset's blocks and kit (the factory catalogue when empty). */
    UploadPlan(juce::Array<int> presets, int retries, ContentSource content = {});
    ~UploadPlan();

    Step start(juce::int64 nowMs);
    /** The MIDI driver is about to take message id; mark: how many messages had arrived from the device then. */
    Step handedOver(int id, juce::uint64 mark, juce::int64 nowMs);
    /** Any SysEx payload from the device, as number arrival. */
    Step answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs);
    Step timeUp(juce::int64 nowMs);
    /** Ends the upload at once, as stopped for cause: the exchange under way is not waited for. */
    Step stop(juce::int64 nowMs, Quorvel::ZEPH::StopCause cause = Quorvel::ZEPH::StopCause::closing);
    /** The MIDI driver stopped taking messages when a preset failed: no retry gets through a stuck driver until the
        device is plugged in again, so the failure stands, with the driver named as its cause. */
    Step outputStalled(juce::int64 nowMs);

    [[nodiscard]] const juce::Array<int>& getPresets() const noexcept { return presets; }
    /** The preset under way (or the last one, once ended). */
    [[nodiscard]] int currentPreset() const noexcept;
    [[nodiscard]] bool hasEnded() const noexcept { return phase == Phase::ended; }

private:
    enum class Phase
    {
        storing,
        /** The preset's own answers are in; answers its failed attempts owe are still to come or be given up. */
        settling,
        quiet,
        resynchronising,
        ended
    };

    Step startPreset(std::optional<juce::uint64> openedBy, juce::int64 nowMs);
    Step fromPreset(Quorvel::ZEPH::PresetWrite::Step presetStep, juce::int64 nowMs);
    Step presetAnswered(juce::uint64 closingArrival, juce::int64 nowMs);
    Step settle(juce::int64 nowMs);
    Step confirm(juce::int64 nowMs);
    Step presetFailed(const Quorvel::ZEPH::PresetWrite::Outcome& outcome, juce::int64 nowMs);
    Step owedAnswerPaid(const Quorvel::ZEPH::OwedAnswers::Debt& debt, bool accepted, juce::uint64 arrival,
                        juce::int64 nowMs);
    Step askToResynchronise(juce::int64 nowMs);
    Step finish(UploadResult result);
    void willBeHandedOver(int id, int command);
    [[nodiscard]] juce::int64 quietUntil() const;
    [[nodiscard]] juce::int64 settledBy() const;
    /** When a retry stops asking the device to answer again. */
    [[nodiscard]] juce::int64 resynchronisingUntil() const;
    /** How long no answer at all must come before an owed one is given up. */
    [[nodiscard]] int owedQuietMs() const;

    const juce::Array<int> presets;
    const int retries;
    const ContentSource content;
    UploadPace pace;
    Phase phase = Phase::storing;
    int index = 0;
    int attempt = 0;
    int nextId = 1;
    std::unique_ptr<Quorvel::ZEPH::PresetWrite> write;
    juce::Array<int> stored;
    float progress = 0.0f;
    int surplusAnswers = 0;

    int lateRefusals = 0;

    // What the device owes: messages sent and not yet taken by the driver (id, command), and those taken.
    std::map<int, int> notHandedOver;
    Quorvel::ZEPH::OwedAnswers owed;
    juce::int64 lastAnswerAt = 0, lastCreditAt = 0;
    std::optional<juce::int64> lastWriteCreditAt;
    /** When the write the latest write answer was credited to was handed over. */
    juce::int64 lastWriteHandedAt = 0;
    /** The first message of the preset under way, over all its attempts. */
    int presetFirstId = 1;
    /** The answer that closed the preset, while it settles: the next preset's window opens with it. */
    juce::uint64 closingArrival = 0;
    /** Whether the preset's count may have gone a message ahead: an answer of it was given up on, or a write's
        answer came with nothing to credit it to. Such a preset settles for one bound before it counts. */
    bool presetInDoubt = false;
    juce::int64 settlingFrom = 0, doubtUntil = 0;
    /** How long the latest modality request credited took from its hand-over, and when it was handed over: once a
        preset's last answer is in, its closing one's. */
    int closingAnswerMs = 0;
    juce::int64 closingHandedAt = 0;
    /** The shortest time from a message's hand-over to the answer credited to it, over the upload. */
    std::optional<int> quickestAnswerMs;

    // After a failure: the first failure of the preset (what is reported if the retries do not heal it), when
    // it ended, when the device last sent anything, and the modality request a retry has out, with its bound.
    UploadResult failure;
    UploadResult latestFailure; // the failure of the attempt that failed last
    juce::int64 failedAt = 0, lastHeardAt = 0, resynchroniseFrom = 0;
    bool heardSinceFailure = false;
    int firstBarrierId = 0, barrierId = 0, barrierBoundMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UploadPlan)
};

} // namespace Quorvel::Products::ZEPH
