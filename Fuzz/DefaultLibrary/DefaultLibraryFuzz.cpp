// The default media library ("res:MediaLibrary.dat"): its folders unpacked
// into an empty library root as the first start does.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>

#include "FuzzFolder.h"
#include "Model/MediaLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::FuzzFolder::Get();
    const std::filesystem::path archive = folder.Write("MediaLibrary.dat", data, size);
    const std::filesystem::path root = folder.Root() / "Library";
    std::filesystem::create_directories(root);
    std::set<int32_t> all;
    for (int32_t n = 0; n < MediaLibrary::kFolderCount; ++n) {
        all.insert(n);
    }
    MediaLibrary::InstallDefaultContent(Path(archive.wstring()), Path(root.wstring()), all);
    return 0;
}
