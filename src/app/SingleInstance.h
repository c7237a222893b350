#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace Quorvel::ZEPH::Standalone
{

/**
    One window per user and desktop. The first start holds a lock named after the program, the user and the
    display, and listens on a pipe of the same name; a later start on that desktop asks it to come to the front
    and ends. Starts on another desktop, or by another user (another run of the window tests, say), are apart.
*/
class SingleInstance final : private juce::InterprocessConnection
{
public:
    /** Takes the lock for program, or, when another start holds it, asks that one to come to the front. */
    explicit SingleInstance(const juce::String& program);
    ~SingleInstance() override;

    /** True when another start of the program runs on this desktop and was asked to come to the front. */
    [[nodiscard]] bool handedOver() const noexcept { return other; }

    /** Called on the message thread when a later start asks this one to come to the front. */
    std::function<void()> onRaise;

private:
    void connectionMade() override {}
    void connectionLost() override;
    void messageReceived(const juce::MemoryBlock& message) override;
    void listen();

    const juce::String name;
    juce::InterProcessLock lock;
    bool other = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SingleInstance)
};

} // namespace Quorvel::ZEPH::Standalone
