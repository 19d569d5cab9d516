#pragma once

#include <memory>
#include <string>

#include "Services/VisualSources/VisualSource.h"
#include "System/Path.h"

class PixelBuffer;

// A still picture decoded once, when the source is opened, into one 32-bit
// bitmap whose first row is the top of the picture.
class ImageSource final : public VisualSource {
public:
    // 1 JPEG, 2 BMP, 3 GIF, 4 PNG.
    ImageSource(const Path& path, const FileDigest& digest, int imageType);
    ~ImageSource() override;

    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    bool HasAlpha() override { return hasAlpha_; }
    bool IsMemoryManaged() override { return true; }
    PixelBuffer* GetBitmap() override { return bitmap_.get(); }
    int GetKind() override { return kStillImage; }
    PixelBuffer* GetSnapshot(float position) override;
    const wchar_t* GetInfoText() override { return info_.c_str(); }
    const wchar_t* GetTypeName() override { return L"Image Loader"; }
    bool GetThumbnail(wxImage& image) override;
    bool CanCacheThumbnail() override { return true; }
    void SetAdjustSize(bool adjust) override { adjustSize_ = adjust; }
    void DoTrigger(const double&, bool) override {}
    bool Init() override;
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override {}

    int GetImageType() const noexcept { return imageType_; }

private:
    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<PixelBuffer> snapshot_;
    int width_ = -1;
    int height_ = -1;
    Path path_;
    int imageType_;
    std::wstring info_;
    bool hasAlpha_ = false;
    bool adjustSize_ = true;
};
