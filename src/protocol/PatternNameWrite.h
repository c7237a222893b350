#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Writes a pattern name into a pattern slot (28 02 slot 00 text). */
class PatternNameWrite final : public AcknowledgedRequest
{
public:
    PatternNameWrite(ZEPHAudioProcessor& hub, int slot, juce::String text);

    /** Starts the exchange clock and sends the name. */
    void start();

private:
    const int slot;
    const juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternNameWrite)
};

} // namespace Quorvel::ZEPH
