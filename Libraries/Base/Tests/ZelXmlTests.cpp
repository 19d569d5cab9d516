#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include <tinyxml.h>

#include "SettingsTestSupport.h"
#include "System/ZelXml.h"

using namespace std::string_literals;

namespace {

class ZelXmlTest : public SettingsTest::PrefsFolderTest {
protected:
    std::wstring PathOf(const std::string& name) const { return Prefs(name).wstring(); }

    // The document's tree, printed compactly for comparison.
    static std::string Tree(const TiXmlDocument& document)
    {
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        document.Accept(&printer);
        return printer.CStr();
    }
};

TEST_F(ZelXmlTest, SavesUtf16LittleEndianAfterTheMark)
{
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "", ""));
    TiXmlElement root("Settings");
    TiXmlElement entry("ENTRY");
    entry.SetAttribute("KEY", "Gr\xC3\xBCn");
    entry.SetAttribute("DATA", "\xF0\x9F\x8E\xAC 100% & <");
    root.InsertEndChild(entry);
    document.InsertEndChild(root);

    ASSERT_TRUE(ZelXml::SaveDocument(document, PathOf("out.xml")));
    EXPECT_EQ(ZelTest::ReadFileBytes(Prefs("out.xml")),
        SettingsTest::Utf16LeFile(u"<?xml version=\"1.0\" ?>\n"
                                  u"<Settings>\n"
                                  u"    <ENTRY KEY=\"Gr\u00FCn\" DATA=\"\U0001F3AC 100% &amp; &lt;\" />\n"
                                  u"</Settings>\n"));
}

TEST_F(ZelXmlTest, LoadsEveryEncodingOfTheSameDocument)
{
    const char* fixtures[] = {"utf16le.xml", "utf16be.xml", "utf8.xml", "utf8-bom.xml"};
    std::string first;
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        TiXmlDocument document;
        ASSERT_EQ(ZelXml::LoadDocument(document, (std::filesystem::path(ZEL_TEST_DATA_DIR) / "Settings" / name).wstring()),
            ZelXml::LoadResult::kLoaded)
            << document.ErrorDesc();
        const TiXmlElement* entry = document.FirstChildElement("Settings")->FirstChildElement("ENTRY")->NextSiblingElement();
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->Attribute("KEY"), "Gr\xC3\xBCn");
        EXPECT_STREQ(entry->Attribute("DATA"), "\xE2\x82\xAC \xF0\x9F\x8E\xAC & \"x\"");
        // Line ends are normalised, so every encoding gives the same tree.
        if (first.empty()) {
            first = Tree(document);
        }
        EXPECT_EQ(Tree(document), first);
    }
}

TEST_F(ZelXmlTest, LineEndsBecomeLineFeedsBeforeParsing)
{
    // Attribute values keep their white space, so the line ends show there.
    ASSERT_TRUE(ZelTest::WriteFileBytes(Prefs("lines.xml"), SettingsTest::Utf16LeFile(u"<A v=\"1\r\n2\r3\n4\" />")));
    TiXmlDocument document;
    ASSERT_EQ(ZelXml::LoadDocument(document, PathOf("lines.xml")), ZelXml::LoadResult::kLoaded);
    EXPECT_STREQ(document.FirstChildElement("A")->Attribute("v"), "1\n2\n3\n4");
}

TEST_F(ZelXmlTest, ASavedDocumentLoadsAsTheSameTree)
{
    TiXmlDocument document;
    TiXmlElement root("Root");
    TiXmlElement child("Child");
    child.SetAttribute("long", std::string(20000, 'z'));
    child.InsertEndChild(TiXmlText("text \xC3\xA9"));
    root.InsertEndChild(child);
    root.InsertEndChild(TiXmlComment(" note "));
    document.InsertEndChild(root);
    ASSERT_TRUE(ZelXml::SaveDocument(document, PathOf("round.xml")));

    TiXmlDocument loaded;
    ASSERT_EQ(ZelXml::LoadDocument(loaded, PathOf("round.xml")), ZelXml::LoadResult::kLoaded);
    EXPECT_EQ(Tree(loaded), Tree(document));
    EXPECT_EQ(ZelTest::ReadFileBytes(Prefs("round.xml")).substr(0, 2), "\xFF\xFE");
}

TEST_F(ZelXmlTest, TellsAMissingFileFromAMalformedOne)
{
    struct Case {
        const char* name;
        std::string bytes;
        ZelXml::LoadResult result;
    };
    const Case cases[] = {
        {"empty file", ""s, ZelXml::LoadResult::kMalformed},
        {"not XML", "this is not <xml"s, ZelXml::LoadResult::kMalformed},
        {"unclosed root", SettingsTest::Utf16LeFile(u"<Settings><ENTRY KEY=\"a\" />"), ZelXml::LoadResult::kMalformed},
        {"mark only", "\xFF\xFE"s, ZelXml::LoadResult::kMalformed},
        {"well-formed", SettingsTest::Utf16LeFile(u"<Settings />"), ZelXml::LoadResult::kLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ZelTest::WriteFileBytes(Prefs("case.xml"), c.bytes));
        TiXmlDocument document;
        EXPECT_EQ(ZelXml::LoadDocument(document, PathOf("case.xml")), c.result);
    }
    TiXmlDocument document;
    EXPECT_EQ(ZelXml::LoadDocument(document, PathOf("missing.xml")), ZelXml::LoadResult::kNoFile);
}

TEST_F(ZelXmlTest, FailsWithoutAFileSystemOrAWritableFolder)
{
    TiXmlDocument document;
    document.InsertEndChild(TiXmlElement("Settings"));
    EXPECT_FALSE(ZelXml::SaveDocument(document, PathOf("no/such/folder.xml")));

    SysFileSystem::Release();
    EXPECT_FALSE(ZelXml::SaveDocument(document, PathOf("out.xml")));
    EXPECT_EQ(ZelXml::LoadDocument(document, PathOf("out.xml")), ZelXml::LoadResult::kNoFile);
    EXPECT_FALSE(std::filesystem::exists(Prefs("out.xml")));
}

TEST_F(ZelXmlTest, ASaveThroughALinkReplacesTheFileItNamesAndKeepsTheLink)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(Prefs("real.xml"), "old"));
    std::filesystem::create_symlink("real.xml", Prefs("link.xml"));
    TiXmlDocument document;
    document.InsertEndChild(TiXmlElement("Settings"));
    ASSERT_TRUE(ZelXml::SaveDocument(document, PathOf("link.xml")));
    EXPECT_TRUE(std::filesystem::is_symlink(Prefs("link.xml")));
    EXPECT_EQ(ZelTest::ReadFileBytes(Prefs("real.xml")), SettingsTest::Utf16LeFile(u"<Settings />\n"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Prefs("")), std::filesystem::directory_iterator()), 2)
        << "no temporary file is left";
}

TEST_F(ZelXmlTest, TellsAFileThatWouldLoseCharactersOnTheNextSave)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool lost;
    };
    const Case cases[] = {
        {"Latin-1", "<Settings NAME=\"Sc\xE8ne\" />"s, true},
        {"UTF-8", "<Settings NAME=\"Sc\xC3\xA8ne\" />"s, false},
        {"UTF-16", SettingsTest::Utf16LeFile(u"<Settings NAME=\"Sc\u00E8ne\" />"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ZelTest::WriteFileBytes(Prefs("case.xml"), c.bytes));
        TiXmlDocument document;
        bool lost = !c.lost;
        EXPECT_EQ(ZelXml::LoadDocument(document, PathOf("case.xml"), &lost), ZelXml::LoadResult::kLoaded);
        EXPECT_EQ(lost, c.lost);
    }
}

TEST_F(ZelXmlTest, UnreadableFilesAreKeptUnderNumberedNames)
{
    for (const std::string& bytes : {"<Settings"s, "<Other"s}) {
        ASSERT_TRUE(ZelTest::WriteFileBytes(Prefs("case.xml"), bytes));
        TiXmlDocument document;
        const ZelXml::LoadResult result = ZelXml::LoadDocument(document, PathOf("case.xml"));
        EXPECT_TRUE(ZelXml::KeepUnreadable(PathOf("case.xml"), result));
    }
    EXPECT_FALSE(std::filesystem::exists(Prefs("case.xml")));
    EXPECT_EQ(ZelTest::ReadFileBytes(Prefs("case.xml.bad")), "<Settings");
    EXPECT_EQ(ZelTest::ReadFileBytes(Prefs("case.xml.bad.1")), "<Other");
    // Nothing to keep: a missing or well-formed file.
    EXPECT_TRUE(ZelXml::KeepUnreadable(PathOf("case.xml"), ZelXml::LoadResult::kNoFile));
    EXPECT_TRUE(ZelXml::KeepUnreadable(PathOf("case.xml"), ZelXml::LoadResult::kLoaded));
}

} // namespace
