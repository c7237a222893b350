#pragma once

// Where a simulated ZEPH Drum meets the host: a pair of ports it can be plugged into and pulled out of. In the
// program's tests these are in-process virtual ports; in the standalone simulator they are real MIDI ports.

#include <cstdint>
#include <functional>
#include <vector>

namespace zephsim
{

/** The device's two MIDI ports, as the device sees them. */
class DeviceWire
{
public:
    /** A complete message from the host; called on a thread of the wire's. */
    using Receiver = std::function<void(const std::vector<std::uint8_t>&)>;

    virtual ~DeviceWire() = default;

    /** Makes the ports appear (or connects them) and starts handing the host's messages to receiver. */
    virtual void plugIn(Receiver receiver) = 0;
    /** Makes the ports go away; nothing is handed on afterwards. */
    virtual void unplug() = 0;
    /** Sends one complete message to the host. */
    virtual void send(const std::vector<std::uint8_t>& message) = 0;
    /** Shows the ports as listed but held by another program, or frees them; a wire that cannot does nothing. */
    virtual void setHeldElsewhere(bool held) { (void)held; }
};

} // namespace zephsim
