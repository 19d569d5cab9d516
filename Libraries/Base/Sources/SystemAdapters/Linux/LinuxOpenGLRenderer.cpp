#include "SystemAdapters/Linux/LinuxOpenGLRenderer.h"

#include <memory>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct XFreer {
    void operator()(GLXFBConfig* configs) const { XFree(configs); }
};
using ConfigList = std::unique_ptr<GLXFBConfig[], XFreer>;

// Puts the thread's GLX context back as it was found.
class CurrentContextKeeper {
public:
    CurrentContextKeeper()
        : display_(glXGetCurrentDisplay())
        , draw_(glXGetCurrentDrawable())
        , read_(glXGetCurrentReadDrawable())
        , context_(glXGetCurrentContext())
    {
    }
    ~CurrentContextKeeper()
    {
        if (context_ != nullptr && display_ != nullptr) {
            glXMakeContextCurrent(display_, draw_, read_, context_);
        }
    }
    CurrentContextKeeper(const CurrentContextKeeper&) = delete;
    CurrentContextKeeper& operator=(const CurrentContextKeeper&) = delete;

private:
    Display* display_;
    GLXDrawable draw_;
    GLXDrawable read_;
    GLXContext context_;
};

// X errors of the probe's own requests must not end the process, which is
// what the default handler does. The handler is process-wide, so it is set
// only for the probe's few calls on the user-interface thread.
class XErrorsIgnored {
public:
    explicit XErrorsIgnored(Display* display)
        : display_(display)
        , previous_(XSetErrorHandler(&Ignore))
    {
    }
    ~XErrorsIgnored()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XErrorsIgnored(const XErrorsIgnored&) = delete;
    XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }

    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

class Pbuffer {
public:
    Pbuffer(Display* display, GLXFBConfig config)
        : display_(display)
    {
        const int attributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        pbuffer_ = glXCreatePbuffer(display, config, attributes);
    }
    ~Pbuffer()
    {
        if (pbuffer_ != None) {
            glXDestroyPbuffer(display_, pbuffer_);
        }
    }
    Pbuffer(const Pbuffer&) = delete;
    Pbuffer& operator=(const Pbuffer&) = delete;

    GLXPbuffer Get() const { return pbuffer_; }

private:
    Display* display_;
    GLXPbuffer pbuffer_ = None;
};

class Context {
public:
    Context(Display* display, GLXFBConfig config)
        : display_(display)
        , context_(glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True))
    {
    }
    ~Context()
    {
        if (context_ == nullptr) {
            return;
        }
        if (glXGetCurrentContext() == context_) {
            glXMakeContextCurrent(display_, None, None, nullptr);
        }
        glXDestroyContext(display_, context_);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    GLXContext Get() const { return context_; }

private:
    Display* display_;
    GLXContext context_;
};

std::string Text(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

std::optional<std::string> DescribeOpenGLRenderer()
{
    const CurrentContextKeeper keeper;
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) {
        return std::nullopt;
    }
    const XErrorsIgnored errors(display.get());
    int major = 0;
    int minor = 0;
    // Windowless drawables (pbuffers) need GLX 1.3.
    if (!glXQueryVersion(display.get(), &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
        return std::nullopt;
    }
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    const ConfigList configs(glXChooseFBConfig(display.get(), DefaultScreen(display.get()), attributes, &count));
    if (!configs || count < 1) {
        return std::nullopt;
    }
    const Pbuffer pbuffer(display.get(), configs[0]);
    const Context context(display.get(), configs[0]);
    if (pbuffer.Get() == None || context.Get() == nullptr ||
        !glXMakeContextCurrent(display.get(), pbuffer.Get(), pbuffer.Get(), context.Get())) {
        return std::nullopt;
    }
    const std::string renderer = Text(GL_RENDERER);
    if (renderer.empty()) {
        return std::nullopt;
    }
    return renderer + ' ' + Text(GL_VENDOR) + ' ' + Text(GL_VERSION);
}
