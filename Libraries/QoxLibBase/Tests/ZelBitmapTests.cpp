#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "System/ZelBitmap.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it): whether p is a live
// allocation of its allocator.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

namespace {

// Large enough that the C library maps each buffer on its own and unmaps it
// when it is freed, so a freed buffer is visible without a sanitizer too.
constexpr std::size_t kMappedSize = 4u << 20;

uint8_t* NewBuffer(std::size_t size)
{
#if !defined(__SANITIZE_ADDRESS__)
    // A fixed threshold: the adaptive one would stop mapping after a free.
    static const bool fixed = ::mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    (void)fixed;
#endif
    return static_cast<uint8_t*>(std::malloc(std::max(size, kMappedSize)));
}

// Whether the allocator still holds the buffer.
bool IsAllocated(const void* buffer)
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_ownership(buffer) != 0;
#else
    // The buffer's own mapping: msync fails with ENOMEM once it is unmapped.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(buffer) & ~(page - 1));
    return ::msync(start, page, MS_ASYNC) == 0;
#endif
}

TEST(ZelBitmapTest, CreatedBitmapIsEmpty)
{
    const auto bitmap = ZelBitmap::CreateBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 0);
    EXPECT_EQ(bitmap->GetHeight(), 0);
    EXPECT_EQ(bitmap->GetRowBytes(), 0);
    EXPECT_EQ(bitmap->GetType(), ZelBitmapType_Unknown);
    EXPECT_EQ(bitmap->GetDataPtr(), nullptr);
}

TEST(ZelBitmapTest, SetContentStoresTheValues)
{
    auto bitmap = ZelBitmap::CreateBitmap();
    uint8_t* pixels = NewBuffer(3 * 64);
    bitmap->SetContent(15, 3, pixels, ZelBitmapType_RGBA32, 64, true);
    EXPECT_EQ(bitmap->GetWidth(), 15);
    EXPECT_EQ(bitmap->GetHeight(), 3);
    EXPECT_EQ(bitmap->GetRowBytes(), 64);
    EXPECT_EQ(bitmap->GetType(), ZelBitmapType_RGBA32);
    EXPECT_EQ(bitmap->GetDataPtr(), pixels);
}

TEST(ZelBitmapTest, OwnedBufferIsFreedWhenReplacedOrDestroyed)
{
    uint8_t* first = NewBuffer(16);
    uint8_t* second = NewBuffer(16);
    {
        ZelBitmap bitmap;
        bitmap.SetContent(2, 2, first, ZelBitmapType_RGBA32, 8, true);
        bitmap.SetContent(2, 2, second, ZelBitmapType_RGBA32, 8, true);
        EXPECT_FALSE(IsAllocated(first));
        EXPECT_TRUE(IsAllocated(second));
        // The same buffer handed in again is kept, not freed under the bitmap.
        bitmap.SetContent(4, 1, second, ZelBitmapType_RGBA32, 16, true);
        EXPECT_TRUE(IsAllocated(second));
    }
    EXPECT_FALSE(IsAllocated(second));
}

TEST(ZelBitmapTest, BorrowedBufferIsNeverFreed)
{
    // Not from malloc: freeing it would be reported by the sanitizer.
    std::vector<uint8_t> borrowed(16);
    uint8_t* owned = NewBuffer(16);
    {
        ZelBitmap bitmap;
        bitmap.SetContent(2, 2, borrowed.data(), ZelBitmapType_RGBA32, 8, false);
        bitmap.SetContent(2, 2, owned, ZelBitmapType_RGBA32, 8, true);
        EXPECT_TRUE(IsAllocated(owned));
        bitmap.SetContent(2, 2, borrowed.data(), ZelBitmapType_RGBA32, 8, false);
        EXPECT_FALSE(IsAllocated(owned));
    }
    EXPECT_EQ(borrowed, std::vector<uint8_t>(16));
}

} // namespace
