#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "Breakpad/CrashReport.h"
#include "File/ZelUniqueFd.h"

namespace Zel::Crash {

// Starts the handler executable and talks to it over a private socket pair.
// The handler is restarted when it is found dead, and it ends when this
// side's end of the socket closes.
class CrashHandlerClient {
public:
    // arguments: the handler's argv, executable path first.
    explicit CrashHandlerClient(std::vector<std::string> arguments);
    ~CrashHandlerClient();

    CrashHandlerClient(const CrashHandlerClient&) = delete;
    CrashHandlerClient& operator=(const CrashHandlerClient&) = delete;

    // Spawns the handler without waiting for it to be ready.
    bool Start();

    // Asks the handler for a report of the request; true once it wrote one.
    bool RequestDump(const DumpRequest& request, std::string* reportName = nullptr);

    // -1 when no handler runs.
    pid_t HandlerPid() const;

    // Closes this side and waits briefly for the handler to end.
    void Shutdown();

private:
    bool spawnLocked();
    bool aliveLocked();
    void stopLocked();
    enum class Exchange { Done, HandlerGone, Failed };
    Exchange exchangeLocked(const std::string& message, std::string& reply);

    mutable std::mutex mutex_;
    const std::vector<std::string> arguments_;
    const pid_t ownerPid_;
    UniqueFd socket_;
    pid_t handlerPid_ = -1;
};

} // namespace Zel::Crash
