/*
 * Checks FXList, which looks for XML effect files in a built-in and a user folder, parses them and
 * keeps the effects that load. The fixture lays out both folders in a temporary directory and
 * points the path aliases at them; tests write files there, run Scan and compare the report that
 * the list writes to the log. A list that already holds effects is not scanned again, so a test
 * that wants a second scan has to call Clear first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Effects/ShaderFXLoader/FXCore.h"
#include "Effects/ShaderFXLoader/FXList.h"
#include "FXTestSupport.h"
#include "System/Dir.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

// A complete effect with one empty pass. The id and the name vary, so that two files can clash on
// the id and still be told apart in the report.
std::string Description(const std::string& id, const std::string& name)
{
    return R"(<?xml version="1.0"?><shader_fx id=")" + id + R"(" name=")" + name +
           R"(" category="Color" icon="i.png"><passes><pass/></passes></shader_fx>)";
}

// A built-in folder ("fx:") and the user's ("userres:FXFiles") on disk.
class FXListTest : public FXParseTest {
protected:
    void SetUp() override
    {
        FXParseTest::SetUp();
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        builtIn_ = dir_.path() / "FXFiles";
        user_ = dir_.path() / "user" / "FXFiles";
        std::filesystem::create_directories(builtIn_);
        std::filesystem::create_directories(user_);
        Path::SetAlias(L"fx", builtIn_.wstring());
        // The alias names the parent folder, so that "userres:FXFiles" leads to user_.
        Path::SetAlias(L"userres", (dir_.path() / "user").wstring());
    }

    void TearDown() override
    {
        // As a member, list_ would otherwise keep its effects until after the service is released
        // and the base is torn down.
        list_.Clear();
        ZelResourcesService::Release();
        FXParseTest::TearDown();
    }

    static void Write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    // The path the scan lists for a file of a folder.
    static std::string Listed(const wchar_t* folder, const char* file)
    {
        // Takes the path text from a Dir listing, so that separators and prefix match those in the
        // report. Unless exactly one file matches, the empty result makes the comparison fail.
        Dir listing{Path(folder)};
        listing.Scan(Utf8ToWide(file));
        return listing.GetCount() == 1 ? WideToUtf8(listing.CreateIterator()->Current()->GetText()) : "";
    }

    // The texts of the scan's report lines.
    std::vector<std::string> Scan()
    {
        // Throws away earlier output, so that the report holds this scan alone.
        TakeLog();
        EXPECT_EQ(list_.Scan(Path(L"fx:", true)), 0);
        std::vector<std::string> report;
        std::istringstream lines(TakeLog());
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("[FXList.cpp:");
            if (at != std::string::npos) {
                // Keeps what follows the bracketed source position: "[FXList.cpp:12] Found: 1 XML
                // files" becomes "Found: 1 XML files". Lines logged from other sources, FXCore.cpp
                // among them, are left out.
                report.push_back(line.substr(line.find("] ", at) + 2));
            }
        }
        return report;
    }

    std::filesystem::path builtIn_;
    std::filesystem::path user_;
    FXList list_;
};

TEST_F(FXListTest, TheReportNamesFoldersFilesAndOutcomesAndAUserFileNeverReplacesABuiltIn)
{
    Write(builtIn_ / "look.xml", Description("ABCD", "Look"));
    Write(builtIn_ / "notes.txt", "not an effect");
    // Shares its id with the built-in file. The built-in folder comes first, so this one is
    // refused; notes.txt is not even counted.
    Write(user_ / "mine.xml", Description("ABCD", "Mine"));
    const std::string builtInFolder = WideToUtf8(Path(L"fx:").GetPath());
    const std::string userFolder = WideToUtf8(Path(L"userres:FXFiles").GetPath());
    const std::vector<std::string> expected = {
        "------------------------------------",
        "             ShaderFX log           ",
        "------------------------------------",
        "Browsing FX folder: " + builtInFolder,
        "Found: 1 XML files",
        "Browsing User FX folder: " + userFolder,
        "Found: 1 XML files",
        "Total count: 2 XML files",
        "Parsing file: " + Listed(L"fx:", "look.xml"),
        " -> Effect Look loaded successfully",
        "Parsing file: " + Listed(L"userres:FXFiles", "mine.xml"),
        " -> ERROR: Effect Mine has the same ID than effect Look. It will not be loaded.",
    };
    EXPECT_EQ(Scan(), expected);
    ASSERT_EQ(list_.GetCount(), 1);
    EXPECT_EQ(list_.GetAt(0)->GetName(), L"Look");
    EXPECT_EQ(list_.FindById(FXCore::PackIdentifier(L"ABCD")), list_.GetAt(0));
    EXPECT_EQ(list_.FindById(FXCore::PackIdentifier(L"ABCE")), nullptr);
    EXPECT_EQ(list_.GetAt(1), nullptr);
    EXPECT_EQ(list_.GetAt(-1), nullptr);
    // The current file is left at the last one parsed.
    EXPECT_EQ(WideToUtf8(GetCurrentFXFile()), Listed(L"userres:FXFiles", "mine.xml"));

    // A filled list is not scanned again; after Clear it is.
    EXPECT_TRUE(Scan().empty());
    list_.Clear();
    EXPECT_EQ(list_.GetCount(), 0);
    EXPECT_EQ(Scan(), expected);
    EXPECT_EQ(list_.GetCount(), 1);
}

TEST_F(FXListTest, EmptyFoldersGiveTheBannerAndZeroCounts)
{
    const std::vector<std::string> report = Scan();
    // Three banner lines, two lines for each of the two folders and the total make eight.
    ASSERT_EQ(report.size(), 8U);
    EXPECT_EQ(report[4], "Found: 0 XML files");
    EXPECT_EQ(report[6], "Found: 0 XML files");
    EXPECT_EQ(report[7], "Total count: 0 XML files");
    EXPECT_EQ(list_.GetCount(), 0);
}

struct RefusedFile {
    std::string text;
    std::vector<std::string> outcome;
};

TEST_F(FXListTest, FilesThatDoNotLoadAreReportedAndSkipped)
{
    // The wrong root element gives two report lines, the others one. For the short id, FXCore's
    // own message is filtered out by Scan. The last text exceeds the limit by the 23 bytes of its
    // two tags.
    const RefusedFile cases[] = {
        {"<shader_fx id=\"ABCD\" name=\"a\"", {" -> FAILED to load the XML file: Error parsing Element."}},
        {"<effect id=\"ABCD\"/>", {" -> ERROR: no <shader_fx> node in file !", " -> FAILED to load the file !"}},
        {"<shader_fx id=\"AB\" name=\"a\" category=\"c\"><passes><pass/></passes></shader_fx>",
         {" -> FAILED to load the effect."}},
        // Far above any effect: refused before it is parsed.
        {"<shader_fx>" + std::string(FXList::kMaxFileBytes, ' ') + "</shader_fx>",
         {" -> FAILED to load the XML file: the file is larger than 16 MiB"}},
    };
    for (const RefusedFile& refused : cases) {
        Write(builtIn_ / "bad.xml", refused.text);
        Write(user_ / "good.xml", Description("GOOD", "Good"));
        // Needed from the second round on, when the list still holds Good and would not be scanned
        // again.
        list_.Clear();
        const std::vector<std::string> report = Scan();
        ASSERT_GE(report.size(), 9U + refused.outcome.size());
        // The eight opening lines and "Parsing file" for bad.xml come first, so its outcome starts
        // at index 9. The size check above keeps these iterators inside the report.
        const std::vector<std::string> outcome(report.begin() + 9, report.begin() + 9 + static_cast<long>(refused.outcome.size()));
        // Cut to 60 characters, since one of the texts is over 16 MiB.
        EXPECT_EQ(outcome, refused.outcome) << refused.text.substr(0, 60);
        // The scan goes on with the next file.
        EXPECT_EQ(report.back(), " -> Effect Good loaded successfully");
        EXPECT_EQ(list_.GetCount(), 1);
    }
}

TEST_F(FXListTest, AddCoreRefusesNull)
{
    EXPECT_EQ(list_.AddCore(nullptr), -1);
    // A core that has parsed nothing is accepted. The count of 1 shows that the null before it
    // left no entry.
    EXPECT_EQ(list_.AddCore(std::make_shared<FXCore>()), 0);
    EXPECT_EQ(list_.GetCount(), 1);
}

} // namespace
