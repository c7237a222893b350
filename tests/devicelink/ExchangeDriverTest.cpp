// The one driver of every exchange: in order, one at a time, stopped where it stands, each ended once.

#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"
#include "support/SysExBytes.h"

#include <protocol/KitWrite.h>
#include <protocol/StateRead.h>
#include <protocol/Timeouts.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::KitReader;
using Quorvel::ZEPH::KitWrite;

namespace
{

/** The commands of what the processor sent, once at least atLeast messages have gone. */
std::vector<int> sentCommands(RoutingHarness& harness, size_t atLeast = 1)
{
    std::vector<int> commands;
    for (const auto& message : harness.takeSentSysEx(atLeast))
        commands.push_back(sentPayload(message).at(0));
    return commands;
}

} // namespace

TEST(ExchangeDriver, ExchangesRunOneAtATimeInTheOrderTheyCame)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    auto& driver = harness.processor->getExchangeDriver();
    std::vector<std::string> ended;
    std::mutex endedLock;
    auto note = [&](const char* what)
    {
        return [&, what](auto&)
        {
            const std::lock_guard<std::mutex> guard(endedLock);
            ended.emplace_back(what);
        };
    };
    driver.submit<KitWrite>(std::make_unique<KitWrite>(3, juce::String(), juce::MemoryBlock(74, true)), note("write"));
    driver.submit<KitReader>(std::make_unique<KitReader>(), note("read"));

    EXPECT_EQ(sentCommands(harness), (std::vector<int>{0x11}));
    pumpFor(50);
    EXPECT_TRUE(harness.takeSentSysEx().empty()) << "the read went out while the write was under way";
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11}));
    EXPECT_EQ(sentCommands(harness), (std::vector<int>{0x28}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x28}));
    EXPECT_EQ(sentCommands(harness), (std::vector<int>{0x37}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x37, 0x00, 0x00, 0x01, 0x02}));
    ASSERT_TRUE(harness.waitUntilIdle());
    EXPECT_EQ(ended, (std::vector<std::string>{"write", "read"}));
}

// A stopped exchange ends where it stands: the answer that comes after acts on nothing, and the next one starts.
TEST(ExchangeDriver, AStoppedExchangeActsOnNoLaterAnswer)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    auto& driver = harness.processor->getExchangeDriver();
    std::atomic<int> writes{0}, succeeded{0}, reads{0};
    const auto write =
        driver.submit<KitWrite>(std::make_unique<KitWrite>(3, juce::String(), juce::MemoryBlock(74, true)),
                                [&](KitWrite& finished)
                                {
                                    ++writes;
                                    succeeded += finished.hasSucceeded() ? 1 : 0;
                                });
    const auto read = driver.submit<KitReader>(std::make_unique<KitReader>(), [&](KitReader&) { ++reads; });
    const auto queued = driver.submit<KitReader>(std::make_unique<KitReader>(), [&](KitReader&) { ++reads; });
    EXPECT_EQ(sentCommands(harness), (std::vector<int>{0x11}));

    driver.stop(queued); // never starts
    driver.stop(write);
    ASSERT_TRUE(driver.waitUntilEnded(write, 5000));
    EXPECT_FALSE(driver.isPending(queued));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11})); // the stopped write's answer
    EXPECT_EQ(sentCommands(harness), (std::vector<int>{0x37})) << "no stale kit goes out; the read starts";
    driver.stop(read);
    ASSERT_TRUE(harness.waitUntilIdle());

    EXPECT_EQ(writes.load(), 1);
    EXPECT_EQ(succeeded.load(), 0);
    EXPECT_EQ(reads.load(), 2);
    driver.stop(write); // long ended: nothing happens
    EXPECT_TRUE(harness.takeSentSysEx().empty());
}

TEST(ExchangeDriver, ClosingDropsWhatWaitsWithoutItsReport)
{
    RoutingHarness harness;
    auto& driver = harness.processor->getExchangeDriver();
    std::atomic<int> ended{0};
    driver.submit<KitReader>(std::make_unique<KitReader>(), [&](KitReader&) { ++ended; });
    driver.submit<KitReader>(std::make_unique<KitReader>(), [&](KitReader&) { ++ended; });
    driver.close();
    EXPECT_TRUE(driver.isIdle());
    EXPECT_EQ(ended.load(), 0);
}

// A request whose message the link drops (its ports are closed) can get no answer: it ends at once rather than
// holding every exchange behind it for its whole clock.
TEST(ExchangeDriver, ARequestThatCannotBeSentEndsAtOnce)
{
    RoutingHarness harness;
    harness.processor->closeOutputPort();
    auto& driver = harness.processor->getExchangeDriver();
    std::atomic<int> succeeded{0};
    const auto read = driver.submit<KitReader>(std::make_unique<KitReader>(),
                                               [&](KitReader& finished) { succeeded += finished.hasSucceeded(); });
    // Well inside the read's own bound of Timeouts::exchangeMs.
    EXPECT_TRUE(driver.waitUntilEnded(read, Quorvel::ZEPH::Timeouts::exchangeMs / 2));
    EXPECT_EQ(succeeded.load(), 0);
}
