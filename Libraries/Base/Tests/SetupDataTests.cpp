/*
 * Checks SetupData, which keeps named values as KEY and DATA attributes in an XML file under
 * "prefs:", named after the application title. Tests write through the store and compare the
 * file's bytes, or write the file themselves and read it through the store. Numbers, booleans and
 * binary blocks are stored as text, so their tests often set a string and read it back as another
 * type. The store is a shared instance that each test deletes at its end, before the file system
 * it uses is released.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "SettingsTestSupport.h"
#include "System/SetupData.h"
#include "ZelTest/CapturedLog.h"

using namespace std::string_literals;

namespace {

constexpr const char* kFileName = "Zelkor Pravion_settings.xml";

class SetupDataTest : public SettingsTest::PrefsFolderTest {
protected:
    void SetUp() override
    {
        PrefsFolderTest::SetUp();
        // The file name is built from the title, so no value can be stored or read before this
        // call. The base SetUp comes first because it sets the "prefs:" alias and the file system.
        ASSERT_TRUE(store_->SetApplicationTitle(L"Zelkor Pravion"));
    }
    void TearDown() override
    {
        // Deleting the shared instance keeps this test's title from reaching the next one. It has
        // to come before the base TearDown, which releases the services the store works with.
        delete store_;
        PrefsFolderTest::TearDown();
    }

    std::filesystem::path File() const { return Prefs(kFileName); }
    bool WriteSettings(std::u16string_view text) const
    {
        return ZelTest::WriteFileBytes(File(), SettingsTest::Utf16LeFile(text));
    }

    SetupData* store_ = SetupData::GetInstance();
};

// A second write to a key replaces its DATA in place, so the width entry stays ahead of the height
// entry written between the two. SetInt stores plain decimal text.
TEST_F(SetupDataTest, WritesEntriesUnderSettingsInTheProgramsEncoding)
{
    EXPECT_EQ(store_->GetFileName(), L"Zelkor Pravion_settings.xml");
    ASSERT_TRUE(store_->SetString(L"MAXFLASHWIDTH_V5", L"1"));
    ASSERT_TRUE(store_->SetInt(L"MAXFLASHHEIGHT_V5", -1080));
    ASSERT_TRUE(store_->SetString(L"MAXFLASHWIDTH_V5", L"1920 \u00E9"));

    // One ENTRY per key, the latest DATA, new keys appended.
    EXPECT_EQ(ZelTest::ReadFileBytes(File()),
        SettingsTest::Utf16LeFile(u"<Settings>\n"
                                  u"    <ENTRY KEY=\"MAXFLASHWIDTH_V5\" DATA=\"1920 \u00E9\" />\n"
                                  u"    <ENTRY KEY=\"MAXFLASHHEIGHT_V5\" DATA=\"-1080\" />\n"
                                  u"</Settings>\n"));
    std::wstring text;
    EXPECT_TRUE(store_->GetString(L"MAXFLASHWIDTH_V5", text));
    EXPECT_EQ(text, L"1920 \u00E9");
}

TEST_F(SetupDataTest, ReadsFilesInEveryEncoding)
{
    for (const char* name : {"utf16le.xml", "utf16be.xml", "utf8.xml", "utf8-bom.xml"}) {
        SCOPED_TRACE(name);
        // One store reads all four files in turn under the same name, so a value remembered from
        // an earlier file would not be noticed here, but a file it failed to decode would be if it
        // was the first.
        std::filesystem::copy_file(std::filesystem::path(ZEL_TEST_DATA_DIR) / "Settings" / name, File(),
            std::filesystem::copy_options::overwrite_existing);
        std::wstring text;
        EXPECT_TRUE(store_->GetString(L"Gr\u00FCn", text));
        // The value mixes a character that needs two UTF-16 units with an ampersand, which XML
        // must escape, so both decoding steps are covered.
        EXPECT_EQ(text, L"\u20AC \U0001F3AC & \"x\"");
        int width = 0;
        EXPECT_TRUE(store_->GetInt(L"MAXFLASHWIDTH_V5", width));
        EXPECT_EQ(width, 1920);
    }
}

// A failed GetString empties the caller's string, unlike GetInt and GetBool, which leave their
// output as it was. Reading does not create the file.
TEST_F(SetupDataTest, MissingFileKeyOrRootReadsAsAbsent)
{
    std::wstring text = L"old";
    EXPECT_FALSE(store_->GetString(L"KEY", text));
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(std::filesystem::exists(File()));

    ASSERT_TRUE(store_->SetString(L"KEY", L"value"));
    text = L"old";
    EXPECT_FALSE(store_->GetString(L"key", text)); // keys are case-sensitive
    EXPECT_EQ(text, L"");

    ASSERT_TRUE(WriteSettings(u"<Other><ENTRY KEY=\"KEY\" DATA=\"value\" /></Other>\n"));
    ZelTest::CapturedLog log;
    EXPECT_FALSE(store_->GetString(L"KEY", text));
    EXPECT_NE(log.Text().find("Could not find settings master node"), std::string::npos);
}

// The existing element is not renamed or removed. Settings is added after it as a second top-level
// element, and the read that follows finds the value there.
TEST_F(SetupDataTest, AWriteAddsAMissingRootAndKeepsTheRest)
{
    ASSERT_TRUE(WriteSettings(u"<Other a=\"1\" />\n"));
    ASSERT_TRUE(store_->SetString(L"KEY", L"value"));
    EXPECT_EQ(ZelTest::ReadFileBytes(File()),
        SettingsTest::Utf16LeFile(u"<Other a=\"1\" />\n"
                                  u"<Settings>\n"
                                  u"    <ENTRY KEY=\"KEY\" DATA=\"value\" />\n"
                                  u"</Settings>\n"));
    std::wstring text;
    EXPECT_TRUE(store_->GetString(L"KEY", text));
    EXPECT_EQ(text, L"value");
}

TEST_F(SetupDataTest, TheFirstMatchingEntryDecidesAndEntriesWithoutKeyAreSkipped)
{
    ASSERT_TRUE(WriteSettings(u"<Settings>\n"
                              u"    <ENTRY DATA=\"no key\" />\n"
                              u"    <ENTRY KEY=\"K\" DATA=\"first\" />\n"
                              u"    <ENTRY KEY=\"K\" DATA=\"second\" />\n"
                              u"    <ENTRY KEY=\"NODATA\" />\n"
                              u"</Settings>\n"));
    std::wstring text;
    EXPECT_TRUE(store_->GetString(L"K", text));
    EXPECT_EQ(text, L"first");

    // A write picks the same entry as a read, the first with that key. The duplicate stays
    // untouched, so it would become visible if the first entry were removed.
    ASSERT_TRUE(store_->SetString(L"K", L"changed"));
    EXPECT_EQ(ZelTest::ReadFileBytes(File()),
        SettingsTest::Utf16LeFile(u"<Settings>\n"
                                  u"    <ENTRY DATA=\"no key\" />\n"
                                  u"    <ENTRY KEY=\"K\" DATA=\"changed\" />\n"
                                  u"    <ENTRY KEY=\"K\" DATA=\"second\" />\n"
                                  u"    <ENTRY KEY=\"NODATA\" />\n"
                                  u"</Settings>\n"));

    ZelTest::CapturedLog log;
    // An entry that has the key but no DATA counts as a failed read and is logged, which sets it
    // apart from an entry with empty DATA.
    EXPECT_FALSE(store_->GetString(L"NODATA", text));
    EXPECT_NE(log.Text().find("DATA attribute could not be read in \"Zelkor Pravion_settings.xml\" file"),
        std::string::npos);
}

// The text breaks off inside a tag and cannot be parsed. Before the write starts a fresh file, the
// old bytes are kept unchanged under the name with ".bad" added, so the user's earlier values can
// still be recovered, and the log names that copy.
TEST_F(SetupDataTest, AMalformedFileIsKeptAsBad)
{
    const std::string broken = SettingsTest::Utf16LeFile(u"<Settings><ENTRY KEY=\"A\" DATA=\"precious\"");
    ASSERT_TRUE(ZelTest::WriteFileBytes(File(), broken));

    ZelTest::CapturedLog log;
    ASSERT_TRUE(store_->SetString(L"B", L"new"));
    const std::string logged = log.Text();

    // The s suffix makes ".bad" a std::string, since two plain character pointers cannot be added.
    EXPECT_EQ(ZelTest::ReadFileBytes(Prefs(kFileName + ".bad"s)), broken);
    EXPECT_EQ(ZelTest::ReadFileBytes(File()),
        SettingsTest::Utf16LeFile(u"<Settings>\n"
                                  u"    <ENTRY KEY=\"B\" DATA=\"new\" />\n"
                                  u"</Settings>\n"));
    EXPECT_NE(logged.find("Zelkor Pravion_settings.xml.bad"), std::string::npos) << logged;
}

// Each byte becomes two digits, so 4 bytes give 8 characters and 0x00 is written as "00". The key
// may contain colons and spaces.
TEST_F(SetupDataTest, BinaryValuesAreUpperCaseHex)
{
    const std::uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
    ASSERT_TRUE(store_->SetBinary(L"cam:DeckLink Mini:decklinkmode", bytes, 4));
    std::wstring text;
    ASSERT_TRUE(store_->GetString(L"cam:DeckLink Mini:decklinkmode", text));
    EXPECT_EQ(text, L"0AFF007C");

    std::array<std::uint8_t, 4> read{};
    // The count works both ways: it gives the room in the buffer on entry and the number of bytes
    // in the value on return.
    unsigned count = 4;
    EXPECT_TRUE(store_->GetBinary(L"cam:DeckLink Mini:decklinkmode", read.data(), count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(read, (std::array<std::uint8_t, 4>{0x0A, 0xFF, 0x00, 0x7C}));
}

// Decoding is all or nothing. "0102030405" needs 5 bytes where 4 fit, so the call fails, reports 5
// and writes nothing. "01zz" fails too, and even its valid first byte is not stored. The count is
// the number of digits halved and rounded down, so "0AfF1" gives 2.
TEST_F(SetupDataTest, BinaryReadsDecodeOnlyWhatFitsAndIsHex)
{
    struct Case {
        const wchar_t* text;
        bool result;
        unsigned count;
        std::array<std::uint8_t, 6> buffer; // four bytes of room, two guards
    };
    constexpr std::uint8_t g = 0xEE;
    const Case cases[] = {
        {L"0aff", true, 2, {0x0A, 0xFF, g, g, g, g}},
        {L"0AfF1", true, 2, {0x0A, 0xFF, g, g, g, g}},     // an odd last digit is ignored
        {L"", true, 0, {g, g, g, g, g, g}},
        {L"0102030405", false, 5, {g, g, g, g, g, g}},     // longer than the buffer
        {L"01zz", false, 2, {g, g, g, g, g, g}},           // no hexadecimal digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(c.text)));
        ASSERT_TRUE(store_->SetString(L"LED:gain", c.text));
        std::array<std::uint8_t, 6> buffer;
        // Filling the whole array with the guard value shows both writes past the four bytes and
        // writes made by a failing call.
        buffer.fill(g);
        unsigned count = 4;
        EXPECT_EQ(store_->GetBinary(L"LED:gain", buffer.data(), count), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(buffer, c.buffer);
    }

    // Without a buffer only the count comes back.
    ASSERT_TRUE(store_->SetString(L"LED:gain", L"0102030405060708F"));
    unsigned count = 0;
    EXPECT_TRUE(store_->GetBinary(L"LED:gain", nullptr, count));
    EXPECT_EQ(count, 8u);
    count = 7;
    EXPECT_FALSE(store_->GetBinary(L"LED:missing", nullptr, count));
    EXPECT_EQ(count, 7u);
}

// GetInt skips leading blanks and ignores text after the number, so "  -7 frames" gives -7. It
// fails and leaves the 99 in place when no digits are found or the number does not fit an int.
// GetBool succeeds for any stored text, but only the exact text "true" gives true, so "True" and
// "true " read as false.
TEST_F(SetupDataTest, IntegersAndBooleansFromText)
{
    struct Case {
        const wchar_t* text;
        bool intResult;
        int intValue;
        bool boolValue;
    };
    const Case cases[] = {
        {L"42", true, 42, false},
        {L"  -7 frames", true, -7, false},
        {L"+3", true, 3, false},
        {L"abc", false, 99, false},
        {L"", false, 99, false},
        {L"99999999999", false, 99, false},
        {L"true", false, 99, true},
        {L"True", false, 99, false},
        {L"true ", false, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        ASSERT_TRUE(store_->SetString(L"VALUE", c.text));
        int number = 99;
        EXPECT_EQ(store_->GetInt(L"VALUE", number), c.intResult);
        EXPECT_EQ(number, c.intValue);
        // Starting from the opposite value proves that GetBool really wrote its result.
        bool flag = !c.boolValue;
        EXPECT_TRUE(store_->GetBool(L"VALUE", flag));
        EXPECT_EQ(flag, c.boolValue);
    }
    bool flag = true;
    int number = 5;
    // A missing key differs from an unreadable value here: GetBool returns false and keeps the
    // default that the caller put in.
    EXPECT_FALSE(store_->GetBool(L"FORCERGBA", flag));
    EXPECT_FALSE(store_->GetInt(L"FORCERGBA", number));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 5);
}

// Written without the fixture, whose SetUp would already have given the store a title. It
// therefore repeats the fixture's setup and cleanup, in the same order.
TEST(SetupDataTitleTest, NothingIsStoredWithoutAUsableTitle)
{
    ZelTest::TempDir prefs;
    Zel::Singleton<Zel::StringService>::Create();
    SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
    Path::SetAlias(L"prefs", prefs.path().wstring());
    SetupData* store = SetupData::GetInstance();

    std::wstring text;
    EXPECT_FALSE(store->SetString(L"KEY", L"value"));
    EXPECT_FALSE(store->GetString(L"KEY", text));
    EXPECT_FALSE(store->SetApplicationTitle(L""));
    // The title becomes part of a file name, so one with "../" would place the file outside the
    // prefs folder. Refusing it leaves the file name empty, and later writes still fail.
    EXPECT_FALSE(store->SetApplicationTitle(L"../Zelkor Pravion"));
    EXPECT_EQ(store->GetFileName(), L"");
    EXPECT_FALSE(store->SetString(L"KEY", L"value"));
    // The failed writes must leave no trace, not even an empty settings file.
    EXPECT_TRUE(std::filesystem::is_empty(prefs.path()));

    delete store;
    SysFileSystem::Release();
    Zel::Singleton<Zel::StringService>::instance_.reset();
}

} // namespace
