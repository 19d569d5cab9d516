/*
 * Loads a bitmap resource into a buffer of four bytes per pixel, keeps one such buffer for the
 * whole process, and lays a background behind pictures that have alpha. A loaded buffer reaches
 * other code through SetShared and GetShared, which meet at one mutex. The blend itself takes the
 * background as an argument and touches no shared state.
 */
#include "Services/VisualSources/AlphaBackground.h"

#include <mutex>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "System/BitmapResourceService.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"

namespace AlphaBackground {

namespace {

std::mutex& SharedLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<PixelBuffer>& SharedBackground()
{
    static std::shared_ptr<PixelBuffer> background;
    return background;
}

} // namespace

std::shared_ptr<PixelBuffer> LoadAlphaBackground(const Path& path)
{
    BlitterService* blitter = BlitterService::Get();
    if (blitter == nullptr) {
        return nullptr;
    }
    std::shared_ptr<wxBitmap> bitmap = BitmapResourceService::Instance()->GetBitmap(path);
    if (!bitmap || !bitmap->IsOk()) {
        return nullptr;
    }
    std::shared_ptr<PixelBuffer> buffer = PixelBuffer::Create(bitmap->GetWidth(), bitmap->GetHeight(), 3, true);
    if (!buffer || buffer->GetData() == nullptr) {
        return nullptr;
    }
    blitter->FromImage(bitmap->ConvertToImage(), *buffer);
    return buffer;
}

std::shared_ptr<PixelBuffer> GetShared()
{
    std::lock_guard lock(SharedLock());
    // The pointer is copied before the lock is released, so a reader keeps its buffer alive even
    // when SetShared replaces it meanwhile.
    return SharedBackground();
}

void SetShared(std::shared_ptr<PixelBuffer> background)
{
    std::lock_guard lock(SharedLock());
    SharedBackground() = std::move(background);
}

bool CompositeOverAlphaBackground(const PixelBuffer* background, PixelBuffer& picture)
{
    if (background == nullptr || background->GetData() == nullptr || background->GetWidth() < 1 ||
        background->GetHeight() < 1 || picture.GetFormat() != 3 || picture.GetData() == nullptr) {
        return false;
    }
    const int bw = background->GetWidth();
    const int bh = background->GetHeight();
    for (int y = 0; y < picture.GetHeight(); ++y) {
        uint8_t* row = picture.GetData() + static_cast<ptrdiff_t>(y) * picture.GetPitch();
        // The remainder repeats the background: with 16 rows, picture row 35 reads background row
        // 3.
        const uint8_t* back = background->GetData() + static_cast<ptrdiff_t>(y % bh) * background->GetPitch();
        for (int x = 0; x < picture.GetWidth(); ++x) {
            uint8_t* p = row + x * 4;
            const uint8_t* b = back + (x % bw) * 4;
            const unsigned a = p[3];
            for (int c = 0; c < 3; ++c) {
                // Alpha 0 gives the background and 255 the picture; with b 200, p 100 and a 51 the
                // result is (40800 + 5100) / 255 = 180.
                p[c] = static_cast<uint8_t>((b[c] * (255u - a) + p[c] * a) / 255u);
            }
        }
    }
    return true;
}

} // namespace AlphaBackground
