#pragma once

#include <platform/HostHooks.h>
#include <platform/StandaloneEngine.h>

namespace Quorvel::ZEPH::Standalone
{

/** Owns the standalone engine; the processor reaches its controller inputs through the hooks it hands out. */
class ZEPHAudioEngine
{
public:
    ZEPHAudioEngine() = default;
    virtual ~ZEPHAudioEngine() = default;

    /** The controller-input hooks for the processor; they call this owner, which must outlive their use. */
    [[nodiscard]] Platform::HostHooks controllerHooks();

    /** Makes input name the only controller input; an empty name disables them all. */
    void setControllerMidiInput(const juce::String& name);
    /** Whether input name is enabled as a controller input. */
    [[nodiscard]] bool isControllerInputEnabled(const juce::String& name) const;

    /** The engine, once created. */
    std::unique_ptr<Brisk::StandaloneEngine> engine;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHAudioEngine)
};

} // namespace Quorvel::ZEPH::Standalone
