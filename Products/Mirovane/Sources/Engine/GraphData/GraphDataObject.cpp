/*
 * Picture uploads first check for a texture pool, then count the attempt and wrap the result in a
 * counted pointer.
 */
#include "Engine/GraphData/GraphDataObject.h"

#include <QImage>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Textures/TexturePool.h"

bool GraphDataObject::canUpload() const { return drawingRenderer_ && drawingRenderer_->texturePool; }

boost::intrusive_ptr<GPU::Texture2D> GraphDataObject::uploadPicture(QImage& picture, uint8_t format)
{
    if (!canUpload())
        return nullptr;
    // Counted before the upload, so a failed creation raises the count too.
    ++textureCreations_;
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.format = format;
    GPU::Texture2D* texture = nullptr;
    if (drawingRenderer_->texturePool->CreateTexture2DFromQPixMap(desc, picture, &texture) < 0 || !texture)
        return nullptr;
    // False takes over the reference that came with the new texture; adding a second would leave
    // one never released.
    return boost::intrusive_ptr<GPU::Texture2D>(texture, false);
}
