// Loaded by the log's tests as the media server loads an output plug-in: the
// foundation library is linked in and kept to itself, so the lines go through
// this library's own copy of the log's code into the host's log.

#include <atomic>

#include "Log/ZelLog.h"

namespace {

// Tells the test that the library's static objects went with it.
struct UnloadWatch {
    std::atomic<bool>* unloaded = nullptr;

    ~UnloadWatch()
    {
        if (unloaded != nullptr) {
            unloaded->store(true);
        }
    }
};

UnloadWatch g_watch;

} // namespace

extern "C" __attribute__((visibility("default"))) void ZelTestWatchUnload(std::atomic<bool>* unloaded)
{
    g_watch.unloaded = unloaded;
}

extern "C" __attribute__((visibility("default"))) void ZelTestLogLine(Zel::Log* log, const char* text)
{
    log->LogInfo(__FILE_NAME__, __LINE__, text);
}
