#pragma once

#include "Timeouts.h"
#include <protocol/Timeouts.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>

namespace Quorvel::Products::ZEPH
{

/**
    How long the upload waits for one answer, learned from the device's recent answers: three times a high
    percentile of the last ones, so that one slow answer does not pin it, never shorter than the protocol's own
    second, never longer than its cap. A retry doubles it, within the cap.
*/
class UploadPace
{
public:
    /** Answers remembered. */
    static constexpr int window = 32;

    /** Notes how long one answer took. */
    void note(int answerMs) noexcept
    {
        recent[static_cast<size_t>(next)] = std::max(0, answerMs);
        next = (next + 1) % window;
        count = std::min(count + 1, window);
    }

    /** The bound on one answer for the attempt (0 = the first, 1 = the first retry, ...). */
    [[nodiscard]] int boundMs(int attempt = 0) const noexcept
    {
        auto bound = static_cast<juce::int64>(
            std::max(Quorvel::Products::ZEPH::UploadTimeouts::answerFloorMs,
                     Quorvel::Products::ZEPH::UploadTimeouts::answerPaceFactor * highAnswerMs()));
        for (int i = 0; i < attempt && bound < Quorvel::Products::ZEPH::UploadTimeouts::answerCapMs; ++i)
            bound *= 2;
        return static_cast<int>(std::min<juce::int64>(bound, Quorvel::Products::ZEPH::UploadTimeouts::answerCapMs));
    }

    /** The 90th percentile of the answers remembered; 0 before the first. */
    [[nodiscard]] int highAnswerMs() const noexcept { return percentile(recent, count, 9); }

    /** Notes how long after the write answer before it a write's answer came. */
    void noteWriteSpacing(int ms) noexcept
    {
        spacings[static_cast<size_t>(nextSpacing)] = std::max(0, ms);
        nextSpacing = (nextSpacing + 1) % window;
        spacingCount = std::min(spacingCount + 1, window);
    }

    /** A write's answer that comes sooner than this after the write answer before it is a copy of that one: half
        the shortest recent spacing, so that a device that works through one write at a time keeps its copies from
        standing in for later writes' answers, and one whose answers come close together (a DIN link, writes
        answered together) is never doubted. 0 until the device's pace is known. */
    [[nodiscard]] int creditGapMs() const noexcept
    {
        if (spacingCount < window / 8)
            return 0;
        return *std::min_element(spacings.begin(), spacings.begin() + spacingCount) / 2;
    }

    /** Notes how long one write took from its hand-over to its answer. */
    void noteWriteAnswer(int ms) noexcept
    {
        writeAnswers[static_cast<size_t>(nextWriteAnswer)] = std::max(0, ms);
        nextWriteAnswer = (nextWriteAnswer + 1) % window;
        writeAnswerCount = std::min(writeAnswerCount + 1, window);
    }

    /** Times on the driver's clock are whole milliseconds: answers within one of each other may be as quick. */
    static constexpr int clockGrainMs = 1;

    /** Whether a modality request answered this long after its hand-over may have been answered ahead of a write
        still being worked on: it took well under what the device's writes take, so it was not queued behind one.
        A device that works through modality requests as it does through writes takes about as long over each. */
    [[nodiscard]] bool mayHaveOvertaken(int modalityAnswerMs) const noexcept
    {
        const int writes = highWriteAnswerMs();
        return writeAnswerCount > 0 && modalityAnswerMs * 4 < writes * 3 && writes - modalityAnswerMs > clockGrainMs;
    }

    /** How long after its hand-over a write's own answer may still come: a quarter as long again as the device's
        slow write answers. */
    [[nodiscard]] int writeAnswerBoundMs() const noexcept { return highWriteAnswerMs() + highWriteAnswerMs() / 4; }

    /** The 90th percentile of the write answers remembered, from hand-over to answer; 0 before the first. */
    [[nodiscard]] int highWriteAnswerMs() const noexcept { return percentile(writeAnswers, writeAnswerCount, 9); }

private:
    /** The (10 × tenths)th percentile of the first count values. */
    [[nodiscard]] static int percentile(const std::array<int, window>& values, int count, int tenths) noexcept
    {
        if (count == 0)
            return 0;
        std::array<int, window> sorted{};
        std::copy(values.begin(), values.begin() + count, sorted.begin());
        const auto rank = static_cast<size_t>(juce::jmax(1, (count * tenths + 9) / 10) - 1);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank), sorted.begin() + count);
        return sorted[rank];
    }

    std::array<int, window> recent{}, spacings{}, writeAnswers{};
    int next = 0, count = 0, nextSpacing = 0, spacingCount = 0, nextWriteAnswer = 0, writeAnswerCount = 0;
};

} // namespace Quorvel::Products::ZEPH
