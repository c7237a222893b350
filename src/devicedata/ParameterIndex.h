#pragma once

#include "ZEPHProcessorParameter.h"

#include <map>

namespace Quorvel::ZEPH
{

/** The device's parameters by identifier and by controller number. Built once, read-only afterwards; it finds
    the parameters, JUCE's processor owns them. */
class ParameterIndex
{
public:
    /** Adds a parameter to both indexes (to the controller's only when it has one). */
    void add(ZEPHProcessorParameter& parameter)
    {
        byId[parameter.getParameterID()] = &parameter;
        if (parameter.getControllerNumber() >= 0)
            byController[parameter.getControllerNumber()] = &parameter;
    }

    /** The parameter with this identifier; null when absent. */
    [[nodiscard]] ZEPHProcessorParameter* find(const juce::String& parameterId) const
    {
        const auto found = byId.find(parameterId);
        return found != byId.end() ? found->second : nullptr;
    }

    /** The parameter on this controller number; null when absent. */
    [[nodiscard]] ZEPHProcessorParameter* findByController(int controllerNumber) const
    {
        const auto found = byController.find(controllerNumber);
        return found != byController.end() ? found->second : nullptr;
    }

private:
    std::map<juce::String, ZEPHProcessorParameter*> byId;
    std::map<int, ZEPHProcessorParameter*> byController;
};

} // namespace Quorvel::ZEPH
