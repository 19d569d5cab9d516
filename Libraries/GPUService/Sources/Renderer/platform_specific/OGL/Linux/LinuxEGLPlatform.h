#pragma once

#include <EGL/egl.h>
#include <X11/Xlib.h>

#include "Renderer/platform_specific/OGL/GLContext.h"

namespace GPU_OLD {

// The one EGL display of the process: on the X server when there is one
// (so renderers can show in windows), else a surfaceless display on Mesa's
// software renderer. Every context asks for the compatibility profile, so
// fixed-function state and matrix stacks work.
class LinuxEGLPlatform final : public GLPlatform {
public:
    // Null when no EGL display can be initialised.
    static std::shared_ptr<LinuxEGLPlatform> Open(const GLPlatformOptions& options);
    ~LinuxEGLPlatform() override;

    std::unique_ptr<GLContext> CreateContext(const DisplayProperties* display, int width, int height,
                                             GLContext* share) override;
    std::unique_ptr<RefreshTickSource> CreateTickSource(const GLContext& context) override;
    std::string Describe() const override;

    EGLDisplay GetEGLDisplay() const noexcept { return display_; }
    // Null on a display without X server.
    Display* GetXDisplay() const noexcept { return xDisplay_; }

private:
    LinuxEGLPlatform(const GLPlatformOptions& options, Display* xDisplay, EGLDisplay display, EGLConfig config,
                     const char* kind);

    GLPlatformOptions options_;
    Display* xDisplay_;
    EGLDisplay display_;
    EGLConfig config_;
    const char* kind_;
};

} // namespace GPU_OLD
