#include "FactoryPatterns.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace presetgen
{
namespace
{

// clang-format off
const int streamSizes[101] = { 0,
    237, 311, 284, 246, 318, 425, 305, 296, 459, 436, 238, 346, 229, 228, 339, 553, 298, 376, 267, 321,
    341, 272, 302, 445, 236, 355, 257, 258, 347, 464, 290, 258, 351, 365, 715, 299, 382, 270, 225, 277,
    233, 329, 334, 741, 240, 214, 262, 253, 234, 253, 305, 295, 210, 361, 221, 235, 283, 333, 285, 252,
    232, 233, 313, 271, 346, 296, 298, 240, 225, 312, 298, 293, 246, 273, 255, 315, 304, 260, 227, 343,
    264, 288, 295, 269, 252, 216, 286, 237, 294, 282, 295, 226, 253, 296, 331, 306, 242, 241, 260, 288 };
// clang-format on

// Every preset stream carries the same 100 bytes around the 13 block texts: the type name, the property count,
// and per property its name, value length, marker and terminator, then the child count.
constexpr int streamOverhead = 100;

/** What a block adds to the stream beyond the fixed overhead: its text, and one more byte of length field
    once marker, text and terminator no longer fit in one byte. */
int streamCost(int size)
{
    const int text = base64TextLength(size);
    return text + (text + 2 > 255 ? 1 : 0);
}

enum Block
{
    tom1 = 1,
    tom2,
    rim,
    cowbell,
    ride,
    cymbal,
    kick1,
    kick2,
    snare,
    closedHat,
    openHat,
    clap
};

int laneCount(int block)
{
    switch (block)
    {
    case kick1:
        return 7;
    case kick2:
        return 4;
    case snare:
        return 5;
    default:
        return 3;
    }
}

/** A style: swing, and a 16-step line per instrument. X accent, x hit, g ghost, r and R ratchets (values 3, 5). */
struct Style
{
    const char* name;
    int swing;
    std::map<int, const char*> lines;
};

// clang-format off
const Style styles[] = {
    { "Rock", 50, { { kick1, "x.......x.x....." }, { snare, "....X.......X..." }, { closedHat, "x.x.x.x.x.x.x.x." },
                    { cymbal, "X..............." }, { tom1, "..............x." }, { tom2, "...............x" } } },
    { "Funk", 58, { { kick1, "x..x..x...x..x.." }, { snare, "....X..g.g..X..g" }, { closedHat, "XxxxXxxxXxxxXxxx" },
                    { openHat, ".......x........" }, { kick2, "..........x....." } } },
    { "House", 54, { { kick1, "X...X...X...X..." }, { clap, "....x.......x..." }, { openHat, "..x...x...x...x." },
                     { closedHat, "x.x.x.x.x.x.x.x." }, { rim, ".x......x..x...." } } },
    { "Techno", 50, { { kick1, "X...X...X...X..." }, { closedHat, "..x...x...x...x." }, { rim, "...x..x....x..x." },
                      { clap, "....x.......x..." }, { ride, "x.x.x.x.x.x.x.x." } } },
    { "Hip-Hop", 62, { { kick1, "x......x..x....." }, { snare, "....X.......X..." }, { closedHat, "x.x.x.x.x.x.x.x." },
                       { kick2, ".........x...x.." }, { rim, "...........g...." } } },
    { "Breakbeat", 56, { { kick1, "X.........x....." }, { snare, "....X..g.x..X..." }, { closedHat, "x.x.x.x.x.x.x.x." },
                         { openHat, "..............x." }, { kick2, ".......x......x." } } },
    { "Latin", 52, { { cowbell, "x..x..x...x.x..." }, { rim, "..x..x....x..x.." }, { tom1, "x.....x.x......." },
                     { tom2, "...x.......x..x." }, { kick1, "x..x...x..x....." }, { closedHat, "x.xxx.xxx.xxx.xx" } } },
    { "Electro", 50, { { kick1, "x..x..x...x....." }, { snare, "....X.......X..." }, { closedHat, "xxxxxxxxxxxxxxxx" },
                       { clap, "....x.......x..x" }, { cowbell, "......x.......x." } } },
    { "Reggaeton", 56, { { kick1, "x...x...x...x..." }, { snare, "...x..x....x..x." }, { closedHat, "x.x.x.x.x.x.x.x." },
                         { rim, "...x..x....x..x." } } },
    { "Shuffle", 66, { { kick1, "x.....x...x....." }, { snare, "....X.......X..." }, { ride, "x.xxx.xxx.xxx.xx" },
                       { openHat, "...............x" } } },
    { "Disco", 54, { { kick1, "X...X...X...X..." }, { openHat, "..x...x...x...x." }, { clap, "....x.......x..." },
                     { closedHat, "xxxxxxxxxxxxxxxx" }, { tom1, "..............xx" } } },
    { "Trap", 60, { { kick1, "x......x...x...." }, { clap, "........X......." }, { closedHat, "xxrxxxRxxxrxxxxx" },
                    { kick2, "...x.......x...." }, { snare, "........X......." } } },
    { "Afrobeat", 58, { { kick1, "x...x..x..x....." }, { snare, "..g.X..g.g..X.g." }, { cowbell, "x.x.xx.x.x.xx.x." },
                        { rim, "..x..x..x..x..x." }, { openHat, "......x.......x." } } },
    { "Drum and Bass", 52, { { kick1, "x.........x....." }, { snare, "....X.......X..." }, { closedHat, "x.x.x.x.x.x.x.x." },
                             { ride, "x...x...x...x..." }, { kick2, ".......x........" } } },
    { "Fill", 50, { { snare, "x.x.x.x.xxxxXXXX" }, { tom1, "....xxxx........" }, { tom2, "........xxxx...." },
                    { kick1, "x...x...x...x..." }, { cymbal, "...............X" } } },
    { "Minimal", 50, { { kick1, "X...X...X...X..." }, { rim, "......x.......x." }, { closedHat, "..x.......x....." },
                       { clap, "............x..." } } },
};

const Style waltz{ "Triplet Shuffle", 64, { { kick1, "x.....x....." }, { snare, "...X.....X.." },
                                            { ride, "x.xx.xx.xx.x" }, { closedHat, "..x..x..x..x" } } };
// clang-format on

/** One instrument's part before its lanes are chosen. */
struct Track
{
    int block = 0;
    int covered = 0;              // highest step + 1
    std::vector<int> steps;       // steps that play
    std::vector<int> velocities;  // one per step
    std::map<int, int> values;    // per-step values
    std::vector<int> fillerSteps; // where parameter locks go first
};

int maskBytes(int covered)
{
    return (covered + 6) / 7;
}

Bytes mask(const std::vector<int>& steps, int covered)
{
    Bytes bytes(static_cast<size_t>(maskBytes(covered)), 0);
    for (int step : steps)
        bytes[static_cast<size_t>(step / 7)] |= static_cast<std::uint8_t>(1 << (step % 7));
    return bytes;
}

/** A lane of exactly extra bytes beyond the single byte of an empty lane, or nothing if none fits. */
bool buildLane(int extra, const Track& track, Dice& dice, Bytes& lane)
{
    const int n = track.covered;
    for (int u = 1; u <= maskBytes(n); ++u)
    {
        const int count = extra - 2 * u;
        const int lowest = 7 * (u - 1) + 1, highest = std::min(7 * u, n);
        if (count < 1 || count > highest)
            continue;
        const int m = std::max(lowest, count);
        if (m > highest)
            continue;

        // The lane's last step, then the track's own steps, then any others below it.
        std::vector<int> chosen{m - 1};
        for (int step : track.fillerSteps)
            if (static_cast<int>(chosen.size()) < count && step < m - 1)
                chosen.push_back(step);
        for (int step = 0; static_cast<int>(chosen.size()) < count && step < m - 1; ++step)
            if (std::find(chosen.begin(), chosen.end(), step) == chosen.end())
                chosen.push_back(step);
        std::sort(chosen.begin(), chosen.end());

        std::vector<int> a, b;
        for (size_t i = 0; i < chosen.size(); ++i)
            (i % 3 == 2 ? b : a).push_back(chosen[i]);

        lane = {static_cast<std::uint8_t>(m)};
        const auto maskA = mask(a, m), maskB = mask(b, m);
        lane.insert(lane.end(), maskA.begin(), maskA.end());
        lane.insert(lane.end(), maskB.begin(), maskB.end());
        for (size_t i = 0; i < chosen.size(); ++i)
            lane.push_back(static_cast<std::uint8_t>(dice.between(16, 120)));
        return true;
    }
    return false;
}

/** The track's lanes carrying exactly extra bytes of parameter locks, or nothing if that is impossible. */
bool buildLanes(int extra, const Track& track, Dice& dice, Bytes& lanes)
{
    const int numLanes = laneCount(track.block);
    lanes.clear();
    int remaining = extra;
    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (remaining == 0)
        {
            lanes.push_back(0);
            continue;
        }
        const int lanesLeft = numLanes - lane;
        Bytes bytes;
        bool placed = false;
        // Take as much as one lane can hold while leaving a remainder the other lanes can still carry.
        for (int take = remaining; take >= 3 && !placed; --take)
        {
            const int rest = remaining - take;
            if (rest != 0 && (lanesLeft == 1 || rest < 3))
                continue;
            if (buildLane(take, track, dice, bytes))
            {
                lanes.insert(lanes.end(), bytes.begin(), bytes.end());
                remaining = rest;
                placed = true;
            }
        }
        if (!placed)
            return false;
    }
    return remaining == 0;
}

Bytes encodeTrack(const Track& track, const Bytes& lanes)
{
    if (track.steps.empty())
        return {};
    Bytes block{static_cast<std::uint8_t>(track.covered)};
    const auto played = mask(track.steps, track.covered);
    std::vector<int> valueSteps;
    for (const auto& [step, value] : track.values)
        valueSteps.push_back(step);
    const auto valued = mask(valueSteps, track.covered);
    block.insert(block.end(), played.begin(), played.end());
    block.insert(block.end(), valued.begin(), valued.end());
    for (const auto& [step, value] : track.values)
        block.push_back(static_cast<std::uint8_t>(value));
    for (int velocity : track.velocities)
        block.push_back(static_cast<std::uint8_t>(velocity));
    block.insert(block.end(), lanes.begin(), lanes.end());
    return block;
}

/** Turns a style line, repeated over the pattern's bars with a few variations, into a track. */
Track makeTrack(int block, const std::string& line, int length, Dice& dice)
{
    Track track;
    track.block = block;
    const int lineLength = static_cast<int>(line.size());
    for (int step = 0; step < length; ++step)
    {
        const int bar = step / lineLength;
        char symbol = line[static_cast<size_t>(step % lineLength)];
        // Later bars vary: a ghost note dropped here, an extra hit there.
        if (bar > 0 && symbol == 'g' && dice.chance(40))
            symbol = '.';
        if (bar > 0 && symbol == '.' && (block == snare || block == kick1) && dice.chance(6))
            symbol = 'g';
        if (symbol == '.')
            continue;

        track.steps.push_back(step);
        switch (symbol)
        {
        case 'X':
            track.velocities.push_back(127);
            break;
        case 'g':
            track.velocities.push_back(dice.between(40, 60));
            break;
        default:
            track.velocities.push_back(dice.between(88, 110));
            break;
        }
        if (symbol == 'r' || symbol == 'R')
            track.values[step] = symbol == 'r' ? 3 : 5;
    }
    track.covered = track.steps.empty() ? 0 : track.steps.back() + 1;
    track.fillerSteps = track.steps;
    return track;
}

int lengthOf(int number)
{
    switch (number)
    {
    case 16:
    case 30:
    case 35:
    case 44:
        return 64;
    case 6:
    case 9:
    case 10:
    case 18:
    case 24:
    case 34:
    case 37:
    case 54:
        return 32;
    case 53:
        return 12;
    default:
        return 16;
    }
}

/** Fills the adjustable tracks' lanes so that their texts add up to target; false if no choice reaches it. */
bool fit(std::vector<Track>& tracks, int target, Dice& dice, std::array<Bytes, 13>& blocks)
{
    struct Option
    {
        int extra, text;
    };
    std::vector<std::vector<Option>> options(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto base = static_cast<int>(encodeTrack(tracks[i], {}).size()) + laneCount(tracks[i].block);
        const int most = laneCount(tracks[i].block) * (2 * maskBytes(tracks[i].covered) + tracks[i].covered);
        Dice probe(1);
        Bytes lanes;
        for (int extra = 0; extra <= most; ++extra)
            if (extra == 0 || buildLanes(extra, tracks[i], probe, lanes))
                options[i].push_back({extra, streamCost(base + extra)});
    }

    // Reachable text totals, track by track, remembering the first (smallest) extra that reached each.
    std::vector<std::vector<int>> choice(tracks.size() + 1, std::vector<int>(static_cast<size_t>(target + 1), -1));
    choice[0][0] = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        for (int sum = 0; sum <= target; ++sum)
            if (choice[i][static_cast<size_t>(sum)] >= 0)
                for (const auto& option : options[i])
                    if (sum + option.text <= target && choice[i + 1][static_cast<size_t>(sum + option.text)] < 0)
                        choice[i + 1][static_cast<size_t>(sum + option.text)] = option.extra + 1; // +1: 0 is "unset"

    if (choice[tracks.size()][static_cast<size_t>(target)] < 0)
        return false;

    int sum = target;
    for (size_t i = tracks.size(); i-- > 0;)
    {
        const int extra = choice[i + 1][static_cast<size_t>(sum)] - 1;
        Bytes lanes;
        if (!buildLanes(extra, tracks[i], dice, lanes) && extra != 0)
            throw std::logic_error("lane plan cannot be built");
        if (extra == 0)
            lanes.assign(static_cast<size_t>(laneCount(tracks[i].block)), 0);
        blocks[static_cast<size_t>(tracks[i].block)] = encodeTrack(tracks[i], lanes);
        sum -= streamCost(static_cast<int>(blocks[static_cast<size_t>(tracks[i].block)].size()));
    }
    return sum == 0;
}

// The least essential parts go first when a pattern must be smaller, and come in when it must be larger.
const int dropOrder[] = {cymbal, tom2, ride, cowbell, tom1, kick2, openHat, rim, clap, closedHat, snare};
const int addOrder[] = {ride, rim, openHat, tom1, tom2, cowbell, kick2, clap, cymbal, snare, closedHat};
const char* const extraLines[] = {"x.x.x.x.x.x.x.x.", "..x...x...x...x.", "x..x..x..x..x..x", "x...x...x...x..."};

} // namespace

int base64TextLength(int size)
{
    return static_cast<int>(std::to_string(size).size()) + 1 + (size * 8 + 5) / 6;
}

int patternStreamSize(int number)
{
    return streamSizes[number];
}

FactoryPattern factoryPattern(int number)
{
    FactoryPattern pattern;
    Dice dice(static_cast<std::uint32_t>(number) * 104729u);

    const int length = lengthOf(number);
    const Style& style = length == 12   ? waltz
                         : number == 1  ? styles[2] // House
                         : number == 78 ? styles[6] // Latin
                                        : styles[static_cast<size_t>(number - 1) % std::size(styles)];
    pattern.info = {style.name, length, number == 1 ? 50 : std::clamp(style.swing + dice.between(-2, 2), 50, 70)};
    pattern.blocks[0] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(pattern.info.swing)};

    std::array<bool, 13> fixed{};
    if (number == 1)
    {
        pattern.blocks[kick1] = {0x0D, 0x11, 0x22, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0, 0, 0, 0, 0};
        pattern.blocks[closedHat] = {0x0F, 0x44, 0x08, 0x01, 0x00, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0};
        for (int block : {cowbell, ride, cymbal, kick2, snare, kick1, closedHat})
            fixed[static_cast<size_t>(block)] = true;
    }
    if (number == 78)
    {
        // The one factory track whose value mask names steps its step mask does not: its velocities follow
        // the union of both masks.
        pattern.blocks[cowbell] = {0x0E, 0x01, 0x00, 0x22, 0x44, 0x03, 0x03, 0x03, 0x03,
                                   0x64, 0x50, 0x50, 0x50, 0x50, 0x00, 0x00, 0x00};
        fixed[cowbell] = true;
    }

    std::vector<Track> tracks;
    for (const auto& [block, line] : style.lines)
        if (!fixed[static_cast<size_t>(block)])
            tracks.push_back(makeTrack(block, line, length, dice));
    if (number == 1)
        tracks.push_back(makeTrack(tom1, "..............x.", length, dice));

    int fixedText = 0;
    for (size_t block = 0; block < 13; ++block)
        if (block == 0 || fixed[block])
            fixedText += streamCost(static_cast<int>(pattern.blocks[block].size()));

    const auto emptyText = [&]
    {
        int free = 0;
        for (int block = 1; block <= 12; ++block)
            if (!fixed[static_cast<size_t>(block)])
                free += 1;
        return (free - static_cast<int>(tracks.size())) * streamCost(0);
    };

    size_t nextExtra = 0;
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        const int target = streamSizes[number] - streamOverhead - fixedText - emptyText();
        auto blocks = pattern.blocks;
        if (target >= 0 && fit(tracks, target, dice, blocks))
        {
            pattern.blocks = blocks;
            return pattern;
        }

        // Too small to reach the size: bring in another part. Too large: let the least essential part go.
        int smallest = 0;
        for (const auto& track : tracks)
            smallest += streamCost(static_cast<int>(encodeTrack(track, {}).size()) + laneCount(track.block));
        // With little room above the bare parts, lane data cannot fill the odd few bytes: drop a part instead.
        if (target < 0 || smallest > target - 12)
        {
            for (int block : dropOrder)
            {
                const auto found =
                    std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.block == block; });
                if (found != tracks.end())
                {
                    tracks.erase(found);
                    break;
                }
            }
        }
        else
        {
            for (int block : addOrder)
            {
                const bool used =
                    fixed[static_cast<size_t>(block)] ||
                    std::any_of(tracks.begin(), tracks.end(), [&](const Track& t) { return t.block == block; });
                if (!used)
                {
                    tracks.push_back(makeTrack(block, extraLines[nextExtra++ % std::size(extraLines)], length, dice));
                    break;
                }
            }
        }
    }
    throw std::runtime_error("factory pattern " + std::to_string(number) + " cannot reach its size");
}

} // namespace presetgen
