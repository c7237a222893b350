#pragma once

// Makes a simulated ZEPH Drum misbehave at random, the same way for the same seed: the seed chooses which kinds of
// fault the device shows and how often, and a thread of its own then plays them out while the host works. Every
// fault the simulator knows is reachable from some seed; each one is written into the wire trace as it happens.

#include "SimulatedZephDrum.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zephsim
{

class ChaosDevice
{
public:
    /** Chooses the faults from seed, sets them on device and starts playing them out. */
    ChaosDevice(SimulatedZephDrum& device, std::uint32_t seed);
    /** Stops; the device is left plugged in, audible and as prompt as before. */
    ~ChaosDevice();

    /** What the seed chose, one fault kind a line; empty for a calm seed. */
    [[nodiscard]] const std::vector<std::string>& plan() const noexcept { return chosen; }

private:
    /** The kinds of fault played out over time rather than set once on the model. */
    enum class Event
    {
        lateReplies,
        garbage,
        notices,
        unplugging,
        silence
    };

    void chooseModelFaults(Faults& faults);
    void run();
    void play(Event event);
    /** Waits for ms unless stopped first; false once stopped. */
    bool pause(int ms);
    [[nodiscard]] int between(int low, int high);
    [[nodiscard]] bool chance(double probability);

    template <typename Items>
    [[nodiscard]] auto pick(const Items& items)
    {
        return items[static_cast<size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }

    /** A DIN MIDI cable's bytes a second. */
    static constexpr int dinBytesPerSecond = 3125;

    /** How the device works through messages, as the seed chose. */
    struct Work
    {
        int perMessageMs = 0;
        bool modalityAhead = false;
        double slowWriteFraction = 0.0;
        int slowWriteMs = 0;
    };

    /** One answer that comes twice: to which request (counted from the start), and the copy's gap. */
    struct Doubled
    {
        int request = 0;
        int gapMs = 0;
    };

    /** The kit faults: memory protect, slow loading, slots that cannot be selected, the knob turned, an unsaved edit
        and one kit in every slot. Drawn from a generator of their own, so that every seed keeps the plan it had
        before they came. */
    void chooseKitFaults(Faults& faults, std::uint32_t seed);

    SimulatedZephDrum& device;
    std::mt19937 random;
    bool sameKitEverywhere = false, unsavedEdit = false;
    bool slowLink = false;
    Work work;
    Doubled doubled;
    std::vector<Event> events;
    std::vector<std::string> chosen;

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread worker;
};

} // namespace zephsim
