#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/**
    Stores a kit, and optionally its name, into a kit slot: modality 0A, then the 74 kit bytes (28 00), then the
    name (28 01). Besides its own time-out it ends as soon as its creator gives up waiting, so that a saver left
    over from a failed store can never act on replies meant for a later exchange.
*/
class KitWrite final : public CompletingRequest<>
{
public:
    /** Set by the creator when it stops waiting; the saver then ends on the next payload or tick. */
    using AbandonFlag = std::shared_ptr<std::atomic<bool>>;

    /** Whether a kit read's answer that reaches the saver replaces the kit it stores. */
    enum class EditBufferKit
    {
        taken,
        ignored
    };

    KitWrite(ZEPHAudioProcessor& hub, int slot, juce::String name, juce::MemoryBlock kit,
             AbandonFlag abandoned = std::make_shared<std::atomic<bool>>(false),
             EditBufferKit editBufferKit = EditBufferKit::taken);

    /** Starts the exchange clock and sends the modality request. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;

    /** The name message's text bytes: the first 30 characters, UTF-8, line feeds as CR LF. */
    [[nodiscard]] static juce::MemoryBlock nameText(const juce::String& name);

private:
    /** Where the store stands: which of its messages went out last and waits for its answer. */
    enum class Step
    {
        modalitySent,
        kitSent,
        nameSent
    };

    void completed() override { deliver(); }
    [[nodiscard]] int awaitedCommand() const noexcept;

    juce::MemoryBlock kitBytes;
    const int slot;
    const juce::String name;
    const AbandonFlag abandoned;
    const EditBufferKit editBufferKit;
    // Written before the first send and then only on the thread that handles the replies.
    Step step = Step::modalitySent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitWrite)
};

} // namespace Quorvel::ZEPH
