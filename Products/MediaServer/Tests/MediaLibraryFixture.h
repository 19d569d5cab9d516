#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Generators/GeneratorLibrary.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/MediaLibraryPrompts.h"
#include "Model/Preferences.h"
#include "ModelServicesFixture.h"
#include "TestVisualSource.h"
#include "Pointers/ZelSingleton.h"
#include "System/WideText.h"
#include "Zip/ZelZip.h"

// Answers the library's questions as the test says and keeps what it was told.
class ScriptedPrompts final : public MediaLibraryPrompts {
public:
    struct Shown {
        std::wstring text;
        std::wstring caption;
        bool warning;
    };
    void ShowMessage(const std::wstring& text, const std::wstring& caption, bool warning) override
    {
        shown.push_back({text, caption, warning});
    }
    std::optional<std::wstring> ChooseFolder(const std::wstring& title, const std::wstring& start) override
    {
        chooserTitle = title;
        chooserStart = start;
        return answer;
    }
    void ShowLoading(const std::wstring& fileName) override { loading.push_back(fileName); }

    std::vector<Shown> shown;
    std::wstring chooserTitle;
    std::wstring chooserStart;
    std::optional<std::wstring> answer;
    std::vector<std::wstring> loading;
};

// Notes every event a folder sends: kind and slot (-1 for a rename).
class FolderEventRecorder final : public Observer {
public:
    struct Event {
        int32_t type;
        int32_t slot;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;

protected:
    void Update(Observable*, ObservableData* data) override
    {
        auto* event = dynamic_cast<LibraryFolderEvent*>(data);
        ASSERT_NE(event, nullptr);
        const auto* changed = dynamic_cast<FileChangedEvent*>(event);
        events.push_back({event->GetType(), changed != nullptr ? changed->slot : -1});
    }
};

// A media library over a temporary root, with the services it finds after
// boot: the source service, the preferences in a temporary folder, and the
// "defaultmedia:" and "res:" folders.
class MediaLibraryTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        // An earlier test of the process destroyed the camera handler.
        CameraHandler::AllowAnotherLife();
        std::filesystem::create_directories(root_);
        std::filesystem::create_directories(res_);
        Path::SetAlias(L"res", res_.wstring());
        Path::SetAlias(L"defaultmedia", defaultMedia_.wstring());
        MemoryManagedSourceService::Install(std::make_shared<MemoryManagedSourceService>());
        auto visuals = std::make_shared<VisualSourceService>();
        visuals->AddHandler(std::make_unique<TestVisualHandler>());
        VisualSourceService::Install(visuals);
        delete Preferences::Instance();
        SetRoot(root_.wstring());
        prompts_ = std::make_shared<ScriptedPrompts>();
        MediaLibraryPrompts::Install(prompts_);
    }

    void TearDown() override
    {
        Zel::Singleton<MediaLibrary>::instance_.reset();
        delete GeneratorLibrary::Existing();
        delete CameraHandler::Existing();
        delete Preferences::Instance();
        MediaLibraryPrompts::Release();
        MemoryManagedSourceService::Release();
        VisualSourceService::Release();
        ModelServicesTest::TearDown();
    }

    static void SetRoot(const std::wstring& root)
    {
        Preferences::Record settings = Preferences::Instance()->GetSettings();
        settings.libraryRootFolder = root;
        Preferences::Instance()->SetSettings(settings);
    }

    // Makes the library the program's one library and loads it.
    MediaLibrary& Load()
    {
        Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
        EXPECT_TRUE(Library().Load());
        return Library();
    }
    static MediaLibrary& Library() { return *Zel::Singleton<MediaLibrary>::instance_; }

    // Writes a file with the bytes (its own path when none are given).
    static std::filesystem::path Touch(const std::filesystem::path& file, std::string bytes = {})
    {
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(ZelTest::WriteFileBytes(file, bytes.empty() ? file.string() : bytes));
        return file;
    }

    // "res:MediaLibrary.dat" made of the files below the folder.
    void WriteDefaultArchive(const std::filesystem::path& folder)
    {
        ASSERT_TRUE(Zel::Zip::CompressFolder(folder.string(), (res_ / "MediaLibrary.dat").string()));
    }

    static std::wstring FileName(const MediaLibraryFolder& folder, int32_t slot)
    {
        const VisualSource* source = folder.GetFile(slot);
        return source != nullptr ? source->GetPath().GetName() : std::wstring();
    }

    std::filesystem::path root_ = dir_.path() / "root";
    std::filesystem::path res_ = dir_.path() / "res";
    std::filesystem::path defaultMedia_ = dir_.path() / "defaultmedia";
    std::filesystem::path outside_ = dir_.path() / "outside";
    std::shared_ptr<ScriptedPrompts> prompts_;
};
