/*
 * Creates, fills, wraps and deletes the OpenGL texture, and for render targets the frame buffer,
 * behind a Texture. Each creating or wrapping call first runs PrepareFormat, which fixes the GL
 * target and upload formats that later uploads reuse. Two-dimensional pixel data then passes
 * through PrepareUnpack, which checks the pitch, converts 4:2:2 pictures and sets the unpack
 * state; the callers put that state back to row length 0 and alignment 4 after an upload.
 * ownsName_ decides whether Destroy deletes the texture name, and the renderer's lifetime token
 * tells whether GL may still be called at all.
 */
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"

#include <algorithm>

#include "Renderer/platform_specific/OGL/FrameBufferObject.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "System/PixelBuffer.h"

namespace GPU_OLD {

namespace {

uint32_t TargetOf(int32_t dimension)
{
    switch (dimension) {
    case 1:
        return GL_TEXTURE_1D;
    case 3:
        return GL_TEXTURE_3D;
    case 4:
        return GL_TEXTURE_CUBE_MAP;
    // Dimension 2 lands here together with every code not listed.
    default:
        return GL_TEXTURE_2D;
    }
}

GLContext* ContextOf(Renderer* renderer)
{
    // The cast yields null for a null renderer as well as for one of another kind, so both give a
    // null context.
    auto* rendererOGL = dynamic_cast<RendererOGL*>(renderer);
    return rendererOGL != nullptr ? rendererOGL->GetObjectContext() : nullptr;
}

// The largest unpack alignment (8, 4, 2 or 1) that divides the pitch.
GLint AlignmentOf(int64_t pitch)
{
    // A pitch of 1284 leaves 4 when divided by 8 but nothing when divided by 4, so it gives 4; an
    // odd pitch such as 1923 falls through to 1.
    for (GLint alignment = 8; alignment > 1; alignment /= 2) {
        if (pitch % alignment == 0) {
            return alignment;
        }
    }
    return 1;
}

int64_t CompressedSize(int32_t format, int32_t width, int32_t height)
{
    // Blocks cover 4 x 4 pixels and a partly covered block counts whole: 10 x 6 pixels make 3 * 2
    // = 6 blocks, 48 bytes for DXT1 and 96 for the other compressed formats.
    const int64_t blocks = int64_t{(width + 3) / 4} * ((height + 3) / 4);
    return format == TEXTURE_DXT1 ? blocks * 8 : blocks * 16;
}

// Linear filters and edge clamping on every axis the target has.
void SetDefaultSampling(uint32_t target, bool threeDimensional)
{
    // The GL default minifying filter needs mipmaps. Only level 0 is uploaded, so the texture
    // would be incomplete and could not be sampled without this.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (threeDimensional) {
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
}

uint8_t Clamp(int32_t value)
{
    // The value carries 8 fraction bits. Sums below zero stay negative after the shift and clamp
    // to 0, and sums past 255 clamp to 255, so out-of-range colours never wrap around.
    return static_cast<uint8_t>(std::clamp(value >> 8, 0, 255));
}

} // namespace

bool GLPixelFormatOf(int32_t textureFormat, GLPixelFormat& triple, bool swizzle)
{
    switch (textureFormat) {
    case TEXTURE_ALPHA8:
        triple = {GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA, false};
        return true;
    case TEXTURE_BGRX8:
        // Kept as the four bytes they come in, the fourth read as opaque:
        // the upload is then a copy, not a conversion of every pixel.
        triple = swizzle ? GLPixelFormat{GL_BGRA, GL_UNSIGNED_BYTE, GL_RGBA, false, true}
                         : GLPixelFormat{GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGB8, false};
        return true;
    case TEXTURE_BGRA8:
    case TEXTURE_YCBCR_422:
        // 4:2:2 pictures are unpacked to BGRA before upload.
        triple = {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGBA8, false};
        return true;
    case TEXTURE_DXT1:
        // The compressed upload calls take only the internal format; the first two members just
        // repeat it.
        triple = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                  true};
        return true;
    case TEXTURE_DXT3:
        triple = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                  GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, true};
        return true;
    case TEXTURE_DXT5:
        triple = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                  GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, true};
        return true;
    default:
        return false;
    }
}

int32_t BitmapBytesPerPixel(int32_t bitmapFormat)
{
    static constexpr int32_t kBytes[] = {1, 2, 3, 4, 2, 2};
    // The last two entries are the 4:2:2 layouts, where two pixels share four bytes.
    return bitmapFormat >= 0 && bitmapFormat <= 5 ? kBytes[bitmapFormat] : 0;
}

void Convert422ToBGRA(const uint8_t* source, int64_t sourcePitch, int32_t bitmapFormat, int32_t width,
                      int32_t height, uint8_t* destination)
{
    // Byte offsets of Y0, Cb, Y1, Cr in a macropixel.
    const int y0 = bitmapFormat == 5 ? 0 : 1;
    const int cb = bitmapFormat == 5 ? 1 : 0;
    const int y1 = bitmapFormat == 5 ? 2 : 3;
    const int cr = bitmapFormat == 5 ? 3 : 2;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = source + row * sourcePitch;
        uint8_t* out = destination + int64_t{row} * width * 4;
        // One macropixel of four bytes yields two output pixels, so the input advances 4 bytes
        // while x advances 2.
        for (int32_t x = 0; x < width; x += 2, in += 4) {
            const int32_t u = in[cb] - 128;
            const int32_t v = in[cr] - 128;
            // The factors are the BT.601 coefficients times 256. Bytes Y 81, Cb 90, Cr 240 give
            // luma 19498, u -38 and v 112: red is (19498 + 45808) >> 8 = 255, green is 2 >> 8 = 0
            // and blue is -110 >> 8 = -1, clamped to 0.
            const int32_t blue = 516 * u;
            const int32_t green = -100 * u - 208 * v;
            const int32_t red = 409 * v;
            // Video black is 16, hence the subtraction; the added 128 is half of 256 and makes the
            // later shift round to nearest.
            const int32_t luma[2] = {298 * (in[y0] - 16) + 128, 298 * (in[y1] - 16) + 128};
            // With an odd width the last macropixel has a second pixel outside the row; it is
            // dropped here, as writing it would spill into the next row or past the buffer.
            for (int k = 0; k < 2 && x + k < width; ++k) {
                uint8_t* pixel = out + 4 * (x + k);
                pixel[0] = Clamp(luma[k] + blue);
                pixel[1] = Clamp(luma[k] + green);
                pixel[2] = Clamp(luma[k] + red);
                pixel[3] = 255;
            }
        }
    }
}

// Without a renderer the token is empty and counts as expired, so Destroy makes no GL calls for
// such a texture.
TextureImplOGL::TextureImplOGL(Texture* texture, Renderer* renderer)
    : TextureImpl(texture, renderer)
    , rendererLifetime_(renderer != nullptr ? renderer->GetLifetime() : std::weak_ptr<const void>())
{
}

TextureImplOGL::~TextureImplOGL()
{
    // The class is final, so the virtual call reaches this class's Destroy. Calling it after an
    // explicit Destroy does nothing more, since the members were reset.
    Destroy();
}

GPUResultCode TextureImplOGL::PrepareFormat()
{
    // The swizzle capability chooses how TEXTURE_BGRX8 is stored, and SetOpaqueAlpha later acts on
    // that choice. On refusal target_ keeps its earlier value.
    if (!GLPixelFormatOf(texture_->GetPixelFormat(), triple_, renderer_->GetCapabilities().textureSwizzle)) {
        return Result::kFormatRefused;
    }
    target_ = TargetOf(texture_->GetDimension());
    return Result::kOK;
}

void TextureImplOGL::SetOpaqueAlpha()
{
    if (triple_.opaqueAlpha) {
        glTexParameteri(target_, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
}

GPUResultCode TextureImplOGL::PrepareUnpack(const PixelBuffer& bitmap, const void*& pixels)
{
    pixels = bitmap.GetData();
    if (triple_.compressed) {
        // Compressed data has no pixel rows, so the pitch is not looked at; the size passed to GL
        // comes from CompressedSize instead.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return Result::kOK;
    }
    const int32_t bytes = BitmapBytesPerPixel(bitmap.GetFormat());
    const int64_t pitch = bitmap.GetPitch();
    const bool clientStorage = !texture_->HasFlag(TEXTURE_NO_CLIENT_STORAGE);
    // Unless the texture carries TEXTURE_NO_CLIENT_STORAGE the pitch must also be a multiple of 4.
    // Five pixels of 3 bytes need 15: a pitch of 15 passes only with that flag, 16 passes either
    // way, and 14 never does.
    if (bytes == 0 || pitch < int64_t{bitmap.GetWidth()} * bytes || (clientStorage && pitch % 4 != 0)) {
        return Result::kBadPitch;
    }
    if (texture_->GetPixelFormat() == TEXTURE_YCBCR_422) {
        if (bitmap.GetFormat() != 4 && bitmap.GetFormat() != 5) {
            return Result::kFormatRefused;
        }
        // A bitmap without data is accepted: glTexImage2D given null reserves the storage and
        // leaves its content undefined.
        if (pixels == nullptr) {
            return Result::kOK;
        }
        // An odd last pixel still takes its colour from a whole macropixel.
        if (pitch < int64_t{(bitmap.GetWidth() + 1) / 2} * 4) {
            // Five pixels need three macropixels, 12 bytes, although the check above already lets
            // 5 * 2 = 10 through; the conversion would read 2 bytes too many.
            return Result::kBadPitch;
        }
        converted_.resize(static_cast<size_t>(bitmap.GetWidth()) * static_cast<size_t>(bitmap.GetHeight()) * 4);
        Convert422ToBGRA(bitmap.GetData(), pitch, bitmap.GetFormat(), bitmap.GetWidth(), bitmap.GetHeight(),
                         converted_.data());
        // The pixels now point into converted_, so they hold only until the next conversion
        // resizes or overwrites it. Its rows are width * 4 bytes without padding, which fits
        // alignment 4 and row length 0.
        pixels = converted_.data();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return Result::kOK;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, AlignmentOf(pitch));
    // GL counts the row length in pixels, so padding smaller than a pixel is lost in the division
    // and the alignment has to restore it. With 3 bytes per pixel and a pitch of 16 the length is
    // 5, or 15 bytes, which alignment 8 rounds up to 16 again.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / bytes));
    return Result::kOK;
}

GPUResultCode TextureImplOGL::Create(const PixelBuffer& bitmap)
{
    // The checks run before glGenTextures, so a refused format, a context that cannot be made
    // current or a bad pitch leaves no texture name behind.
    if (const GPUResultCode result = PrepareFormat(); result != Result::kOK) {
        return result;
    }
    const ScopedCurrentContext current(ContextOf(renderer_));
    if (!current.IsCurrent()) {
        return Result::kPlatform;
    }
    const void* pixels = nullptr;
    if (const GPUResultCode result = PrepareUnpack(bitmap, pixels); result != Result::kOK) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        return result;
    }
    glGenTextures(1, &name_);
    // Set before the upload, so that if the upload fails the name is still deleted by Destroy.
    ownsName_ = true;
    glBindTexture(target_, name_);
    SetDefaultSampling(target_, false);
    SetOpaqueAlpha();
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    if (triple_.compressed) {
        glCompressedTexImage2D(target_, 0, triple_.internalFormat, width, height, 0,
                               static_cast<GLsizei>(CompressedSize(texture_->GetPixelFormat(), width, height)),
                               pixels);
    } else {
        glTexImage2D(target_, 0, static_cast<GLint>(triple_.internalFormat), width, height, 0, triple_.format,
                     triple_.type, pixels);
    }
    // Unpack state belongs to the context, not to the texture; left as it is, it would skew the
    // next upload that relies on the defaults.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return glGetError() == GL_NO_ERROR ? Result::kOK : Result::kPlatform;
}

GPUResultCode TextureImplOGL::Update(const PixelBuffer& bitmap)
{
    // Nothing to update is not an error: a texture without a name and a bitmap without data both
    // report success.
    if (name_ == 0 || bitmap.GetData() == nullptr) {
        return Result::kOK;
    }
    const auto* texture2D = static_cast<Texture2D*>(texture_);
    const ScopedCurrentContext current(ContextOf(renderer_));
    if (!current.IsCurrent()) {
        return Result::kPlatform;
    }
    // The bitmap must still cover the texture.
    const int32_t width = texture2D->GetWidth();
    const int32_t height = texture2D->GetHeight();
    // The texture's size, not the bitmap's, sets the upload below. A larger uncompressed bitmap is
    // fine, as the row length makes GL skip the rest of each row.
    if (bitmap.GetWidth() < width || bitmap.GetHeight() < height) {
        return Result::kBadPitch;
    }
    const void* pixels = nullptr;
    if (const GPUResultCode result = PrepareUnpack(bitmap, pixels); result != Result::kOK) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        return result;
    }
    glBindTexture(target_, name_);
    if (lowPriorityName_ != name_) {
        // Once per texture: setting it again would make the driver look at the texture's state anew.
        glTexParameterf(target_, GL_TEXTURE_PRIORITY, 0.0F);
        lowPriorityName_ = name_;
    }
    if (triple_.compressed) {
        glCompressedTexSubImage2D(target_, 0, 0, 0, width, height, triple_.internalFormat,
                                  static_cast<GLsizei>(CompressedSize(texture_->GetPixelFormat(), width, height)),
                                  pixels);
    } else {
        glTexSubImage2D(target_, 0, 0, 0, width, height, triple_.format, triple_.type, pixels);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return Result::kOK;
}

GPUResultCode TextureImplOGL::Create3D(const PixelBuffer& bitmap)
{
    if (const GPUResultCode result = PrepareFormat(); result != Result::kOK) {
        return result;
    }
    // This path does not go through PrepareUnpack, so neither block data nor 4:2:2 pictures could
    // be handled here.
    if (triple_.compressed || texture_->GetPixelFormat() == TEXTURE_YCBCR_422) {
        return Result::kFormatRefused;
    }
    const auto* texture3D = static_cast<Texture3D*>(texture_);
    const ScopedCurrentContext current(ContextOf(renderer_));
    if (!current.IsCurrent()) {
        return Result::kPlatform;
    }
    const int32_t bytes = BitmapBytesPerPixel(bitmap.GetFormat());
    // The pitch must match exactly, unlike in Create: the row length stays 0, so GL derives each
    // row from the texture's width.
    if (bytes == 0 || bitmap.GetPitch() != int64_t{texture3D->GetWidth()} * bytes) {
        // Rows are read tightly packed.
        return Result::kBadPitch;
    }
    glGenTextures(1, &name_);
    ownsName_ = true;
    glBindTexture(target_, name_);
    SetDefaultSampling(target_, true);
    SetOpaqueAlpha();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, AlignmentOf(bitmap.GetPitch()));
    glTexImage3D(target_, 0, static_cast<GLint>(triple_.internalFormat), texture3D->GetWidth(),
                 texture3D->GetHeight(), texture3D->GetDepth(), 0, triple_.format, triple_.type, bitmap.GetData());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return Result::kOK;
}

GPUResultCode TextureImplOGL::Update3D(const PixelBuffer&)
{
    // Volume textures get their content in Create3D only; every later update is refused.
    return Result::kPlatform;
}

GPUResultCode TextureImplOGL::CreateRenderTarget()
{
    if (const GPUResultCode result = PrepareFormat(); result != Result::kOK) {
        return result;
    }
    const int32_t format = texture_->GetPixelFormat();
    if (format != TEXTURE_BGRX8 && format != TEXTURE_BGRA8) {
        return Result::kFormatRefused;
    }
    const ScopedCurrentContext current(ContextOf(renderer_));
    if (!current.IsCurrent()) {
        return Result::kPlatform;
    }
    // With TEXTURE_NO_OWN_TEXTURE no name is made and name_ stays as it was; the drawing then goes
    // to the frame buffer alone.
    if (!texture_->HasFlag(TEXTURE_NO_OWN_TEXTURE)) {
        glGenTextures(1, &name_);
        ownsName_ = true;
        glBindTexture(target_, name_);
        glTexParameteri(target_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(target_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(target_, 0);
    }
    const auto* target = static_cast<Texture2D*>(texture_);
    auto frameBuffer = std::make_unique<FrameBufferObject>(renderer_, target_,
                                                           format == TEXTURE_BGRX8 ? GL_RGB : GL_RGBA,
                                                           Int2{target->GetWidth(), target->GetHeight()}, nullptr);
    // The members are set only for a valid frame buffer. On failure the local one is freed on
    // return, while a texture name made above remains owned and waits for Destroy.
    if (!frameBuffer->IsValid()) {
        return Result::kPlatform;
    }
    // The plain pointer is taken before the move empties the local one. It is what the other
    // methods use, whether the frame buffer is owned or wrapped.
    frameBuffer_ = frameBuffer.get();
    ownedFrameBuffer_ = std::move(frameBuffer);
    return Result::kOK;
}

GPUResultCode TextureImplOGL::WrapTexture(uint32_t name)
{
    if (const GPUResultCode result = PrepareFormat(); result != Result::kOK) {
        return result;
    }
    name_ = name;
    // An unowned name is only forgotten by Destroy, never deleted, and NeedsSampling asks for its
    // parameters every time.
    ownsName_ = false;
    return Result::kOK;
}

GPUResultCode TextureImplOGL::WrapRenderTarget(FrameBufferObject* frameBuffer, uint32_t name)
{
    if (const GPUResultCode result = PrepareFormat(); result != Result::kOK) {
        return result;
    }
    const int32_t format = texture_->GetPixelFormat();
    if (format != TEXTURE_BGRX8 && format != TEXTURE_BGRA8) {
        return Result::kFormatRefused;
    }
    if (!texture_->HasFlag(TEXTURE_NO_OWN_TEXTURE)) {
        name_ = name;
        ownsName_ = false;
    }
    // A frame buffer made here earlier is released before the pointer moves to the foreign one,
    // which stays with its owner.
    ownedFrameBuffer_.reset();
    frameBuffer_ = frameBuffer;
    return Result::kOK;
}

void TextureImplOGL::Destroy()
{
    // After the renderer went its context went too, and the names with it.
    if (rendererLifetime_.expired()) {
        if (ownedFrameBuffer_) {
            ownedFrameBuffer_->Abandon();
        }
        // This also keeps the block below from using renderer_, which no longer points to a living
        // object.
        ownsName_ = false;
    }
    if (ownsName_ && name_ != 0) {
        if (frameBuffer_ != nullptr) {
            // The texture is taken off the frame buffer before its name is deleted, so the frame
            // buffer does not go on referring to a dead name.
            if (frameBuffer_->GetAttachedTexture() == name_) {
                frameBuffer_->detachFrameBufferTexture();
            }
            const ScopedCurrentContext current(frameBuffer_->GetContext());
            glDeleteTextures(1, &name_);
        } else {
            const ScopedCurrentContext current(ContextOf(renderer_));
            glDeleteTextures(1, &name_);
        }
    }
    frameBuffer_ = nullptr;
    // Freed only now, because the deletion above still needed the frame buffer for its context and
    // attachment.
    ownedFrameBuffer_.reset();
    // GL may hand out a deleted number again. If lowPriorityName_ or samplingName_ kept it, a new
    // texture with that number would be taken for one already set up and would miss its priority
    // or sampling.
    name_ = 0;
    lowPriorityName_ = 0;
    ownsName_ = false;
    samplingName_ = 0;
}

} // namespace GPU_OLD
