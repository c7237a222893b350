#pragma once

#include "../devicelink/TimedRequest.h"

#include <array>
#include <bitset>

namespace Quorvel::ZEPH
{

/**
    Reads the device's edit-buffer pattern block by block (37 03 n), skipping tracks the device says are empty.
    Its callback gets the 13 blocks (skipped ones empty) and the mask when the read completed.
*/
class PatternReader final : public CompletingRequest<juce::Array<juce::MemoryBlock>, const std::bitset<12>&>
{
public:
    /** trackMask: bit k-1 stands for track block k. */
    PatternReader(ZEPHAudioProcessor& hub, int trackMask);

    /** Starts the clock for the whole read and requests the settings block. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;

private:
    void completed() override { deliver(blocks, trackMask); }
    void requestBlock(int block);
    [[nodiscard]] bool isPresent(int block) const { return present[static_cast<size_t>(block - 1)]; }

    juce::Array<juce::MemoryBlock> blocks;
    std::array<bool, 12> present{};
    int current = 0;
    std::bitset<12> trackMask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternReader)
};

} // namespace Quorvel::ZEPH
