#pragma once

#include <toolkit/FileLock.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Quorvel::ZEPH::Standalone
{

/**
    One window per user and desktop. Requests and answers are read and written on the pipe's own thread, so that a
    start that asks and goes never holds up the window. The first start holds a lock
   named after the program, the user and the display, and listens on a pipe of the same name, both in a folder only the
   user can enter (on Linux the user's runtime folder, or their cache); a later start on that desktop asks it to come to
   the front and ends. Starts on another desktop, or by another user (another run of the window tests, say), are apart.
*/
class SingleInstance final : private juce::InterprocessConnection
{
public:
    /** Takes the lock for program, or, when another start holds it, asks that one to come to the front. */
    explicit SingleInstance(const juce::String& program);
    ~SingleInstance() override;

    /** True when another start of the program runs on this desktop. */
    [[nodiscard]] bool handedOver() const noexcept { return other; }
    /** True when that start said it came to the front. */
    [[nodiscard]] bool otherAnswered() const noexcept { return answered.load(); }

    /** Called on the message thread when a later start asks this one to come to the front. */
    std::function<void()> onRaise;

private:
    void connectionMade() override {}
    void connectionLost() override;
    void messageReceived(const juce::MemoryBlock& message) override;
    void listen();

    juce::String pipeName;
#if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> lock;
#else
    std::unique_ptr<Brisk::FileLock> lock;
#endif
    bool other = false;
    /** Set on the pipe's thread. */
    std::atomic<bool> answered{false};
    /** Whether this object still lives, for what its pipe's thread posts to the message thread. */
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SingleInstance)
};

} // namespace Quorvel::ZEPH::Standalone
