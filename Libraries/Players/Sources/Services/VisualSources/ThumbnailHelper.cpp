/*
 * Keeps a small PNG next to a source file, with the facts about that source stored as text tags
 * inside the picture. Writing copies the pixels into a FreeImage bitmap, adds the tags and saves
 * it; reading loads the PNG, checks its form and parses the tags back. Validation compares the
 * recorded size and time with the file's present ones and hashes the file only when they differ.
 * The functions share no state except the tag keys and the text formats, so the writing and
 * reading sides have to change together.
 */
#include "Services/VisualSources/ThumbnailHelper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include <boost/filesystem/path.hpp>
#include <wx/image.h>

#include "File/ZelFileName.h"
#include "Hash/ZelFileHash.h"
#include "Log/ZelLog.h"
#include "Services/VisualSources/FreeImageSupport.h"
#include "System/HexText.h"
#include "System/WideText.h"

namespace ThumbnailHelper {

namespace {

// The keys are stored in the PNG files. Changing one makes its value unreadable in thumbnails that
// were saved before.
constexpr const char* kInfoKey = "Zelkor-1";
constexpr const char* kDescriptionKey = "Zelkor-2";
constexpr const char* kDigestKey = "Zelkor-3";
constexpr const char* kIgnoreAlphaKey = "Zelkor-4";

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

struct InfoRecord {
    int64_t time = 0;
    int64_t duration = 0;
    int64_t size = 0;
    int64_t handler = 0;
    int64_t width = 0;
    int64_t height = 0;
    int64_t rate = 0;
};

// Seven numbers separated by '|'; throws on another separator.
bool ParseInfo(const std::string& text, InfoRecord& record)
{
    // The order of the fields is the order in the text and has to match FormatInfo.
    int64_t* fields[] = {&record.time,    &record.duration, &record.size, &record.handler,
                         &record.width,   &record.height,   &record.rate};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (size_t i = 0; i < 7; ++i) {
        if (i > 0) {
            // Text that ends too early is a quiet false, while a wrong separator throws and gets
            // logged by ReadInfo. The record may be partly filled in both cases.
            if (p >= end) {
                return false;
            }
            if (*p != '|') {
                throw std::runtime_error("expected seperator '|'");
            }
            ++p;
        }
        const auto [next, error] = std::from_chars(p, end, *fields[i]);
        if (error != std::errc()) {
            return false;
        }
        p = next;
    }
    // Anything left after the seventh number makes the text invalid, so "1|2|3|4|5|6|7|" is
    // refused.
    return p == end;
}

// Time and duration come from their own parameters; info supplies only width, height and rate. The
// caller can therefore record a fresh file time without touching info.
std::string FormatInfo(int64_t time, int64_t duration, int64_t size, uint32_t handler, const SourceInfo& info)
{
    char text[256];
    // The longest text is three 64-bit numbers of 20 characters, four 32-bit ones of 11 and six
    // separators: 110 characters, well within the buffer. The handler code is written as a signed
    // number, so 0xFFFFFFFE appears as -2.
    std::snprintf(text, sizeof text, "%lld|%lld|%lld|%d|%d|%d|%d", static_cast<long long>(time),
                  static_cast<long long>(duration), static_cast<long long>(size), static_cast<int32_t>(handler),
                  info.width, info.height, info.rate);
    return text;
}

// False covers a missing tag and malformed text alike. The exception from ParseInfo ends here and
// does not reach the callers.
bool ReadInfo(FIBITMAP* bitmap, InfoRecord& record)
{
    const std::string text = ReadTag(bitmap, kInfoKey);
    if (text.empty()) {
        return false;
    }
    try {
        return ParseInfo(text, record);
    } catch (const std::exception& e) {
        ZEL_LOG_INFO("%s", e.what());
        return false;
    }
}

} // namespace

// Example: "/media/holiday.jpg" gives "/media/.hol_thumbnail.png". Callers have to handle the
// empty result; LoadThumbnail answers it with null.
std::wstring ThumbnailPath(const std::wstring& sourcePath)
{
    const size_t slash = sourcePath.find_last_of(L'/');
    const std::wstring directory = slash == std::wstring::npos ? std::wstring() : sourcePath.substr(0, slash);
    const std::wstring name = slash == std::wstring::npos ? sourcePath : sourcePath.substr(slash + 1);
    if (name.size() <= 3) {
        ZEL_LOG_INFO("Invalid filename %ls", sourcePath.c_str());
        return {};
    }
    return directory + L"/." + name.substr(0, 3) + L"_thumbnail.png";
}

// Either out pointer may be null. On failure neither is written, which WriteThumbnail relies on
// for its zeros. The time is in whole seconds scaled to milliseconds, so changes within one second
// do not show in it.
bool FileInfo(const std::wstring& sourcePath, int64_t* modifiedMs, int64_t* size)
{
    struct stat status {};
    if (::stat(Zel::FileNameBytes(sourcePath).c_str(), &status) != 0) {
        return false;
    }
    if (status.st_size < 0) {
        ZEL_LOG_ERROR("Invalid size for file '%ls'", FileNameOf(sourcePath).c_str());
        return false;
    }
    if (size != nullptr) {
        *size = static_cast<int64_t>(status.st_size);
    }
    if (modifiedMs != nullptr) {
        *modifiedMs = static_cast<int64_t>(status.st_mtime) * 1000;
    }
    return true;
}

bool PictureSize(const std::wstring& sourcePath, int* width, int* height)
{
    EnsureFreeImage();
    const std::string path = Zel::FileNameBytes(sourcePath);
    // The type is found from the file's content, not from its extension.
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) {
        return false;
    }
    FreeImageBitmap header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
    if (!header) {
        return false;
    }
    *width = static_cast<int>(FreeImage_GetWidth(header.get()));
    *height = static_cast<int>(FreeImage_GetHeight(header.get()));
    return true;
}

// Gate for every thumbnail that is read: the tags and pixels of a file that fails one of these
// tests are not looked at.
SharedBitmap LoadThumbnail(const std::wstring& thumbnailPath)
{
    if (thumbnailPath.empty()) {
        return nullptr;
    }
    EnsureFreeImage();
    const std::string path = Zel::FileNameBytes(thumbnailPath);
    if (FreeImage_GetFileType(path.c_str(), 0) != FIF_PNG) {
        return nullptr;
    }
    FreeImageBitmap bitmap(FreeImage_Load(FIF_PNG, path.c_str(), 0));
    if (!bitmap || !FreeImage_HasPixels(bitmap.get()) || FreeImage_GetBPP(bitmap.get()) != 24) {
        return nullptr;
    }
    const unsigned w = FreeImage_GetWidth(bitmap.get());
    const unsigned h = FreeImage_GetHeight(bitmap.get());
    if (w < 1 || w > 512 || h < 1 || h > 512) {
        return nullptr;
    }
    // Ownership moves from the unique holder to the shared one, which carries the unload function
    // as its deleter. The bitmap is thus freed when its last user lets go.
    return SharedBitmap(bitmap.release(), FreeImageUnload());
}

bool SaveThumbnail(const std::wstring& thumbnailPath, FIBITMAP* bitmap)
{
    const std::string path = Zel::FileNameBytes(thumbnailPath);
    // The old file is removed first, so the save creates a new one instead of writing into what
    // stood there. A file that does not exist is fine; any other failure stops before the save.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    return FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) == TRUE;
}

// An empty result stands for a missing tag, one of another type and one without text; callers
// cannot tell these apart. The tag found belongs to the bitmap and must not be deleted here.
std::string ReadTag(FIBITMAP* bitmap, const char* key)
{
    FITAG* tag = nullptr;
    if (bitmap == nullptr || !FreeImage_GetMetadata(FIMD_COMMENTS, bitmap, key, &tag) || tag == nullptr) {
        return {};
    }
    if (FreeImage_GetTagType(tag) != FIDT_ASCII || FreeImage_GetTagCount(tag) != FreeImage_GetTagLength(tag) ||
        FreeImage_GetTagLength(tag) == 0) {
        return {};
    }
    const char* value = static_cast<const char*>(FreeImage_GetTagValue(tag));
    // Copied with an explicit length, because the value need not end in a terminator.
    std::string text(value, FreeImage_GetTagLength(tag));
    // FreeImage reads text chunks with their terminator.
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

// Setting a key that the bitmap already has replaces its value, which is how StoreIgnoreAlpha and
// ValidateThumbnail update a loaded thumbnail. The change is in memory until SaveThumbnail runs.
bool WriteTag(FIBITMAP* bitmap, const char* key, const std::string& value)
{
    FITAG* tag = FreeImage_CreateTag();
    if (tag == nullptr) {
        return false;
    }
    const DWORD length = static_cast<DWORD>(value.size());
    // Length, count and type have to be set before the value: FreeImage checks them against each
    // other and uses the length to copy the data.
    const bool ok = FreeImage_SetTagKey(tag, key) && FreeImage_SetTagLength(tag, length) &&
                    FreeImage_SetTagCount(tag, length) && FreeImage_SetTagType(tag, FIDT_ASCII) &&
                    FreeImage_SetTagValue(tag, value.data()) &&
                    FreeImage_SetMetadata(FIMD_COMMENTS, bitmap, key, tag);
    // FreeImage_SetMetadata stores a copy of the tag, so this one is deleted on success and on
    // failure.
    FreeImage_DeleteTag(tag);
    return ok;
}

bool WriteThumbnail(const std::wstring& sourcePath, const wxImage& image, const std::wstring& description,
                    const SourceInfo& info, uint32_t handlerCode, const Digest& digest, bool ignoreAlpha)
{
    if (sourcePath.empty() || !image.IsOk()) {
        return false;
    }
    EnsureFreeImage();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    // 24 bits a pixel is the only depth LoadThumbnail accepts. There is no room for alpha in it;
    // the ignoreAlpha flag travels as a tag instead.
    FreeImageBitmap bitmap(FreeImage_Allocate(w, h, 24));
    if (!bitmap) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            RGBQUAD colour{};
            colour.rgbRed = image.GetRed(x, y);
            colour.rgbGreen = image.GetGreen(x, y);
            colour.rgbBlue = image.GetBlue(x, y);
            // wxImage counts rows from the top, FreeImage from the bottom. With h = 90, row 0 goes
            // to scanline 89. ReadThumbnailFields mirrors the rows back in the same way.
            FreeImage_SetPixelColor(bitmap.get(), x, h - 1 - y, &colour);
        }
    }
    // The description goes through UTF-8 into hex digits, so the tag stays plain ASCII whatever
    // the text holds. An empty description writes no tag at all.
    if (!description.empty()) {
        const std::string utf8 = WideToUtf8(description);
        if (!WriteTag(bitmap.get(), kDescriptionKey, HexEncode(utf8))) {
            return false;
        }
    }
    // The 16 digest bytes become 32 hex digits, the exact length the reader demands.
    const std::string_view digestBytes(reinterpret_cast<const char*>(digest.data()), digest.size());
    if (!WriteTag(bitmap.get(), kDigestKey, HexEncode(digestBytes)) ||
        !WriteTag(bitmap.get(), kIgnoreAlphaKey, ignoreAlpha ? "true" : "false")) {
        return false;
    }
    // Without the file's status the record says 0 for both, so the next
    // validation checks the content.
    int64_t modified = 0;
    int64_t size = 0;
    FileInfo(sourcePath, &modified, &size);
    // The recorded time is the one just read from the file, not info.time, because
    // ValidateThumbnail compares it with the file's time later.
    if (!WriteTag(bitmap.get(), kInfoKey, FormatInfo(modified, info.duration, size, handlerCode, info))) {
        return false;
    }
    const std::wstring path = ThumbnailPath(sourcePath);
    return !path.empty() && SaveThumbnail(path, bitmap.get());
}

// Each out pointer may be null, and a null one skips its tag. A requested value that is missing or
// malformed fails the call, with two exceptions: an absent description leaves the caller's text
// alone, and an absent alpha flag reads as false. Values are filled in the order below, so those
// before a failure are already written when it returns false.
bool ReadThumbnailFields(FIBITMAP* bitmap, wxImage* image, std::wstring* description, SourceInfo* info,
                         uint32_t* handlerCode, Digest* digest, bool* ignoreAlpha)
{
    if (bitmap == nullptr) {
        return false;
    }
    if (description != nullptr) {
        const std::string hex = ReadTag(bitmap, kDescriptionKey);
        if (!hex.empty()) {
            std::string utf8;
            if (!HexDecode(hex, utf8)) {
                return false;
            }
            std::wstring wide = Utf8ToWide(utf8);
            // A tag that is present but converts to no text counts as damaged, unlike an absent
            // one.
            if (wide.empty()) {
                return false;
            }
            *description = std::move(wide);
        }
    }
    if (info != nullptr || handlerCode != nullptr) {
        InfoRecord record;
        if (!ReadInfo(bitmap, record)) {
            return false;
        }
        if (info != nullptr) {
            info->time = record.time;
            info->duration = record.duration;
            info->width = static_cast<int32_t>(record.width);
            info->height = static_cast<int32_t>(record.height);
            info->rate = static_cast<int32_t>(record.rate);
        }
        // Undoes the signed form FormatInfo wrote: -2 in the text becomes 0xFFFFFFFE again.
        if (handlerCode != nullptr) {
            *handlerCode = static_cast<uint32_t>(static_cast<int32_t>(record.handler));
        }
    }
    if (digest != nullptr) {
        std::string bytes;
        const std::string hex = ReadTag(bitmap, kDigestKey);
        // The length is checked first, since the loop below reads bytes 0 to 15.
        if (hex.size() != 32 || !HexDecode(hex, bytes)) {
            return false;
        }
        for (size_t i = 0; i < 16; ++i) {
            (*digest)[i] = static_cast<uint8_t>(bytes[i]);
        }
    }
    if (ignoreAlpha != nullptr) {
        const std::string value = ReadTag(bitmap, kIgnoreAlphaKey);
        *ignoreAlpha = value == "yes" || value == "true" || value == "1";
    }
    if (image != nullptr) {
        const int w = static_cast<int>(FreeImage_GetWidth(bitmap));
        const int h = static_cast<int>(FreeImage_GetHeight(bitmap));
        // The pixels are left uncleared because the loop sets every one of them. The caller's
        // image is assigned only after the last pixel was read, so a failure leaves it as it was.
        wxImage made(w, h, false);
        if (!made.IsOk()) {
            return false;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                RGBQUAD colour{};
                if (!FreeImage_GetPixelColor(bitmap, x, h - 1 - y, &colour)) {
                    return false;
                }
                made.SetRGB(x, y, colour.rgbRed, colour.rgbGreen, colour.rgbBlue);
            }
        }
        *image = made;
    }
    return true;
}

// Does not check whether the picture still matches the source file; that is the work of
// ValidateThumbnail.
bool ReadThumbnail(const std::wstring& sourcePath, wxImage* image, std::wstring* description, SourceInfo* info)
{
    const std::wstring path = ThumbnailPath(sourcePath);
    if (path.empty()) {
        return false;
    }
    SharedBitmap bitmap = LoadThumbnail(path);
    return bitmap && ReadThumbnailFields(bitmap.get(), image, description, info, nullptr, nullptr, nullptr);
}

// First compares size and time, then reads the stored fields, and last hashes the source if
// something differed. The out values are what the thumbnail stores and can be filled even when the
// result is false, so use them only after true.
bool ValidateThumbnail(const std::wstring& sourcePath, uint32_t* handlerCode, Digest* digest, bool* ignoreAlpha)
{
    int64_t modified = 0;
    int64_t size = 0;
    if (!FileInfo(sourcePath, &modified, &size)) {
        ZEL_LOG_INFO("Can't get file stats for '%ls'", FileNameOf(sourcePath).c_str());
        return false;
    }
    const std::wstring path = ThumbnailPath(sourcePath);
    SharedBitmap bitmap = LoadThumbnail(path);
    if (!bitmap) {
        ZEL_LOG_INFO("Can't load thumbnail '%ls'", FileNameOf(path).c_str());
        return false;
    }
    InfoRecord record;
    if (!ReadInfo(bitmap.get(), record)) {
        return false;
    }
    // A difference alone does not reject the thumbnail: a file that was merely touched or copied
    // can still have the same content.
    bool changed = false;
    if (record.size != size) {
        ZEL_LOG_INFO("Size changed from %lld to %lld for file '%ls'", static_cast<long long>(record.size),
                     static_cast<long long>(size), FileNameOf(sourcePath).c_str());
        changed = true;
    }
    if (record.time != modified) {
        ZEL_LOG_INFO("File '%ls' changed after thumbnail creation", FileNameOf(sourcePath).c_str());
        changed = true;
    }
    // Read into a local digest even when the caller passes null, because the hash comparison below
    // needs it.
    Digest stored{};
    const bool ok = ReadThumbnailFields(bitmap.get(), nullptr, nullptr, nullptr, handlerCode, &stored, ignoreAlpha);
    if (ok && digest != nullptr) {
        *digest = stored;
    }
    // An unchanged file ends here without being hashed. Damaged fields end here too, since there
    // is no digest to compare with.
    if (!changed || !ok) {
        return ok;
    }
    // Only a changed file is hashed; a new content makes the thumbnail invalid.
    const Zel::FileHash current = Zel::ComputeFileHash(boost::filesystem::path(Zel::FileNameBytes(sourcePath)));
    if (current != stored) {
        return false;
    }
    // Same content under a new time or size record: the tag is rewritten with the present values
    // and the other recorded numbers, so the next validation finds no difference and skips the
    // hash. The result is true only if this update could be saved.
    SourceInfo info;
    info.width = static_cast<int32_t>(record.width);
    info.height = static_cast<int32_t>(record.height);
    info.rate = static_cast<int32_t>(record.rate);
    return WriteTag(bitmap.get(), kInfoKey,
                    FormatInfo(modified, record.duration, size, static_cast<uint32_t>(record.handler), info)) &&
           SaveThumbnail(path, bitmap.get());
}

// Loads the whole thumbnail, replaces the one tag and saves it again; pixels and the other tags
// come along with the bitmap.
bool StoreIgnoreAlpha(const std::wstring& sourcePath, bool ignoreAlpha)
{
    const std::wstring path = ThumbnailPath(sourcePath);
    SharedBitmap bitmap = LoadThumbnail(path);
    if (!bitmap) {
        ZEL_LOG_INFO("Can't load thumbnail '%ls'", FileNameOf(path).c_str());
        return false;
    }
    return WriteTag(bitmap.get(), kIgnoreAlphaKey, ignoreAlpha ? "true" : "false") &&
           SaveThumbnail(path, bitmap.get());
}

} // namespace ThumbnailHelper
