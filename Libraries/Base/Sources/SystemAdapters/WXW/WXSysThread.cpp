/*
 * Runs a SysThread's body on a joinable toolkit thread and publishes its progress through two
 * atomics: began_ wakes a caller blocked in WaitBegun, and ended_ lets HasEnded answer without
 * blocking.
 */
#include "SystemAdapters/WXW/WXSysThread.h"

#include <pthread.h>

#include <cstring>
#include <string>

#include "Log/ZelLog.h"
#include "System/SysThread.h"

namespace {

// The kernel keeps 15 bytes of a thread name: longer names are cut, at a
// character boundary, rather than refused.
constexpr size_t kMaxThreadNameBytes = 15;

void NameCallingThread(const char* name)
{
    size_t length = std::strlen(name);
    if (length > kMaxThreadNameBytes) {
        length = kMaxThreadNameBytes;
        // A UTF-8 continuation byte just past the cut means a character would be split. With 14
        // ASCII letters and then a two-byte one, length steps from 15 to 14.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    const std::string cut(name, length);
    pthread_setname_np(pthread_self(), cut.c_str());
}

} // namespace

WXSysThread::WXSysThread(SysThread* thread)
    : wxThread(wxTHREAD_JOINABLE)
    , thread_(thread)
{
}

wxThread::ExitCode WXSysThread::Entry()
{
    began_.store(true);
    began_.notify_all();
    NameCallingThread(thread_->GetName());
    ZEL_LOG_INFO("Starting thread %s with id %p", thread_->GetName(),
                 reinterpret_cast<void*>(pthread_self()));
    thread_->ThreadMain();
    ended_.store(true);
    return static_cast<ExitCode>(nullptr);
}
