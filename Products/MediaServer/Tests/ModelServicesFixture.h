#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

// The services the show model finds after boot: the string service, the file
// system, a log, and "prefs:" pointing at a fresh folder.
class ModelServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        std::filesystem::create_directories(prefs_);
        Path::SetAlias(L"prefs", prefs_.wstring());
        Zel::Singleton<Zel::Log>::Create(logFile_.string());
    }

    void TearDown() override
    {
        Zel::Singleton<Zel::Log>::instance_.reset();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // Everything logged so far; the log is closed to drain its queue and
    // opened again for the rest of the test.
    std::string LogText()
    {
        Zel::Singleton<Zel::Log>::instance_.reset();
        std::ifstream in(logFile_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        logged_ += text.str();
        Zel::Singleton<Zel::Log>::Create(logFile_.string());
        return logged_;
    }

    static std::filesystem::path DataFile(const char* name) { return std::filesystem::path(ZEL_TEST_DATA_DIR) / name; }

    ZelTest::TempDir dir_;
    std::filesystem::path prefs_ = dir_.path() / "prefs";
    std::filesystem::path logFile_ = dir_.path() / "log" / "log.txt";
    std::string logged_;
};
