#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "Breakpad/CrashReport.h"
#include "Breakpad/CrashReporterSetup.h"
#include "Pointers/T_StaticSingleton.h"

namespace Zel::Crash {

class CrashHandlerClient;

// The process's crash reporter: the database, the fatal-signal handler and the
// client of the handler process. One per process, as signals are.
class CrashReporter : public T_StaticSingleton<CrashReporter> {
public:
    CrashReporter();
    ~CrashReporter() override;
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Replaces a running reporter. False when no report can be written; a
    // handler that fails to start is retried by the next dump request.
    bool Start(const CrashReporterOptions& options, const CacheEnvironment& environment);
    // Ends the handler and puts the previous signal actions back.
    void Stop();

    bool RequestDump(const DumpRequest& request, std::string* reportName = nullptr);

    pid_t HandlerPid() const;
    std::filesystem::path DatabaseFolder() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<CrashHandlerClient> client_;
    std::filesystem::path database_;
};

} // namespace Zel::Crash
