// The stored timecode positions ("TimeCodeLibrary.xml" in the media library
// root), loaded by the time-code library as the start-up does.
#include <cstddef>
#include <cstdint>

#include "FuzzLibraryRoot.h"
#include "Model/TimeCodeLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    folder.Write(TimeCodeLibrary::kFileName, data, size);
    TimeCodeLibrary::Instance()->Load();
    return 0;
}
