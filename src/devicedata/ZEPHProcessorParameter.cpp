/*
 * Keeps a parameter's normalised value in an atomic and converts it to and from the device's
 * integers. Both ways of storing a value raise the changed flag, but only setValue() calls the
 * change handler.
 */
#include "ZEPHProcessorParameter.h"

namespace Quorvel::ZEPH
{

// swing compares the member parameterID, which is declared and so set before it, because id has
// already been moved from.
ZEPHProcessorParameter::ZEPHProcessorParameter(ChangeHandler changed, juce::String id, juce::String name,
                                               int controller, int minimumValue, int maximumValue, float defaultNormal)
    : changeHandler(std::move(changed))
    , parameterID(std::move(id))
    , displayName(std::move(name))
    , controllerNumber(controller)
    , minimum(minimumValue)
    , maximum(maximumValue)
    , defaultValue(defaultNormal)
    , swing(parameterID == "Swing")
    , normalisedValue(defaultNormal)
{
}

void ZEPHProcessorParameter::setValue(float newValue)
{
    // The value goes in before the flag, so whoever takes the flag and then reads gets this value
    // or a newer one.
    normalisedValue.exchange(newValue);
    valueChanged.exchange(true);
    if (changeHandler)
        changeHandler(parameterID, newValue);
}

juce::String ZEPHProcessorParameter::getName(int) const
{
    return displayName;
}

juce::String ZEPHProcessorParameter::getText(float normalised, int) const
{
    if (textFunction)
        return textFunction(normalised);
    return juce::String(static_cast<int>(std::floor(static_cast<float>(maximum - minimum) * normalised) + minimum));
}

void ZEPHProcessorParameter::storeReceivedValue(float newValue) noexcept
{
    normalisedValue.exchange(newValue);
    valueChanged.exchange(true);
}

int ZEPHProcessorParameter::deviceValueFor(float normalised) const noexcept
{
    if (swing)
        return static_cast<int>(20.0f * normalised + 50.0f);
    // The fraction is cut, not rounded: 0.5 over 0..127 gives 63.
    return static_cast<int>(static_cast<float>(maximum - minimum) * normalised + static_cast<float>(minimum));
}

// maximum must differ from minimum, as their difference is the divisor. Swing 60 gives 10 / 20 =
// 0.5.
float ZEPHProcessorParameter::normalisedForController(int value) const noexcept
{
    return static_cast<float>(value - minimum) / static_cast<float>(maximum - minimum);
}

} // namespace Quorvel::ZEPH
