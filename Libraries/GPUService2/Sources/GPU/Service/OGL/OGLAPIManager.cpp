/*
 * Opens an EGL display over an X connection and can briefly make a tiny off-screen context current
 * on it, so that OpenGL can be queried without a window. The display depends on the connection, so
 * Init opens the connection first and Destroy closes it last. The probe context works on the
 * calling thread's current state, which it records before changing anything and puts back when
 * destroyed.
 */
#include "GPU/Service/OGL/OGLAPIManager.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include "GPU/Service/X11/X11OutputWindow.h"

namespace GPU {

OGLAPIManager::~OGLAPIManager() { Destroy(); }

bool OGLAPIManager::Init()
{
    // Lets Init be called again; a failed call therefore leaves no earlier display in place.
    Destroy();
    connection_ = X11Connection::Open();
    if (!connection_) {
        return false;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The platform call names X11 outright; eglGetDisplay is the fallback when the extension
    // function is not found.
    EGLDisplay display = getPlatformDisplay != nullptr
                             ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, connection_->GetDisplay(), nullptr)
                             : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(connection_->GetDisplay()));
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        // eglDisplay_ is still null here, so a failed Init leaves the same state as Destroy.
        connection_.reset();
        return false;
    }
    eglDisplay_ = display;
    return true;
}

void OGLAPIManager::Destroy()
{
    if (eglDisplay_ != nullptr) {
        // A context still current would keep using the X connection closed below.
        if (eglGetCurrentDisplay() == eglDisplay_) {
            // eglGetCurrentDisplay sees only the calling thread, so a context current on another
            // thread is not released here.
            eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglTerminate(static_cast<EGLDisplay>(eglDisplay_));
        eglDisplay_ = nullptr;
    }
    connection_.reset();
}

EGLProbeContext::EGLProbeContext(void* eglDisplay) : display_(eglDisplay)
{
    previousDisplay_ = eglGetCurrentDisplay();
    previousContext_ = eglGetCurrentContext();
    previousDraw_ = eglGetCurrentSurface(EGL_DRAW);
    previousRead_ = eglGetCurrentSurface(EGL_READ);
    // Each early return leaves current_ false, which callers see through IsCurrent.
    if (display_ == nullptr || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        return;
    }
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds with a count of 0 when nothing matches, so both are tested.
    if (eglChooseConfig(display_, attributes, &config, 1, &count) != EGL_TRUE || count < 1) {
        return;
    }
    // One pixel is enough: the surface exists only to have something to make current with the
    // context.
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, size);
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (surface_ != EGL_NO_SURFACE && context_ != EGL_NO_CONTEXT) {
        current_ = eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
    }
}

EGLProbeContext::~EGLProbeContext()
{
    // The earlier context goes back first, so the objects destroyed below are no longer current.
    // If none was current before, the probe's is simply released.
    if (current_) {
        if (previousContext_ != EGL_NO_CONTEXT) {
            eglMakeCurrent(previousDisplay_, previousDraw_, previousRead_, previousContext_);
        } else {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    }
    // Either object may exist without the other when creation half failed, so each is tested by
    // itself.
    if (context_ != EGL_NO_CONTEXT && context_ != nullptr) {
        eglDestroyContext(display_, context_);
    }
    if (surface_ != EGL_NO_SURFACE && surface_ != nullptr) {
        eglDestroySurface(display_, surface_);
    }
}

} // namespace GPU
