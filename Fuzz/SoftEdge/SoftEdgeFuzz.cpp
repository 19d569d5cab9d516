// The soft-edge settings ("CustomSoftEdgeSettings.xml" in the media library
// root), loaded for a few outputs.
#include <cstddef>
#include <cstdint>

#include "Engine/CustomSoftEdgeSettings.h"
#include "FuzzLibraryRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    folder.Write(CustomSoftEdgeSettings::kFileName, data, size);
    CustomSoftEdgeSettings settings;
    settings.Load(8);
    return 0;
}
