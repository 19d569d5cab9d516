#pragma once

#include <wx/thread.h>

class SysThread;

// A detached toolkit thread that runs one SysThread. The toolkit deletes it
// when Entry returns; the SysThread is not owned.
class WXSysThread final : public wxThread {
public:
    explicit WXSysThread(SysThread* thread);

protected:
    // Names the thread for the operating system, logs its start, runs
    // SysThread::ThreadMain and returns 0.
    ExitCode Entry() override;

private:
    SysThread* thread_;
};
