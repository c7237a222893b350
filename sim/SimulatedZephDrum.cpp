/*
 * Puts a drum model behind a pair of ports and gives it the timing of a real device. Messages from
 * the host arrive in received() on the wire's thread, are recorded and queued by take(), and are
 * answered one at a time by the worker in run(), which waits out latency and working time before
 * answer() asks the model and sends the replies. queueLock guards the queue, the settings and the
 * counters, and is given up around calls to the wire, the trace and the model. queueChanged serves
 * all waiting threads, so each one waits with a condition of its own or looks again after waking.
 */
#include "SimulatedZephDrum.h"

#include <algorithm>

namespace zephsim
{

SimulatedZephDrum::SimulatedZephDrum(DeviceWire& portsWire, std::string portName, bool plugInNow)
    : ports(portsWire)
    , name(std::move(portName))
    , worker([this] { run(); })
{
    if (plugInNow)
        plugIn();
}

// ports is a reference to what ownedWire holds, so ownedWire must be initialised before it, and
// owned must not be null.
SimulatedZephDrum::SimulatedZephDrum(std::unique_ptr<DeviceWire> owned, std::string portName, bool plugInNow)
    : ownedWire(std::move(owned))
    , ports(*ownedWire)
    , name(std::move(portName))
    , worker([this] { run(); })
{
    if (plugInNow)
        plugIn();
}

// Unplugs first, so that the wire hands on no more messages while the threads are brought down.
// Setting stopping then wakes the worker, a stuck sender, the port holder and the active sensing
// thread, and each is waited for, since all of them use members of this object.
SimulatedZephDrum::~SimulatedZephDrum()
{
    unplug();
    {
        std::unique_lock<std::mutex> guard(queueLock);
        stopping = true;
        queueChanged.notify_all();
        // A sender held in a slow or stuck send is let go, and gone, before the device is.
        queueChanged.wait(guard, [this] { return sendersInside == 0; });
    }
    worker.join();
    if (portHolder.joinable())
        portHolder.join();
    if (sensing.joinable())
        sensing.join();
}

void SimulatedZephDrum::plugIn()
{
    // Called without queueLock: the host may send as soon as the ports appear, and received()
    // takes that lock.
    ports.plugIn([this](const Bytes& message) { received(message); });
    std::lock_guard<std::mutex> guard(queueLock);
    plugged = true;
}

void SimulatedZephDrum::unplug()
{
    ports.unplug();
    std::lock_guard<std::mutex> guard(queueLock);
    plugged = false;
    // Waiting messages are dropped. One the worker has already taken is still handled by the
    // model, but its reply is not sent while plugged is false.
    queue.clear();
}

bool SimulatedZephDrum::isPluggedIn() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return plugged;
}

void SimulatedZephDrum::setLatencyMs(int ms)
{
    std::lock_guard<std::mutex> guard(queueLock);
    latencyMs = ms;
}

void SimulatedZephDrum::setSilent(bool shouldBeSilent)
{
    std::lock_guard<std::mutex> guard(queueLock);
    silent = shouldBeSilent;
}

int SimulatedZephDrum::getLatencyMs() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return latencyMs;
}

void SimulatedZephDrum::setCommandLatencyMs(int command, int ms)
{
    std::lock_guard<std::mutex> guard(queueLock);
    commandLatencyMs[command] = ms;
}

// Call with queueLock held. Byte 6 of a SysEx message is its command, and a latency set for that
// command replaces the general one: with 20 ms in general and 100 ms for 0x28, a 0x28 message gets
// 100 ms, not 120. Shorter or other messages get the general latency.
int SimulatedZephDrum::latencyFor(const Bytes& message) const
{
    if (message.size() > 6 && message[0] == 0xF0)
    {
        const auto found = commandLatencyMs.find(message[6]);
        if (found != commandLatencyMs.end())
            return found->second;
    }
    return latencyMs;
}

// Sends at once on the caller's thread; latency, wire rate, silence and the plugged state are not
// consulted.
void SimulatedZephDrum::sendUnsolicited(const Bytes& message)
{
    deliver(message);
}

void SimulatedZephDrum::setWireRate(int bytesPerSecond)
{
    std::lock_guard<std::mutex> guard(queueLock);
    wireRate = bytesPerSecond;
}

// Says when a message of this size is through the link, and moves free, the time at which that
// direction is next idle, up to it. At 3125 bytes a second 100 bytes take 32 ms; a second such
// message 10 ms after the first has to wait for it and is through at 64 ms. Without a rate it is
// through now and free stays as it is. Call with queueLock held.
std::chrono::steady_clock::time_point SimulatedZephDrum::crossed(std::chrono::steady_clock::time_point& free,
                                                                 size_t size) const
{
    const auto now = std::chrono::steady_clock::now();
    if (wireRate <= 0)
        return now;
    const auto start = std::max(now, free);
    free = start + std::chrono::microseconds(static_cast<long long>(size) * 1000000 / wireRate);
    return free;
}

void SimulatedZephDrum::holdPortsFor(int ms)
{
    // The thread stays joinable until the destructor joins it, so the ports can be held once in a
    // device's life; later calls do nothing.
    if (portHolder.joinable())
        return;
    ports.setHeldElsewhere(true);
    portHolder = std::thread(
        [this, ms]
        {
            std::unique_lock<std::mutex> guard(queueLock);
            if (!queueChanged.wait_for(guard, std::chrono::milliseconds(ms), [this] { return stopping; }))
            {
                guard.unlock();
                ports.setHeldElsewhere(false);
                wire.note("ports free");
            }
        });
}

void SimulatedZephDrum::setActiveSensing(int periodMs)
{
    {
        std::lock_guard<std::mutex> guard(queueLock);
        sensingPeriodMs = periodMs;
    }
    // One thread serves all later calls: it reads the period anew each round, and 0 or less makes
    // it skip sending without ending it.
    if (periodMs <= 0 || sensing.joinable())
        return;
    sensing = std::thread(
        [this]
        {
            std::unique_lock<std::mutex> guard(queueLock);
            for (;;)
            {
                const auto period = std::chrono::milliseconds(std::max(1, sensingPeriodMs));
                if (queueChanged.wait_for(guard, period, [this] { return stopping; }))
                    return;
                if (!plugged || sensingPeriodMs <= 0)
                    continue;
                guard.unlock();
                // Active sensing goes straight to the ports and so stays out of the trace.
                ports.send({0xFE});
                guard.lock();
            }
        });
}

void SimulatedZephDrum::setWorkMs(int ms)
{
    std::lock_guard<std::mutex> guard(queueLock);
    workMs = ms;
}

void SimulatedZephDrum::setSlowWrite(int n, int ms)
{
    std::lock_guard<std::mutex> guard(queueLock);
    slowWriteAt = n;
    slowWriteMs = ms;
    // Counting starts again here, so n is the n-th slot write after this call.
    writesSeen = 0;
}

void SimulatedZephDrum::setSlowWrites(double fraction, int ms, std::uint32_t seed)
{
    std::lock_guard<std::mutex> guard(queueLock);
    slowWriteFraction = fraction;
    slowWritesMs = ms;
    slowWriteRandom.seed(seed);
}

void SimulatedZephDrum::setModalityAhead(bool ahead)
{
    std::lock_guard<std::mutex> guard(queueLock);
    modalityAhead = ahead;
}

void SimulatedZephDrum::setDoubledAnswer(int n, int gapMs)
{
    std::lock_guard<std::mutex> guard(queueLock);
    // Counts from the requests answered so far: after 10 requests, n = 3 gives 13. A 0 turns it
    // off, as the counter is at least 1 when it is compared.
    doubledAt = n > 0 ? requestsAnswered + n : 0;
    doubledGapMs = std::max(0, gapMs);
}

void SimulatedZephDrum::setSendDelayMs(int ms)
{
    std::lock_guard<std::mutex> guard(queueLock);
    sendDelayMs = ms;
}

void SimulatedZephDrum::setStuckSend(int n)
{
    std::lock_guard<std::mutex> guard(queueLock);
    stuckSend = n;
    sendsSeen = 0;
}

std::vector<std::thread::id> SimulatedZephDrum::sendingThreads() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return senders;
}

void SimulatedZephDrum::received(const Bytes& bytes)
{
    // The driver's part: the sender's thread is held here while the message is "taken".
    int delay = 0;
    {
        std::unique_lock<std::mutex> guard(queueLock);
        // Each sending thread is listed once, however many messages it sends.
        if (std::find(senders.begin(), senders.end(), std::this_thread::get_id()) == senders.end())
            senders.push_back(std::this_thread::get_id());
        delay = sendDelayMs;
        if (stuckSend > 0 && ++sendsSeen == stuckSend)
        {
            // Raised before the lock is given up, so that the destructor knows of this thread and
            // waits for it. The message is neither recorded nor queued, and the sender stays here
            // until the device is destroyed.
            ++sendersInside;
            guard.unlock();
            wire.note("send " + std::to_string(stuckSend) + " stuck in the driver");
            guard.lock();
            queueChanged.wait(guard, [this] { return stopping; });
            --sendersInside;
            queueChanged.notify_all();
            return;
        }
        ++sendersInside;
    }
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    take(bytes);
    // Lowered and announced under the lock: the destructor cannot get past its wait, and take
    // queueChanged away, before notify_all has returned.
    std::lock_guard<std::mutex> guard(queueLock);
    --sendersInside;
    queueChanged.notify_all();
}

void SimulatedZephDrum::take(const Bytes& bytes)
{
    // Recorded before it is queued, so that the trace shows a request ahead of its reply.
    wire.record(Direction::toDevice, bytes);
    {
        std::lock_guard<std::mutex> guard(queueLock);
        queue.push_back({bytes, crossed(inboundFree, bytes.size())});
    }
    queueChanged.notify_all();
}

void SimulatedZephDrum::deliver(const Bytes& bytes)
{
    wire.record(Direction::fromDevice, bytes);
    ports.send(bytes);
}

// False when the time runs out first. Copies of answers that are still to come do not count as
// work.
bool SimulatedZephDrum::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(queueLock);
    return queueChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [this] { return queue.empty() && !busy; });
}

// The worker's loop. It holds the lock except while it sleeps out the latency, answers or delivers
// a copy. With copies outstanding it waits no longer than until the first is due, then goes round
// again to send it.
void SimulatedZephDrum::run()
{
    std::unique_lock<std::mutex> guard(queueLock);
    for (;;)
    {
        deliverDueCopies(guard);
        const auto ready = [this]
        {
            return stopping || !queue.empty();
        };
        if (copies.empty())
            queueChanged.wait(guard, ready);
        else if (!queueChanged.wait_until(guard, copies.front().first, ready))
            continue;
        if (stopping)
            return;

        auto next = std::move(queue.front());
        queue.pop_front();
        // Set before the lock is given up, so that waitUntilIdle cannot see an empty queue while
        // this message is still being answered.
        busy = true;
        // Latency counts from the arrival, not from when the worker gets to the message: two that
        // arrive together with 50 ms latency are both due at 50 ms, not at 50 and 100.
        const auto due = next.arrival + std::chrono::milliseconds(latencyFor(next.bytes));

        guard.unlock();
        std::this_thread::sleep_until(due);
        guard.lock();
        if (const int work = workFor(next.bytes); work > 0)
            workUntil(guard, std::chrono::steady_clock::now() + std::chrono::milliseconds(work));
        guard.unlock();
        answer(next.bytes);
        guard.lock();

        busy = false;
        queueChanged.notify_all();
    }
}

namespace
{
bool isRequest(const Bytes& message, int command)
{
    return message.size() > 6 && message[0] == 0xF0 && message[6] == command;
}
} // namespace

// Counts slot writes and may take a random draw, so call it once for each message, with queueLock
// held. A slow write's time replaces the usual one: with 20 ms of work and a slow write of 1500 ms
// the result is 1500. The write chosen by number goes first and then takes no draw.
int SimulatedZephDrum::workFor(const Bytes& request)
{
    if (request.size() < 7 || request[0] != 0xF0)
        return 0;
    if (modalityAhead && isRequest(request, 0x11))
        return 0;
    if (isRequest(request, 0x28))
    {
        ++writesSeen;
        int slowMs = 0;
        if (slowWriteAt > 0 && writesSeen == slowWriteAt)
            slowMs = slowWriteMs;
        else if (slowWriteFraction > 0.0 &&
                 std::uniform_real_distribution<double>(0.0, 1.0)(slowWriteRandom) < slowWriteFraction)
            slowMs = slowWritesMs;
        if (slowMs > 0)
        {
            wire.note("slot write worked on for " + std::to_string(slowMs) + " ms");
            return slowMs;
        }
    }
    return workMs;
}

// Works until done, or until the device stops, with the lock held on entry and on return. Each
// round sends due copies and, with modalityAhead, answers a modality request that has arrived,
// then sleeps until the earliest of done, the next copy and the next such request.
void SimulatedZephDrum::workUntil(std::unique_lock<std::mutex>& guard, std::chrono::steady_clock::time_point done)
{
    while (!stopping)
    {
        deliverDueCopies(guard);
        const auto now = std::chrono::steady_clock::now();
        if (now >= done)
            return;
        auto wakeAt = copies.empty() ? done : std::min(done, copies.front().first);
        if (modalityAhead)
        {
            // The first modality request waiting, once it has arrived: they keep their order among themselves.
            const auto ahead = std::find_if(queue.begin(), queue.end(),
                                            [](const Incoming& waiting) { return isRequest(waiting.bytes, 0x11); });
            if (ahead != queue.end())
            {
                const auto arrived = ahead->arrival + std::chrono::milliseconds(latencyFor(ahead->bytes));
                if (arrived <= now)
                {
                    // Taken out of the queue before unlocking, because another thread may add to
                    // or clear the queue meanwhile and leave the iterator invalid.
                    const auto request = std::move(ahead->bytes);
                    queue.erase(ahead);
                    guard.unlock();
                    answer(request);
                    guard.lock();
                    continue;
                }
                wakeAt = std::min(wakeAt, arrived);
            }
        }
        // A newly queued message also ends this wait, so a modality request that comes during the
        // work is noticed.
        queueChanged.wait_until(guard, wakeAt);
    }
}

// Copies are kept in order of their due time, so looking at the front is enough. One that falls
// due while the device is silent or unplugged is dropped, not put off.
void SimulatedZephDrum::deliverDueCopies(std::unique_lock<std::mutex>& guard)
{
    while (!copies.empty() && copies.front().first <= std::chrono::steady_clock::now())
    {
        auto copy = std::move(copies.front().second);
        copies.pop_front();
        const bool connected = plugged && !silent;
        guard.unlock();
        if (connected)
        {
            wire.note("answer sent again");
            deliver(copy);
        }
        guard.lock();
    }
}

void SimulatedZephDrum::answer(const Bytes& request)
{
    bool doubled = false;
    int gapMs = 0;
    if (!request.empty() && request.front() == 0xF0)
    {
        const std::lock_guard<std::mutex> guard(queueLock);
        // Requests are numbered as they are answered, so a modality request let ahead of a write
        // gets the lower number.
        doubled = ++requestsAnswered == doubledAt;
        gapMs = doubledGapMs;
    }
    const auto replies = device.handle(request);
    for (const auto& fault : device.takeFaultNotes())
        wire.note(fault);
    for (const auto& reply : replies)
    {
        std::chrono::steady_clock::time_point arrival;
        {
            const std::lock_guard<std::mutex> wireGuard(queueLock);
            arrival = crossed(outboundFree, reply.size());
        }
        std::this_thread::sleep_until(arrival);
        bool lost = false, connected = false;
        {
            // Read after the reply has crossed the link, so that pulling the plug or going silent
            // during the crossing still loses it. The model has handled the request by then either
            // way.
            const std::lock_guard<std::mutex> stateGuard(queueLock);
            lost = silent;
            connected = plugged;
        }
        if (lost)
            wire.note("reply lost in a silent stretch");
        else if (connected)
            deliver(reply);
        if (!doubled || lost || !connected)
            continue;
        if (gapMs == 0)
        {
            wire.note("answer sent again");
            deliver(reply);
            continue;
        }
        // Later copies go out from the worker's own waits, so that the device keeps its pace meanwhile.
        {
            const std::lock_guard<std::mutex> guard(queueLock);
            const auto due = arrival + std::chrono::milliseconds(gapMs);
            // Inserting after copies with the same due time keeps several replies to one request
            // in their order.
            copies.insert(std::upper_bound(copies.begin(), copies.end(), due,
                                           [](auto t, const auto& copy) { return t < copy.first; }),
                          {due, reply});
        }
        queueChanged.notify_all();
    }
}

} // namespace zephsim
