#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"

#include <algorithm>
#include <iterator>

#include "Log/ZelLog.h"
#include "System/SysThread.h"
#include "SystemAdapters/WXW/WXSysThread.h"

WXWSysThreadExecuter::WXWSysThreadExecuter() = default;

WXWSysThreadExecuter::~WXWSysThreadExecuter()
{
    std::vector<std::unique_ptr<WXSysThread>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(threads_);
    }
    Join(all);
}

void WXWSysThreadExecuter::Join(std::vector<std::unique_ptr<WXSysThread>>& threads)
{
    for (const std::unique_ptr<WXSysThread>& thread : threads) {
        thread->Wait();
    }
    threads.clear();
}

bool WXWSysThreadExecuter::Execute(SysThread* thread)
{
    if (thread == nullptr) {
        return false;
    }
    std::vector<std::unique_ptr<WXSysThread>> ended;
    {
        std::lock_guard lock(mutex_);
        const auto firstEnded = std::stable_partition(
            threads_.begin(), threads_.end(), [](const std::unique_ptr<WXSysThread>& t) { return !t->HasEnded(); });
        std::move(firstEnded, threads_.end(), std::back_inserter(ended));
        threads_.erase(firstEnded, threads_.end());
    }
    Join(ended);

    auto created = std::make_unique<WXSysThread>(thread);
    if (created->Create() != wxTHREAD_NO_ERROR) {
        ZEL_LOG_ERROR("Failed to create thread %s", thread->GetName());
        return false;
    }
    if (created->Run() != wxTHREAD_NO_ERROR) {
        ZEL_LOG_ERROR("Failed to run thread %s", thread->GetName());
        // The created thread waits to be run: told to stop, it ends at once.
        created->Delete();
        created->Wait();
        return false;
    }
    // The toolkit sets each of its threads up with data it makes on first
    // use, behind guards the race detector cannot see in the uninstrumented
    // library: a thread started once the one before it has begun finds that
    // data through its own start.
    created->WaitBegun();
    std::lock_guard lock(mutex_);
    threads_.push_back(std::move(created));
    return true;
}
