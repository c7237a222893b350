#pragma once

#include <protocol/ExchangeSequence.h>
#include <protocol/PresetWrite.h>

#include <juce_core/juce_core.h>

namespace Quorvel::Products::ZEPH
{

/** How an upload ended, and where it stopped when it failed. */
struct UploadResult
{
    /** The text shown when every preset was stored. */
    static constexpr const char* successText = "Upload process finished successfully.";
    /** The text shown when the upload failed. */
    static constexpr const char* failureText = "Upload process failed.\nCheck connection with ZEPH Drum and try again.";
    /** Why an exchange failed when the MIDI driver stopped taking messages, and the remedy: reopening the port
        cannot heal every driver. Follows "Preset 41 failed at pattern block 5: ". */
    static constexpr const char* stuckDriverCause =
        "the MIDI driver stopped taking messages. Unplug the ZEPH Drum, plug it in again, then resume.";

    /** The exchange of a preset that the device did not confirm, as the preset write names it. */
    using Exchange = Quorvel::ZEPH::PresetWrite::Exchange;

    /** How an upload ended: stored, failed (and why), or stopped. */
    enum class Ending
    {
        /** Every chosen preset was stored and confirmed. */
        succeeded,
        /** The device did not confirm an exchange. */
        notConfirmed,
        /** The device refused an exchange. */
        refused,
        /** Not confirmed, and the device did not answer again when the preset was to be stored again. */
        silentAfterFailure,
        /** The MIDI driver had not taken a message to the device when the exchange failed. */
        driverStalled,
        /** The device's MIDI ports were gone when the exchange failed: it could not have answered. */
        portsGone,
        /** It did not fail but was stopped, for stopCause. */
        stopped,
        /** Every answer came, but the kit read back from failedPreset's slot is not the one written. */
        kitDiffers,
        /** Every answer came, but failedPreset's kit could not be read back: it is not proved stored. */
        kitUnchecked
    };

    /** What reading the written kits back from the device showed, after every preset was counted stored. */
    enum class KitCheck
    {
        /** Not read back (not asked for, or the upload did not get that far). */
        notRead,
        /** Every kit read back is the one written. */
        matched,
        /** The device was seen not to take selections (or names no kit it plays), so none could be read back. */
        notShown
    };

    Ending ending = Ending::notConfirmed;
    /** The preset at which the upload failed or was stopped (1..100); 0 after a success. */
    int failedPreset = 0;
    /** The exchange of that preset that failed; none for a stop. */
    Exchange failedExchange = Exchange::none;
    /** For a pattern block: the block (0..12) whose acknowledgement did not come; -1 otherwise. */
    int failedBlock = -1;
    /** For a stop: the program closing, Ctrl-C or a termination signal. */
    Quorvel::ZEPH::StopCause stopCause = Quorvel::ZEPH::StopCause::closing;
    /** True when the record of what is still to store could not be written: no later run can go on from it. */
    bool recordNotSaved = false;
    /** Answers that came with no message left to credit them to (duplicates), dropped. */
    int surplusAnswers = 0;
    /** Refusals that came for an attempt that had already failed and was stored again, dropped. */
    int lateRefusals = 0;
    /** The presets confirmed before the failure, in upload order. */
    juce::Array<int> storedPresets;
    KitCheck kitCheck = KitCheck::notRead;
    /** The presets counted stored whose kits were read back as others (the first is failedPreset). */
    juce::Array<int> kitsDiffering;
    /** The presets counted stored whose kits could not be read back (the device did not select or answer). */
    juce::Array<int> kitsUnchecked;
    /** How many kits were read back and matched. */
    int kitsMatched = 0;

    [[nodiscard]] bool succeeded() const noexcept { return ending == Ending::succeeded; }
    [[nodiscard]] bool wasStopped() const noexcept { return ending == Ending::stopped; }

    /** Every chosen preset stored. */
    [[nodiscard]] static UploadResult success()
    {
        UploadResult result;
        result.ending = Ending::succeeded;
        return result;
    }

    /** A failure at preset, in exchange (and block). */
    [[nodiscard]] static UploadResult failure(int preset, Exchange exchange, int block = -1,
                                              Ending ending = Ending::notConfirmed)
    {
        UploadResult result;
        result.ending = ending;
        result.failedPreset = preset;
        result.failedExchange = exchange;
        result.failedBlock = block;
        return result;
    }

    /** A stop at preset, for cause. */
    [[nodiscard]] static UploadResult stop(int preset, Quorvel::ZEPH::StopCause cause)
    {
        UploadResult result;
        result.ending = Ending::stopped;
        result.failedPreset = preset;
        result.stopCause = cause;
        return result;
    }

    /** "the modality request", "pattern block 4", "the kit write". */
    [[nodiscard]] juce::String describeExchange() const
    {
        switch (failedExchange)
        {
        case Exchange::openingModality:
        case Exchange::closingModality:
            return "the modality request";
        case Exchange::patternBlock:
            return failedBlock >= 0 ? "pattern block " + juce::String(failedBlock) : "the pattern store";
        // The kit's own modality request is part of writing the kit, as far as an owner can tell.
        case Exchange::kitModality:
        case Exchange::kitWrite:
            return "the kit write";
        case Exchange::none:
            break;
        }
        return "no exchange";
    }

    /** Why the exchange failed, of what (the exchange, or "it" after "Preset 41 failed at pattern block 5: "):
        "the ZEPH Drum refused it." */
    [[nodiscard]] juce::String describeCause(const juce::String& what = "it") const
    {
        switch (ending)
        {
        case Ending::portsGone:
            return "the ZEPH Drum's MIDI ports went away.";
        case Ending::driverStalled:
            return stuckDriverCause;
        case Ending::refused:
            return "the ZEPH Drum refused " + what + ".";
        case Ending::succeeded:
        case Ending::notConfirmed:
        case Ending::silentAfterFailure:
        case Ending::stopped:
        case Ending::kitDiffers:
        case Ending::kitUnchecked:
            break;
        }
        return "the ZEPH Drum did not confirm " + what + ".";
    }

    /** What the read-back showed after a success, in a sentence; empty when it was not asked for. */
    [[nodiscard]] juce::String describeKitCheck() const
    {
        switch (kitCheck)
        {
        case KitCheck::matched:
            return juce::String(kitsMatched) + (kitsMatched == 1 ? " kit" : " kits") +
                   " read back from the ZEPH Drum " + (kitsMatched == 1 ? "matches." : "match.");
        case KitCheck::notShown:
            return "The ZEPH Drum did not show its stored kits when asked, so they were not read back.";
        case KitCheck::notRead:
            break;
        }
        return {};
    }

    /** The failure in one sentence: "Preset 41 failed at pattern block 5: the ZEPH Drum did not confirm it.", or
        "The ZEPH Drum's MIDI ports went away at preset 8." */
    [[nodiscard]] juce::String describeFailure() const
    {
        if (ending == Ending::kitDiffers)
            return "Preset " + juce::String(failedPreset) + "'s kit on the ZEPH Drum is not the one written." +
                   (kitsMatched == 0 && kitsDiffering.size() > 1
                        ? " If the ZEPH Drum's memory protect is on, turn it off and resume."
                        : "");
        if (ending == Ending::kitUnchecked)
            return "Preset " + juce::String(failedPreset) +
                   "'s kit could not be read back from the ZEPH Drum, so it is not proved stored.";
        if (ending == Ending::portsGone)
            return "The ZEPH Drum's MIDI ports went away at preset " + juce::String(failedPreset) + ".";
        return "Preset " + juce::String(failedPreset) + " failed at " + describeExchange() + ": " + describeEnding();
    }

    /** describeCause(), and for a device that stayed silent once the preset was to be stored again, that too:
        "the ZEPH Drum did not confirm it and did not answer again." */
    [[nodiscard]] juce::String describeEnding(const juce::String& what = "it") const
    {
        if (ending == Ending::silentAfterFailure)
            return describeCause(what).dropLastCharacters(1) + " and did not answer again.";
        return describeCause(what);
    }

    /** How a stop came, to follow "Stopped at preset 7 ": "by Ctrl-C". */
    [[nodiscard]] static juce::String describeStop(Quorvel::ZEPH::StopCause cause)
    {
        switch (cause)
        {
        case Quorvel::ZEPH::StopCause::ctrlC:
            return "by Ctrl-C";
        case Quorvel::ZEPH::StopCause::terminationSignal:
            return "by a termination signal";
        case Quorvel::ZEPH::StopCause::closing:
            break;
        }
        return "by closing the window";
    }
};

} // namespace Quorvel::Products::ZEPH
