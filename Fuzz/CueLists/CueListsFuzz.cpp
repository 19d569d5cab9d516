// The cue lists of the media library ("CueLists.xml"), loaded into a fresh
// set as the show does.
#include <cstddef>
#include <cstdint>

#include "Engine/CueList/CueListService.h"
#include "FuzzLibraryRoot.h"
#include "Model/CueListSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    folder.Write(CueListService::kFileName, data, size);
    CueListSet set;
    CueListService::Load(set);
    return 0;
}
