#include "TraceFile.h"

#include <devicelink/ZEPHAudioProcessor.h>
#include <presets/KitBackup.h>
#include <presets/ProgramLog.h>
#include <presets/UploadRecord.h>

#include <fstream>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace Kitrestore::TraceFile
{
namespace
{
/** Whether name is one of the files the program keeps in a settings folder. */
bool isProgramFile(const juce::String& name)
{
    using namespace Quorvel::Products::ZEPH;
    const juce::String log(ProgramLog::fileName);
    return name == UploadRecord::fileName || name == log || name == log + ".1" ||
           name == Quorvel::ZEPH::ZEPHAudioProcessor::settingsFileName ||
           (name.startsWith("kits-") && name.endsWith(KitBackup::extension));
}

/** Whether a pipe, a socket or a folder is at the path: opening a pipe waits for a reader that may never come. */
bool holdsNoFileToWrite(const juce::File& file)
{
    if (file.isDirectory())
        return true;
#if JUCE_WINDOWS
    return false;
#else
    struct stat status
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
#endif
}
} // namespace

juce::String refusal(const juce::File& file, const juce::Array<juce::File>& folders)
{
    // Through a link as well: what would be written is its target.
    const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;
    for (const auto& folder : folders)
        if (target.getParentDirectory() == folder && isProgramFile(target.getFileName()))
            return file.getFullPathName() + " is one of Kitrestore's own files; name another file for the trace.";
    if (holdsNoFileToWrite(target))
        return file.getFullPathName() + " is not a file the trace can be written to (a folder, a pipe or a socket is "
                                        "there).";
    // JUCE's own test looks up to the first folder that exists: the trace's own folder must be there.
    const auto folder = target.getParentDirectory();
    const bool writable = target.exists() ? target.hasWriteAccess() : folder.isDirectory() && folder.hasWriteAccess();
    return writable ? juce::String() : "The wire trace cannot be written to " + file.getFullPathName() + ".";
}

bool write(const juce::File& file, const Quorvel::Platform::HostTrace& trace, zephsim::SimulatedZephDrum* device)
{
    // Looked at again: a pipe put there since would hold the program at its open.
    if (holdsNoFileToWrite(file.isSymbolicLink() ? file.getLinkedTarget() : file))
        return false;
    std::ofstream out(file.getFullPathName().toStdString());
    out << trace.text();
    if (device != nullptr)
        out << "# the simulated device's own trace\n" << device->trace().dump();
    out.flush();
    return static_cast<bool>(out);
}

} // namespace Kitrestore::TraceFile
