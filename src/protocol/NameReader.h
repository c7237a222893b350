#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/**
    Reads the names of slots 1..100 of one kind (29 kind slot 00), one request per slot. Each answer, taken or not,
    asks for the next slot; six silent ticks of the clock end the read unanswered. The callback gets the names,
    slot k at index k - 1.
*/
class NameReader final : public CompletingRequest<const juce::StringArray&>
{
public:
    /** Number of slots read. */
    static constexpr int numSlots = 100;

    NameReader(ZEPHAudioProcessor& hub, int kind, juce::String statusText);

    /** Starts the clock and requests the first slot. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;

    /** The names read so far; for the thread that dispatches the replies. */
    [[nodiscard]] const juce::StringArray& getNames() const noexcept { return names; }

private:
    void timerCallback() override;
    void completed() override;
    void ended() override;
    void requestNext();
    juce::MidiMessage nextRequest();

    juce::StringArray names;
    std::atomic<int> index{0};
    std::atomic<int> ticks{0};
    const int kind;
    const juce::String statusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NameReader)
};

} // namespace Quorvel::ZEPH
