#pragma once

// What the kit read tests share: kits named by letters, the messages a read sends in words, and the payloads a
// script's events stand for.

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

namespace KitReadScript
{

/** A kit record of 74 bytes, each the letter's code. */
inline juce::MemoryBlock kitOf(char letter)
{
    juce::MemoryBlock kit(74);
    kit.fillWith(static_cast<juce::uint8>(letter));
    return kit;
}

/** A sent message in a word: "R" for a read of the current kit, "S3" for the selection of kit 3. */
inline std::string describe(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    if (data[6] == 0x37)
        return "R";
    if (data[6] == 0x33)
        return "S" + std::to_string(data[7]);
    return "?";
}

/** The payload an event stands for: a letter (the read's answer carries that kit), "refused" (01 37 00 00) or
    "notice" (a kit change, 32 02 02). */
inline juce::MemoryBlock payloadFor(const std::string& event)
{
    if (event == "notice")
        return juce::MemoryBlock("\x32\x02\x02", 3);
    juce::MemoryBlock payload;
    const juce::uint8 head[] = {static_cast<juce::uint8>(event == "refused" ? 0x01 : 0x00), 0x37, 0x00, 0x00};
    payload.append(head, sizeof(head));
    if (event != "refused")
        payload.append(kitOf(event[0]).getData(), 74);
    return payload;
}

} // namespace KitReadScript
