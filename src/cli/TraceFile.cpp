#include "TraceFile.h"

#include <devicelink/ZEPHAudioProcessor.h>
#include <platform/SettingsFolders.h>
#include <presets/KitBackup.h>
#include <presets/ProgramLog.h>
#include <presets/UploadRecord.h>

#include <fstream>

#if JUCE_WINDOWS
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Kitrestore
{
namespace
{
juce::String ownFileRefusal(const juce::File& file)
{
    return file.getFullPathName() + " is one of Kitrestore's own files; name another file for the trace.";
}

juce::String notAFileRefusal(const juce::File& file)
{
    return file.getFullPathName() + " is not a file the trace can be written to (a folder, a pipe or a socket is "
                                    "there).";
}

juce::String unwritableRefusal(const juce::File& file)
{
    return "The wire trace cannot be written to " + file.getFullPathName() + ".";
}

#if JUCE_WINDOWS
/** Whether name is one of the files the program keeps in a settings folder. */
bool isProgramFile(const juce::String& name)
{
    using namespace Quorvel::Products::ZEPH;
    const juce::String log(ProgramLog::fileName);
    return name == UploadRecord::fileName || name == UploadRecord::lockFileName || name == log || name == log + ".1" ||
           name == Quorvel::ZEPH::ZEPHAudioProcessor::settingsFileName || name.endsWith(KitBackup::extension);
}
#else
/** The folder of the user settings file ("settings.properties"), as JUCE's properties place it. */
juce::File userSettingsFolder()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".properties";
    options.folderName = Quorvel::Platform::SettingsFolders::userSettingsRelative();
    return options.getDefaultFile().getParentDirectory();
}

/** Whether the file open as status is one of those in the program's own folders: by what it is, so that a link
    or a second name of one is told too. */
bool isOwnFile(const struct stat& status, juce::Array<juce::File> folders)
{
    folders.add(userSettingsFolder());
    for (const auto& folder : folders)
        for (const auto& own : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
        {
            struct stat ownStatus
            {
            };
            if (::lstat(own.getFullPathName().toRawUTF8(), &ownStatus) == 0 && ownStatus.st_dev == status.st_dev &&
                ownStatus.st_ino == status.st_ino)
                return true;
        }
    return false;
}
#endif
} // namespace

TraceFile::TraceFile(juce::File traceFile, int openFile, bool madeHere)
    : file(std::move(traceFile))
    , descriptor(openFile)
    , made(madeHere)
{
}

TraceFile::~TraceFile()
{
#if !JUCE_WINDOWS
    if (descriptor >= 0)
        ::close(descriptor);
    if (made && !written)
        ::unlink(file.getFullPathName().toRawUTF8());
#endif
}

std::unique_ptr<TraceFile> TraceFile::open(const juce::File& file, const juce::Array<juce::File>& folders,
                                           juce::String& refusal)
{
#if JUCE_WINDOWS
    // Through a link as well: what would be written is its target.
    const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;
    for (const auto& folder : folders)
        if (target.getParentDirectory() == folder && isProgramFile(target.getFileName()))
        {
            refusal = ownFileRefusal(file);
            return nullptr;
        }
    if (target.isDirectory())
    {
        refusal = notAFileRefusal(file);
        return nullptr;
    }
    const auto folder = target.getParentDirectory();
    if (!(target.exists() ? target.hasWriteAccess() : folder.isDirectory() && folder.hasWriteAccess()))
    {
        refusal = unwritableRefusal(file);
        return nullptr;
    }
    return std::unique_ptr<TraceFile>(new TraceFile(file, -1, false));
#else
    // The folder first, then the file in it by name and never through a link, without waiting (a pipe would hold
    // the open until someone reads it) and without cutting it short: an earlier trace stays until this one is
    // written.
    const int folder =
        ::open(file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
    {
        refusal = unwritableRefusal(file);
        return nullptr;
    }
    const auto* name = file.getFileName().toRawUTF8();
    constexpr int how = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool made = true;
    int opened = ::openat(folder, name, how | O_CREAT | O_EXCL, 0600);
    if (opened < 0 && errno == EEXIST)
    {
        made = false;
        opened = ::openat(folder, name, how);
    }
    const int openError = errno;
    struct stat status
    {
    };
    // A file, or a device such as a terminal or /dev/null; never a pipe, a socket, a folder, nor one of the
    // program's own.
    const auto isFile = [&status]
    {
        return S_ISREG(status.st_mode) || S_ISCHR(status.st_mode);
    };
    if (opened < 0 || ::fstat(opened, &status) != 0 || !isFile() || isOwnFile(status, folders))
    {
        if (opened < 0 && openError == ELOOP)
            refusal = file.getFullPathName() + " is a link; name the file itself for the trace.";
        else if (opened < 0 && (openError == ENXIO || openError == EISDIR))
            refusal = notAFileRefusal(file);
        else if (opened < 0)
            refusal = unwritableRefusal(file);
        else
            refusal = isFile() ? ownFileRefusal(file) : notAFileRefusal(file);
        if (opened >= 0)
            ::close(opened);
        if (made && opened >= 0)
            ::unlinkat(folder, name, 0);
        ::close(folder);
        return nullptr;
    }
    ::close(folder);
    // Opened without waiting; written as a file is, waiting for a device that is slow to take it.
    ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<TraceFile>(new TraceFile(file, opened, made));
#endif
}

bool TraceFile::write(const Quorvel::Platform::HostTrace& trace, zephsim::SimulatedZephDrum* device)
{
    auto text = trace.text();
    if (device != nullptr)
        text += "# the simulated device's own trace\n" + device->trace().dump();
    written = true;
#if JUCE_WINDOWS
    std::ofstream out(file.getFullPathName().toStdString());
    out << text;
    out.flush();
    return static_cast<bool>(out);
#else
    // The file opened at the check, whatever lies at its path now (a device has nothing to cut short).
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 ||
        (S_ISREG(status.st_mode) && (::ftruncate(descriptor, 0) != 0 || ::lseek(descriptor, 0, SEEK_SET) != 0)))
        return false;
    const auto* bytes = text.data();
    auto left = text.size();
    while (left > 0)
    {
        const auto done = ::write(descriptor, bytes, left);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        left -= static_cast<size_t>(done);
    }
    return true;
#endif
}

} // namespace Kitrestore
