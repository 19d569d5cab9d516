// The platform side of the application object on Linux.

#include <unistd.h>

#include <string>

#include <boost/filesystem/path.hpp>
#include <wx/thread.h>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/FileKinds.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/System.h"
#include "System/TextBridges.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "UI/BuildInfo.h"
#include "UI/Linux/ProcessLocale.h"
#include "UI/XevApplication.h"

namespace {

constexpr const wchar_t* kProductFolder = L"/Pravion5";

std::string Utf8(const std::wstring& text)
{
    if (const auto& strings = Zel::Singleton<Zel::StringService>::instance_) {
        return strings->Convert(text);
    }
    return {};
}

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

} // namespace

bool XevApplication::InitPlatformServices()
{
    UseUtf8Characters();

    Path::SetAlias(L"log", LogFolder());
    const bool logFolderMade = MakeLogFolder();

    Zel::Singleton<Zel::Log>::Create(boost::filesystem::path(Utf8(Path(L"log:log.txt").GetPath())));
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

    Path::SetAlias(L"defaultmedia", DefaultMediaFolder());

    if (System* system = System::Get()) {
        ZEL_LOG_INFO("Machine Name: %ls", system->GetMachineName().c_str());
        ZEL_LOG_INFO("Machine Model: %ls", system->GetMachineModel().c_str());
    }
    return true;
}

void XevApplication::ReleasePlatformServices()
{
    // No server-control service on Linux: nothing was installed.
}

void XevApplication::ProcessMainThreadWork()
{
    if (!wxIsMainThread()) {
        return;
    }
    // The camera handler's queued requests run here once there is one.
}

bool XevApplication::IsLogFolderWritable()
{
    const Path folder(L"log:");
    if (folder.IsDirectory() && ::access(Utf8(folder.GetPath()).c_str(), W_OK | X_OK) == 0) {
        return true;
    }
    ZEL_LOG_ERROR("The log folder %ls cannot be written: start-up ends.", folder.GetPath().c_str());
    return false;
}
