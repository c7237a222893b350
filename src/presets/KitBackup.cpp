/*
 * Turns kits read from the drum machine into a checksummed text and back, and prunes the folder
 * those files are kept in. toText and fromText are two halves of one format, so a changed line in
 * one needs the same change in the other. save writes through toText, then asks files and
 * ownersLatest what may be deleted; both rest on load, which ends in fromText, so a file that
 * fails those checks is neither counted nor deleted. No state is held between calls: the folder is
 * read afresh each time.
 */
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
// Ends in a space because it serves both to write the line and to find it again; the digest starts
// right after it.
const juce::String checksumLabel{"checksum "};
/** The longest port name a file holds. */
constexpr int longestPortName = 256;

juce::String checksumOf(const juce::String& text)
{
    // The digest is in lower-case hex, and fromText compares it as text, so upper-case digits
    // would not match.
    return juce::SHA256(text.toUTF8()).toHexString();
}

/** A port name on one line: control characters would break the file's lines, or the terminal it is shown on. */
juce::String oneLine(const juce::String& name)
{
    // The name is cut before the replacement, which goes one for one: "A\nB" becomes "A?B". With
    // no line break left in it, a port name cannot pass for a kit line or a checksum line when the
    // file is read.
    juce::String line;
    for (const auto c : name.substring(0, longestPortName))
        line += (c < 0x20 || c == 0x7f) ? juce::juce_wchar('?') : c;
    return line;
}

bool isHex(const juce::String& text)
{
    // Lower case only, as toText writes it. Empty text passes too, so the caller checks the length
    // as well.
    return text.containsOnly("0123456789abcdef");
}

/** The text after "label " on line; none when the line does not start so. */
std::optional<juce::String> field(const juce::String& line, const juce::String& label)
{
    if (!line.startsWith(label + " "))
        return std::nullopt;
    // Cuts at the first space only, so a port name with spaces comes back whole. A label with
    // nothing after its space gives an empty text, not none: an unnamed port is still a valid
    // line.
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
    // Group size 0 puts no spaces between the bytes, so a 74-byte record becomes one run of 148
    // digits, the exact length fromText asks for.
    for (const auto& kit : kits)
        text << "kit " << kit.slot << " " << juce::String::toHexString(kit.record.getData(), kit.record.getSize(), 0)
             << "\n";
    // The digest is taken over the text up to and including the last kit's line break, before the
    // label is added; fromText must cut at the same place.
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
    // The line break is part of the test, so a longer first line that merely begins with the
    // heading is refused, as is a file with CRLF line ends.
    if (!text.startsWith(heading + "\n"))
        return fail(Problem::notKits);
    juce::StringArray lines;
    lines.addLines(text);
    if (lines.size() < 2)
        return fail(Problem::damaged);
    // The version is judged before the checksum, so that a file of another format is reported as
    // such even if it is checked differently. "2" gives otherVersion, "2b" gives damaged.
    if (const auto version = field(lines[1], "version"); !version.has_value() || !version->containsOnly("0123456789"))
        return fail(Problem::damaged);
    else if (version->getIntValue() != formatVersion)
        return fail(Problem::otherVersion);

    // The checksum covers every byte before its own line, which ends the file.
    const auto sumAt = text.lastIndexOf("\n" + checksumLabel) + 1;
    // A missing checksum line makes lastIndexOf return -1, so sumAt is 0. The final line break is
    // required, so losing even that last byte counts as damage, and text added after the digest
    // makes the comparison fail.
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
    // Text that does not parse as a time gives the epoch, so such a file would sort as the oldest.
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
        // At most three digits are let through, which keeps an overflowing number from passing as
        // a slot. Each slot must be above the one before: after slot 12, both 12 and 7 are
        // refused, which gives the increasing order without duplicates that kits promises. The hex
        // is checked before it is decoded, because JUCE's parser skips characters that are not hex
        // digits.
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
    // A set without kits can be written by toText but is not accepted back.
    if (backup.kits.empty())
        return fail(Problem::damaged);
    Loaded loaded;
    loaded.backup = std::move(backup);
    return loaded;
}

KitBackup::Loaded KitBackup::load(const juce::File& file)
{
    // The order of the tests picks the reason. A folder also fails existsAsFile, so it must be
    // caught first or it would be called missing. When the bounded read gives nothing, the file's
    // size tells too large from unreadable. The bytes are checked as UTF-8 before they are made
    // into a string.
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
    // The text is written and restricted under the temporary name first, so a failure in either
    // step leaves nothing under the final name. Line ends are forced to "\n", since fromText
    // refuses others.
    juce::TemporaryFile temporary(file);
    if (!temporary.getFile().replaceWithText(toText(), false, false, "\n") ||
        !Brisk::OwnerOnly::keepToOwner(temporary.getFile()) || !temporary.overwriteTargetFileWithTemporary())
        return std::nullopt;
    // The owner's latest kits are kept whatever their age, and so is the file just written, whatever its time says.
    const auto all = files(folder);
    // Read after the rename, so the new file's own kits already count as the latest of their
    // slots.
    const auto owners = ownersLatest(folder);
    const auto holdsLatest = [&owners](const juce::File& candidate)
    {
        return owners.has_value() &&
               std::any_of(owners->from.begin(), owners->from.end(),
                           [&candidate](const auto& source) { return source.first == candidate; });
    };
    // With 23 readable files the excess is 3, and the walk from the oldest deletes the first three
    // that are not protected. A file that cannot be deleted leaves the count as it is, so the next
    // one is tried; when too many are protected, more than filesKept stay. The cast keeps a folder
    // with fewer files from wrapping to a huge unsigned number.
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
    // Equal times fall back to the file name, so the order does not depend on how the folder was
    // listed.
    std::sort(found.begin(), found.end(),
              [](const Kept& a, const Kept& b)
              { return a.taken != b.taken ? a.taken < b.taken : a.file.getFileName() < b.file.getFileName(); });
    return found;
}

std::optional<KitBackup::OwnersKits> KitBackup::ownersLatest(const juce::File& folder)
{
    const auto all = files(folder);
    OwnersKits owners;
    // Goes from the newest file to the oldest, and the first kit found for a slot wins. If the
    // newest holds an owner's kit for slot 5 and an older one for slots 5 and 9, slot 5 comes from
    // the newest and slot 9 from the older.
    for (auto kept = all.rbegin(); kept != all.rend(); ++kept)
    {
        juce::Array<int> taken;
        for (const auto& kit : kept->kits)
            if (kit.record != FactoryCatalogue::kit(kit.slot) && owners.kits.recordFor(kit.slot).isEmpty())
            {
                owners.kits.kits.push_back(kit);
                taken.add(kit.slot);
            }
        // Must come before the next test: a newer file that gave no kit would otherwise set the
        // time and ports.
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
    // The kits were gathered file by file, so the slot order has to be restored.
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
    // The switch has no default, so a compiler can warn when a new Problem has no sentence.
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
    // An empty block stands for "not kept"; ownersLatest relies on this to see whether a slot is
    // already filled.
    return found != kits.end() ? found->record : juce::MemoryBlock{};
}

} // namespace Quorvel::Products::ZEPH
