#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Renderer/Texture.h"

namespace GPU_OLD {

class FrameBufferObject;

// The OpenGL upload triple of a texture pixel format.
struct GLPixelFormat {
    uint32_t format = 0;
    uint32_t type = 0;
    uint32_t internalFormat = 0;
    bool compressed = false;
    // The fourth byte is stored but sampled as 1 (texture swizzle).
    bool opaqueAlpha = false;
};

// False for refused formats (4, 5 and unknown codes). With swizzle (the
// renderer can swizzle texture channels), opaque pictures keep their fourth
// byte and read it as 1.
bool GLPixelFormatOf(int32_t textureFormat, GLPixelFormat& triple, bool swizzle);
// Bytes per pixel of bitmap formats 0 to 5; 0 for the compressed ones.
int32_t BitmapBytesPerPixel(int32_t bitmapFormat);
// Unpacks 4:2:2 pixels (UYVY, or YUY2 for bitmap format 5) of video-range
// BT.601 into opaque BGRA rows of width pixels.
void Convert422ToBGRA(const uint8_t* source, int64_t sourcePitch, int32_t bitmapFormat, int32_t width,
                      int32_t height, uint8_t* destination);

// OpenGL textures are always GL_TEXTURE_2D for two dimensions, of any size:
// rectangle textures are never made.
class TextureImplOGL final : public TextureImpl {
public:
    TextureImplOGL(Texture* texture, Renderer* renderer);
    ~TextureImplOGL() override;

    void Destroy() override;
    GPUResultCode Update(const PixelBuffer& bitmap) override;
    GPUResultCode Create(const PixelBuffer& bitmap) override;
    GPUResultCode CreateRenderTarget() override;
    GPUResultCode Update3D(const PixelBuffer& bitmap) override;
    GPUResultCode Create3D(const PixelBuffer& bitmap) override;

    // Wraps a texture name made elsewhere (not owned).
    GPUResultCode WrapTexture(uint32_t name);
    // Wraps a frame buffer made elsewhere (not owned); formats 1 and 2 only.
    GPUResultCode WrapRenderTarget(FrameBufferObject* frameBuffer, uint32_t name);

    uint32_t GetName() const noexcept { return name_; }
    uint32_t GetTarget() const noexcept { return target_; }
    const GLPixelFormat& GetPixelFormat() const noexcept { return triple_; }
    FrameBufferObject* GetFrameBuffer() const noexcept { return frameBuffer_; }
    bool OwnsName() const noexcept { return ownsName_; }

    // Sampling of the texture: minifying and magnifying filter, then wrap
    // modes S, T and R (0 for an axis the texture has not).
    using Sampling = std::array<int32_t, 5>;
    // Whether a mapping must set this sampling on the texture name (bound):
    // not when it was the last one set, since setting it again costs the
    // driver a look-up for every parameter. Texture parameters belong to the
    // texture, in every context that shares it. A name made elsewhere is
    // always set: its owner may change it.
    bool NeedsSampling(uint32_t name, const Sampling& sampling) noexcept
    {
        if (!ownsName_ || name != name_) {
            return true;
        }
        if (samplingName_ == name_ && sampling_ == sampling) {
            return false;
        }
        sampling_ = sampling;
        samplingName_ = name_;
        return true;
    }

private:
    GPUResultCode PrepareFormat();
    // Call with the new texture bound.
    void SetOpaqueAlpha();
    // Sets the unpack state for the bitmap and gives the pixels to read; -22
    // when its rows cannot be read without running past them.
    GPUResultCode PrepareUnpack(const PixelBuffer& bitmap, const void*& pixels);

    GLPixelFormat triple_;
    uint32_t target_ = 0;
    uint32_t name_ = 0;
    // The texture whose priority the uploads lowered already.
    uint32_t lowPriorityName_ = 0;
    bool ownsName_ = false;
    Sampling sampling_{};
    // The name sampling_ was set on, 0 for none.
    uint32_t samplingName_ = 0;
    // The frame buffer drawn through; owned when this texture made it.
    FrameBufferObject* frameBuffer_ = nullptr;
    std::unique_ptr<FrameBufferObject> ownedFrameBuffer_;
    std::weak_ptr<const void> rendererLifetime_;
    // Converted 4:2:2 pictures, kept so each frame reuses the memory.
    std::vector<uint8_t> converted_;
};

} // namespace GPU_OLD
