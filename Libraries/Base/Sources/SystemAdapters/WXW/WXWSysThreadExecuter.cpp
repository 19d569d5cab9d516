#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"

#include <memory>

#include "Log/ZelLog.h"
#include "System/SysThread.h"
#include "SystemAdapters/WXW/WXSysThread.h"

bool WXWSysThreadExecuter::Execute(SysThread* thread)
{
    if (thread == nullptr) {
        return false;
    }
    auto created = std::make_unique<WXSysThread>(thread);
    if (created->Create() != wxTHREAD_NO_ERROR) {
        ZEL_LOG_ERROR("Failed to create thread %s", thread->GetName());
        return false;
    }
    // Once created, a detached thread belongs to the toolkit: it deletes the
    // object when the thread ends, even one that never ran.
    WXSysThread* detached = created.release();
    if (detached->Run() != wxTHREAD_NO_ERROR) {
        ZEL_LOG_ERROR("Failed to run thread %s", thread->GetName());
        detached->Delete();
        return false;
    }
    return true;
}
