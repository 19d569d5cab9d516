/*
 * Fetches a numbered series of pictures through the shared bitmap service and appends them in
 * number order, so a second Load extends the series instead of replacing it.
 */
#include "UIBase/Bitmaps/ZelMultiBitmap.h"

#include "Log/ZelLog.h"
#include "System/BitmapResourceService.h"

bool ZelMultiBitmap::Load(const Path& folder, const std::wstring& prefix, int count, wxBitmapType type)
{
    if (!folder.IsDirectory()) {
        Zel::LogFormatted(true, "ZelMultiBitmap", 20, "failed to find directory %ls", folder.GetPath().c_str());
    }
    // A negative count adds nothing, neither here nor in the loop.
    bitmaps_.reserve(bitmaps_.size() + static_cast<size_t>(count > 0 ? count : 0));
    std::wstring extension;
    switch (type) {
    case wxBITMAP_TYPE_GIF:
        extension = L"gif";
        break;
    case wxBITMAP_TYPE_PNG:
        extension = L"png";
        break;
    case wxBITMAP_TYPE_JPEG:
        extension = L"jpg";
        break;
    // For other types the file names end in the bare dot.
    default:
        break;
    }
    for (int i = 1; i <= count; ++i) {
        Path file(folder);
        file.Append(prefix + std::to_wstring(i) + L"." + extension);
        bitmaps_.push_back(BitmapResourceService::Instance()->GetBitmap(file));
    }
    return true;
}
