#pragma once

#include <juce_core/juce_core.h>

/**
    The drum machine's SysEx vocabulary as the program speaks it: the frame's header, command numbers, reply
    statuses and the arguments that select what a command acts on (the waits are in Timeouts.h). Every request
    and the hub take their numbers from here; the simulated device keeps a table of its own on purpose.
*/
namespace Quorvel::ZEPH
{

/** The five bytes after F0 in every message to and from the drum machine. */
inline constexpr juce::uint8 sysExHeader[] = {0x00, 0x21, 0x1A, 0x02, 0x02};

/** Command bytes: requests from the host, and the device's notifications (which carry no status byte). */
namespace Command
{
inline constexpr int setModality = 0x11;
inline constexpr int identityProbe = 0x14;
inline constexpr int writeGlobalSetting = 0x21;
inline constexpr int readGlobalSetting = 0x22;
inline constexpr int globalChanged = 0x27;
inline constexpr int writeSlot = 0x28;
inline constexpr int readNames = 0x29;
inline constexpr int kitChanged = 0x32;
inline constexpr int selectKit = 0x33;
inline constexpr int patternChanged = 0x34;
inline constexpr int setState = 0x36;
inline constexpr int readState = 0x37;
} // namespace Command

/** The first byte of a reply. */
namespace Status
{
inline constexpr int accepted = 0x00;
} // namespace Status

/** Whether a payload's first byte is a notification's command. A notification has no status byte, so one such as
    kit 40's (32 28 28) would otherwise read as a refusal of a slot write. */
[[nodiscard]] inline bool isNotificationCommand(int firstByte) noexcept
{
    return firstByte == Command::globalChanged || firstByte == Command::kitChanged ||
           firstByte == Command::patternChanged;
}

/** Arguments of the modality request (11 01 mode). */
namespace Modality
{
inline constexpr int prefix = 0x01;
/** Sent before a global setting is written. */
inline constexpr int settings = 0x05;
/** Sent before a preset is stored into a slot. */
inline constexpr int upload = 0x0A;
} // namespace Modality

/** The first argument of a slot write (28), of a name read (29), and of state reads and writes (36, 37). */
namespace DataKind
{
inline constexpr int kit = 0x00;
inline constexpr int kitName = 0x01;
inline constexpr int patternName = 0x02;
inline constexpr int patternBlock = 0x03;
inline constexpr int song = 0x04;
} // namespace DataKind

/** The second argument of a state read or write of the kit (37 00 00, 36 00 00): the one kit in the edit buffer. */
inline constexpr int kitInEditBuffer = 0x00;

/** The byte after the slot number in a kit or kit name write (28 00 slot 00, 28 01 slot 00). */
inline constexpr int slotWriteTrailer = 0x00;

/** The flags over a pattern block's number (the fourth byte of 28 03 and 36 03). */
namespace BlockFlags
{
/** The first block of a store into a slot. */
inline constexpr int firstStore = 0x60;
/** Every further block of a store into a slot. */
inline constexpr int nextStore = 0x40;
/** A block loaded into the edit buffer. */
inline constexpr int editBuffer = 0x10;
} // namespace BlockFlags

/** The global settings' numbers (read with 22, written with 21, reported with 27). */
namespace GlobalSetting
{
inline constexpr int knobBehaviour = 0x01;
inline constexpr int midiSoftThru = 0x02;
/** Read and kept, never shown or written: the program has no label for what it controls. */
inline constexpr int unlabelled = 0x05;
inline constexpr int receiveProgramChange = 0x06;
inline constexpr int sendProgramChange = 0x08;
inline constexpr int midiInterface = 0x0B;
inline constexpr int midiSync = 0x0C;
/** Added to the high byte of a write whose value goes as two 7-bit bytes. */
inline constexpr int wideValueFlag = 0x20;
} // namespace GlobalSetting

/** How many identity probes follow the first before the device counts as absent. */
inline constexpr int probeRepeats = 35;

/** The byte that opens the identity reply's data. */
inline constexpr int identityMarker = 0x02;

/** Notification details: the first data byte of a song-change notice (34), the setting of a global one (27). */
namespace Notice
{
inline constexpr int songChanged = 0x02;
inline constexpr int songMode = 0x15;
inline constexpr int tempo = 0x18;
} // namespace Notice

/** A pattern's tracks as the device names them in a mask: one bit a track, twelve tracks. */
inline constexpr int allTracks = 0xFFF;

/** A pattern's first block, its settings: the length in steps, then the swing in percent. */
namespace PatternSettings
{
inline constexpr int lengthByte = 0;
inline constexpr int swingByte = 1;
inline constexpr int shortestLength = 1, longestLength = 64;
inline constexpr int leastSwing = 50, mostSwing = 70;
} // namespace PatternSettings

/** The song record opens with its count of entries, a 7-bit number. */
inline constexpr int songCountLargest = 127;

} // namespace Quorvel::ZEPH
