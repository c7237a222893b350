#include "ZEPHAudioEngine.h"

namespace Quorvel::ZEPH::Standalone
{
namespace
{
std::atomic<ZEPHAudioEngine*> running{nullptr};
} // namespace

ZEPHAudioEngine::ZEPHAudioEngine()
{
    running = this;
}

ZEPHAudioEngine::~ZEPHAudioEngine()
{
    auto* self = this;
    running.compare_exchange_strong(self, nullptr);
}

ZEPHAudioEngine* ZEPHAudioEngine::findRunning()
{
    if (auto* app = dynamic_cast<ZEPHAudioEngine*>(juce::JUCEApplicationBase::getInstance()))
        return app;
    return running.load();
}

void ZEPHAudioEngine::setControllerMidiInput(const juce::String& name)
{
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
