#include "System/BitmapResourceService.h"

#include "Log/ZelLog.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

// Guards the creation of the service, which the singleton base leaves open.
std::mutex& CreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

BitmapResourceService::BitmapResourceService()
{
    bitmaps_.max_load_factor(1.0F);
}

BitmapResourceService* BitmapResourceService::Instance()
{
    const std::lock_guard<std::mutex> lock(CreationMutex());
    return T_Singleton<BitmapResourceService>::Instance();
}

std::shared_ptr<wxBitmap> BitmapResourceService::GetBitmap(const Path& path)
{
    std::wstring key = path.GetPath();

    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto found = bitmaps_.find(key); found != bitmaps_.end()) {
        return found->second;
    }

    std::shared_ptr<wxBitmap> bitmap;
    if (ZelResourcesService* resources = ZelResourcesService::Get()) {
        resources->LoadSharedBitmap(bitmap, path, wxBITMAP_TYPE_ANY);
    }
    if (bitmap == nullptr) {
        // As UTF-8: a wide argument would not format outside an ASCII locale.
        ZEL_LOG_ERROR("Failed to load image %s", WideToUtf8(key).c_str());
        return nullptr;
    }
    bitmaps_.emplace(std::move(key), bitmap);
    return bitmap;
}
