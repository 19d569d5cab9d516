// The geometric-correction settings ("GeometricSettings.xml" in the media
// library root), loaded for a few outputs.
#include <cstddef>
#include <cstdint>

#include "Engine/GeometricCorrectionSettings.h"
#include "FuzzLibraryRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    folder.Write(GeometricCorrectionSettings::kFileName, data, size);
    GeometricCorrectionSettings settings;
    settings.Load(8);
    return 0;
}
