/*
 * Gives file tests a temporary folder with the services that `Path` and the file system need, and
 * offers helpers to write files and read path lists. Services are installed before each test and
 * released after it, so that no test sees the state of another. A separate log target collects
 * toolkit messages for tests that expect them.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/log.h>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/T_SimpleList.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

// The string service and the file system installed, and the "res" alias
// pointing at a fresh resources folder, as the program has them after boot.
class FileServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        std::filesystem::create_directory(resources_);
        Path::SetAlias(L"res", Wide(resources_));
    }

    void TearDown() override
    {
        ZelResourcesService::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // Test folders have ASCII names.
    static std::wstring Wide(const std::filesystem::path& path) { return path.wstring(); }
    std::wstring Root() const { return Wide(dir_.path()); }

    // Creates missing parent folders first. A failed write ends only this helper, not the calling
    // test, though the test is marked as failed.
    static void Write(const std::filesystem::path& file, std::string_view bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(ZelTest::WriteFileBytes(file, bytes)) << file;
    }

    // Keeps the list's own order, so callers can check sorting.
    static std::vector<std::wstring> Texts(T_SimpleList<Path>& list)
    {
        std::vector<std::wstring> texts;
        for (auto it = list.CreateIterator(); !it->IsDone(); it->Next()) {
            texts.push_back(it->Current()->GetText());
        }
        return texts;
    }

    ZelTest::TempDir dir_;
    // Built from `dir_`, which must therefore stay declared before it.
    std::filesystem::path resources_ = dir_.path() / "Resources";
};

// Collects what the toolkit would have shown in message boxes.
class ToolkitMessages : public wxLog {
public:
    // Becomes the active target at once and remembers the one before, which the destructor puts
    // back.
    ToolkitMessages()
        : previous_(wxLog::SetActiveTarget(this))
    {
    }
    ~ToolkitMessages() override { wxLog::SetActiveTarget(previous_); }

    const std::vector<std::wstring>& Messages()
    {
        // Flushing first delivers what the toolkit still holds back.
        wxLog::FlushActive();
        return messages_;
    }

protected:
    // The level is ignored, so warnings and errors land in the same list.
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override { messages_.push_back(message.ToStdWstring()); }

private:
    wxLog* previous_;
    std::vector<std::wstring> messages_;
};
