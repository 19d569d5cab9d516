/*
 * Decodes a picture from disk or memory into an Image, and gives a small placeholder instead when
 * a step throws. Both entry points find the type from the contents and pass a loading callback to
 * LoadChecked, which calls it once for the header and once for the pixels; Load then converts and
 * copies the result. The helpers report failure by throwing, and the entry points catch it, log
 * the reason of a standard exception and return Placeholder. Bitmaps and memory streams are held
 * by unique_ptr, so a throw midway still frees them.
 */
#include "FreeImage/ZelFreeImage.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <FreeImage.h>
#include <boost/filesystem/operations.hpp>
#include <gsl/narrow>

#include "Log/ZelLog.h"

namespace Zel::FreeImage {

namespace {

struct BitmapUnloader {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapUnloader>;

struct MemoryCloser {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

// The bitmap stays the caller's to free. Format 1 goes with four bytes a pixel and format 0 with
// three, so the source's depth has to match the format before rows are copied.
Image Load(FIBITMAP* bitmap, std::string_view name, bool forceAlpha)
{
    if (FreeImage_HasPixels(bitmap) == FALSE) {
        throw std::invalid_argument("image has no pixels");
    }
    Bitmap converted;
    FIBITMAP* source = bitmap;
    ImageFormat format = 0;
    const unsigned bits = FreeImage_GetBPP(bitmap);
    if (forceAlpha) {
        format = 1;
        if (bits != 32) {
            converted.reset(FreeImage_ConvertTo32Bits(bitmap));
        }
    } else if (bits == 24) {
        format = 0;
    } else if (bits == 32) {
        format = 1;
    } else if (FreeImage_IsTransparent(bitmap) != FALSE) {
        // Reached by other depths, such as 8-bit pictures with a transparency table, whose
        // transparency would be lost at 24 bits.
        format = 1;
        converted.reset(FreeImage_ConvertTo32Bits(bitmap));
    } else {
        converted.reset(FreeImage_ConvertTo24Bits(bitmap));
    }
    if (converted) {
        source = converted.get();
    }
    if (source == nullptr) {
        throw std::invalid_argument("image cannot be converted");
    }
    const int32_t width = gsl::narrow<int32_t>(FreeImage_GetWidth(source));
    const int32_t height = gsl::narrow<int32_t>(FreeImage_GetHeight(source));
    if (width < 1) {
        throw std::invalid_argument("image width is smaller than one");
    }
    if (height < 1) {
        throw std::invalid_argument("image height is smaller than one");
    }
    Image image(format, width, height, name);
    // FreeImage pads its rows to a multiple of four bytes, so only the pixels are copied: at 24
    // bits a width of 3 gives 9 bytes out of a row of 12.
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(image.GetBytesPerPixel());
    for (int32_t i = 0; i < height; ++i) {
        // FreeImage keeps the bottom row first.
        std::memcpy(image.GetRow(i).data(), FreeImage_GetScanLine(source, height - 1 - i), rowBytes);
    }
    return image;
}

// Pictures come from documents: a side above this is refused before its
// pixels are decoded, so a small file cannot ask for a huge buffer.
constexpr unsigned kMaxSide = 16384;

// Reads the header only (where the format can) and refuses an oversized
// picture; then decodes the whole of it.
template <typename LoadWithFlags>
Bitmap LoadChecked(LoadWithFlags load)
{
    const Bitmap header(load(FIF_LOAD_NOPIXELS));
    if (!header) {
        throw std::invalid_argument("can't load file");
    }
    // A side of exactly 16384 passes. At four bytes a pixel the largest accepted picture takes
    // 16384 x 16384 x 4 bytes, which is 1 GiB.
    if (FreeImage_GetWidth(header.get()) > kMaxSide || FreeImage_GetHeight(header.get()) > kMaxSide) {
        throw std::invalid_argument("image is larger than 16384 pixels");
    }
    Bitmap bitmap(load(1));
    if (!bitmap) {
        throw std::invalid_argument("can't load file");
    }
    return bitmap;
}

Image Placeholder(bool transparent)
{
    return transparent ? Image(1, 4, 4, "transparent") : Image(0, 4, 4, "black");
}

} // namespace

Image CreateBlackOnFailure(const boost::filesystem::path& path, bool transparentOnFailure)
{
    try {
        boost::system::error_code error;
        // status follows symbolic links, so a link to a regular file is accepted.
        const auto status = boost::filesystem::status(path, error);
        if (error || status.type() == boost::filesystem::file_not_found) {
            throw std::invalid_argument("file doesn't exist");
        }
        // A pipe or a device named by a document would block or never end.
        if (status.type() != boost::filesystem::regular_file) {
            throw std::invalid_argument("not a regular file");
        }
        const std::string text = path.string();
        const FREE_IMAGE_FORMAT type = FreeImage_GetFileType(text.c_str(), 0);
        const Bitmap bitmap = LoadChecked([&](int flags) { return FreeImage_Load(type, text.c_str(), flags); });
        return Load(bitmap.get(), text, transparentOnFailure);
    } catch (const std::exception& exception) {
        ZEL_LOG_ERROR("file \"%s\" failed loading: %s", path.string().c_str(), exception.what());
    } catch (...) {
    }
    return Placeholder(transparentOnFailure);
}

Image CreateBlackOnFailure(const uint8_t* bytes, size_t count, std::string_view path, bool transparentOnFailure)
{
    try {
        // The stream reads the caller's buffer in place, so the bytes must stay valid until this
        // call ends. A count that does not fit in 32 bits makes narrow throw, which ends in the
        // placeholder.
        const std::unique_ptr<FIMEMORY, MemoryCloser> memory(
            FreeImage_OpenMemory(const_cast<BYTE*>(bytes), gsl::narrow<DWORD>(count)));
        if (!memory) {
            throw std::invalid_argument("memory stream cannot be made");
        }
        const FREE_IMAGE_FORMAT type = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
        const Bitmap bitmap = LoadChecked([&](int flags) {
            // The header pass moves the stream's position; without going back to the start, the
            // second pass would not begin at the picture's first byte.
            FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
            return FreeImage_LoadFromMemory(type, memory.get(), flags);
        });
        return Load(bitmap.get(), path, transparentOnFailure);
    } catch (const std::exception& exception) {
        // The path is a view that need not end in a NUL, so its length is passed along.
        ZEL_LOG_ERROR("file \"%.*s\" failed loading: %s", static_cast<int>(path.size()), path.data(),
                      exception.what());
    } catch (...) {
    }
    return Placeholder(transparentOnFailure);
}

} // namespace Zel::FreeImage
