#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace SettingsTest {

// The bytes of a file as the program writes its XML: FF FE, then UTF-16LE.
inline std::string Utf16LeFile(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The string service, the file system and "prefs:" pointing at a fresh folder.
class PrefsFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        Path::SetAlias(L"prefs", prefs_.path().wstring());
    }
    void TearDown() override
    {
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    std::filesystem::path Prefs(const std::string& name) const { return prefs_.path() / name; }

    ZelTest::TempDir prefs_;
};

} // namespace SettingsTest
