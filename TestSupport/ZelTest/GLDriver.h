#pragma once

// GCC tells an AddressSanitizer build by a macro, clang (the fuzz build) by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_TEST_PIN_GL_DRIVER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_TEST_PIN_GL_DRIVER 1
#endif
#endif

#if defined(ZEL_TEST_PIN_GL_DRIVER)
#include <dlfcn.h>

#include <initializer_list>
#endif

namespace ZelTest {

// For tests that make OpenGL contexts, in sanitizer builds: the OpenGL driver
// is loaded and unloaded again by its library, and the caches it never frees
// would then be reported from an unknown module that no suppression can name.
// Kept loaded, they are reported under its name and suppressed with the
// toolkit's other leaks (cmake/ToolkitLeakSuppressions.cpp). Called by the
// fixtures that need it, not at load time: loading the driver takes a while.
inline void KeepGLDriverLoaded()
{
#if defined(ZEL_TEST_PIN_GL_DRIVER)
    static const bool pinned = [] {
        for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"}) {
            if (::dlopen(driver, RTLD_LAZY | RTLD_NODELETE) != nullptr) {
                return true;
            }
        }
        return false;
    }();
    (void)pinned;
#endif
}

} // namespace ZelTest
