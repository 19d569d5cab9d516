/*
 * Exercises the WXWMemory allocator in pairs of Allocate and Free: positive sizes must give
 * writable, suitably aligned blocks, negative sizes must give null, and Free has to accept null.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "SystemAdapters/WXW/WXWMemory.h"

TEST(WXWMemory, GivesWritableAlignedBlocksOfTheAskedSize)
{
    WXWMemory memory;
    for (const int32_t size : {1, 3, 4096, 1 << 20}) {
        auto* block = static_cast<unsigned char*>(memory.Allocate(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        // Every byte is ours (the address checker sees a short block).
        for (int32_t i = 0; i < size; ++i) {
            block[i] = static_cast<unsigned char>(i * 7);
        }
        EXPECT_EQ(block[size - 1], static_cast<unsigned char>((size - 1) * 7)) << size;
        memory.Free(block);
    }
}

TEST(WXWMemory, NegativeSizesGiveNullAndNullMayBeFreed)
{
    WXWMemory memory;
    for (const int32_t size : {-1, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(memory.Allocate(size), nullptr) << size;
    }
    memory.Free(nullptr);
    // Nothing is asserted about what a size of zero returns, just that Free takes the result, be
    // it null or a block.
    memory.Free(memory.Allocate(0));
}
