// The platform side of the application object on Linux.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <boost/filesystem/path.hpp>
#include <wx/settings.h>
#include <wx/thread.h>

#include "Breakpad/Breakpad.h"
#include "Engine/GPU/platform_specific/OGL/DisplayerServiceOGL.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "System/FileKinds.h"
#include "System/MainThreadTasks.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/System.h"
#include "System/TextBridges.h"
#include "System/WideText.h"
#include "SystemAdapters/Linux/DMX/LinuxVeskUSBService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"
#include "SystemAdapters/Linux/LinuxDatagramSocketService.h"
#include "SystemAdapters/Linux/LinuxRegistryService.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "SystemAdapters/Linux/LinuxWebWrapper.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"
#include "SystemAdapters/WXW/DMX/WXWEnttecProD2XXService.h"
#include "UI/BuildInfo.h"
#include "UI/Linux/LinuxK70ServerControlService.h"
#include "UI/Linux/ProcessLocale.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"

namespace {

// The leading slash is for use as a path part; the settings store below skips it with + 1.
constexpr const wchar_t* kProductFolder = L"/Pravion5";
// The settings store's domain.
constexpr const wchar_t* kApplicationId = L"com.zelkor.pravion";

// Follows the XDG convention of keeping logs in the user's state folder.
std::wstring LogFolder()
{
    return GetXdgFolder("XDG_STATE_HOME", L"/.local/state") + L"/Zelkor/Pravion";
}

// Carries the findings on the folder until there is a log to write them to. A folder that already
// exists counts as made.
struct LogFolderState {
    bool made = true;
    // Empty when the folder can be written; else the system's reason.
    std::string problem;
};

// Creates the folder when it is missing, then checks that it can be written.
LogFolderState MakeLogFolder()
{
    LogFolderState state;
    // The "log" alias must be set before this, as the path is resolved through it.
    const Path folder(L"log:");
    const std::string path = Zel::FileNameBytes(folder.GetPath());
    if (!folder.Exists()) {
        SysFileSystem* fileSystem = SysFileSystem::Get();
        if (fileSystem == nullptr || !fileSystem->CreateDirs(folder.GetPath())) {
            // The service tells no reason: ask the system once more for it.
            std::error_code error;
            // This second attempt can succeed where the service failed; the folder then counts as
            // made and no problem is reported.
            std::filesystem::create_directories(path, error);
            state.made = !error;
            state.problem = error ? error.message() : std::string();
            return state;
        }
    }
    std::error_code error;
    // The error_code form does not throw. A plain file at this path exists and so skips the
    // creation above, but it cannot hold the log and is reported as "not a directory".
    if (!std::filesystem::is_directory(path, error)) {
        state.problem = std::strerror(ENOTDIR);
    } else if (::access(path.c_str(), W_OK | X_OK) != 0) {
        state.problem = std::strerror(errno);
    }
    return state;
}

std::wstring DefaultMediaFolder()
{
    const std::wstring support = GetApplicationSupportFolder();
    // A support folder of "/" is returned as it is, with nothing appended.
    if (support == L"/") {
        return support;
    }
    return support + L"/Zelkor/Pravion/Library";
}

// Logs the line before it constructs the service, so if a constructor fails, the last line names
// the service being made. It installs without looking for an earlier one; services that must keep
// an earlier one are tested by hand in InitPlatformServices.
template <typename Service, typename Implementation>
void CreateService(const char* line)
{
    ZEL_LOG_INFO("%s", line);
    Service::Install(std::make_shared<Implementation>());
}

} // namespace

// The order matters: character locale, log alias, log folder, log, then the services, each of
// which is announced in that log. A log folder that cannot be used is reported but does not stop
// the start; the result is true in every case.
bool XevApplication::InitPlatformServices()
{
    // Comes first because the %ls formats below convert wide texts through the C library's
    // character locale, and non-ASCII letters would fail in a plain "C" locale.
    UseUtf8Characters();

    Path::SetAlias(L"log", LogFolder());
    const LogFolderState logFolder = MakeLogFolder();

    Zel::Singleton<Zel::Log>::Create(boost::filesystem::path(Zel::FileNameBytes(Path(L"log:log.txt").GetPath())));
    // Only now is there a log (on the standard error stream) to tell.
    if (!logFolder.made) {
        ZEL_LOG_INFO("Error: Could not create the log folder!");
    }
    if (!logFolder.problem.empty()) {
        ZEL_LOG_ERROR("The log folder %s cannot be written: %s", Zel::FileNameBytes(Path(L"log:").GetPath()).c_str(),
            logFolder.problem.c_str());
    }
    ZEL_LOG_INFO("---------------------------------------------------");
    ZEL_LOG_INFO("revision: %ls", GetSourceRevision());
    ZEL_LOG_INFO("build date: %ls", GetBuildDate().c_str());

    if (System* system = System::Get()) {
        system->SetupUserFolders(kProductFolder);
    }
    // The application menu of other platforms has no counterpart here.

    if (XevMessageBoxService::Get() == nullptr) {
        XevMessageBoxService::Install(std::make_shared<WXMessageBoxService>());
    }

    // A MIDI system installed before the start (the tests' in-process one) is kept.
    ZEL_LOG_INFO("Create Midi Service");
    if (MidiService::Get() == nullptr) {
        MidiService::Install(std::make_shared<LinuxMidiService>());
    }
    CreateService<DatagramSocketService, LinuxDatagramSocketService>("Create Network Service");
    CreateService<EnttecProService, WXWEnttecProD2XXService>("Create Enttec Service");
    CreateService<VeskUSBService, LinuxVeskUSBService>("Create USB Service");
    CreateService<DisplayerService, DisplayerServiceOGL>("Create Display Service");
    // A sound system installed before the start (the tests' in-process one) is kept.
    ZEL_LOG_INFO("Create Audio Service");
    if (AudioService::Get() == nullptr) {
        AudioService::Install(std::make_shared<LinuxAlsaAudioService>());
    }
    CreateService<K70ServerControlService, Linux_K70ServerControlService>("Create Server Service");

    ZEL_LOG_INFO("Create Registry Service");
    // Adding 1 to the pointer skips the slash, so the store is given "Pravion5". The application
    // id is set before the service is installed, so no user of the service sees it without one.
    auto settings = std::make_shared<LinuxRegistryService>(kProductFolder + 1);
    settings->SetApplicationId(kApplicationId);
    RegistryService::Install(settings);

    Path::SetAlias(L"defaultmedia", DefaultMediaFolder());

    if (System* system = System::Get()) {
        ZEL_LOG_INFO("Machine Name: %ls", system->GetMachineName().c_str());
        ZEL_LOG_INFO("Machine Model: %ls", system->GetMachineModel().c_str());
    }
    return true;
}

// Only the server control link is given up here; the other services stay installed.
void XevApplication::ReleasePlatformServices()
{
    K70ServerControlService::Release();
}

void XevApplication::ProcessMainThreadWork()
{
    // On another thread this does nothing, and the posted work stays queued until the main thread
    // calls.
    if (!wxIsMainThread()) {
        return;
    }
    // Work that other threads posted for this thread.
    MainThreadTasks::Instance()->RunPending();
}

void XevApplication::StartCrashReporter(bool uploadsEnabled, bool compressedUpload, bool rateLimit,
                                        const std::map<std::string, std::string>& annotations)
{
    // Stays empty when there is no System to ask, and the reporter is still made and installed.
    std::wstring handler;
    if (System* system = System::Get()) {
        system->GetPathForApplicationExecutable(L"crashpad_handler", handler);
    }
    // The log and preference paths are resolved now, so their aliases must be set before this
    // call.
    auto reporter = std::make_shared<Breakpad>(
        handler, GetProductName(), Path(L"log:log.txt").GetPath(),
        Path(L"prefs:Zelkor Pravion_preferences.xml").GetPath(), Path(L"prefs:Zelkor Pravion_settings.xml").GetPath(),
        std::wstring(), GetSourceRevision(), GetBuildDate(), uploadsEnabled, compressedUpload, rateLimit, annotations);
    Breakpad::Install(reporter);
}

wxFont XevApplication::GetDefaultFont()
{
    // Made once and kept for the program's life; callers get copies.
    static const wxFont shared = [] {
        // The first call needs a running toolkit, which supplies the system font. wxFont copies
        // its shared data before a change, so setting 10 points leaves the toolkit's own font
        // alone.
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        font.SetPointSize(10);
        return font;
    }();
    return shared;
}

std::shared_ptr<WebWrapper> XevApplication::CreateWebWrapper()
{
    return std::make_shared<LinuxWebWrapper>();
}
