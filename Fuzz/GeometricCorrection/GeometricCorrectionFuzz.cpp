// The geometric-correction settings ("GeometricSettings.xml" in the media
// library root), loaded for a few outputs.
#include <cstddef>
#include <cstdint>

#include "Engine/GeometricCorrectionSettings.h"
#include "FuzzLibraryRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZelFuzz::LoadProjectorGridSettings<GeometricCorrectionSettings>(data, size);
    return 0;
}
