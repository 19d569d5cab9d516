#pragma once

// The services the engine finds in the running program, for an engine
// without a window: the toolkit, the file system, the preferences (output
// size, library root), the GPU service on the software renderer, a project
// of so many layers, the GPU resources, the displayers and a monitor service
// whose surfaces are off screen. Torn down in reverse; the engine and the
// media library are the benchmark's and go first.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include <wx/init.h>

#include "DebugVariables/ZelDebugVariables.h"
#include "Effects/Contrast/Contrast.h"
#include "Effects/EffectLibrary.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionTransparency.h"
#include "Engine/GPU/DisplayerService.h"
#include "GPU/GPUResourceService.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Pointers/ZelSingleton.h"
#include "Service/GPULevelService.h"
#include "Service/GPUService.h"
#include "StringService/ZelStringService.h"
#include "System/MonitorService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/SysThreadExecuter.h"
#include "System/TimeService.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "SystemAdapters/WXW/WXWSysTime.h"
#include "ZelTest/OffscreenGPU.h"

class HeadlessEngineServices {
public:
    // The surface of a window-less output, as the monitor service gives it.
    class Monitors final : public MonitorService {
    public:
        bool Init() override { return true; }
        void Refresh() override {}
        std::unique_ptr<DisplayProperties> GetDisplayProperties(wxWindow*) override
        {
            return std::make_unique<LinuxDisplayProperties>(60);
        }
    };

    // The folders "prefs", "res", "userres" and "Library" (the library root)
    // are made below dir. configure changes the preferences the project
    // starts with; integrationEntry, when given, stands for the linked
    // integration library's entry.
    HeadlessEngineServices(const std::filesystem::path& dir, int layers, int width, int height,
                           const std::function<void(Preferences::Record&)>& configure = {},
                           QoxIntegrationEntry integrationEntry = nullptr)
        : libraryRoot_(dir / "Library")
    {
        Zel::Singleton<Zel::StringService>::Create();
        Zel::Singleton<Zel::DebugVariables>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        SysTime::Install(std::make_shared<WXWSysTime>());
        SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
        for (const char* folder : {"prefs", "res", "userres", "Library"}) {
            std::filesystem::create_directories(dir / folder);
        }
        Path::SetAlias(L"prefs", (dir / "prefs").wstring());
        Path::SetAlias(L"res", (dir / "res").wstring());
        Path::SetAlias(L"userres", (dir / "userres").wstring());
        // The engine's set-up compiles the program's shader files.
        Path::SetAlias(L"shaders", Utf8ToWide(ZEL_SYSTEM_SHADERS_DIR));
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        TimeService::Instance();
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = libraryRoot_.wstring();
        record.width = width;
        record.height = height;
        record.displayOrder = 0;
        if (configure) {
            configure(record);
        }
        Preferences::Instance()->SetSettings(record);
        if (integrationEntry != nullptr) {
            Project::Host host;
            host.integrationEntry = integrationEntry;
            Project::Instance()->SetHost(std::move(host));
        }
        ready_ = ZelTest::StartGPUService() && Project::Instance()->Initialize(layers, true, 0, 0);
        GPUResourceService::Install(std::make_shared<GPUResourceService>());
        DisplayerService::Install(std::make_shared<DisplayerService>());
        MonitorService::Install(std::make_shared<Monitors>());
        // As the program's start: the GPU level first (the libraries take only
        // what it allows), then the master effect the graph runs over its
        // output and the first transition, through which the blenders draw.
        const std::unique_ptr<DisplayProperties> display = MonitorService::Get()->GetDisplayProperties(nullptr);
        ready_ = ready_ && GPULevelService::Instance()->DetectLevel(display.get());
        EffectLibrary::GetInstance()->AddEffect(std::make_unique<Contrast>(), L"Color");
        std::unique_ptr<Transition> fade = std::make_unique<TransitionTransparency>(0);
        TransitionLibrary::GetInstance()->AddTransition(fade, L"Fade");
        ready_ = ready_ && fade == nullptr;
    }

    ~HeadlessEngineServices()
    {
        MonitorService::Release();
        ZelResourcesService::Release();
        DisplayerService::Release();
        GPUResourceService::Release();
        delete Project::Instance();
        // As the program's shutdown: the installed integration service goes
        // now, while the X server its library's windows were on still runs,
        // not at the process's exit.
        QoxIntegrationService::Release();
        GPU_OLD::Service::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        SysThreadExecuter::Release();
        SysTime::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::DebugVariables>::instance_.reset();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    HeadlessEngineServices(const HeadlessEngineServices&) = delete;
    HeadlessEngineServices& operator=(const HeadlessEngineServices&) = delete;

    // False when the GPU service or the project could not be made.
    bool IsReady() const noexcept { return ready_; }
    const std::filesystem::path& LibraryRoot() const noexcept { return libraryRoot_; }

private:
    wxInitializer toolkit_;
    std::filesystem::path libraryRoot_;
    bool ready_ = false;
};
