// Any bytes as a saved Settings.xml and as the saved state: reading must neither crash, stall nor take a value of
// the wrong kind.

#include "FuzzRuntime.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/VirtualMidiPortBackend.h>
#include <toolkit/SafeTreeReader.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kitrestore::Fuzzing::startJuceRuntime();
    Quorvel::Platform::VirtualMidiPortBackend ports;
    Quorvel::Products::ZEPH::ZEPHDrum processor(ports);

    using Reader = Quorvel::Brisk::SafeTreeReader;
    const auto settings = Reader::read(data, size, Reader::Values::plain);
    if (settings.isValid())
        processor.readCommonSettings(settings);

    processor.setStateInformation(data, static_cast<int>(size));
    return 0;
}
