/*
 * Checks how QueueAsyncUpdater carries calls to the message thread, at once or later, in order and
 * up to its capacity. The test bodies run on the message thread themselves, so calls posted by
 * workers wait until pumpUntil lets the message loop run. Each worker is joined before that, which
 * makes the queue hold its whole load at once.
 */
#include "support/MessagePump.h"

#include <toolkit/QueueAsyncUpdater.h>

#include <gtest/gtest.h>

#include <thread>

using Kitrestore::Testing::pumpUntil;
using Quorvel::Brisk::QueueAsyncUpdater;

TEST(QueueAsyncUpdater, CallFromMessageThreadRunsBeforePostReturns)
{
    QueueAsyncUpdater queue;
    bool ran = false;
    queue.post([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(QueueAsyncUpdater, DeferredCallFromMessageThreadRunsLater)
{
    QueueAsyncUpdater queue;
    bool ran = false;
    queue.postDeferred([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(pumpUntil([&] { return ran; }));
}

TEST(QueueAsyncUpdater, CallsFromOneWorkerRunOnMessageThreadInOrder)
{
    QueueAsyncUpdater queue;
    std::vector<int> order;
    // Atomic because a call run on the wrong thread would set it from the worker.
    std::atomic<bool> offMessageThread{false};

    std::thread worker(
        [&]
        {
            for (int i = 0; i < 500; ++i)
                queue.post(
                    [&, i]
                    {
                        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                            offMessageThread = true;
                        order.push_back(i);
                    });
        });
    worker.join();

    // Must be an ASSERT: with fewer than 500 entries the loop below would read past the end of the
    // vector.
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 500; }));
    EXPECT_FALSE(offMessageThread.load());
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(QueueAsyncUpdater, CallBeyondCapacityIsDroppedWhileMessageThreadIsBlocked)
{
    QueueAsyncUpdater queue;
    int count = 0;
    bool lastRan = false;

    // The message thread does not run while this test body holds it, so nothing is drained meanwhile.
    std::thread worker(
        [&]
        {
            for (size_t i = 0; i < QueueAsyncUpdater::capacity; ++i)
                queue.post([&] { ++count; });
            queue.post([&] { lastRan = true; });
        });
    worker.join();

    ASSERT_TRUE(pumpUntil([&] { return count == static_cast<int>(QueueAsyncUpdater::capacity); }));
    // The count is already full here, so pump a little longer to give a call that was wrongly kept
    // the chance to show itself.
    Kitrestore::Testing::pumpFor(50);
    EXPECT_FALSE(lastRan);
    EXPECT_EQ(count, static_cast<int>(QueueAsyncUpdater::capacity));

    // Once drained, the queue takes calls again.
    std::thread again([&] { queue.post([&] { lastRan = true; }); });
    again.join();
    EXPECT_TRUE(pumpUntil([&] { return lastRan; }));
}

TEST(QueueAsyncUpdater, ManyProducersLoseNothingBelowCapacity)
{
    QueueAsyncUpdater queue;
    std::atomic<int> count{0};
    std::vector<std::thread> producers;
    // Four threads with 1000 calls each make the 4000 awaited below; nothing is drained before the
    // joins, so the total has to stay within the capacity.
    for (int t = 0; t < 4; ++t)
        producers.emplace_back(
            [&]
            {
                for (int i = 0; i < 1000; ++i)
                    queue.post([&] { ++count; });
            });
    for (auto& producer : producers)
        producer.join();
    EXPECT_TRUE(pumpUntil([&] { return count.load() == 4000; }));
}
