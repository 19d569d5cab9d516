// The platform side of the application object on Linux.

#include <unistd.h>

#include <string>

#include <boost/filesystem/path.hpp>
#include <wx/settings.h>
#include <wx/thread.h>

#include "Breakpad/Breakpad.h"
#include "Engine/GPU/platform_specific/OGL/DisplayerServiceOGL.h"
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

constexpr const wchar_t* kProductFolder = L"/Pravion5";
// The settings store's domain.
constexpr const wchar_t* kApplicationId = L"com.zelkor.pravion";

std::wstring LogFolder()
{
    return GetXdgFolder("XDG_STATE_HOME", L"/.local/state") + L"/Zelkor/Pravion";
}

// Creates the folder when it is missing; false when it could not be made.
bool MakeLogFolder()
{
    if (Path(L"log:").Exists()) {
        return true;
    }
    SysFileSystem* fileSystem = SysFileSystem::Get();
    return fileSystem != nullptr && fileSystem->CreateDirs(Path(L"log:").GetPath());
}

std::wstring DefaultMediaFolder()
{
    const std::wstring support = GetApplicationSupportFolder();
    if (support == L"/") {
        return support;
    }
    return support + L"/Zelkor/Pravion/Library";
}

template <typename Service, typename Implementation>
void CreateService(const char* line)
{
    ZEL_LOG_INFO("%s", line);
    Service::Install(std::make_shared<Implementation>());
}

} // namespace

bool XevApplication::InitPlatformServices()
{
    UseUtf8Characters();

    Path::SetAlias(L"log", LogFolder());
    const bool logFolderMade = MakeLogFolder();

    Zel::Singleton<Zel::Log>::Create(boost::filesystem::path(WideToUtf8(Path(L"log:log.txt").GetPath())));
    if (!logFolderMade) {
        // Only now is there a log (on the standard error stream) to tell.
        ZEL_LOG_INFO("Error: Could not create the log folder!");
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

    CreateService<MidiService, LinuxMidiService>("Create Midi Service");
    CreateService<DatagramSocketService, LinuxDatagramSocketService>("Create Network Service");
    CreateService<EnttecProService, WXWEnttecProD2XXService>("Create Enttec Service");
    CreateService<VeskUSBService, LinuxVeskUSBService>("Create USB Service");
    CreateService<DisplayerService, DisplayerServiceOGL>("Create Display Service");
    CreateService<AudioService, LinuxAlsaAudioService>("Create Audio Service");
    CreateService<K70ServerControlService, Linux_K70ServerControlService>("Create Server Service");

    ZEL_LOG_INFO("Create Registry Service");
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

void XevApplication::ReleasePlatformServices()
{
    K70ServerControlService::Release();
}

void XevApplication::ProcessMainThreadWork()
{
    if (!wxIsMainThread()) {
        return;
    }
    // The camera handler's queued requests run here once there is one.
    MainThreadTasks::Instance()->RunPending();
}

void XevApplication::StartCrashReporter(bool uploadsEnabled, bool compressedUpload, bool rateLimit,
                                        const std::map<std::string, std::string>& annotations)
{
    std::wstring handler;
    if (System* system = System::Get()) {
        system->GetPathForApplicationExecutable(L"crashpad_handler", handler);
    }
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

bool XevApplication::IsLogFolderWritable()
{
    const Path folder(L"log:");
    if (folder.IsDirectory() && ::access(WideToUtf8(folder.GetPath()).c_str(), W_OK | X_OK) == 0) {
        return true;
    }
    ZEL_LOG_ERROR("The log folder %ls cannot be written: start-up ends.", folder.GetPath().c_str());
    return false;
}
