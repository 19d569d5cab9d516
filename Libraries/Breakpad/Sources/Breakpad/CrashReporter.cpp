/*
 * Brings up the parts of crash reporting in order and hands dump requests to the handler's client.
 * Start plans the setup, opens the database, installs the fatal-signal handler and only then
 * spawns the handler process. mutex_ covers just client_ and database_; slow calls on the client
 * in Start, Stop and RequestDump are made outside it.
 */
#include "Breakpad/CrashReporter.h"

#include "Breakpad/CrashDatabase.h"
#include "Breakpad/CrashHandlerClient.h"
#include "Breakpad/FatalSignalHandler.h"
#include "Breakpad/HandlerCommandLine.h"
#include "Log/ZelLog.h"

namespace Zel::Crash {

CrashReporter::CrashReporter() = default;

// The signal handler stays: a crash in later static destructors is still reported.
CrashReporter::~CrashReporter() = default;

bool CrashReporter::Start(const CrashReporterOptions& options, const CacheEnvironment& environment)
{
    // The old reporter goes first, so a Start that fails below leaves none running.
    Stop();
    const CrashReporterPlan plan = PlanCrashReporter(options, environment);
    for (const std::string& key : plan.rejectedAnnotationKeys) {
        ZEL_LOG_ERROR("Crash reporter: annotation key \"%s\" ignored", EscapeLine(key).c_str());
    }
    if (plan.database.empty()) {
        ZEL_LOG_ERROR("Crash reporter: no place for the crash-report database");
        return false;
    }
    CrashDatabase database;
    if (!database.Init(plan.database) || !database.SetUploadsEnabled(options.uploadsEnabled)) {
        ZEL_LOG_ERROR("Crash reporter: %s", database.LastError().c_str());
        return false;
    }
    // The trailer is rendered now, so its text exists before any signal arrives. Signals are
    // covered even if the handler process fails to start.
    if (!FatalSignalHandler::Install(plan.database.string(), RenderReportTrailer(plan.annotations))) {
        ZEL_LOG_ERROR("Crash reporter: cannot catch fatal signals");
        return false;
    }
    auto client =
        std::make_shared<CrashHandlerClient>(BuildHandlerArguments(options.handlerPath, plan, options.uploadEndpoint));
    client->Start(); // a failure is logged, and the next dump request tries again
    {
        std::lock_guard lock(mutex_);
        client_ = client;
        database_ = plan.database;
    }
    ZEL_LOG_INFO("Crash reporter: database %s, handler pid %d", plan.database.c_str(),
                 static_cast<int>(client->HandlerPid()));
    return true;
}

void CrashReporter::Stop()
{
    std::shared_ptr<CrashHandlerClient> client;
    {
        std::lock_guard lock(mutex_);
        // Moved out under the lock and shut down after it, because Shutdown can wait for the
        // handler to end.
        client = std::move(client_);
        database_.clear();
    }
    if (client) {
        client->Shutdown();
    }
    FatalSignalHandler::Uninstall();
}

bool CrashReporter::RequestDump(const DumpRequest& request, std::string* reportName)
{
    std::shared_ptr<CrashHandlerClient> client;
    {
        std::lock_guard lock(mutex_);
        // The copied shared_ptr keeps the client alive during the request even if Stop drops
        // client_ meanwhile.
        client = client_;
    }
    return client && client->RequestDump(request, reportName);
}

pid_t CrashReporter::HandlerPid() const
{
    std::lock_guard lock(mutex_);
    return client_ ? client_->HandlerPid() : -1;
}

std::filesystem::path CrashReporter::DatabaseFolder() const
{
    std::lock_guard lock(mutex_);
    return database_;
}

} // namespace Zel::Crash
