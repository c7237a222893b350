#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace Quorvel::ZEPH
{

/** One of the drum machine's kit and sequencer settings, bound (for all but one) to a control-change number. */
class ZEPHProcessorParameter final : public juce::AudioProcessorParameter
{
public:
    /** Turns a normalised value into display text. */
    using TextFunction = std::function<juce::String(float)>;
    /** Told of each value set through setValue() (the host's or the panel's, not MIDI's): the parameter's
        identifier and its new normalised value. */
    using ChangeHandler = std::function<void(const juce::String& parameterId, float normalisedValue)>;

    ZEPHProcessorParameter(ChangeHandler changed, juce::String parameterID, juce::String displayName,
                           int controllerNumber, int minimum, int maximum, float defaultValue);

    [[nodiscard]] float getValue() const override { return normalisedValue.load(); }
    void setValue(float newValue) override;
    [[nodiscard]] float getDefaultValue() const override { return defaultValue; }
    [[nodiscard]] juce::String getName(int maximumStringLength) const override;
    [[nodiscard]] juce::String getLabel() const override { return {}; }
    [[nodiscard]] int getNumSteps() const override { return -1; }
    [[nodiscard]] bool isDiscrete() const override { return getNumSteps() > 0; }
    [[nodiscard]] bool isBoolean() const override { return getNumSteps() == 1; }
    [[nodiscard]] juce::String getText(float normalised, int maximumStringLength) const override;
    [[nodiscard]] float getValueForText(const juce::String&) const override { return 0.0f; }

    /** Stores a value that came from MIDI: no echo to the device, no host notification. */
    void storeReceivedValue(float newValue) noexcept;

    /** The integer the device sees for a normalised value. */
    [[nodiscard]] int deviceValueFor(float normalised) const noexcept;
    /** The integer the device sees for the current value. */
    [[nodiscard]] int deviceValue() const noexcept { return deviceValueFor(getValue()); }
    /** The normalised value a controller value stands for. */
    [[nodiscard]] float normalisedForController(int value) const noexcept;

    /** Returns whether the value changed since the last call, and clears the flag. */
    bool takeValueChanged() noexcept { return valueChanged.exchange(false); }

    void setTextFunction(TextFunction function) { textFunction = std::move(function); }

    [[nodiscard]] const juce::String& getParameterID() const noexcept { return parameterID; }
    [[nodiscard]] const juce::String& getDisplayName() const noexcept { return displayName; }
    [[nodiscard]] int getControllerNumber() const noexcept { return controllerNumber; }
    [[nodiscard]] int getMinimum() const noexcept { return minimum; }
    [[nodiscard]] int getMaximum() const noexcept { return maximum; }
    [[nodiscard]] bool isSwing() const noexcept { return swing; }

private:
    const ChangeHandler changeHandler;
    const juce::String parameterID;
    const juce::String displayName;
    const int controllerNumber;
    const int minimum;
    const int maximum;
    const float defaultValue;
    const bool swing;
    TextFunction textFunction;
    std::atomic<float> normalisedValue;
    std::atomic<bool> valueChanged{true};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHProcessorParameter)
};

} // namespace Quorvel::ZEPH
