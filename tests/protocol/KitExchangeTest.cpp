#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"
#include "support/SysExBytes.h"

#include <devicedata/ZEPHProcessorParameter.h>
#include <protocol/KitStateRetriver.h>
#include <protocol/KitStateSaver.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::KitStateRetriver;
using Quorvel::ZEPH::KitStateSaver;

namespace
{

juce::MidiMessage reply(const std::vector<int>& payload)
{
    return deviceFrame(payload);
}

std::vector<int> kitBytes()
{
    std::vector<int> kit;
    for (int i = 0; i < 74; ++i)
        kit.push_back(i % 100);
    return kit;
}

} // namespace

TEST(KitExchange, ReadDeliversExactlyTheKitBytes)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    std::vector<juce::MemoryBlock> received;
    auto* read = new KitStateRetriver(*harness.processor);
    read->callback = [&](const juce::MemoryBlock& kit)
    {
        received.push_back(kit);
    };
    read->start();

    EXPECT_EQ(sentPayload(harness.takeSentSysEx().at(0)), (std::vector<int>{0x37, 0x00, 0x00}));
    harness.processor->dispatchSysEx(reply({0x00, 0x36, 0x00})); // another command's reply: ignored
    EXPECT_TRUE(received.empty());
    harness.processor->dispatchSysEx(reply(withBytes({0x00, 0x37, 0x00, 0x00}, {})));
    EXPECT_TRUE(received.empty()); // too short to carry a kit, and ends the read
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);

    auto* second = new KitStateRetriver(*harness.processor);
    second->callback = [&](const juce::MemoryBlock& kit)
    {
        received.push_back(kit);
    };
    second->start();
    auto payload = std::vector<int>{0x00, 0x37, 0x00, 0x00};
    const auto kit = kitBytes();
    payload.insert(payload.end(), kit.begin(), kit.end());
    harness.processor->dispatchSysEx(reply(payload));
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].getSize(), 74u);
    EXPECT_EQ(static_cast<juce::uint8>(received[0][73]), 73);
}

TEST(KitExchange, RefusedReadCallsNothing)
{
    RoutingHarness harness;
    bool called = false;
    auto* read = new KitStateRetriver(*harness.processor);
    read->callback = [&](const juce::MemoryBlock&)
    {
        called = true;
    };
    read->start();
    harness.processor->dispatchSysEx(reply({0x01, 0x37, 0x00, 0x00, 0x01, 0x02}));
    EXPECT_FALSE(called);
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
}

TEST(KitExchange, StoreWithoutName)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    int successes = 0;
    auto* saver = new KitStateSaver(*harness.processor, 7, {});
    saver->callback = [&]
    {
        ++successes;
    };
    juce::MemoryBlock kit(74, true);
    kit[0] = 3;
    saver->startWithKit(kit);

    EXPECT_EQ(sentPayload(harness.takeSentSysEx().at(0)), (std::vector<int>{0x11, 0x01, 0x0A}));
    harness.processor->dispatchSysEx(reply({0x00, 0x11}));
    const auto data = sentPayload(harness.takeSentSysEx().at(0));
    ASSERT_EQ(data.size(), 78u);
    EXPECT_EQ(std::vector<int>(data.begin(), data.begin() + 5), (std::vector<int>{0x28, 0x00, 0x07, 0x00, 0x03}));
    harness.processor->dispatchSysEx(reply({0x00, 0x28}));
    harness.processor->dispatchSysEx(reply({0x00, 0x28}));
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(harness.takeSentSysEx().empty());
}

TEST(KitExchange, StoreWithNameWritesTheTextWithCrLf)
{
    const std::pair<juce::String, std::vector<int>> cases[] = {
        {"Kit\nA", {0x28, 0x01, 0x07, 0x00, 0x4B, 0x69, 0x74, 0x0D, 0x0A, 0x41}},
        {juce::String::repeatedString("ab", 20) + "\n", {}}, // cut to 30 characters before the line feed
    };
    for (const auto& [name, expected] : cases)
    {
        RoutingHarness harness;
        int successes = 0;
        auto* saver = new KitStateSaver(*harness.processor, 7, name);
        saver->callback = [&]
        {
            ++successes;
        };
        saver->startWithKit(juce::MemoryBlock(74, true));
        harness.processor->dispatchSysEx(reply({0x00, 0x11}));
        harness.processor->dispatchSysEx(reply({0x00, 0x28}));
        const auto sent = harness.takeSentSysEx();
        const auto nameMessage = sentPayload(sent.back());
        if (!expected.empty())
            EXPECT_EQ(nameMessage, expected);
        else
            EXPECT_EQ(nameMessage.size(), 4u + 30u);
        EXPECT_EQ(successes, 0);
        harness.processor->dispatchSysEx(reply({0x00, 0x28}));
        EXPECT_EQ(successes, 1);
    }
}

TEST(KitExchange, RefusalAtAnyStepEndsTheStore)
{
    for (const auto& refusal : {std::vector<int>{0x01, 0x11}, std::vector<int>{0x02, 0x28}})
    {
        RoutingHarness harness;
        bool called = false;
        auto* saver = new KitStateSaver(*harness.processor, 3, {});
        saver->callback = [&]
        {
            called = true;
        };
        saver->startWithKit(juce::MemoryBlock(74, true));
        if (refusal[1] == 0x28)
            harness.processor->dispatchSysEx(reply({0x00, 0x11}));
        harness.processor->dispatchSysEx(reply(refusal));
        EXPECT_FALSE(called);
        EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
    }
}

TEST(KitExchange, AnAbandonedSaverActsOnNoLaterReply)
{
    RoutingHarness harness;
    bool called = false;
    auto* saver = new KitStateSaver(*harness.processor, 3, {});
    const auto abandoned = saver->abandoned;
    saver->callback = [&]
    {
        called = true;
    };
    saver->startWithKit(juce::MemoryBlock(74, true));
    harness.takeSentSysEx();

    abandoned->store(true);
    harness.processor->dispatchSysEx(reply({0x00, 0x11}));
    EXPECT_TRUE(harness.takeSentSysEx().empty()); // no stale kit goes out
    EXPECT_FALSE(called);
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
}

TEST(KitExchange, KitChangeNoticeReadsAndAppliesTheKit)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    auto kit = zephsim::ZephDrumModel::defaultKit(101);
    kit[68] = 40; // Comp
    harness.device->model().setEditKit(kit);
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::kitChangedNotice(9));

    EXPECT_TRUE(pumpUntil([&] { return harness.processor->findParameter("Comp")->deviceValue() == 40; }, 5000));
    EXPECT_EQ(harness.processor->getCurrentKit(), 9);
    EXPECT_EQ(harness.processor->findParameter("Kick1Level")->deviceValue(), 101);
}

TEST(KitExchange, SelectKitSendsTheNumberAndAwaitsNothing)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    harness.processor->selectKit(12);
    EXPECT_EQ(sentPayload(harness.takeSentSysEx().at(0)), (std::vector<int>{0x33, 0x0C}));
    EXPECT_EQ(harness.processor->getCurrentKit(), 12);
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
}
