#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "File/ZelFileName.h"
#include "Model/Preferences.h"
#include "Model/TextLibrary.h"
#include "System/ZelWxFileName.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "OpenerStandIn.h"
#include "UI/XevTextDialog.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/SmallFileSystem.h"

namespace {

namespace fs = std::filesystem;

// The program's text dialog from its layout, over a library root of the
// test's own, driven by real clicks; the file dialog hands over the file
// the test chose, and "xdg-open" is a stand-in on PATH that records what it
// was given.
class TextDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(wxXmlResource::Get()->Load(wxString((fs::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc").string())));
        System::Install(std::make_shared<LinuxSystem>());
        opener_.emplace(dir_.path());
    }

    void TearDown() override
    {
        DestroyWindows();
        delete TextLibrary::Existing();
        delete Preferences::Existing();
        System::Release();
        opener_.reset();
        wxXmlResource::Get()->Unload(wxString((fs::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc").string()));
        WidgetTest::TearDown();
    }

    // Entry 7 holds "old.txt", whose copy lies in the lyrics folder.
    void UseRoot(const fs::path& root)
    {
        root_ = root;
        fs::create_directories(root_ / "Lyrics");
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = Zel::WidePath(root_);
        Preferences::Instance()->SetSettings(record);
        Write(root_ / "Lyrics" / "007_old.txt", "old words");
        TextLibrary::Instance()->SetText(7, L"old.txt");
    }

    void OpenDialog()
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "texts", wxPoint(0, 0), wxSize(300, 200)); // the toolkit owns it
        frame_->Show();
        dialog_ = new XevTextDialog(); // a child of the frame once loaded
        ASSERT_TRUE(wxXmlResource::Get()->LoadDialog(dialog_, frame_, "ID_TEXT_DIALOG"));
        ASSERT_TRUE(dialog_->Init());
        dialog_->SetFileChooser([this](wxWindow*, std::wstring& path) {
            path = Zel::WidePath(chosen_);
            return true;
        });
        dialog_->Show();
        dialog_->Raise();
        Settle();
    }

    void ClickButton(int id)
    {
        wxWindow* button = dialog_->FindWindow(id);
        ASSERT_NE(button, nullptr);
        input_.MoveTo(*button, wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
        input_.Simulator().MouseClick();
        Settle();
    }

    // The dialog shown modal as the main window shows it, and OK clicked.
    int ClickOkShownModal()
    {
        dialog_->Hide();
        wxTheApp->CallAfter([this] {
            wxWindow* ok = dialog_->FindWindow(wxID_OK);
            input_.MoveTo(*ok, wxPoint(ok->GetClientSize().x / 2, ok->GetClientSize().y / 2));
            input_.Simulator().MouseClick();
        });
        return dialog_->ShowModal();
    }

    static void Write(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(ZelTest::WriteFileBytes(file, bytes));
    }

    std::string TakeRecord() { return opener_->Take(); }

    fs::path root_;
    fs::path chosen_;
    std::optional<OpenerStandIn> opener_;
    wxFrame* frame_ = nullptr;
    XevTextDialog* dialog_ = nullptr;
    WidgetInput input_;
};

TEST_F(TextDialogTest, AnImportTakesTheEntrysNumberAndRemovesTheOldCopyAfterwards)
{
    UseRoot(dir_.path() / "Library");
    chosen_ = dir_.path() / "songs" / "chorus.srt";
    Write(chosen_, "1\n00:00:01,000 --> 00:00:02,000\nla\n");
    OpenDialog();
    const auto* label = dynamic_cast<wxStaticText*>(dialog_->GetField(7)->GetPrevSibling());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), " 007 ");
    EXPECT_TRUE(dialog_->GetEditButton(7)->IsEnabled());
    EXPECT_FALSE(dialog_->GetEditButton(8)->IsEnabled());

    ClickButton(7 + XevTextDialog::kBrowseIdBase);
    EXPECT_EQ(dialog_->GetField(7)->GetValue(), "chorus.srt");
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "Lyrics" / "007_chorus.srt"), ZelTest::ReadFileBytes(chosen_));
    EXPECT_FALSE(fs::exists(root_ / "Lyrics" / "007_old.txt"));
    EXPECT_TRUE(dialog_->GetEditButton(7)->IsEnabled());
    EXPECT_EQ(dialog_->GetField(7)->GetToolTipText(), (root_ / "Lyrics" / "007_chorus.srt").string());
    // Nothing is left of the copy's way in.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "Lyrics"), fs::directory_iterator()), 1);

    // Edit hands the stored file to the system's opener as one argument.
    ClickButton(7 + XevTextDialog::kEditIdBase);
    ASSERT_TRUE(PumpUntil([&] { return opener_->Opened(); }));
    EXPECT_EQ(TakeRecord(), std::string("xdg-open") + '\0' + (root_ / "Lyrics" / "007_chorus.srt").string() + '\0');
}

TEST_F(TextDialogTest, AFieldThatLeadsOutOfTheLyricsFolderNeverTouchesAFile)
{
    UseRoot(dir_.path() / "a" / "Library");
    Write(dir_.path() / "x.txt", "outside");
    Write(root_ / "Lyrics" / "007_x.txt", "inside");
    TextLibrary::Instance()->SetText(7, L"../../x.txt");
    chosen_ = dir_.path() / "songs" / "new.txt";
    Write(chosen_, "new");
    OpenDialog();
    EXPECT_FALSE(dialog_->GetEditButton(7)->IsEnabled());
    dialog_->GetEditButton(7)->Enable();
    ClickButton(7 + XevTextDialog::kEditIdBase);
    Settle();
    EXPECT_EQ(TakeRecord(), "");
    ClickButton(7 + XevTextDialog::kBrowseIdBase);
    EXPECT_EQ(dialog_->GetField(7)->GetValue(), "new.txt");
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "x.txt"), "outside");
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "Lyrics" / "007_x.txt"), "inside");
}

TEST_F(TextDialogTest, ACopyThatDoesNotFitKeepsTheFieldAndTheOldFile)
{
    ZEL_TEST_ON_SMALL_FILE_SYSTEM(folder, 64);
    UseRoot(folder / "Library");
    chosen_ = dir_.path() / "songs" / "long.txt";
    Write(chosen_, std::string(512 * 1024, 'a'));
    OpenDialog();
    ClickButton(7 + XevTextDialog::kBrowseIdBase);
    EXPECT_EQ(dialog_->GetField(7)->GetValue(), "old.txt");
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "Lyrics" / "007_old.txt"), "old words");
    EXPECT_FALSE(fs::exists(root_ / "Lyrics" / "007_long.txt"));
    EXPECT_NE(log_->Text().find("Failed to copy file"), std::string::npos);
}

// A lyrics file chosen under a name with an accent or with a byte outside
// UTF-8, into a library of such a name: the field shows the name as the
// file system holds it, Edit opens the copy, OK saves it, and the library
// read again names the same copy. Opened again, the dialog shows it the
// same way and OK keeps it.
class TextDialogNameTest : public TextDialogTest, public testing::WithParamInterface<const char*> {};

TEST_P(TextDialogNameTest, AFileOfAnyNameIsShownOpenedAndSavedAsTheFileSystemHoldsIt)
{
    const std::string name = GetParam();
    UseRoot(dir_.path() / name / "Library");
    chosen_ = dir_.path() / "songs" / name / (name + ".txt");
    Write(chosen_, "la la " + name);
    OpenDialog();
    ClickButton(3 + XevTextDialog::kBrowseIdBase);
    const std::wstring entry = Zel::WideFileName(name + ".txt");
    const fs::path stored = root_ / "Lyrics" / ("003_" + name + ".txt");
    // Shown as the file system holds it, a byte outside UTF-8 as U+FFFD.
    EXPECT_EQ(Zel::WideFromWx(dialog_->GetField(3)->GetValue()), Zel::ShownFileName(entry));
    EXPECT_EQ(ZelTest::ReadFileBytes(stored), "la la " + name);
    EXPECT_EQ(Zel::WideFromWx(dialog_->GetField(3)->GetToolTipText()), Zel::ShownFileName(Zel::WidePath(stored)));
    ClickButton(3 + XevTextDialog::kEditIdBase);
    ASSERT_TRUE(PumpUntil([&] { return opener_->Opened(); }));
    EXPECT_EQ(TakeRecord(), std::string("xdg-open") + '\0' + stored.string() + '\0');

    EXPECT_EQ(ClickOkShownModal(), wxID_OK);
    delete TextLibrary::Existing();
    TextLibrary* reloaded = TextLibrary::Instance();
    reloaded->Load();
    EXPECT_EQ(reloaded->GetText(3), entry);
    EXPECT_EQ(Zel::FileSystemPath(reloaded->GetEntryLabel(3)), stored);

    DestroyWindows();
    OpenDialog();
    EXPECT_EQ(Zel::WideFromWx(dialog_->GetField(3)->GetValue()), Zel::ShownFileName(entry));
    EXPECT_TRUE(dialog_->GetEditButton(3)->IsEnabled());
    EXPECT_EQ(ClickOkShownModal(), wxID_OK);
    EXPECT_EQ(TextLibrary::Instance()->GetText(3), entry);
}

INSTANTIATE_TEST_SUITE_P(Names, TextDialogNameTest, testing::Values("chanson-\xC3\xA9", "chanson-\xE9"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("Accent") : std::string("ByteOutsideUtf8");
                         });

TEST_F(TextDialogTest, OKStoresEveryFieldAndSavesTheLibrary)
{
    UseRoot(dir_.path() / "Library");
    OpenDialog();
    dialog_->GetField(3)->SetValue("Third line");
    EXPECT_EQ(ClickOkShownModal(), wxID_OK);
    delete TextLibrary::Existing();
    TextLibrary* reloaded = TextLibrary::Instance();
    reloaded->Load();
    EXPECT_EQ(reloaded->GetText(3), L"Third line");
    EXPECT_EQ(reloaded->GetText(7), L"old.txt");
    EXPECT_TRUE(fs::exists(root_ / "TextLibrary.xml"));
}

} // namespace
