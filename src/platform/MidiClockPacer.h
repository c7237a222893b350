#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Quorvel::Platform
{

/**
    Paces MIDI clock (24 pulses a beat) by counting samples: every pulse that fell due in a block is given, so the
    tempo holds wherever blocks are longer than a pulse (the silent clock's 1024 samples against 250 at 240 BPM).
    The audio thread takes the pulses; any thread may restart the count.
*/
class MidiClockPacer
{
public:
    /** How many pulses fell due in a block of numSamples; the rest carries over to the next block. */
    [[nodiscard]] int pulsesIn(int numSamples, int beatsPerMinute, double sampleRate) noexcept
    {
        const auto interval = juce::jmax(1.0, 60.0 / juce::jmax(1, beatsPerMinute) * sampleRate / 24.0);
        auto counter = static_cast<double>(samples.load() + numSamples);
        int pulses = 0;
        for (; counter > interval; counter -= interval)
            ++pulses;
        samples = static_cast<juce::int64>(counter);
        return pulses;
    }

    /** Starts counting from the next block, as at the start of a beat. */
    void restart() noexcept { samples = 0; }

private:
    std::atomic<juce::int64> samples{0};
};

} // namespace Quorvel::Platform
