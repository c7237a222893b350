#pragma once

#if defined(_WIN32)

#include "MidiPortBackend.h"

#include <windows.h>

#include <mmsystem.h>

namespace Quorvel::Platform
{

/**
    The WinMM input calls the Windows MIDI input takes, as one table: the system's own in the program, a driver of
    a test's making in the check that hands the input what a real driver seldom does (cut-off SysEx, late
    callbacks, a reset mid-message).
*/
struct WinMMDriver
{
    /** midiInOpen: the device, its number, the callback and the value it is called with, CALLBACK_FUNCTION. */
    MMRESULT(WINAPI* open)(LPHMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD);
    /** midiInPrepareHeader and midiInUnprepareHeader: a buffer made ready for the driver, and released. */
    MMRESULT(WINAPI* prepareHeader)(HMIDIIN, LPMIDIHDR, UINT);
    MMRESULT(WINAPI* unprepareHeader)(HMIDIIN, LPMIDIHDR, UINT);
    /** midiInAddBuffer: a buffer given to the driver, which hands it back full through the callback. */
    MMRESULT(WINAPI* addBuffer)(HMIDIIN, LPMIDIHDR, UINT);
    /** midiInStart, midiInStop, midiInReset (which hands back every buffer) and midiInClose. */
    MMRESULT(WINAPI* start)(HMIDIIN);
    MMRESULT(WINAPI* stop)(HMIDIIN);
    MMRESULT(WINAPI* reset)(HMIDIIN);
    MMRESULT(WINAPI* close)(HMIDIIN);

    /** The system's WinMM. */
    [[nodiscard]] static const WinMMDriver& system();
};

/** Opens input deviceNumber through driver (which must outlive the port), or returns null. */
[[nodiscard]] std::unique_ptr<MidiInputPort> openWinMMInputThrough(const WinMMDriver& driver, int deviceNumber,
                                                                   const juce::String& name,
                                                                   juce::MidiInputCallback& callback);

} // namespace Quorvel::Platform

#endif
