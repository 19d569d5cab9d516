#pragma once

#include <memory>

#include "Model/VisualSources/QoxSource.h"
#include "System/ZelBitmap.h"

// A picture file, decoded into a bitmap, with its 64 x 64 thumbnail.
class QoxImageSource final : public QoxSource {
public:
    // Larger pictures are refused before they are decoded.
    static constexpr int kMaxSide = 16384;

    QoxImageSource(uint64_t id, const std::wstring& path);
    ~QoxImageSource() override;

    void Destroy() override;
    // Whether the picture could be read; in the integration library always,
    // an unreadable picture giving a 4 x 4 transparent one.
    bool Init() override;
    QoxSourceController* GetSourceController(SSourceControllerParams& params) override;
    void GenerateQtThumbnail() override;
    bool LoadSourceImageFromQt();
    bool LoadSourceImageFromFreeImage();

    const ZelBitmap* GetBitmap() const { return bitmap_.get(); }

private:
    std::unique_ptr<ZelBitmap> bitmap_;
};

class QoxImageSourceController final : public QoxSourceController {
public:
    explicit QoxImageSourceController(QoxImageSource* source);
    ~QoxImageSourceController() override;

    void Destroy() override;
    // 0, or -3 without a picture or a texture.
    int32_t Init(SSourceControllerParams& params) override;
    GPU::Texture2D* GetTexture() override { return texture_; }

    // The bitmap upright for the GPU: rows flipped, red and blue exchanged.
    static int32_t createTexture2DFromBitmap(const GPU::RendererPtr& renderer, GPU::ZEL_GPU_DESC_TEXTURE desc,
                                             const ZelBitmap& bitmap, GPU::Texture2D** out);

private:
    void ReleaseTexture();
    GPU::Texture2D* texture_ = nullptr;
};
