#include "KitBackup.h"

#include "FactoryCatalogue.h"

#include <devicedata/KitRecord.h>
#include <toolkit/BoundedFile.h>
#include <toolkit/OwnerOnly.h>

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>

namespace Quorvel::Products::ZEPH
{
namespace
{
const juce::String heading{"ZEPH Drum kits"};
const juce::String checksumLabel{"checksum "};
/** The longest port name a file holds. */
constexpr int longestPortName = 256;

juce::String checksumOf(const juce::String& text)
{
    return juce::SHA256(text.toUTF8()).toHexString();
}

/** A port name on one line: control characters would break the file's lines, or the terminal it is shown on. */
juce::String oneLine(const juce::String& name)
{
    juce::String line;
    for (const auto c : name.substring(0, longestPortName))
        line += (c < 0x20 || c == 0x7f) ? juce::juce_wchar('?') : c;
    return line;
}

bool isHex(const juce::String& text)
{
    return text.containsOnly("0123456789abcdef");
}

/** The text after "label " on line; none when the line does not start so. */
std::optional<juce::String> field(const juce::String& line, const juce::String& label)
{
    if (!line.startsWith(label + " "))
        return std::nullopt;
    return line.fromFirstOccurrenceOf(" ", false, false);
}
} // namespace

juce::String KitBackup::toText() const
{
    juce::String text;
    text << heading << "\n"
         << "version " << formatVersion << "\n"
         << "taken " << taken.toISO8601(true) << "\n"
         << "input " << oneLine(inputPort) << "\n"
         << "output " << oneLine(outputPort) << "\n";
    for (const auto& kit : kits)
        text << "kit " << kit.slot << " " << juce::String::toHexString(kit.record.getData(), kit.record.getSize(), 0)
             << "\n";
    return text + checksumLabel + checksumOf(text) + "\n";
}

KitBackup::Loaded KitBackup::fromText(const juce::String& text)
{
    const auto fail = [](Problem problem)
    {
        Loaded loaded;
        loaded.problem = problem;
        return loaded;
    };
    if (!text.startsWith(heading + "\n"))
        return fail(Problem::notKits);
    juce::StringArray lines;
    lines.addLines(text);
    if (lines.size() < 2)
        return fail(Problem::damaged);
    if (const auto version = field(lines[1], "version"); !version.has_value() || !version->containsOnly("0123456789"))
        return fail(Problem::damaged);
    else if (version->getIntValue() != formatVersion)
        return fail(Problem::otherVersion);

    // The checksum covers every byte before its own line, which ends the file.
    const auto sumAt = text.lastIndexOf("\n" + checksumLabel) + 1;
    if (sumAt <= 0 || !text.endsWith("\n") ||
        text.substring(sumAt + checksumLabel.length()).trimEnd() != checksumOf(text.substring(0, sumAt)))
        return fail(Problem::damaged);

    if (lines.size() < 6)
        return fail(Problem::damaged);
    KitBackup backup;
    const auto taken = field(lines[2], "taken");
    const auto input = field(lines[3], "input");
    const auto output = field(lines[4], "output");
    if (!taken.has_value() || !input.has_value() || !output.has_value())
        return fail(Problem::damaged);
    backup.taken = juce::Time::fromISO8601(*taken);
    backup.inputPort = *input;
    backup.outputPort = *output;
    for (int i = 5; i < lines.size() && !lines[i].startsWith(checksumLabel); ++i)
    {
        const auto kit = field(lines[i], "kit");
        if (!kit.has_value())
            return fail(Problem::damaged);
        const auto number = kit->upToFirstOccurrenceOf(" ", false, false);
        const auto hex = kit->fromFirstOccurrenceOf(" ", false, false);
        const int slot = number.getIntValue();
        if (!number.containsOnly("0123456789") || number.length() > 3 || slot < 1 ||
            slot > FactoryCatalogue::numPresets || (!backup.kits.empty() && slot <= backup.kits.back().slot) ||
            hex.length() != 2 * Quorvel::ZEPH::KitRecord::size || !isHex(hex))
            return fail(Problem::damaged);
        juce::MemoryBlock record;
        record.loadFromHexString(hex);
        // A kit record travels in SysEx: every byte is seven bits.
        for (size_t b = 0; b < record.getSize(); ++b)
            if (static_cast<juce::uint8>(record[b]) > 0x7f)
                return fail(Problem::damaged);
        backup.kits.push_back({slot, std::move(record)});
    }
    if (backup.kits.empty())
        return fail(Problem::damaged);
    Loaded loaded;
    loaded.backup = std::move(backup);
    return loaded;
}

KitBackup::Loaded KitBackup::load(const juce::File& file)
{
    Loaded loaded;
    if (Brisk::BoundedFile::holdsOtherThanAFile(file))
        loaded.problem = Problem::notAFile;
    else if (!file.existsAsFile())
        loaded.problem = Problem::missing;
    else if (const auto bytes = Brisk::BoundedFile::read(file, maximumFileBytes); !bytes.has_value())
        loaded.problem = file.getSize() > maximumFileBytes ? Problem::tooLarge : Problem::notAFile;
    else if (!juce::CharPointer_UTF8::isValidString(static_cast<const char*>(bytes->getData()),
                                                    static_cast<int>(bytes->getSize())))
        loaded.problem = Problem::damaged;
    else
        return fromText(bytes->toString());
    return loaded;
}

std::optional<juce::File> KitBackup::save(const juce::File& folder) const
{
    if (!folder.createDirectory())
        return std::nullopt;
    // The name says when, to the millisecond, so that it sorts by age and never takes an earlier file's place.
    const auto name =
        "kits-" + taken.formatted("%Y-%m-%d-%H%M%S-") + juce::String(taken.getMilliseconds()).paddedLeft('0', 3);
    const auto file = folder.getChildFile(name + extension).getNonexistentSibling(false);
    juce::TemporaryFile temporary(file);
    if (!temporary.getFile().replaceWithText(toText(), false, false, "\n") ||
        !Brisk::OwnerOnly::keepToOwner(temporary.getFile()) || !temporary.overwriteTargetFileWithTemporary())
        return std::nullopt;
    // The owner's latest kits are kept whatever their age, and so is the file just written, whatever its time says.
    const auto all = files(folder);
    const auto owners = ownersLatest(folder);
    const auto holdsLatest = [&owners](const juce::File& candidate)
    {
        return owners.has_value() &&
               std::any_of(owners->from.begin(), owners->from.end(),
                           [&candidate](const auto& source) { return source.first == candidate; });
    };
    auto excess = static_cast<int>(all.size()) - filesKept;
    for (const auto& old : all)
        if (excess > 0 && old.file != file && !holdsLatest(old.file) && old.file.deleteFile())
            --excess;
    return file;
}

std::vector<KitBackup::Kept> KitBackup::files(const juce::File& folder)
{
    std::vector<Kept> found;
    for (const auto& candidate : folder.findChildFiles(juce::File::findFiles, false, juce::String("*") + extension))
        if (auto loaded = load(candidate); loaded.backup.has_value())
            found.push_back({candidate, std::move(loaded.backup->kits), loaded.backup->taken, loaded.backup->inputPort,
                             loaded.backup->outputPort});
    std::sort(found.begin(), found.end(),
              [](const Kept& a, const Kept& b)
              { return a.taken != b.taken ? a.taken < b.taken : a.file.getFileName() < b.file.getFileName(); });
    return found;
}

std::optional<KitBackup::OwnersKits> KitBackup::ownersLatest(const juce::File& folder)
{
    const auto all = files(folder);
    OwnersKits owners;
    for (auto kept = all.rbegin(); kept != all.rend(); ++kept)
    {
        juce::Array<int> taken;
        for (const auto& kit : kept->kits)
            if (kit.record != FactoryCatalogue::kit(kit.slot) && owners.kits.recordFor(kit.slot).isEmpty())
            {
                owners.kits.kits.push_back(kit);
                taken.add(kit.slot);
            }
        if (taken.isEmpty())
            continue;
        if (owners.from.empty())
        {
            owners.kits.taken = kept->taken;
            owners.kits.inputPort = kept->inputPort;
            owners.kits.outputPort = kept->outputPort;
        }
        owners.from.emplace_back(kept->file, taken);
    }
    if (owners.kits.kits.empty())
        return std::nullopt;
    std::sort(owners.kits.kits.begin(), owners.kits.kits.end(),
              [](const Kit& a, const Kit& b) { return a.slot < b.slot; });
    return owners;
}

juce::String KitBackup::describe(Problem problem, const juce::File& file)
{
    const auto path = file.getFullPathName();
    switch (problem)
    {
    case Problem::none:
        return {};
    case Problem::missing:
        return "There is no file of kept kits at " + path + ".";
    case Problem::notAFile:
        return path + " is not a file (a folder, a device or a pipe is there), so no kits were read from it.";
    case Problem::tooLarge:
        return path + " is too large to be a file of kept kits.";
    case Problem::notKits:
        return path + " is not a file of kept kits.";
    case Problem::otherVersion:
        return path + " was written in another format of kept kits than this version of Kitrestore reads.";
    case Problem::damaged:
        return path + " is damaged or cut short: its kits are not what was kept, so none of them is written.";
    }
    return {};
}

juce::Array<int> KitBackup::slots() const
{
    juce::Array<int> numbers;
    for (const auto& kit : kits)
        numbers.add(kit.slot);
    return numbers;
}

juce::MemoryBlock KitBackup::recordFor(int slot) const
{
    const auto found = std::find_if(kits.begin(), kits.end(), [slot](const Kit& kit) { return kit.slot == slot; });
    return found != kits.end() ? found->record : juce::MemoryBlock{};
}

juce::String KitsToKeep::keeping(int slots, const juce::String& subject, const juce::File& folder) const
{
    const bool one = slots == 1;
    switch (reading)
    {
    case Reading::read:
    {
        const auto rest = notKept();
        return subject + (one ? " is" : " are") + " kept first, in " + folder.getFullPathName() +
               ", from where kitrestore-cli --restore-kits puts " + (one ? "it" : "them") + " back." +
               (rest.isEmpty() ? "" : " " + rest);
    }
    case Reading::notShown:
        return juce::String("The ZEPH Drum did not show its kits when asked, so ") + (one ? "it" : "they") +
               " cannot be kept.";
    case Reading::unanswered:
        return juce::String("The ZEPH Drum did not answer when its kits were read, so ") + (one ? "it" : "they") +
               " cannot be kept.";
    case Reading::notWritable:
        return "The settings folder " + folder.getFullPathName() + " cannot be written, so " + (one ? "it" : "they") +
               " cannot be kept.";
    case Reading::skipped:
    case Reading::stopped:
        break;
    }
    return {};
}

juce::String KitsToKeep::notKept() const
{
    juce::StringArray sentences;
    if (!unreadSlots.isEmpty())
        sentences.add((unreadSlots.size() == 1 ? "Kit slot " : "Kit slots ") + FactoryCatalogue::describe(unreadSlots) +
                      " could not be read, so " + (unreadSlots.size() == 1 ? "its kit is" : "their kits are") +
                      " not kept.");
    if (playedEdit.has_value())
        sentences.add("The ZEPH Drum plays an edit of kit " + juce::String(playedKit) +
                      " that is not stored in its slot; it is not kept, and is lost unless you store it first.");
    return sentences.joinIntoString(" ");
}

void KitsToKeep::checkFolder(const juce::File& folder)
{
    if (reading == Reading::read && !(folder.createDirectory() && folder.hasWriteAccess()))
        reading = Reading::notWritable;
}

juce::String KitsToKeep::uploadQuestion(const juce::Array<int>& slots, const juce::File& folder) const
{
    const auto& chosen = slots.isEmpty() ? FactoryCatalogue::allPresets() : slots;
    const bool one = chosen.size() == 1;
    if (reading == Reading::skipped || reading == Reading::stopped)
        return FactoryCatalogue::replaceWarning(chosen);
    const auto replaces = juce::String("This replaces ") + (one ? "kit and pattern " : "kits and patterns ") +
                          FactoryCatalogue::describe(chosen) + " on the ZEPH Drum. ";
    if (reading == Reading::read)
        return replaces + keeping(chosen.size(), one ? "Its kit" : "Their kits", folder) + " " +
               (one ? "Its pattern" : "Their patterns") + " cannot be read from the drum machine, and " +
               (one ? "is" : "are") + " lost.";
    return replaces + "What " + (one ? "that slot holds" : "those slots hold") + " now is lost. " +
           keeping(chosen.size(), {}, folder);
}

juce::String KitsToKeep::restoreQuestion(const KitBackup& kept, const juce::File& file, const juce::File& folder) const
{
    const auto slots = kept.slots();
    const bool one = slots.size() == 1;
    // A folder: the owner's latest kit of each slot, from the files it holds.
    const auto source = file.isDirectory()
                            ? juce::String(one ? "the latest kit" : "the latest kits") + " kept in " +
                                  file.getFullPathName() + " (the newest read on " +
                                  kept.taken.toString(true, true, false, true) + ")"
                            : juce::String(one ? "the kit" : "the kits") + " kept in " + file.getFullPathName() +
                                  " (read on " + kept.taken.toString(true, true, false, true) + ")";
    auto question = "This writes " + source + " back into " + (one ? "kit slot " : "kit slots ") +
                    FactoryCatalogue::describe(slots) + " of the ZEPH Drum; the patterns stay as they are. ";
    if (reading != Reading::skipped && reading != Reading::stopped)
        return question +
               keeping(slots.size(), one ? "The kit that slot holds now" : "The kits those slots hold now", folder);
    return question + "The " + (one ? "kit that slot holds" : "kits those slots hold") + " now " +
           (one ? "is" : "are") + " lost.";
}

} // namespace Quorvel::Products::ZEPH
