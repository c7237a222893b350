#pragma once

#include <juce_core/juce_core.h>

namespace Quorvel::Products::ZEPH
{

/**
    The factory content compiled into the program: kit n ("_n_zephdrp", a 74-byte record) and pattern n
    ("_n_zephdrpt", a pattern preset stream) for n = 1..100, and the check that a slot holds preset n.
*/
namespace FactoryCatalogue
{
/** Number of factory presets, each a kit and a pattern for the slot of the same number. */
inline constexpr int numPresets = 100;

/** The preset numbers 1..100, in order. */
[[nodiscard]] juce::Array<int> allPresets();

/** A list of preset numbers for people: "1 to 100", "37", "1 to 10, 37". */
[[nodiscard]] juce::String describe(const juce::Array<int>& presets);

/** What an upload of presets (all 100 when empty) costs, asked before it starts: "This replaces kits and patterns
    1 to 100 on the ZEPH Drum. What those slots hold now is lost." */
[[nodiscard]] juce::String replaceWarning(const juce::Array<int>& presets);

/** The resource name of factory kit n. */
[[nodiscard]] juce::String kitResourceName(int n);
/** The resource name of factory pattern n. */
[[nodiscard]] juce::String patternResourceName(int n);

/** The bytes of a named resource; empty when the catalogue has no such name. */
[[nodiscard]] juce::MemoryBlock resource(const juce::String& name);

/** Factory kit n; empty when n is not a preset number. */
[[nodiscard]] juce::MemoryBlock kit(int n);
/** The 13 blocks of factory pattern n; empty when n is not a preset number. */
[[nodiscard]] juce::Array<juce::MemoryBlock> patternBlocks(int n);

/** Whether a kit slot and a pattern slot (13 blocks, empty tracks empty) hold factory preset n. */
[[nodiscard]] bool holdsPreset(int n, const juce::MemoryBlock& kitSlot,
                               const juce::Array<juce::MemoryBlock>& patternSlot);
} // namespace FactoryCatalogue

} // namespace Quorvel::Products::ZEPH
