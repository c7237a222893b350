#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/**
    Stores a kit, and optionally its name, into a kit slot: modality 0A, then the 74 kit bytes (28 00), then the
    name (28 01). Besides its own time-out it ends as soon as its creator gives up waiting, so that a saver left
    over from a failed store can never act on replies meant for a later exchange.
*/
class KitStateSaver final : public TimedRequest
{
public:
    /** Time-out of the whole exchange. */
    static constexpr int timeoutMs = 5000;

    KitStateSaver(ZEPHAudioProcessor& hub, int slot, juce::String name);

    /** Called once when the store succeeded; set before the start. */
    std::function<void()> callback;

    /** Set by the creator when it stops waiting; the saver then ends on the next payload or tick. */
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);

    /** Takes the kit and sends the modality request. */
    void startWithKit(const juce::MemoryBlock& kit);

    void sysExReceived(const juce::MemoryBlock& payload) override;
    void receiverFinished() override;

    /** The name message's text bytes: the first 30 characters, UTF-8, line feeds as CR LF. */
    [[nodiscard]] static juce::MemoryBlock nameText(const juce::String& name);

private:
    void sendModality();

    bool succeeded = false;
    juce::MemoryBlock kitBytes;
    const int slot;
    const juce::String name;
    int step = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitStateSaver)
};

} // namespace Quorvel::ZEPH
