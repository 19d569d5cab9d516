#pragma once

// The fuzz folder as the media library root of the preferences, for the
// loaders that find their files there.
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

} // namespace ZelFuzz
