/*
 * Derives the path of a file's hidden thumbnail picture from the file's own path, without touching
 * the disk.
 */
#include "Engine/VisualSources/ThumbnailHelper.h"

#include "Log/ZelLog.h"

namespace ThumbnailHelper {

std::wstring GetThumbnailPath(const std::wstring& filePath)
{
    const std::size_t slash = filePath.find_last_of(L'/');
    const std::wstring directory = slash == std::wstring::npos ? std::wstring() : filePath.substr(0, slash);
    const std::wstring name = slash == std::wstring::npos ? filePath : filePath.substr(slash + 1);
    if (name.size() <= 3) {
        ZEL_LOG_INFO("Invalid filename %ls", filePath.c_str());
        return {};
    }
    // For example, "/media/clip.mov" gives "/media/.cli_thumbnail.png".
    return directory + L"/." + name.substr(0, 3) + L"_thumbnail.png";
}

} // namespace ThumbnailHelper
