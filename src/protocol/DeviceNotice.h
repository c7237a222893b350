#pragma once

#include <juce_core/juce_core.h>

namespace Quorvel::ZEPH
{

/**
    What a payload from the device tells when it is a notification: a change made on the device itself, which the
    device announces without being asked. Decoded on its own, without the state it changes.
*/
struct DeviceNotice
{
    /** What changed. */
    enum class Kind
    {
        none,     // not a notification, or one that is malformed or of no interest
        kit,      // value: the kit now selected
        pattern,  // value: the pattern now selected (not followed in song mode)
        song,     // the song was edited
        tracks,   // value: the twelve-bit mask of the pattern's tracks that were edited
        songMode, // value: 1 when song mode is now on, 0 when off
        tempo     // value: beats per minute
    };

    Kind kind = Kind::none;
    int value = 0;

    /** Decodes a payload (the bytes after the header, without F7). A kit or pattern change counts only with its
        number twice, as the device sends it. */
    [[nodiscard]] static DeviceNotice decode(const juce::MemoryBlock& payload);
};

} // namespace Quorvel::ZEPH
