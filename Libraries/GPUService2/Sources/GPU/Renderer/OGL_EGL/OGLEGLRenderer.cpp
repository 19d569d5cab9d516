/*
 * Drives OpenGL through EGL with a context and surface for each output it accepts, all in one
 * share group so that textures made in one can be drawn in another. Create picks the display and
 * config, builds the main context and then the others; ordinary drawing goes to the main context,
 * and switchToContext moves the renderer's state when a window needs its own. Views are drawn into
 * off-screen targets in the main context, and Present copies those into their windows and swaps.
 * BeginFrame and EndFrame bracket a frame with the contexts' recursive locks, so Present can take
 * them again on the same thread. A thread-local record of the current context saves EGL queries
 * while a hold is alive.
 */
#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"

#include <EGL/egl.h>

#include "GPU/Renderer/OGL/GLHeaders.h"
#include "GPU/GPUService.h"
#include "GPU/Service/DisplayProvider.h"
#include "GPU/Service/X11/X11OutputWindow.h"
#include "Log/ZelLog.h"

namespace GPU {
namespace {

// Bits 1 to 8 set and bit 0 clear; NewContext gives this value to the render state of each new
// context.
constexpr uint64_t kContextStateFlags = 0x1FE;

bool IsFullScreenUsage(DisplaySettingsOutputUsage usage)
{
    return usage == DisplaySettingsOutputUsage::FullscreenOwnMode ||
           usage == DisplaySettingsOutputUsage::FullscreenDesktopMode;
}

// Both usages get an off-screen target that Present draws into the window, but only GUIView also
// has that target handed to its window object.
bool IsViewUsage(DisplaySettingsOutputUsage usage)
{
    return usage == DisplaySettingsOutputUsage::GUIView || usage == DisplaySettingsOutputUsage::EmbeddedOutputView;
}

// Null when the output has no window or one of another kind, so callers test the result.
X11OutputWindow* WindowOf(const DisplaySettingsOutput& output)
{
    return dynamic_cast<X11OutputWindow*>(output.outputWindow_.get());
}

// Compares identifiers, not pointers, so a separate settings object for the same output still
// matches. Two outputs without identifiers never match.
bool SameOutput(const DisplaySettingsOutput* a, const DisplaySettingsOutput& b)
{
    return a != nullptr && a->uniqueIdentifier_ && b.uniqueIdentifier_ &&
           a->uniqueIdentifier_->IsTheSame(*b.uniqueIdentifier_);
}

// The context this thread last made or found current, trusted without asking
// EGL while a hold runs: each EGL query is a system call (the dispatch library
// checks for a fork on every one), and a frame asks a few dozen times.
struct KnownCurrent {
    const void* context = nullptr;
    // Nesting depth of the holds on this thread; the record above may be believed only while it is
    // above zero.
    int holds = 0;
};
thread_local KnownCurrent knownCurrent;

// Null drops whatever is recorded on this thread; otherwise the record goes only if it names this
// context, so destroying one context does not lose what is known of another.
void ForgetKnownCurrent(const void* context)
{
    if (context == nullptr || knownCurrent.context == context) {
        knownCurrent.context = nullptr;
    }
}

} // namespace

OGLEGLCurrentContextHold::OGLEGLCurrentContextHold()
{
    // Only the outermost hold clears the record, because other code may have switched contexts
    // before it began. With two nested holds the count runs 0, 1, 2, 1, 0: the record is cleared
    // on leaving 0 and on returning to 0, and survives in between.
    if (knownCurrent.holds++ == 0) {
        knownCurrent.context = nullptr;
    }
}

OGLEGLCurrentContextHold::~OGLEGLCurrentContextHold()
{
    // Past the hold other code may make its own context current.
    if (--knownCurrent.holds == 0) {
        knownCurrent.context = nullptr;
    }
}

// Destroy nulls the handles it frees, so an earlier call to it leaves nothing for this one to free
// twice.
OGLEGLRendererContext::~OGLEGLRendererContext() { OGLEGLRendererContext::Destroy(); }

bool OGLEGLRendererContext::IsView() const { return output && IsViewUsage(output->usageType_); }

// Tries the cheapest answer first: the thread's record during a hold, then EGL's own answer, then
// a real switch. False means there is no context or EGL refused the switch.
bool OGLEGLRendererContext::MakeCurrent() const
{
    if (context == nullptr) {
        return false;
    }
    if (knownCurrent.holds > 0 && knownCurrent.context == context) {
        return true;
    }
    // The driver flushes on every call, also when nothing changes; the frame
    // asks for the current context several times between its switches. A
    // context of the renderer is only ever made current on its own surface.
    if (eglGetCurrentContext() != context) {
        // A window another client destroyed leaves no surface to draw on:
        // the context goes current without it (its objects are still let go).
        const X11OutputWindow* window = output ? WindowOf(*output) : nullptr;
        void* drawable = window != nullptr && window->IsLost() ? EGL_NO_SURFACE : surface;
        if (eglMakeCurrent(display, drawable, drawable, context) != EGL_TRUE) {
            // After a refused switch the record could be wrong, so the next call has to ask EGL
            // again.
            knownCurrent.context = nullptr;
            return false;
        }
    }
    // Written outside a hold too, which does no harm: it is read only during one, and the
    // outermost hold starts by clearing it.
    knownCurrent.context = context;
    return true;
}

// Lets go of everything the context owns and can be called again afterwards. The window is reached
// through output, so its view target is cleared before output is reset, and the EGL handles go
// last.
void OGLEGLRendererContext::Destroy()
{
    if (output && output->usageType_ == DisplaySettingsOutputUsage::GUIView) {
        if (X11OutputWindow* window = WindowOf(*output)) {
            window->GetViewRenderTarget().Set(nullptr);
        }
    }
    if (viewRenderTarget != nullptr) {
        viewRenderTarget->Release();
        viewRenderTarget = nullptr;
    }
    swapChain.reset();
    output.reset();
    adapterOutput = nullptr;
    renderState.reset();
    if (display != nullptr) {
        // EGL puts off destroying a context while it is current, so it is first unbound from this
        // thread.
        if (eglGetCurrentContext() == context) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        // A later context could get the same address; a stale record would then make MakeCurrent
        // report it current without binding it.
        ForgetKnownCurrent(context);
        if (surface != nullptr) {
            eglDestroySurface(display, surface);
        }
        if (context != nullptr) {
            eglDestroyContext(display, context);
        }
    }
    surface = nullptr;
    context = nullptr;
    display = nullptr;
}

OGLEGLRenderer::OGLEGLRenderer(SZELGPUAPI api, GPUService* service) : OGLRenderer(api, service) {}

OGLEGLRenderer::~OGLEGLRenderer() { ReleaseContexts(); }

// Identifies the context current on this thread. During a hold the recorded one is returned
// without a query; with no record EGL is asked.
const void* OGLEGLRenderer::CurrentContextKey() const
{
    if (knownCurrent.holds > 0 && knownCurrent.context != nullptr) {
        return knownCurrent.context;
    }
    return eglGetCurrentContext();
}

// current_ and main_ each hold a reference of their own besides the one the map holds, so one
// context may be released three times here before it goes away.
void OGLEGLRenderer::ReleaseContexts()
{
    ForgetContextState();
    if (current_ != nullptr) {
        current_->Release();
        current_ = nullptr;
    }
    if (main_ != nullptr) {
        main_->Release();
        main_ = nullptr;
    }
    for (auto& [key, context] : contexts_) {
        context->Release();
    }
    contexts_.clear();
}

// Needs eglDisplay_ and config_ to be set. On success the new context is current on this thread
// and the caller owns the reference, which createRenderContext and Create put into contexts_. With
// window false it gets a 1 by 1 pbuffer, enough to make a context current without a window. Null
// is returned on failure.
OGLEGLRendererContext* OGLEGLRenderer::NewContext(const DisplaySettingsOutputPtr& output, void* shareContext,
                                                  bool window)
{
    ForgetContextState();
    auto* context = new OGLEGLRendererContext();
    context->display = eglDisplay_;
    context->output = output;
    if (window) {
        X11OutputWindow* native = output ? WindowOf(*output) : nullptr;
        if (native == nullptr || native->GetWindow() == 0) {
            context->Release();
            return nullptr;
        }
        context->surface = eglCreateWindowSurface(eglDisplay_, static_cast<EGLConfig>(config_),
                                                  static_cast<EGLNativeWindowType>(native->GetWindow()), nullptr);
    } else {
        const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        context->surface = eglCreatePbufferSurface(eglDisplay_, static_cast<EGLConfig>(config_), size);
    }
    if (context->surface != EGL_NO_SURFACE) {
        context->context = eglCreateContext(eglDisplay_, static_cast<EGLConfig>(config_),
                                            static_cast<EGLContext>(shareContext), nullptr);
    }
    // MakeCurrent is tried only when both handles exist. On failure the handles EGL did not
    // deliver are set to null, so that Destroy, which tests for null, passes them over.
    if (context->surface == EGL_NO_SURFACE || context->context == EGL_NO_CONTEXT || !context->MakeCurrent()) {
        if (context->context == EGL_NO_CONTEXT) {
            context->context = nullptr;
        }
        if (context->surface == EGL_NO_SURFACE) {
            context->surface = nullptr;
        }
        context->Release();
        return nullptr;
    }
    context->renderState = std::make_shared<RenderState>();
    context->renderState->flags = kContextStateFlags;
    return context;
}

// Returns the base class's negative code if that fails, -3 if no display, config or main context
// can be had, and 0 otherwise. The main context has to exist before the others, since they share
// with it when the host supplies no context.
int32_t OGLEGLRenderer::Create(const ZEL_GPU_DESC_RENDERER& desc, const GPULayoutPtr& layout,
                               const DisplaySettingsPtr& displaySettings)
{
    const int32_t base = Renderer::Create(desc, layout, displaySettings);
    if (base < 0) {
        ZEL_LOG_INFO("Error intializing GPU Renderer!");
        return base;
    }
    ReleaseContexts();
    // With a host's context its display is used, so that the host's objects are shared.
    shareContext_ = desc.shareContext;
    // The host's context must be current on the calling thread: without a current context
    // eglGetCurrentDisplay gives no display, and creation ends with -3.
    eglDisplay_ = shareContext_ != nullptr ? eglGetCurrentDisplay()
                                           : (service_ != nullptr ? service_->GetEGLDisplay() : nullptr);
    // One config serves windows and pbuffers alike, because the main context may sit on a pbuffer
    // while the contexts sharing with it draw to windows. The sizes are minimums, not exact
    // values.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT | EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglBindAPI has to come before any context is created, as EGL otherwise makes OpenGL ES
    // contexts.
    if (eglDisplay_ == nullptr || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE ||
        eglChooseConfig(eglDisplay_, attributes, &config, 1, &count) != EGL_TRUE || count < 1) {
        ZEL_LOG_INFO("OGLRenderer: Context NULL?!");
        creationError_ = "OGLRenderer: Context NULL?!";
        return -3;
    }
    config_ = config;

    const auto& outputs = displaySettings_ ? displaySettings_->outputs_ : std::vector<DisplaySettingsOutputPtr>{};
    const DisplaySettingsOutput* first = nullptr;
    // The first enabled full-screen output with a matching adapter output supplies the main
    // context. If its context cannot be made, creation fails; later outputs are not tried.
    for (const auto& output : outputs) {
        if (!output || !output->enabled_ || !IsFullScreenUsage(output->usageType_) || !layout_ ||
            DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *output) == nullptr) {
            continue;
        }
        createRenderContext(output, shareContext_);
        if (masterAdapterOutput_ == nullptr) {
            masterAdapterOutput_ = const_cast<GPUAdapterOutput*>(
                DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *output));
        }
        if (contexts_.empty()) {
            ZEL_LOG_INFO("OGLRenderer: Context NULL?!");
            creationError_ = "OGLRenderer: Context NULL?!";
            return -3;
        }
        main_ = contexts_.begin()->second;
        main_->AddRef();
        first = output.get();
        break;
    }
    if (main_ == nullptr) {
        // With no full-screen output, for example when there are only views, the main context
        // draws to a pbuffer and has neither output nor swap chain. Loops over contexts_ therefore
        // test for both.
        OGLEGLRendererContext* own = NewContext(nullptr, shareContext_, false);
        if (own != nullptr) {
            contexts_[0] = own;
            main_ = own;
            main_->AddRef();
        }
    }
    if (contexts_.empty()) {
        ZEL_LOG_INFO("OGLRenderer: No contexts where created! Where there any windows enabled?!");
        creationError_ = "OGLRenderer: No contexts where created! Where there any windows enabled?!";
        return -3;
    }
    main_->main = true;
    // The main context was itself created sharing with the host's, so either choice puts the
    // remaining contexts in the same share group.
    void* share = shareContext_ != nullptr ? shareContext_ : main_->context;
    for (const auto& output : outputs) {
        // The main context already owns a surface on the first output's window, and EGL refuses a
        // second one on the same window.
        if (!output || output.get() == first || !output->enabled_) {
            continue;
        }
        if (!IsFullScreenUsage(output->usageType_) ||
            (layout_ && DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *output) != nullptr)) {
            createRenderContext(output, share);
        }
    }
    repositionFullscreenWindows();
    // Each NewContext left its own context current, so the main one is bound again before the base
    // class sets up its GL objects.
    main_->MakeCurrent();
    // The entry points are linked from the driver's library: nothing is left to load here.
    switchToContext(main_);
    OGLRenderer::Create(desc, layout, displaySettings);
    internal_memory_Swapchains();
    // Forces the view targets to be built now; RecreateGUIRenderTargets then sets
    // viewTargetsPending, and the first Present hands them to their windows.
    recreateViewTargets = true;
    viewTargetsPending = false;
    RecreateGUIRenderTargets();
    repositionFullscreenWindows();
    return 0;
}

// Adds the output's context to contexts_, or leaves the map unchanged on failure, which is how
// Create notices that the main one is missing. A full-screen output without an adapter output is
// skipped.
void OGLEGLRenderer::createRenderContext(const DisplaySettingsOutputPtr& output, void* shareContext)
{
    bool substituted = false;
    // Both sides are replaced even if only one is too small: 0 by 720 becomes 1 by 1. The flag
    // keeps such an output from being reported as ready or as the first active swap chain.
    if (output->width_ < 1 || output->height_ < 1) {
        output->width_ = 1;
        output->height_ = 1;
        substituted = true;
    }
    const GPUAdapterOutput* display =
        layout_ ? DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *output) : nullptr;
    if (display == nullptr && IsFullScreenUsage(output->usageType_)) {
        return;
    }
    const auto* x11Display = dynamic_cast<const OGLX11GPUAdapterOutput*>(display);
    EGLDisplayMode previous;
    EGLDisplayMode requested;
    bool switchMode = false;
    // Only FullscreenOwnMode changes the display's mode, and only if something differs. For a
    // display at 1920 by 1080 and an output of 1280 by 720, previous keeps the former for Shutdown
    // to restore and requested takes the latter.
    if (output->usageType_ == DisplaySettingsOutputUsage::FullscreenOwnMode && display != nullptr &&
        (display->width != output->width_ || display->height != output->height_ ||
         display->refreshRate != output->refreshRate_)) {
        previous = {static_cast<uint32_t>(display->width), static_cast<uint32_t>(display->height),
                    display->refreshRate};
        requested = {static_cast<uint32_t>(output->width_), static_cast<uint32_t>(output->height_),
                     output->refreshRate_};
        switchMode = true;
    }
    OGLEGLRendererContext* context = NewContext(output, shareContext, true);
    if (context == nullptr) {
        ZEL_LOG_INFO("OGLRenderer: Failed to attach the context to the corresponding view!");
        return;
    }
    context->adapterOutput = x11Display;
    if (switchMode) {
        context->previousMode = previous;
        context->requestedMode = requested;
        switchResolution(*context, false);
        repositionFullscreenWindows();
    }
    ZEL_LOG_INFO("\nnow using GPU:\n");
    ZEL_LOG_INFO("%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    ZEL_LOG_INFO("%s\n", reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    ZEL_LOG_INFO("%s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    ZEL_LOG_INFO("\n");
    if (IsFullScreenUsage(output->usageType_)) {
        // The interval applies to the surface current on this thread, which is the one NewContext
        // has just bound.
        eglSwapInterval(eglDisplay_, 1);
    }
    context->sizeSubstituted = substituted;
    // The map is only ever emptied as a whole, so its size is the next free key. The swap chain
    // carries the same number, and SetRenderTarget finds the context by it.
    const auto index = static_cast<uint32_t>(contexts_.size());
    context->swapChain = std::make_shared<SwapChain>();
    context->swapChain->width = static_cast<uint32_t>(output->width_);
    context->swapChain->height = static_cast<uint32_t>(output->height_);
    context->swapChain->contextIndex = index;
    contexts_[index] = context;
}

// Moves each enabled full-screen window to the desktop corner of its adapter output. Outputs
// without a match or a window stay where they are.
void OGLEGLRenderer::repositionFullscreenWindows()
{
    if (!layout_ || !displaySettings_) {
        return;
    }
    for (const auto& output : displaySettings_->outputs_) {
        if (!output || !output->enabled_ || !IsFullScreenUsage(output->usageType_) || !output->outputWindow_) {
            continue;
        }
        if (const GPUAdapterOutput* display = DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *output)) {
            output->outputWindow_->MoveWindow(static_cast<int32_t>(display->desktopLeft),
                                              static_cast<int32_t>(display->desktopTop));
        }
    }
}

// Asks the display provider for the requested mode, or for the previous one if restore is set.
// Having no adapter output or no provider counts as success with nothing done; a refused mode
// gives -3.
int32_t OGLEGLRenderer::switchResolution(OGLEGLRendererContext& context, bool restore)
{
    DisplayProvider* provider = service_ != nullptr ? service_->GetDisplayProvider() : nullptr;
    if (context.adapterOutput == nullptr || provider == nullptr) {
        return 0;
    }
    const EGLDisplayMode& mode = restore ? context.previousMode : context.requestedMode;
    ProvidedDisplayMode wanted;
    wanted.width = static_cast<int32_t>(mode.width);
    wanted.height = static_cast<int32_t>(mode.height);
    wanted.refreshRate = static_cast<int32_t>(mode.refreshRate);
    wanted.bitsPerPixel = 32;
    if (!provider->SwitchMode(context.adapterOutput->displayIdentifier, wanted)) {
        return -3;
    }
    // Set only after the provider accepted the mode, so Shutdown restores just the displays that
    // were really switched.
    if (!restore) {
        context.resolutionSwitched = true;
    }
    return 0;
}

// Counts from zero each time, at five bytes per pixel: a 1920 by 1080 chain adds 10,368,000 bytes.
// A main context on a pbuffer has no chain and adds nothing.
void OGLEGLRenderer::internal_memory_Swapchains()
{
    memory_.swapChains = {};
    for (const auto& [key, context] : contexts_) {
        if (context->swapChain) {
            ++memory_.swapChains.count;
            memory_.swapChains.bytes += context->swapChain->width * context->swapChain->height * 5;
        }
    }
}

// Moves the renderer from one context to another, carrying the render state over. It does nothing
// if the context is already current_, even if this thread has a different one bound, so callers
// that need the binding use MakeCurrent as well.
void OGLEGLRenderer::switchToContext(OGLEGLRendererContext* context)
{
    if (context == nullptr || context == current_) {
        return;
    }
    // Still acts on the old context, since current_ has not changed yet; the call after the switch
    // is the one that binds the new context.
    UnBindRenderTargets();
    currentRenderState_ = context->renderState;
    // Keeps the old state alive past the Release below, so that it can be applied to the new
    // context.
    std::shared_ptr<RenderState> previousState;
    if (current_ != nullptr) {
        current_->savedBlending = blendingEnabled_;
        blendingEnabled_ = context->savedBlending;
        previousState = current_->renderState;
        current_->Release();
    }
    current_ = context;
    current_->AddRef();
    UnBindRenderTargets();
    // GL state belongs to a context, so what was set in the old one must be set again here.
    // Applying it may bind the old targets too, hence the further unbind.
    if (previousState) {
        SetRenderState(previousState.get());
        UnBindRenderTargets();
    }
}

// The order matters: display modes are restored while the contexts still know their adapter
// outputs, and the base class shuts down with the main context current, before the contexts are
// released.
void OGLEGLRenderer::Shutdown()
{
    for (const auto& [key, context] : contexts_) {
        if (context->resolutionSwitched) {
            switchResolution(*context, true);
            context->resolutionSwitched = false;
        }
    }
    if (main_ != nullptr) {
        main_->MakeCurrent();
    }
    OGLRenderer::Shutdown();
    ReleaseContexts();
    shareContext_ = nullptr;
    if (eglDisplay_ != nullptr) {
        eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    ForgetKnownCurrent(nullptr);
}

// Unbinds only a context of this renderer and leaves a host's own alone. EGL lets a context be
// current on one thread at a time, so another thread can take it up only after this.
void OGLEGLRenderer::ReleaseFromThisThread()
{
    const EGLContext current = eglGetCurrentContext();
    if (current == EGL_NO_CONTEXT || eglDisplay_ == nullptr) {
        return;
    }
    for (const auto& [key, context] : contexts_) {
        if (context->context == current) {
            eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            ForgetKnownCurrent(current);
            return;
        }
    }
}

bool OGLEGLRenderer::HasLostWindow() const
{
    for (const auto& [key, context] : contexts_) {
        const X11OutputWindow* window = context->output ? WindowOf(*context->output) : nullptr;
        if (window != nullptr && window->IsLost()) {
            return true;
        }
    }
    return false;
}

// Locks the main context and then each context with a non-view output. A main context with a
// window is locked twice, which its recursive mutex allows. View contexts are left out; Present
// locks those itself.
void OGLEGLRenderer::BeginFrame()
{
    if (main_ == nullptr) {
        return;
    }
    main_->lock.lock();
    main_->MakeCurrent();
    for (const auto& [key, context] : contexts_) {
        if (context->output && !context->IsView()) {
            context->lock.lock();
        }
    }
    switchToContext(main_);
    UnBindRenderTargets();
    RecreateGUIRenderTargets();
}

// Unlocks exactly what BeginFrame locked, so it must run on the same thread, and neither contexts_
// nor the outputs' usages may change in between.
void OGLEGLRenderer::EndFrame()
{
    if (main_ == nullptr) {
        return;
    }
    for (const auto& [key, context] : contexts_) {
        if (context->output && !context->IsView()) {
            context->lock.unlock();
        }
    }
    main_->lock.unlock();
}

// Fills the view's window with its off-screen target. The caller must have made the context
// current and checked that viewRenderTarget is set; the texture is reachable because the contexts
// share objects.
void OGLEGLRenderer::DrawViewTarget(const OGLEGLRendererContext& context)
{
    const OGLTexture2DImpl* texture = context.viewRenderTarget->GetOGLImpl();
    if (texture == nullptr) {
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // With no program bound the fixed-function pipeline draws, and the identity matrices below
    // make the quad from -1 to 1 cover the whole viewport.
    glUseProgram(0);
    glViewport(0, 0, static_cast<GLsizei>(context.swapChain->width), static_cast<GLsizei>(context.swapChain->height));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->glTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The default minifying filter needs mipmaps, and a texture without them would count as
    // incomplete. These settings are stored in the shared texture, so they hold in the other
    // contexts too.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Modulating with the white set below leaves the texture's colours as they are: 0.5 times 1
    // stays 0.5.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool OGLEGLRenderer::swap(const OGLEGLRendererContext& context) const
{
    // A destroyed window takes no picture, and the driver's swap into it may
    // still succeed: it is the window manager's connection that heard it go.
    const X11OutputWindow* window = context.output ? WindowOf(*context.output) : nullptr;
    if (window != nullptr && window->IsLost()) {
        return false;
    }
    return eglSwapBuffers(eglDisplay_, context.surface) == EGL_TRUE;
}

// Swaps the main surface first, then hands new view targets to their windows, then draws and swaps
// the other outputs. Returns 0 if each swap worked and -1 if at least one failed, and leaves the
// main context current.
int32_t OGLEGLRenderer::Present()
{
    if (main_ == nullptr) {
        return 0;
    }
    // A window lost under the engine fails its swap: the caller restarts.
    bool presented = true;
    {
        std::lock_guard<std::recursive_mutex> lock(main_->lock);
        switchToContext(main_);
        // The view targets were drawn in this context; the drawing has to be complete before other
        // contexts read their textures.
        glFinish();
        presented = swap(*main_);
    }
    RecreateGUIRenderTargetsFinish();
    for (const auto& [key, context] : contexts_) {
        if (context == main_ || !context->output) {
            continue;
        }
        std::lock_guard<std::recursive_mutex> lock(context->lock);
        context->MakeCurrent();
        if (context->viewRenderTarget != nullptr) {
            DrawViewTarget(*context);
        }
        glFinish();
        // swap stands on the left so that it runs even after an earlier failure; the other way
        // round, one lost window would stop the remaining ones from being shown.
        presented = swap(*context) && presented;
    }
    main_->MakeCurrent();
    return presented ? 0 : -1;
}

std::shared_ptr<SwapChain> OGLEGLRenderer::GetSwapChain(const DispSet_UniqueIdentifier& display)
{
    for (const auto& [key, context] : contexts_) {
        if (context->output && context->output->uniqueIdentifier_ &&
            context->output->uniqueIdentifier_->IsTheSame(display)) {
            return context->swapChain;
        }
    }
    return nullptr;
}

std::shared_ptr<SwapChain> OGLEGLRenderer::GetFirstActiveSwapChain()
{
    for (const auto& [key, context] : contexts_) {
        if (context->output && context->output->uniqueIdentifier_ && !context->sizeSubstituted) {
            return context->swapChain;
        }
    }
    return nullptr;
}

// Gives 0 when the output can be drawn to, -10 when its window has no usable size, and -3 when no
// context belongs to it.
int32_t OGLEGLRenderer::IsSwapchainReadyForDrawing(const DisplaySettingsOutputPtr& output)
{
    if (!output) {
        return -3;
    }
    for (const auto& [key, context] : contexts_) {
        if (!SameOutput(context->output.get(), *output)) {
            continue;
        }
        if (context->output->width_ < 1 || context->output->height_ < 1) {
            ResizeSwapChain(context->output);
        }
        return context->sizeSubstituted ? -10 : 0;
    }
    return -3;
}

// The size comes from the window, and only the refresh rate from the argument: if the window is
// 800 by 600 and the argument says 1024 by 768, the chain becomes 800 by 600. Without an X11
// window the size stays 0 by 0 and is replaced by 1 by 1. An output that matches nothing still
// returns 0.
int32_t OGLEGLRenderer::ResizeSwapChain(const DisplaySettingsOutputPtr& output)
{
    if (!output) {
        return -3;
    }
    for (const auto& [key, context] : contexts_) {
        if (!SameOutput(context->output.get(), *output)) {
            continue;
        }
        int32_t width = 0;
        int32_t height = 0;
        if (X11OutputWindow* window = WindowOf(*context->output)) {
            window->GetSize(width, height);
        }
        DisplaySettingsOutput& own = *context->output;
        own.width_ = width;
        own.height_ = height;
        own.refreshRate_ = output->refreshRate_;
        if (width < 1 || height < 1) {
            own.width_ = 1;
            own.height_ = 1;
            context->sizeSubstituted = true;
        } else {
            context->sizeSubstituted = false;
        }
        context->swapChain->width = static_cast<uint32_t>(own.width_);
        context->swapChain->height = static_cast<uint32_t>(own.height_);
        if (!context->IsView()) {
            if (own.outputWindow_) {
                own.outputWindow_->ResizeWindow(own.width_, own.height_);
            }
            repositionFullscreenWindows();
        } else {
            // The view's target still has its old size; it is rebuilt by the next
            // RecreateGUIRenderTargets, which BeginFrame calls.
            recreateViewTargets = true;
        }
    }
    internal_memory_Swapchains();
    return 0;
}

// Framebuffer objects are not shared between contexts, unlike textures, so off-screen targets are
// always bound in the main one.
int32_t OGLEGLRenderer::SetRenderTarget(gsl::span<RenderTarget2D* const> targets,
                                        const std::shared_ptr<DepthBuffer>& depthBuffer)
{
    switchToContext(main_);
    return OGLRenderer::SetRenderTarget(targets, depthBuffer);
}

// Picks where drawing goes: null selects the main context, a view's chain its off-screen target in
// the main context, and any other chain the context that owns the window. A chain equal to the
// recorded one causes no switch.
int32_t OGLEGLRenderer::SetRenderTarget(const std::shared_ptr<SwapChain>& swapChain)
{
    UnBindRenderTargets();
    const std::shared_ptr<SwapChain> recorded = currentRenderState_ ? currentRenderState_->swapChain : nullptr;
    if (swapChain != recorded) {
        if (currentRenderState_) {
            currentRenderState_->swapChain = swapChain;
        }
        if (!swapChain) {
            switchToContext(main_);
        } else if (const auto found = contexts_.find(swapChain->contextIndex); found != contexts_.end()) {
            OGLEGLRendererContext* context = found->second;
            if (context->viewRenderTarget != nullptr) {
                RenderTarget2D* target = context->viewRenderTarget;
                SetRenderTarget(gsl::span<RenderTarget2D* const>(&target, 1), nullptr);
            } else {
                // This replaces currentRenderState_, so the chain recorded above went into the
                // previous context's state and has to be recorded again in the new one.
                switchToContext(context);
                // The context's own state records which drawable is bound, for the viewport's origin.
                currentRenderState_->swapChain = swapChain;
            }
        }
        if (currentRenderState_) {
            currentRenderState_->renderTargetCount = 0;
        }
    }
    // switchToContext may have had nothing to do, so the binding on this thread is made sure of
    // here.
    if (current_ != nullptr) {
        current_->MakeCurrent();
    }
    return 0;
}

// The base class acts on whatever context is bound, so current_ is bound first. switchToContext
// relies on this to bind the context it switches to.
void OGLEGLRenderer::UnBindRenderTargets()
{
    if (current_ == nullptr) {
        return;
    }
    current_->MakeCurrent();
    OGLRenderer::UnBindRenderTargets();
}

int32_t OGLEGLRenderer::UnBindResources()
{
    if (current_ == nullptr) {
        return -10;
    }
    return OGLRenderer::UnBindResources();
}

int32_t OGLEGLRenderer::UnBindAll()
{
    if (main_ != nullptr) {
        main_->MakeCurrent();
    }
    return Renderer::UnBindAll();
}

// Rebuilds the views' targets in the main context at their swap chains' sizes, but only after
// recreateViewTargets was set. Windows are not told yet; viewTargetsPending leaves that to
// Present.
void OGLEGLRenderer::RecreateGUIRenderTargets()
{
    if (!recreateViewTargets || main_ == nullptr) {
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(main_->lock);
        switchToContext(main_);
        for (const auto& [key, context] : contexts_) {
            if (!context->IsView()) {
                continue;
            }
            if (context->viewRenderTarget != nullptr) {
                context->viewRenderTarget->Release();
                context->viewRenderTarget = nullptr;
            }
            ZEL_GPU_DESC_TEXTURE desc{context->swapChain->width, context->swapChain->height, FORMAT_R8G8B8A8_UNORM,
                                      0, 0, 0, 0};
            CreateRenderTarget(desc, &context->viewRenderTarget);
        }
    }
    recreateViewTargets = false;
    viewTargetsPending = true;
}

// Called by Present after the main context has finished, so a window receives a new target only
// once its drawing is complete.
void OGLEGLRenderer::RecreateGUIRenderTargetsFinish()
{
    if (!viewTargetsPending) {
        return;
    }
    for (const auto& [key, context] : contexts_) {
        if (context->output && context->output->usageType_ == DisplaySettingsOutputUsage::GUIView) {
            if (X11OutputWindow* window = WindowOf(*context->output)) {
                // The intrusive pointer adds a reference of its own, so the context keeps the one
                // it releases in Destroy or on the next rebuild.
                window->GetViewRenderTarget().Set(boost::intrusive_ptr<RenderTarget2D>(context->viewRenderTarget));
            }
        }
    }
    viewTargetsPending = false;
}

} // namespace GPU
