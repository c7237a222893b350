// The hub's exchanges with the device besides the upload: the probe, the settings read and write, the name read.
// Each is a sequence handed to the exchange driver, with what to do with its outcome.

#include "ZEPHAudioProcessor.h"

#include <protocol/GlobalSettingWrite.h>
#include <protocol/GlobalSettingsReader.h>
#include <protocol/IdentityProbe.h>
#include <protocol/NameReader.h>

namespace Quorvel::ZEPH
{

void ZEPHAudioProcessor::readGlobalSettings()
{
    setBusy(true, "GETTING CONFIG", 0.0f);
    exchangeDriver->submit<GlobalSettingsReader>(std::make_unique<GlobalSettingsReader>(),
                                                 [this](GlobalSettingsReader& read)
                                                 {
                                                     if (read.hasSucceeded())
                                                     {
                                                         globalSettings.take(read.getValues());
                                                         panelFlags.settingsChanged = true;
                                                     }
                                                     setBusy(false, {}, 0.0f);
                                                 });
}

void ZEPHAudioProcessor::readNames(int kind, const juce::String& statusText,
                                   std::function<void(const juce::StringArray&)> done)
{
    auto read = std::make_unique<NameReader>(kind, [this, statusText](int slot)
                                             { setBusy(true, statusText, static_cast<float>(slot) / 100.0f); });
    exchangeDriver->submit<NameReader>(std::move(read),
                                       [this, then = std::move(done)](NameReader& finished)
                                       {
                                           // Not busy any more by the time the names are handed on.
                                           setBusy(false, {}, 0.0f);
                                           if (finished.hasSucceeded() && then)
                                               then(finished.getNames());
                                       });
}

void ZEPHAudioProcessor::saveGlobalSetting(int setting, int value, bool wide)
{
    exchangeDriver->submit(std::make_unique<GlobalSettingWrite>(setting, value, wide));
}

void ZEPHAudioProcessor::startProbe()
{
    probeTicket = exchangeDriver->submit<IdentityProbe>(std::make_unique<IdentityProbe>(probePeriodMs.load()),
                                                        [this](IdentityProbe& probe)
                                                        {
                                                            if (!probe.hasSucceeded())
                                                                return;
                                                            // The flag goes up last: the poll announces an identified
                                                            // device as soon as it is not busy, and the settings read
                                                            // that makes it busy must already be queued by then.
                                                            deviceIdentified(probe.getIdentity());
                                                            readGlobalSettings();
                                                            setDeviceIdentified(true);
                                                            pollSoon();
                                                        });
}

bool ZEPHAudioProcessor::isProbing() const
{
    const auto ticket = probeTicket.load();
    return ticket != 0 && exchangeDriver->isPending(ticket);
}

} // namespace Quorvel::ZEPH
