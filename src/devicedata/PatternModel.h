#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace Quorvel::ZEPH
{

/** One step of one track as the device last reported it. */
struct PatternStep
{
    static constexpr int numLanes = 7;

    bool played = false;
    float velocity = 0.0f;
    std::array<float, numLanes> laneValues{};
    std::array<bool, numLanes> laneFlags{};
    std::optional<int> stepValue;

    bool operator==(const PatternStep& other) const
    {
        return played == other.played && velocity == other.velocity && laneValues == other.laneValues &&
               laneFlags == other.laneFlags && stepValue == other.stepValue;
    }
};

/** The processor's copy of the device's pattern: 12 tracks of 64 steps, Kick 1 first. */
struct PatternModel
{
    static constexpr int numTracks = 12;
    static constexpr int numSteps = 64;

    using Track = std::array<PatternStep, numSteps>;
    std::array<Track, numTracks> tracks{};

    /** The model track fed by track block k (1..12, the device's instrument order). */
    [[nodiscard]] static int trackForBlock(int block) noexcept { return (block + 5) % numTracks; }

    /**
        Resets track and fills it from one track block. Never reads past the block's end: a field that would
        run past it stops the parsing of the track; steps past 63 and lanes past 6 are ignored.
    */
    static void readTrackBlock(const juce::MemoryBlock& block, Track& track);

    /** Fills the tracks of the pattern blocks (0 the settings, 1..12 the tracks) that trackMask names (bit k-1
        for block k); the others stay as they are. */
    void readTrackBlocks(const juce::Array<juce::MemoryBlock>& blocks, int trackMask)
    {
        for (int k = 1; k < juce::jmin(blocks.size(), numTracks + 1); ++k)
            if ((trackMask >> (k - 1)) & 1)
                readTrackBlock(blocks.getReference(k), tracks[static_cast<size_t>(trackForBlock(k))]);
    }
};

} // namespace Quorvel::ZEPH
