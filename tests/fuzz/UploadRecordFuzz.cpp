// Any bytes as "LastUpload.state": reading must neither crash nor stall, and whatever it accepts must tell its
// story and hold together (nothing both stored and remaining).

#include <presets/UploadRecord.h>
#include <toolkit/SafeTreeReader.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Reader = Quorvel::Brisk::SafeTreeReader;
    const auto record =
        Quorvel::Products::ZEPH::UploadRecord::fromTree(Reader::read(data, size, Reader::Values::plain));
    if (!record.has_value())
        return 0;
    if (record->describe().isEmpty() || record->isEmpty())
        std::abort();
    for (const int n : record->storedPresets)
        if (record->remainingPresets.contains(n))
            std::abort();
    return 0;
}
