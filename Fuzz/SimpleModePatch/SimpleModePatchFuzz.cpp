// A patch of the simple-mode show ("SimpleModeShow/Patch_<n>.xml" in the
// media library root): its cells loaded and their presets applied.
#include <cstddef>
#include <cstdint>

#include "FuzzLibraryRoot.h"
#include "Model/SimpleModePatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    folder.Write(SimpleModePatch::FileNameOf(3), data, size);
    SimpleModePatch patch;
    patch.Init(3, 128);
    patch.Load();
    return 0;
}
