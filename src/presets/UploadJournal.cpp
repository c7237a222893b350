/*
 * Keeps an upload's record in memory under one lock and saves copies of it under another, so
 * confirm() doesn't wait for the disk. begin() writes on the caller's thread before the worker
 * starts; end() joins the worker before its last write. Where both locks are held, writeLock is
 * taken first.
 */
#include "UploadJournal.h"

namespace Quorvel::Products::ZEPH
{

UploadJournal::UploadJournal(juce::File recordFile)
    : juce::Thread("UploadJournal")
    , file(std::move(recordFile))
{
}

UploadJournal::~UploadJournal()
{
    // The flag goes up before the signal, so the woken worker finds it set; -1 waits without
    // limit, so no save is cut off.
    signalThreadShouldExit();
    wake.signal();
    stopThread(-1);
    const juce::ScopedLock sl(writeLock);
    writeNow();
}

UploadJournal::Kept UploadJournal::begin(const juce::Array<int>& chosen, const juce::String& inputPort,
                                         const juce::String& outputPort)
{
    file.getParentDirectory().createDirectory();
    {
        const juce::ScopedLock sl(recordLock);
        record = UploadRecord::load(file).value_or(UploadRecord());
        record.begin(chosen, inputPort, outputPort);
        dirty = true;
    }
    bool written = false;
    {
        const juce::ScopedLock sl(writeLock);
        written = writeNow();
    }
    startThread();
    return written ? Kept::onFile : Kept::notWritten;
}

void UploadJournal::confirm(int preset)
{
    {
        const juce::ScopedLock sl(recordLock);
        record.confirm(preset);
        dirty = true;
    }
    wake.signal();
}

UploadJournal::Kept UploadJournal::end(const UploadResult& result)
{
    signalThreadShouldExit();
    wake.signal();
    stopThread(-1);
    {
        const juce::ScopedLock sl(recordLock);
        record.end(result);
        dirty = true;
    }
    const juce::ScopedLock sl(writeLock);
    const bool written = writeNow();
    const juce::ScopedLock rl(recordLock);
    // A later write that succeeds doesn't clear an earlier failure.
    return written && !writeFailed ? Kept::onFile : Kept::notWritten;
}

UploadRecord UploadJournal::getRecord() const
{
    const juce::ScopedLock sl(recordLock);
    return record;
}

void UploadJournal::run()
{
    while (!threadShouldExit())
    {
        // A signal during a save is kept: presets 4, 5 and 6 confirmed meanwhile cost one more
        // write, not three.
        wake.wait(-1);
        const juce::ScopedLock sl(writeLock);
        writeNow();
    }
}

bool UploadJournal::writeNow()
{
    UploadRecord toWrite;
    {
        const juce::ScopedLock sl(recordLock);
        if (!dirty)
            return !writeFailed;
        toWrite = record;
        // Cleared together with the copy, so a change during the save marks the record dirty
        // again.
        dirty = false;
    }
    const bool written = toWrite.save(file);
    const juce::ScopedLock sl(recordLock);
    writeFailed = writeFailed || !written;
    return written;
}

} // namespace Quorvel::Products::ZEPH
