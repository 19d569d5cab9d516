// The soft-edge settings ("CustomSoftEdgeSettings.xml" in the media library
// root), loaded for a few outputs.
#include <cstddef>
#include <cstdint>

#include "Engine/CustomSoftEdgeSettings.h"
#include "FuzzLibraryRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZelFuzz::LoadProjectorGridSettings<CustomSoftEdgeSettings>(data, size);
    return 0;
}
