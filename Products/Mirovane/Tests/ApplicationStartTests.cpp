/*
 * Runs the whole editor core inside the test process and checks it from outside: by its files, its
 * log, its window and the questions it asks. A test lays out the library folder and queues its
 * answers first and starts the core afterwards, because the start already loads the mapping and
 * may ask about it. Later steps call the core directly or trigger the window's own actions. The
 * home folder and the X server belong to the suite, while the library root, the prompts and the
 * core are new for each test.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <cxxabi.h>
#include <tinyxml2.h>
#include <gtest/gtest.h>

#include "Framework/ObservableCallback.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Engine/EngineAdapter.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "UI/QoxApplication.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"
#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/OutputTree/QoxOutputTree.h"
#include "ui_QoxMainWindow.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxVirtualScreenOutputInspectorController.h"
#include "UI/QoxSamplingInspectorController.h"
#include "UI/QoxMappingFiles.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/QtWindowFit.h"
#include "ZelTest/ZipArchive.h"
// The suite's X server and home; after the toolkit (X11 defines None).
#include "MainWindowFixture.h"
#include "KeptScreenshot.h"

namespace {

namespace fs = std::filesystem;

// The answers of a test: each box is answered with the next button index
// (the box's last button once they run out), each chooser with the next
// folder or file (cancelled once they run out). Every box is kept.
class ScriptedPrompts final : public QoxPrompts {
public:
    // The box is kept before it is answered, so a question that nobody scripted still shows up in
    // the boxes. With three buttons and no answers left the result is 2, the last index.
    int Ask(const QoxPromptBox& box) override
    {
        boxes.push_back(box);
        if (answers.empty())
            return static_cast<int>(box.buttons.size()) - 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<QString> ChooseFolder(const QString&) override { return next(folders); }
    std::optional<QString> ChooseFileToSave(const QString& caption, const QString& filter, const QString&,
                                            QWidget*) override
    {
        // Both file choosers draw from the one list of files, in the order they are opened, and
        // note what they were opened with. The folder chooser has a list of its own and leaves no
        // note.
        choosers << caption + " " + filter;
        return next(files);
    }
    std::optional<QString> ChooseFileToOpen(const QString& caption, const QString& filter, const QString&,
                                            QWidget*) override
    {
        choosers << caption + " " + filter;
        return next(files);
    }

    QStringList Titles() const
    {
        QStringList titles;
        for (const QoxPromptBox& box : boxes)
            titles << box.title;
        return titles;
    }

    // Button indexes count from 0 in the order of the box's buttons, so the same number means
    // different things in different boxes.
    std::deque<int> answers;
    std::deque<std::optional<QString>> folders;
    std::deque<std::optional<QString>> files;
    std::vector<QoxPromptBox> boxes;
    QStringList choosers; // caption and filter of each file chooser

private:
    // Takes the front entry off the list. An entry without a value is a scripted cancel, which
    // lets a test cancel first and choose later; an exhausted list cancels as well. The value is
    // copied out before pop_front destroys it.
    static std::optional<QString> next(std::deque<std::optional<QString>>& list)
    {
        if (list.empty())
            return std::nullopt;
        std::optional<QString> value = list.front();
        list.pop_front();
        return value;
    }
};

// Gives the bytes of a sample mapping unchanged, so that tests can compare files byte for byte.
std::string Fixture(const char* name)
{
    return ZelTest::ReadFileBytes(fs::path(MIROVANE_MAPPING_FIXTURES) / "Mappings" / name);
}

// The editor started in this process as the program starts it, on an X
// server of the suite's own, in a fresh home; each test starts its own
// editor on a library root of its own, with scripted answers.
class ApplicationStartTest : public testing::Test, protected EditorSuite {
protected:
    static void SetUpTestSuite() { Begin(); }
    static void TearDownTestSuite() { End(); }

    void SetUp() override
    {
        ASSERT_TRUE(widgets_) << "no widget application on the suite's X server";
        fs::create_directories(Root());
        // Written anew before each test, since the home is shared and some tests delete or
        // overwrite this file.
        PravionProgram::WritePravionPreferences(*home_, Root());
    }
    // The core works in root_ and holds a pointer to prompts_, so it has to go before either of
    // them.
    void TearDown() override { core_.reset(); }

    fs::path Root() const { return root_.path() / "library"; }
    fs::path Mapping() const { return Root() / "Mirovane" / "Mapping.xml"; }
    fs::path Presets() const { return Root() / "Mirovane" / "Outputs.xml"; }
    // Appends to the full file name: ".bak" gives "Mapping.xml.bak" beside the mapping.
    fs::path Suffixed(const char* suffix) const { return Mapping().string() + suffix; }
    // A failed ASSERT leaves just this helper, not the calling test. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop there too.
    void WriteMapping(const std::string& text, const char* suffix = "") const
    {
        fs::create_directories(Mapping().parent_path());
        ASSERT_TRUE(ZelTest::WriteFileBytes(Suffixed(suffix), text));
    }
    static std::string LogText()
    {
        // The log is flushed before its file is read, or the newest lines might not be in it yet.
        // Without a log instance the file is read as it stands.
        if (Zel::Singleton<Zel::Log>::instance_)
            Zel::Singleton<Zel::Log>::instance_->Flush();
        return ZelTest::ReadFileBytes(home_->State() / "Zelkor" / "Mirovane" / "log.txt");
    }

    // The prompts go in before Init, which can already ask questions. A false result leaves core_
    // set. A test that starts twice resets core_ first, because make_unique would otherwise build
    // the new core while the old one still lives.
    bool Start()
    {
        core_ = std::make_unique<QoxApplicationCore>();
        core_->SetPrompts(&prompts_);
        return core_->Init();
    }
    // The pointers belong to the output manager and hold only as long as their groups do; a test
    // asks again after replacing the mapping.
    std::vector<QoxOutputGroup*> Groups() const
    {
        std::vector<QoxOutputGroup*> groups;
        QoxOutputManager& manager = *core_->GetOutputManager();
        for (auto it = manager.GetOutputGroupIteratorBegin(); it != manager.GetOutputGroupIteratorEnd(); ++it)
            groups.push_back(it->second);
        return groups;
    }
    // Surfaces marked as removed can still be in the map, so they are left out here. The order
    // follows the groups and their maps, which is why tests that compare whole lists sort them
    // first.
    std::vector<std::string> SurfaceNames() const
    {
        std::vector<std::string> names;
        for (QoxOutputGroup* group : Groups())
            for (const auto& [id, surface] : group->GetVirtualScreenOutputs())
                if (surface != nullptr && !surface->IsRemoved())
                    names.push_back(surface->GetName());
        return names;
    }
    // This is the text of the model as it is now; the file on disk may differ until a save.
    std::string MappingText() const
    {
        return QoxMappingFiles(*core_->GetOutputManager(), *core_->GetInputSourcePool()).MappingText();
    }

    ZelTest::TempDir root_;
    ScriptedPrompts prompts_;
    std::unique_ptr<QoxApplicationCore> core_;
};

} // namespace

TEST_F(ApplicationStartTest, AVersionTwoMappingLoadsWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(WriteMapping(Fixture("Version2.xml")));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(prompts_.boxes.empty());
    EXPECT_FALSE(fs::exists(Suffixed(".tmp")));
    EXPECT_FALSE(fs::exists(Suffixed(".bak")));
    EXPECT_NE(LogText().find("Load current mapping..."), std::string::npos);
}

TEST_F(ApplicationStartTest, AVersionThreeMappingIsRefusedAndEndsTheStart)
{
    std::string text = Fixture("Version2.xml");
    // VERSION="2" is 11 characters long, so the attribute is swapped in place and the rest of the
    // sample stays as it was.
    text.replace(text.find("VERSION=\"2\""), 11, "VERSION=\"3\"");
    ASSERT_NO_FATAL_FAILURE(WriteMapping(text));
    EXPECT_FALSE(Start());
    ASSERT_EQ(prompts_.boxes.size(), 1u);
    EXPECT_EQ(prompts_.boxes[0].title, QStringLiteral("File to new"));
    EXPECT_EQ(prompts_.boxes[0].text, QStringLiteral("File version is 3, but only up to 2 is supported"));
    EXPECT_NE(LogText().find("File 'Mapping.xml' is to new"), std::string::npos);
    // A refusal must leave the newer file byte for byte as it was found.
    EXPECT_EQ(ZelTest::ReadFileBytes(Mapping()), text);
}

// The old file becomes the backup only when there is none yet. In the second case ".bak" already
// holds "older" and must still hold it after the conversion.
TEST_F(ApplicationStartTest, AVersionOneMappingIsConvertedAfterTheQuestionKeepingTheOldFileAsBak)
{
    struct Case {
        const char* name;
        bool olderBackup;
    };
    for (const Case& c : {Case{"first conversion", false}, Case{"an older backup stays", true}}) {
        SCOPED_TRACE(c.name);
        // Clears the mapping, backup and temporary copy of the previous case, so each case starts
        // from its own files.
        fs::remove_all(Root() / "Mirovane");
        const std::string old = Fixture("Version1.xml");
        ASSERT_NO_FATAL_FAILURE(WriteMapping(old));
        if (c.olderBackup) {
            ASSERT_NO_FATAL_FAILURE(WriteMapping("older", ".bak"));
        }
        prompts_.boxes.clear();
        prompts_.answers = {1}; // "continue and don't export"
        ASSERT_TRUE(Start());
        ASSERT_EQ(prompts_.Titles(), QStringList{"Export old version"});
        EXPECT_EQ(prompts_.boxes[0].text, QStringLiteral("The library format has changed. Continue or close the application?"));
        EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find("<OUTPUTMANAGER VERSION=\"2\""), std::string::npos);
        EXPECT_EQ(ZelTest::ReadFileBytes(Suffixed(".bak")), c.olderBackup ? std::string("older") : old);
        EXPECT_FALSE(fs::exists(Suffixed(".tmp")));
        EXPECT_FALSE(SurfaceNames().empty());
        if (!c.olderBackup) {
            // Events must run for the window to appear; a capture with a width above 0 shows that
            // it is on the screen.
            ASSERT_TRUE(TestApplication::ProcessUntil([] { return ZelTest::CaptureWindowTitled("Zelkor Mirovane").width > 0; }));
            // The converted grid surface in the views and inspectors, as a click on its row shows it.
            QoxVirtualScreenOutput* bent = nullptr;
            for (QoxOutputGroup* group : Groups())
                for (const auto& [id, surface] : group->GetVirtualScreenOutputs())
                    if (surface != nullptr && surface->GetName() == "Bent")
                        bent = surface;
            ASSERT_NE(bent, nullptr);
            ASSERT_NE(core_->GetMainWindow()->SelectVirtualScreenOutput(bent->GetId()), nullptr);
            // The engine's first frames in the views.
            const auto drawn = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            // Waits a fixed 1.5 seconds with events running, since the predicate looks at nothing
            // but the clock.
            TestApplication::ProcessUntil([&] { return std::chrono::steady_clock::now() > drawn; });
            KeepScreenshot(ZelTest::CaptureWindowTitled("Zelkor Mirovane"), "mirovane-converted.png");
        }
        // The core goes before the next round deletes its folder and starts another one.
        core_.reset();
    }
}

TEST_F(ApplicationStartTest, ContinueAndExportZipsTheMappingFolderFirst)
{
    ASSERT_NO_FATAL_FAILURE(WriteMapping(Fixture("Version1.xml")));
    const fs::path archive = root_.path() / "before conversion.qoxp";
    // A cancelled save dialog asks the question again.
    prompts_.answers = {0, 0};
    // The first entry cancels the save dialog, the second names the archive. Each pass uses up one
    // answer and one file, which gives two boxes with the same title.
    prompts_.files = {std::nullopt, QString::fromStdString(archive.string())};
    ASSERT_TRUE(Start());
    EXPECT_EQ(prompts_.Titles(), (QStringList{"Export old version", "Export old version"}));
    ASSERT_TRUE(fs::exists(archive));
    // unzip's -t option checks the entries without extracting them and exits with 0 when all are
    // intact. The quotes are needed for the blanks in the file name.
    const std::string test = "unzip -tq '" + archive.string() + "' > /dev/null";
    EXPECT_EQ(std::system(test.c_str()), 0);
    EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find("<OUTPUTMANAGER VERSION=\"2\""), std::string::npos);
    EXPECT_NE(LogText().find("Exporting file '"), std::string::npos);
}

TEST_F(ApplicationStartTest, CloseAtTheConversionQuestionEndsTheStartAndLeavesTheFile)
{
    const std::string old = Fixture("Version1.xml");
    ASSERT_NO_FATAL_FAILURE(WriteMapping(old));
    // Index 2 is the third button of the conversion question, after exporting and continuing
    // without an export.
    prompts_.answers = {2};
    EXPECT_FALSE(Start());
    EXPECT_EQ(ZelTest::ReadFileBytes(Mapping()), old);
    EXPECT_FALSE(fs::exists(Suffixed(".tmp")));
    EXPECT_FALSE(fs::exists(Suffixed(".bak")));
    EXPECT_NE(LogText().find("Closing application"), std::string::npos);
}

TEST_F(ApplicationStartTest, ALeftoverTemporaryCopyAsksConversionBeforeAnythingElse)
{
    const std::string old = Fixture("Version1.xml");
    ASSERT_NO_FATAL_FAILURE(WriteMapping(old, ".tmp"));
    ASSERT_NO_FATAL_FAILURE(WriteMapping(old));
    // In this two-button box index 1 closes, while in the conversion question the same index
    // continues without exporting.
    prompts_.answers = {1}; // Close
    EXPECT_FALSE(Start());
    ASSERT_EQ(prompts_.Titles(), QStringList{"Conversion"});
    EXPECT_EQ(prompts_.boxes[0].text,
              QStringLiteral("Found temporary conversion file. You want to try to convert it again or close the application?"));
    EXPECT_TRUE(fs::exists(Suffixed(".tmp")));
    core_.reset();

    // Retry goes on with the load (the copy only stands in for a missing
    // file), which asks the conversion question again.
    prompts_.boxes.clear();
    // The 0 retries in the "Conversion" box; the 1 then continues without an export in the
    // question that follows.
    prompts_.answers = {0, 1};
    ASSERT_TRUE(Start());
    EXPECT_EQ(prompts_.Titles(), (QStringList{"Conversion", "Export old version"}));
    EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find("<OUTPUTMANAGER VERSION=\"2\""), std::string::npos);
    // The backup is made from the mapping as it was before the conversion, and the leftover copy
    // is gone once the conversion is through.
    EXPECT_EQ(ZelTest::ReadFileBytes(Suffixed(".bak")), old);
    EXPECT_FALSE(fs::exists(Suffixed(".tmp")));
}

TEST_F(ApplicationStartTest, AChosenWorkingFolderServesThisRunOnly)
{
    // Without this file the core finds no library root and has to ask for a folder.
    fs::remove(PravionProgram::PravionPreferencesFile(*home_));
    const fs::path chosen = root_.path() / "chosen";
    fs::create_directories(chosen);
    // Cancelled once: the question comes back; then a folder.
    prompts_.answers = {0, 0};
    prompts_.folders = {std::nullopt, QString::fromStdString(chosen.string())};
    ASSERT_TRUE(Start());
    ASSERT_EQ(prompts_.boxes.size(), 2u);
    EXPECT_EQ(prompts_.boxes[0].text, QStringLiteral("Pravion Library not found, please choose a working directory"));
    EXPECT_EQ(fs::path(core_->GetLibraryRootFolder()), chosen);
    EXPECT_TRUE(fs::is_directory(chosen / "Mirovane"));
    // The chosen folder must not be written back as a preference, so a later start would ask
    // again.
    EXPECT_FALSE(fs::exists(PravionProgram::PravionPreferencesFile(*home_)));
}

// Only the first step needs the running core; afterwards the preferences file is replaced case by
// case and read through ReadPravionLibraryPath directly. The found flag follows the root folder,
// while the switches come back beside it.
TEST_F(ApplicationStartTest, TheMediaServersOwnPreferencesFileNamesTheLibraryRoot)
{
    ASSERT_TRUE(Start());
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
        std::wstring root;
        bool upload;
        bool rateLimit;
    };
    const std::string saved = ZelTest::ReadFileBytes(fs::path(MIROVANE_PREFERENCES_FIXTURE));
    const Case cases[] = {
        // UTF-16 after FF FE, DATA after another element, upload switched off.
        {"saved by the media server", saved, true, L"/media/Biblioth\u00e8que de spectacle", false, true},
        {"UTF-8", "<Xev_Preferences><DATA LIBRARYROOTFOLDER=\"/x\" ENABLECRASHREPORTUPLOADRATELIMIT=\"0\"/></Xev_Preferences>",
         true, L"/x", true, false},
        {"yes is no boolean", "<Xev_Preferences><DATA LIBRARYROOTFOLDER=\"/x\" ENABLECRASHREPORTUPLOAD=\"yes\"/></Xev_Preferences>",
         true, L"/x", true, true},
        {"empty root", "<Xev_Preferences><DATA LIBRARYROOTFOLDER=\"\"/></Xev_Preferences>", false, L"", true, true},
        {"no root element", "<Preferences><DATA LIBRARYROOTFOLDER=\"/x\"/></Preferences>", false, L"", true, true},
        {"empty file", "", false, L"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ZelTest::WriteFileBytes(PravionProgram::PravionPreferencesFile(*home_), c.bytes));
        // The values passed in act as the defaults. An attribute that is absent or no boolean,
        // such as "yes", leaves its switch at true, while "0" turns it off. When no root is found
        // the string stays empty.
        std::wstring root;
        bool upload = true;
        bool compression = true;
        bool rateLimit = true;
        EXPECT_EQ(core_->ReadPravionLibraryPath(root, upload, compression, rateLimit), c.found);
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(upload, c.upload);
        // None of the cases names this switch, so it has to keep the value it came in with.
        EXPECT_TRUE(compression);
        EXPECT_EQ(rateLimit, c.rateLimit);
    }
}

TEST_F(ApplicationStartTest, ExportThenImportGivesTheSameMappingBack)
{
    ASSERT_NO_FATAL_FAILURE(WriteMapping(Fixture("Version2.xml")));
    ASSERT_TRUE(ZelTest::WriteFileBytes(Presets(), "<OUTPUTS/>\n"));
    ASSERT_TRUE(Start());
    const std::string before = MappingText();
    // The text written straight from the model is the printed document.
    tinyxml2::XMLDocument document;
    // Parsing the text and printing it again must give the same characters. That ties the model's
    // direct writer to tinyxml2's own layout and escaping, so a change in indentation or quoting
    // shows here.
    ASSERT_EQ(document.Parse(before.data(), before.size()), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    EXPECT_EQ(std::string(printer.CStr()), before);
    EXPECT_NE(before.find("<MIROVANE version=\"1.3.4\">"), std::string::npos);
    const fs::path archive = root_.path() / "show.qoxp";
    ASSERT_TRUE(core_->ExportMapping(archive));
    const std::string test = "unzip -tq '" + archive.string() + "' > /dev/null";
    EXPECT_EQ(std::system(test.c_str()), 0);

    // Read after the export, so this is the mapping file that the import has to bring back.
    const std::string exported = ZelTest::ReadFileBytes(Mapping());
    std::vector<std::string> surfaces = SurfaceNames();
    std::sort(surfaces.begin(), surfaces.end());

    // Emptying the model and deleting both files makes sure that whatever is found afterwards came
    // out of the archive. The check after this line shows that the model really changed.
    core_->NewMapping();
    ASSERT_NE(MappingText(), before);
    fs::remove(Mapping());
    fs::remove(Presets());
    ASSERT_TRUE(core_->ImportMapping(archive));
    EXPECT_EQ(ZelTest::ReadFileBytes(Mapping()), exported);
    EXPECT_EQ(ZelTest::ReadFileBytes(Presets()), "<OUTPUTS/>\n");
    // The names are sorted on both sides, as the comparison is about which surfaces return and not
    // about their order.
    std::vector<std::string> imported = SurfaceNames();
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, surfaces);
    EXPECT_NE(MappingText().find("NAME=\"Wall\""), std::string::npos);
}

// Import takes the entries named exactly "Mapping.xml" and "Outputs.xml". Entries with a folder in
// front or in other letter case are passed over, and the import still succeeds; a file that is no
// archive fails. Either way both files keep their content.
TEST_F(ApplicationStartTest, HostileArchivesChangeNeitherFile)
{
    ASSERT_NO_FATAL_FAILURE(WriteMapping(Fixture("Version2.xml")));
    ASSERT_TRUE(ZelTest::WriteFileBytes(Presets(), "<OUTPUTS/>\n"));
    ASSERT_TRUE(Start());
    // Saved once by the editor itself, so the bytes compared in each case are its own output.
    ASSERT_TRUE(core_->SaveMapping(Mapping()));
    const std::string mapping = ZelTest::ReadFileBytes(Mapping());
    const std::string other = Fixture("NoVersion.xml");
    struct Case {
        const char* name;
        ZelTest::ZipEntries entries; // empty: not a zip at all
        bool imported;
    };
    const Case cases[] = {
        {"in a folder", {{"show/Mapping.xml", other}, {"show/Outputs.xml", "<OUTPUTS A=\"1\"/>"}}, true},
        {"leaving the folder", {{"../Mapping.xml", other}, {"../Outputs.xml", "<OUTPUTS A=\"1\"/>"}}, true},
        {"other letter case", {{"mapping.xml", other}, {"OUTPUTS.XML", "<OUTPUTS A=\"1\"/>"}}, true},
        {"not a zip", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = root_.path() / (std::string(c.name) + ".qoxp");
        // A case without entries gets plain bytes that merely begin like a zip file.
        if (c.entries.empty()) {
            ASSERT_TRUE(ZelTest::WriteFileBytes(archive, "PK not really"));
        } else {
            ASSERT_NO_FATAL_FAILURE(ZelTest::WriteZipArchive(archive, c.entries));
        }
        EXPECT_EQ(core_->ImportMapping(archive), c.imported);
        EXPECT_EQ(ZelTest::ReadFileBytes(Mapping()), mapping);
        EXPECT_EQ(ZelTest::ReadFileBytes(Presets()), "<OUTPUTS/>\n");
        EXPECT_FALSE(fs::exists(root_.path() / "Mapping.xml"));
    }
    EXPECT_NE(LogText().find("Zip error, failed to open"), std::string::npos);
}

TEST_F(ApplicationStartTest, AnImportStopsAtALongNameOrABrokenEntryKeepingWhatCameBefore)
{
    ASSERT_NO_FATAL_FAILURE(WriteMapping(Fixture("Version2.xml")));
    ASSERT_TRUE(ZelTest::WriteFileBytes(Presets(), "<OUTPUTS/>\n"));
    ASSERT_TRUE(Start());
    const std::string other = Fixture("NoVersion.xml");

    // Archive order is the names' order: "Mapping.xml" first.
    const fs::path named = root_.path() / "long name.qoxp";
    // The valid mapping comes first and is taken. The name of 1,023 bytes then ends the import
    // with a failure, but the mapping already written is not rolled back. '~' sorts after 'z', so
    // the last entry lies behind the stopping point.
    ASSERT_NO_FATAL_FAILURE(ZelTest::WriteZipArchive(
        named, {{"Mapping.xml", other}, {std::string(1023, 'z'), "x"}, {"~Outputs.xml", "y"}}));
    EXPECT_FALSE(core_->ImportMapping(named));
    EXPECT_EQ(ZelTest::ReadFileBytes(Mapping()), other);
    EXPECT_EQ(ZelTest::ReadFileBytes(Presets()), "<OUTPUTS/>\n");
    EXPECT_NE(LogText().find("Invalid file name in archive"), std::string::npos);

    // A name of 1,022 bytes is only skipped.
    ASSERT_TRUE(core_->SaveMapping(Mapping()));
    const std::string saved = ZelTest::ReadFileBytes(Mapping());
    const fs::path shorter = root_.path() / "shorter name.qoxp";
    // One byte less than the refused length: the entry is passed over as an unknown name and the
    // import succeeds.
    ASSERT_NO_FATAL_FAILURE(ZelTest::WriteZipArchive(shorter, {{"Mapping.xml", saved}, {std::string(1022, 'z'), "x"}}));
    EXPECT_TRUE(core_->ImportMapping(shorter));

    // The second entry's data broken inside: its file stays as it was.
    const fs::path broken = root_.path() / "broken.qoxp";
    const std::string presets = "<OUTPUTS>" + std::string(4000, 'p') + "</OUTPUTS>";
    ASSERT_NO_FATAL_FAILURE(ZelTest::WriteZipArchive(broken, {{"Mapping.xml", other}, {"Outputs.xml", presets}}));
    std::string bytes = ZelTest::ReadFileBytes(broken);
    // The first match is in the entry's own header, since a zip file keeps its central directory
    // at the end. The name is 11 bytes long, so the bytes changed from offset 20 on lie behind it.
    const size_t entry = bytes.find("Outputs.xml");
    ASSERT_NE(entry, std::string::npos);
    // XOR with a value other than zero changes each byte it touches, so the damage does not depend
    // on what the bytes were.
    for (size_t i = entry + 20; i < entry + 40 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    ASSERT_TRUE(ZelTest::WriteFileBytes(broken, bytes));
    EXPECT_FALSE(core_->ImportMapping(broken));
    // The intact first entry has replaced the mapping before the second one fails, as with the
    // overlong name above.
    EXPECT_EQ(ZelTest::ReadFileBytes(Mapping()), other);
    EXPECT_EQ(ZelTest::ReadFileBytes(Presets()), "<OUTPUTS/>\n");
    EXPECT_NE(LogText().find("Could not extract file from archive"), std::string::npos);
    // Looks for leftovers of the failed extraction: names that begin with ".Outputs.xml.". Calling
    // rfind with position 0 tests just the start of the name and gives npos when it does not
    // match.
    for (const auto& file : fs::directory_iterator(Mapping().parent_path()))
        EXPECT_EQ(file.path().filename().string().rfind(".Outputs.xml.", 0), std::string::npos) << file.path();
}

TEST_F(ApplicationStartTest, DefaultSurfacesAreNamedAfterTheirGroupAndCountedForEqualNames)
{
    ASSERT_TRUE(Start());
    QoxOutputManager& manager = *core_->GetOutputManager();
    // The groups already present get another name, so that they cannot take part in the counting
    // of equal names below.
    for (QoxOutputGroup* group : Groups())
        group->SetName("Display", false);
    const std::vector<std::string> before = SurfaceNames();
    // Two groups of the same name: the first default surface gets the plain name, the second the
    // suffix " (1)". Enabling a group does not by itself give it a default surface.
    for (int i = 0; i < 2; ++i) {
        QoxOutputGroup* group = manager.GetOutputGroup(manager.CreateNewOutputGroup(false, false));
        ASSERT_NE(group, nullptr);
        group->SetName("Group", false);
        group->SetEnable(true, false);
        EXPECT_FALSE(group->HasDefaultSurface());
    }
    core_->CreateDefaultFullscreenSurfaces();
    std::vector<std::string> names = SurfaceNames();
    // Takes out the surfaces that were there before, one occurrence for each name, so that just
    // the new ones are left to compare.
    for (const std::string& name : before)
        names.erase(std::find(names.begin(), names.end(), name));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Default Surface (Group)", "Default Surface (Group) (1)"}));
    // Once only.
    core_->CreateDefaultFullscreenSurfaces();
    EXPECT_EQ(SurfaceNames().size(), before.size() + 2);
}

// Reloading empties the mask pool, yet a source that a group still uses as its test screen has to
// stay alive. The count of 0 shows that the pool let go of it, and reading its path shows that the
// object is still usable.
TEST_F(ApplicationStartTest, AGroupsTestScreenSurvivesAMaskReload)
{
    ASSERT_TRUE(Start());
    QoxOutputGroup* group = Groups().front();
    const fs::path picture = fs::path(MIROVANE_RESOURCES_DIR) / "data" / "zelkor-small.png";
    QoxSource* source = core_->GetMaskSourcePool()->LoadSourceImage(picture.wstring());
    ASSERT_NE(source, nullptr);
    group->SetGroupOutputTestScreenSource(source);
    core_->ReloadMasks();
    EXPECT_EQ(core_->GetMaskSourcePool()->GetSourceCount(), 0u);
    ASSERT_EQ(group->GetGroupOutputTestScreenSource(), source);
    // Still a live source: its path reads back.
    EXPECT_EQ(source->GetPath().GetPath(), picture.wstring());
    group->SetGroupOutputTestScreenSource(nullptr);
}

TEST_F(ApplicationStartTest, TheTwentyFifthTickAfterADisplayChangePlacesTheFullScreenWindowsOnce)
{
    ASSERT_TRUE(Start());
    // With the timer stopped, the ticks counted below are just those the test makes itself.
    core_->GetTimer().stop();
    EngineAdapter& adapter = *core_->GetEngineAdapter();
    // A second round shows that a new display change arms the delayed placement again after it has
    // run.
    for (int change = 0; change < 2; ++change) {
        SCOPED_TRACE(change);
        core_->screenCountChanged(1);
        EXPECT_EQ(core_->GetTickCount(), 0);
        const uint64_t placed = adapter.GetRepositionCount();
        for (int tick = 1; tick <= 60; ++tick) {
            core_->applicationTimerTrigger();
            // Ticks 1 to 24 leave the count as it was, tick 25 raises it by one, and it stays
            // there up to tick 60.
            EXPECT_EQ(adapter.GetRepositionCount(), placed + (tick >= 25 ? 1u : 0u)) << tick;
        }
        EXPECT_EQ(core_->GetTickCount(), 60);
    }
}

TEST_F(ApplicationStartTest, AWorkAreaChangeWithinASecondOfTheLaunchOnlyPlacesTheWindows)
{
    ASSERT_TRUE(Start());
    core_->GetTimer().stop();
    EngineAdapter& adapter = *core_->GetEngineAdapter();
    ASSERT_EQ(adapter.GetState(), EngineAdapter::kRunning);
    const QDateTime launch = QDateTime::fromMSecsSinceEpoch(1'000'000'000'000, Qt::UTC);
    QDateTime now = launch;
    // The core reads the time through this function, so changing the local variable moves its
    // clock without any waiting.
    core_->SetClock([&now] { return now; });
    ASSERT_EQ(core_->LaunchEngine(EENGINEADAPTERMODE_PREVIEW), 0);
    ASSERT_EQ(core_->GetLastEngineLaunch(), launch);
    struct Case {
        int afterMs;
        bool displayChange;
    };
    // The distance to the launch counts in both directions: 999 ms before or after it only places
    // the windows, 1000 ms either way is handled as a display change. The negative values cover a
    // clock that was set back.
    for (const Case& c : {Case{0, false}, Case{999, false}, Case{1000, true}, Case{-999, false}, Case{-1000, true}}) {
        SCOPED_TRACE(c.afterMs);
        // One tick brings the count above 0. A count of 0 after the work area change can then only
        // come from the handler starting it over.
        core_->applicationTimerTrigger();
        ASSERT_GT(core_->GetTickCount(), 0);
        const uint64_t placed = adapter.GetRepositionCount();
        now = launch.addMSecs(c.afterMs);
        core_->workAreaResized(0);
        // The windows are placed at once in both outcomes; whether the tick count restarts is what
        // tells them apart.
        EXPECT_EQ(adapter.GetRepositionCount(), placed + 1);
        EXPECT_EQ(core_->GetTickCount() == 0, c.displayChange);
    }
}

// At the start an older mapping brings up a question and a backup, but an imported one is
// converted in the model alone. The file keeps the archive's bytes, and neither a ".bak" nor a
// ".tmp" appears.
TEST_F(ApplicationStartTest, AnImportedOlderMappingLoadsWithoutAQuestionAndIsNotSavedAgain)
{
    ASSERT_NO_FATAL_FAILURE(WriteMapping(Fixture("Version2.xml")));
    ASSERT_TRUE(Start());
    const std::string old = Fixture("Version1.xml");
    const fs::path archive = root_.path() / "old show.qoxp";
    ASSERT_NO_FATAL_FAILURE(ZelTest::WriteZipArchive(archive, {{"Mapping.xml", old}}));
    ASSERT_TRUE(core_->ImportMapping(archive));
    EXPECT_TRUE(prompts_.boxes.empty());
    EXPECT_EQ(ZelTest::ReadFileBytes(Mapping()), old);
    EXPECT_FALSE(fs::exists(Suffixed(".bak")));
    EXPECT_FALSE(fs::exists(Suffixed(".tmp")));
    const std::vector<std::string> names = SurfaceNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Bent"), names.end());
}

TEST_F(ApplicationStartTest, TheTimerRunsTheTickStepsInTheirOrder)
{
    using Step = QoxApplicationCore::TickStep;
    ASSERT_TRUE(Start());
    std::vector<Step> steps;
    // The observer is told of each step as it happens, so the list holds the steps of successive
    // ticks one after another.
    core_->SetTickObserver([&steps](Step step) { steps.push_back(step); });
    const int ticks = core_->GetTickCount();
    // Here the real timer drives the ticks. Three more of them have to pass, and the timer is
    // stopped before the list is looked at.
    ASSERT_TRUE(TestApplication::ProcessUntil([&] { return core_->GetTickCount() >= ticks + 3; }));
    core_->GetTimer().stop();
    const std::vector<Step> order = {Step::EngineWatchdog, Step::InputSources, Step::SharedMemory,
                                     Step::MonitorIdentifiers, Step::Model};
    ASSERT_GE(steps.size(), 3 * order.size());
    // The observer was set between two ticks and the timer stopped between two others, so the list
    // is made of whole ticks. Step i must then match position i modulo the length of the order;
    // step 7, for example, is InputSources or its neighbour as that remainder 2 picks:
    // SharedMemory.
    ASSERT_EQ(steps.size() % order.size(), 0u);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], order[i % order.size()]) << i;
}

// The editor's window lies on the X server's one display: its group stays
// off, and comes on once the window's centre leaves every display.
TEST_F(ApplicationStartTest, TheGroupUnderTheEditorsWindowStaysOff)
{
    ASSERT_TRUE(Start());
    QoxMainWindow& window = *core_->GetMainWindow();
    const std::vector<QoxOutputGroup*> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->GetDisplayInfo().active, 0);
    EXPECT_FALSE(groups[0]->HasDefaultSurface());
    struct Case {
        QPoint centre; // the display is 1400 x 1000 at 0, 0, its edges counted in
        int active;
    };
    // The far edges count as part of the display: a centre at x = 1400 still keeps the group off,
    // while 1401 turns it on. The last two cases bring the window back, so the group has to switch
    // off again too.
    for (const Case& c : {Case{{1400, 500}, 0}, Case{{1401, 500}, 1}, Case{{700, 1000}, 0}, Case{{700, 1001}, 1},
                          Case{{0, 0}, 0}, Case{{700, 500}, 0}}) {
        SCOPED_TRACE(testing::Message() << c.centre.x() << "," << c.centre.y());
        const QRect client = window.geometry();
        const QPoint centre((client.left() + client.right()) / 2, (client.top() + client.bottom()) / 2);
        // move() places the frame while geometry() describes the inside of the window. Adding the
        // difference between the two centres works for both, as the frame's width drops out.
        window.move(window.pos() + c.centre - centre);
        const QRect moved = window.geometry();
        // Makes sure that the window really arrived there before the result is judged.
        ASSERT_EQ(QPoint((moved.left() + moved.right()) / 2, (moved.top() + moved.bottom()) / 2), c.centre);
        core_->ActivateAllOutputGroupsExceptGUIOne();
        EXPECT_EQ(groups[0]->GetDisplayInfo().active, c.active);
    }
}

// The window's frame goes to the cursor, or to the display's edge when the
// cursor lies within 100 pixels of the far edge; never onto a display that
// shows the mapping full-screen. Asked from the window's own command.
TEST_F(ApplicationStartTest, MoveToCursorPositionPlacesTheWindowByTheCursor)
{
    ASSERT_TRUE(Start());
    QoxMainWindow& window = *core_->GetMainWindow();
    auto* relocate = window.findChild<QAction*>(QStringLiteral("actionRelocate_Window"));
    ASSERT_NE(relocate, nullptr);
    QoxOutputGroup& group = *Groups().front();
    struct Case {
        QPoint cursor;
        bool fullScreen;
        QPoint frame;
    };
    const QPoint start(40, 30);
    // The display is 1400 x 1000, so the limits are x = 1300 and y = 900, each axis for itself. A
    // cursor at 1300, 899 gives the frame 0, 899: x falls back to the edge and y still follows the
    // cursor. In the last case the group is shown full screen and the window stays at its start.
    for (const Case& c : {Case{{1299, 899}, false, {1299, 899}}, Case{{1300, 899}, false, {0, 899}},
                          Case{{1299, 900}, false, {1299, 0}}, Case{{700, 20}, false, {700, 20}},
                          Case{{700, 20}, true, start}}) {
        SCOPED_TRACE(testing::Message() << c.cursor.x() << "," << c.cursor.y() << (c.fullScreen ? " full screen" : ""));
        group.SetEnable(c.fullScreen, false);
        window.move(start);
        // The X server answers moves later, so the test waits for the position to arrive; the
        // cursor's new place is awaited in the same way.
        ASSERT_TRUE(TestApplication::ProcessUntil([&] { return window.frameGeometry().topLeft() == start; }));
        QCursor::setPos(c.cursor);
        ASSERT_TRUE(TestApplication::ProcessUntil([&] { return QCursor::pos() == c.cursor; }));
        const QSize size = window.size();
        relocate->trigger();
        EXPECT_EQ(window.frameGeometry().topLeft(), c.frame);
        EXPECT_EQ(window.size(), size);
    }
}

// The main window's own boxes and file choosers go through the
// application's prompts, so they are answered like those of the start.
TEST_F(ApplicationStartTest, TheMainWindowsBoxesAndChoosersGoThroughThePrompts)
{
    ASSERT_TRUE(Start());
    QoxMainWindow& window = *core_->GetMainWindow();
    // Finds a menu action by its object name. The lambda returns a value, so it can use EXPECT but
    // not ASSERT, and a missing name is reported together with the name.
    auto action = [&window](const char* name) {
        auto* found = window.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    QoxOutputManager& manager = *core_->GetOutputManager();
    QoxOutputGroup& group = *Groups().front();
    // A surface with a name of its own serves as the marker: it is still there after the cancel
    // and gone once the new mapping is confirmed.
    QoxVirtualScreenOutput* added =
        group.GetVirtualScreenOutput(manager.CreateNewVirtualScreen(group.GetId(), VIRTSCREEN_GEOMETRY_RECTANGLE));
    ASSERT_NE(added, nullptr);
    added->SetName("Kept until a new mapping", false);
    const auto kept = [this] {
        const std::vector<std::string> names = SurfaceNames();
        return std::find(names.begin(), names.end(), "Kept until a new mapping") != names.end();
    };

    prompts_.answers = {1}; // "Cancel"
    action("actionNewMapping")->trigger();
    ASSERT_EQ(prompts_.Titles(), QStringList{"New Mapping"});
    EXPECT_EQ(prompts_.boxes.back().text, QStringLiteral("Please note that all your changes will be lost."));
    EXPECT_TRUE(kept());
    prompts_.answers = {0}; // "OK"
    action("actionNewMapping")->trigger();
    EXPECT_FALSE(kept());

    prompts_.boxes.clear();
    // No files are queued, so both choosers are cancelled. That has to end the command quietly,
    // without a failure box.
    action("actionImportMapping")->trigger();
    action("actionExportMapping")->trigger();
    EXPECT_EQ(prompts_.choosers,
              (QStringList{"Open File Mapping files (*.qoxp)", "Save File Mapping files (*.qoxp)"}));
    EXPECT_TRUE(prompts_.boxes.empty());

    // A file that is no archive: the import's failure box.
    const fs::path notAnArchive = root_.path() / "not an archive.qoxp";
    ASSERT_TRUE(ZelTest::WriteFileBytes(notAnArchive, "plain text"));
    prompts_.files = {QString::fromStdString(notAnArchive.string())};
    action("actionImportMapping")->trigger();
    ASSERT_EQ(prompts_.boxes.size(), 1u);
    EXPECT_EQ(prompts_.boxes.back().text, QStringLiteral("Error : the mapping could not be loaded"));
}

namespace {

// The class whose method a callback calls, as "ObservableCallback<Class>";
// the two surface inspectors share a base and are told apart by owner.
std::string Describe(const __ObservableCallBackExecutable* callback, const QoxMainWindow* window)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*callback).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name != nullptr ? name : typeid(*callback).name();
    // The demangled name was allocated with malloc and belongs to the caller. It is copied into
    // the text first; free accepts null if the demangling failed.
    std::free(name);
    using Inspector = ObservableCallback<QoxVirtualScreenInspectorController>;
    // Two inspectors register under the same class name, so the owner decides which suffix is
    // added. Without a window there is nothing to compare with, and the text stays without a
    // suffix.
    if (const auto* inspector = dynamic_cast<const Inspector*>(callback); inspector != nullptr && window != nullptr) {
        if (inspector->GetOwner() == window->GetSurfaceOutputInspectorController())
            text += " surface output";
        else if (inspector->GetOwner() == window->GetSamplingInspectorController())
            text += " sampling";
    }
    return text;
}

// Keeps the order of the observable's own list, which the selection test compares entry by entry.
std::vector<std::string> Describe(const Observable& observable, const QoxMainWindow* window)
{
    std::vector<std::string> names;
    for (const __ObservableCallBackExecutable* callback : observable.GetCallbacks())
        names.push_back(Describe(callback, window));
    return names;
}

// Every observable of the model, the pools and the engine that outlives the
// main window.
std::vector<Observable*> LongLivedObservables(QoxApplicationCore& core)
{
    QoxOutputManager& manager = *core.GetOutputManager();
    std::vector<Observable*> all = {&manager.GetGroupManagementNotifier(), &manager.GetGeneralOptionsNotifier(),
                                    &manager.GetGPULayoutNotifier(), &core.GetInputSourcePool()->GetNotifier(),
                                    &core.GetMaskSourcePool()->GetNotifier(), &core.GetEngineAdapter()->GetNotifier(),
                                    &core.GetApplicationNotifier()};
    if (QoxCanvas* canvas = manager.GetCanvas())
        all.push_back(&canvas->GetNotifier());
    // Collects the three notifiers that the output, sampling and geometric correction editors have
    // in common; their own ones are added beside each call.
    const auto editor = [&all](QoxEditor& e) {
        all.insert(all.end(), {&e.GetViewNotifier(), &e.GetRubberBandNotifier(), &e.GetEditorSpaceNotifier()});
    };
    if (QoxOutputEditor* output = manager.GetOutputEditor()) {
        editor(*output);
        all.insert(all.end(), {&output->GetOutputEditorNotifier(), &output->GetOutputMousePosNotifier()});
    }
    if (QoxSamplingEditor* sampling = manager.GetSamplingEditor()) {
        editor(*sampling);
        all.push_back(&sampling->GetSamplingEditorNotifier());
    }
    if (QoxGeometricCorrectionEditor* correction = manager.GetGeometricCorrectionEditor()) {
        editor(*correction);
        all.push_back(&correction->GetGeometricCorrectionEditorNotifier());
    }
    for (auto it = manager.GetOutputGroupIteratorBegin(); it != manager.GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup& group = *it->second;
        all.insert(all.end(), {&group.GetDescriptionNotifier(), &group.GetPropertyNotifier(),
                               &group.GetVSManagementNotifier(), &group.GetOutputManagementNotifier(),
                               &group.GetGroupDisplaySettingsNotifier(), &group.GetGridNotifier()});
        for (auto output = group.GetOutputIteratorBegin(); output != group.GetOutputIteratorEnd(); ++output)
            all.push_back(&output->second->GetDisplaySettingsNotifier());
    }
    return all;
}

} // namespace

TEST_F(ApplicationStartTest, ASelectionReachesThePanelsInTheirSetUpOrderThenTheWindowThenTheEngine)
{
    ASSERT_TRUE(Start());
    const std::vector<std::string> expected = {
        "ObservableCallback<QoxDisplaySelectionWidget>",
        "ObservableCallback<QoxSelectionController>",
        "ObservableCallback<QoxIdentifierDisplayPanel>",
        "ObservableCallback<QoxOutputInspectorController>",
        "ObservableCallback<QoxOutputTreeController>",
        "ObservableCallback<QoxCanvasInspectorController>",
        "ObservableCallback<QoxVirtualScreenInspectorController> surface output",
        "ObservableCallback<QoxVirtualScreenInspectorController> sampling",
        "ObservableCallback<QoxMainWindow>",
        "ObservableCallback<EngineAdapterMessageGlue>",
    };
    // Comparing vectors checks order and number as well as the names, so a panel that registers
    // earlier, later or twice fails here.
    EXPECT_EQ(Describe(core_->GetSelectionController()->GetSelectionNotifier(), core_->GetMainWindow()), expected);
}

TEST_F(ApplicationStartTest, TheClosedMainWindowLeavesNoCallbackOnTheModelThatThenStillNotifies)
{
    ASSERT_TRUE(Start());
    QoxOutputManager& manager = *core_->GetOutputManager();
    // Adds a group while the window is open, so callbacks put on a group after the panels were set
    // up are covered too.
    manager.CreateOutputGroup(false);
    const std::vector<Observable*> observables = LongLivedObservables(*core_);
    // Gathers the names as a set: how often a class is registered does not matter here, only
    // whether it is still there at all.
    const auto names = [&observables](const QoxMainWindow* window) {
        std::set<std::string> all;
        for (const Observable* observable : observables)
            for (const std::string& name : Describe(*observable, window))
                all.insert(name);
        return all;
    };
    const std::set<std::string> open = names(core_->GetMainWindow());
    // The panels did register: the check below is not an empty one.
    EXPECT_TRUE(open.contains("ObservableCallback<QoxMainWindow>"));
    EXPECT_TRUE(open.contains("ObservableCallback<QoxOutputTree>"));
    EXPECT_TRUE(open.contains("ObservableCallback<QoxOutputEditorController>"));

    core_->CloseMainWindow();
    ASSERT_EQ(core_->GetMainWindow(), nullptr);
    // Only the objects that outlive the window stay: the model's own editors
    // and the process link.
    const std::set<std::string> kept = {"ObservableCallback<IPCManager>", "ObservableCallback<QoxEditor>"};
    for (const std::string& name : names(nullptr))
        EXPECT_TRUE(kept.contains(name)) << name << " is still registered";

    // A callback left behind would run on a destroyed panel here.
    manager.SetForceToBlack(true);
    manager.SetCheckerOverlay(true);
    manager.CreateOutputGroup(false);
    manager.RegenerateGPULayout(true);
    // Comes last because the collected pointers lead into the groups that are destroyed here.
    manager.DestroyAllGroups();
}

namespace {

// The rows of the window's output tree, each as its kind ('G', 'O' or 'S')
// and whether it shows: expanded under shown parents and not hidden.
std::string ShownRows(const QTreeWidget& tree)
{
    std::string rows;
    // The iterator takes a tree that is not const; the cast is only for its sake, as the rows are
    // just read.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it != nullptr; ++it) {
        const auto* row = dynamic_cast<const QoxItemWidget*>(*it);
        if (row == nullptr || row->isHidden())
            continue;
        // A row under a collapsed parent is not hidden itself, so all its ancestors have to be
        // asked.
        bool shown = true;
        for (const QTreeWidgetItem* parent = row->parent(); parent != nullptr; parent = parent->parent())
            shown = shown && parent->isExpanded() && !parent->isHidden();
        // The row's type is the index into the letters: 0 for a group, 1 for an output, 2 for a
        // surface.
        if (shown)
            rows += "GOS"[row->GetType()];
    }
    return rows;
}

} // namespace

TEST_F(ApplicationStartTest, TheTreeButtonsCollapseAndExpandEveryRowAndShowAllOutputsShowsLoneOutputs)
{
    ASSERT_TRUE(Start());
    QoxMainWindow& window = *core_->GetMainWindow();
    Ui_QoxMainWindow& form = *window.GetForm();
    QoxOutputGroup& group = *Groups().front();
    ASSERT_EQ(group.GetOutputCount(), 1);
    core_->GetOutputManager()->CreateNewVirtualScreen(group.GetId(), VIRTSCREEN_GEOMETRY_RECTANGLE);
    // The state before any button is used; expanding again and switching the option off must both
    // lead back to it exactly.
    const std::string expanded = ShownRows(*form.OutputTree);
    ASSERT_NE(expanded.find('S'), std::string::npos) << expanded;
    EXPECT_EQ(expanded.find('O'), std::string::npos) << "a group of one output hides its output row";

    form.collapseTreeButton->click();
    // Collapsed, the tree shows its group rows and nothing below them: one 'G' for each group.
    EXPECT_EQ(ShownRows(*form.OutputTree), std::string(Groups().size(), 'G'));
    form.expandTreeButton->click();
    EXPECT_EQ(ShownRows(*form.OutputTree), expanded);

    form.actionShowAllOutputs->setChecked(true);
    EXPECT_NE(ShownRows(*form.OutputTree).find('O'), std::string::npos) << ShownRows(*form.OutputTree);
    form.actionShowAllOutputs->setChecked(false);
    EXPECT_EQ(ShownRows(*form.OutputTree), expanded);
}

TEST_F(ApplicationStartTest, ANewMappingSelectsItsFirstGroup)
{
    ASSERT_TRUE(Start());
    QoxMainWindow& window = *core_->GetMainWindow();
    Ui_QoxMainWindow& form = *window.GetForm();
    // Starts with no current row, so the row found at the end must have been selected by the new
    // mapping.
    form.OutputTree->ClearSelection();
    ASSERT_EQ(form.OutputTree->currentItem(), nullptr);
    prompts_.answers = {0}; // "OK"
    window.findChild<QAction*>(QStringLiteral("actionNewMapping"))->trigger();
    ASSERT_FALSE(Groups().empty());
    const auto* current = dynamic_cast<const QoxItemWidget*>(form.OutputTree->currentItem());
    ASSERT_NE(current, nullptr) << "nothing is selected after a new mapping";
    EXPECT_EQ(current->GetType(), 0);
    EXPECT_EQ(current, form.OutputTree->topLevelItem(0));
    // The window's notion of the current group has to agree with the tree, as later commands work
    // from it.
    EXPECT_EQ(window.GetCurrentGroupID(), current->GetId());
}

TEST_F(ApplicationStartTest, AnOutputRowAndItsGroupRowFollowTheOutputsDisplay)
{
    ASSERT_TRUE(Start());
    Ui_QoxMainWindow& form = *core_->GetMainWindow()->GetForm();
    // A group with one output hides that output's row by default; the option brings it into view
    // for this test.
    form.actionShowAllOutputs->setChecked(true);
    QoxOutputGroup& group = *Groups().front();
    QoxOutput& output = *group.GetOutputIteratorBegin()->second;
    ASSERT_TRUE(output.IsConnected());
    auto* groupRow = dynamic_cast<QoxItemWidget*>(form.OutputTree->topLevelItem(0));
    ASSERT_NE(groupRow, nullptr);
    ASSERT_GT(groupRow->childCount(), 0);
    QTreeWidgetItem* outputRow = nullptr;
    for (int i = 0; i < groupRow->childCount(); ++i)
        if (dynamic_cast<QoxItemWidget*>(groupRow->child(i))->GetType() == 1)
            outputRow = groupRow->child(i);
    ASSERT_NE(outputRow, nullptr);
    // The rows carry the display's state as data in column 0, so it can be read without looking at
    // how they are drawn.
    const auto connected = [](const QTreeWidgetItem* row) { return row->data(0, QoxItemWidget::kConnectedRole).toBool(); };
    EXPECT_TRUE(connected(outputRow));
    EXPECT_TRUE(connected(groupRow));

    // The display goes, then comes back.
    const uint32_t adapter = output.GetAdapterIndex();
    const uint32_t index = output.GetOutputIndex();
    GPU::GPUAdapterOutput* display = output.GetGPUAdapterOutput();
    output.SetGPUAdapterOutput(nullptr, 0, 0);
    EXPECT_FALSE(connected(outputRow));
    // The group has this one output, so its own row changes together with the output's row.
    EXPECT_FALSE(connected(groupRow));
    output.SetGPUAdapterOutput(display, adapter, index);
    EXPECT_TRUE(connected(outputRow));
    EXPECT_TRUE(connected(groupRow));
}

TEST_F(ApplicationStartTest, EveryWindowTheMenusOpenShowsAllItsTextAtItsDefaultAndMinimumSize)
{
    ASSERT_TRUE(Start());
    QoxMainWindow& window = *core_->GetMainWindow();
    // The findings are collected from all windows and reported together at the end, so one bad
    // window does not hide the others.
    std::vector<std::string> problems = ZelTest::QtWindowFit::AtBothSizes(window, "mirovane-main-window");
    // A surface picked in the tree: its inspectors show beside the views.
    core_->GetOutputManager()->CreateNewVirtualScreen(Groups().front()->GetId(), VIRTSCREEN_GEOMETRY_RECTANGLE);
    QTreeWidget& tree = *window.GetForm()->OutputTree;
    const QoxItemWidget* surface = nullptr;
    // The loop ends at the first surface row; type 2 marks a surface.
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr && surface == nullptr; ++it) {
        const auto* row = dynamic_cast<const QoxItemWidget*>(*it);
        if (row != nullptr && row->GetType() == 2)
            surface = row;
    }
    ASSERT_NE(surface, nullptr);
    // Making the row current goes through the tree's own selection, so the inspectors appear as
    // they do for a user.
    tree.setCurrentItem(const_cast<QoxItemWidget*>(surface));
    for (const std::string& problem : ZelTest::QtWindowFit::AtBothSizes(window, "mirovane-main-window-surface-picked"))
        problems.push_back(problem + " (a surface picked)");
    // The toolkit's own boxes from here on, so that the questions show too.
    core_->SetPrompts(nullptr);
    ZelTest::QtWindowFit::Openers openers;
    for (const char* name : {"action_Preferences", "actionAbout", "actionNewMapping"}) {
        auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        // The openers are kept for later, so each captures its own action pointer by value.
        openers.emplace_back(name, [action] { action->trigger(); });
    }
    const fs::path sources = fs::path(ZEL_TEST_DATA_DIR).parent_path().parent_path() / "Sources";
    // The actions are run from here one after another, with the source folder given along, and the
    // problems join those of the main window.
    for (const std::string& problem : ZelTest::QtWindowFit::EveryDialog(openers, sources, "mirovane-"))
        problems.push_back(problem);
    EXPECT_TRUE(problems.empty()) << ZelTest::QtWindowFit::Lines(problems);
}
