#pragma once

#include <type_traits>

#include <protocol/ExchangeSequence.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Kitrestore::Testing
{

/** A sent upload message in a word: "M" for the modality request, "B<n>" for pattern block n, "K" for the kit. */
inline std::string describeUploadMessage(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    if (message.getRawDataSize() < 9)
        return "?";
    if (data[6] == 0x11)
        return "M";
    if (data[6] == 0x28 && data[7] == 0x03)
        return "B" + std::to_string(data[9] & 0x0F);
    if (data[6] == 0x28 && data[7] == 0x00)
        return "K";
    return "?";
}

/** A sent message as the hex of its command and arguments (the bytes after the header, without F7): "22 00 01". */
inline std::string describeMessageBytes(const juce::MidiMessage& message)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto* data = message.getRawData();
    std::string text;
    for (int i = 6; i < message.getRawDataSize() - 1; ++i)
    {
        if (!text.empty())
            text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return "[" + text + "]";
}

/** Reads "00 28" into bytes. */
inline std::vector<juce::uint8> hexBytes(const std::string& text)
{
    std::vector<juce::uint8> bytes;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        bytes.push_back(static_cast<juce::uint8>(std::stoi(byte, nullptr, 16)));
    return bytes;
}

/**
    Plays a script of events into a sequence (anything with handedOver, answer and timeUp that returns a step with
    send and deadline) and writes down what crossed the wire, each message in a word (describe). Tokens, separated by
   ";": "00 28"  an answer arrives (any payload in hex) "hold"   from now on, sent messages wait for "h" before the MIDI
   driver takes them (until "flow") "h"      the driver takes the oldest waiting message "flow"   the driver takes every
   message as soon as it is sent
      "+N"     N milliseconds pass; a deadline passed on the way is handed in as a time-up
      "t"      time passes to the deadline, and the time-up is handed in
      "stop"   the exchange is stopped (the program closing), where the sequence can be
    The log: each message sent in a word, each answer as "<" and its payload, "(surplus)" after one dropped.
    Every step the sequence returns passes watch first, if set.
*/
template <typename Sequence>
class SequenceScript
{
public:
    using Step = decltype(std::declval<Sequence&>().timeUp(0));

    explicit SequenceScript(Sequence& s)
        : sequence(s)
    {
    }

    /** Hands the step of start() (or any other) to the player. */
    void take(Step step)
    {
        if (watch)
            watch(step);
        for (auto& outgoing : step.send)
        {
            log.push_back(describe(outgoing.message));
            waiting.push_back(outgoing.id);
        }
        // A sequence's step names a deadline only when it changes it; an exchange's step restates it each time.
        if constexpr (std::is_base_of_v<Quorvel::ZEPH::SequenceStep, Step>)
        {
            if (step.newDeadline.has_value())
                deadline = step.newDeadline;
        }
        else
        {
            deadline = step.deadline;
        }
        if constexpr (hasSurplus<Step>(0))
            if (step.surplus)
                log.emplace_back("(surplus)");
        if (flowing)
            handAll();
    }

    void play(const std::string& script)
    {
        std::istringstream in(script);
        std::string token;
        while (std::getline(in, token, ';'))
        {
            token.erase(0, token.find_first_not_of(' '));
            token.erase(token.find_last_not_of(' ') + 1);
            if (token.empty() || ended())
                continue;
            if (token == "hold")
                flowing = false;
            else if (token == "flow")
            {
                flowing = true;
                handAll();
            }
            else if (token == "h")
                handOne();
            else if (token == "t")
                passTo(deadline.value_or(now));
            else if (token == "stop")
            {
                if constexpr (canStop<Sequence>(0))
                {
                    log.emplace_back("(stop)");
                    take(sequence.stop(now, Quorvel::ZEPH::StopCause::closing));
                }
            }
            else if (token[0] == '+')
                passTo(now + std::stoi(token.substr(1)));
            else
            {
                const auto bytes = hexBytes(token);
                log.push_back("<" + token);
                take(sequence.answer(bytes.data(), bytes.size(), ++arrivals, now));
            }
        }
    }

    /** The log, one word an event, separated by spaces. */
    [[nodiscard]] std::string wire() const
    {
        std::string text;
        for (const auto& word : log)
            text += (text.empty() ? "" : " ") + word;
        return text;
    }

    Sequence& sequence;
    std::function<void(const Step&)> watch;
    std::function<std::string(const juce::MidiMessage&)> describe = describeUploadMessage;
    juce::int64 now = 0;
    juce::uint64 arrivals = 0;
    std::optional<juce::int64> deadline;
    std::vector<std::string> log;
    std::deque<int> waiting;
    bool flowing = true;

private:
    template <typename S>
    static constexpr auto hasSurplus(int) -> decltype(std::declval<S&>().surplus, bool())
    {
        return true;
    }
    template <typename S>
    static constexpr bool hasSurplus(...)
    {
        return false;
    }
    template <typename S>
    static constexpr auto canStop(int)
        -> decltype(std::declval<S&>().stop(juce::int64{}, Quorvel::ZEPH::StopCause{}), bool())
    {
        return true;
    }
    template <typename S>
    static constexpr bool canStop(...)
    {
        return false;
    }

    [[nodiscard]] bool ended() const { return sequence.hasEnded(); }

    void handOne()
    {
        if (waiting.empty() || ended())
            return;
        const int id = waiting.front();
        waiting.pop_front();
        take(sequence.handedOver(id, arrivals, now));
    }

    void handAll()
    {
        while (!waiting.empty() && !ended())
            handOne();
    }

    void passTo(juce::int64 until)
    {
        while (!ended() && deadline.has_value() && *deadline <= until)
        {
            now = juce::jmax(now, *deadline);
            const auto due = *deadline;
            deadline.reset();
            log.push_back("(time up)");
            take(sequence.timeUp(now));
            if (deadline == due)
                break;
        }
        now = juce::jmax(now, until);
    }
};

} // namespace Kitrestore::Testing
