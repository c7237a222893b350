/*
 * Checks that a seed fully decides which faults a ChaosDevice gives a simulated drum machine, and
 * that the faults can be told from its plan. The first tests go through planFor, which lets a
 * ChaosDevice set faults on a device built just for that call and hands back the plan as lines of
 * text. The trace test builds its own device, because it has to look at it both during and after
 * the life of the ChaosDevice. Tests that compare plan lines depend on their wording, so rewording
 * a line means changing the expected text here too.
 */
#include <ChaosDevice.h>
#include <VirtualPortWire.h>

#include <gtest/gtest.h>

#include <set>

using namespace zephsim;

namespace
{
/** What the chaos device chose for a seed, on a device that is not plugged in. */
std::vector<std::string> planFor(std::uint32_t seed, Faults* faults = nullptr)
{
    // Backend and device are new for each call, so nothing one seed has set can leak into the next
    // plan.
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend, "ZEPH Drum", false);
    const ChaosDevice chaos(device, seed);
    // The faults are copied out by value, since the device and its model are gone once this
    // function returns.
    if (faults != nullptr)
        *faults = device.model().getFaults();
    return chaos.plan();
}
} // namespace

TEST(ChaosDevice, TheSameSeedChoosesTheSameFaults)
{
    Faults first, second;
    // Equal plans show only that the descriptions agree, so the next lines compare values in the
    // fault settings as well.
    EXPECT_EQ(planFor(77, &first), planFor(77, &second));
    EXPECT_EQ(first.dropFraction, second.dropFraction);
    EXPECT_EQ(first.refusedPatternBlock, second.refusedPatternBlock);
    EXPECT_EQ(first.refusedCommands, second.refusedCommands);
    // The seed is also handed on as the start of the model's own random draws.
    EXPECT_EQ(first.randomStart, 77u);

    std::set<std::vector<std::string>> plans;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
        plans.insert(planFor(seed));
    // Equal plans collapse in the set. A seed without effect would leave one entry, while a few
    // chance repeats among the twenty are allowed.
    EXPECT_GT(plans.size(), 10u);
}

TEST(ChaosDevice, EveryKindOfFaultIsReachableFromSomeSeed)
{
    // These are fragments of plan lines, free of the drawn numbers: "of replies" finds "drops 0.93
    // % of replies" whatever the percentage.
    const std::vector<std::string> kinds{"late replies",
                                         "garbage between replies",
                                         "knobs turned, unasked messages",
                                         "unplugged and plugged back",
                                         "silent stretches",
                                         "of replies",
                                         "refuses one block of pattern slot",
                                         "refuses every request",
                                         "knobs turned after every",
                                         "knob behaviour sent without its value",
                                         "wrong identity answers",
                                         "silent from request",
                                         "silent from slot",
                                         "answers twice",
                                         "messages back",
                                         "one message at a time",
                                         "modality requests ahead of the writes",
                                         "now and then a write takes",
                                         "comes twice, the copy",
                                         "without storing it",
                                         "plays no other kit",
                                         "kit-changed notice"};
    std::set<std::string> seen;
    bool calmSeed = false;
    // The search ends once each kind and an empty plan have turned up; 1000 seeds is the limit for
    // a kind that never does.
    for (std::uint32_t seed = 0; seed < 1000 && (seen.size() < kinds.size() || !calmSeed); ++seed)
    {
        const auto plan = planFor(seed);
        calmSeed = calmSeed || plan.empty();
        for (const auto& line : plan)
            for (const auto& kind : kinds)
                if (line.find(kind) != std::string::npos)
                    seen.insert(kind);
    }
    for (const auto& kind : kinds)
        EXPECT_EQ(seen.count(kind), 1u) << kind;
    EXPECT_TRUE(calmSeed) << "some seeds should let an upload through untouched";
}

TEST(ChaosDevice, WritesItsSeedAndPlanIntoTheTraceAndLeavesTheDeviceAsItFoundIt)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    // A known latency is set before the faults, so the last check can tell whether it came back.
    device.setLatencyMs(3);
    {
        // The inner scope ends the ChaosDevice before the device, and the checks after it look at
        // what its destructor left behind.
        const ChaosDevice chaos(device, 12345);
        const auto dump = device.trace().dump();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the dump begins with "# ".
        EXPECT_EQ(dump.rfind("# ", 0), 0u) << dump;
        EXPECT_NE(dump.find("chaos seed 12345"), std::string::npos) << dump;
        for (const auto& line : chaos.plan())
            EXPECT_NE(dump.find("chaos: " + line), std::string::npos) << line;
    }
    EXPECT_TRUE(device.isPluggedIn());
    EXPECT_EQ(device.getLatencyMs(), 3);
}

// A seed's plan is a soak's row: faults added later are drawn after the earlier ones, which keep their values.
TEST(ChaosDevice, FaultsAddedLaterLeaveEachSeedsEarlierFaultsAsTheyWere)
{
    // The comparison covers the order of lines and the printed rounding, so an extra draw ahead of
    // an existing one would show up here.
    EXPECT_EQ(planFor(2), (std::vector<std::string>{
                              "drops 0.93 % of replies",
                              "answers a modality request ahead of a pending write, 4.2 % of writes",
                          }));
    EXPECT_EQ(planFor(63), (std::vector<std::string>{
                               "refuses one block of pattern slot 5",
                               "sends 2.1 % of answers twice",
                               "works through one message at a time, 50 ms each",
                               "answers modality requests ahead of the writes it works on",
                               "now and then a write takes 2961 ms, 0.4 % of writes",
                               "the answer to request 11 comes twice, the copy 178 ms after it",
                               "late replies",
                               "garbage between replies",
                           }));
}
