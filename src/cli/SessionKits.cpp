// The command line's keeping of the owner's kits: reading them before they are replaced, their file, and the file
// --restore-kits writes back.

#include "SessionKits.h"
#include "Timeouts.h"

#include "Interruption.h"
#include "Session.h"

#include <presets/FactoryCatalogue.h>
#include <protocol/Timeouts.h>
#include <toolkit/MessageLoop.h>
#include <toolkit/PrintableText.h>

#include <atomic>
#include <iostream>
#include <mutex>

namespace Kitrestore
{
using Quorvel::Products::ZEPH::KitBackup;
using Quorvel::Products::ZEPH::KitsToKeep;

// Gives writeToDevice the kits to write and, through file, where they came from. With no path
// given, file is set only once kept kits are found; with a path, it is set before loading, so it
// names the file even when the load fails. An empty result makes the caller return before it reads
// or writes a kit.
std::optional<KitBackup> kitsToRestore(const CommandLine& options, juce::File& file)
{
    if (options.restoreKitsPath.isEmpty())
    {
        // The owner's latest kit of each slot, from whichever files hold them: never a restore's own keeping of
        // the factory kits it replaced.
        const auto folder = settingsFolderFor(options);
        // Under --simulate this is the trial's folder, so a trial looks for kits in its own folder
        // and not in that of a real restore.
        auto owners = KitBackup::ownersLatest(folder);
        if (!owners.has_value())
        {
            std::cerr << CommandLine::fitToWidth("No kits of yours are kept in " + folder.getFullPathName() +
                                                 ": kits are kept there before an upload replaces them, and a "
                                                 "factory kit kept is not yours.")
                      << "\nNothing was written." << std::endl;
            return std::nullopt;
        }
        // A folder here, not a file: printUploadResult tests isDirectory() and then suggests
        // --restore-kits without a path.
        file = folder;
        std::cout << "The kits to write back are the latest kept of each slot, from" << std::endl;
        for (const auto& [from, slots] : owners->from)
            std::cout << "  " << Quorvel::Brisk::printable(from.getFullPathName()) << "\n    ("
                      << (slots.size() == 1 ? "slot " : "slots ") << CommandLine::describePresets(slots) << ")"
                      << std::endl;
        return std::move(owners->kits);
    }
    // A relative path is taken from the working directory: kits/a.xml run from /home/u becomes
    // /home/u/kits/a.xml. An absolute path is used as it is.
    file = juce::File::getCurrentWorkingDirectory().getChildFile(options.restoreKitsPath);
    auto loaded = KitBackup::load(file);
    if (!loaded.backup.has_value())
        std::cerr << CommandLine::fitToWidth(Quorvel::Brisk::printable(KitBackup::describe(loaded.problem, file)))
                  << "\nNothing was written." << std::endl;
    else
        std::cout << "The kits to write back, read on " << loaded.backup->taken.toString(true, true, false, true)
                  << ", are in\n  " << Quorvel::Brisk::printable(file.getFullPathName()) << std::endl;
    // Still empty when the load failed, which is how the caller learns of it.
    return std::move(loaded.backup);
}

// Starts the read, then runs the message loop until the callback has delivered a result and the
// transfer is over. The caller looks at the result's reading to tell a stopped read from a
// finished one.
KitsToKeep readKitsToKeep(Quorvel::Products::ZEPH::ZEPHDrum& processor, const juce::Array<int>& slots)
{
    // An empty list stands for every factory preset's slot.
    const auto& chosen = slots.isEmpty() ? Quorvel::Products::ZEPH::FactoryCatalogue::allPresets() : slots;
    std::cout << CommandLine::fitToWidth("Reading the " + juce::String(chosen.size() == 1 ? "kit" : "kits") + " of " +
                                         (chosen.size() == 1 ? "slot " : "slots ") +
                                         CommandLine::describePresets(chosen) +
                                         (chosen.size() == 1 ? " to keep it" : " to keep them") +
                                         juce::String(juce::CharPointer_UTF8("\xe2\x80\xa6")))
              << std::endl;
    // Guards kits, which the callback fills and this function returns.
    std::mutex lock;
    KitsToKeep kits;
    std::atomic<bool> ended{false};
    // When the read does not start there is nothing to wait for, so kits goes back as it stands.
    if (!processor.readKitsToKeep(chosen,
                                  [&](const KitsToKeep& read)
                                  {
                                      // The result is stored before ended is set, so a loop that
                                      // sees ended finds kits filled.
                                      const std::lock_guard<std::mutex> guard(lock);
                                      kits = read;
                                      ended = true;
                                  }))
        return kits;
    bool stopAsked = false;
    Quorvel::Brisk::runMessageLoopUntil(
        [&]
        {
            // The condition runs again and again; the exchange lets only the first pass after a
            // signal ask for the stop. The loop then goes on waiting for the read to wind down.
            if (Interruption::signalNumber() != 0 && !std::exchange(stopAsked, true))
                processor.stopUpload(Interruption::stopCause());
            // The result alone is not enough: the transfer must also have finished before the
            // caller goes on to the upload.
            return ended.load() && !processor.isTransferRunning();
        },
        Kitrestore::CommandLineTimeouts::commandLineUploadMs);
    const std::lock_guard<std::mutex> guard(lock);
    return kits;
}

// Runs after the user has agreed and before the upload starts; on false writeToDevice returns, so
// no slot is overwritten without its kit on disk.
bool keepKits(Quorvel::Products::ZEPH::ZEPHDrum& processor, const KitsToKeep& kits)
{
    const auto file = processor.keepKits(kits);
    if (!file.has_value())
    {
        std::cerr << CommandLine::fitToWidth("The kits read could not be written to " +
                                             processor.settingsFolder().getFullPathName() +
                                             ", so nothing was written to the ZEPH Drum. --no-backup writes "
                                             "without keeping them.")
                  << std::endl;
        return false;
    }
    // The path on a line of its own, whole: a wrapped one could not be copied into --restore-kits.
    std::cout << "The kits are kept in\n  " << file->getFullPathName() << std::endl;
    // Kits that were not kept are only reported: the file was written, so the upload still goes
    // ahead.
    if (const auto rest = kits.notKept(); rest.isNotEmpty())
        std::cout << CommandLine::fitToWidth(rest) << std::endl;
    return true;
}

} // namespace Kitrestore
