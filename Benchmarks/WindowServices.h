#pragma once

#include <filesystem>
#include <memory>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/ApplicationBase.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"

// The services the program's windows find after boot, with the program's
// resources as "res:"; released again in the order the program's shutdown
// releases them. The application object, when the benchmark made one, goes
// with the registry's singletons.
class WindowServices {
public:
    explicit WindowServices(bool releaseApplication = false) : releaseApplication_(releaseApplication)
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        BlitterService::Install(std::make_shared<LinuxBlitterService>());
        ZelResourcesService::Create();
        Path::SetAlias(L"res", std::filesystem::path(ZEL_BENCHMARK_RESOURCES_DIR).wstring());
        Path::SetAlias(L"bitmap", L"res:bitmaps");
    }

    ~WindowServices()
    {
        SingletonRegistry::GetInstance()->RemoveAll(true);
        if (releaseApplication_) {
            ApplicationBase::Release();
        }
        ZelResourcesService::Release();
        BlitterService::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

private:
    bool releaseApplication_;
};
