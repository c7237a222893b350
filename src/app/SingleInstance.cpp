#include "SingleInstance.h"

#include <protocol/Timeouts.h>

#include <cstring>

namespace Quorvel::ZEPH::Standalone
{

namespace
{
constexpr const char* raiseRequest = "raise";
constexpr int pipeTimeoutMs = Quorvel::ZEPH::Timeouts::secondStartPipeMs;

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
} // namespace

SingleInstance::SingleInstance(const juce::String& program)
    : name(desktopName(program))
    , lock(name)
{
    if (lock.enter(0))
    {
        listen();
        return;
    }
    other = true;
    if (connectToPipe(name, pipeTimeoutMs))
    {
        sendMessage(juce::MemoryBlock(raiseRequest, std::strlen(raiseRequest)));
        disconnect();
    }
}

SingleInstance::~SingleInstance()
{
    disconnect();
}

void SingleInstance::listen()
{
    createPipe(name, -1, false);
}

void SingleInstance::connectionLost()
{
    // The pipe carries one start's request at a time: open again for the next.
    listen();
}

void SingleInstance::messageReceived(const juce::MemoryBlock& message)
{
    if (message.toString() == raiseRequest && onRaise)
        onRaise();
}

} // namespace Quorvel::ZEPH::Standalone
