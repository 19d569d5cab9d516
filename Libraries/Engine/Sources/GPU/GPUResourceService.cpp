/*
 * Builds the shared textures and caches those loaded from image files. The constructor fills the
 * colour cube bitmaps in memory without a renderer; CreateResources then stores the renderer and
 * makes the GPU objects from them. GetTexture and GetVolumeTexture use that stored renderer, so
 * they belong between CreateResources and ReleaseResources. Files reach both caches, and the
 * uncached LoadTexture, through LoadBitmap. Pointers handed out by the caches end with
 * ReleaseResources.
 */
#include "GPU/GPUResourceService.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/stream.h>

#include "File/ZelFileName.h"
#include "FreeImage/ZelFreeImage.h"
#include "Generators/ColourCubeTables.h"
#include "Log/ZelLog.h"
#include "Service/GPULevelService.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

// The table's entries (a, b, c) in that nesting, c innermost; whether any was written.
bool FillCube(PixelBuffer& bitmap, const uint32_t* table, int32_t side)
{
    if (table == nullptr || side == 0 || bitmap.GetData() == nullptr) {
        return false;
    }
    // Pixels are written in one run without regard to the pitch, so the bitmap's rows must follow
    // each other without padding. The table has a fixed 32 entries per axis, so side must not
    // exceed 32: entry (1, 2, 3) is at 1024 + 64 + 3 = 1091.
    auto* pixel = reinterpret_cast<uint32_t*>(bitmap.GetData());
    for (int32_t a = 0; a < side; ++a) {
        for (int32_t b = 0; b < side; ++b) {
            for (int32_t c = 0; c < side; ++c) {
                *pixel++ = table[a * 1024 + b * 32 + c];
            }
        }
    }
    return true;
}

std::unique_ptr<PixelBuffer> PlainBitmap(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    auto bitmap = PixelBuffer::Create(GPUResourceService::kPlainSide, GPUResourceService::kPlainSide, 3, true);
    for (int32_t i = 0; i < GPUResourceService::kPlainSide * GPUResourceService::kPlainSide; ++i) {
        uint8_t* p = bitmap->GetData() + 4 * i;
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
        p[3] = b3;
    }
    return bitmap;
}

} // namespace

GPUResourceService::GPUResourceService()
{
    // The second limit keeps the cube within the 32 entries per axis of the tables, however large
    // a texture the GPU takes.
    cubeSize_ = std::min(GPULevelService::Instance()->ClampTextureSize(kCubeSide), kCubeSide);
    for (auto& bitmap : colourCubeBitmaps_) {
        // The cube's slices are stacked downwards: side 32 gives a bitmap 32 wide and 1024 high.
        bitmap = PixelBuffer::Create(cubeSize_, cubeSize_ * cubeSize_, 3, true);
    }
    if (cubeSize_ != 0 && colourCubeBitmaps_[0] && colourCubeBitmaps_[1] &&
        FillCube(*colourCubeBitmaps_[0], GetRGBToHSVTable(0), cubeSize_)) {
        FillCube(*colourCubeBitmaps_[1], GetHSVToRGBTable(33), cubeSize_);
    }
}

GPUResourceService::~GPUResourceService()
{
    ReleaseResources();
}

void GPUResourceService::CreateResources(GPU_OLD::Renderer* renderer)
{
    renderer_ = renderer;
    const uint8_t level = GPULevelService::Instance()->GetLevel();
    // At other levels the cube textures stay null and GetColourCubeTexture returns null, while the
    // bitmaps remain available.
    if (level > 1 && level != GPULevelService::kNotSupported) {
        for (int i = 0; i < 2; ++i) {
            if (colourCubeBitmaps_[i]) {
                colourCubeTextures_[i] = GPU_OLD::BitmapTexture3D::Create(
                    renderer_, colourCubeBitmaps_[i].get(), {cubeSize_, cubeSize_, cubeSize_}, GPU_OLD::TEXTURE_BGRA8, 0);
            }
        }
    }
    // Alpha comes last in the pixels of this platform.
    blackBitmap_ = PlainBitmap(0, 0, 0, 255);
    blackTexture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_, blackBitmap_.get(), 0);
    clearBitmap_ = PlainBitmap(0, 0, 0, 0);
    clearTexture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_, clearBitmap_.get(), 0);
}

void GPUResourceService::ReleaseResources()
{
    // The cube bitmaps are kept: only the constructor fills them, and a later CreateResources
    // makes the textures from them again.
    for (auto& texture : colourCubeTextures_) {
        texture.reset();
    }
    blackTexture_.reset();
    blackBitmap_.reset();
    clearTexture_.reset();
    clearBitmap_.reset();
    FreeColorTables();
    textures_.clear();
    volumeTextures_.clear();
}

GPU_OLD::BitmapTexture3D* GPUResourceService::GetColourCubeTexture(int index) const
{
    // Any index but 0 and 1 gives null instead of reading past the array.
    return index == 0 || index == 1 ? colourCubeTextures_[index].get() : nullptr;
}

const PixelBuffer* GPUResourceService::GetColourCubeBitmap(int index) const
{
    return index == 0 || index == 1 ? colourCubeBitmaps_[index].get() : nullptr;
}

std::unique_ptr<PixelBuffer> GPUResourceService::LoadBitmap(const Path& path)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    if (resources == nullptr) {
        return nullptr;
    }
    const std::unique_ptr<wxInputStream> stream = resources->OpenStream(path);
    if (!stream) {
        return nullptr;
    }
    const wxFileOffset length = stream->GetLength();
    // Also catches the negative length wxWidgets reports when a stream's size is unknown.
    if (length <= 0) {
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    stream->Read(bytes.data(), bytes.size());
    // A short read counts as failure, so a truncated file is never decoded.
    if (stream->LastRead() != bytes.size()) {
        ZEL_LOG_INFO("Cannot read pixel data from file %ls", Path(path).GetPath().c_str());
        return nullptr;
    }
    const Zel::Image image =
        Zel::FreeImage::CreateBlackOnFailure(bytes.data(), bytes.size(), Zel::FileNameBytes(Path(path).GetPath()), true);
    auto bitmap = PixelBuffer::Create(image.GetWidth(), image.GetHeight(), 3, true);
    if (!bitmap) {
        return nullptr;
    }
    // The two row sizes may differ through padding, and the smaller one keeps the copy inside both
    // buffers.
    const size_t rowBytes = std::min(static_cast<size_t>(bitmap->GetPitch()), static_cast<size_t>(image.GetRowSize()));
    for (int32_t i = 0; i < image.GetHeight(); ++i) {
        std::memcpy(bitmap->GetData() + static_cast<size_t>(i) * static_cast<size_t>(bitmap->GetPitch()),
                    image.GetRow(i).data(), rowBytes);
    }
    return bitmap;
}

GPU_OLD::BitmapTexture2D* GPUResourceService::GetTexture(const Path& path)
{
    // The key is the resolved path, so different spellings that resolve alike share one texture.
    const std::wstring key = Path(path).GetPath();
    if (const auto found = textures_.find(key); found != textures_.end()) {
        return found->second.texture.get();
    }
    std::unique_ptr<PixelBuffer> bitmap = LoadBitmap(path);
    if (!bitmap) {
        return nullptr;
    }
    auto texture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_, bitmap.get(), 0);
    // The entry is made only once the bitmap has loaded, which is why an unreadable file is tried
    // again. It keeps the bitmap beside the texture, which may still upload from it.
    Cached<GPU_OLD::BitmapTexture2D>& entry = textures_[key];
    entry.texture = std::move(texture);
    entry.bitmap = std::move(bitmap);
    return entry.texture.get();
}

GPU_OLD::BitmapTexture3D* GPUResourceService::GetVolumeTexture(const Path& path, GPU_OLD::Int3 dimensions)
{
    const std::wstring key = Path(path).GetPath();
    // The dimensions are not part of the key: the first successful load of a path fixes them, and
    // later calls get that texture whatever they ask for.
    if (const auto found = volumeTextures_.find(key); found != volumeTextures_.end()) {
        return found->second.texture.get();
    }
    std::unique_ptr<PixelBuffer> bitmap = LoadBitmap(path);
    if (!bitmap) {
        return nullptr;
    }
    auto texture =
        GPU_OLD::BitmapTexture3D::Create(renderer_, bitmap.get(), dimensions, GPU_OLD::TEXTURE_BGRA8, 0);
    // An invalid texture is stored as null, so later calls return null without loading the file
    // again until ReleaseResources empties the cache.
    if (!texture->IsValid()) {
        texture.reset();
    }
    Cached<GPU_OLD::BitmapTexture3D>& entry = volumeTextures_[key];
    entry.texture = std::move(texture);
    entry.bitmap = std::move(bitmap);
    return entry.texture.get();
}

std::unique_ptr<GPU_OLD::BitmapTexture2D> GPUResourceService::LoadTexture(const Path& path,
                                                                          GPU_OLD::Renderer* renderer)
{
    std::unique_ptr<PixelBuffer> bitmap = LoadBitmap(path);
    if (!bitmap) {
        return nullptr;
    }
    // Made with the caller's renderer, not the stored one, so this works independently of
    // CreateResources.
    auto texture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer, bitmap.get(), 0);
    // The bitmap goes now: the texture must not upload from it later.
    if (texture) {
        texture->ForgetBitmap();
    }
    return texture;
}
