/*
 * Feeds byte sequences to a SysExJoiner one byte at a time and compares the messages it completes
 * with those expected. The helper takes the joiner by reference, so a message left half joined by
 * one call is still pending in the next, which the reset test relies on.
 */
#include <platform/SysExJoiner.h>

#include <gtest/gtest.h>

#include <string>

using Quorvel::Platform::SysExJoiner;

namespace
{

using Bytes = std::vector<juce::uint8>;

/** Every message the joiner ends, fed the pieces one after another (a driver's buffers). */
std::vector<Bytes> joined(const std::vector<Bytes>& pieces, SysExJoiner& joiner)
{
    std::vector<Bytes> messages;
    for (const auto& piece : pieces)
        for (auto byte : piece)
            if (joiner.add(byte))
                messages.push_back(joiner.message());
    return messages;
}

} // namespace

TEST(SysExJoiner, JoinsAMessageAcrossBuffersAndDropsWhatCannotBeOne)
{
    const Bytes whole{0xF0, 0x00, 0x20, 0x6B, 0xF7};
    const struct
    {
        const char* what;
        std::vector<Bytes> pieces;
        std::vector<Bytes> expected;
    } cases[] = {
        {"one buffer", {whole}, {whole}},
        {"split over three buffers", {{0xF0, 0x00}, {0x20}, {0x6B, 0xF7}}, {whole}},
        {"two in one buffer", {{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}}, {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}},
        {"a clock byte inside is passed over", {{0xF0, 0x00, 0xF8, 0x20, 0x6B, 0xFE, 0xF7}}, {whole}},
        {"an F0 starts again", {{0xF0, 0x55, 0x55}, whole}, {whole}},
        {"a status byte inside drops it", {{0xF0, 0x00, 0x90, 0x20, 0xF7}}, {}},
        {"bytes before any F0", {{0x00, 0x20, 0xF7}, whole}, {whole}},
        {"an F7 alone", {{0xF7}}, {}},
    };
    // A fresh joiner for each case keeps bytes left pending by one case out of the next.
    for (const auto& c : cases)
    {
        SysExJoiner joiner;
        EXPECT_EQ(joined(c.pieces, joiner), c.expected) << c.what;
    }
}

TEST(SysExJoiner, AResetDropsTheHalfJoinedMessage)
{
    SysExJoiner joiner;
    EXPECT_TRUE(joined({{0xF0, 0x00, 0x20}}, joiner).empty());
    joiner.reset();
    // Without the reset these two bytes would complete F0 00 20 6B F7; after it they follow no F0
    // and give nothing.
    EXPECT_TRUE(joined({{0x6B, 0xF7}}, joiner).empty());
    EXPECT_EQ(joined({{0xF0, 0x01, 0xF7}}, joiner), std::vector<Bytes>({{0xF0, 0x01, 0xF7}}));
}

TEST(SysExJoiner, AMessageLongerThanAnyTheDeviceSendsIsDropped)
{
    SysExJoiner joiner;
    // With the F7 added this comes to longest + 1 bytes, while the second message comes to exactly
    // longest, so the limit itself is still accepted.
    Bytes tooLong(SysExJoiner::longest, 0x11);
    tooLong.front() = 0xF0;
    tooLong.push_back(0xF7);
    Bytes longest(SysExJoiner::longest - 1, 0x11);
    longest.front() = 0xF0;
    longest.push_back(0xF7);
    EXPECT_TRUE(joined({tooLong}, joiner).empty());
    EXPECT_EQ(joined({longest}, joiner), std::vector<Bytes>({longest}));
}
