#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/CapturedLog.h"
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
        log_.emplace();
    }

    void TearDown() override
    {
        log_.reset();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // Everything logged so far; the log is closed to drain its queue and
    // opened again for the rest of the test.
    std::string LogText()
    {
        logged_ += log_->TakeNew();
        return logged_;
    }

    // Ends the log for a while (a forked child must not log: the log's writer
    // thread is not forked with it); what it wrote stays in LogText().
    void PauseLog()
    {
        logged_ += log_->Text();
        log_.reset();
    }
    void ResumeLog() { log_.emplace(); }

    static std::filesystem::path DataFile(const char* name) { return std::filesystem::path(ZEL_TEST_DATA_DIR) / name; }

    ZelTest::TempDir dir_;
    std::filesystem::path prefs_ = dir_.path() / "prefs";
    std::optional<ZelTest::CapturedLog> log_;
    std::string logged_;
};
