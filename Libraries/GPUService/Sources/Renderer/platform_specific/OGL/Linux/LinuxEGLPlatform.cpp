/*
 * Opens one EGL display and makes contexts on it, each with its own window or pbuffer surface.
 * Open tries X11, then the surfaceless platform, then the listed devices, and picks a single
 * config that CreateContext uses for its surfaces and contexts. Whether the X connection is held
 * decides later if the config must support windows and if refresh ticks can be had. Teardown runs
 * in reverse: surface before X window, EGL display before X connection.
 */
#include "Renderer/platform_specific/OGL/Linux/LinuxEGLPlatform.h"

#include <EGL/eglext.h>

#include "Log/ZelLog.h"
#include "Renderer/platform_specific/OGL/Linux/LinuxGLView.h"
#include "Renderer/platform_specific/OGL/Linux/LinuxRefreshTicks.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

namespace GPU_OLD {

namespace {

PFNEGLGETPLATFORMDISPLAYEXTPROC PlatformDisplayEntry()
{
    return reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
}

// Turns down EGL_NO_DISPLAY itself, so callers can hand over the result of a platform call
// unchecked.
bool Initialise(EGLDisplay display)
{
    EGLint major = 0;
    EGLint minor = 0;
    return display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor) == EGL_TRUE;
}

// A display on the first device that EGL lists, for drivers without the
// surfaceless platform.
EGLDisplay OpenDeviceDisplay(PFNEGLGETPLATFORMDISPLAYEXTPROC platformDisplay)
{
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    if (queryDevices == nullptr) {
        return EGL_NO_DISPLAY;
    }
    EGLDeviceEXT devices[8];
    EGLint count = 0;
    if (queryDevices(8, devices, &count) != EGL_TRUE) {
        return EGL_NO_DISPLAY;
    }
    // The first device that initialises wins: if device 0 fails and device 1 works, device 1's
    // display is returned. An empty list skips the loop and ends in EGL_NO_DISPLAY.
    for (EGLint i = 0; i < count; ++i) {
        EGLDisplay display = platformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (Initialise(display)) {
            return display;
        }
    }
    return EGL_NO_DISPLAY;
}

bool ChooseConfig(EGLDisplay display, bool windows, EGLConfig& config)
{
    // The pbuffer bit is asked for even with windows, because the same config also serves contexts
    // without a native view. Without an X server, asking for the window bit could rule out every
    // config.
    const EGLint surfaces = windows ? (EGL_PBUFFER_BIT | EGL_WINDOW_BIT) : EGL_PBUFFER_BIT;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, surfaces, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                 EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked before
    // config is used.
    return eglChooseConfig(display, attributes, &config, 1, &count) == EGL_TRUE && count > 0;
}

// Owns the EGL context, the surface and, on screen, the view; the display is borrowed from the
// platform. A null view_ marks an off-screen context, and the window methods test for it.
class EGLContextOGL final : public GLContext {
public:
    EGLContextOGL(EGLDisplay display, EGLContext context, EGLSurface surface, std::unique_ptr<LinuxGLView> view)
        : display_(display)
        , context_(context)
        , surface_(surface)
        , view_(std::move(view))
    {
    }

    ~EGLContextOGL() override
    {
        // EGL puts off destroying a context or surface that is still current, so it is let go
        // first. ReleaseCurrent also clears the thread's pointer, which would otherwise name a
        // destroyed object.
        if (IsCurrent()) {
            ReleaseCurrent();
        }
        eglDestroySurface(display_, surface_);
        eglDestroyContext(display_, context_);
        // The X window goes last because the EGL surface draws into it.
        view_.reset();
    }

    EGLContext GetEGLContext() const noexcept { return context_; }

    bool SwapBuffers() override
    {
        if (view_ == nullptr) {
            return false;
        }
        // The context must be current here: FollowParent sets the viewport on a resize, and
        // eglSwapBuffers posts the surface bound to the thread.
        view_->FollowParent();
        return eglSwapBuffers(display_, surface_) == EGL_TRUE;
    }
    bool HasWindow() const override { return view_ != nullptr; }
    bool SetSwapInterval(int interval) override
    {
        // eglSwapInterval acts on the surface current on the calling thread, so this context is
        // bound for the call and the previous one restored after it.
        ScopedCurrentContext current(this);
        return current.IsCurrent() && eglSwapInterval(display_, interval) == EGL_TRUE;
    }
    void* GetNativeView() const override { return view_.get(); }
    bool GetSurfaceSize(int& width, int& height) const override
    {
        if (view_ == nullptr) {
            return false;
        }
        // The view follows its parent's size in SwapBuffers, so this can differ from the size
        // given to CreateContext.
        width = view_->GetWidth();
        height = view_->GetHeight();
        return true;
    }
    void* GetNativeContext() const override { return context_; }
    bool TakeExposure() override { return view_ != nullptr && view_->TakeExposure(); }

protected:
    bool DoMakeCurrent() override { return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE; }
    void DoReleaseCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

private:
    EGLDisplay display_;
    EGLContext context_;
    EGLSurface surface_;
    std::unique_ptr<LinuxGLView> view_;
};

} // namespace

// Each fallback runs only if the display before it failed, and kind records the one reached for
// Describe.
std::shared_ptr<LinuxEGLPlatform> LinuxEGLPlatform::Open(const GLPlatformOptions& options)
{
    PFNEGLGETPLATFORMDISPLAYEXTPROC platformDisplay = PlatformDisplayEntry();
    if (platformDisplay == nullptr) {
        ZEL_LOG_ERROR("EGL has no platform displays");
        return nullptr;
    }
    Display* xDisplay = XOpenDisplay(nullptr);
    EGLDisplay display = EGL_NO_DISPLAY;
    const char* kind = "X11";
    if (xDisplay != nullptr) {
        display = platformDisplay(EGL_PLATFORM_X11_KHR, xDisplay, nullptr);
        if (!Initialise(display)) {
            // Setting xDisplay to null matters beyond this block: it later keeps the window bit
            // out of the config request and stops a second XCloseDisplay.
            XCloseDisplay(xDisplay);
            xDisplay = nullptr;
            display = EGL_NO_DISPLAY;
        }
    }
    if (display == EGL_NO_DISPLAY) {
        kind = "surfaceless";
        display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (!Initialise(display)) {
            kind = "device";
            // Gives either an initialised display or EGL_NO_DISPLAY, so the one test below covers
            // the failure of all three kinds.
            display = OpenDeviceDisplay(platformDisplay);
        }
    }
    if (display == EGL_NO_DISPLAY) {
        ZEL_LOG_ERROR("No EGL display could be initialised");
        return nullptr;
    }
    EGLConfig config = nullptr;
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE || !ChooseConfig(display, xDisplay != nullptr, config)) {
        ZEL_LOG_ERROR("The EGL display has no desktop OpenGL configuration");
        // EGL may still use the X connection while terminating, so the connection is closed after
        // it.
        eglTerminate(display);
        if (xDisplay != nullptr) {
            XCloseDisplay(xDisplay);
        }
        return nullptr;
    }
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<LinuxEGLPlatform>(new LinuxEGLPlatform(options, xDisplay, display, config, kind));
}

LinuxEGLPlatform::LinuxEGLPlatform(const GLPlatformOptions& options, Display* xDisplay, EGLDisplay display,
                                   EGLConfig config, const char* kind)
    : options_(options)
    , xDisplay_(xDisplay)
    , display_(display)
    , config_(config)
    , kind_(kind)
{
}

LinuxEGLPlatform::~LinuxEGLPlatform()
{
    eglTerminate(display_);
    if (xDisplay_ != nullptr) {
        XCloseDisplay(xDisplay_);
    }
}

std::unique_ptr<GLContext> LinuxEGLPlatform::CreateContext(const DisplayProperties* display, int width, int height,
                                                           GLContext* share)
{
    if (width < 1 || height < 1) {
        return nullptr;
    }
    // EGL binds the API per thread.
    eglBindAPI(EGL_OPENGL_API);
    EGLContext shared = EGL_NO_CONTEXT;
    // The cast gives null for a null share as well, leaving EGL_NO_CONTEXT, which means no
    // sharing.
    if (auto* shareContext = dynamic_cast<EGLContextOGL*>(share)) {
        shared = shareContext->GetEGLContext();
    }
    const auto* properties = dynamic_cast<const LinuxDisplayProperties*>(display);
    std::unique_ptr<LinuxGLView> view;
    EGLSurface surface = EGL_NO_SURFACE;
    if (properties != nullptr && properties->nativeView != nullptr) {
        // The X window has to be made with the visual of the config, or EGL can refuse a window
        // surface on it.
        EGLint visual = 0;
        eglGetConfigAttrib(display_, config_, EGL_NATIVE_VISUAL_ID, &visual);
        // A picture scaled to fill a larger window draws on all of it.
        const bool scaled = properties->windowWidth > 0 && properties->windowHeight > 0;
        // For a 640 x 480 picture with a window size of 1280 x 960 the view is 1280 x 960; if
        // either window side is 0, it is 640 x 480.
        view = LinuxGLView::Create(xDisplay_, properties->nativeView, scaled ? properties->windowWidth : width,
                                   scaled ? properties->windowHeight : height, static_cast<VisualID>(visual),
                                   options_.mainThreadWait);
        if (!view) {
            return nullptr;
        }
        surface = eglCreateWindowSurface(display_, config_, static_cast<EGLNativeWindowType>(view->GetWindow()),
                                         nullptr);
    } else {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface = eglCreatePbufferSurface(display_, config_, attributes);
    }
    // On this return the view's destructor removes the X window; the context failure below has to
    // destroy the surface by hand, while the view still exists.
    if (surface == EGL_NO_SURFACE) {
        ZEL_LOG_ERROR("EGL surface of %d x %d refused: 0x%x", width, height, eglGetError());
        return nullptr;
    }
    EGLContext context = eglCreateContext(display_, config_, shared, nullptr);
    if (context == EGL_NO_CONTEXT) {
        ZEL_LOG_ERROR("EGL context refused: 0x%x", eglGetError());
        eglDestroySurface(display_, surface);
        return nullptr;
    }
    return std::make_unique<EGLContextOGL>(display_, context, surface, std::move(view));
}

std::unique_ptr<RefreshTickSource> LinuxEGLPlatform::CreateTickSource(const GLContext& context)
{
    // GetNativeView returns an untyped pointer, so the cast holds only for contexts made by this
    // platform, whose view is a LinuxGLView or null.
    auto* view = static_cast<LinuxGLView*>(context.GetNativeView());
    if (view == nullptr || xDisplay_ == nullptr) {
        return nullptr;
    }
    return std::make_unique<XRandRTickSource>(xDisplay_, view->GetWindow());
}

std::string LinuxEGLPlatform::Describe() const
{
    return std::string("EGL ") + kind_ + " display, " + eglQueryString(display_, EGL_VENDOR);
}

std::shared_ptr<GLPlatform> GLPlatform::Create(const GLPlatformOptions& options)
{
    return LinuxEGLPlatform::Open(options);
}

} // namespace GPU_OLD
