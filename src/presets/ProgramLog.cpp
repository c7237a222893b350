/*
 * Builds the text of each event and appends it to a log file that is kept within a bound. Every
 * write function composes one whole entry, a heading with version and time followed by its
 * sentences, and passes it to append(), which refuses unsuitable targets, moves a log that would
 * grow too large aside, and writes. No state is held between calls: rotation and separator are
 * decided from the file as it is on disk. The result of append() is returned unchanged, so false
 * means that the entry was not written.
 */
#include "ProgramLog.h"

#include "FactoryCatalogue.h"

#include <protocol/Timeouts.h>
#include <toolkit/BoundedFile.h>
#include <toolkit/PrintableText.h>

namespace Quorvel::Products::ZEPH::ProgramLog
{

namespace
{
// KITRESTORE_VERSION has to be a string literal, because it is joined to its neighbours by the
// preprocessor's literal concatenation. The heading has no newline at its end; each caller adds
// its own.
juce::String heading(const juce::String& what)
{
    return "Kitrestore " KITRESTORE_VERSION ": " + what + ", " + juce::Time::getCurrentTime().toISO8601(true);
}

bool append(const juce::File& file, const juce::String& entry, juce::int64 bound)
{
    // A device or a pipe in the log's place is never written to (a pipe would hold the program up), nor a link
    // followed.
    if (file.isSymbolicLink() || Brisk::BoundedFile::holdsOtherThanAFile(file))
        return false;
    // Counted in UTF-8 bytes, since a port name or path can take more bytes than characters. With
    // a bound of 1048576, a log of 1048000 bytes and an entry of 600 would reach 1048600, so the
    // log moves aside first. An empty or absent log is never moved, so an entry larger than the
    // bound still goes whole into a fresh file.
    const auto bytes = static_cast<juce::int64>(entry.getNumBytesAsUTF8());
    if (file.existsAsFile() && file.getSize() > 0 && file.getSize() + bytes > bound)
    {
        // The older log is deleted before the move, so one earlier generation at most stays beside
        // the current one.
        const auto previous = previousFile(file);
        previous.deleteFile();
        if (!file.moveFileTo(previous))
            file.deleteFile(); // the history is bounded even where the move fails
    }
    // Events are separated by an empty line; the first in a file needs none.
    const auto separator = file.existsAsFile() && file.getSize() > 0 ? juce::String("\n") : juce::String();
    // The size was asked again after the rotation, so a fresh file does not begin with an empty
    // line. Entries end with a newline of their own, which is why a single one in front is enough
    // to separate them.
    return Brisk::BoundedFile::append(file, separator + entry);
}
} // namespace

juce::File previousFile(const juce::File& file)
{
    // The suffix follows the full name, extension included, and the folder stays the same, so
    // rotation is a plain rename.
    return file.getSiblingFile(file.getFileName() + ".1");
}

bool writePortUnavailable(const juce::File& file, const juce::String& portName, juce::int64 bound)
{
    return append(file,
                  heading("port unavailable") + "\nThe MIDI port \"" + Brisk::printable(portName) +
                      "\" is there but could not be opened; another program may be using it.\n",
                  bound);
}

bool writeSettingsUnreadable(const juce::File& file, const juce::File& settingsFile, juce::int64 bound)
{
    return append(file,
                  heading("settings unreadable") + "\n" + settingsFile.getFullPathName() +
                      " is not a settings file this program can read (damaged, too large, or not a regular file), "
                      "so the default ports and channels are used.\n",
                  bound);
}

bool writePortFree(const juce::File& file, const juce::String& portName, juce::int64 bound)
{
    return append(file, heading("port free") + "\nThe MIDI port \"" + Brisk::printable(portName) + "\" opened.\n",
                  bound);
}

bool writeInputCutOff(const juce::File& file, const juce::String& portName, int count, juce::int64 bound)
{
    // Wording follows the count: 1 gives "1 SysEx message, so it was lost", 3 gives "3 SysEx
    // messages, so they were lost".
    return append(file,
                  heading("input cut off") + "\nThe driver of the MIDI port \"" + Brisk::printable(portName) +
                      "\" cut off " + juce::String(count) + (count == 1 ? " SysEx message" : " SysEx messages") +
                      ", so " + (count == 1 ? "it was" : "they were") + " lost.\n",
                  bound);
}

bool writeUploadCutOff(const juce::File& file, const UploadRecord& record, juce::int64 bound)
{
    // Two times appear in this entry: the heading has the moment the cut-off was logged, the
    // sentence the moment the upload had started.
    return append(file,
                  heading("upload cut off") + "\nThe record of the last upload, started " +
                      record.time.toISO8601(true) +
                      ", was left as under way: its program ended without a word (it was stopped at once, or the "
                      "computer went down, or the record's last write failed). " +
                      record.describeCount() + "\n",
                  bound);
}

bool writeKitsKept(const juce::File& file, const juce::File& keptIn, const juce::Array<int>& slots,
                   const juce::String& notKept, juce::int64 bound)
{
    // notKept comes without a newline at its end, as one is added here; when it is empty, its line
    // is left out altogether.
    return append(file,
                  heading("kits kept") + "\nThe kits of slots " + FactoryCatalogue::describe(slots) +
                      " were read from the ZEPH Drum and kept in " + keptIn.getFullPathName() +
                      " before they were replaced.\n" + (notKept.isEmpty() ? "" : notKept + "\n"),
                  bound);
}

bool writeKitsNotKept(const juce::File& file, const juce::String& why, juce::int64 bound)
{
    return append(file, heading("kits not kept") + "\n" + why + "\n", bound);
}

bool writeRecordReplaced(const juce::File& file, const juce::File& recordFile, juce::int64 bound)
{
    return append(file,
                  heading("record replaced") + "\nThe record of the last upload, " + recordFile.getFullPathName() +
                      ", could not be read; the upload that starts now replaces it.\n",
                  bound);
}

bool writeSettingsNotSaved(const juce::File& file, const juce::File& settingsFile, juce::int64 bound)
{
    return append(file,
                  heading("settings not saved") + "\nThe settings could not be saved to " +
                      settingsFile.getFullPathName() +
                      " (something other than a file is there, or the folder cannot be written); the next start "
                      "uses the ones saved before, or the defaults.\n",
                  bound);
}

bool writeOutputStuck(const juce::File& file, const juce::String& portName, int sendLimitMs, int reopenAfterMs,
                      juce::int64 bound)
{
    // Both limits are divided as integers, so fractions of a second are dropped: 2500 ms is
    // written as 2 s.
    return append(file,
                  heading("MIDI driver stuck") + "\nThe MIDI driver did not take a message for \"" +
                      Brisk::printable(portName) + "\" within " + juce::String(sendLimitMs / 1000) +
                      " s, so the port was closed. It is opened again once the ZEPH Drum has been plugged in "
                      "again, or after " +
                      juce::String(reopenAfterMs / 1000) + " s.\n",
                  bound);
}

bool writeRecordNotSaved(const juce::File& file, const juce::File& recordFile, juce::int64 bound)
{
    return append(file,
                  heading("upload record not written") +
                      "\nThe record of the presets still to store could not be written to " +
                      recordFile.getFullPathName() + ".\n",
                  bound);
}

juce::String describePorts(const juce::String& input, const juce::String& output)
{
    // Has no newline, because the upload entries take it as one element of a list that they join
    // with newlines.
    return "Ports: \"" + Brisk::printable(input) + "\" (input), \"" + Brisk::printable(output) + "\" (output)";
}

bool writeUploadFinished(const juce::File& file, const UploadResult& result, const juce::String& ports,
                         juce::int64 bound)
{
    // Lines are collected first and joined at the end, so optional ones can be left out without
    // leaving gaps. The ports line is added as it comes, whereas writeUploadFailure() omits an
    // empty one.
    juce::StringArray text;
    text.add(heading("upload finished"));
    text.add("Presets stored: " + FactoryCatalogue::describe(result.storedPresets));
    if (const auto check = result.describeKitCheck(); check.isNotEmpty())
        text.add(check);
    text.add(ports);
    if (result.surplusAnswers > 0)
        text.add("Answers that came twice, dropped: " + juce::String(result.surplusAnswers));
    return append(file, text.joinIntoString("\n") + "\n", bound);
}

bool writeUploadFailure(const juce::File& file, const UploadResult& result, const juce::StringArray& wireLines,
                        juce::int64 bound, const juce::String& ports)
{
    juce::StringArray text;
    if (result.wasStopped())
    {
        // The same words are used in the heading and after the preset number, so describeStop()
        // has to return a phrase that fits both places.
        const auto how = UploadResult::describeStop(result.stopCause);
        text.add(heading("upload stopped " + how));
        text.add("Stopped at preset " + juce::String(result.failedPreset) + " " + how + ".");
    }
    else
    {
        text.add(heading("upload failed"));
        text.add(result.describeFailure());
    }
    // Presets are listed one by one here, for example "1 2 3", and an upload that failed before
    // storing any says "none".
    juce::StringArray stored;
    for (const int n : result.storedPresets)
        stored.add(juce::String(n));
    text.add("Presets stored before it: " + (stored.isEmpty() ? juce::String("none") : stored.joinIntoString(" ")));
    if (ports.isNotEmpty())
        text.add(ports);
    if (result.surplusAnswers > 0)
        text.add("Answers that came twice, dropped: " + juce::String(result.surplusAnswers));
    if (result.lateRefusals > 0)
        text.add("Refusals that came late for an attempt already stored again, dropped: " +
                 juce::String(result.lateRefusals));
    // An empty element becomes an empty line after joining, which sets the wire messages apart
    // from the summary.
    text.add({});
    text.add("The last " + juce::String(wireLines.size()) + " SysEx messages (-> to the ZEPH Drum, <- from it):");
    text.addArray(wireLines);
    // The entry goes out in one call, so the rotation is judged on its full size and an upload's
    // messages are not split between two files.
    return append(file, text.joinIntoString("\n") + "\n", bound);
}

} // namespace Quorvel::Products::ZEPH::ProgramLog
