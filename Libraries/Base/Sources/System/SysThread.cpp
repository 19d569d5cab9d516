#include "System/SysThread.h"

#include <cstring>
#include <exception>

#include "Breakpad/Breakpad.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "System/SysThreadExecuter.h"
#include "Tracing/ZelTracingManager.h"

namespace {

void NameThreadForTraces(const char* name)
{
    if (Zel::TracingManager* tracing = Zel::Singleton<Zel::TracingManager>::instance_.get()) {
        tracing->SetThreadName(name, std::strlen(name));
    }
}

} // namespace

SysThread::SysThread(const char* name) noexcept
    : name_(name != nullptr ? name : "")
{
}

int SysThread::ThreadMain()
{
    int result = 0;
    try {
        NameThreadForTraces(name_);
        result = Run();
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("Exception [%s]", e.what());
        RequestCrashReport();
        result = 0;
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
        RequestCrashReport();
        result = 0;
    }
    finished_.store(true);
    return result;
}

bool SysThread::IsStopRequested() const
{
    return stopRequested_.load();
}

bool SysThread::Start()
{
    finished_.store(false);
    stopRequested_.store(false);
    SysThreadExecuter* executer = SysThreadExecuter::Get();
    if (executer == nullptr) {
        ZEL_LOG_ERROR("No thread executer installed to start thread %s", name_);
    }
    if (executer == nullptr || !executer->Execute(this)) {
        finished_.store(true);
        return false;
    }
    return true;
}

bool SysThread::RequestStop() noexcept
{
    return stopRequested_.exchange(true);
}

bool SysThread::IsFinished() const noexcept
{
    return finished_.load();
}
