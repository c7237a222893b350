#pragma once

// A model of the ZEPH Drum drum machine as its MIDI ports see it: it keeps kits, patterns, names, the song,
// global settings and transport state, answers requests byte for byte, and fails on demand. Plain C++ over raw
// MIDI bytes, written from the protocol tables alone and sharing nothing with the program's own SysEx code.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zephsim
{

using Bytes = std::vector<std::uint8_t>;

/** The header after F0 that the device uses and expects. */
inline const Bytes header{0x00, 0x21, 0x1A, 0x02, 0x02};

constexpr int numSlots = 100;
constexpr int kitRecordSize = 74;
constexpr int numPatternBlocks = 13;

using Pattern = std::array<Bytes, numPatternBlocks>;

/** How the device answers the identity probe. */
enum class ProbeAnswer
{
    normal,
    badStatus,       // status 01
    badMarker,       // marker 03 instead of 02
    noIdentity,      // 00 14 02 and nothing else
    fiveByteIdentity // five identity bytes instead of four
};

/** Faults the device can be told to show. */
struct Faults
{
    /** Silent from the k-th SysEx request on (1-based); 0 = never. */
    int silentFromRequest = 0;
    /** Silent from the first kit or pattern write into slot n or above on; 0 = never. */
    int silentFromSlot = 0;
    /** Commands refused with the given status byte. */
    std::map<int, int> refusedCommands;
    /** One pattern block write refused: {slot, block}; slot 0 = none. */
    std::pair<int, int> refusedPatternBlock{0, 0};
    /** Every kit write into this slot refused; 0 = none. */
    int refusedKitSlot = 0;
    /** The first write into this slot (a pattern block or the kit) is ignored, as if it never arrived; later
        ones are answered as usual. 0 = none. */
    int ignoreOnceAtSlot = 0;
    /** How many times that happens: after the first, each further pattern store into the slot (its first block)
        is ignored too, until this many were. */
    int ignoreTimes = 1;
    /** The answer to one pattern block write is lost on the way back: {slot, block}; slot 0 = none. */
    std::pair<int, int> lostPatternBlockAnswer{0, 0};
    /** The next k SysEx requests after these faults are set go unheard, as in a silent stretch; 0 = none. */
    int unheardRequests = 0;
    /** Fraction of replies dropped, chosen by a generator that starts from randomStart. */
    double dropFraction = 0.0;
    std::uint32_t randomStart = 1;
    ProbeAnswer probe = ProbeAnswer::normal;
    /** Answers the knob behaviour read without a value byte. */
    bool knobBehaviourNotReported = false;
    /** After every k-th pattern store into a slot (its block 0 accepted), the device also reports a kit change, a
        pattern change and a song change, as when someone turns its knobs in the middle of an upload; 0 = never. */
    int noticesEveryPatternStores = 0;
    /** Fraction of requests one of whose answers comes twice, as through a merge or a flaky interface. */
    double duplicateFraction = 0.0;
    /** Fraction of the host's messages that come back on the device's output, as through a MIDI thru loop. */
    double echoFraction = 0.0;
    /** Kit writes into this slot are acknowledged and not stored; 0 = none. */
    int kitAcknowledgedNotStored = 0;
    /** Kit selections (33) change nothing: the device goes on playing the kit it had. */
    bool selectionIgnored = false;
    /** A kit selection is followed by the kit-changed notice (32), as when the kit is changed on the device. */
    bool noticeAfterSelection = false;
    /** This many reads of the kit played (37 00 00), from the next, are refused; -1 = every one. */
    int kitReadsRefused = 0;
    /** This many reads of the kit played, from the next, go unanswered; -1 = every one. */
    int kitReadsUnanswered = 0;
    /** A memory protect: every kit write is acknowledged and none is stored. */
    bool memoryProtect = false;
    /** A selection takes this long to load: the device names the new kit at once, but until then it plays (and a
        read shows) the kit it had; 0 = at once. */
    int kitLoadMs = 0;
    /** Each selection takes up to this much longer again, drawn from a generator started at randomStart. */
    int kitLoadSpreadMs = 0;
    /** Slots above this one cannot be selected: the device goes on playing the kit it had; 0 = every slot. */
    int selectableUpTo = 0;
    /** After every k-th selection, someone turns the kit knob to the next kit up, and the device tells it with a
        kit-changed notice; 0 = never. */
    int knobTurnEverySelections = 0;
    /** Fraction of slot writes whose answer the device holds back and sends after its answer to the next modality
        request, if that comes next (a device that breaks the order of its answers). */
    double outOfOrderFraction = 0.0;
};

/** The song: its record as the device sends and receives it (count, presence masks, pattern numbers). */
struct Song
{
    Bytes record{0x00};
};

class ZephDrumModel
{
public:
    ZephDrumModel();

    /** Handles one complete message from the host; returns the device's replies as complete messages. */
    std::vector<Bytes> handle(const Bytes& message);

    /** Replaces the fault settings. */
    void setFaults(const Faults& faults);
    [[nodiscard]] Faults getFaults() const;
    /** The faults shown since the last call, one line each ("reply dropped, request 28"), for the wire trace. */
    [[nodiscard]] std::vector<std::string> takeFaultNotes();

    //==============================================================================
    [[nodiscard]] Bytes kitSlot(int slot) const;
    [[nodiscard]] std::string kitName(int slot) const;
    [[nodiscard]] Pattern patternSlot(int slot) const;
    [[nodiscard]] std::string patternName(int slot) const;
    [[nodiscard]] Bytes editKit() const;
    [[nodiscard]] Pattern editPattern() const;
    [[nodiscard]] Song song() const;
    /** Global setting value by number (0x01, 0x05, ...); -1 when unknown. */
    [[nodiscard]] int globalSetting(int setting) const;
    [[nodiscard]] int modality() const;
    [[nodiscard]] int currentKit() const;
    [[nodiscard]] int currentPattern() const;
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] int tempo() const;
    [[nodiscard]] bool songMode() const;
    /** Number of MIDI clocks and control changes received. */
    [[nodiscard]] int clocksReceived() const;
    [[nodiscard]] std::vector<std::pair<int, int>> controlChangesReceived() const;
    /** Number of SysEx requests received. */
    [[nodiscard]] int requestsReceived() const;

    void setKitSlot(int slot, const Bytes& record);
    void setPatternSlot(int slot, const Pattern& pattern);
    void setEditKit(const Bytes& record);
    void setEditPattern(const Pattern& pattern);
    void setSong(const Song& song);
    void setGlobalSetting(int setting, int value);
    void setIdentity(bool running, int pattern, int kit);
    void setTempo(int bpm);
    void setSongMode(bool on);
    /** The clock loading times run on, in milliseconds (a steady clock unless set, as tests on a virtual clock do). */
    void setClock(std::function<std::int64_t()> msNow);

    //==============================================================================
    // Notifications and other messages the device sends unasked.
    [[nodiscard]] static Bytes kitChangedNotice(int kit);
    [[nodiscard]] static Bytes patternChangedNotice(int x, int a, int b);
    [[nodiscard]] static Bytes songChangedNotice(int x);
    [[nodiscard]] static Bytes tracksChangedNotice(int x, int y, int h, int l);
    [[nodiscard]] static Bytes songModeNotice(bool on);
    [[nodiscard]] static Bytes tempoNotice(int bpm);
    [[nodiscard]] static Bytes start() { return {0xFA}; }
    [[nodiscard]] static Bytes stop() { return {0xFC}; }
    [[nodiscard]] static Bytes controlChange(int channel, int controller, int value);
    /** Garbage: another maker's header, a frame cut short, and stray data bytes. */
    [[nodiscard]] static Bytes wrongHeaderFrame();
    [[nodiscard]] static Bytes truncatedFrame();
    [[nodiscard]] static Bytes noise();

    /** A valid default kit record with the given level byte. */
    [[nodiscard]] static Bytes defaultKit(int level = 100);
    /** An empty pattern of the given length and swing. */
    [[nodiscard]] static Pattern emptyPattern(int length = 16, int swing = 50);

private:
    std::vector<Bytes> respond(const Bytes& message);
    /** A draw for the link's own faults (duplicates, echoes), from a generator apart from the drops' own. */
    [[nodiscard]] bool chance(double probability);
    /** The command byte of a SysEx message, or the status byte of any other, for the fault notes. */
    [[nodiscard]] static int replyCommand(const Bytes& message);
    std::vector<Bytes> handleSysEx(const Bytes& payload);
    /** The answer to a request the device takes: its command's handler's. */
    std::vector<Bytes> answer(const Bytes& payload);
    /** The identity, or one of the wrong answers the probe fault asks for. */
    std::vector<Bytes> answerProbe(const Bytes& payload);
    /** Switches the modality (01 m). */
    std::vector<Bytes> answerModality(const Bytes& payload);
    /** One global setting's value. */
    std::vector<Bytes> answerReadGlobal(const Bytes& payload);
    /** Stores one global setting, of one byte or (flag 20) two. */
    std::vector<Bytes> answerWriteGlobal(const Bytes& payload);
    /** Stores into a slot: a kit, a name, or a pattern block of a store. */
    std::vector<Bytes> answerWrite(const Bytes& payload);
    /** Stores a kit record into its slot (28 00 n 00 ...), in the upload modality. */
    std::vector<Bytes> storeKit(const Bytes& payload);
    /** Stores a kit's or a pattern's name (28 01|02 n 00 ...). */
    std::vector<Bytes> storeName(const Bytes& payload);
    /** Takes one pattern block of a store (28 03 n flags|block ...); block 0 ends the store. */
    std::vector<Bytes> storeBlock(const Bytes& payload);
    /** A kit's or a pattern's name. */
    std::vector<Bytes> answerReadNames(const Bytes& payload);
    /** Selects a kit into the edit buffer; no answer. */
    std::vector<Bytes> answerSelectKit(const Bytes& payload);
    /** Sets the edit buffer's pattern block or the song. */
    std::vector<Bytes> answerSetState(const Bytes& payload);
    /** The edit buffer's kit, a block of its pattern, or the song. */
    std::vector<Bytes> answerReadState(const Bytes& payload);
    void handleChannelMessage(const Bytes& message);
    void noteFault(const std::string& what, int command);
    /** Lets a loading selection into the edit buffer once its time has come; under the lock. */
    void settleLoading();
    /** The kit the device plays now; under the lock. */
    [[nodiscard]] Bytes playedKit() const;
    [[nodiscard]] std::int64_t nowMs() const;
    [[nodiscard]] bool shouldRefuseBlock(int slot, int block) const;
    [[nodiscard]] static Bytes reply(int status, int command, const Bytes& data = {});
    [[nodiscard]] static Bytes frame(const Bytes& payload);
    [[nodiscard]] static std::string text(const Bytes& payload, size_t from);
    [[nodiscard]] static bool validSlot(int slot) { return slot >= 1 && slot <= numSlots; }

    mutable std::mutex lock;
    Faults faults;
    std::mt19937 random{1};
    std::mt19937 linkRandom{1};

    std::array<Bytes, numSlots> kits;
    std::array<std::string, numSlots> kitNames;
    std::array<Pattern, numSlots> patterns;
    std::array<std::string, numSlots> patternNames;
    Bytes editBufferKit;
    /** A selected kit still loading, and when it has. */
    std::optional<Bytes> loadingKit;
    std::int64_t loadedAtMs = 0;
    int selectionsSeen = 0;
    std::mt19937 loadRandom{1};
    std::function<std::int64_t()> clock;
    Pattern editBufferPattern;
    Song currentSong;
    std::map<int, int> globals;
    int mode = 0;
    bool running = false;
    int kit = 1;
    int pattern = 1;
    int bpm = 120;
    bool songModeOn = false;
    bool silenced = false;
    std::vector<Bytes> heldBack; // answers held back by the out-of-order fault
    int timesIgnored = 0;
    std::vector<std::string> faultNotes;
    int requests = 0;
    int patternStoresSeen = 0;
    int unheardLeft = 0;
    int clocks = 0;
    std::vector<std::pair<int, int>> controlChanges;

    // A pattern store in progress: its slot and the blocks received so far.
    std::optional<int> storeSlot;
    Pattern storeBlocks;
};

} // namespace zephsim
