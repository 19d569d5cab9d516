#include "Services/VisualSources/ImageLoaders/ImageSource.h"

#include <cstring>
#include <mutex>
#include <vector>

#include <wx/image.h>
#include <wx/stream.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/FreeImageSupport.h"
#include "Services/VisualSources/VisualSizer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

const wchar_t* InfoOfType(int type)
{
    switch (type) {
    case 1:
        return L"JPEG";
    case 2:
        return L"BMP";
    case 3:
        return L"GIF";
    case 4:
        return L"PNG";
    default:
        return L"";
    }
}

// Decodes a resource entry through memory.
FreeImageBitmap LoadFromResource(const Path& path, FREE_IMAGE_FORMAT format, const std::wstring& wide,
                                 const std::string& utf8)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    if (resources == nullptr) {
        return nullptr;
    }
    std::unique_ptr<wxInputStream> stream = resources->OpenStream(path);
    if (!stream) {
        return nullptr;
    }
    const wxFileOffset length = stream->GetLength();
    std::vector<BYTE> bytes(length > 0 ? static_cast<size_t>(length) : 0);
    if (length < 1 || !stream->ReadAll(bytes.data(), bytes.size())) {
        ZEL_LOG_INFO("Cannot read pixel data from file %ls with converted filename %s", wide.c_str(), utf8.c_str());
        return nullptr;
    }
    FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    if (memory == nullptr) {
        return nullptr;
    }
    FREE_IMAGE_FORMAT fromMemory = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (fromMemory == FIF_UNKNOWN) {
        fromMemory = format;
    }
    FreeImageBitmap bitmap(fromMemory == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(fromMemory, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

} // namespace

ImageSource::ImageSource(const Path& path, const FileDigest& digest, int imageType)
    : VisualSource(digest)
    , path_(path)
    , imageType_(imageType)
    , info_(InfoOfType(imageType))
{
}

ImageSource::~ImageSource() = default;

void ImageSource::Uninit()
{
    bitmap_.reset();
}

bool ImageSource::Init()
{
    EnsureFreeImage();
    const std::wstring wide = path_.GetPath();
    // The image library opens the file by these bytes: a byte outside UTF-8
    // stays itself.
    const std::string utf8 = Zel::FileNameBytes(wide);
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(utf8.c_str(), 0);
    if (format == FIF_UNKNOWN) {
        format = FreeImage_GetFIFFromFilename(utf8.c_str());
    }
    FreeImageBitmap loaded;
    if (!path_.IsInArchive() && format != FIF_UNKNOWN) {
        loaded.reset(FreeImage_Load(format, utf8.c_str(), 0));
    }
    if (!loaded || !FreeImage_HasPixels(loaded.get())) {
        loaded = LoadFromResource(path_, format, wide, utf8);
    }
    if (!loaded || !FreeImage_HasPixels(loaded.get())) {
        return false;
    }
    hasAlpha_ = FreeImage_IsTransparent(loaded.get()) == TRUE;
    if (FreeImage_GetBPP(loaded.get()) != 32) {
        FreeImageBitmap converted(FreeImage_ConvertTo32Bits(loaded.get()));
        if (!converted) {
            ZEL_LOG_INFO("Unsupported image %ls", wide.c_str());
            return false;
        }
        loaded = std::move(converted);
    }
    int w = static_cast<int>(FreeImage_GetWidth(loaded.get()));
    int h = static_cast<int>(FreeImage_GetHeight(loaded.get()));
    if (adjustSize_) {
        if (VisualSourceService* service = VisualSourceService::Get()) {
            if (VisualSizer* sizer = service->GetSizer(kStillImage)) {
                sizer->AdjustSize(w, h);
            }
        }
    }
    if (w < 1 || h < 1) {
        return false;
    }
    if (w != static_cast<int>(FreeImage_GetWidth(loaded.get())) ||
        h != static_cast<int>(FreeImage_GetHeight(loaded.get()))) {
        FreeImageBitmap scaled(FreeImage_Rescale(loaded.get(), w, h, FILTER_BICUBIC));
        if (!scaled) {
            return false;
        }
        loaded = std::move(scaled);
    }
    std::unique_ptr<PixelBuffer> bitmap = PixelBuffer::Create(w, h, 3, true);
    if (!bitmap || bitmap->GetData() == nullptr) {
        return false;
    }
    // FreeImage keeps its rows bottom-up.
    for (int i = 0; i < h; ++i) {
        const BYTE* line = FreeImage_GetScanLine(loaded.get(), h - 1 - i);
        if (line == nullptr) {
            return false;
        }
        std::memcpy(bitmap->GetData() + static_cast<ptrdiff_t>(i) * bitmap->GetPitch(), line,
                    static_cast<size_t>(w) * 4);
    }
    bitmap_ = std::move(bitmap);
    width_ = w;
    height_ = h;
    return true;
}

bool ImageSource::DoStart()
{
    // The texture is uploaded once.
    SetNewFrame(true);
    return true;
}

PixelBuffer* ImageSource::GetSnapshot(float position)
{
    if (snapshot_) {
        return snapshot_.get();
    }
    if (!bitmap_) {
        return nullptr;
    }
    int w = bitmap_->GetWidth();
    int h = bitmap_->GetHeight();
    if (position >= 0.0f) {
        if (VisualSourceService* service = VisualSourceService::Get()) {
            if (VisualSizer* sizer = service->GetSnapshotSizer()) {
                sizer->AdjustSize(w, h);
            }
        }
    }
    std::unique_ptr<PixelBuffer> snapshot = PixelBuffer::Create(w, h, 3, true);
    BlitterService* blitter = BlitterService::Get();
    if (!snapshot || snapshot->GetData() == nullptr || blitter == nullptr) {
        return nullptr;
    }
    blitter->Blit(*bitmap_, *snapshot);
    if (hasAlpha_) {
        std::shared_ptr<PixelBuffer> background = AlphaBackground::GetShared();
        AlphaBackground::CompositeOverAlphaBackground(background.get(), *snapshot);
    }
    snapshot_ = std::move(snapshot);
    return snapshot_.get();
}

bool ImageSource::GetThumbnail(wxImage& image)
{
    const bool made = SnapshotToImage(GetSnapshot(0.5f), image, true);
    if (made) {
        snapshot_.reset();
    }
    return made;
}
