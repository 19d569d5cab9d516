/*
 * Passes read-back bitmaps and the list of wanted sizes between threads, each manager guarding its
 * own with a mutex. The pool hands out plain pointers by name under a separate mutex, which
 * protects the map and not the managers' contents.
 */
#include "Engine/GPU/TextureToBitmapManager.h"

#include <algorithm>

#include "System/PixelBuffer.h"

void TextureToBitmapManager::AddSize(int32_t width, int32_t height)
{
    std::lock_guard lock(mutex_);
    // Equal sizes are kept as separate entries, so when two readers want the same size, one
    // RemoveSize leaves the other's request standing.
    sizes_.emplace_back(width, height);
}

void TextureToBitmapManager::RemoveSize(int32_t width, int32_t height)
{
    std::lock_guard lock(mutex_);
    const auto found = std::find(sizes_.begin(), sizes_.end(), Size(width, height));
    if (found != sizes_.end()) {
        sizes_.erase(found);
    }
}

std::vector<TextureToBitmapManager::Size> TextureToBitmapManager::GetSizes() const
{
    std::lock_guard lock(mutex_);
    return sizes_;
}

// The reader shares ownership, so its bitmap stays alive after SetBitmap publishes the next one.
std::shared_ptr<const PixelBuffer> TextureToBitmapManager::GetBitmap() const
{
    std::lock_guard lock(mutex_);
    return bitmap_;
}

void TextureToBitmapManager::SetBitmap(std::shared_ptr<const PixelBuffer> bitmap)
{
    std::lock_guard lock(mutex_);
    bitmap_ = std::move(bitmap);
}

TextureToBitmapManagerPool::TextureToBitmapManagerPool() = default;

TextureToBitmapManagerPool::~TextureToBitmapManagerPool() = default;

TextureToBitmapManager* TextureToBitmapManagerPool::Find(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    const auto found = managers_.find(name);
    return found != managers_.end() ? found->second.get() : nullptr;
}

TextureToBitmapManager* TextureToBitmapManagerPool::Register(const std::string& name)
{
    std::lock_guard lock(mutex_);
    // A new name gets a null entry, filled below; an existing manager is returned unchanged.
    std::unique_ptr<TextureToBitmapManager>& manager = managers_[name];
    if (manager == nullptr) {
        manager = std::make_unique<TextureToBitmapManager>();
    }
    return manager.get();
}
