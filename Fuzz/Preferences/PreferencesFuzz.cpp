// A preferences file copied from another machine: loaded over the defaults
// as the start-up does, encodings and all.
#include <cstddef>
#include <cstdint>

#include "FuzzFolder.h"
#include "Model/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::FuzzFolder::Get();
    folder.Write("Zelkor Pravion_preferences.xml", data, size);
    Preferences* preferences = Preferences::Instance();
    preferences->SetSettings(Preferences::MakeDefaults());
    preferences->Load();
    return 0;
}
