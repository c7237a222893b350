/*
 * Works out, on a clock the caller supplies, when the device model's answers reach the host.
 * receive() logs a SysEx message, applies the faults set for its number, lets the model answer and
 * hands each reply to send(), which fixes its arrival time and keeps the queue sorted. takeDue()
 * empties the queue from the front and remembers copies and late answers, which
 * aStrayMayStandInForAMissingAnswer() later sets against the request log. Request n is entry n - 1
 * of that log, so entries must never be removed or reordered.
 */
#include "TimedDrum.h"

#include "ZephDrumCodes.h"

#include <algorithm>
#include <sstream>

namespace zephsim
{
namespace
{
using Kind = TimedFault::Kind;

/** How long before a stray answer a request whose answer is missing counts as one it may stand in for: longer than
    a host waits for any answer. */
constexpr std::int64_t standInMs = 10000;
/** And how long after it: the few messages a count shifted by the stray takes to absorb a missing answer. */
constexpr std::int64_t standInAfterMs = 1000;

// One row for a fault kind in the text form. describe() and read() both work from the table, so a
// new kind needs a row before either can handle it.
struct FaultName
{
    Kind kind;
    const char* name;
    /** How its ms reads: "+ms" for a gap or a delay, "ms" for a duration, nothing when it has none. */
    const char* unit;
};

constexpr FaultName faultNames[] = {
    {Kind::doubled, "doubled", "+"},
    {Kind::lost, "lost", ""},
    {Kind::late, "late", "+"},
    {Kind::refusedOnce, "refused-once", ""},
    {Kind::refusedAlways, "refused-always", ""},
    {Kind::silent, "silent", " "},
    {Kind::portsGone, "gone", " "},
};

// Relies on every Kind having a row, since the result of the search is dereferenced as it is.
const FaultName* nameOf(Kind kind)
{
    return &*std::find_if(std::begin(faultNames), std::end(faultNames), [=](auto& f) { return f.kind == kind; });
}

/** The first SysEx payload byte after the header: the command. */
int commandOf(const Bytes& message)
{
    return message.size() > header.size() + 1 ? message[header.size() + 1] : -1;
}
} // namespace

std::string TimedBehaviour::describe() const
{
    std::ostringstream line;
    line << "latency " << latencyMs << "+" << latencySpreadMs << ", work " << workMs;
    if (modalityAhead)
        line << ", ahead";
    if (bunchMs > 0)
        line << ", bunch " << bunchMs;
    line << ", seed " << seed;
    for (const auto& fault : faults)
    {
        const auto* name = nameOf(fault.kind);
        line << ", " << name->name << " #" << fault.request;
        // The unit decides what follows the request number: "doubled #2 +0", "silent #3 500", or
        // just "lost #4".
        if (*name->unit != '\0')
            line << " " << (*name->unit == '+' ? "+" : "") << fault.ms;
    }
    return line.str();
}

// Parses into a local copy, so a line that fails halfway leaves into untouched. Parts that are not
// given keep their defaults, and an empty line gives the default behaviour.
bool TimedBehaviour::read(const std::string& text, TimedBehaviour& into)
{
    TimedBehaviour read;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ','))
    {
        std::istringstream words(part);
        std::string word;
        words >> word;
        char sign = 0;
        if (word == "latency")
        {
            // Reading "1+2" as a number, a character and a number works because the first number
            // ends at the plus sign.
            if (!(words >> read.latencyMs >> sign >> read.latencySpreadMs) || sign != '+')
                return false;
        }
        else if (word == "work" || word == "bunch")
        {
            if (!(words >> (word == "work" ? read.workMs : read.bunchMs)))
                return false;
        }
        else if (word == "seed")
        {
            if (!(words >> read.seed))
                return false;
        }
        else if (word == "ahead")
            read.modalityAhead = true;
        else
        {
            const auto* name =
                std::find_if(std::begin(faultNames), std::end(faultNames), [&](auto& f) { return word == f.name; });
            TimedFault fault;
            char hash = 0;
            // Requests are counted from 1, so #0 could never match one and is rejected like an
            // unknown word.
            if (name == std::end(faultNames) || !(words >> hash >> fault.request) || hash != '#' || fault.request < 1)
                return false;
            fault.kind = name->kind;
            if (*name->unit == '+' && !(words >> sign >> fault.ms && sign == '+'))
                return false;
            if (*name->unit == ' ' && !(words >> fault.ms))
                return false;
            read.faults.push_back(fault);
        }
    }
    into = read;
    return true;
}

// The class declares how before random, so the seed is read from the behaviour already moved in.
// Swapping the two members would seed from an unset value.
TimedDrum::TimedDrum(TimedBehaviour behaviour)
    : how(std::move(behaviour))
    , random(how.seed)
{
}

// A window includes its start and excludes its end. Missing ports make the device deaf too, so
// both lists count.
bool TimedDrum::deafAt(std::int64_t at) const
{
    const auto within = [at](auto& window)
    {
        return at >= window.first && at < window.second;
    };
    return std::any_of(deaf.begin(), deaf.end(), within) || portsGoneAt(at);
}

bool TimedDrum::aStrayMayStandInForAMissingAnswer(int strayLateMs) const
{
    for (const auto& stray : strays)
    {
        if (!stray.copy && stray.lateByMs < strayLateMs)
            continue;
        // With a stray at 12000, requests handed over from 2000 to 13000 are near enough. One
        // counts as missing if its answer never comes, or if it was made late and comes after the
        // stray. The stray's own request is left out.
        for (size_t i = 0; i < sent.size(); ++i)
        {
            const auto& r = sent[i];
            const bool near = r.handedAt >= stray.at - standInMs && r.handedAt <= stray.at + standInAfterMs;
            const bool missing = r.answeredAt < 0 || (r.lateByMs > 0 && r.answeredAt > stray.at);
            if (static_cast<int>(i) + 1 != stray.request && near && missing)
                return true;
        }
    }
    return false;
}

int TimedDrum::commandOfRequest(int request) const
{
    return request >= 1 && request <= static_cast<int>(sent.size()) ? sent[static_cast<size_t>(request - 1)].command
                                                                    : -1;
}

bool TimedDrum::portsGoneAt(std::int64_t at) const
{
    return std::any_of(gone.begin(), gone.end(),
                       [at](auto& window) { return at >= window.first && at < window.second; });
}

// Settles everything about a request in one go: whether it is heard, what the model does with it
// and when the answers arrive. Messages that are not SysEx are neither counted nor passed to the
// model.
void TimedDrum::receive(const Bytes& message, std::int64_t nowMs)
{
    if (message.empty() || message.front() != 0xF0)
        return;
    // Counted before the deaf check, so requests the device never hears still use up a number.
    const int request = ++requests;
    sent.push_back({commandOf(message), nowMs, -1});
    const auto heardAt = nowMs + how.latencyMs;
    std::vector<const TimedFault*> mine;
    for (const auto& fault : how.faults)
        if (fault.request == request)
            mine.push_back(&fault);
    // The windows open before the deaf check, so the request that carries the fault is itself
    // unheard. Handed over at 100 with latency 1, "silent 500" covers 101 up to but not including
    // 601; the minimum of 1 ms keeps a zero-length window from missing it.
    for (const auto* fault : mine)
        if (fault->kind == Kind::silent || fault->kind == Kind::portsGone)
            (fault->kind == Kind::silent ? deaf : gone).emplace_back(heardAt, heardAt + std::max(1, fault->ms));
    if (deafAt(heardAt))
        return;

    const auto has = [&](Kind kind) -> const TimedFault*
    {
        const auto found = std::find_if(mine.begin(), mine.end(), [=](auto* f) { return f->kind == kind; });
        return found == mine.end() ? nullptr : *found;
    };
    // Remembers the bytes rather than the number, so an identical message sent later is refused
    // too.
    if (has(Kind::refusedAlways) != nullptr)
        refusedBytes.push_back(message);
    std::vector<Bytes> replies;
    if (has(Kind::refusedOnce) != nullptr ||
        std::find(refusedBytes.begin(), refusedBytes.end(), message) != refusedBytes.end())
    {
        // A refusal is built here and the model never sees the request, so its state stays as it
        // was.
        Bytes refusal{0xF0};
        refusal.insert(refusal.end(), header.begin(), header.end());
        refusal.insert(refusal.end(), {static_cast<std::uint8_t>(codes::refusedByFault),
                                       static_cast<std::uint8_t>(commandOf(message)), 0xF7});
        replies.push_back(std::move(refusal));
    }
    else
        replies = drum.handle(message);

    std::int64_t answeredAt = heardAt;
    if (!(how.modalityAhead && commandOf(message) == codes::modalityCommand))
    {
        // Requests queue behind each other: with latency 1 and work 20, two handed over at 0 are
        // heard at 1 and finished at 21 and 41. A modality request let ahead neither waits for
        // busyUntil nor moves it.
        busyUntil = std::max(busyUntil, heardAt) + how.workMs;
        answeredAt = busyUntil;
    }
    // Comes after the model and the work time, because only the answer is lost: the request has
    // taken effect and has kept the device busy.
    if (has(Kind::lost) != nullptr)
        return;
    const auto* late = has(Kind::late);
    const auto* doubled = has(Kind::doubled);
    for (auto& reply : replies)
    {
        // At least 1, because a lateByMs above 0 is what marks an answer as late in takeDue() and
        // in the stray check.
        const int lateBy = late != nullptr ? std::max(1, late->ms) : 0;
        sent.back().lateByMs = lateBy;
        // A late answer gives up its place in the order, otherwise it would hold back the answers
        // that are meant to overtake it.
        const auto originalAt = send(answeredAt + lateBy, {reply, false, lateBy, request}, late == nullptr);
        sent.back().answeredAt = originalAt;
        // The first of the two to come is the original, whatever the link did to each.
        if (doubled != nullptr)
            send(answeredAt + lateBy + std::max(0, doubled->ms), {reply, true, 0, request}, false, originalAt);
    }
}

std::int64_t TimedDrum::send(std::int64_t answeredAt, Arrival arrival, bool keepsOrder, std::int64_t notBefore)
{
    Queued queued{0, answeredAt + how.latencyMs, answeredAt, keepsOrder, std::move(arrival)};
    // Draws a number only when there is a spread, from the generator seeded by the behaviour, so
    // the same calls give the same times again.
    if (how.latencySpreadMs > 0)
        queued.at += std::uniform_int_distribution<int>(0, how.latencySpreadMs)(random);
    queued.at = std::max(queued.at, notBefore);
    // A wire keeps the order of what goes down it: nothing overtakes an answer the device sent before it.
    if (keepsOrder)
    {
        // lastInOrder stands for the answers already handed on, the loop after it for those still
        // queued that left the device no later than this one.
        queued.at = std::max(queued.at, lastInOrder);
        for (const auto& other : queue)
            if (other.inOrder && other.sentAt <= answeredAt)
                queued.at = std::max(queued.at, other.at);
        // The reverse case: a modality answer let ahead leaves the device before answers queued
        // earlier. If one of those left at 21 to arrive at 22, and the modality answer left at 2
        // but arrives at 43, the first moves to 43 and its log entry follows.
        for (auto& other : queue)
            if (other.inOrder && other.sentAt > answeredAt && other.at < queued.at)
            {
                other.at = queued.at;
                sent[static_cast<size_t>(other.arrival.request - 1)].answeredAt = other.at;
            }
    }
    // An answer due while the ports are gone is never queued, and -1 enters the log as never
    // answered.
    if (portsGoneAt(queued.at))
        return -1;
    const auto at = queued.at;
    queue.push_back(std::move(queued));
    // Rounds up to the next multiple of bunchMs: with 10, arrivals at 21 and 30 are both handed on
    // at 30. All entries are redone because the loop above may have moved some.
    for (auto& entry : queue)
        entry.handOn = how.bunchMs > 0 ? (entry.at + how.bunchMs - 1) / how.bunchMs * how.bunchMs : entry.at;
    std::stable_sort(queue.begin(), queue.end(),
                     [](const Queued& a, const Queued& b)
                     { return a.handOn != b.handOn ? a.handOn < b.handOn : a.at < b.at; });
    return at;
}

std::int64_t TimedDrum::nextHandOnAt() const
{
    return queue.empty() ? -1 : queue.front().handOn;
}

std::vector<TimedDrum::Arrival> TimedDrum::onTheirWay() const
{
    std::vector<Arrival> onTheWay;
    for (const auto& queued : queue)
        onTheWay.push_back(queued.arrival);
    return onTheWay;
}

std::vector<TimedDrum::Arrival> TimedDrum::takeDue(std::int64_t nowMs)
{
    std::vector<Arrival> due;
    while (!queue.empty() && queue.front().handOn <= nowMs)
    {
        const auto& front = queue.front();
        // Once an answer leaves the queue, send() can no longer find it there, so its arrival time
        // is kept here for later answers to stay behind.
        if (front.inOrder)
            lastInOrder = std::max(lastInOrder, front.at);
        if (front.arrival.copy || front.arrival.lateByMs > 0)
            strays.push_back({nowMs, front.arrival.request, front.arrival.lateByMs, front.arrival.copy});
        // The arrival is moved out only after the stray entry has read it, and before erase() ends
        // the life of what front refers to.
        due.push_back(std::move(queue.front().arrival));
        queue.erase(queue.begin());
    }
    return due;
}

} // namespace zephsim
