#include "PatternModel.h"

namespace Quorvel::ZEPH
{
namespace
{

/** Reads bytes of a block front to back; every read is checked against the end. */
class BlockCursor
{
public:
    explicit BlockCursor(const juce::MemoryBlock& block)
        : bytes(static_cast<const juce::uint8*>(block.getData()))
        , size(block.getSize())
    {
    }

    [[nodiscard]] bool hasMore() const noexcept { return position < size; }
    [[nodiscard]] bool has(size_t count) const noexcept { return count <= size - position; }

    bool next(int& value)
    {
        if (!hasMore())
            return false;
        value = bytes[position++];
        return true;
    }

    /** Reads a step mask of numBytes bytes into the list of steps it sets, in ascending order. */
    bool mask(size_t numBytes, juce::Array<int>& steps)
    {
        if (!has(numBytes))
            return false;
        for (size_t k = 0; k < numBytes; ++k)
            for (int bit = 0; bit < 7; ++bit)
                if ((bytes[position + k] >> bit) & 1)
                    steps.add(static_cast<int>(k) * 7 + bit);
        position += numBytes;
        return true;
    }

private:
    const juce::uint8* bytes;
    size_t size;
    size_t position = 0;
};

bool isStep(int step)
{
    return step >= 0 && step < PatternModel::numSteps;
}

using Track = PatternModel::Track;

/** The steps a track covers: which play, their values and their velocities; false where the block ends early. */
bool readSteps(BlockCursor& cursor, int covered, Track& track)
{
    const auto maskBytes = static_cast<size_t>((covered + 6) / 7);
    juce::Array<int> playedSteps, valueSteps;
    if (!cursor.mask(maskBytes, playedSteps))
        return false;
    for (auto step : playedSteps)
        if (isStep(step))
            track[static_cast<size_t>(step)].played = true;

    if (!cursor.mask(maskBytes, valueSteps))
        return false;
    for (auto step : valueSteps)
    {
        int value = 0;
        if (!cursor.next(value))
            return false;
        if (isStep(step))
            track[static_cast<size_t>(step)].stepValue = value;
    }

    for (auto step : playedSteps)
    {
        int velocity = 0;
        if (!cursor.next(velocity))
            return false;
        if (isStep(step))
            track[static_cast<size_t>(step)].velocity = static_cast<float>(velocity) / 127.0f;
    }
    return true;
}

/** One lane of a track: the steps it covers, the two masks of those it flags, and a value for each flagged step;
    false where the block ends early. */
bool readLane(BlockCursor& cursor, int lane, Track& track)
{
    int laneCovered = 0;
    cursor.next(laneCovered);
    if (laneCovered == 0)
        return true;

    const auto laneMaskBytes = static_cast<size_t>((laneCovered + 6) / 7);
    juce::Array<int> maskA, maskB;
    if (!cursor.mask(laneMaskBytes, maskA) || !cursor.mask(laneMaskBytes, maskB))
        return false;

    juce::SortedSet<int> flagged;
    for (auto step : maskA)
        flagged.add(step);
    for (auto step : maskB)
        flagged.add(step);

    for (auto step : flagged)
    {
        int value = 0;
        if (!cursor.next(value))
            return false;
        if (isStep(step) && lane < PatternStep::numLanes)
        {
            auto& target = track[static_cast<size_t>(step)];
            target.laneFlags[static_cast<size_t>(lane)] = true;
            target.laneValues[static_cast<size_t>(lane)] = static_cast<float>(value) / 127.0f;
        }
    }
    return true;
}

} // namespace

void PatternModel::readTrackBlock(const juce::MemoryBlock& block, Track& track)
{
    track.fill(PatternStep{});

    BlockCursor cursor(block);
    int covered = 0;
    if (!cursor.next(covered) || covered == 0 || !readSteps(cursor, covered, track))
        return;
    for (int lane = 0; cursor.hasMore(); ++lane)
        if (!readLane(cursor, lane, track))
            return;
}

} // namespace Quorvel::ZEPH
