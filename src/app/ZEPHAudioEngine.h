#pragma once

#include "StandaloneEngine.h"

namespace Quorvel::ZEPH::Standalone
{

/** Owns the standalone engine; the processor reaches it through findRunning(). */
class ZEPHAudioEngine
{
public:
    ZEPHAudioEngine();
    virtual ~ZEPHAudioEngine();

    /** The running application's engine owner, or the one a headless host created; null when there is none. */
    [[nodiscard]] static ZEPHAudioEngine* findRunning();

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
