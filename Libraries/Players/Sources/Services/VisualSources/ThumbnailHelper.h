#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>


class wxImage;
struct FIBITMAP;

// What a thumbnail records of its source.
struct SourceInfo {
    int64_t time = 0;     // modification time, milliseconds since 1970
    int64_t duration = 0; // milliseconds
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate = 0;
};

// The hidden PNG beside a media file with the metadata that lets the system
// reopen the file quickly and tell whether the picture still stands for it.
namespace ThumbnailHelper {

using Digest = std::array<uint8_t, 16>;
using SharedBitmap = std::shared_ptr<FIBITMAP>;

// The file's directory, "/.", the first three characters of its name and
// "_thumbnail.png"; empty (and logged) for a name of three characters or fewer.
std::wstring ThumbnailPath(const std::wstring& sourcePath);
bool FileInfo(const std::wstring& sourcePath, int64_t* modifiedMs, int64_t* size);
// The picture's size read from its header alone, without decoding it; false
// for a file the image library does not take for a picture.
bool PictureSize(const std::wstring& sourcePath, int* width, int* height);
// Null unless the file is a 24-bit PNG of at most 512 x 512 pixels.
SharedBitmap LoadThumbnail(const std::wstring& thumbnailPath);
bool SaveThumbnail(const std::wstring& thumbnailPath, FIBITMAP* bitmap);
bool WriteThumbnail(const std::wstring& sourcePath, const wxImage& image, const std::wstring& description,
                    const SourceInfo& info, uint32_t handlerCode, const Digest& digest, bool ignoreAlpha);
bool ReadThumbnail(const std::wstring& sourcePath, wxImage* image, std::wstring* description, SourceInfo* info);
bool ReadThumbnailFields(FIBITMAP* bitmap, wxImage* image, std::wstring* description, SourceInfo* info,
                         uint32_t* handlerCode, Digest* digest, bool* ignoreAlpha);
// True when the thumbnail may stand for the file; fills the out values.
bool ValidateThumbnail(const std::wstring& sourcePath, uint32_t* handlerCode, Digest* digest, bool* ignoreAlpha);
bool StoreIgnoreAlpha(const std::wstring& sourcePath, bool ignoreAlpha);
// Empty unless the tag is ASCII with equal count and length above 0.
std::string ReadTag(FIBITMAP* bitmap, const char* key);
bool WriteTag(FIBITMAP* bitmap, const char* key, const std::string& value);

} // namespace ThumbnailHelper
