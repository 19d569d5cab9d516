#pragma once

#include "Pointers/T_Installable.h"

class SysThread;

// Starts SysThreads on operating-system threads of the platform's choice.
class SysThreadExecuter : public T_Installable<SysThreadExecuter> {
public:
    ~SysThreadExecuter() override = default;

    // Runs the thread's ThreadMain on a new thread; true when that thread
    // really started.
    virtual bool Execute(SysThread* thread) = 0;
};
