#include "Services/VisualSources/Camera/DeckLinkAPI.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "Log/ZelLog.h"

namespace DeckLinkAPI {

bool operator==(const InterfaceId& a, const InterfaceId& b) noexcept
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

namespace {

struct Loaded {
    std::mutex mutex;
    std::string path = Driver::kLibraryName;
    bool tried = false;
    CreateIteratorFunction createIterator = nullptr;
};

Loaded& State()
{
    static Loaded loaded;
    return loaded;
}

} // namespace

bool Driver::UseLibrary(const std::string& path)
{
    Loaded& state = State();
    const std::lock_guard lock(state.mutex);
    if (state.tried) {
        return false;
    }
    state.path = path;
    return true;
}

Ref<IDeckLinkIterator> Driver::CreateIterator()
{
    Loaded& state = State();
    CreateIteratorFunction create = nullptr;
    {
        const std::lock_guard lock(state.mutex);
        if (!state.tried) {
            state.tried = true;
            // The library stays loaded for the cards it serves; the other
            // entry points of the driver are never called.
            if (void* library = dlopen(state.path.c_str(), RTLD_LOCAL | RTLD_NOW)) {
                state.createIterator =
                    reinterpret_cast<CreateIteratorFunction>(dlsym(library, kCreateIteratorName));
                if (state.createIterator == nullptr) {
                    ZEL_LOG_INFO("DeckLink driver %s has no %s", state.path.c_str(), kCreateIteratorName);
                }
            } else {
                ZEL_LOG_INFO("DeckLink driver not found: %s", dlerror());
            }
        }
        create = state.createIterator;
    }
    return Ref<IDeckLinkIterator>(create != nullptr ? create() : nullptr);
}

} // namespace DeckLinkAPI
