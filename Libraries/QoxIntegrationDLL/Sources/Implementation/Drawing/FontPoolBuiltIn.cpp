// The integration library's font: built in, its page decoded into a texture;
// font files are never read for their pages here.
#include <cstdlib>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Fonts/FontBMFont.h"
#include "AweSome/Fonts/FontBMFontLoader.h"
#include "AweSome/Textures/TexturePool.h"
#include "Image/ZelRunLength.h"
#include "Implementation/Drawing/BuiltInResources.h"
#include "Log/ZelLog.h"
#include "System/ZelBitmap.h"

namespace AweSome {

const char* FontPool::GetFontData() { return QoxBuiltIn::kFontDescription; }

const FontPageImage& FontPool::GetFontImage()
{
    static const FontPageImage image{QoxBuiltIn::kFontPageWidth, QoxBuiltIn::kFontPageHeight, 4,
                                     QoxBuiltIn::kFontPage, QoxBuiltIn::kFontPageSize};
    return image;
}

bool FontPool::Init(AweSomeRenderer* facade, const GPU::RendererPtr& renderer)
{
    const FontPageImage& image = GetFontImage();
    const size_t pixelBytes = image.bytesPerPixel >= 4 ? 4 : 3;
    const size_t size = size_t{image.width} * image.height * image.bytesPerPixel;
    auto* buffer = static_cast<uint8_t*>(std::calloc(size, 1));
    if (buffer == nullptr) {
        ZEL_LOG_INFO("GPU::FontPool()::Error Loading Font...");
        return true;
    }
    Zel::DecodeRunLength({image.data, image.size}, pixelBytes, {buffer, size});
    std::unique_ptr<ZelBitmap> bitmap = ZelBitmap::CreateBitmap();
    bitmap->SetContent(static_cast<int>(image.width), static_cast<int>(image.height), buffer, ZelBitmapType_RGBA32,
                       static_cast<int>(image.width * image.bytesPerPixel), true);

    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.width = image.width;
    desc.height = image.height;
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
    desc.dynamic = 0;
    desc.mipmapped = 0;
    desc.multisampled = 0;
    desc.renderTarget = 0;
    GPU::Texture2D* page = nullptr;
    if (facade != nullptr && facade->texturePool) {
        facade->texturePool->CreateTexture2DFromBitmap(desc, *bitmap, &page, false);
    }
    font = std::make_unique<FontBMFont>();
    if (font->InitHardcoded(GetFontData(), page, renderer, facade) != 0) {
        ZEL_LOG_INFO("GPU::FontPool()::Error Loading Font...");
    }
    // The font holds its own reference to the page.
    if (page != nullptr) {
        page->Release();
    }
    return true;
}

void FontBMFontLoader::LoadPage(int32_t id, const std::string& /*file*/, const Path& /*fontPath*/)
{
    font_->SetPage(id, nullptr);
}

// No Qt file reaches a loader here; the slot exists for the editor's loader.
int32_t FontBMFontLoaderTextFormat::LoadFromQFile(QFile& /*file*/) { return 0; }

} // namespace AweSome
