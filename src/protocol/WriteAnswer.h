#pragma once

#include "DeviceProtocol.h"

#include <cstddef>
#include <optional>

namespace Quorvel::ZEPH
{

/** The device's answer to a modality request (11) or a slot write (28): which command it answers, and whether the
    device accepted it. */
struct WriteAnswer
{
    /** The command answered: Command::setModality or Command::writeSlot. */
    int command = 0;
    /** Status 00; any other status is a refusal. */
    bool accepted = false;

    /**
        Reads a payload (the bytes after the header, without F7) as such an answer: at least two bytes, the first
        not a notification's command (which has no status byte), the second echoing 11 or 28. Nothing else is one:
        not the program's own messages coming back (11 01 0A reads as status 11 echoing 01), not notifications,
        not other commands' answers, not a cut frame.
    */
    [[nodiscard]] static std::optional<WriteAnswer> read(const juce::uint8* payload, size_t size) noexcept
    {
        if (payload == nullptr || size < 2 || isNotificationCommand(payload[0]))
            return std::nullopt;
        const int echoed = payload[1];
        if (echoed != Command::setModality && echoed != Command::writeSlot)
            return std::nullopt;
        return WriteAnswer{echoed, payload[0] == Status::accepted};
    }
};

} // namespace Quorvel::ZEPH
