#include "WinMMInputPort.h"

#if JUCE_WINDOWS

#include "SysExJoiner.h"
#include "WinMMDriver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Quorvel::Platform
{
namespace
{

class WinMMInputPort;

/** The ports alive now, each under a number that is never given again. The driver may call back late (Wine does,
    as an input closes): a callback names its port by that number, touches the port only while it is here, and a
    port leaves here before it goes, so a late callback cannot reach a later port that took the same address. */
struct LivePorts
{
    LivePorts() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::vector<std::pair<DWORD_PTR, WinMMInputPort*>> ports; // grown outside the driver's callback only
    DWORD_PTR lastNumber = 0;
};

LivePorts& livePorts()
{
    // Never destroyed: a driver may call back late while the program ends, after statics are gone.
    static auto* live = new LivePorts;
    return *live;
}

class WinMMInputPort final : public MidiInputPort
{
public:
    WinMMInputPort(const WinMMDriver& driverToUse, juce::String portName, juce::MidiInputCallback& messageCallback)
        : driver(driverToUse)
        , name(std::move(portName))
        , callback(messageCallback)
        , memory(static_cast<size_t>(numBuffers * bufferSize))
    {
        InitializeCriticalSection(&queueLock);
        wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }

    ~WinMMInputPort() override
    {
        leaveLivePorts();
        if (device != nullptr)
            stop();
        // The thread goes before the reset: it gives no buffer back to the driver after this, and reads none of
        // the headers the reset writes.
        quit = true;
        SetEvent(wake);
        if (worker.joinable())
            worker.join();
        if (device != nullptr)
        {
            driver.reset(device);
            for (auto& header : headers)
                driver.unprepareHeader(device, &header, sizeof(MIDIHDR));
            driver.close(device);
        }
        CloseHandle(wake);
        DeleteCriticalSection(&queueLock);
    }

    /** Opens the device and gives the driver every buffer; false when it cannot be opened. */
    bool open(UINT deviceNumber)
    {
        auto& live = livePorts();
        EnterCriticalSection(&live.lock);
        const auto number = ++live.lastNumber;
        live.ports.emplace_back(number, this);
        LeaveCriticalSection(&live.lock);

        if (wake == nullptr || driver.open(&device, deviceNumber, reinterpret_cast<DWORD_PTR>(&arrived), number,
                                           CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        {
            device = nullptr;
            return false;
        }
        for (size_t i = 0; i < headers.size(); ++i)
        {
            auto& header = headers[i];
            header = {};
            header.lpData = memory.data() + i * static_cast<size_t>(bufferSize);
            header.dwBufferLength = static_cast<DWORD>(bufferSize);
            if (driver.prepareHeader(device, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR ||
                driver.addBuffer(device, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR)
                return false;
        }
        worker = std::thread([this] { run(); });
        return true;
    }

    [[nodiscard]] juce::String getName() const override { return name; }

    [[nodiscard]] int takeCutOffMessages() override { return cutOffMessages.exchange(0); }

    void start() override
    {
        // What the driver handed over before this start is dropped, and nothing half joined carries over. (A
        // buffer a driver hands back only after the start counts as new: this program starts each port once.)
        ++starts;
        delivering = true;
        driver.start(device);
    }

    void stop() override
    {
        driver.stop(device);
        delivering = false;
        // A message being handed on as this is called is waited for: none is handed on after it returns.
        const std::lock_guard<std::mutex> guard(deliveryLock);
    }

private:
    static constexpr int numBuffers = 64;
    static constexpr int bufferSize = 1024;
    static constexpr size_t numShortMessages = 4096;

    /** What the driver handed over: a full buffer, one holding a cut-off SysEx, or (with no header) a short
        message; and in which run of the input (counted by start()) it came. */
    struct Arrival
    {
        MIDIHDR* header = nullptr;
        DWORD message = 0;
        bool cutOff = false;
        int run = 0;
    };

    /** The driver's callback. Windows allows it only a few calls, among them critical sections and SetEvent. */
    static void CALLBACK arrived(HMIDIIN, UINT kind, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR)
    {
        auto& live = livePorts();
        EnterCriticalSection(&live.lock);
        const auto found = std::find_if(live.ports.begin(), live.ports.end(),
                                        [instance](const auto& entry) { return entry.first == instance; });
        if (found != live.ports.end())
        {
            auto* port = found->second;
            // A cut-off SysEx (MIM_LONGERROR) comes in a buffer too, which must go back to the driver.
            if (kind == MIM_DATA)
                port->queue({nullptr, static_cast<DWORD>(first), false, port->starts.load()});
            else if (kind == MIM_LONGDATA || kind == MIM_LONGERROR)
                port->queue({reinterpret_cast<MIDIHDR*>(first), 0, kind == MIM_LONGERROR, port->starts.load()});
        }
        LeaveCriticalSection(&live.lock);
    }

    /** From now on the driver's callbacks leave this port alone; one under way has ended when this returns. */
    void leaveLivePorts()
    {
        auto& live = livePorts();
        EnterCriticalSection(&live.lock);
        live.ports.erase(std::remove_if(live.ports.begin(), live.ports.end(),
                                        [this](const auto& entry) { return entry.second == this; }),
                         live.ports.end());
        LeaveCriticalSection(&live.lock);
    }

    void queue(Arrival arrival)
    {
        EnterCriticalSection(&queueLock);
        // Every buffer always has room; short messages beyond their share are dropped, as a full driver would.
        if (arrival.header != nullptr || queued < numShortMessages)
        {
            ring[(first + queued) % ring.size()] = arrival;
            ++queued;
        }
        LeaveCriticalSection(&queueLock);
        SetEvent(wake);
    }

    void run()
    {
        while (!quit.load())
        {
            WaitForSingleObject(wake, INFINITE);
            for (;;)
            {
                Arrival next;
                EnterCriticalSection(&queueLock);
                const bool any = queued > 0;
                if (any)
                {
                    next = ring[first];
                    first = (first + 1) % ring.size();
                    --queued;
                }
                LeaveCriticalSection(&queueLock);
                if (!any)
                    break;
                take(next);
            }
        }
    }

    void take(const Arrival& arrival)
    {
        if (arrival.run != starts.load())
        {
            // From before the latest start: stopped, so not handed on.
            giveBack(arrival.header);
            return;
        }
        if (arrival.run != joiningRun)
        {
            sysEx.reset();
            joiningRun = arrival.run;
        }
        if (arrival.header == nullptr)
        {
            const auto status = static_cast<juce::uint8>(arrival.message & 0xFF);
            if (status < 0x80)
                return;
            const juce::uint8 bytes[] = {status, static_cast<juce::uint8>((arrival.message >> 8) & 0x7F),
                                         static_cast<juce::uint8>((arrival.message >> 16) & 0x7F)};
            deliver(juce::MidiMessage(bytes, juce::MidiMessage::getMessageLengthFromFirstByte(status), now()));
            return;
        }

        auto* header = arrival.header;
        if (arrival.cutOff)
        {
            // The message is lost, whether its start was joined already or is in this buffer: what was waiting
            // for it asks again when its time is up.
            sysEx.reset();
            ++cutOffMessages;
        }
        else
        {
            const auto* data = reinterpret_cast<const juce::uint8*>(header->lpData);
            for (DWORD i = 0; i < header->dwBytesRecorded; ++i)
                if (sysEx.add(data[i]))
                    deliver(juce::MidiMessage(sysEx.message().data(), static_cast<int>(sysEx.message().size()), now()));
        }
        giveBack(header);
    }

    /** Back to the driver, for the next message (nothing when the arrival was a short message). */
    void giveBack(MIDIHDR* header)
    {
        if (header == nullptr)
            return;
        header->dwBytesRecorded = 0;
        driver.addBuffer(device, header, sizeof(MIDIHDR));
    }

    void deliver(const juce::MidiMessage& message)
    {
        const std::lock_guard<std::mutex> guard(deliveryLock);
        if (delivering.load())
            callback.handleIncomingMidiMessage(nullptr, message);
    }

    [[nodiscard]] static double now() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

    const WinMMDriver& driver;
    const juce::String name;
    juce::MidiInputCallback& callback;
    HMIDIIN device = nullptr;
    std::vector<char> memory;
    std::array<MIDIHDR, numBuffers> headers{};

    CRITICAL_SECTION queueLock;
    HANDLE wake = nullptr;
    std::array<Arrival, numShortMessages + numBuffers> ring{};
    size_t first = 0, queued = 0; // under queueLock

    std::thread worker;
    std::atomic<bool> quit{false}, delivering{false};
    std::mutex deliveryLock;
    std::atomic<int> starts{0}, cutOffMessages{0};
    SysExJoiner sysEx; // the worker's own, as is the run it joins in
    int joiningRun = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WinMMInputPort)
};

} // namespace

const WinMMDriver& WinMMDriver::system()
{
    static const WinMMDriver winmm{midiInOpen,  midiInPrepareHeader, midiInUnprepareHeader, midiInAddBuffer,
                                   midiInStart, midiInStop,          midiInReset,           midiInClose};
    return winmm;
}

std::unique_ptr<MidiInputPort> openWinMMInput(int deviceNumber, const juce::String& name,
                                              juce::MidiInputCallback& callback)
{
    return openWinMMInputThrough(WinMMDriver::system(), deviceNumber, name, callback);
}

std::unique_ptr<MidiInputPort> openWinMMInputThrough(const WinMMDriver& driver, int deviceNumber,
                                                     const juce::String& name, juce::MidiInputCallback& callback)
{
    auto port = std::make_unique<WinMMInputPort>(driver, name, callback);
    if (deviceNumber < 0 || !port->open(static_cast<UINT>(deviceNumber)))
        return {};
    return port;
}

} // namespace Quorvel::Platform

#else

namespace Quorvel::Platform
{

std::unique_ptr<MidiInputPort> openWinMMInput(int, const juce::String&, juce::MidiInputCallback&)
{
    return {};
}

} // namespace Quorvel::Platform

#endif
