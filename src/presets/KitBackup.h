#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace Quorvel::Products::ZEPH
{

/**
    The owner's kits as read from the drum machine before an upload replaced them, and their file in the settings
    folder: text of its own (a version, the device's ports, when they were read, each slot's 74 kit bytes in hex)
    ending in a checksum over all of it, so that a damaged or cut-off file is never written back. A file is written
    under a new name each time, through a temporary and a rename.

    The files are told by what they hold, not by their names, and ordered by when their kits were read. A slot's
    kit is the owner's when it is not that slot's factory kit (a restore keeps the factory kits it replaces, and
    those are not the owner's); the owner's latest kit of each slot is the one a restore gives back, and a file that
    holds one is never removed. Beyond filesKept, the oldest others go.
*/
class KitBackup
{
public:
    /** One slot and the kit record it held. */
    struct Kit
    {
        int slot = 0;
        juce::MemoryBlock record;
    };

    /** A file of kept kits and what it holds. */
    struct Kept
    {
        juce::File file;
        std::vector<Kit> kits;
        juce::Time taken;
        juce::String inputPort, outputPort;
    };

    /** The owner's latest kit of each slot across a folder's files, and where each came from. */
    struct OwnersKits;

    /** The format this program writes and reads. */
    static constexpr int formatVersion = 1;
    /** How many files the folder keeps; the oldest go first. */
    static constexpr int filesKept = 20;
    /** No file of 100 kits comes near this; anything larger is not one. */
    static constexpr juce::int64 maximumFileBytes = 64 * 1024;
    /** What every file's name ends in. */
    static constexpr const char* extension = ".zephkits";

    juce::String inputPort, outputPort;
    juce::Time taken;
    /** In increasing slot order, each slot once. */
    std::vector<Kit> kits;

    /** Why a file could not be read. */
    enum class Problem
    {
        none,
        missing,
        /** A folder, a device, a pipe or a socket is at the path. */
        notAFile,
        tooLarge,
        /** Not a file of kept kits at all. */
        notKits,
        /** Written by another version of the format. */
        otherVersion,
        /** Cut short or changed: the checksum does not hold, or a line is not what it must be. */
        damaged
    };

    /** A file read: the kits, or why there are none. */
    struct Loaded;

    /** The file's text. */
    [[nodiscard]] juce::String toText() const;
    [[nodiscard]] static Loaded fromText(const juce::String& text);
    /** Reads a file without trusting what lies at its path. */
    [[nodiscard]] static Loaded load(const juce::File& file);
    /** Writes the kits into a new file of folder, then lets the oldest files beyond filesKept go, but never the new
        one nor one that holds an owner's latest kit; the file, or none when it could not be written. */
    [[nodiscard]] std::optional<juce::File> save(const juce::File& folder) const;
    /** Every file of folder that holds kept kits, whatever its name, the oldest first by when its kits were read. */
    [[nodiscard]] static std::vector<Kept> files(const juce::File& folder);
    /** The owner's latest kit of each slot (the newest kit kept for it that is not its factory kit); none when
        folder holds no such kit. */
    [[nodiscard]] static std::optional<OwnersKits> ownersLatest(const juce::File& folder);
    /** What a problem means for the owner, in one sentence naming the file. */
    [[nodiscard]] static juce::String describe(Problem problem, const juce::File& file);
    /** The slots the kits are for. */
    [[nodiscard]] juce::Array<int> slots() const;
    /** The record kept for slot; empty when it is not among the kits. */
    [[nodiscard]] juce::MemoryBlock recordFor(int slot) const;
};

struct KitBackup::Loaded
{
    std::optional<KitBackup> backup;
    Problem problem = Problem::none;
};

struct KitBackup::OwnersKits
{
    /** The kits, in increasing slot order; taken and the ports are the newest file's they come from. */
    KitBackup kits;
    /** Each file drawn on, the newest first, with the slots taken from it. */
    std::vector<std::pair<juce::File, juce::Array<int>>> from;
};

/** What reading the owner's kits before they are replaced found, and what the question before writing says of it. */
struct KitsToKeep
{
    /** How the reads ended. */
    enum class Reading
    {
        /** Not asked for: nothing is kept. */
        skipped,
        read,
        /** The device did not play the kits when asked. */
        notShown,
        /** A read stayed refused or unanswered. */
        unanswered,
        /** Read, but the folder they would be kept in cannot be written. */
        notWritable,
        stopped
    };

    Reading reading = Reading::skipped;
    /** The kits read, for read: only those proved to be their slots'. */
    KitBackup backup;
    /** For read: the slots whose kits could not be read (not selectable, or unanswered); they are not kept. */
    juce::Array<int> unreadSlots;
    /** The kit the device played before the reads (0 when not known). */
    int playedKit = 0;
    /** What it played, when that differs from its slot's stored kit: an edit not stored. (Optional rather than
        empty: this JUCE's copy of an empty block hands a null pointer to memcpy.) */
    std::optional<juce::MemoryBlock> playedEdit;

    /** Read kits that folder cannot take become notWritable: said in the question, before anything is written. */
    void checkFolder(const juce::File& folder);

    /** The question before factory presets replace slots: what is lost, and whether (and where, in folder) the
        kits are kept first. */
    [[nodiscard]] juce::String uploadQuestion(const juce::Array<int>& slots, const juce::File& folder) const;
    /** The question before kept kits (from file) are written back: the same of the kits they replace. */
    [[nodiscard]] juce::String restoreQuestion(const KitBackup& kept, const juce::File& file,
                                               const juce::File& folder) const;
    /** Whether the kits are kept, in a sentence; slots: how many are replaced; subject: what is kept, when it is
        ("Their kits"). Empty when nothing was asked to be kept. */
    [[nodiscard]] juce::String keeping(int slots, const juce::String& subject, const juce::File& folder) const;
    /** What of the kits read is not kept, in sentences (slots that could not be read, an edit not stored); empty
        when nothing. */
    [[nodiscard]] juce::String notKept() const;
    /** Whether the kits were to be kept and cannot be. */
    [[nodiscard]] bool cannotBeKept() const noexcept
    {
        return reading == Reading::notShown || reading == Reading::unanswered || reading == Reading::notWritable;
    }
};

} // namespace Quorvel::Products::ZEPH
