/*
 * Wraps the engine's MIDI input switches in callbacks that capture this object and look at the
 * engine on each call, so they can be handed out before an engine exists.
 */
#include "ZEPHAudioEngine.h"

namespace Quorvel::ZEPH::Standalone
{
Platform::HostHooks ZEPHAudioEngine::controllerHooks()
{
    Platform::HostHooks hooks;
    hooks.setControllerMidiInput = [this](const juce::String& name)
    {
        setControllerMidiInput(name);
    };
    hooks.isControllerInputEnabled = [this](const juce::String& name)
    {
        return isControllerInputEnabled(name);
    };
    return hooks;
}

void ZEPHAudioEngine::setControllerMidiInput(const juce::String& name)
{
    // A choice made without an engine is dropped, not kept for later.
    if (engine == nullptr)
        return;
    engine->disableAllMidiInputs();
    engine->enableMidiInput(name);
}

bool ZEPHAudioEngine::isControllerInputEnabled(const juce::String& name) const
{
    return engine != nullptr && engine->isMidiInputEnabled(name);
}

} // namespace Quorvel::ZEPH::Standalone
