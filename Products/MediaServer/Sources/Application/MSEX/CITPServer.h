#pragma once

#include "System/T_Singleton.h"

// The show-control (CITP/MSEX) server that lighting consoles talk to. Its
// sockets and messages join it with the show-control server; so far it only
// keeps whether it was started.
class CITPServer : public T_Singleton<CITPServer> {
public:
    ~CITPServer() override = default;

    void Start() noexcept { running_ = true; }
    void Stop() noexcept { running_ = false; }
    bool IsRunning() const noexcept { return running_; }

private:
    friend class T_Singleton<CITPServer>;
    CITPServer() = default;

    bool running_ = false;
};
