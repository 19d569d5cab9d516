#pragma once

#include <memory>

// Loads OpenGL: an EGL display on the X server.
namespace GPU {

class X11Connection;

class OGLAPIManager {
public:
    OGLAPIManager() = default;
    ~OGLAPIManager();
    OGLAPIManager(const OGLAPIManager&) = delete;
    OGLAPIManager& operator=(const OGLAPIManager&) = delete;

    // False when no EGL display can be opened on the X server.
    bool Init();
    void Destroy();

    // EGLDisplay; null before Init.
    void* GetEGLDisplay() const { return eglDisplay_; }
    const std::shared_ptr<X11Connection>& GetConnection() const { return connection_; }

private:
    std::shared_ptr<X11Connection> connection_;
    void* eglDisplay_ = nullptr;
};

// Makes a small context on the display current for the object's lifetime,
// then puts back what was current before.
class EGLProbeContext {
public:
    explicit EGLProbeContext(void* eglDisplay);
    ~EGLProbeContext();
    EGLProbeContext(const EGLProbeContext&) = delete;
    EGLProbeContext& operator=(const EGLProbeContext&) = delete;

    bool IsCurrent() const { return current_; }

private:
    void* display_;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    void* previousDisplay_ = nullptr;
    void* previousContext_ = nullptr;
    void* previousDraw_ = nullptr;
    void* previousRead_ = nullptr;
    bool current_ = false;
};

} // namespace GPU
