#pragma once

// Plugs the device model into a pair of MIDI ports (the program's virtual ports, or real ones): an input and an
// output named "ZEPH Drum" (or another name). Replies leave from the simulator's own thread after the configured
// latency, paced as on the wire.

#include "DeviceWire.h"
#include "WireTrace.h"
#include "ZephDrumModel.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <random>
#include <thread>

namespace Quorvel::Platform
{
class VirtualMidiPortBackend;
}

namespace zephsim
{

/** The device model behind a pair of ports, with the timing and faults of a device and its cable. */
class SimulatedZephDrum
{
public:
    /** Creates the device behind portsWire, which must outlive it. */
    explicit SimulatedZephDrum(DeviceWire& portsWire, std::string portName = "ZEPH Drum", bool plugInNow = true);
    /** Creates the device and plugs its ports into the program's virtual ports (built with the virtual ports'
        adapter, `VirtualPortWire`). */
    explicit SimulatedZephDrum(Quorvel::Platform::VirtualMidiPortBackend& backend, std::string portName = "ZEPH Drum",
                               bool plugInNow = true);
    ~SimulatedZephDrum();

    void plugIn();
    void unplug();
    [[nodiscard]] bool isPluggedIn() const;

    /** Reply latency for every command, and per command where set. */
    void setLatencyMs(int ms);
    [[nodiscard]] int getLatencyMs() const;
    /** Bytes a second each way, as on a DIN MIDI cable (3125); 0 = no limit. A message arrives once its last byte
        has crossed, and messages queue behind each other in each direction. */
    void setWireRate(int bytesPerSecond);
    void setCommandLatencyMs(int command, int ms);
    /** Plays a slow MIDI driver: each message sent to the device takes this long to be taken, on the thread that
        sends it. */
    void setSendDelayMs(int ms);
    /** Plays a stuck MIDI driver: the n-th message sent to the device from now on (1-based) is never taken, and
        its sender waits until the device goes; 0 = none. */
    void setStuckSend(int n);
    /** Makes the device's ports listed but held by another program for ms milliseconds, then free. */
    void holdPortsFor(int ms);
    /** Which threads sent to the device, each once, in order of their first send. */
    [[nodiscard]] std::vector<std::thread::id> sendingThreads() const;
    /** MIDI's own period for active sensing: at most this long between two. */
    static constexpr int activeSensingPeriodMs = 300;
    /** Sends active sensing (FE) every periodMs, as many devices do while idle; 0 = never. Not in the trace. */
    void setActiveSensing(int periodMs);
    /** While silent the device still takes requests and acts on them, but its replies are lost. */
    void setSilent(bool silent);
    /** Work on each request: the device works through one request at a time, each taking ms once it has arrived
        (after the latency), so requests sent together are answered one after another; 0 = at once. */
    void setWorkMs(int ms);
    /** The n-th slot write (28) from now on (1-based) takes ms of work instead; 0 = none. */
    void setSlowWrite(int n, int ms);
    /** Now and then a slot write takes ms of work instead: a fraction of them, drawn from a generator started at
        seed. */
    void setSlowWrites(double fraction, int ms, std::uint32_t seed);
    /** While on, a modality request (11) is answered as soon as it has arrived, ahead of requests still being
        worked through, as a device with a separate lane for mode changes does. */
    void setModalityAhead(bool ahead);

    /** The answer to the n-th SysEx request from now on (1-based) comes twice, the copy gapMs after it, as through
        a merge or a flaky interface; 0 = none. */
    void setDoubledAnswer(int n, int gapMs);

    /** Sends a message unasked (notification, start/stop, control change, garbage). */
    void sendUnsolicited(const Bytes& message);

    /** Blocks until every request received so far has been answered, or the time-out passes. */
    bool waitUntilIdle(int timeoutMs = 5000);

    [[nodiscard]] ZephDrumModel& model() noexcept { return device; }
    [[nodiscard]] WireTrace& trace() noexcept { return wire; }
    [[nodiscard]] const std::string& getPortName() const noexcept { return name; }

private:
    struct Incoming
    {
        Bytes bytes;
        std::chrono::steady_clock::time_point arrival;
    };

    void received(const Bytes& bytes);
    void take(const Bytes& bytes);
    void run();
    /** Lets the model handle a request and sends its replies; called without the queue lock. */
    void answer(const Bytes& request);
    /** How long the request takes to work through; under the queue lock. */
    [[nodiscard]] int workFor(const Bytes& request);
    /** Answers modality requests that have arrived, until the time given passes; under the queue lock, which it
        lets go of while it waits and answers. */
    void workUntil(std::unique_lock<std::mutex>& guard, std::chrono::steady_clock::time_point done);
    void deliver(const Bytes& bytes);
    /** Sends the copies whose time has come; under the queue lock, which it lets go of while it sends. */
    void deliverDueCopies(std::unique_lock<std::mutex>& guard);
    /** When a message of size bytes entering a direction that is free from free has crossed it; moves free on. */
    [[nodiscard]] std::chrono::steady_clock::time_point crossed(std::chrono::steady_clock::time_point& free,
                                                                size_t size) const;
    [[nodiscard]] int latencyFor(const Bytes& message) const;

    SimulatedZephDrum(std::unique_ptr<DeviceWire> owned, std::string portName, bool plugInNow);

    std::unique_ptr<DeviceWire> ownedWire;
    DeviceWire& ports;
    const std::string name;
    ZephDrumModel device;
    WireTrace wire;

    mutable std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<Incoming> queue;
    bool busy = false;
    bool stopping = false;
    bool plugged = false;
    bool silent = false;
    int latencyMs = 0;
    int wireRate = 0;
    std::chrono::steady_clock::time_point inboundFree, outboundFree;
    std::map<int, int> commandLatencyMs;
    int sendDelayMs = 0, stuckSend = 0, sendsSeen = 0, sendersInside = 0;
    std::vector<std::thread::id> senders;
    int sensingPeriodMs = 0;
    int workMs = 0, slowWriteAt = 0, slowWriteMs = 0, writesSeen = 0, slowWritesMs = 0;
    double slowWriteFraction = 0.0;
    std::mt19937 slowWriteRandom{1};
    bool modalityAhead = false;
    int doubledAt = 0, doubledGapMs = 0, requestsAnswered = 0;
    /** Copies of answers still to send, each with its time. */
    std::deque<std::pair<std::chrono::steady_clock::time_point, Bytes>> copies;
    std::thread worker;
    std::thread portHolder;
    std::thread sensing;
};

} // namespace zephsim
