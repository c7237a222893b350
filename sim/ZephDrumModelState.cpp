// The model's state as tests see and set it, its fault switches, and the messages it sends unasked.

#include "ZephDrumModel.h"

#include <chrono>

namespace zephsim
{
namespace
{
// Command bytes of the notices.
constexpr std::uint8_t globalNotice = 0x27, kitNotice = 0x32, patternNotice = 0x34;
} // namespace

// Replaces the fault settings and restarts what is counted against them, so that the same settings
// begin from the same point each time. The slots, the edit buffers and a kit still loading stay as
// they are.
void ZephDrumModel::setFaults(const Faults& newFaults)
{
    std::lock_guard<std::mutex> guard(lock);
    faults = newFaults;
    random = std::mt19937(faults.randomStart);
    // Each generator gets its own seed derived from randomStart, so drawing from one does not
    // shift the sequence of another.
    linkRandom = std::mt19937(faults.randomStart ^ 0x9E3779B9u);
    silenced = false;
    requests = 0;
    patternStoresSeen = 0;
    timesIgnored = 0;
    heldBack.clear();
    // Starts from the new setting, not from zero like the counters, so it must come after faults
    // is assigned.
    unheardLeft = faults.unheardRequests;
    loadRandom = std::mt19937(faults.randomStart ^ 0x5EEDu);
    selectionsSeen = 0;
}

// An empty function brings back the steady clock. The function given is called with the lock held,
// as when editKit() reaches nowMs(), so it must not call a method that takes the lock. A load in
// progress is then measured against the new clock.
void ZephDrumModel::setClock(std::function<std::int64_t()> msNow)
{
    std::lock_guard<std::mutex> guard(lock);
    clock = std::move(msNow);
}

// Takes no lock itself. The steady clock keeps a change of the system time from shortening or
// stretching a kit's load.
std::int64_t ZephDrumModel::nowMs() const
{
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Only looks, since it is const: a kit whose time has come is returned but stays in loadingKit
// until settleLoading(). With loadedAtMs at 500, the old kit plays at 499 and the new one at 500.
// The caller holds the lock.
Bytes ZephDrumModel::playedKit() const
{
    return loadingKit.has_value() && nowMs() >= loadedAtMs ? *loadingKit : editBufferKit;
}

// Makes lasting what playedKit() already reports, so both must test the same condition.
void ZephDrumModel::settleLoading()
{
    if (loadingKit.has_value() && nowMs() >= loadedAtMs)
    {
        editBufferKit = std::move(*loadingKit);
        // Moving the record out leaves the optional still holding a value. Without the reset,
        // playedKit() would go on returning the moved-from record.
        loadingKit.reset();
    }
}

Faults ZephDrumModel::getFaults() const
{
    std::lock_guard<std::mutex> guard(lock);
    return faults;
}

// The name argument carries its parameter list too. The expression is evaluated and copied into
// the result while the lock is held, so it may use only members that do not lock again.
#define ZEPHSIM_GETTER(type, name, expression)                                                                         \
    type ZephDrumModel::name const                                                                                     \
    {                                                                                                                  \
        std::lock_guard<std::mutex> guard(lock);                                                                       \
        return expression;                                                                                             \
    }

// Slots count from 1, so slot 1 is index 0. A slot that validSlot() refuses reads as empty, and a
// global setting not in the map reads as -1.
ZEPHSIM_GETTER(Bytes, kitSlot(int slot), validSlot(slot) ? kits[static_cast<size_t>(slot - 1)] : Bytes{})
ZEPHSIM_GETTER(std::string, kitName(int slot), validSlot(slot) ? kitNames[static_cast<size_t>(slot - 1)] : "")
ZEPHSIM_GETTER(Pattern, patternSlot(int slot), validSlot(slot) ? patterns[static_cast<size_t>(slot - 1)] : Pattern{})
ZEPHSIM_GETTER(std::string, patternName(int slot), validSlot(slot) ? patternNames[static_cast<size_t>(slot - 1)] : "")
ZEPHSIM_GETTER(Bytes, editKit(), playedKit())
ZEPHSIM_GETTER(Pattern, editPattern(), editBufferPattern)
ZEPHSIM_GETTER(Song, song(), currentSong)
ZEPHSIM_GETTER(int, globalSetting(int setting), globals.count(setting) != 0 ? globals.at(setting) : -1)
ZEPHSIM_GETTER(int, modality(), mode)
ZEPHSIM_GETTER(int, currentKit(), kit)
ZEPHSIM_GETTER(int, currentPattern(), pattern)
ZEPHSIM_GETTER(bool, isRunning(), running)
ZEPHSIM_GETTER(int, tempo(), bpm)
ZEPHSIM_GETTER(bool, songMode(), songModeOn)
ZEPHSIM_GETTER(int, clocksReceived(), clocks)
ZEPHSIM_GETTER(int, requestsReceived(), requests)

#undef ZEPHSIM_GETTER

std::vector<std::pair<int, int>> ZephDrumModel::controlChangesReceived() const
{
    // Written out because the commas in the return type would split the macro's arguments.
    std::lock_guard<std::mutex> guard(lock);
    return controlChanges;
}

// Changes the stored record only: the edit buffer keeps playing what it held, even when slot is
// the current kit. An invalid slot is ignored.
void ZephDrumModel::setKitSlot(int slot, const Bytes& record)
{
    std::lock_guard<std::mutex> guard(lock);
    if (validSlot(slot))
        kits[static_cast<size_t>(slot - 1)] = record;
}

void ZephDrumModel::setPatternSlot(int slot, const Pattern& blocks)
{
    std::lock_guard<std::mutex> guard(lock);
    if (validSlot(slot))
        patterns[static_cast<size_t>(slot - 1)] = blocks;
}

void ZephDrumModel::setEditKit(const Bytes& record)
{
    std::lock_guard<std::mutex> guard(lock);
    editBufferKit = record;
    // A load still pending would otherwise replace this record once its time came.
    loadingKit.reset();
}

void ZephDrumModel::setEditPattern(const Pattern& blocks)
{
    std::lock_guard<std::mutex> guard(lock);
    editBufferPattern = blocks;
}

void ZephDrumModel::setSong(const Song& newSong)
{
    std::lock_guard<std::mutex> guard(lock);
    currentSong = newSong;
}

void ZephDrumModel::setGlobalSetting(int setting, int value)
{
    std::lock_guard<std::mutex> guard(lock);
    globals[setting] = value;
}

void ZephDrumModel::setIdentity(bool isRunning, int patternNumber, int kitNumber)
{
    std::lock_guard<std::mutex> guard(lock);
    running = isRunning;
    pattern = patternNumber;
    // Another kit is played as stored, as when it is chosen on the device.
    if (kitNumber != kit && validSlot(kitNumber))
    {
        // The stored kit plays at once here, with no load time, so an earlier load must not land
        // on top of it.
        loadingKit.reset();
        editBufferKit = kits[static_cast<size_t>(kitNumber - 1)];
    }
    // Set last, because the test above compares with the old number. It is set even when the slot
    // is not valid, and the edit buffer then stays as it was.
    kit = kitNumber;
}

void ZephDrumModel::setTempo(int newBpm)
{
    std::lock_guard<std::mutex> guard(lock);
    bpm = newBpm;
}

void ZephDrumModel::setSongMode(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    songModeOn = on;
}

//==============================================================================
Bytes ZephDrumModel::kitChangedNotice(int kitNumber)
{
    return frame({kitNotice, static_cast<std::uint8_t>(kitNumber), static_cast<std::uint8_t>(kitNumber)});
}

Bytes ZephDrumModel::patternChangedNotice(int x, int a, int b)
{
    return frame(
        {patternNotice, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
}

Bytes ZephDrumModel::songChangedNotice(int x)
{
    // Shares its command byte with the pattern notice, but carries one data byte fewer than
    // patternChangedNotice().
    return frame({patternNotice, 0x02, static_cast<std::uint8_t>(x)});
}

Bytes ZephDrumModel::tracksChangedNotice(int x, int y, int h, int l)
{
    return frame({patternNotice, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                  static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(l)});
}

Bytes ZephDrumModel::songModeNotice(bool on)
{
    return frame({globalNotice, 0x00, 0x15, static_cast<std::uint8_t>(on ? 1 : 0)});
}

Bytes ZephDrumModel::tempoNotice(int tempoBpm)
{
    // MIDI data bytes hold seven bits, so the tempo goes out in two, the high part first: 200
    // becomes 1 and 72, as 128 + 72 = 200.
    return frame({globalNotice, 0x00, 0x18, static_cast<std::uint8_t>((tempoBpm >> 7) & 0x7F),
                  static_cast<std::uint8_t>(tempoBpm & 0x7F)});
}

Bytes ZephDrumModel::controlChange(int channel, int controller, int value)
{
    // A plain channel message, so it is not framed. Channels count from 0, and channel 9 gives
    // 0xB9. The masks keep the other two within seven bits, so 128 wraps to 0.
    return {static_cast<std::uint8_t>(0xB0 | (channel & 0x0F)), static_cast<std::uint8_t>(controller & 0x7F),
            static_cast<std::uint8_t>(value & 0x7F)};
}

Bytes ZephDrumModel::wrongHeaderFrame()
{
    // Whole from 0xF0 to 0xF7, so a receiver has to look at the header to turn it down.
    return {0xF0, 0x00, 0x21, 0x1B, 0x02, 0x02, 0x00, 0x14, 0x02, 0x01, 0x05, 0x00, 0x07, 0xF7};
}

Bytes ZephDrumModel::truncatedFrame()
{
    // Has a proper start and end but only three bytes between them, so a reader must check the
    // length before it looks for a command.
    return {0xF0, 0x00, 0x21, 0x1A, 0xF7};
}

Bytes ZephDrumModel::noise()
{
    // A valid note-on, not a SysEx message.
    return {0x90, 0x40, 0x7F};
}

} // namespace zephsim
