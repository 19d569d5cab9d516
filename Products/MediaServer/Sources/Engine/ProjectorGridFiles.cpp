/*
 * Builds a file's path under the library root; only the folder is checked, so the file itself may
 * be missing.
 */
#include "Engine/ProjectorGridFiles.h"

#include "Model/Preferences.h"
#include "System/Path.h"

std::optional<std::wstring> ResolveProjectorGridFile(std::wstring_view fileName)
{
    Path path(Preferences::Instance()->GetLibraryRootFolder());
    if (!path.IsDirectory()) {
        return std::nullopt;
    }
    path.Append(fileName);
    return path.GetPath();
}
