#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Kitrestore::Testing
{

/** The payload of a frame the program sent (command, arguments), as plain numbers. */
inline std::vector<int> sentPayload(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    return std::vector<int>(data + 6, data + message.getRawDataSize() - 1);
}

/** The numbers from..from+count-1 appended to a list of bytes. */
inline std::vector<int> withBytes(std::vector<int> bytes, std::initializer_list<int> more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

} // namespace Kitrestore::Testing
