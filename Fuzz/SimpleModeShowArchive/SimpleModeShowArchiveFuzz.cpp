// The program's default simple-mode show ("res:SimpleModeShow.dat"): the
// three preset lists read from it as the show does when the library holds
// none, and saved into the library.
#include <cstddef>
#include <cstdint>

#include "Application/SimpleModePresets.h"
#include "FuzzLibraryRoot.h"
#include "Model/ShowFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    folder.Write("SimpleModeShow.dat", data, size);
    static constexpr const wchar_t* kFiles[3] = {L"SimpleModeShow/MixingPresets.xml",
                                                 L"SimpleModeShow/EffectPresets.xml",
                                                 L"SimpleModeShow/PositionPresets.xml"};
    for (int kind = 0; kind < 3; ++kind) {
        const auto presetKind = static_cast<SimpleModePresetKind>(kind);
        SimpleModePresetList list(ShowFile::InLibrary(kFiles[kind]),
                                  SimpleModePresetManager::GetDefaultPresetName(presetKind), presetKind);
        list.LoadFromResourceArchive();
    }
    return 0;
}
