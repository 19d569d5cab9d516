#pragma once

#include <filesystem>
#include <string>

#include "Model/Preferences.h"
#include "ModelServicesFixture.h"
#include "Utf16File.h"

// A media library root in a fresh folder, named by the preferences, for the
// libraries that keep their files there.
class LibraryRootTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        std::filesystem::create_directories(root_);
        SetRoot(root_);
    }
    void TearDown() override
    {
        delete Preferences::Instance();
        ModelServicesTest::TearDown();
    }

    static void SetRoot(const std::filesystem::path& root)
    {
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = root.wstring();
        Preferences::Instance()->SetSettings(record);
    }

    std::filesystem::path root_ = dir_.path() / "Library";
};
