// The editor's texture creation from Qt images.
#include "File/ZelQtFileName.h"
#include "AweSome/Textures/TexturePool.h"

#include <string>

#include <QImage>
#include <QString>

#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"

namespace AweSome {

int32_t TexturePool::CreateTexture2DFromQPixMap(GPU::ZEL_GPU_DESC_TEXTURE& desc, QImage& image, GPU::Texture2D** out)
{
    if (!renderer_) {
        return -3;
    }
    // Row 0 of a texture is its bottom row; the renderer takes blue first,
    // the order a 32-bit ARGB picture already has in a little-endian memory.
    QImage pixels;
    if (image.format() == QImage::Format_ARGB32 && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        pixels = image.mirrored(false, true);
    } else {
        const QImage rgba =
            image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
        pixels = rgba.mirrored(false, true).rgbSwapped();
    }
    desc.width = static_cast<uint32_t>(pixels.width());
    desc.height = static_cast<uint32_t>(pixels.height());
    GPU::ZEL_GPU_DESC_TEXTURE_DATA data;
    data.rowPitch = static_cast<int32_t>(pixels.bytesPerLine());
    data.pixels = pixels.constBits();
    const int32_t result = renderer_->CreateTexture2D(desc, &data, out);
    if (result < 0) {
        ZEL_LOG_INFO("CreateTexture2DFromQPixMap: Failed to create texture!");
    }
    return result;
}

int32_t TexturePool::CreateTexture2DFromQtResource(GPU::ZEL_GPU_DESC_TEXTURE& desc, const QString& name,
                                                   GPU::Texture2D** out)
{
    QImage image(name);
    if (image.isNull()) {
        const std::wstring wide = Zel::WideFromQt(name);
        ZEL_LOG_INFO("CreateTexture2DFromFile: Could not open file %ls!", wide.c_str());
        return -3;
    }
    return CreateTexture2DFromQPixMap(desc, image, out);
}

} // namespace AweSome
