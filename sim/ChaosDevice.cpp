/*
 * Turns a seed into a plan of device faults and, for the kinds that unfold over time, plays them
 * out from a worker thread. The constructor makes all the plan's draws, hands the standing faults
 * to the model and the device, and starts the worker last, if a timed event was chosen. The worker
 * then alternates a random pause with one random event until the destructor sets stopping under
 * the lock, wakes it and joins it. Separate generators, each started from the same seed, keep
 * groups of draws apart; within a group, the order and number of draws decide which plan a seed
 * gives.
 */
#include "ChaosDevice.h"

#include "KitFaultSettings.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace zephsim
{
namespace
{
// Requests the host sends, by command byte, and the statuses the device refuses with.
constexpr std::array<int, 9> requestCommands{0x11, 0x14, 0x21, 0x22, 0x28, 0x29, 0x33, 0x36, 0x37};
constexpr std::array<int, 4> refusals{0x01, 0x02, 0x03, 0x7F};

/** The exchange time-out the host uses; a late reply sometimes comes after it. */
constexpr int hostTimeoutMs = 5000;

/** A byte in two hexadecimal digits, as the trace shows bytes. */
std::string hexByte(int byte)
{
    // Room for two digits and the closing zero. The mask keeps it at two digits for any int: 0x133
    // gives "33".
    char text[4];
    std::snprintf(text, sizeof(text), "%02X", byte & 0xFF);
    return text;
}
} // namespace

// The faults are collected in a copy and set on the model in one go, with randomStart filled in
// first because chooseModelFaults starts its second generator from it. The event kinds are drawn
// after the model's faults from the same generator, so one more draw in that generator up there
// would change the events of existing seeds.
ChaosDevice::ChaosDevice(SimulatedZephDrum& target, std::uint32_t seed)
    : device(target)
    , random(seed)
{
    auto faults = device.model().getFaults();
    faults.randomStart = seed;
    chooseModelFaults(faults);
    // Has to follow chooseModelFaults: it reads selectionIgnored to decide whether a memory
    // protect may be drawn at all.
    chooseKitFaults(faults, seed);
    device.model().setFaults(faults);
    KitFaultSettings state;
    state.oneKitEverywhere = sameKitEverywhere;
    state.unsavedEdit = unsavedEdit;
    state.applyTo(device.model());
    if (slowLink)
        device.setWireRate(dinBytesPerSecond);
    // A request of 0 means that no doubled answer was chosen. The device counts from the requests
    // it has answered so far, so 1 is the next one after this call.
    if (doubled.request > 0)
        device.setDoubledAnswer(doubled.request, doubled.gapMs);
    if (work.perMessageMs > 0)
    {
        device.setWorkMs(work.perMessageMs);
        device.setModalityAhead(work.modalityAhead);
        // The slow writes are drawn on the device's worker thread, so they get a generator of
        // their own there, started from the seed mixed with a constant.
        device.setSlowWrites(work.slowWriteFraction, work.slowWriteMs, seed ^ 0x27D4EB2Fu);
    }

    const std::array<std::pair<Event, const char*>, 5> kinds{{{Event::lateReplies, "late replies"},
                                                              {Event::garbage, "garbage between replies"},
                                                              {Event::notices, "knobs turned, unasked messages"},
                                                              {Event::unplugging, "unplugged and plugged back"},
                                                              {Event::silence, "silent stretches"}}};
    // Each kind is drawn on its own with a chance of 0.3, so a seed may get none of the five (0.7
    // to the fifth power, about 17 % of seeds) or several together.
    for (const auto& [event, name] : kinds)
        if (chance(0.3))
        {
            events.push_back(event);
            chosen.emplace_back(name);
        }

    device.trace().note("chaos seed " + std::to_string(seed));
    for (const auto& line : chosen)
        device.trace().note("chaos: " + line);

    // Started last: from here on the worker alone draws from random and reads events, which is why
    // neither is guarded by the lock. Without events there is no thread, and pick() would have
    // nothing to pick from.
    if (!events.empty())
        worker = std::thread([this] { run(); });
}

ChaosDevice::~ChaosDevice()
{
    {
        // Set under the lock so that the worker cannot test stopping, find it false and then miss
        // the wake-up that follows.
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    // An event being played is not cut off: its pause ends early, then it puts back the latency,
    // the plug or the sound before the worker returns. Joining before the resets below keeps the
    // two from overlapping.
    if (worker.joinable())
        worker.join();
    if (doubled.request > 0)
        device.setDoubledAnswer(0, 0);
    if (work.perMessageMs > 0)
    {
        device.setWorkMs(0);
        device.setModalityAhead(false);
        device.setSlowWrites(0.0, 0, 1);
    }
}

// Draws the faults that the model and the link show for the whole run, and adds a line to chosen
// for each. The first half draws from random, the second from link. Every chance() takes a draw
// whether or not its fault is chosen, so moving, adding or removing one shifts all later draws of
// the same generator.
void ChaosDevice::chooseModelFaults(Faults& faults)
{
    if (chance(0.25))
    {
        faults.dropFraction = std::uniform_real_distribution<double>(0.0005, 0.01)(random);
        char percent[16];
        // Two decimals, because the smallest fraction, 0.0005, is 0.05 % and would be lost with
        // one.
        std::snprintf(percent, sizeof(percent), "%.2f", faults.dropFraction * 100.0);
        chosen.push_back("drops " + std::string(percent) + " % of replies");
    }
    if (chance(0.15))
    {
        // The braces fix the order of the draws: slot first, then block. Slots count from 1, which
        // leaves a first of 0 to mean that no block is refused; the link's faults test for that
        // below.
        faults.refusedPatternBlock = {between(1, numSlots), between(0, numPatternBlocks - 1)};
        chosen.push_back("refuses one block of pattern slot " + std::to_string(faults.refusedPatternBlock.first));
    }
    if (chance(0.04))
    {
        const auto command = pick(requestCommands);
        faults.refusedCommands[command] = pick(refusals);
        chosen.push_back("refuses every request " + hexByte(command));
    }
    if (chance(0.2))
    {
        faults.noticesEveryPatternStores = between(1, 30);
        chosen.push_back("knobs turned after every " + std::to_string(faults.noticesEveryPatternStores) +
                         " pattern stores");
    }
    if (chance(0.1))
    {
        faults.knobBehaviourNotReported = true;
        chosen.emplace_back("knob behaviour sent without its value");
    }
    if (chance(0.04))
    {
        // Drawn from 1 to 4, so the enumerator with the value 0 does not come up here.
        faults.probe = static_cast<ProbeAnswer>(between(1, 4));
        chosen.emplace_back("wrong identity answers");
    }
    if (chance(0.04))
    {
        faults.silentFromRequest = between(1, 1500);
        chosen.push_back("silent from request " + std::to_string(faults.silentFromRequest) + " on");
    }
    if (chance(0.04))
    {
        faults.silentFromSlot = between(1, numSlots);
        chosen.push_back("silent from slot " + std::to_string(faults.silentFromSlot) + " on");
    }

    // The link's faults draw from a generator of their own, so that every seed keeps the plan it had before.
    std::mt19937 link(faults.randomStart ^ 0x85EBCA6Bu);
    auto linkChance = [&link](double probability)
    {
        return std::uniform_real_distribution<double>(0.0, 1.0)(link) < probability;
    };
    // One decimal is enough for the fractions shown this way: the smallest, 0.001, gives "0.1".
    auto percentOf = [](double fraction)
    {
        char percent[16];
        std::snprintf(percent, sizeof(percent), "%.1f", fraction * 100.0);
        return std::string(percent);
    };
    if (linkChance(0.15))
    {
        faults.duplicateFraction = std::uniform_real_distribution<double>(0.002, 0.05)(link);
        chosen.push_back("sends " + percentOf(faults.duplicateFraction) + " % of answers twice");
    }
    if (linkChance(0.08))
    {
        // Half of the echoing devices send back everything (shown as 100.0 %), the others between
        // 1 and 20 % of the messages.
        faults.echoFraction = linkChance(0.5) ? 1.0 : std::uniform_real_distribution<double>(0.01, 0.2)(link);
        chosen.push_back("echoes " + percentOf(faults.echoFraction) + " % of the host's messages back");
    }
    if (linkChance(0.12))
    {
        // A DIN cable: answers spend milliseconds on the wire, so duplicates and late refusals land among later
        // messages; often together with them.
        slowLink = true;
        chosen.emplace_back("answers cross a DIN-rate link");
        // The order of the two tests matters: when duplicates were already chosen, linkChance is
        // not called and takes no draw. Swapping them would give other plans to the seeds that get
        // here with duplicates. The refused block below works the same way, and keeps a block that
        // the first generator chose.
        if (faults.duplicateFraction == 0.0 && linkChance(0.5))
        {
            faults.duplicateFraction = std::uniform_real_distribution<double>(0.01, 0.3)(link);
            chosen.push_back("sends " + percentOf(faults.duplicateFraction) + " % of answers twice");
        }
        if (faults.refusedPatternBlock.first == 0 && linkChance(0.5))
        {
            faults.refusedPatternBlock = {std::uniform_int_distribution<int>(1, numSlots)(link),
                                          std::uniform_int_distribution<int>(0, numPatternBlocks - 1)(link)};
            chosen.push_back("refuses one block of pattern slot " + std::to_string(faults.refusedPatternBlock.first));
        }
    }
    if (linkChance(0.06))
    {
        faults.outOfOrderFraction = std::uniform_real_distribution<double>(0.005, 0.05)(link);
        chosen.push_back("answers a modality request ahead of a pending write, " +
                         percentOf(faults.outOfOrderFraction) + " % of writes");
    }
    // Drawn after every fault above, so that the seeds that had those keep them as they were.
    if (linkChance(0.1))
    {
        // At least 1, since the constructor and the destructor take perMessageMs above 0 as the
        // sign that this fault was chosen; the two options below have no effect without it.
        work.perMessageMs = std::uniform_int_distribution<int>(1, 60)(link);
        chosen.push_back("works through one message at a time, " + std::to_string(work.perMessageMs) + " ms each");
        if (linkChance(0.6))
        {
            work.modalityAhead = true;
            chosen.emplace_back("answers modality requests ahead of the writes it works on");
        }
        if (linkChance(0.6))
        {
            // Longer than the first bound on an answer, so that the upload retries while the write is still owed.
            work.slowWriteFraction = std::uniform_real_distribution<double>(0.001, 0.01)(link);
            work.slowWriteMs = std::uniform_int_distribution<int>(1200, 3000)(link);
            chosen.push_back("now and then a write takes " + std::to_string(work.slowWriteMs) + " ms, " +
                             percentOf(work.slowWriteFraction) + " % of writes");
        }
    }
    // Drawn after every fault above, so that the seeds that had those keep them as they were: one answer comes
    // twice, often one of the first of an upload (before the host knows the device's pace), at a gap of its own.
    if (linkChance(0.12))
    {
        const auto within = [&link](int low, int high)
        {
            return std::uniform_int_distribution<int>(low, high)(link);
        };
        // Half of the time among the first 40 requests, otherwise anywhere in the first 1700,
        // which may again be an early one.
        doubled.request = linkChance(0.5) ? within(1, 40) : within(1, 1700);
        // All three ranges are drawn, left to right, although one gap at most is used, so the
        // number of calls does not depend on which is picked. With draws of 3, 40 and 900 and an
        // index of 2 the gap is 40 ms; index 0 sends the copy straight after the answer.
        const std::array<int, 4> gaps{0, within(1, 5), within(5, 60), within(60, 3000)};
        doubled.gapMs = gaps[static_cast<size_t>(within(0, 3))];
        chosen.push_back("the answer to request " + std::to_string(doubled.request) + " comes twice, the copy " +
                         std::to_string(doubled.gapMs) + " ms after it");
    }
    // Drawn after every fault above, for the same reason: kits that are not what was written, and selections. A
    // device that ignores selections is never one that also drops a kit: nothing could tell that one.
    if (linkChance(0.05))
    {
        faults.kitAcknowledgedNotStored = std::uniform_int_distribution<int>(1, numSlots)(link);
        chosen.push_back("acknowledges the kit of slot " + std::to_string(faults.kitAcknowledgedNotStored) +
                         " without storing it");
    }
    else if (linkChance(0.04))
    {
        faults.selectionIgnored = true;
        chosen.emplace_back("plays no other kit when one is selected");
    }
    if (linkChance(0.1))
    {
        faults.noticeAfterSelection = true;
        chosen.emplace_back("tells each kit selection with a kit-changed notice");
    }
    // Drawn last of all: reads of the kit played that are refused, or go unanswered, a few of them.
    if (linkChance(0.05))
    {
        faults.kitReadsRefused = std::uniform_int_distribution<int>(1, 3)(link);
        chosen.push_back("refuses the first " + std::to_string(faults.kitReadsRefused) + " reads of the kit played");
    }
    if (linkChance(0.03))
    {
        faults.kitReadsUnanswered = 1;
        chosen.emplace_back("leaves the first read of the kit played unanswered");
    }
}

void ChaosDevice::run()
{
    // The pause comes first, so the host gets 20 to 400 ms before the first event and between
    // events. It returns false once the destructor has asked to stop, which ends the loop and the
    // thread.
    while (pause(between(20, 400)))
        play(pick(events));
}

// Plays one event to its end on the worker thread, so two events of this object do not overlap.
// Events that change the device's state for a while ignore what pause() returns and always undo
// the change, also when stopped halfway.
void ChaosDevice::play(Event event)
{
    auto& model = device.model();
    auto& trace = device.trace();
    switch (event)
    {
    case Event::lateReplies:
    {
        // Mostly a little late; now and then later than the host waits.
        const int ms = chance(0.05) ? between(hostTimeoutMs, hostTimeoutMs + 1000) : between(20, 400);
        trace.note("chaos: replies " + std::to_string(ms) + " ms late for a while");
        // Read back rather than assumed to be 0, so that a latency set by whoever made the device
        // is restored.
        const int usual = device.getLatencyMs();
        device.setLatencyMs(ms);
        pause(between(100, 800));
        device.setLatencyMs(usual);
        break;
    }
    case Event::garbage:
    {
        // Builds a frame with the device's own header, a command it does not have and 0 to 12 data
        // bytes. The data stays at or below 0x7F because a byte with the top bit set would end the
        // SysEx message early.
        Bytes junk{0xF0};
        junk.insert(junk.end(), header.begin(), header.end());
        junk.push_back(static_cast<std::uint8_t>(between(0x70, 0x7F))); // no command of this device
        for (int i = between(0, 12); i > 0; --i)
            junk.push_back(static_cast<std::uint8_t>(between(0, 0x7F)));
        junk.push_back(0xF7);
        const std::array<Bytes, 4> kinds{ZephDrumModel::wrongHeaderFrame(), ZephDrumModel::truncatedFrame(),
                                         ZephDrumModel::noise(), junk};
        trace.note("chaos: garbage");
        // Goes out from this thread, past the device's queue and latency, so it can land between a
        // request and its reply.
        device.sendUnsolicited(pick(kinds));
        break;
    }
    case Event::notices:
    {
        trace.note("chaos: knob turned");
        // Seven notices with equal chances; 6 falls to the default, a control change.
        switch (between(0, 6))
        {
        case 0:
        {
            const int kit = between(1, numSlots);
            // The model is changed before the notice goes out, so that a host that asks right
            // after hearing it gets an answer that agrees. The running state and the pattern are
            // passed back unchanged. Tempo and start or stop below keep the same order.
            model.setIdentity(model.isRunning(), model.currentPattern(), kit);
            device.sendUnsolicited(ZephDrumModel::kitChangedNotice(kit));
            break;
        }
        case 1:
        {
            const int pattern = between(0, numSlots - 1);
            device.sendUnsolicited(ZephDrumModel::patternChangedNotice(0x00, pattern, pattern));
            break;
        }
        case 2:
        {
            const int bpm = between(30, 300);
            model.setTempo(bpm);
            device.sendUnsolicited(ZephDrumModel::tempoNotice(bpm));
            break;
        }
        case 3:
        {
            const bool running = !model.isRunning();
            model.setIdentity(running, model.currentPattern(), model.currentKit());
            device.sendUnsolicited(running ? ZephDrumModel::start() : ZephDrumModel::stop());
            break;
        }
        case 4:
            device.sendUnsolicited(ZephDrumModel::songModeNotice(chance(0.5)));
            break;
        case 5:
            device.sendUnsolicited(
                ZephDrumModel::tracksChangedNotice(0x01, between(0, 0x7F), between(0, 0x1F), between(0, 0x7F)));
            break;
        default:
            device.sendUnsolicited(ZephDrumModel::controlChange(between(0, 15), between(0, 127), between(0, 127)));
            break;
        }
        break;
    }
    case Event::unplugging:
        trace.note("chaos: unplugged");
        // Also empties the device's queue: requests waiting at that moment are lost, not answered
        // after plugging back in.
        device.unplug();
        pause(between(50, 800)); // even when stopping early, the device is left plugged in
        trace.note("chaos: plugged back in");
        device.plugIn();
        break;
    case Event::silence:
        trace.note("chaos: silent stretch");
        // The device still takes in and handles what the host sends; its replies are dropped. A
        // write sent during the stretch can thus take effect without the host hearing of it.
        device.setSilent(true);
        pause(between(100, 1500));
        device.setSilent(false);
        trace.note("chaos: heard again");
        break;
    }
}

// Most of what is drawn here goes into faults. The unsaved edit and the one kit everywhere are
// contents of the model rather than switches, so they are kept in members that the constructor
// applies after setFaults.
void ChaosDevice::chooseKitFaults(Faults& faults, std::uint32_t seed)
{
    std::mt19937 kitRandom(seed ^ 0x4B175EEDu);
    const auto kitChance = [&kitRandom](double probability)
    {
        return std::uniform_real_distribution<double>(0.0, 1.0)(kitRandom) < probability;
    };
    const auto within = [&kitRandom](int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(kitRandom);
    };
    // A memory protect is never drawn with a device that ignores selections: nothing could tell that one.
    if (!faults.selectionIgnored && kitChance(0.02))
    {
        faults.memoryProtect = true;
        chosen.emplace_back("a memory protect: acknowledges every kit and stores none");
    }
    if (kitChance(0.08))
    {
        // The fixed part is at least 1 ms. The spread is drawn for half of these devices and
        // otherwise keeps the value faults came with.
        faults.kitLoadMs = within(1, 200);
        if (kitChance(0.5))
            faults.kitLoadSpreadMs = within(1, 200);
        chosen.push_back("takes " + std::to_string(faults.kitLoadMs) + " ms (and up to " +
                         std::to_string(faults.kitLoadSpreadMs) + " ms more) to load a selected kit");
    }
    if (kitChance(0.03))
    {
        // Stops one short of numSlots, so that at least the last slot is out of reach, while slot
        // 1 can still be selected.
        faults.selectableUpTo = within(1, numSlots - 1);
        chosen.push_back("cannot select slots above " + std::to_string(faults.selectableUpTo));
    }
    if (kitChance(0.03))
    {
        faults.knobTurnEverySelections = within(3, 60);
        chosen.push_back("has its kit knob turned after every " + std::to_string(faults.knobTurnEverySelections) +
                         "th selection");
    }
    if (kitChance(0.05))
    {
        unsavedEdit = true;
        chosen.emplace_back("plays an edit of its kit that is not stored");
    }
    if (kitChance(0.03))
    {
        sameKitEverywhere = true;
        chosen.emplace_back("holds one kit in every slot");
    }
}

// The predicate is tested before waiting and after every wake-up, so a stop that came earlier
// returns false at once and a stray wake-up does not shorten the pause.
bool ChaosDevice::pause(int ms)
{
    std::unique_lock<std::mutex> guard(lock);
    return !wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return stopping; });
}

// Both ends can come up, and low must not be above high. Takes no lock, so it belongs to the
// constructor until the worker starts and to the worker afterwards.
int ChaosDevice::between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// The draw is at least 0 and below 1, so a probability of 0 never hits and 1 always does.
bool ChaosDevice::chance(double probability)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < probability;
}

} // namespace zephsim
