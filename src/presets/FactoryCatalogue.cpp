/*
 * Looks up factory kits and patterns by preset number among the compiled-in resources, compares
 * them with what a slot holds, and words preset lists for people. Kit and pattern lookups both
 * build a resource name and go through resource(), where an unknown name gives an empty block.
 */
#include "FactoryCatalogue.h"

#include <devicedata/PatternPreset.h>
#include <toolkit/SameBytes.h>

#include <ZEPHResources.h>

namespace Quorvel::Products::ZEPH::FactoryCatalogue
{

juce::Array<int> allPresets()
{
    juce::Array<int> numbers;
    for (int n = 1; n <= numPresets; ++n)
        numbers.add(n);
    return numbers;
}

juce::String kitResourceName(int n)
{
    return "_" + juce::String(n) + "_zephdrp";
}

juce::String patternResourceName(int n)
{
    // The pattern's name is the kit's plus "t": 7 gives "_7_zephdrp" and "_7_zephdrpt".
    return kitResourceName(n) + "t";
}

juce::MemoryBlock resource(const juce::String& name)
{
    int size = 0;
    if (const auto* data = ZEPHResources::getNamedResource(name.toRawUTF8(), size))
        return juce::MemoryBlock(data, static_cast<size_t>(size));
    return {};
}

juce::MemoryBlock kit(int n)
{
    return resource(kitResourceName(n));
}

juce::Array<juce::MemoryBlock> patternBlocks(int n)
{
    const auto stream = resource(patternResourceName(n));
    if (stream.isEmpty())
        return {};
    return Quorvel::ZEPH::PatternPreset::toBlocks(stream.getData(), stream.getSize());
}

bool holdsPreset(int n, const juce::MemoryBlock& kitSlot, const juce::Array<juce::MemoryBlock>& patternSlot)
{
    // Missing factory content must count as no match, so the kit has to be non-empty and the
    // pattern complete before the bytes are compared.
    const auto factoryKit = kit(n);
    const auto factoryBlocks = patternBlocks(n);
    return !factoryKit.isEmpty() && factoryBlocks.size() == Quorvel::ZEPH::PatternPreset::numBlocks &&
           Brisk::sameBytes(kitSlot, factoryKit) && Brisk::sameBytes(patternSlot, factoryBlocks);
}

juce::String replaceWarning(const juce::Array<int>& presets)
{
    // The conditional yields a temporary in either case; binding it to a const reference keeps it
    // alive to the end of the function.
    const auto& chosen = presets.isEmpty() ? allPresets() : presets;
    const auto what = chosen.size() == 1 ? "kit and pattern " : "kits and patterns ";
    return juce::String("This replaces ") + what + describe(chosen) + " on the ZEPH Drum. What " +
           (chosen.size() == 1 ? "that slot holds" : "those slots hold") + " now is lost.";
}

juce::String describe(const juce::Array<int>& presets)
{
    juce::StringArray runs;
    for (int i = 0; i < presets.size();)
    {
        int j = i;
        // Extends the run while each number is one more than the last: 1, 2, 3, 7 gives "1 to 3,
        // 7". The list is not sorted first, so 3, 2 stays "3, 2".
        while (j + 1 < presets.size() && presets[j + 1] == presets[j] + 1)
            ++j;
        runs.add(i == j ? juce::String(presets[i]) : juce::String(presets[i]) + " to " + juce::String(presets[j]));
        i = j + 1;
    }
    return runs.joinIntoString(", ");
}

} // namespace Quorvel::Products::ZEPH::FactoryCatalogue
