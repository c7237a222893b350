// The drum processor's keeping of the owner's kits: reading them before an upload replaces them, and their file.

#include "ZEPHDrum.h"

#include <presets/FactoryCatalogue.h>
#include <presets/ProgramLog.h>
#include <presets/UploadPlan.h>
#include <protocol/KitBackupRead.h>
#include <protocol/Timeouts.h>

namespace Quorvel::Products::ZEPH
{

bool ZEPHDrum::readKitsToKeep(juce::Array<int> toRead, std::function<void(const KitsToKeep&)> completion,
                              std::function<void(int, int)> progress)
{
    if (isUploading() || readingKits.exchange(true))
        return false;
    const auto& chosen = toRead.isEmpty() ? FactoryCatalogue::allPresets() : toRead;
    auto reads = std::make_unique<Quorvel::ZEPH::KitBackupRead>(
        std::vector<int>(chosen.begin(), chosen.end()), mirror.getCurrentKit(), UploadPlan::defaultRetries,
        Quorvel::ZEPH::Timeouts::exchangeMs,
        [this, tell = std::move(progress)](int read, int of)
        {
            setBusy(true, "READING KITS", of > 0 ? static_cast<float>(read) / static_cast<float>(of) : 1.0f);
            if (tell)
                tell(read, of);
        });
    setBusy(true, "READING KITS", 0.0f);
    kitsTicket = getExchangeDriver().submit<Quorvel::ZEPH::KitBackupRead>(
        std::move(reads),
        [this, tell = std::move(completion), input = midiInputDeviceName,
         output = midiOutputDeviceName](Quorvel::ZEPH::KitBackupRead& ended)
        {
            using Outcome = Quorvel::ZEPH::KitBackupRead::Outcome;
            KitsToKeep kits;
            switch (ended.getOutcome())
            {
            case Outcome::read:
                kits.reading = KitsToKeep::Reading::read;
                break;
            case Outcome::notShown:
                kits.reading = KitsToKeep::Reading::notShown;
                break;
            case Outcome::unanswered:
                kits.reading = KitsToKeep::Reading::unanswered;
                break;
            case Outcome::underWay:
            case Outcome::stopped:
                kits.reading = KitsToKeep::Reading::stopped;
                break;
            }
            kits.backup.inputPort = input;
            kits.backup.outputPort = output;
            kits.backup.taken = juce::Time::getCurrentTime();
            for (const auto& kit : ended.getKits())
                kits.backup.kits.push_back({kit.slot, kit.record});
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

std::optional<juce::File> ZEPHDrum::keepKits(const KitBackup& kits)
{
    const auto file = kits.save(settingsFolder());
    if (file.has_value())
        ProgramLog::writeKitsKept(logFile(), *file, kits.slots());
    else
        ProgramLog::writeKitsNotKept(logFile(), "The kits read from the ZEPH Drum could not be written to " +
                                                    settingsFolder().getFullPathName() + ".");
    return file;
}

} // namespace Quorvel::Products::ZEPH
