/*
 * Tests how images lay out their rows and how CreateBlackOnFailure turns PNG bytes or files into
 * images. The helpers draw small bitmaps with FreeImage and encode them in memory, so the expected
 * pixel values follow from formulas in the code instead of from picture files. A test passes those
 * bytes straight to the loader, or first writes them into a temporary folder and passes the path.
 * Input that cannot be loaded must come back as a small placeholder, not as an exception, with the
 * reason in the log; such tests therefore create their CapturedLog before the first load and read
 * its text at the end.
 */
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FreeImage/ZelFreeImage.h"
#include "Image/ZelImage.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"

namespace {

// The bitmap saved as PNG bytes; the bitmap is unloaded.
std::vector<uint8_t> SavePng(FIBITMAP* bitmap)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    // FreeImage_AcquireMemory lends a pointer into the stream's own buffer, so the bytes must be
    // copied before FreeImage_CloseMemory frees it.
    std::vector<uint8_t> bytes(data, data + size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return bytes;
}

// A PNG of width x height black pixels, three bytes each.
std::vector<uint8_t> BlackPng(unsigned width, unsigned height)
{
    return SavePng(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24));
}

// A PNG of 3 x 2 pixels with alpha; pixel (x, y) counted from the top.
std::vector<uint8_t> Png(bool alpha)
{
    // Each position can be told by its values: pixel (2, 1) gets blue 20, green 101, red 200 and,
    // with alpha, 50 + 2 + 3 = 55. A picture decoded upside down or with swapped channels fails
    // the tests.
    FIBITMAP* bitmap = FreeImage_Allocate(3, 2, alpha ? 32 : 24);
    for (unsigned y = 0; y < 2; ++y) {
        // FreeImage's scan line 0 is the bottom row.
        BYTE* line = FreeImage_GetScanLine(bitmap, 1 - y);
        for (unsigned x = 0; x < 3; ++x) {
            BYTE* p = line + x * (alpha ? 4 : 3);
            // The FI_RGBA_ constants are byte offsets within a pixel, in the channel order
            // FreeImage was built with.
            p[FI_RGBA_BLUE] = static_cast<BYTE>(10 * x);
            p[FI_RGBA_GREEN] = static_cast<BYTE>(100 + y);
            p[FI_RGBA_RED] = 200;
            if (alpha) {
                p[FI_RGBA_ALPHA] = static_cast<BYTE>(50 + x + 3 * y);
            }
        }
    }
    return SavePng(bitmap);
}

TEST(ZelImageTest, SizesAreCheckedAndRowsRoundedToFourBytes)
{
    // Format 0 takes three bytes a pixel: 3 x 3 = 9, rounded up to a row of 12.
    const Zel::Image rgb(0, 3, 2, "rgb");
    EXPECT_EQ(rgb.GetRowSize(), 12);
    EXPECT_EQ(rgb.GetRow(1).size(), 12u);
    EXPECT_EQ(rgb.GetRow(1)[0], 0);
    // Format 1 takes four bytes a pixel, so 3 pixels need 12. A given row size of 20 is kept with
    // its spare bytes, while 11 is one short and throws below.
    const Zel::Image rgba(1, 3, 2, 20, "rgba");
    EXPECT_EQ(rgba.GetRowSize(), 20);
    EXPECT_THROW(Zel::Image(1, 0, 2, "w"), std::invalid_argument);
    EXPECT_THROW(Zel::Image(1, 2, 0, "h"), std::invalid_argument);
    EXPECT_THROW(Zel::Image(1, 3, 2, 11, "row"), std::invalid_argument);
    // Rows count from 0, so with a height of 2 the first index out of range is 2.
    EXPECT_THROW(rgb.GetRow(2), std::out_of_range);
}

TEST(ZelImageTest, ImagesDecodeTopRowFirstInTheLoadersByteOrder)
{
    const std::vector<uint8_t> png = Png(true);
    Zel::Image image = Zel::FreeImage::CreateBlackOnFailure(png.data(), png.size(), "memory.png", false);
    ASSERT_EQ(image.GetWidth(), 3);
    ASSERT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetFormat(), 1);
    const auto top = image.GetRow(0);
    // The bytes of a pixel run blue, green, red, alpha. For pixel (0, 0) Png wrote 10 x 0, 100 +
    // 0, 200 and 50.
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[1], 100);
    EXPECT_EQ(top[2], 200);
    EXPECT_EQ(top[3], 50);
    EXPECT_EQ(top[4 * 2], 20);
    // Green 100 + 1 and alpha 50 + 3 belong to y = 1, so this row is the lower one.
    EXPECT_EQ(image.GetRow(1)[1], 101);
    EXPECT_EQ(image.GetRow(1)[3], 53);

    ZelTest::TempDir dir;
    const auto file = dir.path() / "opaque.png";
    const std::vector<uint8_t> opaque = Png(false);
    ZelTest::WriteFileBytes(file, std::string(opaque.begin(), opaque.end()));
    const Zel::Image rgb = Zel::FreeImage::CreateBlackOnFailure(boost::filesystem::path(file.string()), false);
    EXPECT_EQ(rgb.GetFormat(), 0);
    EXPECT_EQ(rgb.GetRow(1)[1], 101);
    // Asked for alpha, a picture without it gets four bytes a pixel.
    const Zel::Image forced = Zel::FreeImage::CreateBlackOnFailure(boost::filesystem::path(file.string()), true);
    EXPECT_EQ(forced.GetFormat(), 1);
    EXPECT_EQ(forced.GetRow(0)[3], 255);
}

TEST(ZelImageTest, FilesThatCannotBeDecodedGivePlaceholders)
{
    ZelTest::CapturedLog log;
    const std::vector<uint8_t> garbage(64, 0x5A);
    const Zel::Image transparent = Zel::FreeImage::CreateBlackOnFailure(garbage.data(), garbage.size(), "bad.png", true);
    EXPECT_EQ(transparent.GetWidth(), 4);
    EXPECT_EQ(transparent.GetFormat(), 1);
    // Offset 3 is the alpha of the first pixel in the fourth row; 0 makes it transparent. The last
    // argument of the loader chose this format, and false below gives the one without alpha.
    EXPECT_EQ(transparent.GetRow(3)[3], 0);
    const Zel::Image black = Zel::FreeImage::CreateBlackOnFailure(boost::filesystem::path("/nonexistent/x.png"), false);
    EXPECT_EQ(black.GetHeight(), 4);
    EXPECT_EQ(black.GetFormat(), 0);
    const std::string text = log.Text();
    // Bytes have no path, so the log names them by the string passed with them.
    EXPECT_NE(text.find("file \"bad.png\" failed loading: can't load file"), std::string::npos) << text;
    EXPECT_NE(text.find("file \"/nonexistent/x.png\" failed loading: file doesn't exist"), std::string::npos) << text;
}

// Paths come from documents: what is not a regular file is never opened (a
// pipe would block the load), and a side above 16,384 is refused from the
// header, before a buffer of its size is asked for.
TEST(ZelImageTest, NonRegularFilesAndOversizedPicturesGivePlaceholders)
{
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    const auto pipe = dir.path() / "pipe.png";
    // No process writes to this pipe, so a loader that opened it for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        boost::filesystem::path path;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {pipe.string(), "not a regular file"},
        {dir.path().string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const Case& item : cases) {
        const Zel::Image image = Zel::FreeImage::CreateBlackOnFailure(item.path, true);
        EXPECT_EQ(image.GetWidth(), 4) << item.path;
        EXPECT_EQ(image.GetFormat(), 1) << item.path;
    }

    // Width and height each go one pixel over the limit in turn, so a check of just one side would
    // not pass. The other side stays at 1 to keep the bitmap small.
    for (const auto& [width, height] : {std::pair{16385u, 1u}, std::pair{1u, 16385u}}) {
        const std::vector<uint8_t> png = BlackPng(width, height);
        const auto file = dir.path() / "large.png";
        ASSERT_TRUE(ZelTest::WriteFileBytes(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
        const Zel::Image fromFile = Zel::FreeImage::CreateBlackOnFailure(boost::filesystem::path(file.string()), false);
        EXPECT_EQ(fromFile.GetWidth(), 4);
        EXPECT_EQ(fromFile.GetFormat(), 0);
        const Zel::Image fromBytes = Zel::FreeImage::CreateBlackOnFailure(png.data(), png.size(), "large.png", false);
        EXPECT_EQ(fromBytes.GetHeight(), 4);
    }
    // The largest side allowed still decodes.
    const std::vector<uint8_t> edge = BlackPng(16384, 1);
    const Zel::Image allowed = Zel::FreeImage::CreateBlackOnFailure(edge.data(), edge.size(), "edge.png", false);
    EXPECT_EQ(allowed.GetWidth(), 16384);

    const std::string text = log.Text();
    // Three cases give three lines. The two oversized pictures are each loaded from a file and
    // from bytes, which gives 2 x 2 = 4.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "failed loading: not a regular file"), 3) << text;
    EXPECT_EQ(ZelTest::CountOccurrences(text, "failed loading: image is larger than 16384 pixels"), 4) << text;
}

} // namespace
