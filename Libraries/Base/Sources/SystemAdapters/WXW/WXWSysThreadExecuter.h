#pragma once

#include "System/SysThreadExecuter.h"

// Runs each SysThread on a detached toolkit thread with the default stack size.
// The toolkit must be initialised (the boot application, or wxInitializer).
class WXWSysThreadExecuter final : public SysThreadExecuter {
public:
    bool Execute(SysThread* thread) override;
};
