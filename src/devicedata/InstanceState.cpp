/*
 * Converts an instance's state to and from properties of a ValueTree. Binary blocks travel as
 * Base64 text, pattern blocks under numbered names that keep their order, and the float settings
 * through one table shared by both directions. Reading treats the tree as unreliable: numbers are
 * bounded and blocks are decoded before they replace anything.
 */
#include "InstanceState.h"

#include "PatternPreset.h"

#include <toolkit/SafeTreeReader.h>

namespace Quorvel::ZEPH
{
namespace
{
constexpr int patternBlockCount = 13;
// Pairs each property name with its member, so a setting added here is both written and read.
constexpr std::pair<const char*, float InstanceState::*> settings[] = {{"StutterType", &InstanceState::stutterType},
                                                                       {"StutterAmount", &InstanceState::stutterAmount},
                                                                       {"RollType", &InstanceState::rollType},
                                                                       {"Division", &InstanceState::division}};
} // namespace

void InstanceState::writeTo(juce::ValueTree& tree) const
{
    tree.setProperty("KitNumber", kitNumber, nullptr);
    tree.setProperty("PatternNumber", patternNumber, nullptr);
    if (!kitRecord.isEmpty())
        tree.setProperty("KitState", kitRecord.toBase64Encoding(), nullptr);
    for (int i = 0; i < patternBlocks.size(); ++i)
        tree.setProperty("Pattern" + juce::String(i), patternBlocks.getReference(i).toBase64Encoding(), nullptr);
    for (const auto& [property, field] : settings)
        tree.setProperty(property, static_cast<double>(this->*field), nullptr);
}

void InstanceState::readFrom(const juce::ValueTree& tree)
{
    using Reader = Brisk::SafeTreeReader;
    auto number = [&tree](const char* property) -> double
    {
        // Both bounds fit a 32-bit int, whose largest value is 2147483647, so the casts to int
        // below cannot overflow.
        return Reader::number(tree, property, -1.0e9, 1.0e9, -1.0);
    }; // absurd values must still convert safely
    auto block = [&tree](const juce::String& property, juce::MemoryBlock& target)
    {
        // Decoded aside, so text that fails to decode leaves target as it was.
        juce::MemoryBlock decoded;
        if (tree.hasProperty(property) && PatternPreset::decodeBlockText(Reader::text(tree, property, {}), decoded))
            target = std::move(decoded);
    };

    block("KitState", kitRecord);
    // Makes every index valid for getReference below; in a fresh state, a tree with only Pattern0
    // and Pattern12 gives 13 entries, 1 to 11 empty.
    patternBlocks.resize(patternBlockCount);
    for (int i = 0; i < patternBlockCount; ++i)
        block("Pattern" + juce::String(i), patternBlocks.getReference(i));
    kitNumber = tree.hasProperty("KitNumber") ? static_cast<int>(number("KitNumber")) : -1;
    patternNumber = tree.hasProperty("PatternNumber") ? static_cast<int>(number("PatternNumber")) : -1;
    kitName = Reader::text(tree, "KitName", kitName);
    patternName = Reader::text(tree, "PatternName", patternName);
    for (const auto& [property, field] : settings)
        this->*field = static_cast<float>(number(property));
}

} // namespace Quorvel::ZEPH
