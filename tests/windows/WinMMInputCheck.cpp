// The Windows MIDI input against a driver of this check's own making, run under Wine: what a real driver seldom
// does on cue (a hundred cut-off SysEx messages, a message cut by a stop, a callback after its port closed) is
// handed to the input through its own callback, and what reaches the program is compared with what was sent.
// Prints a line for each check and exits with status 1 when one fails.

#include <platform/WinMMDriver.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace
{

using Bytes = std::vector<juce::uint8>;

/** A driver that holds the buffers given to it, and hands them back when the check says. */
struct FakeDriver
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<MIDIHDR*> held;
    DWORD_PTR callbackAddress = 0, instance = 0;
} fake;

using DriverCallback = void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

void callBack(DWORD_PTR instance, UINT kind, DWORD_PTR first)
{
    reinterpret_cast<DriverCallback>(fake.callbackAddress)(nullptr, kind, instance, first, 0);
}

MMRESULT WINAPI fakeOpen(LPHMIDIIN device, UINT, DWORD_PTR callback, DWORD_PTR instance, DWORD)
{
    const std::lock_guard<std::mutex> guard(fake.lock);
    *device = reinterpret_cast<HMIDIIN>(static_cast<DWORD_PTR>(0x5a5a));
    fake.callbackAddress = callback;
    fake.instance = instance;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI fakeHeader(HMIDIIN, LPMIDIHDR, UINT)
{
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI fakeAddBuffer(HMIDIIN, LPMIDIHDR header, UINT)
{
    {
        const std::lock_guard<std::mutex> guard(fake.lock);
        fake.held.push_back(header);
    }
    fake.changed.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI fakeNothing(HMIDIIN)
{
    return MMSYSERR_NOERROR;
}

/** As a driver resets: every buffer it holds comes back, empty, through the callback. */
MMRESULT WINAPI fakeReset(HMIDIIN)
{
    std::deque<MIDIHDR*> returned;
    DWORD_PTR instance = 0;
    {
        const std::lock_guard<std::mutex> guard(fake.lock);
        std::swap(returned, fake.held);
        instance = fake.instance;
    }
    for (auto* header : returned)
    {
        header->dwBytesRecorded = 0;
        callBack(instance, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header));
    }
    return MMSYSERR_NOERROR;
}

const Quorvel::Platform::WinMMDriver driver{fakeOpen,    fakeHeader,  fakeHeader, fakeAddBuffer,
                                            fakeNothing, fakeNothing, fakeReset,  fakeNothing};

constexpr auto patience = std::chrono::seconds(10);

/** Waits for the driver to hold count buffers; false if it does not within the check's patience. */
bool driverHolds(size_t count)
{
    std::unique_lock<std::mutex> guard(fake.lock);
    return fake.changed.wait_for(guard, patience, [count] { return fake.held.size() >= count; });
}

/** Fills the oldest buffer the driver holds with bytes and hands it back as kind; false when it holds none. */
bool hand(UINT kind, const Bytes& bytes)
{
    MIDIHDR* header = nullptr;
    DWORD_PTR instance = 0;
    {
        std::unique_lock<std::mutex> guard(fake.lock);
        if (!fake.changed.wait_for(guard, patience, [] { return !fake.held.empty(); }))
            return false;
        header = fake.held.front();
        fake.held.pop_front();
        instance = fake.instance;
    }
    std::memcpy(header->lpData, bytes.data(), bytes.size());
    header->dwBytesRecorded = static_cast<DWORD>(bytes.size());
    callBack(instance, kind, reinterpret_cast<DWORD_PTR>(header));
    return true;
}

/** What the input handed on. */
struct Received final : public juce::MidiInputCallback
{
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            const auto* data = message.getRawData();
            messages.emplace_back(data, data + message.getRawDataSize());
        }
        arrived.notify_all();
    }

    /** The first message, once count have come; empty if they do not within the check's patience. */
    Bytes first(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!arrived.wait_for(guard, patience, [this, count] { return messages.size() >= count; }))
            return {};
        return messages.front();
    }

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Bytes> messages;
};

int failures = 0;

void check(bool passed, const char* what)
{
    std::printf("%s: %s\n", passed ? "ok" : "FAILED", what);
    failures += passed ? 0 : 1;
}

constexpr int buffers = 64;
const Bytes answer{0xF0, 0x00, 0x20, 0x6B, 0x7F, 0x42, 0x00, 0x28, 0xF7};
const Bytes cutOff{0xF0, 0x00, 0x20, 0x6B, 0x7F, 0x42, 0x01, 0x37, 0x00};

std::unique_ptr<Quorvel::Platform::MidiInputPort> openPort(Received& received)
{
    {
        const std::lock_guard<std::mutex> guard(fake.lock);
        fake.held.clear();
    }
    auto port = Quorvel::Platform::openWinMMInputThrough(driver, 0, "Fake", received);
    if (port != nullptr)
        port->start();
    return port;
}

void cutOffMessagesGiveTheirBuffersBack()
{
    Received received;
    auto port = openPort(received);
    check(port != nullptr && driverHolds(buffers), "the input gives the driver its buffers");
    int handed = 0;
    while (handed < 100 && hand(MIM_LONGERROR, cutOff))
        ++handed;
    check(handed == 100, "a hundred cut-off SysEx messages each find a buffer");
    check(hand(MIM_LONGDATA, answer) && received.first(1) == answer, "the answer after them arrives");
    check(driverHolds(buffers), "the driver holds every buffer again");
    {
        // Every buffer back means every one was taken: nothing else can still come.
        const std::lock_guard<std::mutex> guard(received.lock);
        check(received.messages.size() == 1, "and nothing else arrives");
    }
    check(port != nullptr && port->takeCutOffMessages() == 100, "the input counts the hundred cut off, for the log");
}

void aStopEndsAHalfReceivedMessage()
{
    Received received;
    auto port = openPort(received);
    check(port != nullptr && driverHolds(buffers), "a second input gives the driver its buffers");
    hand(MIM_LONGDATA, {0xF0, 0x00, 0x20, 0x6B, 0x7F, 0x42, 0x01});
    driverHolds(buffers);
    port->stop();
    port->start();
    hand(MIM_LONGDATA, {0x37, 0x00, 0xF7});
    hand(MIM_LONGDATA, answer);
    check(received.first(1) == answer, "the rest of a message cut by a stop is not joined to its start");
}

void aLateCallbackReachesNoLaterPort()
{
    Received first, second;
    auto port = openPort(first);
    const auto closedInstance = fake.instance;
    const auto* closedAddress = port.get();
    port.reset();
    port = openPort(second);
    // Only where the new port takes the old one's place in memory could an address tell the two apart wrongly.
    std::printf("   (the second port %s the first one's address)\n",
                port.get() == closedAddress ? "took" : "did not take");
    const juce::uint8 noteOn[] = {0x90, 0x24, 0x64}, noteOff[] = {0x80, 0x24, 0x00};
    callBack(closedInstance, MIM_DATA, static_cast<DWORD_PTR>(noteOn[0] | noteOn[1] << 8 | noteOn[2] << 16));
    callBack(fake.instance, MIM_DATA, static_cast<DWORD_PTR>(noteOff[0] | noteOff[1] << 8 | noteOff[2] << 16));
    check(second.first(1) == Bytes(noteOff, noteOff + 3), "a closed port's late callback reaches no later port");
}

} // namespace

int main()
{
    cutOffMessagesGiveTheirBuffersBack();
    aStopEndsAHalfReceivedMessage();
    aLateCallbackReachesNoLaterPort();
    return failures == 0 ? 0 : 1;
}
