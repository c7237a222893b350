#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Writes a pattern name into a pattern slot (28 02 slot 00 text). */
class TextSetter final : public AcknowledgedRequest
{
public:
    TextSetter(ZEPHAudioProcessor& hub, int slot, juce::String text);

    /** Starts the 5000 ms clock and sends the name. */
    void start();

private:
    const int slot;
    const juce::String text;
    const int kind = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextSetter)
};

/** Reads the names of slots 1..100 of one kind (29 kind slot 00), one request per slot. */
class TextNamesRetriver final : public SysExReceiver, private juce::Timer
{
public:
    /** Number of slots read. */
    static constexpr int numSlots = 100;

    TextNamesRetriver(ZEPHAudioProcessor& hub, int kind, juce::String statusText);

    /** Called once when all names were read; the names are still held while it runs. */
    std::function<void()> callback;

    /** Requests the next slot; the first call starts the read. */
    void requestNext();

    void sysExReceived(const juce::MemoryBlock& payload) override;
    void receiverFinished() override;

    /** The names read so far, slot k at index k - 1. */
    [[nodiscard]] const juce::StringArray& getNames() const noexcept { return names; }

private:
    void timerCallback() override;

    juce::StringArray names;
    std::atomic<int> index{0};
    std::atomic<int> ticks{0};
    bool succeeded = false;
    bool timerPending = true;
    const int kind;
    const juce::String statusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextNamesRetriver)
};

} // namespace Quorvel::ZEPH
