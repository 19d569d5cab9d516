#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

class PixelBuffer;

namespace GPU_OLD {

class Renderer;
class Texture;

// Bits of Texture::GetFlags.
enum TextureFlags : uint8_t {
    TEXTURE_NO_OWN_TEXTURE = 1,
    TEXTURE_POWER_OF_TWO = 2,
    TEXTURE_FLIP_VERTICAL = 4,
    // Wraps an OpenGL object made elsewhere, which the texture never deletes.
    TEXTURE_NOT_OWNED = 8,
    TEXTURE_NO_CLIENT_STORAGE = 16,
    TEXTURE_FLIP_RECTANGLE = 32,
    TEXTURE_SECOND_OPTION = 64,
};

// Texture pixel formats (codes 4 and 5 are refused).
enum TexturePixelFormat : int32_t {
    TEXTURE_ALPHA8 = 0,
    TEXTURE_BGRX8 = 1,
    TEXTURE_BGRA8 = 2,
    TEXTURE_YCBCR_422 = 3,
    TEXTURE_DXT1 = 6,
    TEXTURE_DXT3 = 7,
    TEXTURE_DXT5 = 8,
};

// The texture format of a bitmap's pixel format.
int32_t TextureFormatOfBitmap(int32_t bitmapFormat);
bool IsPowerOfTwo(int32_t value);

// The graphics API's side of a texture.
class TextureImpl {
public:
    TextureImpl(Texture* texture, Renderer* renderer)
        : texture_(texture)
        , renderer_(renderer)
    {
    }
    virtual ~TextureImpl() = default;

    TextureImpl(const TextureImpl&) = delete;
    TextureImpl& operator=(const TextureImpl&) = delete;

    virtual void Destroy() = 0;
    virtual GPUResultCode Update(const PixelBuffer& bitmap) = 0;
    virtual GPUResultCode Create(const PixelBuffer& bitmap) = 0;
    virtual GPUResultCode CreateRenderTarget() = 0;
    virtual GPUResultCode Update3D(const PixelBuffer& bitmap) = 0;
    virtual GPUResultCode Create3D(const PixelBuffer& bitmap) = 0;

    Texture* GetTexture() const noexcept { return texture_; }
    Renderer* GetRenderer() const noexcept { return renderer_; }

protected:
    Texture* texture_;
    Renderer* renderer_;
};

// Every image on the GPU. Holders go through AddRef and Release: plain
// textures ignore them, pooled render targets count their users.
class Texture : public Object {
public:
    Texture(Renderer* renderer, int32_t dimension, int32_t format, uint8_t flags);
    ~Texture() override;

    virtual void AddRef() {}
    virtual void Release() {}
    virtual bool IsPooled() const { return false; }

    static void AddRef(Texture* texture)
    {
        if (texture != nullptr) {
            texture->AddRef();
        }
    }
    static void Release(Texture* texture)
    {
        if (texture != nullptr) {
            texture->Release();
        }
    }

    TextureImpl* GetImplementation() const noexcept { return implementation_.get(); }
    Renderer* GetRenderer() const noexcept { return renderer_; }
    int32_t GetDimension() const noexcept { return dimension_; }
    int32_t GetPixelFormat() const noexcept { return format_; }
    uint8_t GetFlags() const noexcept { return flags_; }
    bool HasFlag(uint8_t flag) const noexcept { return (flags_ & flag) != 0; }

protected:
    void SetFlag(uint8_t flag, bool on) noexcept { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }

    std::unique_ptr<TextureImpl> implementation_;
    Renderer* renderer_;
    int32_t dimension_;
    int32_t format_;
    uint8_t flags_;
};

// Holds one use of a texture: AddRef when copied, Release when let go.
class TextureRef {
public:
    TextureRef() = default;
    // Takes over a use the caller already holds.
    static TextureRef Adopt(Texture* texture) noexcept
    {
        TextureRef ref;
        ref.texture_ = texture;
        return ref;
    }
    // Adds a use of its own.
    explicit TextureRef(Texture* texture) noexcept
        : texture_(texture)
    {
        Texture::AddRef(texture_);
    }
    TextureRef(const TextureRef& other) noexcept
        : TextureRef(other.texture_)
    {
    }
    TextureRef(TextureRef&& other) noexcept
        : texture_(other.texture_)
    {
        other.texture_ = nullptr;
    }
    TextureRef& operator=(TextureRef other) noexcept
    {
        std::swap(texture_, other.texture_);
        return *this;
    }
    ~TextureRef() { Reset(); }

    void Reset() noexcept
    {
        Texture* texture = texture_;
        texture_ = nullptr;
        Texture::Release(texture);
    }
    // Lets the texture go without giving back the use.
    Texture* Detach() noexcept { return std::exchange(texture_, nullptr); }
    Texture* Get() const noexcept { return texture_; }
    explicit operator bool() const noexcept { return texture_ != nullptr; }

private:
    Texture* texture_ = nullptr;
};

class Texture2D : public Texture {
public:
    Texture2D(Renderer* renderer, int32_t format, uint8_t flags)
        : Texture(renderer, 2, format, flags)
    {
    }

    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
};

class Texture3D : public Texture {
public:
    Texture3D(Renderer* renderer, int32_t format, uint8_t flags)
        : Texture(renderer, 3, format, flags)
    {
    }

    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }
    int32_t GetDepth() const noexcept { return depth_; }

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t depth_ = 0;
};

// A texture uploaded from a bitmap that it keeps (not owned) for later uploads.
class BitmapTexture2D : public Texture2D {
public:
    // Null when the texture cannot be made.
    static std::unique_ptr<BitmapTexture2D> Create(Renderer* renderer, const PixelBuffer* bitmap, int32_t format,
                                                   uint8_t flags);
    static std::unique_ptr<BitmapTexture2D> CreateFromBitmap(Renderer* renderer, const PixelBuffer* bitmap,
                                                             uint8_t flags);

    BitmapTexture2D(Renderer* renderer, const PixelBuffer* bitmap, int32_t format, uint8_t flags);

    // Uploads the kept bitmap again after its pixels changed.
    void Upload();
    // The result of the last upload.
    GPUResultCode GetLastUploadResult() const noexcept { return lastUpload_; }
    const PixelBuffer* GetBitmap() const noexcept { return bitmap_; }
    // For a bitmap that goes before the texture: later uploads do nothing.
    void ForgetBitmap() noexcept { bitmap_ = nullptr; }

private:
    const PixelBuffer* bitmap_;
    GPUResultCode lastUpload_ = Result::kOK;
};

// Volume data: a bitmap width wide and height x depth high.
class BitmapTexture3D : public Texture3D {
public:
    // Returned whatever its status.
    static std::unique_ptr<BitmapTexture3D> Create(Renderer* renderer, const PixelBuffer* bitmap, Int3 size,
                                                   int32_t format, uint8_t flags);

    BitmapTexture3D(Renderer* renderer, const PixelBuffer* bitmap, Int3 size, int32_t format, uint8_t flags);

    const PixelBuffer* GetBitmap() const noexcept { return bitmap_; }

private:
    const PixelBuffer* bitmap_;
};

// A texture a renderer can draw into. Always flipped vertically when bound,
// so its top row is drawn at the top.
class RenderTarget2D : public Texture2D {
public:
    // Returned whatever its status; callers test it.
    static std::unique_ptr<RenderTarget2D> Create(Renderer* renderer, Int2 size, int32_t format,
                                                  std::string_view name, bool secondOption = false);

    RenderTarget2D(Renderer* renderer, Int2 size, int32_t format, std::string_view name, bool secondOption);

protected:
    // For derived classes that wrap storage made elsewhere.
    explicit RenderTarget2D(Renderer* renderer);
};

} // namespace GPU_OLD
