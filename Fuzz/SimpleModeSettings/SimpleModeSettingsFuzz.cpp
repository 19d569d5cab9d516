// The simple-mode show's settings ("SimpleModeShow/Settings.xml" in the
// media library root: keys, DMX and MIDI switches, master values), loaded by
// the show.
#include <cstddef>
#include <cstdint>

#include "FuzzLibraryRoot.h"
#include "Model/SimpleModeShow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    folder.Write(SimpleModeShow::kSettingsFile, data, size);
    SimpleModeShow::Instance()->Load();
    return 0;
}
