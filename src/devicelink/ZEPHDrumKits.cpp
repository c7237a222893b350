// The drum processor's keeping of the owner's kits: reading them before an upload replaces them, and their file.

#include "ZEPHDrum.h"

#include <devicedata/KitRecord.h>
#include <presets/FactoryCatalogue.h>
#include <presets/ProgramLog.h>
#include <presets/UploadPlan.h>
#include <protocol/KitSlotReads.h>
#include <protocol/Timeouts.h>

namespace Quorvel::Products::ZEPH
{

bool ZEPHDrum::readKitsToKeep(juce::Array<int> toRead, std::function<void(const KitsToKeep&)> completion,
                              std::function<void(int, int)> progress)
{
    if (isUploading() || readingKits.exchange(true))
        return false;
    const auto& chosen = toRead.isEmpty() ? FactoryCatalogue::allPresets() : toRead;
    auto reads = std::make_unique<Quorvel::ZEPH::KitSlotReads>(
        std::vector<int>(chosen.begin(), chosen.end()), UploadPlan::defaultRetries, Quorvel::ZEPH::Timeouts::exchangeMs,
        [this, tell = std::move(progress)](int read, int of)
        {
            setBusy(true, "READING KITS", of > 0 ? static_cast<float>(read) / static_cast<float>(of) : 1.0f);
            if (tell)
                tell(read, of);
        });
    setBusy(true, "READING KITS", 0.0f);
    kitsTicket = getExchangeDriver().submit<Quorvel::ZEPH::KitSlotReads>(
        std::move(reads),
        [this, tell = std::move(completion), input = midiInputDeviceName,
         output = midiOutputDeviceName](Quorvel::ZEPH::KitSlotReads& ended)
        {
            using Ending = Quorvel::ZEPH::KitSlotReads::Ending;
            using Kind = Quorvel::ZEPH::KitSlotReads::SlotRead::Kind;
            KitsToKeep kits;
            for (const auto& read : ended.getSlots())
            {
                // A record of another size is not a kit this program can keep (its file would be refused whole).
                if (read.kind == Kind::read &&
                    read.record.getSize() == static_cast<size_t>(Quorvel::ZEPH::KitRecord::size))
                    kits.backup.kits.push_back({read.slot, read.record});
                else
                    kits.unreadSlots.add(read.slot);
            }
            switch (ended.getEnding())
            {
            case Ending::finished:
                // Only a device seen not to take selections does not show its kits; slots it could not select
                // or that stayed unanswered are said, and the kits proved are kept.
                if (ended.refusesSelections())
                    kits.reading = KitsToKeep::Reading::notShown;
                else if (kits.backup.kits.empty())
                    kits.reading = KitsToKeep::Reading::unanswered;
                else
                    kits.reading = KitsToKeep::Reading::read;
                break;
            case Ending::unprovable:
                kits.reading = KitsToKeep::Reading::notShown;
                break;
            case Ending::unanswered:
                kits.reading = KitsToKeep::Reading::unanswered;
                break;
            case Ending::underWay:
            case Ending::stopped:
                kits.reading = KitsToKeep::Reading::stopped;
                break;
            }
            if (kits.reading != KitsToKeep::Reading::read)
            {
                kits.backup.kits.clear();
                kits.unreadSlots.clear();
            }
            kits.playedKit = ended.getPlayedKit();
            const auto stored = kits.backup.recordFor(kits.playedKit);
            if (!stored.isEmpty() && stored != ended.getPlayedRecord())
                kits.playedEdit = ended.getPlayedRecord();
            kits.backup.inputPort = input;
            kits.backup.outputPort = output;
            kits.backup.taken = juce::Time::getCurrentTime();
            setBusy(false, {}, 0.0f);
            // Cleared on the message thread, after the notices the selections brought: the mirror reads the kit
            // played once it is back, and an upload started from the completion's own post comes after.
            post(
                [this]
                {
                    kitsTicket = 0;
                    readingKits = false;
                    mirror.runPendingReads();
                });
            if (tell)
                tell(kits);
        });
    return true;
}

std::optional<juce::File> ZEPHDrum::keepKits(const KitsToKeep& kits)
{
    const auto file = kits.backup.save(settingsFolder());
    if (file.has_value())
        ProgramLog::writeKitsKept(logFile(), *file, kits.backup.slots(), kits.notKept());
    else
        ProgramLog::writeKitsNotKept(logFile(), "The kits read from the ZEPH Drum could not be written to " +
                                                    settingsFolder().getFullPathName() + ".");
    return file;
}

} // namespace Quorvel::Products::ZEPH
