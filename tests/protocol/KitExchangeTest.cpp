#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"
#include "support/SysExBytes.h"

#include <devicedata/ZEPHProcessorParameter.h>
#include <protocol/KitReader.h>
#include <protocol/KitWrite.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::KitReader;
using Quorvel::ZEPH::KitWrite;
using Quorvel::ZEPH::startRequest;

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
    auto payloadWith = [](std::vector<int> data)
    {
        auto payload = std::vector<int>{0x00, 0x37, 0x00, 0x00};
        payload.insert(payload.end(), data.begin(), data.end());
        return payload;
    };
    const struct
    {
        const char* what;
        std::vector<int> payload;
        bool delivered;
        std::vector<int> data;
    } cases[] = {
        {"no data", payloadWith({}), false, {}},
        {"five bytes, one short of the shortest answer", payloadWith({0x01}), false, {}},
        {"the shortest accepted answer", payloadWith({0x01, 0x02}), true, {0x01, 0x02}},
        {"a whole kit", payloadWith(kitBytes()), true, kitBytes()},
    };
    for (const auto& c : cases)
    {
        RoutingHarness harness;
        harness.takeSentSysEx();
        std::vector<juce::MemoryBlock> received;
        startRequest<KitReader>(*harness.processor, [&](const juce::MemoryBlock& kit) { received.push_back(kit); });

        EXPECT_EQ(sentPayload(harness.takeSentSysEx().at(0)), (std::vector<int>{0x37, 0x00, 0x00})) << c.what;
        harness.processor->dispatchSysEx(reply({0x00, 0x36, 0x00})); // another command's reply: ignored
        EXPECT_EQ(harness.processor->getNumSysExReceivers(), 1) << c.what;
        harness.processor->dispatchSysEx(reply(c.payload));
        EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0) << c.what; // either way the read has ended
        ASSERT_EQ(received.size(), c.delivered ? 1u : 0u) << c.what;
        if (c.delivered)
        {
            std::vector<int> data;
            for (size_t k = 0; k < received[0].getSize(); ++k)
                data.push_back(static_cast<juce::uint8>(received[0][k]));
            EXPECT_EQ(data, c.data) << c.what;
        }
    }
}

TEST(KitExchange, ReadTakesOnlyTheAnswerThatEchoesItsArguments)
{
    // The song's and a pattern block's answers share the read command; only 37 00 00 is the kit's.
    RoutingHarness harness;
    std::vector<juce::MemoryBlock> received;
    startRequest<KitReader>(*harness.processor, [&](const juce::MemoryBlock& kit) { received.push_back(kit); });
    harness.processor->dispatchSysEx(reply({0x00, 0x37, 0x04, 0x00, 0x03, 0x05, 0x01, 0x02, 0x07}));
    harness.processor->dispatchSysEx(reply({0x00, 0x37, 0x03, 0x00, 0x00, 0x02, 0x10, 0x32}));
    harness.processor->dispatchSysEx(reply({0x01, 0x37, 0x04, 0x00})); // the song read's refusal
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 1);

    auto answer = std::vector<int>{0x00, 0x37, 0x00, 0x00};
    const auto kit = kitBytes();
    answer.insert(answer.end(), kit.begin(), kit.end());
    harness.processor->dispatchSysEx(reply(answer));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].getSize(), 74u);
}

TEST(KitExchange, RefusedReadCallsNothing)
{
    RoutingHarness harness;
    bool called = false;
    startRequest<KitReader>(*harness.processor, [&](const juce::MemoryBlock&) { called = true; });
    harness.processor->dispatchSysEx(reply({0x01, 0x37, 0x00, 0x00, 0x01, 0x02}));
    EXPECT_FALSE(called);
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
}

TEST(KitExchange, StoreWithoutName)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    int successes = 0;
    juce::MemoryBlock kit(74, true);
    kit[0] = 3;
    startRequest<KitWrite>(
        *harness.processor, [&] { ++successes; }, 7, juce::String(), kit);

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
        startRequest<KitWrite>(
            *harness.processor, [&] { ++successes; }, 7, name, juce::MemoryBlock(74, true));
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
        startRequest<KitWrite>(
            *harness.processor, [&] { called = true; }, 3, juce::String(), juce::MemoryBlock(74, true));
        if (refusal[1] == 0x28)
            harness.processor->dispatchSysEx(reply({0x00, 0x11}));
        harness.processor->dispatchSysEx(reply(refusal));
        EXPECT_FALSE(called);
        EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
    }
}

TEST(KitExchange, EachStepTakesOnlyTheAnswerItWaitsFor)
{
    // Duplicated and late answers: a second 11 sends no second kit, and a 28 before the kit went out (the
    // answer to an earlier store) is no confirmation of this one.
    for (const juce::String name : {"", "Kit"})
    {
        RoutingHarness harness;
        harness.takeSentSysEx();
        int successes = 0;
        startRequest<KitWrite>(
            *harness.processor, [&] { ++successes; }, 7, name, juce::MemoryBlock(74, true));
        harness.takeSentSysEx();

        harness.processor->dispatchSysEx(reply({0x00, 0x28}));
        EXPECT_EQ(successes, 0) << name;
        EXPECT_TRUE(harness.takeSentSysEx().empty()) << name;

        harness.processor->dispatchSysEx(reply({0x00, 0x11}));
        harness.processor->dispatchSysEx(reply({0x00, 0x11}));
        ASSERT_EQ(harness.takeSentSysEx().size(), 1u) << name; // the kit, once

        harness.processor->dispatchSysEx(reply({0x01, 0x11})); // a refusal of the earlier step: not this one's
        EXPECT_EQ(harness.processor->getNumSysExReceivers(), 1) << name;

        harness.processor->dispatchSysEx(reply({0x00, 0x28}));
        if (name.isNotEmpty())
        {
            EXPECT_EQ(successes, 0) << name;
            harness.processor->dispatchSysEx(reply({0x00, 0x28}));
        }
        EXPECT_EQ(successes, 1) << name;
    }
}

TEST(KitExchange, AnAbandonedSaverActsOnNoLaterReply)
{
    RoutingHarness harness;
    bool called = false;
    const auto abandoned = std::make_shared<std::atomic<bool>>(false);
    startRequest<KitWrite>(
        *harness.processor, [&] { called = true; }, 3, juce::String(), juce::MemoryBlock(74, true), abandoned);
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

TEST(KitExchange, NoticesThatLookLikeRefusalsEndNoExchange)
{
    // Kit 17's and kit 40's change notices (32 11 11, 32 28 28) carry the modality and slot-write commands where a
    // reply has its echo; a notice has no status byte, so they must not read as refusals.
    RoutingHarness harness;
    harness.takeSentSysEx();
    int successes = 0;
    startRequest<KitWrite>(
        *harness.processor, [&] { ++successes; }, 7, juce::String(), juce::MemoryBlock(74, true));
    harness.processor->dispatchSysEx(reply({0x32, 0x11, 0x11}));
    harness.processor->dispatchSysEx(reply({0x00, 0x11}));
    harness.processor->dispatchSysEx(reply({0x32, 0x28, 0x28}));
    harness.processor->dispatchSysEx(reply({0x27, 0x37, 0x00, 0x00, 0x01, 0x02})); // a global notice, 37 second
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 1);
    harness.processor->dispatchSysEx(reply({0x00, 0x28}));
    EXPECT_EQ(successes, 1);

    bool read = false;
    startRequest<KitReader>(*harness.processor, [&](const juce::MemoryBlock&) { read = true; });
    harness.processor->dispatchSysEx(reply({0x34, 0x37, 0x00, 0x00, 0x01, 0x02}));
    EXPECT_FALSE(read);
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 1); // still waiting for its answer
}
