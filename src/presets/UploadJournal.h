#pragma once

#include "UploadRecord.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Quorvel::Products::ZEPH
{

/**
    Keeps the upload record in step with an upload as it runs: the chosen presets go in before the first message,
    each confirmed preset comes out as it is confirmed, and the end says why it stopped. The confirmations are
    written by a thread of its own, the latest state each time, so the upload never waits for the disk; a crash
    between a confirmation and its write only means that preset is stored again on resume.
*/
class UploadJournal final : private juce::Thread
{
public:
    explicit UploadJournal(juce::File recordFile);
    /** Writes what is pending and stops its thread. */
    ~UploadJournal() override;

    /** Whether the record on file says what the journal was told. */
    enum class Kept
    {
        /** Every write so far reached the file. */
        onFile,
        /** A write failed: no later run can rely on the record. */
        notWritten
    };

    /** Adds the chosen presets (all 100 when empty) to the record on file and writes it at once. Whoever runs the
        upload holds the lock beside the record meanwhile (the drum processor's claim on uploads): a start that
        finds it free while the record says an upload is under way knows that upload's program has gone. */
    Kept begin(const juce::Array<int>& chosen, const juce::String& inputPort, const juce::String& outputPort);
    /** The device confirmed preset; written soon, on the journal's thread. Any thread. */
    void confirm(int preset);
    /** The upload ended: writes the record (or deletes it when nothing remains) after any pending write; not
        written when that write failed, or any write during the upload did. */
    Kept end(const UploadResult& result);

    [[nodiscard]] const juce::File& getFile() const noexcept { return file; }
    /** The record as it stands (after end(), what the file holds unless it could not be written). Any thread. */
    [[nodiscard]] UploadRecord getRecord() const;

private:
    void run() override;
    /** Writes the record as it stands; the caller holds writeLock. */
    bool writeNow();

    const juce::File file;
    mutable juce::CriticalSection recordLock;
    UploadRecord record;             // under recordLock
    bool dirty = false;              // under recordLock
    bool writeFailed = false;        // under recordLock
    juce::CriticalSection writeLock; // one write at a time
    juce::WaitableEvent wake;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UploadJournal)
};

} // namespace Quorvel::Products::ZEPH
