/*
 * Loads the capture-card driver on demand and makes card iterators through its factory function. A
 * process-wide, mutex-guarded record holds the library path and the number of living drivers that
 * have tried to load it, so the path cannot change under them. Each Driver tries once and keeps
 * the outcome.
 */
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

// The library the next driver loads, and how many living drivers have
// looked for theirs.
struct Choice {
    std::mutex mutex;
    std::string path = Driver::kLibraryName;
    int looked = 0;
};

Choice& Chosen()
{
    static Choice choice;
    return choice;
}

} // namespace

bool Driver::UseLibrary(const std::string& path)
{
    Choice& choice = Chosen();
    const std::lock_guard lock(choice.mutex);
    if (choice.looked > 0) {
        return false;
    }
    choice.path = path;
    return true;
}

Driver::~Driver()
{
    // A driver that never tried was not counted, so it must not lower the count.
    if (!tried_) {
        return;
    }
    if (library_ != nullptr) {
        dlclose(library_);
    }
    Choice& choice = Chosen();
    const std::lock_guard lock(choice.mutex);
    --choice.looked;
}

Ref<IDeckLinkIterator> Driver::CreateIterator()
{
    if (!tried_) {
        // Set before the attempt, so a failed load is not repeated; later calls return an empty
        // Ref.
        tried_ = true;
        Choice& choice = Chosen();
        const std::lock_guard lock(choice.mutex);
        ++choice.looked;
        // The other entry points of the driver are never called.
        library_ = dlopen(choice.path.c_str(), RTLD_LOCAL | RTLD_NOW);
        if (library_ != nullptr) {
            createIterator_ = reinterpret_cast<CreateIteratorFunction>(dlsym(library_, kCreateIteratorName));
            if (createIterator_ == nullptr) {
                ZEL_LOG_INFO("DeckLink driver %s has no %s", choice.path.c_str(), kCreateIteratorName);
            }
        } else {
            ZEL_LOG_INFO("DeckLink driver not found: %s", dlerror());
        }
    }
    // The Ref takes over the reference the new iterator starts with, without adding one.
    return Ref<IDeckLinkIterator>(createIterator_ != nullptr ? createIterator_() : nullptr);
}

} // namespace DeckLinkAPI
