#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Reads the device's song (command 37 04 00). */
class SongStateRetriver final : public TimedRequest
{
public:
    explicit SongStateRetriver(ZEPHAudioProcessor& hub);

    /** Called once with the song record when the device answered; set before start(). */
    std::function<void(const juce::MemoryBlock&)> callback;

    /** Starts the 5000 ms clock and sends the read. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;
    void receiverFinished() override;

private:
    bool succeeded = false;
    juce::MemoryBlock songBytes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SongStateRetriver)
};

/** Writes state into the device's edit buffer: command 36, a prefix (04 00 for the song), then the record. */
class StateSetter final : public TimedRequest
{
public:
    StateSetter(ZEPHAudioProcessor& hub, juce::MemoryBlock stateBytes, juce::MemoryBlock prefixBytes);

    /** Called once when the device accepted the write; may stay empty. */
    std::function<void()> callback;

    /** Starts the 5000 ms clock and sends the write. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;
    void receiverFinished() override;

private:
    bool succeeded = false;
    const juce::MemoryBlock stateBytes, prefixBytes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StateSetter)
};

} // namespace Quorvel::ZEPH
