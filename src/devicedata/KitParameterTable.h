#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace Quorvel::ZEPH
{

/** How a parameter's value is shown. */
enum class ParameterText
{
    number,
    steps,
    onOff,
    roll,
    oneBased9,
    oneBased11
};

/** One row of the drum machine's parameter table. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    int controller;
    int minimum;
    int maximum;
    float defaultValue;
    ParameterText text;
};

/** Number of parameters the drum processor holds. */
inline constexpr int numKitParameters = 66;

/** The parameters in creation order (index = position in the processor's parameter list). */
[[nodiscard]] const std::array<ParameterSpec, numKitParameters>& kitParameterTable();

/** The display text of a normalised value for the given text kind; empty for ParameterText::number. */
[[nodiscard]] juce::String parameterText(ParameterText kind, float normalised);

} // namespace Quorvel::ZEPH
