#pragma once

// The simulated ZEPH Drum on a virtual clock: the model answers, and this decides when each answer reaches the
// host, what the link loses or repeats and which requests the device never hears. Nothing here runs by itself:
// the caller hands in what the host sent and when, and takes the answers as their time comes.

#include "ZephDrumModel.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zephsim
{

/** One thing going wrong at one SysEx request (1-based, counted over everything the host sends). */
struct TimedFault
{
    enum class Kind
    {
        /** Its answer comes twice, the copy ms after the original. */
        doubled,
        /** Its answer is lost on the way back; the request itself is taken. */
        lost,
        /** Its answer comes ms later than it would, after answers given after it. */
        late,
        /** It is refused, and taken when sent again. */
        refusedOnce,
        /** It is refused every time the same bytes come. */
        refusedAlways,
        /** The device hears nothing from its arrival on, for ms: those requests are never taken. */
        silent,
        /** The ports go for ms from its arrival on: nothing is heard, and no answer gets back. */
        portsGone
    };

    Kind kind = Kind::doubled;
    int request = 1;
    int ms = 0;
};

/** How the device and the link between it and the host behave. */
struct TimedBehaviour
{
    /** Each way, from the host's hand-over to the device, and from the device's answer to the host. */
    int latencyMs = 1;
    /** Up to this much more on the way back, drawn for each answer; the link keeps its order all the same. */
    int latencySpreadMs = 0;
    /** Every request is worked on for this long, one at a time, in the order heard. */
    int workMs = 0;
    /** Modality requests (11) are answered as soon as they are heard, ahead of the requests being worked on. */
    bool modalityAhead = false;
    /** The host's driver hands answers on only at multiples of this, all that came since at once; 0 = at once. */
    int bunchMs = 0;
    std::vector<TimedFault> faults;
    std::uint32_t seed = 1;

    /** The behaviour in one line, in the form read() takes: "latency 1+2, work 20, ahead, doubled #2 +0". */
    [[nodiscard]] std::string describe() const;
    /** The behaviour a describe() line gives; false for a line it cannot read. */
    [[nodiscard]] static bool read(const std::string& line, TimedBehaviour& into);
};

/** The simulated device behind a timed, faulty link. */
class TimedDrum
{
public:
    explicit TimedDrum(TimedBehaviour behaviour);

    /** The host's driver took message at nowMs. */
    void receive(const Bytes& message, std::int64_t nowMs);

    /** When the driver next hands an answer on; -1 when none is on its way. */
    [[nodiscard]] std::int64_t nextHandOnAt() const;

    /** One answer as the host gets it. */
    struct Arrival
    {
        Bytes message;
        /** A copy of an answer already on its way (the doubled fault). */
        bool copy = false;
        /** Made late on purpose, by this much. */
        int lateByMs = 0;
        /** The request it answers (1-based). */
        int request = 0;
    };
    /** The answers the driver hands on at nowMs, in order. */
    [[nodiscard]] std::vector<Arrival> takeDue(std::int64_t nowMs);
    /** The answers still on their way. */
    [[nodiscard]] std::vector<Arrival> onTheirWay() const;

    [[nodiscard]] ZephDrumModel& model() noexcept { return drum; }
    /** Whether a stray answer (a copy, or one late by at least strayLateMs, which a host has given up by then)
        reached the host near the time the answer of another request was missing (never heard, lost, or late), so
        that a count of anonymous answers may have taken the one for the other. */
    [[nodiscard]] bool aStrayMayStandInForAMissingAnswer(int strayLateMs) const;
    /** The command of SysEx request number request (1-based), as the device got it; -1 for one never sent. */
    [[nodiscard]] int commandOfRequest(int request) const;
    /** Whether the device's ports are gone at that time (a portsGone fault). */
    [[nodiscard]] bool portsGoneAt(std::int64_t at) const;

private:
    /** Puts an answer on its way; returns when it reaches the host, or -1 when it never does. */
    std::int64_t send(std::int64_t answeredAt, Arrival arrival, bool keepsOrder, std::int64_t notBefore = 0);
    [[nodiscard]] bool deafAt(std::int64_t at) const;

    const TimedBehaviour how;
    ZephDrumModel drum;
    std::mt19937 random;
    int requests = 0;
    std::int64_t busyUntil = 0, lastInOrder = 0;
    /** Windows in which nothing is heard, and in which nothing gets back either: from, until. */
    std::vector<std::pair<std::int64_t, std::int64_t>> deaf, gone;
    std::vector<Bytes> refusedBytes;
    struct Request
    {
        int command = -1;
        std::int64_t handedAt = 0;
        /** When its own answer reaches the host; -1 for never. */
        std::int64_t answeredAt = -1;
        int lateByMs = 0;
    };
    /** Copies and late answers as they reached the host: when, and how late. */
    struct Stray
    {
        std::int64_t at = 0;
        int request = 0, lateByMs = 0;
        bool copy = false;
    };
    std::vector<Stray> strays;
    std::vector<Request> sent; // in the order the host sent them
    struct Queued
    {
        std::int64_t handOn = 0, at = 0, sentAt = 0;
        bool inOrder = true;
        Arrival arrival;
    };
    std::vector<Queued> queue; // in the order the driver hands them on
};

} // namespace zephsim
