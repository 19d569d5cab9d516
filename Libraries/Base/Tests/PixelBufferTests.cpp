/*
 * Checks how PixelBuffer computes its row size, allocates memory and decides who frees it. Create
 * builds a buffer from width, height and format, with memory only on request, while CreateEmpty
 * starts blank and takes a block through SetData. The last argument of SetData hands over
 * ownership, and ReleaseData and later replacements behave differently depending on it. Several
 * tests have no assertion for a bad free or a leak and need a run with the memory checkers on to
 * catch one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "System/PixelBuffer.h"

namespace {

// Pitch is the width times the bytes per pixel, without padding: 5 pixels of format 3 give 20.
// Formats with no fixed pixel size, and unknown numbers such as 9 and -1, give 0 for both, yet the
// buffer object is still created when no memory is asked for.
TEST(PixelBufferTest, ConstructorDerivesPitchFromFormat)
{
    struct Case {
        int32_t format;
        int32_t bytesPerPixel;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 2}, {5, 2}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        auto buffer = PixelBuffer::Create(5, 3, c.format, false);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetBytesPerPixel(), c.bytesPerPixel);
        EXPECT_EQ(buffer->GetPitch(), 5 * c.bytesPerPixel);
        EXPECT_EQ(buffer->GetWidth(), 5);
        EXPECT_EQ(buffer->GetHeight(), 3);
        EXPECT_EQ(buffer->GetFormat(), c.format);
        EXPECT_EQ(buffer->GetData(), nullptr);
    }
}

TEST(PixelBufferTest, CompressedFormatsCannotBeAllocated)
{
    for (int32_t format : {6, 7, 8}) {
        SCOPED_TRACE(format);
        // With a pitch of 0 there is no size to allocate, so asking for memory yields no object at
        // all. The same call without memory still returns a usable description.
        EXPECT_EQ(PixelBuffer::Create(16, 16, format, true), nullptr);
        auto described = PixelBuffer::Create(16, 16, format, false);
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(described->GetPitch(), 0);
        EXPECT_EQ(described->GetData(), nullptr);
    }
}

TEST(PixelBufferTest, CreateAllocatesHeightTimesPitch)
{
    auto buffer = PixelBuffer::Create(3, 2, 3, true);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer->GetData(), nullptr);
    // Every byte is writable; the sanitizer flags a short allocation.
    for (int i = 0; i < 2 * 12; ++i) {
        buffer->GetData()[i] = 1;
    }
    EXPECT_EQ(buffer->ComputeByteSum(), 24);
}

TEST(PixelBufferTest, EmptySizesAllocateNothing)
{
    EXPECT_EQ(PixelBuffer::Create(0, 4, 3, true), nullptr);
    EXPECT_EQ(PixelBuffer::Create(4, 0, 3, true), nullptr);
    EXPECT_EQ(PixelBuffer::Create(-2, 4, 3, true), nullptr);
    // A width whose pitch would overflow 32 bits is not allocated either.
    EXPECT_EQ(PixelBuffer::Create(0x40000000, 1, 3, true), nullptr);

    auto empty = PixelBuffer::CreateEmpty();
    EXPECT_EQ(empty->GetWidth(), 0);
    EXPECT_EQ(empty->GetHeight(), 0);
    EXPECT_EQ(empty->GetPitch(), 0);
    EXPECT_EQ(empty->GetFormat(), 0);
    EXPECT_FALSE(empty->AllocateData());
    EXPECT_EQ(empty->GetData(), nullptr);
}

TEST(PixelBufferTest, ByteSumSkipsRowPadding)
{
    // Two rows of one BGRA pixel, each followed by four padding bytes.
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 200, 200, 200, 200, 5, 6, 7, 8, 200, 200, 200, 200};
    auto buffer = PixelBuffer::CreateEmpty();
    // The pitch of 8 is the distance between rows, but only width times bytes per pixel, 4 here,
    // is summed. That gives 1 + 2 + ... + 8 = 36, and the padding would have added 1600.
    buffer->SetData(1, 2, bytes.data(), 3, 8, false);
    EXPECT_EQ(buffer->ComputeByteSum(), 36);
}

TEST(PixelBufferTest, ByteSumCountsBytesAsUnsigned)
{
    std::vector<uint8_t> bytes(6, 0xFF);
    auto buffer = PixelBuffer::CreateEmpty();
    buffer->SetData(2, 1, bytes.data(), 2, 6, false);
    // Read as signed, each 0xFF would count as -1 and the sum would be -6.
    EXPECT_EQ(buffer->ComputeByteSum(), 6 * 255);
}

TEST(PixelBufferTest, BorrowedDataIsNeverFreed)
{
    // Freeing this vector's storage would be reported by the sanitizer.
    std::vector<uint8_t> bytes(16, 0);
    {
        auto buffer = PixelBuffer::CreateEmpty();
        buffer->SetData(2, 2, bytes.data(), 3, 8, false);
        // For a borrowed block ReleaseData leaves the pointer in place, while for an owned block
        // it frees the memory and clears the pointer.
        buffer->ReleaseData();
        EXPECT_EQ(buffer->GetData(), bytes.data());
        buffer->SetData(1, 1, bytes.data() + 4, 3, 4, false);
        EXPECT_EQ(buffer->GetData(), bytes.data() + 4);
    }
    EXPECT_EQ(bytes[0], 0);
}

TEST(PixelBufferTest, OwnedDataIsFreedOnReplaceReleaseAndDestroy)
{
    // Each handed-over block must be freed, or the leak check fails the run.
    auto buffer = PixelBuffer::CreateEmpty();
    buffer->SetData(2, 2, new uint8_t[16], 3, 8, true);
    // Replacing an owned block has to free the earlier one, since the buffer holds the only
    // pointer to it.
    buffer->SetData(2, 2, new uint8_t[16], 3, 8, true);
    buffer->ReleaseData();
    EXPECT_EQ(buffer->GetData(), nullptr);

    // Null data with a size only describes the buffer, and AllocateData then supplies the block.
    // Calling it twice must not lose the first block, and the block set last is left for the
    // destructor.
    buffer->SetData(4, 4, nullptr, 3, 16, true);
    ASSERT_TRUE(buffer->AllocateData());
    ASSERT_TRUE(buffer->AllocateData());
    buffer->SetData(2, 2, new uint8_t[16], 3, 8, true);
}

TEST(PixelBufferTest, SettingTheSameOwnedDataKeepsIt)
{
    auto buffer = PixelBuffer::Create(2, 2, 3, true);
    ASSERT_NE(buffer, nullptr);
    uint8_t* data = buffer->GetData();
    // The block passed in is the one already owned, so freeing the old data before storing the new
    // would leave a dangling pointer. The new shape, 4 rows of 4 bytes, covers the same 16 bytes,
    // so index 15 is the last valid one.
    buffer->SetData(1, 4, data, 3, 4, true);
    data[15] = 7; // still allocated
    EXPECT_EQ(buffer->GetData(), data);
    EXPECT_EQ(buffer->GetWidth(), 1);
    EXPECT_EQ(buffer->GetPitch(), 4);
}

} // namespace
