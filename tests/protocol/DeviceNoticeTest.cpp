/*
 * Runs a table of raw payloads through DeviceNotice::decode and checks the kind and value that
 * come back. Rows that resemble a notice but break one of its rules must come out as Kind::none
 * with value 0, so that a reply or a cut message is not taken for a change on the device. The
 * payloads are written without the SysEx header and end byte.
 */
#include <protocol/DeviceNotice.h>

#include <gtest/gtest.h>

#include <vector>

using Quorvel::ZEPH::DeviceNotice;
using Kind = DeviceNotice::Kind;

namespace
{
struct Row
{
    const char* what;
    std::vector<int> payload;
    Kind kind;
    int value;
};

juce::MemoryBlock block(const std::vector<int>& bytes)
{
    juce::MemoryBlock data;
    for (const auto b : bytes)
    {
        const auto byte = static_cast<char>(b);
        data.append(&byte, 1);
    }
    return data;
}
} // namespace

TEST(DeviceNotice, DecodesEachNotificationAndNothingElse)
{
    // Tracks come as a bit mask with track 1 in bit 0: 0x20 gives track 12 (0x20 << 6 = 0x800) and
    // 0x02 gives track 1 (0x02 >> 1 = 0x001), together 0x801. The tempo comes as two seven-bit
    // halves: 0x01 * 128 + 0x48 = 200.
    const std::vector<Row> rows{
        {"kit 5", {0x32, 0x05, 0x05}, Kind::kit, 5},
        {"kit with two different numbers", {0x32, 0x05, 0x06}, Kind::none, 0},
        {"kit with one number", {0x32, 0x05}, Kind::none, 0},
        {"pattern 40", {0x34, 0x00, 0x28, 0x28}, Kind::pattern, 40},
        {"pattern with two different numbers", {0x34, 0x00, 0x28, 0x29}, Kind::none, 0},
        {"song edited", {0x34, 0x02, 0x01}, Kind::song, 0},
        {"a short pattern notice that is not the song's", {0x34, 0x03, 0x01}, Kind::none, 0},
        {"tracks 1 and 12", {0x34, 0x01, 0x00, 0x20, 0x02}, Kind::tracks, 0x801},
        {"song mode on", {0x27, 0x00, 0x15, 0x01}, Kind::songMode, 1},
        {"song mode off", {0x27, 0x00, 0x15, 0x00}, Kind::songMode, 0},
        {"tempo 200", {0x27, 0x00, 0x18, 0x01, 0x48}, Kind::tempo, 200},
        {"another global setting", {0x27, 0x00, 0x19, 0x01}, Kind::none, 0},
        {"a reply whose status reads like a kit notice", {0x00, 0x32, 0x05, 0x05}, Kind::none, 0},
        {"an empty payload", {}, Kind::none, 0},
    };
    for (const auto& row : rows)
    {
        const auto notice = DeviceNotice::decode(block(row.payload));
        EXPECT_EQ(notice.kind, row.kind) << row.what;
        EXPECT_EQ(notice.value, row.value) << row.what;
    }
}
