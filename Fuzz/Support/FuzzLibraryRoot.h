#pragma once

// The fuzz folder as the media library root of the preferences, for the
// loaders that find their files there.
#include <cstddef>
#include <cstdint>

#include "FuzzFolder.h"
#include "Model/Preferences.h"

namespace ZelFuzz {

inline const FuzzFolder& LibraryRootFolder()
{
    const FuzzFolder& folder = FuzzFolder::Get();
    static const bool placed = [&folder] {
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = folder.Root().wstring();
        Preferences::Instance()->SetSettings(record);
        return true;
    }();
    (void)placed;
    return folder;
}

// A projector-grid settings file of the library root, loaded for a few
// outputs by a fresh settings object of its kind.
template <typename Settings>
void LoadProjectorGridSettings(const std::uint8_t* data, std::size_t size)
{
    LibraryRootFolder().Write(Settings::kFileName, data, size);
    Settings settings;
    settings.Load(8);
}

} // namespace ZelFuzz
