// Read by the leak checker of sanitizer builds only, in the program and in
// every test executable alike. The toolkit's libraries keep caches (GLib type
// data, the session bus, fonts, GTK settings, the X connection, the OpenGL
// driver) that they never free. Leaks of our own code are not listed.

#if defined(__SANITIZE_ADDRESS__)

#if defined(ZEL_PIN_GL_DRIVER)
#include <dlfcn.h>

namespace {

// The OpenGL driver is loaded and unloaded again by the library: its caches
// would then be reported from an unknown module that no suppression can
// name. Kept loaded, they are reported under its own name below. Tests pin
// it in their fixtures instead (ZelTest/GLDriver.h).
[[maybe_unused]] const bool gDriverPinned = [] {
    static const char* const kDrivers[] = {
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/dri/swrast_dri.so",
    };
    for (const char* driver : kDrivers) {
        if (::dlopen(driver, RTLD_LAZY | RTLD_NODELETE) != nullptr) {
            return true;
        }
    }
    return false;
}();

} // namespace
#endif

extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n"
           "leak:swrast_dri.so\n"
           "leak:libGLX_mesa.so\n"
           // An X error of 36 bytes, as libxcb hands them out, left unfreed
           // by the toolkit or the OpenGL driver when a window was destroyed
           // by another client under them; the stack ends in libxcb, which
           // has no frame pointers. Nothing of ours calls libxcb.
           "leak:libxcb.so\n"
           // Qt's offscreen platform never frees the screens it announces.
           "leak:libqoffscreen.so\n"
           // The HTTP library's listener can drop a pending accept task when
           // it closes while a connection is being accepted.
           "leak:libcpprest.so\n";
}

#endif
