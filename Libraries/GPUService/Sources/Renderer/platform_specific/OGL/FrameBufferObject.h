#pragma once

#include <cstdint>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

namespace GPU_OLD {

class GLContext;
class Renderer;

// The frame buffer a render target is drawn through, with its depth buffer.
// It lives in one context; the first attachment allocates the texture's storage.
class FrameBufferObject : public Object {
public:
    // context null: the renderer's current context, and the object makes
    // its own frame buffer there.
    FrameBufferObject(Renderer* renderer, uint32_t target, uint32_t colourFormat, Int2 size, GLContext* context);
    ~FrameBufferObject() override;

    // Attaches the texture and switches the frame buffer on; 10001 for a
    // texture without a name.
    GPUResultCode bindFrameBufferTexture(uint32_t texture);
    // The same for a render pass, without keeping the viewport for
    // unbindFrameBufferTexture: the renderer keeps the surface's, and binds
    // the surface back itself when it next needs it.
    GPUResultCode BindForPass(uint32_t texture);
    // Switches back to the surface's frame buffer; the texture stays
    // attached for its next render.
    GPUResultCode unbindFrameBufferTexture();
    // Takes the attached texture off the frame buffer, for a texture that goes.
    GPUResultCode detachFrameBufferTexture();

    // Forgets its names without a GL call, for a context that is gone.
    void Abandon() noexcept
    {
        frameBuffer_ = 0;
        depthBuffer_ = 0;
        attached_ = 0;
        complete_ = false;
    }

    uint32_t GetFrameBufferName() const noexcept { return frameBuffer_; }
    uint32_t GetDepthBufferName() const noexcept { return depthBuffer_; }
    uint32_t GetAttachedTexture() const noexcept { return attached_; }
    bool NeedsStorage() const noexcept { return needsStorage_ != 0; }
    GLContext* GetContext() const noexcept { return context_; }
    uint32_t GetColourFormat() const noexcept { return colourFormat_; }
    Int2 GetSize() const noexcept { return size_; }

private:
    GPUResultCode Bind(uint32_t texture, bool keepViewport);

    uint32_t colourFormat_;
    uint32_t target_;
    uint32_t frameBuffer_ = 0;
    uint32_t depthBuffer_ = 0;
    int32_t needsStorage_ = 0;
    uint32_t attached_ = 0;
    // attached_ is attached in GL and was found complete.
    bool complete_ = false;
    GLContext* context_;
    Renderer* renderer_;
    Int2 size_;
    bool owns_ = true;
    bool ownContext_;
    int32_t savedViewport_[4] = {};
};

// The log line of an incomplete frame buffer's status; null for a complete one.
const char* FrameBufferStatusMessage(uint32_t status);

} // namespace GPU_OLD
