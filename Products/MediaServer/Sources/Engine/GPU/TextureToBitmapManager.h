#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "System/T_Singleton.h"

class PixelBuffer;

// Reads a texture of the render engine back into host memory at every size
// in its list, for readers on other threads (the show-control server's frame
// streams read "output"). The engine's read-back joins it with the engine;
// until then nothing publishes a bitmap and readers get none.
class TextureToBitmapManager {
public:
    using Size = std::pair<int32_t, int32_t>;

    // Both under the manager's mutex; Remove drops the first equal entry.
    void AddSize(int32_t width, int32_t height);
    void RemoveSize(int32_t width, int32_t height);
    std::vector<Size> GetSizes() const;

    // The most recent read-back; null before the first one.
    std::shared_ptr<const PixelBuffer> GetBitmap() const;
    // The engine side: publishes a read-back.
    void SetBitmap(std::shared_ptr<const PixelBuffer> bitmap);

private:
    mutable std::mutex mutex_;
    std::vector<Size> sizes_;
    std::shared_ptr<const PixelBuffer> bitmap_;
};

// The read-back managers by name. Managers live as long as the pool.
class TextureToBitmapManagerPool : public T_Singleton<TextureToBitmapManagerPool> {
public:
    ~TextureToBitmapManagerPool() override;

    // Null when no manager has this name.
    TextureToBitmapManager* Find(std::string_view name) const;
    // The manager of this name, made when missing.
    TextureToBitmapManager* Register(const std::string& name);

private:
    friend class T_Singleton<TextureToBitmapManagerPool>;
    TextureToBitmapManagerPool();

    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<TextureToBitmapManager>, std::less<>> managers_;
};
