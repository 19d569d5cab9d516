#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "System/MainThreadTasks.h"

class DisplayProperties;

namespace GPU_OLD {

// One OpenGL context with its own drawable (an off-screen buffer or a window
// surface) and its lock. A thread locks a context before it makes it current
// and lets it go from the thread when its last lock goes, so any thread can
// take it next.
class GLContext {
public:
    GLContext() = default;
    virtual ~GLContext() = default;

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Recursive.
    void Lock();
    void Unlock();
    // Makes it current on the calling thread with its own drawable.
    bool MakeCurrent();
    bool IsCurrent() const noexcept { return Current() == this; }
    // The context current on the calling thread, null for none.
    static GLContext* Current() noexcept;
    // Lets the calling thread's current context go.
    static void ReleaseCurrent();

    // Shows the drawn picture; false when it failed or there is no window.
    virtual bool SwapBuffers() = 0;
    virtual bool HasWindow() const = 0;
    virtual bool SetSwapInterval(int interval) = 0;
    // The platform's view object (a window for on-screen contexts), or null.
    virtual void* GetNativeView() const = 0;
    // The size of the window surface in pixels; false off screen.
    virtual bool GetSurfaceSize(int& /*width*/, int& /*height*/) const { return false; }
    // The platform's own handle of the context, for libraries that share
    // objects with it.
    virtual void* GetNativeContext() const = 0;
    // Whether part of the window's picture was lost since the last call (it
    // was uncovered) and must be drawn again; false off screen.
    virtual bool TakeExposure() { return false; }

    // The program the shader runtime last put in use here (0 at first, as
    // in OpenGL), so a draw with it again sets nothing. OpenGL keeps one per
    // context: another context's calls never change it. Code that puts a
    // program in use itself in a context the runtime draws in forgets it.
    uint32_t GetProgramInUse() const noexcept { return programInUse_; }
    void SetProgramInUse(uint32_t program) noexcept { programInUse_ = program; }
    void ForgetProgramInUse() noexcept { programInUse_ = kUnknownProgram; }
    static constexpr uint32_t kUnknownProgram = 0xFFFFFFFFU;

protected:
    virtual bool DoMakeCurrent() = 0;
    virtual void DoReleaseCurrent() = 0;

private:
    std::recursive_mutex mutex_;
    // Touched only by the thread holding the lock.
    int depth_ = 0;
    uint32_t programInUse_ = 0;
};

// Holds a context locked and current for a scope, and puts the thread's
// previous context back afterwards. Does nothing for a null context.
class ScopedCurrentContext {
public:
    explicit ScopedCurrentContext(GLContext* context);
    ~ScopedCurrentContext();

    ScopedCurrentContext(const ScopedCurrentContext&) = delete;
    ScopedCurrentContext& operator=(const ScopedCurrentContext&) = delete;

    // False when the context could not be made current.
    bool IsCurrent() const noexcept { return current_; }

private:
    GLContext* context_;
    GLContext* previous_;
    bool current_ = false;
};

// Two display-refresh ticks a frame apart are all a measurement needs.
class RefreshTickSource {
public:
    using Tick = std::function<void(double seconds)>;
    virtual ~RefreshTickSource() = default;
    // Calls tick with the time of each refresh until Stop; may call it on any
    // thread, and also before Start returns.
    virtual void Start(Tick tick) = 0;
    virtual void Stop() = 0;
};

struct GLPlatformOptions {
    // Longest wait for the user-interface thread when a view is made there.
    std::chrono::milliseconds mainThreadWait{MainThreadTasks::kToolkitWorkWait};
};

// Makes the contexts of the renderers, all on one display connection so
// every context can share objects with another.
class GLPlatform {
public:
    virtual ~GLPlatform() = default;

    // Null when the platform has no usable display.
    static std::shared_ptr<GLPlatform> Create(const GLPlatformOptions& options = {});

    // A context of the given size: a window surface in the display's view
    // when it has one, else an off-screen buffer; sharing objects with share
    // when given. Null on failure.
    virtual std::unique_ptr<GLContext> CreateContext(const DisplayProperties* display, int width, int height,
                                                     GLContext* share) = 0;
    // The refresh ticks of the display a context shows on; null when none can be had.
    virtual std::unique_ptr<RefreshTickSource> CreateTickSource(const GLContext& context) = 0;
    // Words for the log: which display connection the contexts live on.
    virtual std::string Describe() const = 0;
};

} // namespace GPU_OLD
