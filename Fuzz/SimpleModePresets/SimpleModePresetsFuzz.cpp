// A simple-mode preset file of the media library (the input's first byte
// picks mixing, effect or position presets; the rest is the file), loaded as
// a list of that kind and written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Application/SimpleModePresets.h"
#include "FuzzLibraryRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    static constexpr const wchar_t* kFiles[3] = {L"SimpleModeShow/MixingPresets.xml",
                                                 L"SimpleModeShow/EffectPresets.xml",
                                                 L"SimpleModeShow/PositionPresets.xml"};
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    const int kind = data[0] % 3;
    const std::filesystem::path file = folder.Write(kFiles[kind], data + 1, size - 1);
    SimpleModePresetList list(file.wstring(), SimpleModePresetManager::GetDefaultPresetName(
                                                  static_cast<SimpleModePresetKind>(kind)),
                              static_cast<SimpleModePresetKind>(kind));
    if (list.Load()) {
        list.Find(list.GetDefaultPresetName());
        list.Save();
    }
    return 0;
}
