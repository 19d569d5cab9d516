/*
 * Renders into a caller's texture through an OpenGL frame buffer with its own 16-bit depth buffer.
 * The constructor makes both, a bind attaches the texture and sets the viewport to the full size,
 * and unbind returns to the default frame buffer. The attachment outlives the unbind, so attached_
 * and complete_ remember it and let a repeated bind skip the costly work; detach clears both. An
 * object given a context by its caller makes no OpenGL objects, and its binds merely record the
 * texture.
 */
#include "Renderer/platform_specific/OGL/FrameBufferObject.h"

#include "Log/ZelLog.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"

namespace GPU_OLD {

// Null means complete. The other texts each hold one %d, for the frame buffer's name, so the
// result must be used as a format with that argument.
const char* FrameBufferStatusMessage(uint32_t status)
{
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE:
        return nullptr;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "Framebuffer Object %d Error: Attachment Point Unconnected";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "Framebuffer Object %d Error: Missing Attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "Framebuffer Object %d Error: Dimensions do not match";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "Framebuffer Object %d Error: Incomplete Formats";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return "Framebuffer Object %d Error: Draw Buffer";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return "Framebuffer Object %d Error: Read Buffer";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "Framebuffer Object %d Error: Unsupported Framebuffer Configuration";
    default:
        return "Framebuffer Object %d Error: Unkown Framebuffer Object Failure";
    }
}

FrameBufferObject::FrameBufferObject(Renderer* renderer, uint32_t target, uint32_t colourFormat, Int2 size,
                                     GLContext* context)
    : Object("FrameBufferObject")
    , colourFormat_(colourFormat)
    , target_(target)
    , context_(context)
    , renderer_(renderer)
    , size_(size)
    , ownContext_(context == nullptr)
{
    auto* rendererOGL = dynamic_cast<RendererOGL*>(renderer);
    // Without a context from the caller, the renderer's object context is used. ownContext_ was
    // set from the argument and stays true, though context_ is no longer null.
    if (context_ == nullptr && rendererOGL != nullptr) {
        context_ = rendererOGL->GetObjectContext();
    }
    if (context_ == nullptr) {
        SetStatus(Result::kPlatform);
        return;
    }
    if (!ownContext_) {
        return;
    }
    const ScopedCurrentContext current(context_);
    if (!current.IsCurrent()) {
        SetStatus(Result::kPlatform);
        return;
    }
    glGenFramebuffers(1, &frameBuffer_);
    if (frameBuffer_ == 0) {
        SetStatus(Result::kPlatform);
        return;
    }
    // The colour texture is not known yet, so its storage is left to the first bind.
    needsStorage_ = 1;
    glGenRenderbuffers(1, &depthBuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    // The depth buffer takes the same size as the colour storage and the viewport; all three come
    // from size_.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, size_.x, size_.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

FrameBufferObject::~FrameBufferObject()
{
    if (context_ == nullptr || (frameBuffer_ == 0 && depthBuffer_ == 0)) {
        return;
    }
    // OpenGL names belong to a context, so the deletes are made under the one that created them.
    // The attached texture is not deleted, as it is the caller's.
    const ScopedCurrentContext current(context_);
    if (frameBuffer_ != 0) {
        glDeleteFramebuffers(1, &frameBuffer_);
    }
    if (depthBuffer_ != 0) {
        glDeleteRenderbuffers(1, &depthBuffer_);
    }
    attached_ = 0;
}

// Saves the caller's viewport for unbindFrameBufferTexture to restore.
GPUResultCode FrameBufferObject::bindFrameBufferTexture(uint32_t texture)
{
    return Bind(texture, true);
}

// Skips reading the viewport back, so savedViewport_ keeps its earlier contents.
GPUResultCode FrameBufferObject::BindForPass(uint32_t texture)
{
    return Bind(texture, false);
}

GPUResultCode FrameBufferObject::Bind(uint32_t texture, bool keepViewport)
{
    if (texture == 0) {
        return Result::kTextureWithoutName;
    }
    // Decided before attached_ is overwritten, since it compares the new texture with the old one.
    // Binding 5, 5 and then 7 attaches, skips and attaches, provided the checks succeed.
    const bool attach = needsStorage_ != 0 || texture != attached_ || !complete_;
    attached_ = texture;
    if (frameBuffer_ == 0) {
        return Result::kOK;
    }
    const ScopedCurrentContext current(context_);
    if (!current.IsCurrent()) {
        return Result::kPlatform;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    if (needsStorage_ != 0) {
        glEnable(target_);
        glBindTexture(target_, texture);
        // The null pointer allocates the pixels without filling them. This happens for the first
        // texture bound only; a later one is attached with the storage it already has.
        glTexImage2D(target_, 0, GL_RGBA8, size_.x, size_.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(target_, 0);
        needsStorage_ = 0;
    }
    // The texture stays attached after the render: drawing into it again
    // neither attaches nor checks it again, which the driver pays for.
    if (attach) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target_, texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        complete_ = status == GL_FRAMEBUFFER_COMPLETE;
        if (!complete_) {
            ZEL_LOG_INFO("FrameBufferObject::bindFrameBufferTexture -> glCheckFramebufferStatus failed!");
            ZEL_LOG_INFO(FrameBufferStatusMessage(status), static_cast<int>(frameBuffer_));
            // An incomplete frame buffer cannot be drawn into, so the default one is bound.
            // complete_ stays false, which makes the next bind attach and check again.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    } else if (!complete_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Must be read before the glViewport call below replaces it.
    if (ownContext_ && keepViewport) {
        glGetIntegerv(GL_VIEWPORT, savedViewport_);
    }
    glViewport(0, 0, size_.x, size_.y);
    // The texture is not left bound for reading while it is drawn into. A
    // bind needs no enabled target: the unit's target ends disabled as ever.
    glBindTexture(target_, 0);
    glDisable(target_);
    return Result::kOK;
}

GPUResultCode FrameBufferObject::unbindFrameBufferTexture()
{
    const ScopedCurrentContext current(context_);
    if (!current.IsCurrent()) {
        return Result::kPlatform;
    }
    if (frameBuffer_ != 0 && attached_ != 0) {
        // Leaves the rendered texture bound on the active unit, with its target disabled; the
        // attachment to the frame buffer is kept for the next bind.
        glBindTexture(target_, attached_);
        glDisable(target_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (ownContext_) {
        glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    }
    return Result::kOK;
}

// Texture name 0 removes the attachment. Clearing attached_ matters because OpenGL may hand out a
// deleted name again: a new texture with the old name would otherwise look attached already. The
// viewport is not touched.
GPUResultCode FrameBufferObject::detachFrameBufferTexture()
{
    const ScopedCurrentContext current(context_);
    if (!current.IsCurrent()) {
        return Result::kPlatform;
    }
    if (frameBuffer_ != 0 && attached_ != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target_, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    attached_ = 0;
    complete_ = false;
    return Result::kOK;
}

} // namespace GPU_OLD
