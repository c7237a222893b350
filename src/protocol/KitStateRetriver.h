#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Reads the device's edit-buffer kit (command 37 00 00). */
class KitStateRetriver final : public TimedRequest
{
public:
    explicit KitStateRetriver(ZEPHAudioProcessor& hub);

    /** Called once with the kit bytes when the device answered; set before start(). */
    std::function<void(const juce::MemoryBlock&)> callback;

    /** Starts the 5000 ms clock and sends the read. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;
    void receiverFinished() override;

private:
    bool succeeded = false;
    juce::MemoryBlock kitBytes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitStateRetriver)
};

} // namespace Quorvel::ZEPH
