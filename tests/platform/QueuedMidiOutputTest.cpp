/*
 * Checks the queue that QueuedMidiOutput puts between its callers and a MIDI port that may block.
 * Each test hands it a FakePort and keeps a shared FakeDriver, whose gate decides when a send may
 * finish. Messages pass from send() through the output's own thread into sendMessageNow(), which
 * records them once the gate lets them through. A test with a closed gate first waits for
 * sendsInside to reach 1 where it matters which message is under way and which are still queued.
 */
#include <platform/QueuedMidiOutput.h>
#include <toolkit/MessageLoop.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using Quorvel::Platform::QueuedMidiOutput;

/** How long letting go of an output waits for a send under way. */
constexpr int closeWaitMs = 500;

namespace
{
/** A driver under the test's control: it records each message and the thread that sent it, and can be held
    (every send waits at the gate until it opens) or made to take a while. */
struct FakeDriver
{
    // Guards the fields below; a change to them is followed by a notify on the condition variable,
    // which wakes both held sends and waiting tests.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<juce::MidiMessage> taken;
    std::vector<std::thread::id> threads;
    bool gateOpen = true;
    // Counts sends that have entered the port and not yet passed the gate, so 1 means the driver
    // is holding a message.
    int sendsInside = 0;
    bool portGone = false;

    void open()
    {
        const std::lock_guard<std::mutex> guard(lock);
        gateOpen = true;
        changed.notify_all();
    }

    // Gives false if the condition still fails after 20 seconds. The condition runs with the lock
    // held, so it can read the fields directly but must not lock again.
    bool waitFor(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), condition);
    }
};

class FakePort final : public Quorvel::Platform::MidiOutputPort
{
public:
    explicit FakePort(std::shared_ptr<FakeDriver> d)
        : driver(std::move(d))
    {
    }
    // The guard is released before the driver member is, so the mutex is still there to unlock
    // even if this port held the last reference.
    ~FakePort() override
    {
        const std::lock_guard<std::mutex> guard(driver->lock);
        driver->portGone = true;
        driver->changed.notify_all();
    }

    [[nodiscard]] juce::String getName() const override { return "Fake"; }

    void sendMessageNow(const juce::MidiMessage& message) override
    {
        std::unique_lock<std::mutex> guard(driver->lock);
        ++driver->sendsInside;
        driver->changed.notify_all();
        // Waiting gives up the lock, so open() and waitFor() can get in while a send is held. The
        // message is recorded after this point, hence taken holds finished sends and not the one
        // at the gate.
        driver->changed.wait(guard, [this] { return driver->gateOpen; });
        --driver->sendsInside;
        driver->taken.push_back(message);
        driver->threads.push_back(std::this_thread::get_id());
        driver->changed.notify_all();
    }

private:
    std::shared_ptr<FakeDriver> driver;
};

// The marker tells messages apart and has to stay below 0x80 to be a valid data byte. JUCE adds
// the F0 and F7 itself, and getSysExData() starts after the F0, so the marker is found at index 1.
juce::MidiMessage sysEx(int marker)
{
    const juce::uint8 body[] = {0x7D, static_cast<juce::uint8>(marker)};
    return juce::MidiMessage::createSysExMessage(body, 2);
}
} // namespace

TEST(QueuedMidiOutput, SendsEverythingInOrderFromItsOwnThread)
{
    auto driver = std::make_shared<FakeDriver>();
    QueuedMidiOutput output(std::make_unique<FakePort>(driver), closeWaitMs);
    // Alternates SysEx and controller messages, so that a queue which treated the two kinds
    // differently would show up as a wrong order: 6 comes back as a marker, 7 as a controller
    // value.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(output.send(i % 2 == 0 ? sysEx(i) : juce::MidiMessage::controllerEvent(10, 7, i)));
    ASSERT_TRUE(output.waitUntilSent(20000));

    const std::lock_guard<std::mutex> guard(driver->lock);
    ASSERT_EQ(driver->taken.size(), 50u);
    for (int i = 0; i < 50; ++i)
    {
        const auto& message = driver->taken[static_cast<size_t>(i)];
        EXPECT_EQ(i % 2 == 0 ? message.getSysExData()[1] : message.getControllerValue(), i);
        EXPECT_NE(driver->threads[static_cast<size_t>(i)], std::this_thread::get_id());
    }
}

TEST(QueuedMidiOutput, AClockTickGoesAheadOfTheMessagesWaiting)
{
    auto driver = std::make_shared<FakeDriver>();
    driver->gateOpen = false;
    QueuedMidiOutput output(std::make_unique<FakePort>(driver), closeWaitMs);
    ASSERT_TRUE(output.send(sysEx(1)));
    ASSERT_TRUE(driver->waitFor([&] { return driver->sendsInside == 1; })); // the first is with the driver
    // Sent once message 1 is known to be at the gate, so these four are certain to be waiting when
    // the tick comes.
    for (int i = 2; i <= 5; ++i)
        ASSERT_TRUE(output.send(sysEx(i)));
    output.sendClockTick();
    driver->open();
    ASSERT_TRUE(output.waitUntilSent(20000));

    const std::lock_guard<std::mutex> guard(driver->lock);
    ASSERT_EQ(driver->taken.size(), 6u);
    EXPECT_EQ(driver->taken[0].getSysExData()[1], 1); // the one under way is not overtaken...
    EXPECT_TRUE(driver->taken[1].isMidiClock());      // ...but every one still waiting is
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(driver->taken[static_cast<size_t>(i)].getSysExData()[1], i);
}

TEST(QueuedMidiOutput, AStuckSendIsReportedAndLettingGoDoesNotWaitForIt)
{
    auto driver = std::make_shared<FakeDriver>();
    driver->gateOpen = false;
    auto output = std::make_unique<QueuedMidiOutput>(std::make_unique<FakePort>(driver), closeWaitMs);
    // With nothing sent there is nothing to be stuck, however small the limit.
    EXPECT_FALSE(output->isStuck(1));
    ASSERT_TRUE(output->send(sysEx(1)));
    ASSERT_TRUE(output->send(sysEx(2)));
    ASSERT_TRUE(driver->waitFor([&] { return driver->sendsInside == 1; }));
    EXPECT_TRUE(Quorvel::Brisk::runMessageLoopUntil([&] { return output->isStuck(50); }, 20000));
    EXPECT_FALSE(output->waitUntilSent(10));

    // The gate is opened further down by this same thread, so a destructor that waited for the
    // send without limit would never return.
    output.reset(); // returns although the driver still holds the send
    {
        const std::lock_guard<std::mutex> guard(driver->lock);
        EXPECT_EQ(driver->sendsInside, 1);
        EXPECT_FALSE(driver->portGone);
    }

    // Should the driver ever return, the abandoned thread ends by itself, sends nothing more, and the port goes.
    driver->open();
    // The port has to be gone before the count is read: from then on no thread can send through
    // it, so message 2 is known to have been dropped and not merely late.
    EXPECT_TRUE(driver->waitFor([&] { return driver->portGone; }));
    const std::lock_guard<std::mutex> guard(driver->lock);
    EXPECT_EQ(driver->taken.size(), 1u);
}

TEST(QueuedMidiOutput, AFullQueueRefusesInsteadOfWaiting)
{
    auto driver = std::make_shared<FakeDriver>();
    driver->gateOpen = false;
    QueuedMidiOutput output(std::make_unique<FakePort>(driver), closeWaitMs);
    std::vector<juce::uint8> big(1000, 0x11);
    const auto message = juce::MidiMessage::createSysExMessage(big.data(), static_cast<int>(big.size()));
    int accepted = 0;
    // The bound of 1000 ends the loop should the queue never refuse. How many fit is left open
    // between 11 and 999, since it also depends on whether the sending thread has already taken
    // the first message out.
    while (output.send(message) && accepted < 1000)
        ++accepted;
    EXPECT_GT(accepted, 10);
    EXPECT_LT(accepted, 1000);
    // Has to come before the wait, which could not succeed while the first message is held at the
    // gate.
    driver->open();
    EXPECT_TRUE(output.waitUntilSent(20000));
}
