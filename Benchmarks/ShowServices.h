/*
 * Installs the string, file system and resource services, the path aliases and default preferences
 * on construction and takes the services down on destruction, so the object has to outlive the
 * model code that uses them.
 */
#pragma once

#include <filesystem>
#include <memory>

#include "Model/Preferences.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/TempDir.h"

// The services the show model finds after boot, over fresh folders.
class ShowServices {
public:
    ShowServices()
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        ZelResourcesService::Create();
        for (const char* name : {"prefs", "res", "userres", "Library"}) {
            std::filesystem::create_directories(dir_.path() / name);
        }
        Path::SetAlias(L"prefs", (dir_.path() / "prefs").wstring());
        Path::SetAlias(L"res", (dir_.path() / "res").wstring());
        Path::SetAlias(L"userres", (dir_.path() / "userres").wstring());
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = (dir_.path() / "Library").wstring();
        Preferences::Instance()->SetSettings(record);
    }

    ~ShowServices()
    {
        // Runs in the reverse order of the constructor, so the preferences go while the other
        // services still exist.
        delete Preferences::Instance();
        ZelResourcesService::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // A copy would delete the same Preferences instance a second time.
    ShowServices(const ShowServices&) = delete;
    ShowServices& operator=(const ShowServices&) = delete;

    std::filesystem::path Folder(const char* name) const { return dir_.path() / name; }

private:
    // Destroyed after the destructor body, so the folders still exist while the services shut
    // down.
    ZelTest::TempDir dir_;
};
