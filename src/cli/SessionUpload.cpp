// The command line's upload: its progress as it goes, and its end in words.

#include "SessionUpload.h"
#include "Timeouts.h"

#include "Interruption.h"
#include "ProgressPrinter.h"

#include <toolkit/MessageLoop.h>
#include <toolkit/PrintableText.h>

#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kitrestore
{
using Quorvel::Brisk::runMessageLoopUntil;
using Quorvel::Products::ZEPH::UploadResult;
using Quorvel::Products::ZEPH::ZEPHDrum;

/** Runs the upload the options ask for, with its progress on standard output, and returns how it ended. */
UploadResult runUpload(ZEPHDrum& processor, const CommandLine& options, Quorvel::Platform::HostTrace* trace,
                       const Quorvel::Products::ZEPH::KitBackup* restoring)
{
    ProgressPrinter printer;
    std::mutex lock;
    UploadResult result;
    std::atomic<bool> ended{false};
    // What the upload reported, in order, for the message thread to print: every step of the progress (none may be
    // skipped however fast presets are stored) and the retry lines.
    struct Report
    {
        std::optional<float> progress;
        std::string line;
    };
    std::vector<Report> reports{{0.0f, {}}}; // under lock
    auto progressed = [&](float progress)
    {
        const std::lock_guard<std::mutex> guard(lock);
        reports.push_back({progress, {}});
    };
    auto completed = [&](const UploadResult& outcome)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            result = outcome;
        }
        ended = true;
    };
    auto retrying = [&](const UploadResult& failure, int attempt)
    {
        const auto what = restoring != nullptr ? "The kit of slot " : "Preset ";
        const auto line = what + std::to_string(failure.failedPreset) + " was not confirmed at " +
                          failure.describeExchange().toStdString() + "; storing it again (" + std::to_string(attempt) +
                          " of " + std::to_string(options.retries) + ").";
        if (trace != nullptr)
            trace->note("retry: " + line);
        const std::lock_guard<std::mutex> guard(lock);
        reports.push_back({std::nullopt, line});
    };
    auto checking = [&](int checked, int of)
    {
        // Said once, as the first read goes out: the count of kits read comes with the result.
        if (checked != 0)
            return;
        const std::lock_guard<std::mutex> guard(lock);
        reports.push_back({std::nullopt, "Reading " + std::to_string(of) + (of == 1 ? " kit" : " kits") +
                                             " back from the ZEPH Drum to check them."});
    };
    if (restoring != nullptr)
        processor.startKitRestore(*restoring, progressed, completed, options.retries, retrying,
                                  options.readBack ? std::function<void(int, int)>(checking) : nullptr,
                                  options.readBack);
    else
        processor.startUpload(progressed, completed, options.presets, options.retries, retrying, options.readBack,
                              checking);
    bool stopAsked = false;
    runMessageLoopUntil(
        [&]
        {
            // Ctrl-C or a termination signal: the upload stops at the exchange under way, and its record is kept.
            if (Interruption::signalNumber() != 0 && !std::exchange(stopAsked, true))
                processor.stopUpload(Interruption::stopCause());
            std::vector<Report> toPrint;
            {
                const std::lock_guard<std::mutex> guard(lock);
                toPrint.swap(reports);
            }
            for (const auto& report : toPrint)
            {
                if (report.progress.has_value())
                    printer.show(*report.progress);
                else
                    printer.say(report.line);
            }
            return ended.load() && !processor.isUploading();
        },
        Kitrestore::CommandLineTimeouts::commandLineUploadMs);
    printer.end();

    const std::lock_guard<std::mutex> guard(lock);
    return result;
}

/** How the upload ended, what is stored, and the way on. */
void printUploadResult(const UploadResult& result, const CommandLine& options, const juce::File& restoredFrom)
{
    // A trial's record is the trial's own: only a simulated run goes on from it.
    const std::string command = options.simulate ? "kitrestore-cli --simulate" : "kitrestore-cli";
    const std::string resume = command + " --resume";
    if (result.succeeded())
    {
        std::cout << UploadResult::successText << std::endl;
        if (const auto check = result.describeKitCheck(); check.isNotEmpty())
            std::cout << check << std::endl;
        return;
    }

    // A failure goes where errors go; a stop asked for is no failure.
    auto& out = result.wasStopped() ? std::cout : std::cerr;
    if (!result.wasStopped())
        out << UploadResult::failureText << "\n" << result.describeFailure() << std::endl;
    if (restoredFrom != juce::File())
    {
        // No record is kept of a restore: its file is the way on, and writing every kit again is harmless.
        if (result.storedPresets.isEmpty())
            out << "No kit was written back." << std::endl;
        else
            out << "Written back: the " << (result.storedPresets.size() == 1 ? "kit of slot " : "kits of slots ")
                << CommandLine::describePresets(result.storedPresets) << "." << std::endl;
        // The command on a line of its own, whole, so that it can be copied as it stands.
        out << "To write them all again:\n  " << command << " --restore-kits";
        if (!restoredFrom.isDirectory())
            out << " \"" << Quorvel::Brisk::printable(restoredFrom.getFullPathName()) << "\"";
        out << std::endl;
        return;
    }
    if (result.storedPresets.isEmpty())
        out << "No preset was stored." << std::endl;
    else
        out << "Stored: " << (result.storedPresets.size() == 1 ? "preset " : "presets ")
            << CommandLine::describePresets(result.storedPresets) << "." << std::endl;
    if (result.recordNotSaved)
    {
        std::cerr << "The record of the presets still to store could not be written to the settings folder, so "
                     "--resume cannot go on from this upload."
                  << std::endl;
        return;
    }
    if (result.wasStopped() && result.stopCause != Quorvel::ZEPH::StopCause::closing)
        out << "Stopped at preset " << result.failedPreset << ". " << resume << " goes on from there." << std::endl;
    else if (!result.wasStopped())
        out << resume << " goes on from preset " << result.failedPreset << "." << std::endl;
}

} // namespace Kitrestore
