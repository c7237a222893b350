#include "SingleInstance.h"
#include "Timeouts.h"

#include <cstring>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quorvel::ZEPH::Standalone
{

namespace
{
constexpr const char* raiseRequest = "raise";
constexpr const char* raisedAnswer = "raised";
constexpr int pipeTimeoutMs = WindowTimeouts::secondStartPipeMs;

/** The program's name for this user on this desktop, in characters any lock or pipe name takes. */
juce::String desktopName(const juce::String& program)
{
    auto display = juce::SystemStats::getEnvironmentVariable("WAYLAND_DISPLAY", {});
    if (display.isEmpty())
        display = juce::SystemStats::getEnvironmentVariable("DISPLAY", {});
    const auto raw = program + "-" + juce::SystemStats::getLogonName() + "-" + display;
    juce::String safe;
    for (const auto c : raw)
        safe << (juce::CharacterFunctions::isLetterOrDigit(c) ? juce::String::charToString(c) : juce::String("_"));
    return safe;
}

#if !JUCE_WINDOWS
/** Whether path is a folder of this user's that no one else may write to, made so if it is the user's. */
bool isPrivateFolder(const juce::File& folder)
{
    const auto path = folder.getFullPathName().toRawUTF8();
    ::mkdir(path, 0700);
    struct stat status
    {
    };
    if (::lstat(path, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    return (status.st_mode & 077) == 0 || ::chmod(path, 0700) == 0;
}

/** Whether folder is this user's and no one else may write in it: nobody else can then rename or replace what is
    made in it. */
bool isOwnBase(const juce::File& folder)
{
    struct stat status
    {
    };
    return ::lstat(folder.getFullPathName().toRawUTF8(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

/** Where the lock and the pipe live: the user's runtime folder when it is theirs alone, or else their cache, in a
    folder only they can enter. */
juce::File privateFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable("XDG_RUNTIME_DIR", {});
    const auto cache = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
    cache.createDirectory();
    for (const auto& base :
         {runtime.isNotEmpty() && juce::File::isAbsolutePath(runtime) ? juce::File(runtime) : juce::File(), cache})
        if (base != juce::File() && isOwnBase(base))
        {
            const auto folder = base.getChildFile("Kitrestore");
            return isPrivateFolder(folder) ? folder : juce::File();
        }
    return {};
}
#endif
} // namespace

SingleInstance::SingleInstance(const juce::String& program)
    : juce::InterprocessConnection(false)
{
#if JUCE_WINDOWS
    // A named object of the user's session: another user's session cannot hold it.
    lock = std::make_unique<juce::InterProcessLock>(desktopName(program));
    pipeName = desktopName(program);
    const bool held = lock->enter(0);
#else
    const auto folder = privateFolder();
    if (folder == juce::File())
        return; // no folder of the user's own: one window cannot be told apart from two, so this one runs
    const auto name = desktopName(program);
    pipeName = folder.getChildFile(name + "-pipe").getFullPathName();
    lock = std::make_unique<Brisk::FileLock>(folder.getChildFile(name + ".lock"));
    if (!lock->isOpen())
        return;
    const bool held = lock->isHeld();
#endif
    if (held)
    {
        listen();
        return;
    }
    // Another start runs: it was brought to the front only once it says so.
    other = true;
    if (connectToPipe(pipeName, pipeTimeoutMs))
    {
        sendMessage(juce::MemoryBlock(raiseRequest, std::strlen(raiseRequest)));
        // Its answer comes through the message loop, which runs here for it alone.
        const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(pipeTimeoutMs);
        while (!answered && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        disconnect();
    }
}

SingleInstance::~SingleInstance()
{
    *alive = false;
    disconnect();
}

void SingleInstance::listen()
{
    // The pipe waits for a request without limit (a limit on its reads would end the connection and make the pipe
    // anew each time it ran out); a write to a start that asked and went then waits on the pipe's own thread,
    // never on the window's.
    createPipe(pipeName, -1, false);
}

void SingleInstance::connectionLost()
{
    // The pipe carries one start's request at a time: open again for the next, from the message thread (this
    // runs on the pipe's own thread, which opening again ends).
    if (!other)
        juce::MessageManager::callAsync(
            [this, stillHere = alive]
            {
                if (*stillHere)
                    listen();
            });
}

void SingleInstance::messageReceived(const juce::MemoryBlock& message)
{
    // On the pipe's thread: the answer is written here, never on the message thread.
    if (message.toString() == raisedAnswer)
    {
        answered = true;
        return;
    }
    if (message.toString() != raiseRequest)
        return;
    sendMessage(juce::MemoryBlock(raisedAnswer, std::strlen(raisedAnswer)));
    juce::MessageManager::callAsync(
        [this, stillHere = alive]
        {
            if (*stillHere && onRaise)
                onRaise();
        });
}

} // namespace Quorvel::ZEPH::Standalone
