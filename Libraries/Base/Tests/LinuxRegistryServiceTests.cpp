/*
 * Checks a settings store that keeps string values in one ini file per application identifier,
 * below the user's configuration folder. Each test points `XDG_CONFIG_HOME` at a temporary folder,
 * writes through one store and often reads through a second one, which can know the values only
 * from the file. The tests also look at the folder itself to see which files exist and with what
 * rights. Invalid keys, domains and product names must fail without creating anything.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "SystemAdapters/Linux/LinuxRegistryService.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"

namespace {

constexpr const wchar_t* kAppId = L"com.zelkor.pravion";

class LinuxRegistryServiceTest : public testing::Test {
protected:
    void SetUp() override { Zel::Singleton<Zel::StringService>::Create(); }
    void TearDown() override { Zel::Singleton<Zel::StringService>::instance_.reset(); }

    // Each call gives a new store for the same folder. The identifier names the ini file, so
    // stores with equal identifiers share their values.
    std::unique_ptr<LinuxRegistryService> MakeStore(const wchar_t* applicationId = kAppId)
    {
        auto store = std::make_unique<LinuxRegistryService>(L"Pravion");
        store->SetApplicationId(applicationId);
        return store;
    }

    std::filesystem::path Folder() const { return config_.path() / "Zelkor" / "Pravion"; }

    ZelTest::TempDir config_;
    // Takes its value from `config_`, so it must be declared after it. Members are destroyed in
    // reverse, which drops the variable before the folder goes.
    ZelTest::ScopedEnvironment xdg_{"XDG_CONFIG_HOME", config_.path().c_str()};
};

TEST_F(LinuxRegistryServiceTest, ValuesSurviveANewStoreInAPrivateFile)
{
    // This store is gone at the end of the statement, so the value read below has to come from the
    // file.
    ASSERT_TRUE(MakeStore()->SetString(L"LIBRARYROOTFOLDER", L"/media/Library \u00E9"));

    auto store = MakeStore();
    EXPECT_EQ(store->GetFolder(), Folder());
    std::wstring value;
    EXPECT_TRUE(store->GetString(L"LIBRARYROOTFOLDER", value));
    EXPECT_EQ(value, L"/media/Library \u00E9");

    const std::filesystem::path file = Folder() / "com.zelkor.pravion.ini";
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner may read and write the file; the mask removes the file type bits from the
    // mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(ZelTest::ReadFileBytes(file).find("LIBRARYROOTFOLDER"), std::string::npos);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);
}

TEST_F(LinuxRegistryServiceTest, AnEmptyValueStoresNothingAndSucceeds)
{
    auto store = MakeStore();
    ASSERT_TRUE(store->SetString(L"KEY", L"first"));
    // Storing an empty text reports success but keeps the old value, so it can't be used to clear
    // a key.
    EXPECT_TRUE(store->SetString(L"KEY", L""));
    std::wstring value;
    EXPECT_TRUE(store->GetString(L"KEY", value));
    EXPECT_EQ(value, L"first");

    EXPECT_TRUE(store->SetString(L"NEVERSET", L""));
    // A key that was only ever given an empty text does not exist afterwards.
    EXPECT_FALSE(store->GetString(L"NEVERSET", value));
}

TEST_F(LinuxRegistryServiceTest, AMissingKeyLeavesTheOutputAlone)
{
    auto store = MakeStore();
    std::wstring value = L"untouched";
    // Asked twice: here before the store has written anything, and below with a file that lacks
    // the key. Neither may touch `value`.
    EXPECT_FALSE(store->GetString(L"NOSUCHKEY", value));
    ASSERT_TRUE(store->SetString(L"OTHER", L"x"));
    EXPECT_FALSE(store->GetString(L"NOSUCHKEY", value));
    EXPECT_EQ(value, L"untouched");
}

TEST_F(LinuxRegistryServiceTest, ADeletedKeyReadsAsOneBlank)
{
    auto store = MakeStore();
    ASSERT_TRUE(store->SetString(L"KEY", L"value"));
    EXPECT_TRUE(store->DeleteKey(L"KEY"));
    std::wstring value;
    // Deleting leaves the key in place with a single blank as its value, so reading it still
    // succeeds, even from a new store.
    EXPECT_TRUE(MakeStore()->GetString(L"KEY", value));
    EXPECT_EQ(value, L" ");
}

TEST_F(LinuxRegistryServiceTest, LongValuesAreCutAt8191BytesBetweenCharacters)
{
    auto store = MakeStore();
    const std::wstring ascii(10000, L'a');
    ASSERT_TRUE(store->SetString(L"ASCII", ascii));
    std::wstring value;
    ASSERT_TRUE(store->GetString(L"ASCII", value));
    // Plain letters take one byte each, so exactly 8191 of them fit.
    EXPECT_EQ(value, ascii.substr(0, 8191));

    // Two bytes per character: 8191 bytes would split the 4096th.
    ASSERT_TRUE(store->SetString(L"WIDE", std::wstring(5000, L'\u00E9')));
    ASSERT_TRUE(store->GetString(L"WIDE", value));
    // 4095 characters take 8190 bytes. One more would need 8192, so the cut falls one byte short
    // of the limit.
    EXPECT_EQ(value, std::wstring(4095, L'\u00E9'));
}

TEST_F(LinuxRegistryServiceTest, ValuesAndKeysAreStoredLiterally)
{
    struct Case {
        const wchar_t* key;
        const wchar_t* value;
    };
    // Keys with group separators, escapes and brackets of the file format;
    // values that look like variables, span lines or carry outer blanks.
    const Case cases[] = {
        {L"a/b", L"slash"},
        {L"a%2Fb", L"escaped slash"},
        {L"..", L"dots"},
        {L"x=y", L"equals"},
        {L"[group]", L"brackets"},
        {L"\u00FCn\u00EFcode", L"$HOME ${USER} %PATH%"},
        {L"LINES", L"one\ntwo\\three"},
        {L"BLANKS", L"  padded  "},
        {L"EMOJI", L"\U0001F3AC \"quoted\" ; # not a comment"},
    };
    auto store = MakeStore();
    for (const Case& c : cases) {
        ASSERT_TRUE(store->SetString(c.key, c.value)) << c.value;
    }
    // Reads start only after all the writes, so a value damaged by a later key shows up as well.
    auto reader = MakeStore();
    for (const Case& c : cases) {
        std::wstring value;
        EXPECT_TRUE(reader->GetString(c.key, value)) << c.value;
        EXPECT_EQ(value, c.value);
    }
    // Nothing escaped out of the domain's file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);
}

TEST_F(LinuxRegistryServiceTest, ReadsAnotherDomainByName)
{
    ASSERT_TRUE(MakeStore(L"com.zelkor.other")->SetString(L"KEY", L"theirs"));
    ASSERT_TRUE(MakeStore()->SetString(L"KEY", L"ours"));

    auto store = MakeStore();
    std::wstring value;
    // The third argument chooses the domain to read from, regardless of the store's own
    // identifier. An empty one, as below, means the store's own.
    EXPECT_TRUE(store->GetString(L"KEY", value, L"com.zelkor.other"));
    EXPECT_EQ(value, L"theirs");
    EXPECT_TRUE(store->GetString(L"KEY", value, L""));
    EXPECT_EQ(value, L"ours");
}

TEST_F(LinuxRegistryServiceTest, EveryOperationFailsWithoutAUsableKeyOrDomain)
{
    // `applicationId` is the domain for writing and deleting, `readDomain` the one given to the
    // read. Both are set to the same bad name where the domain is at fault.
    struct Case {
        const char* name;
        std::wstring applicationId;
        std::wstring key;
        std::wstring readDomain;
    };
    const Case cases[] = {
        {"empty key", kAppId, L"", L""},
        {"key of invalid characters only", kAppId, std::wstring(1, wchar_t(0xD800)), L""},
        {"no application identifier", L"", L"KEY", L""},
        {"domain that climbs out", L"../escape", L"KEY", L"../escape"},
        {"domain with a folder", L"sub/domain", L"KEY", L"sub/domain"},
        {"hidden domain", L".hidden", L"KEY", L".hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = MakeStore(c.applicationId.c_str());
        std::wstring value = L"untouched";
        EXPECT_FALSE(store->SetString(c.key, L"value"));
        EXPECT_FALSE(store->DeleteKey(c.key));
        EXPECT_FALSE(store->GetString(c.key, value, c.readDomain));
        EXPECT_EQ(value, L"untouched");
    }
    std::error_code error;
    // The refusals come before any folder is created, so not even the top folder may exist.
    EXPECT_FALSE(std::filesystem::exists(config_.path() / "Zelkor", error));
    EXPECT_FALSE(std::filesystem::exists(config_.path() / "escape.ini", error));
}

TEST_F(LinuxRegistryServiceTest, WithoutAnAbsoluteConfigFolderTheHomeFolderIsUsed)
{
    ZelTest::TempDir home;
    ZelTest::ScopedEnvironment homeVariable("HOME", home.path().c_str());
    // Replaces the fixture's setting for this test. A relative path is ignored, and the store
    // falls back to `.config` below `HOME`.
    ZelTest::ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/config");
    auto store = MakeStore();
    EXPECT_EQ(store->GetFolder(), home.path() / ".config" / "Zelkor" / "Pravion");
    ASSERT_TRUE(store->SetString(L"KEY", L"value"));
    EXPECT_TRUE(std::filesystem::is_regular_file(store->GetFolder() / "com.zelkor.pravion.ini"));
}

TEST_F(LinuxRegistryServiceTest, AProductNameThatNamesAFolderIsRefused)
{
    LinuxRegistryService store(L"../Pravion");
    store.SetApplicationId(kAppId);
    // The folder stays empty although the identifier is valid, and without a folder nothing can be
    // written.
    EXPECT_TRUE(store.GetFolder().empty());
    EXPECT_FALSE(store.SetString(L"KEY", L"value"));
}

} // namespace
