#include "WinMMInputPort.h"

#if JUCE_WINDOWS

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

/** The ports alive now. The driver may call back late (Wine does, as an input closes): a callback touches its port
    only while the port is here, and a port leaves here before it goes. */
struct LivePorts
{
    LivePorts() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::vector<WinMMInputPort*> ports; // grown outside the driver's callback only
};

LivePorts& livePorts()
{
    static LivePorts live;
    return live;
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
        {
            stop();
            {
                // From now on no buffer is given back to the driver; the reset returns every one it holds.
                const std::lock_guard<std::mutex> guard(returnLock);
                closing = true;
            }
            driver.reset(device);
            for (auto& header : headers)
                driver.unprepareHeader(device, &header, sizeof(MIDIHDR));
            driver.close(device);
        }
        // The driver calls back no more once closed: the thread may go.
        quit = true;
        SetEvent(wake);
        if (worker.joinable())
            worker.join();
        CloseHandle(wake);
        DeleteCriticalSection(&queueLock);
    }

    /** Opens the device and gives the driver every buffer; false when it cannot be opened. */
    bool open(UINT deviceNumber)
    {
        auto& live = livePorts();
        EnterCriticalSection(&live.lock);
        live.ports.push_back(this);
        LeaveCriticalSection(&live.lock);

        if (wake == nullptr || driver.open(&device, deviceNumber, reinterpret_cast<DWORD_PTR>(&arrived),
                                           reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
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

    void start() override
    {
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
    /** A SysEx message longer than this is dropped: the device sends none. */
    static constexpr size_t longestSysEx = 65536;

    /** What the driver handed over: a full buffer, or (with no header) a short message. */
    struct Arrival
    {
        MIDIHDR* header = nullptr;
        DWORD message = 0;
    };

    /** The driver's callback. Windows allows it only a few calls, among them critical sections and SetEvent. */
    static void CALLBACK arrived(HMIDIIN, UINT kind, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR)
    {
        auto* port = reinterpret_cast<WinMMInputPort*>(instance);
        auto& live = livePorts();
        EnterCriticalSection(&live.lock);
        if (std::find(live.ports.begin(), live.ports.end(), port) != live.ports.end())
        {
            if (kind == MIM_DATA)
                port->queue({nullptr, static_cast<DWORD>(first)});
            else if (kind == MIM_LONGDATA)
                port->queue({reinterpret_cast<MIDIHDR*>(first), 0});
        }
        LeaveCriticalSection(&live.lock);
    }

    /** From now on the driver's callbacks leave this port alone; one under way has ended when this returns. */
    void leaveLivePorts()
    {
        auto& live = livePorts();
        EnterCriticalSection(&live.lock);
        live.ports.erase(std::remove(live.ports.begin(), live.ports.end(), this), live.ports.end());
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
        const auto* data = reinterpret_cast<const juce::uint8*>(header->lpData);
        for (DWORD i = 0; i < header->dwBytesRecorded; ++i)
            join(data[i]);
        const std::lock_guard<std::mutex> guard(returnLock);
        if (!closing)
        {
            header->dwBytesRecorded = 0;
            driver.addBuffer(device, header, sizeof(MIDIHDR));
        }
    }

    /** One byte of SysEx, which may span buffers: a message is handed on once its F7 has come. */
    void join(juce::uint8 byte)
    {
        if (byte == 0xF0)
        {
            sysEx.assign(1, byte);
            inSysEx = true;
            return;
        }
        if (!inSysEx || byte >= 0xF8)
            return;
        sysEx.push_back(byte);
        if (byte == 0xF7 || (byte & 0x80) != 0 || sysEx.size() > longestSysEx)
        {
            inSysEx = false;
            if (byte == 0xF7)
                deliver(juce::MidiMessage(sysEx.data(), static_cast<int>(sysEx.size()), now()));
        }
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
    std::mutex returnLock;
    bool closing = false;           // under returnLock
    std::vector<juce::uint8> sysEx; // the worker's own
    bool inSysEx = false;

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
