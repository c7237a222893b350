#pragma once

#include "MessagePump.h"

#include <app/ZEPHAudioEngine.h>
#include <devicelink/ZEPHDrum.h>
#include <platform/VirtualMidiPortBackend.h>
#include <protocol/SysExFrames.h>

#include <SimulatedZephDrum.h>
#include <VirtualPortWire.h>

namespace Kitrestore::Testing
{

/**
    A drum processor on virtual ports, optionally with the simulated device plugged in, and (once started) the
    standalone engine on the silent clock driving its audio callback.
*/
class DeviceHarness
{
public:
    explicit DeviceHarness(bool withDevice = true, std::string portName = "ZEPH Drum")
    {
        if (withDevice)
            device = std::make_unique<zephsim::SimulatedZephDrum>(backend, std::move(portName));
        processor = std::make_unique<Quorvel::Products::ZEPH::ZEPHDrum>(backend);
    }

    ~DeviceHarness()
    {
        stopEngine();
        processor.reset();
        device.reset();
    }

    /** Starts the engine on the silent clock and waits until it has prepared the processor. */
    bool startEngine()
    {
        engineOwner = std::make_unique<Quorvel::ZEPH::Standalone::ZEPHAudioEngine>();
        processor->setHostHooks(engineOwner->controllerHooks());
        engineOwner->engine = std::make_unique<Quorvel::Brisk::StandaloneEngine>(*processor, nullptr, backend, true);
        return pumpUntil([this] { return processor->isPrepared(); });
    }

    /** Starts the engine with the given sound cards before the silent clock; does not wait for any of them. */
    void startEngineWith(Quorvel::Platform::ClockedAudioDeviceManager::TypeFactory soundCards)
    {
        engineOwner = std::make_unique<Quorvel::ZEPH::Standalone::ZEPHAudioEngine>();
        processor->setHostHooks(engineOwner->controllerHooks());
        engineOwner->engine =
            std::make_unique<Quorvel::Brisk::StandaloneEngine>(*processor, nullptr, backend, std::move(soundCards));
    }

    void stopEngine()
    {
        if (processor != nullptr)
            processor->setHostHooks({});
        engineOwner.reset();
    }

    /** Polls until the device is identified and announced. */
    bool connect(int timeoutMs = 10000)
    {
        return pumpUntil(
            [this]
            {
                processor->pollDevice();
                return processor->isDeviceIdentified() && !processor->isAnnouncePending();
            },
            timeoutMs);
    }

    /** Messages the device received so far whose command byte is command. */
    std::vector<zephsim::Bytes> sentToDevice(int command) const
    {
        processor->waitUntilSent(5000);
        std::vector<zephsim::Bytes> result;
        for (auto& message : device->trace().messages(zephsim::Direction::toDevice))
            if (message.size() > 6 && message[0] == 0xF0 && message[6] == command)
                result.push_back(message);
        return result;
    }

    Quorvel::Platform::VirtualMidiPortBackend backend;
    std::unique_ptr<zephsim::SimulatedZephDrum> device;
    std::unique_ptr<Quorvel::Products::ZEPH::ZEPHDrum> processor;
    std::unique_ptr<Quorvel::ZEPH::Standalone::ZEPHAudioEngine> engineOwner;
};

/** The payload bytes of a complete SysEx frame (between the header and F7). */
inline zephsim::Bytes payloadOf(const zephsim::Bytes& frame)
{
    if (frame.size() < 8)
        return {};
    return zephsim::Bytes(frame.begin() + 6, frame.end() - 1);
}

/** A SysEx frame from the device with the given payload. */
inline juce::MidiMessage deviceFrame(const std::vector<int>& payload)
{
    auto body = Quorvel::ZEPH::sysExBytes({0x00, 0x21, 0x1A, 0x02, 0x02});
    for (auto b : payload)
        body.append(Quorvel::ZEPH::sysExBytes({b}).getData(), 1);
    return juce::MidiMessage::createSysExMessage(body.getData(), static_cast<int>(body.getSize()));
}

/** A SysEx frame from the device with the given payload. */
inline juce::MidiMessage deviceFrame(std::initializer_list<int> payload)
{
    return deviceFrame(std::vector<int>(payload));
}

} // namespace Kitrestore::Testing
