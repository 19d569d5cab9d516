#include "SystemAdapters/WXW/BootApp.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include <wx/event.h>
#include <wx/timer.h>

#include "DebugVariables/ZelDebugVariables.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/ApplicationBase.h"
#include "System/BlitterService.h"
#include "System/Memory.h"
#include "System/MonitorService.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/SysThreadExecuter.h"
#include "System/SysTime.h"
#include "System/System.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxProcessLauncher.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "SystemAdapters/WXW/ToolkitLog.h"
#include "Tracing/ZelTracingManager.h"

namespace {

// Whether the log showed info lines when it went (a "-loglevel" above info
// keeps the lines after it quiet too).
bool gInfoAfterLog = true;

// One line per released service, so the order can be checked: through the
// log while there is one, else straight to the standard error stream, where
// the log also writes its lines.
void NoteReleased(const char* service)
{
    if (Zel::Singleton<Zel::Log>::instance_) {
        ZEL_LOG_INFO("Released %s", service);
    } else if (gInfoAfterLog) {
        std::fprintf(stderr, "Released %s\n", service);
        std::fflush(stderr);
    }
}

template <typename Service>
void ReleaseInstalled(const char* name)
{
    Service::Release();
    NoteReleased(name);
}

void ReleaseInstalledServices()
{
    ReleaseInstalled<ZelResourcesService>("ZelResourcesService");
    ReleaseInstalled<MonitorService>("MonitorService");
    ReleaseInstalled<BlitterService>("BlitterService");
    ReleaseInstalled<SysThreadExecuter>("SysThreadExecuter");
    // Both writers end here, before anything static is destroyed; a library
    // that still holds the log finds it shut down and logs nothing.
    if (Zel::Singleton<Zel::TracingManager>::instance_) {
        Zel::Singleton<Zel::TracingManager>::instance_->Shutdown();
    }
    Zel::Singleton<Zel::TracingManager>::instance_.reset();
    NoteReleased("TracingManager");
    // After the application's shutdown, which still reads it; before the log,
    // so what it frees can still be told.
    Zel::Singleton<Zel::DebugVariables>::instance_.reset();
    NoteReleased("DebugVariables");
    ZEL_LOG_INFO("Releasing Log");
    Zel::Log* log = Zel::Singleton<Zel::Log>::instance_.get();
    gInfoAfterLog = log == nullptr || log->LogsInfo();
    if (log != nullptr) {
        log->Shutdown(); // writes every queued line first
    }
    Zel::Singleton<Zel::Log>::instance_.reset();
    ReleaseInstalled<SysTime>("SysTime");
    ReleaseInstalled<SysFileSystem>("SysFileSystem");
    ReleaseInstalled<Memory>("Memory");
    ReleaseInstalled<System>("System");
}

// Singletons last-registered first, then the installed services.
void FreeEverything()
{
    SingletonRegistry::GetInstance()->RemoveAll(true);
    ReleaseInstalledServices();
}

std::vector<std::string> ToUtf8(const std::vector<std::wstring>& arguments)
{
    std::vector<std::string> converted;
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    if (!strings) {
        return converted;
    }
    converted.reserve(arguments.size());
    for (const std::wstring& argument : arguments) {
        converted.push_back(strings->Convert(argument));
    }
    return converted;
}

} // namespace

namespace {

// Every timer tick and every event queued from another thread wakes the
// toolkit's idle handling, which visits every window: with the thousands of
// widgets of the cell strip that was most of an idle program's time, at some
// 80 wakes a second. One walk per user-interface heartbeat (30 ms) keeps the
// windows' deferred work (showing, tab order, focus, the idle handlers)
// within a tick; events and pending deletions are handled at every wake.
constexpr std::chrono::milliseconds kIdleWalk{30};

} // namespace

BootApp::BootApp(ApplicationFactory createApplication)
    : createApplication_(createApplication)
{
}

BootApp::~BootApp() = default;

bool BootApp::ProcessIdle()
{
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - lastIdleWalk_;
    if (since >= kIdleWalk) {
        lastIdleWalk_ = now;
        return wxApp::ProcessIdle();
    }
    // The walk left out comes when its time has come, also when nothing else wakes the toolkit.
    if (!idleWalkTimer_) {
        idleWalkTimer_ = std::make_unique<wxTimer>(this);
    }
    if (!idleWalkTimer_->IsRunning()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kIdleWalk - since).count();
        idleWalkTimer_->StartOnce(static_cast<int>(std::max<int64_t>(1, wait)));
    }
    return wxAppConsoleBase::ProcessIdle();
}

bool BootApp::OnInit()
{
    InstallQuitSignalHandlers();
    // Every timer tick wakes the toolkit's idle handling, which by default
    // sends an idle and an update event to every window: only the windows
    // that ask for them get these events.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);

    CreateLinuxSystem();
    application_ = createApplication_ != nullptr ? createApplication_() : nullptr;
    if (application_ == nullptr) {
        return false;
    }
    application_->InitPlatformServices();
    // The toolkit's wide arguments: argc entries, built once and kept as long
    // as this application object.
    wchar_t** arguments = argv;
    bool initialized = false;
    // A start-up step that throws is a failed start like one that returns
    // false: the same shutdown, not the toolkit's release of windows that
    // the application still holds.
    try {
        initialized = application_->Initialize(argc, arguments);
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Start-up failed: %s", error.what());
    } catch (...) {
        ZEL_LOG_ERROR("Start-up failed: unknown exception");
    }
    startedUp_ = initialized;
    if (QuitRequested()) {
        // Stopped by a signal, not failed: OnRun leaves at once and OnExit
        // shuts down in order, as after a normal quit.
        ZEL_LOG_INFO("Quit signal during start-up");
        return true;
    }
    if (!initialized) {
        ToolkitLog::StopShowing();
        application_->Shutdown();
        // The toolkit runs no OnExit now. Left to static destruction, the
        // log's writer thread would outlive the logging library and crash
        // the exit.
        FreeEverything();
    }
    return initialized;
}

int BootApp::OnExit()
{
    idleWalkTimer_.reset();
    ZEL_LOG_INFO("BootApp::OnExit");
    // What the toolkit still has to say goes to the log alone: its windows
    // are being released.
    wxLog::FlushActive();
    ToolkitLog::StopShowing();

    std::vector<std::string> restartArguments;
    bool restart = false;
    if (ApplicationBase* application = ApplicationBase::Get()) {
        const std::vector<std::wstring> arguments = application->GetRestartArguments();
        restart = application->ShouldRestart();
        if (restart) {
            restartArguments = ToUtf8(arguments);
        }
        application->ReleasePlatformServices();
        application->Shutdown();
    }

    FreeEverything();

    if (restart) {
        Restart(restartArguments);
    }
    wxApp::OnExit();
    return 0;
}

void BootApp::OnOpenFileRequest(const wxString& fileName)
{
    if (application_ != nullptr) {
        application_->OpenDocument(fileName.wc_str());
    }
}

void BootApp::OnNewFileRequest()
{
    if (application_ != nullptr) {
        application_->OpenDocument(L"");
    }
}

bool BootApp::OnShouldTerminate()
{
    CloseInstalledMainFrame();
    return true;
}

void BootApp::OnWillTerminate()
{
    CloseInstalledMainFrame();
}

bool BootApp::Restart(const std::vector<std::string>& arguments)
{
    // The program text is looked up as the shell did at the first start (on
    // PATH when it has no '/', else from the unchanged working folder) and
    // is never read as an option, so every argument goes as it stands.
    return LinuxProcessLauncher::StartDetached(arguments);
}
