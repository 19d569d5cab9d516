/*
 * Drives the library dialog and the media hub bridge through real widgets, over a library of small
 * files in a directory of the test's own, and checks cell labels, recorded calls and the files on
 * disk. The base fixture installs the services, a scripted message box and a recording show
 * control before it loads the library; the bridge fixture then starts a hub on a loopback port.
 * The dialog's commands change folders on a thread of their own, and the cells follow once the
 * dialog is polled. A test therefore has to poll or pump after a command before it reads a label.
 * Hub requests work alike: they are sent from another thread and answered while the test's thread
 * pumps its events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/xrc/xmlres.h>

#include "Application/DepotryServer.h"
#include "Application/LibraryShowControl.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Depotry/DepotryHTTPServer.h"
#include "Depotry/DepotryPushChannel.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/Camera/DeckLinkAPI.h"
#include "Services/VisualSources/Camera/DeckLinkCamera.h"
#include "File/ZelFileName.h"
#include "Generators/GeneratorLibrary.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/Layer.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/SysThreadExecuter.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "TestVisualSource.h"
#include "UI/DnD/XevDragAndDrop.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevFrame.h"
#include "UI/XevMessageBoxService.h"
#include "UIBase/Commands/LongCommand.h"
#include "UIBase/Widgets/XevMediaFilesItem.h"
#include "UIBase/Widgets/XevMediaFilesPanel.h"
#include "UIBase/Widgets/XevMediaFoldersPanel.h"
#include "UIBase/Widgets/ZelProgressWheel.h"
#include "MediaLibraryFixture.h"
#include "RecordingMessageBox.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/ListedCameras.h"
#include "ZelTest/NulStreamReader.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/XPointer.h"

namespace {

namespace fs = std::filesystem;

// Notes what the library's changes stop and start, in order.
class RecordingShowControl final : public LibraryShowControl {
public:
    // Each override does nothing but append a phrase. Tests compare the whole vector, so an extra
    // call, a lost one or a changed order all fail.
    void StopEngine() override { calls.push_back("stop engine"); }
    void StartEngine() override { calls.push_back("start engine"); }
    void StopShowControl() override { calls.push_back("stop show control"); }
    void StartShowControl() override { calls.push_back("start show control"); }
    void StopHub() override { calls.push_back("stop hub"); }
    // The name becomes part of the phrase, so a test also sees which name the hub was started
    // with: "start hub Stage Left" for the name that SetRoot stores.
    void StartHub(const std::string& name) override { calls.push_back("start hub " + name); }
    void SaveCueLists() override { calls.push_back("save cue lists"); }
    void ClearLayers() override { calls.push_back("clear layers"); }
    void ReloadSimpleModeShow() override { calls.push_back("reload simple-mode show"); }

    // Grows until a test clears it, so a test with several steps clears it before each step that
    // it compares.
    std::vector<std::string> calls;
};

// Gives the item texts without mnemonics and accelerators. A null menu yields an empty list, the
// same as a menu without items; where the difference matters, tests compare the menu itself with
// nullptr.
std::vector<std::string> Labels(wxMenu* menu)
{
    std::vector<std::string> labels;
    if (menu != nullptr) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            labels.push_back(item->GetItemLabelText().ToStdString());
        }
    }
    return labels;
}

// The library dialog as the program makes it, over a library with a file
// folder "012_Clips" holding "012_clip.mov" and "003_a.png".
class LibraryDialogTest : public WidgetTest {
protected:
    // The order matters: the services and files are in place and the root is set before the
    // library loads, since loading reads the folders of the root and makes their visuals through
    // the installed handlers.
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip in the base fixture does not leave this function by itself. Without this return
        // the widgets' resources would be loaded although the test is not going to run.
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(wxXmlResource::Get()->Load(Resources()));
        // An earlier test of the process destroyed the camera handler.
        CameraHandler::AllowAnotherLife();
        SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
        MemoryManagedSourceService::Install(std::make_shared<MemoryManagedSourceService>());
        auto visuals = std::make_shared<VisualSourceService>();
        // Gives the service a handler for the test's files, whose contents are plain text and no
        // real pictures or movies.
        visuals->AddHandler(std::make_unique<TestVisualHandler>());
        VisualSourceService::Install(visuals);
        // The files exist before Load, so the tests find them in the slots that their names give:
        // "012_clip.mov" in slot 12 and "003_a.png" in slot 3 of folder 12.
        Touch(root_ / "012_Clips" / "012_clip.mov");
        Touch(root_ / "012_Clips" / "003_a.png");
        Touch(root_ / "005_Loops" / "001_b.png");
        SetRoot(root_);
        // The fixture keeps its own share of the message box and of the show control below, so a
        // test can script answers and read the recorded calls while the program uses the same
        // objects.
        XevMessageBoxService::Install(messages_);
        LibraryShowControl::Install(show_);
        Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
        ASSERT_TRUE(Library().Load());
    }

    // Takes down in the reverse sense of SetUp. The windows go first, since the cells hand out
    // folders and visuals of the library; the services go after the library that was loaded
    // through them.
    void TearDown() override
    {
        if (!IsSkipped()) {
            DestroyWindows();
            Zel::Singleton<MediaLibrary>::instance_.reset();
            // Deleting a null pointer has no effect, so a test needs no bookkeeping about whether
            // this object was ever made.
            delete GeneratorLibrary::Existing();
            delete CameraHandler::Existing();
            LibraryShowControl::Release();
            XevMessageBoxService::Release();
            MemoryManagedSourceService::Release();
            VisualSourceService::Release();
            SysThreadExecuter::Release();
            wxXmlResource::Get()->Unload(Resources());
        }
        WidgetTest::TearDown();
    }

    static wxString Resources() { return wxString(ZEL_PRAVION_RESOURCES_DIR) + "/resources.xrc"; }
    static MediaLibrary& Library() { return *Zel::Singleton<MediaLibrary>::instance_; }

    // Reads the whole record, changes two fields and writes it back, so the other preferences keep
    // their values. The node name set here is the one expected in "start hub Stage Left".
    static void SetRoot(const fs::path& root)
    {
        Preferences::Record settings = Preferences::Instance()->GetSettings();
        settings.libraryRootFolder = root.wstring();
        settings.artNetNodeName = L"Stage Left";
        Preferences::Instance()->SetSettings(settings);
    }

    // Writes the file's own path as its content. Files at different paths thus differ in their
    // bytes, and a comparison after an import proves that the right file was copied.
    static fs::path Touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        // A non-fatal check, since the fatal ones can only be used in functions that return void.
        EXPECT_TRUE(ZelTest::WriteFileBytes(file, file.string()));
        return file;
    }

    // Asks the application for the dialog rather than making one, so the tests work on the same
    // object that the menu opens. After a failed check the caller receives null.
    LibraryManagementDlg* Dialog()
    {
        LibraryManagementDlg* dialog = XevApplication::GetInstance()->GetLibraryManagementDialog();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Shows folder 12 and waits until the grid has drawn.
    LibraryManagementDlg* ShowClips()
    {
        LibraryManagementDlg* dialog = Dialog();
        dialog->Show();
        dialog->GetFoldersPanel()->Select(12, false);
        Settle();
        return dialog;
    }

    // Runs the dialog's polls until no command is running or waiting.
    static bool PollUntilIdle(LibraryManagementDlg* dialog)
    {
        // The condition runs the poll itself, so waiting also drives the dialog. Both halves are
        // needed: when one command has ended, the next may still be waiting to start. The result
        // is false if the wait gave up, so callers assert on it.
        return PumpUntil([&] {
            dialog->Poll();
            return !dialog->IsRunningCommand() && dialog->GetWaitingCommandCount() == 0;
        });
    }

    fs::path root_ = dir_.path() / "library";
    // Lies beside the library and not in it. A file made here appears in a slot only after an
    // import or a drop has brought it over.
    fs::path outside_ = dir_.path() / "outside";
    std::shared_ptr<RecordingMessageBox> messages_ = std::make_shared<RecordingMessageBox>();
    std::shared_ptr<RecordingShowControl> show_ = std::make_shared<RecordingShowControl>();
};

TEST_F(LibraryDialogTest, ShowsEveryFolderRowAndTheSlotsOfTheSelectedFolder)
{
    LibraryManagementDlg* dialog = ShowClips();
    ASSERT_NE(dialog, nullptr);
    // Asking again gives the same dialog, so a test may fetch it as often as it likes without
    // losing the state of an earlier call.
    EXPECT_EQ(dialog, XevApplication::GetInstance()->GetLibraryManagementDialog());
    for (int32_t folder = 0; folder < 256; ++folder) {
        ASSERT_NE(dialog->GetFoldersPanel()->GetItem(folder), nullptr) << folder;
    }
    EXPECT_EQ(dialog->GetFoldersPanel()->GetItem(12)->GetFolderName(), L"012_Clips");
    EXPECT_TRUE(dialog->GetFoldersPanel()->GetItem(12)->IsSelected());
    EXPECT_FALSE(dialog->GetFoldersPanel()->GetItem(0)->IsSelected());

    XevMediaFilesPanel* files = dialog->GetFilesPanel();
    EXPECT_EQ(files->GetFolder(), 12);
    // An empty tool tip marks a case with a file: for it the cell must hold a visual, and the tool
    // tip is not compared.
    struct Case {
        int32_t slot;
        std::wstring label;
        std::wstring toolTip;
    };
    // Slot 0 and occupied slots pad their number with zeros, empty ones with blanks: 3 gives "003:
    // a.png", but 7 gives "  7: EMPTY Slot". At 255 there is nothing to pad.
    for (const Case& c : {Case{0, L"000: No Visual", L"No Visual (Background)"},
                          Case{7, L"  7: EMPTY Slot", L"EMPTY Slot"}, Case{12, L"012: clip.mov", L""},
                          Case{3, L"003: a.png", L""}, Case{255, L"255: EMPTY Slot", L"EMPTY Slot"}}) {
        XevMediaFilesItem* item = files->GetItem(c.slot);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetSlotLabel(), c.label) << c.slot;
        EXPECT_EQ(item->GetFolderIndex(), 12);
        if (!c.toolTip.empty()) {
            EXPECT_EQ(item->GetToolTipText(), c.toolTip) << c.slot;
        } else {
            EXPECT_NE(item->GetVisual(), nullptr) << c.slot;
        }
    }
    // Checks nothing: it saves a picture of the dialog when the variable names a folder, and is
    // passed over otherwise.
    if (const char* folder = std::getenv("ZEL_DOCS_SCREENSHOTS")) {
        Screenshot(dialog).SaveFile(wxString(folder) + "/library-dialog.png", wxBITMAP_TYPE_PNG);
    }
}

// Each folder row shows its kind's 34-pixel icon at (4, 4), at its own size
// over the row's background, and the name beside it; the pictures load
// without a complaint in the log.
TEST_F(LibraryDialogTest, EachFolderRowShowsTheIconOfItsKindBesideItsName)
{
    LibraryManagementDlg* dialog = ShowClips();
    ASSERT_NE(dialog, nullptr);
    XevMediaFoldersPanel* folders = dialog->GetFoldersPanel();
    // The rows sit in a scrolled window, so a row far down, such as 255, has to be scrolled into
    // view before the screen can be read.
    auto* scroller = dynamic_cast<wxScrolledWindow*>(folders->GetParent());
    ASSERT_NE(scroller, nullptr);
    struct Case {
        int32_t folder;
        const char* icon;
    };
    // Two plain file folders, one without a directory and one with, then a row for each of the
    // other icons. Failures carry the icon's name through the trace below.
    for (const Case& c : {Case{0, "file-folder-default"}, Case{12, "file-folder-default"},
                          Case{240, "generator-folder"}, Case{241, "input-folder"},
                          Case{242, "audioreactiveflash-folder"}, Case{243, "reserved-folder"},
                          Case{249, "text-folder"}, Case{254, "camera-folder"}, Case{255, "mask-folder"}}) {
        SCOPED_TRACE(c.icon);
        const wxImage icon(wxString(ZEL_PRAVION_RESOURCES_DIR) + "/bitmaps/skin/" + c.icon + ".png", wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(icon.IsOk() && icon.HasAlpha());
        // The pixel loop reads 34 by 34 pixels of this picture, so its size is asserted before
        // anything is read from it.
        ASSERT_EQ(icon.GetSize(), wxSize(34, 34));
        XevMediaFoldersItem* row = folders->GetItem(c.folder);
        ASSERT_NE(row, nullptr);
        // Row 12 begins at pixel 12 * 40 = 480, which is scroll step 12 * 4 = 48.
        scroller->Scroll(0, c.folder * 4); // 40-pixel rows, 10 pixels a step
        wxImage shown;
        // Until the server shows the row's name drawn beside the icon.
        PumpUntil([&] {
            // Refresh marks the row as stale and Update paints it at once. The qualified name
            // picks the toolkit's Update, whatever functions of that name the row's class
            // declares.
            row->Refresh();
            row->wxWindow::Update();
            Settle();
            shown = Screenshot(row);
            // The watched strip starts at x = 40, to the right of the icon, whose last column is 4
            // + 33 = 37. Once something is drawn there, the row has been painted and not just
            // mapped.
            return shown.IsOk() && shown.GetHeight() == 40 &&
                   WidgetInput::IsDrawn(wxRect(row->ClientToScreen(wxPoint(40, 3)), wxSize(60, 14)));
        });
        // The result of the wait is not used, so the picture is checked again here. A width above
        // 40 also keeps the columns read below, up to 37, inside it.
        ASSERT_TRUE(shown.IsOk() && shown.GetHeight() == 40 && shown.GetWidth() > 40);
        // Column 2 lies left of the icon, so this is the bare background, selected or not, that
        // the icon is blended with.
        const wxColour background = PixelAt(shown, 2, 20);
        // Holds the largest difference of any colour channel over the whole icon, so one check per
        // row is enough and its message gives the worst value.
        int worst = 0;
        for (int y = 0; y < 34; ++y) {
            for (int x = 0; x < 34; ++x) {
                // The expected colour is the icon laid over the background by its alpha. An icon
                // value of 200 over a background of 100 at alpha 128 gives about 100.4 + 49.8, and
                // the added 0.5 rounds the sum to 150.
                const double a = icon.GetAlpha(x, y) / 255.0;
                const wxColour seen = PixelAt(shown, 4 + x, 4 + y);
                const int want[3] = {static_cast<int>(icon.GetRed(x, y) * a + background.Red() * (1 - a) + 0.5),
                                     static_cast<int>(icon.GetGreen(x, y) * a + background.Green() * (1 - a) + 0.5),
                                     static_cast<int>(icon.GetBlue(x, y) * a + background.Blue() * (1 - a) + 0.5)};
                worst = std::max({worst, std::abs(seen.Red() - want[0]), std::abs(seen.Green() - want[1]),
                                  std::abs(seen.Blue() - want[2])});
            }
        }
        // Allows a difference of 8 steps out of 255 per channel for rounding and for the screen's
        // colour depth. A scaled or shifted icon would differ by far more at its edges.
        EXPECT_LE(worst, 8) << c.folder;
    }
    // Looks at the log after all the rows have been shown, so a complaint about any of the nine
    // pictures is caught.
    EXPECT_EQ(log_->Text().find("Failed to load image"), std::string::npos);
}

// Slot 0 shows the no-visual picture (a struck-out frame on dark grey) over
// its thumbnail's whole place, an empty slot the plain dark grey of the
// empty-slot picture, as the screen shows them.
TEST_F(LibraryDialogTest, SlotZeroAndAnEmptySlotShowTheirPicturesInTheirCells)
{
    LibraryManagementDlg* dialog = ShowClips();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        int32_t slot;
        bool struckOut;
    };
    for (const Case& c : {Case{0, true}, Case{7, false}}) {
        SCOPED_TRACE(c.slot);
        XevMediaFilesItem* item = dialog->GetFilesPanel()->GetItem(c.slot);
        ASSERT_NE(item, nullptr);
        const wxSize size = item->GetClientSize();
        // The thumbnail's place: the cell less 12 pixels across and 22 down,
        // centred, 5 pixels from the top.
        const wxRect place(6, 5, size.x - 12, size.y - 22);
        wxImage shown;
        // Repaints until the screen really shows something in the thumbnail's place. A picture
        // taken earlier could still show what lay there before the window was painted.
        PumpUntil([&] {
            item->Refresh();
            item->wxWindow::Update();
            Settle();
            shown = Screenshot(item);
            return shown.IsOk() && WidgetInput::IsDrawn(wxRect(item->ClientToScreen(place.GetPosition()), place.GetSize()));
        });
        // GetRight and GetBottom name the last column and row inside the rectangle, which is why
        // the loops below run up to and including them.
        ASSERT_TRUE(shown.IsOk() && shown.GetWidth() >= place.GetRight() && shown.GetHeight() >= place.GetBottom());
        int dark = 0;
        int light = 0;
        for (int y = place.GetTop(); y <= place.GetBottom(); ++y) {
            for (int x = place.GetLeft(); x <= place.GetRight(); ++x) {
                const wxColour seen = PixelAt(shown, x, y);
                const int grey = (seen.Red() + seen.Green() + seen.Blue()) / 3;
                // A grey of 36 to 60 counts as dark and one of 110 or more as light. What lies
                // between, such as softened edges, counts as neither.
                dark += std::abs(grey - 48) <= 12 ? 1 : 0;
                light += grey >= 110 ? 1 : 0;
            }
        }
        // With 68 by 58 pixels that is 3944: at least 3155 of them have to be dark grey, and the
        // struck-out frame needs at least 78 light ones.
        const int all = place.width * place.height;
        EXPECT_GE(dark, all * 8 / 10) << dark << " of " << all << " pixels dark grey";
        if (c.struckOut) {
            EXPECT_GE(light, all / 50) << "no frame drawn: " << light << " light pixels";
        } else {
            // An empty slot must have no light pixel at all; a single one would mean that
            // something is drawn over the plain picture.
            EXPECT_EQ(light, 0);
        }
    }
}

TEST_F(LibraryDialogTest, LabelsDropOnlyASlotPrefixFromNamesLongerThanIt)
{
    struct Case {
        int32_t slot;
        const wchar_t* file;
        std::wstring label;
    };
    // The prefix goes only if something is left after it: "009_x" becomes "x", but "012_" stays
    // whole, since it would leave an empty name. A name without a prefix is shown as it is.
    for (const Case& c : {Case{12, L"012_clip.mov", L"012: clip.mov"}, Case{12, L"012_", L"012: 012_"},
                          Case{9, L"clip.mov", L"009: clip.mov"}, Case{9, L"009_x", L"009: x"}}) {
        // The test makes no file at this path. The label is formed from the path's text and the
        // slot number alone.
        TestVisualSource visual(Path((root_ / "x" / c.file).wstring().c_str(), false), {});
        EXPECT_EQ(XevMediaFilesItem::FormatLabel(c.slot, &visual), c.label) << c.file;
    }
}

TEST_F(LibraryDialogTest, CellsTurnLightGreyWhileBusyAndBlueWhenSelectedAfterwards)
{
    LibraryManagementDlg* dialog = ShowClips();
    XevMediaFilesItem* item = dialog->GetFilesPanel()->GetItem(3);
    dialog->GetFilesPanel()->Select(3);
    // Reads the cell's back buffer and not the screen, so the check does not depend on what the
    // display has already shown. Pixel (1, 1) lies outside the thumbnail's place, which starts at
    // (6, 5).
    const auto corner = [&] { return PixelAt(ImageOf(item->GetBackBuffer()), 1, 1); };
    EXPECT_EQ(corner(), *wxBLUE);
    dialog->ShowBusy();
    EXPECT_TRUE(dialog->GetWheel()->IsAnimating());
    // The colour is awaited, not read once. Each round asks for a repaint and then reads the
    // buffer, until the busy colour has been drawn.
    EXPECT_TRUE(PumpUntil([&] {
        item->Refresh();
        return corner() == *wxLIGHT_GREY;
    }));
    // The busy colour wins over the selection: folder 12 is the selected row and still has to be
    // light grey.
    EXPECT_EQ(PixelAt(ImageOf(dialog->GetFoldersPanel()->GetItem(12)->GetBackBuffer()), 1, 1), *wxLIGHT_GREY);
    dialog->ShowIdle();
    EXPECT_FALSE(dialog->GetWheel()->IsAnimating());
    // The selection outlived the busy state, so slot 3 turns blue again without a new Select,
    // while its neighbour 4 is back to white.
    EXPECT_TRUE(PumpUntil([&] {
        item->Refresh();
        return corner() == *wxBLUE;
    }));
    EXPECT_EQ(PixelAt(ImageOf(dialog->GetFilesPanel()->GetItem(4)->GetBackBuffer()), 1, 1), *wxWHITE);
}

TEST_F(LibraryDialogTest, TheGridFollowsTheWidthOfItsParent)
{
    struct Case {
        int width;
        int columns;
        int rows;
    };
    // Cells are 80 pixels wide: 501 / 80 gives 6 columns, and 256 slots in 6 columns need 43 rows,
    // the last one not full. With 581 it is 7 and 37. A width of 0 still gives one column, so the
    // rows can be worked out.
    for (const Case& c : {Case{501, 6, 43}, Case{581, 7, 37}, Case{100, 1, 256}, Case{0, 1, 256}}) {
        int columns = 0;
        int rows = 0;
        XevMediaFilesPanel::GridFor(c.width, columns, rows);
        EXPECT_EQ(columns, c.columns) << c.width;
        EXPECT_EQ(rows, c.rows) << c.width;
    }

    LibraryManagementDlg* dialog = ShowClips();
    XevMediaFilesPanel* files = dialog->GetFilesPanel();
    wxWindow* parent = files->GetParent();
    // The wide case comes first, so that the second has to take a column away again, from 7 down
    // to 6.
    for (const Case& c : {Case{581, 7, 37}, Case{501, 6, 43}}) {
        // Three layouts have run by now (the first ones only count).
        files->Relayout();
        files->Relayout();
        files->Relayout();
        // The part of the dialog's width that is not the grid's parent, such as the folder list
        // and borders. Adding it to the wanted width gives the dialog size at which the parent is
        // exactly that wide.
        const int extra = dialog->GetSize().x - parent->GetClientSize().x;
        dialog->SetSize(wxSize(c.width + extra, 600));
        // Resizing takes a while to arrive. The parent's width is awaited first and the new column
        // count after it, so a failure tells which of the two did not happen.
        ASSERT_TRUE(PumpUntil([&] { return parent->GetClientSize().x == c.width; })) << parent->GetClientSize().x;
        ASSERT_TRUE(PumpUntil([&] { return files->GetColumns() == c.columns; }))
            << c.width << " " << files->GetColumns() << " " << parent->GetClientSize().x;
        EXPECT_EQ(files->GetRows(), c.rows);
        // The slot whose number equals the column count is the first of the second row, hence x =
        // 0 and y = 80.
        EXPECT_EQ(files->GetItem(c.columns)->GetPosition(), wxPoint(0, 80));
        // In 7 columns slot 255 is in column 3 of row 36, at (240, 2880); in 6 columns it is in
        // column 3 of row 42, at (240, 3360).
        EXPECT_EQ(files->GetItem(255)->GetPosition(), wxPoint((255 % c.columns) * 80, (255 / c.columns) * 80));
    }
}

TEST_F(LibraryDialogTest, ArrowKeysMoveTheSlotSelectionWithinTheGrid)
{
    struct Case {
        int key;
        int32_t from;
        int32_t to;
    };
    // The last argument of ArrowTarget is the column count, here 6, and a result of -1 means no
    // move. Down from 249 gives 255, but from 250 it would give 256, past the last slot. With
    // nothing selected, right leads to -1 + 1 = 0 and down to -1 + 6 = 5.
    for (const Case& c : {Case{WXK_LEFT, 0, -1}, Case{WXK_LEFT, 7, 6}, Case{WXK_UP, 3, -1}, Case{WXK_UP, 9, 3},
                          Case{WXK_RIGHT, 255, -1}, Case{WXK_RIGHT, -1, 0}, Case{WXK_DOWN, 250, -1},
                          Case{WXK_DOWN, 249, 255}, Case{WXK_DOWN, -1, 5}, Case{'A', 5, -1}}) {
        EXPECT_EQ(XevMediaFilesPanel::ArrowTarget(c.key, c.from, 6), c.to) << c.key << " from " << c.from;
    }

    LibraryManagementDlg* dialog = ShowClips();
    XevMediaFilesPanel* files = dialog->GetFilesPanel();
    // Hands the key straight to the target's event handler, so the test needs neither the keyboard
    // focus nor a window manager.
    const auto press = [&](wxWindow* target, int key) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    };
    // Starts from no selection. Down then lands on the last slot of the first row, columns - 1,
    // and right steps from there over the row's end to the first slot of the second row.
    files->Select(-1);
    press(files->GetParent(), WXK_DOWN);
    EXPECT_EQ(files->GetSelected(), files->GetColumns() - 1);
    press(files->GetParent(), WXK_RIGHT);
    EXPECT_EQ(files->GetSelected(), files->GetColumns());
    // The panel's number and the cells' own flags are both checked, since the old cell has to drop
    // its mark when the new one takes it.
    EXPECT_TRUE(files->GetItem(files->GetColumns())->IsSelected());
    EXPECT_FALSE(files->GetItem(files->GetColumns() - 1)->IsSelected());

    XevMediaFoldersPanel* folders = dialog->GetFoldersPanel();
    // The folder list handles the arrows in the same way: ShowClips selected 12, so down gives 13.
    press(folders->GetParent(), WXK_DOWN);
    EXPECT_EQ(folders->GetSelected(), 13);
    // Another folder clears the slot selection; the same folder again keeps it.
    EXPECT_EQ(files->GetSelected(), -1);
    files->Select(4);
    folders->Select(13, false);
    EXPECT_EQ(files->GetSelected(), 4);
    press(folders->GetParent(), WXK_UP);
    EXPECT_EQ(folders->GetSelected(), 12);
    folders->Select(0, false);
    // At the first folder, up has nowhere to go and the selection stays at 0 instead of being
    // cleared.
    press(folders->GetParent(), WXK_UP);
    EXPECT_EQ(folders->GetSelected(), 0);
}

TEST_F(LibraryDialogTest, ContextMenusDependOnTheFolderKindAndTheSlot)
{
    LibraryManagementDlg* dialog = ShowClips();
    XevMediaFilesPanel* files = dialog->GetFilesPanel();
    using Items = std::vector<std::string>;
    // The menu is a temporary that lives until the end of the whole expression, long enough for
    // Labels to read it.
    EXPECT_EQ(Labels(files->GetItem(7)->BuildContextMenu().get()), Items{"..."});
    const Items withVisual = Labels(files->GetItem(12)->BuildContextMenu().get());
    // Fatal, since the next two lines index the list. Further entries may follow these two, so the
    // exact count is left open.
    ASSERT_GE(withVisual.size(), 2u);
    EXPECT_EQ(withVisual[0], "Replace visual...");
    EXPECT_EQ(withVisual[1], "Remove visual...");
    EXPECT_EQ(files->GetItem(0)->BuildContextMenu(), nullptr);

    XevMediaFoldersPanel* folders = dialog->GetFoldersPanel();
    EXPECT_EQ(Labels(folders->GetItem(12)->BuildContextMenu().get()), Items{"Rename..."});
    // Folders of other kinds than files: neither their rows nor their slots offer a menu here,
    // whether the slot is 0, the first or a later one.
    for (int32_t folder : {240, 241, 243, 254}) {
        EXPECT_EQ(folders->GetItem(folder)->BuildContextMenu(), nullptr) << folder;
        // The files panel shows the slots of the selected folder, so the folder has to be selected
        // before its slots can be asked.
        folders->Select(folder, false);
        for (int32_t slot : {0, 1, 7}) {
            EXPECT_EQ(files->GetItem(slot)->BuildContextMenu(), nullptr) << folder << "/" << slot;
        }
    }
}

// A camera that offers the setup and quality commands and keeps its
// deinterlace flag, noting the commands it ran.
class CommandCamera final : public ZelTest::ListedCamera {
public:
    CommandCamera(const wchar_t* name, int type)
        : ListedCamera(name, type)
    {
    }
    // Decides which commands belong to the camera. The test later sends 8 and 64 too, which this
    // refuses, and they must never reach RunMenuCommand.
    bool SupportsMenuCommand(int id) override { return id == 5 || id == 6; }
    bool RunMenuCommand(int id) override
    {
        // Records the id, so the test can compare both which commands arrived and in what order.
        ran.push_back(id);
        return true;
    }
    // Only stores the flag. The test reads it back with GetDeinterlace and through the check mark
    // of a newly built menu.
    void SetDeinterlace(bool on) override { StoreDeinterlace(on); }

    std::vector<int> ran;
};

TEST_F(LibraryDialogTest, CameraSlotsOfferTheCamerasCommands)
{
    CameraHandler* cameras = CameraHandler::Instance();
    ASSERT_NE(cameras, nullptr);
    // In place of this machine's own capture devices: a camera, then a capture card.
    cameras->SetEnumerator(CameraHandler::kCapture, nullptr);
    // Registered under the numbers 1 and 2, so the camera comes before the card: the camera is
    // expected in slot 1 of folder 254 and the card in slot 2.
    cameras->SetEnumerator(1, std::make_unique<ZelTest::ListedCameras<CommandCamera>>(
                                  std::vector<std::wstring>{L"stage cam"}, CameraHandler::kCapture));
    cameras->SetEnumerator(2, std::make_unique<ZelTest::ListedCameras<>>(std::vector<std::wstring>{L"card"},
                                                                          CameraHandler::kDeckLink));
    // Follows the SetEnumerator calls, so that the handler lists the test's cameras and not this
    // machine's.
    ASSERT_TRUE(cameras->Initialize());
    // The library was loaded in SetUp, before these cameras were listed. Loading the camera folder
    // again puts them into its slots.
    ASSERT_TRUE(Library().GetFolder(254)->Load());

    LibraryManagementDlg* dialog = ShowClips();
    dialog->GetFoldersPanel()->Select(254, false);
    XevMediaFilesPanel* files = dialog->GetFilesPanel();
    // The cast also proves that slot 1 holds the test's own camera, and gives access to its list
    // of commands.
    auto* camera = dynamic_cast<CommandCamera*>(files->GetItem(1)->GetVisual());
    ASSERT_NE(camera, nullptr);
    std::unique_ptr<wxMenu> menu = files->GetItem(1)->BuildContextMenu();
    using Items = std::vector<std::string>;
    EXPECT_EQ(Labels(menu.get()), (Items{"Setup...", "High Quality", "Deinterlace"}));
    ASSERT_NE(menu, nullptr);
    // Deinterlace is a check item that starts unchecked, as the camera's flag does.
    EXPECT_TRUE(menu->FindItem(XevMediaFilesItem::kDeinterlaceCommand)->IsCheckable());
    EXPECT_FALSE(menu->IsChecked(XevMediaFilesItem::kDeinterlaceCommand));
    EXPECT_FALSE(menu->IsChecked(6));

    // The second argument is the new state of the check item. Running the command with true and
    // then false sets and clears the camera's flag.
    files->GetItem(1)->RunMenuCommand(XevMediaFilesItem::kDeinterlaceCommand, true);
    EXPECT_TRUE(camera->GetDeinterlace());
    // A menu is built anew for each request, so the check mark comes from the camera's present
    // state and not from the menu above.
    EXPECT_TRUE(files->GetItem(1)->BuildContextMenu()->IsChecked(XevMediaFilesItem::kDeinterlaceCommand));
    files->GetItem(1)->RunMenuCommand(XevMediaFilesItem::kDeinterlaceCommand, false);
    EXPECT_FALSE(camera->GetDeinterlace());
    // Of these four ids the camera supports 5 and 6. The deinterlace command sent before is not
    // among those it ran either, as it goes through SetDeinterlace.
    for (int id : {5, 6, 8, 64}) {
        files->GetItem(1)->RunMenuCommand(id, false);
    }
    EXPECT_EQ(camera->ran, (std::vector<int>{5, 6}));

    // The capture card offers none of its own, and an empty slot no menu.
    ASSERT_NE(files->GetItem(2)->GetVisual(), nullptr);
    EXPECT_EQ(files->GetItem(2)->BuildContextMenu(), nullptr);
    EXPECT_EQ(files->GetItem(3)->BuildContextMenu(), nullptr);
    EXPECT_EQ(files->GetItem(0)->BuildContextMenu(), nullptr);
    // The folder gives up its cameras here, before TearDown deletes the camera handler.
    Library().GetFolder(254)->ReleaseSources();
}

// The cards of the test driver with an input, made from its iterator (the
// program's own driver is chosen once a process, before a test runs).
class TestDriverCards final : public CameraEnumerator {
public:
    // Releases the cards while this class is still whole; Initialize does the same first, so
    // calling it twice does not list a card twice.
    ~TestDriverCards() override { ReleaseAll(); }
    // Loads the driver, asks it for an iterator and wraps each device in a camera. A driver that
    // does not load, a symbol it lacks and an iterator that is not made all lead to the same
    // false.
    bool Initialize() override
    {
        ReleaseAll();
        // The handle is not closed, since that would unmap code which the cards still call.
        // RTLD_LOCAL keeps the library's symbols from serving other libraries loaded later.
        void* driver = dlopen(ZEL_FAKE_DECKLINK, RTLD_NOW | RTLD_LOCAL); // kept: the cards run its code
        auto create = driver != nullptr ? reinterpret_cast<DeckLinkAPI::CreateIteratorFunction>(
                                              dlsym(driver, "CreateDeckLinkIteratorInstance_0002"))
                                        : nullptr;
        DeckLinkAPI::IDeckLinkIterator* cards = create != nullptr ? create() : nullptr;
        if (cards == nullptr) {
            return false;
        }
        DeckLinkAPI::IDeckLink* device = nullptr;
        // Stops at the first result other than S_OK, or when no device comes with it, so a null
        // device is never wrapped.
        while (cards->Next(&device) == DeckLinkAPI::S_OK && device != nullptr) {
            auto card = std::make_unique<DeckLinkCamera>(L"card", device);
            // A card without an input is not added, and its wrapper is destroyed with the
            // unique_ptr at the end of this round.
            if (card->HasInput()) {
                Add(card.release());
            }
        }
        // The iterator is reference counted and was needed for the listing alone. The cards made
        // from it stay in use.
        cards->Release();
        return true;
    }
    // The test driver's cards do not change while a test runs, so there is nothing to list again.
    bool Refresh() override { return true; }
};

// A card's two input connections as radio items with the current one
// checked, and no video mode, since the card detects the input's format;
// the commands set the connection and pick a mode by its index.
TEST_F(LibraryDialogTest, ACaptureCardSlotOffersItsConnectionsAndSetsThem)
{
    CameraHandler* cameras = CameraHandler::Instance();
    ASSERT_NE(cameras, nullptr);
    // Without an enumerator for capture devices, a camera of this machine cannot take slot 1,
    // where the test expects the card.
    cameras->SetEnumerator(CameraHandler::kCapture, nullptr);
    cameras->SetEnumerator(CameraHandler::kDeckLink, std::make_unique<TestDriverCards>());
    ASSERT_TRUE(cameras->Initialize());
    ASSERT_TRUE(Library().GetFolder(254)->Load());

    LibraryManagementDlg* dialog = ShowClips();
    dialog->GetFoldersPanel()->Select(254, false);
    XevMediaFilesItem* item = dialog->GetFilesPanel()->GetItem(1);
    auto* card = dynamic_cast<DeckLinkCamera*>(item->GetVisual());
    ASSERT_NE(card, nullptr);
    std::unique_ptr<wxMenu> menu = item->BuildContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Labels(menu.get()), (std::vector<std::string>{"SDI In", "HDMI In"}));
    // The two entries carry the ids 0 and 1, their position in the menu, and the current
    // connection is the checked one.
    EXPECT_TRUE(menu->IsChecked(0));
    EXPECT_FALSE(menu->IsChecked(1));

    item->RunMenuCommand(1, true);
    // The command's id is a position and not the card's own value for the connection: the second
    // entry, id 1, sets connection 2.
    EXPECT_EQ(card->GetConnection(), 2);
    EXPECT_TRUE(item->BuildContextMenu()->IsChecked(1));
    // Fatal, because the check below reads the second mode.
    ASSERT_GE(card->GetModes().size(), 2u);
    // Mode commands are numbered from kFirstVideoModeCommand on, so adding 1 picks the mode at
    // index 1. They work although the menu does not list them.
    item->RunMenuCommand(XevMediaFilesItem::kFirstVideoModeCommand + 1, true);
    EXPECT_EQ(card->GetCurrentModeId(), card->GetModes()[1].id);
    Library().GetFolder(254)->ReleaseSources();
}

TEST_F(LibraryDialogTest, RenamingKeepsTheNumberAndStopsAndStartsTheShowInOrder)
{
    struct Case {
        uint8_t mode;
        std::wstring entered;
        fs::path expected;
        std::vector<std::string> calls;
    };
    // In mode 0 the show control is stopped after the engine and started after it as well; in mode
    // 1 only the engine is touched.
    const std::vector<std::string> withShowControl = {"stop engine", "stop show control", "start engine",
                                                      "start show control"};
    const std::vector<std::string> engineOnly = {"stop engine", "start engine"};
    LibraryManagementDlg* dialog = ShowClips();
    XevMediaFoldersItem* row = dialog->GetFoldersPanel()->GetItem(12);
    // Follows the folder from case to case, since each rename starts from the directory that the
    // one before it left.
    fs::path current = root_ / "012_Clips";
    // The number stays whether it is typed or not: "Loops" gives "012_Loops", and "012_Shows" does
    // not become "012_012_Shows".
    for (const Case& c : {Case{0, L"Loops", root_ / "012_Loops", withShowControl},
                          Case{1, L"012_Shows", root_ / "012_Shows", engineOnly}}) {
        XevApplication::GetInstance()->SetApplicationMode(c.mode);
        show_->calls.clear();
        messages_->text = c.entered;
        row->Rename();
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
        EXPECT_FALSE(fs::exists(current));
        EXPECT_EQ(row->GetFolderName(), c.expected.filename().wstring());
        EXPECT_EQ(show_->calls, c.calls);
        current = c.expected;
    }
    // The first question that was asked. The suggested name is "Clips", the folder's name without
    // its number.
    EXPECT_EQ(messages_->asked.front(), L"Enter the new name for the folder:|Rename folder...|Clips");
    // The slots were read again from the renamed directory.
    EXPECT_EQ(dialog->GetFilesPanel()->GetItem(12)->GetSlotLabel(), L"012: clip.mov");
    EXPECT_TRUE(messages_->shown.empty());

    // A name that is no bare name is refused; the show is restarted all the same.
    show_->calls.clear();
    // A separator would move the directory out of the library's root. The error names the folder
    // as it is called now, "Shows", and the directory stays where it was.
    messages_->text = L"../Elsewhere";
    row->Rename();
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, L"Failed to rename library folder \"Shows\".");
    EXPECT_TRUE(fs::is_directory(current));
    // The engine had already been stopped when the rename failed, so it has to be started again on
    // this way out too.
    EXPECT_EQ(show_->calls, engineOnly);

    // Cancelling stops nothing.
    show_->calls.clear();
    // No text at all stands for a cancelled question, which is not the same as an empty name.
    messages_->text.reset();
    row->Rename();
    EXPECT_TRUE(show_->calls.empty());
}

// A file chosen under a name with an accent or with a byte outside UTF-8,
// from a folder of the same name, in the C locale and a UTF-8 one: it is
// imported under the file system's bytes and its slot shows the name, the
// byte as U+FFFD.
TEST_F(LibraryDialogTest, TheSlotMenuImportsFilesOfAnyNameInEveryLocale)
{
    LibraryManagementDlg* dialog = ShowClips();
    // Raised before each use, so the four imports go to slots 21 to 24. All have two digits, which
    // is why a single "0" in front gives the three-digit number.
    int slot = 20;
    for (const char* locale : {"C", "C.UTF-8"}) {
        // setlocale answers null for a locale that the machine lacks. The test then stops here
        // instead of running the same locale twice.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        // The first name is valid UTF-8 for an accented letter. The second has the lone byte E9,
        // which is no UTF-8, so it cannot survive a conversion that expects valid text.
        for (const std::string name : {"image-\xC3\xA9.png", "image-\xE9.png"}) {
            SCOPED_TRACE(std::string(locale) + " " + testing::PrintToString(name));
            ++slot;
            const fs::path chosen = Touch(outside_ / name / name);
            messages_->file = Zel::WidePath(chosen);
            XevMediaFilesItem* empty = dialog->GetFilesPanel()->GetItem(slot);
            empty->RunMenuCommand(XevMediaFilesItem::kImportCommand, false);
            const fs::path imported = root_ / "012_Clips" / ("0" + std::to_string(slot) + "_" + name);
            // The content of the chosen file is its own path, so equal bytes show that this very
            // file was imported and not the one of the other name.
            EXPECT_EQ(ZelTest::ReadFileBytes(imported), ZelTest::ReadFileBytes(chosen));
            EXPECT_EQ(empty->GetSlotLabel(),
                      L"0" + std::to_wstring(slot) + L": " + Zel::ShownFileName(Zel::WideFileName(name)));
            // Lets the dialog take up the change before the next file is imported.
            dialog->Poll();
        }
    }
    // The locale belongs to the whole process, so it is set back for the tests that follow.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(LibraryDialogTest, TheSlotMenuImportsAndRemovesThroughTheFolder)
{
    LibraryManagementDlg* dialog = ShowClips();
    XevMediaFilesItem* empty = dialog->GetFilesPanel()->GetItem(7);
    messages_->file = Touch(outside_ / "new.png").wstring();
    empty->RunMenuCommand(XevMediaFilesItem::kImportCommand, false);
    EXPECT_EQ(messages_->asked.back(), L"Select a file");
    // Looks for the beginning of the list of supported files only, so further extensions can be
    // added without touching this test.
    EXPECT_NE(messages_->lastFilter.find(L"All Supported Files |*.avi;"), std::wstring::npos);
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "007_new.png"));
    EXPECT_EQ(empty->GetSlotLabel(), L"007: new.png");
    // The label is already new at this point, but the cell still has an update pending. The
    // dialog's next poll carries it out.
    EXPECT_TRUE(empty->HasPendingUpdate());
    dialog->Poll();
    EXPECT_FALSE(empty->HasPendingUpdate());

    // No keeps the file; Yes deletes it and the cell follows the folder.
    XevMediaFilesItem* clip = dialog->GetFilesPanel()->GetItem(12);
    // The answers are scripted in advance: this one is No, and the Yes is put in before the
    // command is run again.
    messages_->answers = {wxNO};
    clip->RunMenuCommand(XevMediaFilesItem::kRemoveCommand, false);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text,
              L"Warning: the file \"012_clip.mov\" will be permanently deleted from your hard drive. Continue ?");
    // Masks the style before comparing, so that other flags, such as a default button, do not
    // matter.
    EXPECT_EQ(messages_->shown[0].style & (wxYES_NO | wxICON_WARNING), wxYES_NO | wxICON_WARNING);
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "012_clip.mov"));
    messages_->answers = {wxYES};
    clip->RunMenuCommand(XevMediaFilesItem::kRemoveCommand, false);
    EXPECT_FALSE(fs::exists(root_ / "012_Clips" / "012_clip.mov"));
    // The cell returns to the look of an empty slot, with the number padded by blanks.
    EXPECT_EQ(clip->GetSlotLabel(), L" 12: EMPTY Slot");

    // A file that cannot be imported is told.
    messages_->file = (outside_ / "missing.png").wstring();
    dialog->GetFilesPanel()->GetItem(9)->RunMenuCommand(XevMediaFilesItem::kImportCommand, false);
    // Three messages by now: the delete question twice and this error.
    ASSERT_EQ(messages_->shown.size(), 3u);
    EXPECT_EQ(messages_->shown[2].text, L"Could not import file");
    EXPECT_EQ(messages_->shown[2].caption, L"Error");
}

TEST_F(LibraryDialogTest, CommandsRunOneAtATimeAndEachGetsItsCompletion)
{
    LibraryManagementDlg* dialog = ShowClips();
    Touch(outside_ / "one.png");
    Touch(outside_ / "two.png");
    dialog->RunCommand(std::make_unique<ImportFilesCommand>(
        std::vector<std::wstring>{(outside_ / "one.png").wstring()}, 12, 20, false));
    // The second list ends with a directory, which cannot be imported as a file. The command
    // therefore brings one of its two files and reports the rest.
    dialog->RunCommand(std::make_unique<ImportFilesCommand>(
        std::vector<std::wstring>{(outside_ / "two.png").wstring(), outside_.wstring()}, 12, 30, false));
    // No events are pumped between the two calls and these checks, so the first command still
    // counts as running and the second waits behind it.
    EXPECT_TRUE(dialog->IsRunningCommand());
    EXPECT_EQ(dialog->GetWaitingCommandCount(), 1u);
    // While a command runs, the dialog takes no input, so the user cannot change the folders that
    // the command works on.
    EXPECT_FALSE(dialog->IsEnabled());
    ASSERT_TRUE(PollUntilIdle(dialog));
    EXPECT_TRUE(dialog->IsEnabled());
    EXPECT_FALSE(dialog->GetWheel()->IsAnimating());
    EXPECT_EQ(dialog->GetFilesPanel()->GetItem(20)->GetSlotLabel(), L"020: one.png");
    EXPECT_EQ(dialog->GetFilesPanel()->GetItem(30)->GetSlotLabel(), L"030: two.png");
    // The second import brought only some of its files.
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, L"Could not import all files");
    EXPECT_EQ(messages_->shown[0].caption, L"Error");
}

TEST_F(LibraryDialogTest, ARootChangeAndARefreshStopAndRestartTheShowInOrder)
{
    XevApplication::GetInstance()->SetApplicationMode(0);
    LibraryManagementDlg* dialog = ShowClips();

    // Cancelling the chooser changes nothing.
    dialog->ChangeRootFolder();
    // The question was asked, but the message box has no directory to give, which stands for
    // cancelling.
    EXPECT_EQ(messages_->asked.back(), L"Select new root folder");
    EXPECT_TRUE(show_->calls.empty());

    const fs::path other = dir_.path() / "other";
    Touch(other / "012_Other" / "004_c.png");
    messages_->directory = other.wstring();
    dialog->ChangeRootFolder();
    // Checked before any poll. The cells let go of the old folders as soon as the root changes,
    // because the rebuild replaces the folders they point to.
    EXPECT_EQ(dialog->GetFilesPanel()->GetItem(3)->GetFolder(), nullptr);
    EXPECT_EQ(dialog->GetFoldersPanel()->GetItem(12)->GetFolder(), nullptr);
    ASSERT_TRUE(PollUntilIdle(dialog));
    // A new root stops the hub too and starts it last, when the library it answers from is the new
    // one.
    EXPECT_EQ(show_->calls, (std::vector<std::string>{"stop engine", "stop show control", "stop hub", "start engine",
                                                      "start show control", "start hub Stage Left"}));
    EXPECT_EQ(Preferences::Instance()->GetLibraryRootFolder(), other.wstring());
    EXPECT_EQ(dialog->GetFoldersPanel()->GetItem(12)->GetFolderName(), L"012_Other");
    EXPECT_EQ(dialog->GetFilesPanel()->GetItem(4)->GetSlotLabel(), L"004: c.png");

    // The refresh is compared by itself, without the calls of the root change.
    show_->calls.clear();
    Touch(other / "012_Other" / "006_d.png");
    dialog->RefreshLibrary();
    ASSERT_TRUE(PollUntilIdle(dialog));
    // A refresh in mode 0 interrupts the engine only; the show control and the hub go on running.
    EXPECT_EQ(show_->calls, (std::vector<std::string>{"stop engine", "start engine"}));
    EXPECT_EQ(dialog->GetFilesPanel()->GetItem(6)->GetSlotLabel(), L"006: d.png");
    // The listing has to follow the refresh as well, not just the cells.
    EXPECT_NE(Library().GetListing().find("006_d.png"), std::string::npos);
}

TEST_F(LibraryDialogTest, InSimpleModeTheShowIsSavedIntoTheOldRootAndReadFromTheNewOne)
{
    XevApplication::GetInstance()->SetApplicationMode(1);
    LibraryManagementDlg* dialog = ShowClips();
    const fs::path other = dir_.path() / "other";
    Touch(other / "012_Other" / "004_c.png");
    messages_->directory = other.wstring();
    dialog->ChangeRootFolder();
    ASSERT_TRUE(PollUntilIdle(dialog));
    // The cue lists are saved first, while the old root still holds. The layers are cleared with
    // the engine stopped, and the show is read again once the engine runs on the new library.
    EXPECT_EQ(show_->calls, (std::vector<std::string>{"save cue lists", "stop engine", "stop hub", "clear layers",
                                                      "start engine", "reload simple-mode show",
                                                      "start hub Stage Left"}));

    show_->calls.clear();
    dialog->RefreshLibrary();
    ASSERT_TRUE(PollUntilIdle(dialog));
    // Here the root stays the same, so nothing is saved and the hub is left alone, but the layers
    // are still cleared and the show is read again.
    EXPECT_EQ(show_->calls,
              (std::vector<std::string>{"stop engine", "clear layers", "start engine", "reload simple-mode show"}));
}

// A main frame as the program makes its window, for the menu bar.
class MenuFrame final : public XevFrame {
public:
    // The overrides below return null or do nothing. The test needs the frame's menu bar and its
    // handling of the menu command, not its panels.
    MenuFrame()
        : XevFrame(wxSize(640, 400))
    {
    }
    // Makes the frame's window with its menu bar. The constructor alone does not, so a test calls
    // this before it asks for the menus.
    bool CreateAsTheProgramDoes() { return CreateFrameWindow("Pravion"); }
    XevMasterControlPanel* GetMasterControlPanel() override { return nullptr; }
    XevStatusPanel* GetStatusPanel() override { return nullptr; }
    void ShowCuePlayer(bool) override {}
    void OnPreviewClicked(int, const wxPoint&) override {}
    void OnPreviewDoubleClicked(int, const wxPoint&) override {}
    void OnPreviewContextMenu(int, const wxPoint&) override {}
    void OnOutputsChanged() override {}
    void Update(Observable*, ObservableData*) override {}

protected:
    void OnHeartbeat() override {}
};

TEST_F(LibraryDialogTest, TheLibraryMenuOpensTheDialogModallyAndADoubleClickPicksASlot)
{
    auto* frame = new MenuFrame(); // a toolkit window: deleted with the test's windows
    ASSERT_TRUE(frame->CreateAsTheProgramDoes());
    wxMenuBar* menus = frame->GetMenuBar();
    const int library = menus->FindMenu("Library");
    ASSERT_NE(library, wxNOT_FOUND);
    // The entry is found by its resource name and not by its text, so the event sent later carries
    // the id that the program itself uses.
    wxMenuItem* item = menus->GetMenu(static_cast<size_t>(library))->FindItem(XRCID("ID_MENU_LIBRARY"));
    ASSERT_NE(item, nullptr);
    frame->Show();
    bool wasModal = false;
    // Queued before the command is sent, because the command does not return while the dialog is
    // modal. The modal loop runs this function, and the double click in it closes the dialog. The
    // captured locals are still alive then.
    wxTheApp->CallAfter([&] {
        LibraryManagementDlg* dialog = XevApplication::GetInstance()->GetLibraryManagementDialog();
        wasModal = dialog->IsModal();
        dialog->GetFoldersPanel()->Select(5, false);
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        XevMediaFilesItem* cell = dialog->GetFilesPanel()->GetItem(1);
        click.SetEventObject(cell);
        cell->GetEventHandler()->ProcessEvent(click);
    });
    wxCommandEvent command(wxEVT_MENU, item->GetId());
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
    EXPECT_TRUE(wasModal);
    int32_t folder = -1;
    int32_t slot = -1;
    // The pick stays readable after the dialog has closed. It is kept until ClearVisualSelection
    // is called, and after that the question is answered with false.
    ASSERT_TRUE(Dialog()->GetSelectedVisual(folder, slot));
    EXPECT_EQ(folder, 5);
    EXPECT_EQ(slot, 1);
    Dialog()->ClearVisualSelection();
    EXPECT_FALSE(Dialog()->GetSelectedVisual(folder, slot));
}

TEST_F(LibraryDialogTest, ALongCommandsFolderChangesReachTheCellsOnTheInterfaceThread)
{
    LibraryManagementDlg* dialog = ShowClips();
    XevMediaFilesItem* source = dialog->GetFilesPanel()->GetItem(3);
    XevMediaFilesItem* target = dialog->GetFilesPanel()->GetItem(40);
    auto move = std::make_unique<MoveFileCommand>(12, 3, 40);
    // Kept to watch the command after its ownership has passed to the dialog. It is not used after
    // the dialog has been polled, as the dialog may have disposed of the command by then.
    MoveFileCommand* running = move.get();
    dialog->RunCommand(std::move(move));
    // Waits for the command's thread without polling the dialog, so the next check sees the moment
    // when the folder has changed but the cells have not been told.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return running->IsFinished(); }));
    // The command's thread changed the folder; nothing was drawn there.
    EXPECT_EQ(source->GetSlotLabel(), L"003: a.png");
    ASSERT_TRUE(PollUntilIdle(dialog));
    EXPECT_EQ(source->GetSlotLabel(), L"  3: EMPTY Slot");
    EXPECT_EQ(target->GetSlotLabel(), L"040: a.png");
}

// The dialog with the media hub bridge started on a free loopback port.
class DepotryBridgeDialogTest : public LibraryDialogTest {
protected:
    // Adds two files after the library has been loaded, which is why it refreshes before the hub
    // starts.
    void SetUp() override
    {
        LibraryDialogTest::SetUp();
        // A fatal failure in the base SetUp leaves that function only, so it has to be asked for
        // here. Otherwise this one would go on with a half-made fixture.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        Touch(root_ / "012_Clips" / "007_seven.png");
        Touch(root_ / "013_Other" / "001_one.png");
        ASSERT_TRUE(Library().Refresh());
        // A port that is free at this moment, so the test does not meet a hub or another server on
        // this machine.
        port_ = ZelTest::FreeLoopbackPort();
        hub_ = std::make_unique<DepotryServer>(ZelConnect::DiscoveryNetwork{}, DepotryServerSettings{"127.0.0.1", port_});
        ASSERT_TRUE(hub_->Start());
        dialog_ = Dialog();
    }

    void TearDown() override
    {
        // The hub answers from the library and the dialog, so it goes before the base class takes
        // them down. After a skipped SetUp the pointer is null and this does nothing.
        hub_.reset();
        LibraryDialogTest::TearDown();
    }

    // Fetched anew for each use and not kept, since the hub makes another server when it is
    // started again.
    Depotry::DepotryHTTPServer& Server() { return *hub_->GetHTTPServer(); }

    // The request as a route makes it: from a thread of the HTTP library.
    template <typename T, typename Call>
    pplx::task<T> Ask(Call call)
    {
        // The wait covers only the hand-over of the request, not its answer, and so keeps the
        // caller's by-reference captures valid while the call runs. The task returned completes
        // when the bridge sets the event.
        pplx::task_completion_event<T> event;
        pplx::create_task([call, event] { call(event); }).wait();
        return pplx::create_task(event);
    }

    // Pumps events until the answer is there. The requests are answered on this very thread, so
    // calling get() at once would block the thread that has to do the work.
    template <typename T>
    T Answer(pplx::task<T> task)
    {
        EXPECT_TRUE(PumpUntil([&] { return task.is_done(); }));
        return task.get();
    }

    // Gives the result code of the request. An empty path asks for the slot to be emptied instead
    // of filled.
    int32_t Replace(const std::wstring& path, int folder, int slot)
    {
        return Answer(Ask<Depotry::MediaLibraryAsyncOp>([&](auto event) {
                          Server().replace_visual_callback(path, folder, slot, event);
                      })).result;
    }
    int32_t Move(int folder, int source, int target)
    {
        return Answer(Ask<Depotry::MediaLibraryAsyncOp>([&](auto event) {
                          Server().move_visual_callback(folder, source, target, event);
                      })).result;
    }
    int32_t Rename(int folder, const std::wstring& name)
    {
        return Answer(Ask<Depotry::MediaLibraryAsyncOp>([&](auto event) {
                          Server().rename_folder_callback(folder, name, event);
                      })).result;
    }

    uint16_t port_ = 0;
    std::unique_ptr<DepotryServer> hub_;
    LibraryManagementDlg* dialog_ = nullptr;
};

TEST_F(DepotryBridgeDialogTest, ThumbnailsPathsAndTheLogFileAreAnsweredFromTheLibrary)
{
    const auto thumbnail = [&](int folder, int slot) {
        return Answer(Ask<Depotry::ThumbnailData>([&](auto event) { Server().thumbnail_callback(folder, slot, event); }));
    };
    const Depotry::ThumbnailData empty = thumbnail(12, 9);
    // An empty slot is answered like any other, with an empty path and a default id, and not with
    // an error.
    EXPECT_EQ(empty.path, "");
    EXPECT_EQ(empty.visual_id, Depotry::Id{});
    // Folders run from 0 to 255, so 300 is outside. The answer is the same empty path as for an
    // empty slot, and so it is for folder -1 below.
    EXPECT_EQ(thumbnail(300, 1).path, "");
    const Depotry::ThumbnailData seven = thumbnail(12, 7);
    // The thumbnail lies in the folder itself, under a name with a leading dot and the slot's
    // three-digit number.
    EXPECT_EQ(seven.path, (root_ / "012_Clips" / ".007_thumbnail.png").string());
    EXPECT_EQ(seven.visual_id, Library().GetFolder(12)->GetFile(7)->GetFileDigest());

    const auto visual = [&](int folder, int slot) {
        return Answer(Ask<Depotry::VisualPathData>([&](auto event) { Server().visual_path_callback(folder, slot, event); }))
            .path;
    };
    EXPECT_EQ(visual(12, 7), (root_ / "012_Clips" / "007_seven.png").string());
    EXPECT_EQ(visual(12, 9), "");
    EXPECT_EQ(visual(-1, 7), "");

    // The log file's place comes from the "log" alias, so pointing the alias into the test's
    // directory has to change the answer.
    Path::SetAlias(L"log", (dir_.path() / "logs").wstring());
    EXPECT_EQ(Answer(Ask<Depotry::FileData>([&](auto event) { Server().logfile_callback(event); })).path,
              (dir_.path() / "logs" / "log.txt").string());
}

TEST_F(DepotryBridgeDialogTest, RemovalsMovesAndRenamesAnswerTheirResultCodes)
{
    struct Case {
        const char* what;
        std::function<int32_t()> ask;
        int32_t result;
    };
    // The cases run in this order and build on each other. The move from 7 to 8 empties slot 7, so
    // the later request to move slot 7 on to 9 fails with 2. The rename that succeeds comes last,
    // because the files are looked up under the new name afterwards.
    const std::vector<Case> cases = {
        {"remove an empty file slot", [&] { return Replace(L"", 12, 9); }, 0},
        {"remove on the camera folder", [&] { return Replace(L"", 254, 1); }, 2},
        {"remove on the generator folder", [&] { return Replace(L"", 240, 1); }, 2},
        {"remove a visual", [&] { return Replace(L"", 13, 1); }, 0},
        {"move onto itself", [&] { return Move(12, 7, 7); }, 2},
        {"move", [&] { return Move(12, 7, 8); }, 0},
        {"move from an empty slot", [&] { return Move(12, 7, 9); }, 2},
        {"move outside the folders", [&] { return Move(256, 1, 2); }, 2},
        {"rename the generators", [&] { return Rename(240, L"Mine"); }, 5},
        {"rename a reserved folder", [&] { return Rename(243, L"Mine"); }, 5},
        {"rename to no bare name", [&] { return Rename(12, L"../x"); }, 2},
        {"rename", [&] { return Rename(12, L"Fresh"); }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ask(), c.result) << c.what;
    }
    EXPECT_FALSE(fs::exists(root_ / "013_Other" / "001_one.png"));
    // Shows both changes at once: the file moved from slot 7 to slot 8, and its folder was renamed
    // with its number kept.
    EXPECT_TRUE(fs::exists(root_ / "012_Fresh" / "008_seven.png"));
    EXPECT_EQ(dialog_->GetFoldersPanel()->GetItem(12)->GetFolderName(), L"012_Fresh");
    // The requests ran through the dialog's library, and none of them has left the dialog locked.
    EXPECT_TRUE(dialog_->IsEnabled());
}

TEST_F(DepotryBridgeDialogTest, RequestsWaitingForTheInterfaceThreadAreAnsweredInArrivalOrder)
{
    // Queued while the interface thread does something else: the second move
    // only succeeds after the first.
    auto first = Ask<Depotry::MediaLibraryAsyncOp>([&](auto event) { Server().move_visual_callback(12, 7, 20, event); });
    // Its source is the target of the first move, and the third goes on from there: 7 to 20 to 21
    // to 22. Any other order would meet an empty slot and fail.
    auto second = Ask<Depotry::MediaLibraryAsyncOp>([&](auto event) { Server().move_visual_callback(12, 20, 21, event); });
    auto third = Ask<Depotry::MediaLibraryAsyncOp>([&](auto event) { Server().move_visual_callback(12, 21, 22, event); });
    // This thread has not pumped any events yet, so nothing can have been answered.
    EXPECT_FALSE(first.is_done());
    // Only the last request is waited for. The two before it have been answered by then, so their
    // get() returns at once.
    EXPECT_EQ(Answer(third).result, 0);
    EXPECT_EQ(first.get().result, 0);
    EXPECT_EQ(second.get().result, 0);
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "022_seven.png"));
}

TEST_F(DepotryBridgeDialogTest, UploadsImportOneAfterAnotherAndAFailureDoesNotStopTheQueue)
{
    // Lives on the stack of the test and therefore has to be removed from the folder again before
    // the test ends.
    FolderEventRecorder events;
    Library().GetFolder(12)->AddObserver(&events);
    const std::vector<std::pair<std::wstring, int>> uploads = {
        {Touch(outside_ / "u1.png").wstring(), 50}, {(outside_ / "missing.png").wstring(), 51},
        {Touch(outside_ / "u3.png").wstring(), 52}};
    std::vector<pplx::task<Depotry::MediaLibraryAsyncOp>> answers;
    for (const auto& [path, slot] : uploads) {
        // Plain copies, as C++17 does not allow a lambda to capture the names of a structured
        // binding.
        const std::wstring file = path;
        const int target = slot;
        answers.push_back(Ask<Depotry::MediaLibraryAsyncOp>(
            [&, file, target](auto event) { Server().replace_visual_callback(file, 12, target, event); }));
    }
    // Each import starts only after the one before it has answered.
    std::vector<size_t> answeredWhenStarted;
    // Starts at the number of uploads, so the full queue does not count as a change. With the
    // lengths 3, 2, 1 and 0, the answers are counted at 2 and at 1, which gives {1, 2}.
    size_t lastQueued = 3;
    ASSERT_TRUE(PumpUntil([&] {
        const size_t queued = hub_->GetBridge().GetQueuedImportCount();
        if (queued != lastQueued && queued > 0) {
            size_t answered = 0;
            for (auto& answer : answers) {
                answered += answer.is_done() ? 1 : 0;
            }
            answeredWhenStarted.push_back(answered);
        }
        lastQueued = queued;
        // An empty queue alone would not do: the last answer has to be there as well, since the
        // checks below read all three.
        return queued == 0 && answers.back().is_done();
    }));
    EXPECT_EQ(answeredWhenStarted, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(answers[0].get().result, 0);
    // The missing file gets its own failure code, and the upload after it still succeeds.
    EXPECT_EQ(answers[1].get().result, 2);
    EXPECT_EQ(answers[2].get().result, 0);
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "050_u1.png"));
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "052_u3.png"));
    // Observers hear of a finished import once and of the failed one not at all.
    int notified50 = 0;
    int notified51 = 0;
    for (const auto& event : events.events) {
        notified50 += event.slot == 50 ? 1 : 0;
        notified51 += event.slot == 51 ? 1 : 0;
    }
    EXPECT_EQ(notified50, 1);
    EXPECT_EQ(notified51, 0);
    // A failed upload is told to the client that sent it. No message box opens on the machine that
    // runs the show.
    EXPECT_TRUE(messages_->shown.empty());
    Library().GetFolder(12)->RemoveObserver(&events);
}

TEST_F(DepotryBridgeDialogTest, RequestsDuringARefreshAreAnsweredAfterIt)
{
    // Added behind the library's back. Until the refresh has read the directory, slot 90 is empty.
    Touch(root_ / "012_Clips" / "090_late.png");
    dialog_->RefreshLibrary();
    // Asked while the refresh is under way. An answer given too early would come from the old
    // library, with an empty path.
    auto asked = Ask<Depotry::VisualPathData>([&](auto event) { Server().visual_path_callback(12, 90, event); });
    // Answered from the library as the refresh left it.
    EXPECT_EQ(Answer(asked).path, (root_ / "012_Clips" / "090_late.png").string());
    EXPECT_FALSE(dialog_->IsRebuildingLibrary());
}

TEST_F(DepotryBridgeDialogTest, StopAnswersEveryWaitingRequestAndAStartGivesANewServer)
{
    std::vector<pplx::task<Depotry::ThumbnailData>> waiting;
    for (int i = 0; i < 50; ++i) {
        // Nothing pumps in this loop, so the fifty requests are all still open when the hub is
        // stopped.
        waiting.push_back(Ask<Depotry::ThumbnailData>([&](auto event) { Server().thumbnail_callback(12, 7, event); }));
    }
    // Noted before the stop, because the server that it belongs to does not outlast it.
    const Depotry::Id before = Server().GetServerId();
    hub_->Stop();
    for (auto& request : waiting) {
        // Checked right after Stop and without pumping: Stop itself completes the requests, so no
        // client is left waiting for an answer.
        ASSERT_TRUE(request.is_done());
        // The requests end with an exception and not with an empty result, which would look like
        // an empty slot.
        EXPECT_THROW(request.get(), std::runtime_error);
    }
    // Calls still queued for this thread run here, between the stop and the next start, and must
    // do no harm.
    Settle();
    ASSERT_TRUE(hub_->Start());
    EXPECT_NE(Server().GetServerId(), before);
    EXPECT_EQ(Answer(Ask<Depotry::ThumbnailData>([&](auto event) { Server().thumbnail_callback(12, 7, event); })).path,
              (root_ / "012_Clips" / ".007_thumbnail.png").string());
}

// Drops as the toolkit hands them over: files from outside, or a slot of the
// browser as its payload's bytes.
XevRecieverDataObject FilesDrop(const std::vector<fs::path>& files)
{
    XevRecieverDataObject data;
    wxArrayString names;
    for (const fs::path& file : files) {
        names.Add(wxString(file.string()));
    }
    data.SetFiles(names);
    return data;
}

// Packs the slot's payload into bytes and lets a receiver read them, as a drag through the toolkit
// does. The bytes carry the address of the source, so it has a meaning within this process only.
std::unique_ptr<XevRecieverDataObject> SlotDrop(const void* source)
{
    XevDragObject payload(XevDragObject::kSlotKind, source, L"");
    // The payload tells its size first and then fills exactly that many bytes.
    std::vector<unsigned char> bytes(payload.GetDataSize());
    EXPECT_TRUE(payload.GetDataHere(bytes.data()));
    auto data = std::make_unique<XevRecieverDataObject>();
    EXPECT_TRUE(data->SetData(XevDragObject::Format(), bytes.size(), bytes.data()));
    return data;
}

TEST_F(LibraryDialogTest, TheSlotPayloadHasItsLayoutAndSize)
{
    int anything = 0;
    for (const std::wstring& text : {std::wstring(), std::wstring(L"ab")}) {
        XevDragObject payload(XevDragObject::kSlotKind, &anything, text);
        // 4 bytes for the kind, 8 for the address and 4 for the closing zero make 16, and each
        // character adds 4. "ab" takes 24 bytes.
        ASSERT_EQ(payload.GetDataSize(), 16 + 4 * text.size());
        // Filled with 0xff beforehand, so a byte that the payload leaves unwritten cannot pass for
        // a zero.
        std::vector<unsigned char> bytes(payload.GetDataSize(), 0xff);
        ASSERT_TRUE(payload.GetDataHere(bytes.data()));
        int32_t kind = 0;
        const void* source = nullptr;
        uint32_t last = 1;
        // Copied out byte by byte, since the address starts at offset 4, where a pointer of 8
        // bytes is not aligned.
        std::memcpy(&kind, bytes.data(), 4);
        std::memcpy(&source, bytes.data() + 4, 8);
        std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(source, &anything);
        EXPECT_EQ(last, 0u);
        // Reads the same bytes back with a new object, so that writer and reader are known to
        // agree on the layout.
        XevDragObject read;
        ASSERT_TRUE(read.SetData(bytes.size(), bytes.data()));
        EXPECT_EQ(read.GetKind(), 1);
        EXPECT_EQ(read.GetSource(), &anything);
        EXPECT_EQ(read.GetText(), text);
    }
    XevRecieverDataObject receiver;
    // The receiver takes both file names and slots, and names files as the format it prefers.
    EXPECT_EQ(receiver.GetFormatCount(), 2u);
    EXPECT_EQ(receiver.GetPreferredFormat(), wxDataFormat(wxDF_FILENAME));
    EXPECT_EQ(SlotDrop(&anything)->GetSource(), &anything);
    EXPECT_EQ(SlotDrop(&anything)->GetKind(), 1);
}

TEST_F(LibraryDialogTest, APressedSlotIsDraggedOnlyOnceThePointerMovedMoreThanThreePixels)
{
    LibraryManagementDlg* dialog = ShowClips();
    dialog->Raise();
    Settle();
    XevMediaFilesPanel* files = dialog->GetFilesPanel();
    XevMediaFilesItem& source = *files->GetItem(3);
    const wxPoint press(40, 40);
    const wxPoint at = source.ClientToScreen(press);
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    // The slot reads where the pointer is when it handles the press and when
    // its drag timer runs, not where it was when the X server sent them: the
    // pointer moves on only once the slot has handled each (the toolkit may
    // hand them over late on a loaded machine).
    struct Handled {
        // Counted on the user-interface thread and read by the second thread further down, hence
        // atomic.
        std::atomic<int> presses{0};
        std::atomic<int> timers{0};
    };
    // Shared with the handlers, which stay bound to the cell until its window is destroyed in
    // TearDown, after this function's locals are gone.
    const auto handled = std::make_shared<Handled>();
    source.Bind(wxEVT_LEFT_DOWN, [handled](wxMouseEvent& event) {
        ++handled->presses;
        // Skip passes the event on to the slot's own handler. Without it the press would only be
        // counted and neither select nor start a drag.
        event.Skip();
    });
    source.Bind(wxEVT_TIMER, [handled](wxTimerEvent& event) {
        ++handled->timers;
        event.Skip();
    }, XevMediaFilesItem::kDragTimerId);

    // 2 right and 2 down when the 200 ms have passed: no drag.
    pointer.MoveTo(at.x, at.y);
    pointer.Button(1, true);
    ASSERT_TRUE(PumpUntil([&] { return handled->presses == 1; }));
    pointer.MoveTo(at.x + 2, at.y + 2);
    // Once the timer has run, the slot has judged the distance, and the pointer has not moved far
    // enough. Letting the button go now can no longer start a drag.
    ASSERT_TRUE(PumpUntil([&] { return handled->timers == 1; }));
    pointer.Button(1, false);
    Settle();
    // The press still selects the slot, even though no drag came of it.
    EXPECT_EQ(files->GetSelected(), 3);
    EXPECT_FALSE(dialog->IsRunningCommand());
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "003_a.png"));

    // 3 right and 1 down: the drag starts and the toolkit runs it until the
    // button is let go over slot 8. The pointer is led from a thread of its
    // own, since the toolkit's drag loop holds the user-interface thread.
    // The press lies away from the first one: the two make no double click.
    const wxPoint second = source.ClientToScreen(wxPoint(20, 20));
    XevMediaFilesItem& target = *files->GetItem(8);
    const wxPoint over = target.ClientToScreen(wxPoint(40, 40));
    const wxPoint from = second + wxPoint(3, 1);
    // Three flags pass between the threads: led says that the hand has finished, moved that the
    // file has arrived, and unhandled that the slot did not react in time.
    std::atomic<bool> led{false};
    std::atomic<bool> moved{false};
    std::atomic<bool> unhandled{false};
    std::thread hand([&] {
        using namespace std::chrono_literals;
        const auto awaitHandled = [&](const std::atomic<int>& count) {
            // Waits for a count of 2, because the first press and its timer have already been
            // counted once each.
            if (!ZelTest::WaitUntil([&] { return count == 2; }, 20s, 10ms)) {
                unhandled = true;
            }
        };
        // The thread uses a pointer object of its own and does not share the one above with the
        // test's thread.
        ZelTest::XPointer mover;
        mover.MoveTo(second.x, second.y);
        mover.Button(1, true);
        awaitHandled(handled->presses);
        mover.MoveTo(from.x, from.y);
        awaitHandled(handled->timers);
        // A drag follows the pointer's moves, and the target answers each
        // move before the drop: arrive in steps, then wait for its answer.
        for (int i = 1; i <= 10; ++i) {
            // Ten equal steps of a tenth of the way each. The last one, i = 10, ends exactly on
            // the target.
            mover.MoveTo(from.x + (over.x - from.x) * i / 10, from.y + (over.y - from.y) * i / 10);
            std::this_thread::sleep_for(60ms);
        }
        std::this_thread::sleep_for(400ms);
        mover.Button(1, false);
        // Gives the drop three seconds to show its effect. The other thread sets moved when it
        // finds the file.
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (!moved && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
        }
        if (!moved) {
            mover.Key("Escape"); // a drop that never came: the drag ends all the same
        }
        led = true;
    });
    // The wait ends when the file has arrived or when the hand has given up. The second look at
    // the disk tells which of the two it was.
    moved = PumpUntil([&] { return fs::exists(root_ / "012_Clips" / "008_a.png") || led.load(); }) &&
        fs::exists(root_ / "012_Clips" / "008_a.png");
    // Goes on pumping until the hand has finished. Joining at once would stop the events that the
    // end of the drag may still need.
    PumpUntil([&] { return led.load(); });
    hand.join();
    // Read after the join and checked before the move itself, so a slow machine is reported as
    // such and not as a failed drag.
    ASSERT_FALSE(unhandled) << "the slot never handled the second press or its timer";
    ASSERT_TRUE(moved);
    ASSERT_TRUE(PollUntilIdle(dialog));
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "008_a.png"));
    EXPECT_FALSE(fs::exists(root_ / "012_Clips" / "003_a.png"));
    EXPECT_EQ(target.GetSlotLabel(), L"008: a.png");
}

TEST_F(LibraryDialogTest, FilesDroppedOnASlotAskAsTheSlotsRequire)
{
    struct Case {
        const char* what;
        int32_t folder;
        std::vector<int32_t> occupied;
        int32_t slot;
        int files;
        int answer;
        std::vector<std::string> expected; // slot files after the drop
        std::wstring caption;              // of the one message, none when empty
    };
    // Free slots are filled one after another without a question. With slot 11 taken, Yes replaces
    // its file, and No leaves it and goes on to 12 and 13. Two files on slot 255 do not fit, as
    // only one slot is left from there on.
    const std::vector<Case> cases = {
        {"free slots", 20, {}, 10, 3, wxOK, {"010_d0.png", "011_d1.png", "012_d2.png"}, L""},
        {"cancel", 21, {11}, 10, 3, wxCANCEL, {"011_x.png"}, L"Overwrite slot files ?"},
        {"yes replaces", 22, {11}, 10, 3, wxYES, {"010_d0.png", "011_d1.png", "012_d2.png"},
         L"Overwrite slot files ?"},
        {"no takes empty slots", 23, {11}, 10, 3, wxNO, {"010_d0.png", "011_x.png", "012_d1.png", "013_d2.png"},
         L"Overwrite slot files ?"},
        {"slot 255", 24, {}, 255, 2, wxOK, {}, L"Error"},
    };
    // Appended piece by piece: GCC 12 at -O3 takes a literal + string for an
    // overlapping copy.
    const auto numbered = [](const char* before, int32_t number, const char* after) {
        std::string name = before;
        name += std::to_string(number);
        name += after;
        return name;
    };
    for (int i = 0; i < 3; ++i) {
        Touch(outside_ / numbered("d", i, ".png"));
    }
    // All folders used here have two digits, so a leading "0" gives the three-digit number: 20
    // becomes "020_Drop".
    const auto dropFolder = [&](int32_t number) { return root_ / numbered("0", number, "_Drop"); };
    // The folders of all the cases are made first, so a single refresh lets the library find them
    // all.
    for (const Case& c : cases) {
        const fs::path folder = dropFolder(c.folder);
        fs::create_directories(folder);
        for (int32_t slot : c.occupied) {
            Touch(folder / numbered("0", slot, "_x.png"));
        }
    }
    ASSERT_TRUE(Library().Refresh());
    LibraryManagementDlg* dialog = ShowClips();
    for (const Case& c : cases) {
        messages_->shown.clear();
        // Set for every case. Where no question is asked, as with free slots, the answer is simply
        // left over and replaced in the next round.
        messages_->answers = {c.answer};
        dialog->GetFoldersPanel()->Select(c.folder, false);
        std::vector<fs::path> files;
        for (int i = 0; i < c.files; ++i) {
            files.push_back(outside_ / numbered("d", i, ".png"));
        }
        XevRecieverDataObject data = FilesDrop(files);
        dialog->GetFilesPanel()->GetItem(c.slot)->OnDrop(data);
        ASSERT_TRUE(PollUntilIdle(dialog)) << c.what;
        std::vector<std::string> names;
        // The directory is listed in no particular order, so the names are sorted before they are
        // compared. Names with a leading dot, such as the thumbnails, are no slot files and are
        // left out.
        for (const auto& entry : fs::directory_iterator(dropFolder(c.folder))) {
            if (entry.path().filename().string()[0] != '.') {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << c.what;
        if (c.caption.empty()) {
            EXPECT_TRUE(messages_->shown.empty()) << c.what;
        } else {
            ASSERT_EQ(messages_->shown.size(), 1u) << c.what;
            EXPECT_EQ(messages_->shown[0].caption, c.caption) << c.what;
        }
    }
    // Still the message of the last case, since the list is cleared at the start of each round
    // only.
    EXPECT_EQ(messages_->shown[0].text, L"There are not enough free slots for this operation");
}

TEST_F(LibraryDialogTest, ASlotDraggedInsideTheBrowserMovesAndForeignOrBusyDropsAreIgnored)
{
    LibraryManagementDlg* dialog = ShowClips();
    XevMediaFilesPanel* files = dialog->GetFilesPanel();
    // A foreign address, the cell itself, and a drop while busy do nothing.
    int foreign = 0;
    files->GetItem(30)->OnDrop(*SlotDrop(&foreign));
    files->GetItem(3)->OnDrop(*SlotDrop(files->GetItem(3)));
    // Both kinds of drop are tried while busy, a slot and a file. Neither may start a command or
    // ask a question.
    dialog->ShowBusy();
    files->GetItem(30)->OnDrop(*SlotDrop(files->GetItem(3)));
    XevRecieverDataObject busyFiles = FilesDrop({Touch(outside_ / "busy.png")});
    files->GetItem(31)->OnDrop(busyFiles);
    EXPECT_FALSE(dialog->IsRunningCommand());
    dialog->ShowIdle();
    EXPECT_TRUE(messages_->shown.empty());

    // Onto an occupied slot: No keeps both.
    messages_->answers = {wxNO};
    files->GetItem(12)->OnDrop(*SlotDrop(files->GetItem(3)));
    ASSERT_EQ(messages_->shown.size(), 1u);
    // The caption speaks of one file, where a drop from outside asks about "files".
    EXPECT_EQ(messages_->shown[0].caption, L"Overwrite slot file ?");
    EXPECT_FALSE(dialog->IsRunningCommand());

    // The same slot again, now onto an empty one: it moves without a question.
    files->GetItem(30)->OnDrop(*SlotDrop(files->GetItem(3)));
    ASSERT_TRUE(PollUntilIdle(dialog));
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "030_a.png"));
    EXPECT_EQ(files->GetItem(30)->GetSlotLabel(), L"030: a.png");
    EXPECT_EQ(files->GetItem(3)->GetSlotLabel(), L"  3: EMPTY Slot");

    // Onto a folder row: at once, into its first empty slot; its own row does nothing.
    XevMediaFoldersPanel* folders = dialog->GetFoldersPanel();
    folders->GetItem(12)->OnDrop(*SlotDrop(files->GetItem(30)));
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "030_a.png"));
    // Folder 5 already has "001_b.png", so its first empty slot is 2 and the file becomes
    // "002_a.png". The check follows without a poll, as this move does not run as a command in the
    // background.
    folders->GetItem(5)->OnDrop(*SlotDrop(files->GetItem(30)));
    EXPECT_FALSE(fs::exists(root_ / "012_Clips" / "030_a.png"));
    EXPECT_TRUE(fs::exists(root_ / "005_Loops" / "002_a.png"));
    // The browser turns to the folder that received the file, so the grid shows its slots.
    EXPECT_EQ(folders->GetSelected(), 5);
    EXPECT_EQ(files->GetItem(2)->GetSlotLabel(), L"002: a.png");

    // Files onto a row fill its empty slots from slot 1.
    XevRecieverDataObject outside = FilesDrop({Touch(outside_ / "e.png"), Touch(outside_ / "f.png")});
    // Folder 13 has no directory yet. The import makes one, named "013_Folder".
    folders->GetItem(13)->OnDrop(outside);
    ASSERT_TRUE(PollUntilIdle(dialog));
    EXPECT_TRUE(fs::exists(root_ / "013_Folder" / "001_e.png"));
    EXPECT_TRUE(fs::exists(root_ / "013_Folder" / "002_f.png"));
    EXPECT_EQ(folders->GetSelected(), 13);

    // Only file folders take drops.
    folders->Select(240, false);
    XevRecieverDataObject generator = FilesDrop({outside_ / "e.png"});
    files->GetItem(1)->OnDrop(generator);
    // The overwrite question from above and this refusal.
    ASSERT_EQ(messages_->shown.size(), 2u);
    EXPECT_EQ(messages_->shown[1].text, L"You can only drop files on file folders. Current folder is read-only.");
    // What cannot take a drop has no drop target at all: the row of a generator folder and slot 0.
    // The other slots keep theirs, because the shown folder can change, and refuse when the drop
    // arrives.
    EXPECT_EQ(folders->GetItem(240)->GetDropTarget(), nullptr);
    EXPECT_EQ(files->GetItem(0)->GetDropTarget(), nullptr);
    EXPECT_NE(files->GetItem(1)->GetDropTarget(), nullptr);
}

// Counts the statistics messages pushed to the one registered client.
class CountingChannel final : public Depotry::DepotryPushChannel {
public:
    void send(const web::json::value& message) override
    {
        // Picks out the statistics by a field that they carry, so other messages on the channel
        // are not counted.
        if (message.has_field("GFPS")) {
            ++stats;
        }
    }
    void shutdown(const web::json::value&) override {}

    // Atomic, so the test can read it whichever thread sends.
    std::atomic<int> stats{0};
};

TEST_F(DepotryBridgeDialogTest, StatisticsReachARegisteredPushChannelEveryHundredAndFiftyMilliseconds)
{
    auto channel = std::make_shared<CountingChannel>();
    ASSERT_TRUE(Server().register_push_channel(channel));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return channel->stats.load() >= 4; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Four pushes need at least three periods.
    EXPECT_GE(seconds, 0.4);
    hub_->Stop();
    // Noted after the stop. The 400 ms that follow are more than two periods, so a timer still
    // running would raise the count.
    const int stopped = channel->stats.load();
    Settle();
    wxMilliSleep(400);
    Settle();
    EXPECT_EQ(channel->stats.load(), stopped);
}

TEST_F(DepotryBridgeDialogTest, AClientOnThePushStreamHearsTheStatisticsAndALibraryChange)
{
    ZelTest::NulStreamReader reader;
    ASSERT_TRUE(reader.Open(port_, "/depotry/notifier.html?ver=281474976710656"));
    ASSERT_EQ(reader.Status(), 200) << reader.Head();
    // Written by the listener alone and read after it has been joined, so it needs no lock.
    std::vector<int> types;
    // Read on a thread of its own: the user-interface thread runs the timers.
    std::atomic<bool> changed{false};
    // Ends with message type 4 or with the end of the stream, whichever comes first, so the join
    // below cannot wait for a message that is never sent.
    std::thread listener([&] {
        while (std::optional<std::string> message = reader.Next()) {
            const int type = web::json::value::parse(*message).at("msg_type").as_integer();
            types.push_back(type);
            // Once set it stays set, whatever messages follow. The test's thread waits for it
            // before it stops the hub.
            changed = changed || type == 6;
            if (type == 4) {
                break;
            }
        }
    });
    EXPECT_EQ(Replace(Touch(outside_ / "pushed.png").wstring(), 12, 40), 0);
    EXPECT_TRUE(PumpUntil([&] { return changed.load(); }));
    // Stopping sends the closing message, type 4, which ends the listener. The join therefore
    // comes after the stop.
    hub_->Stop();
    listener.join();
    EXPECT_TRUE(reader.WaitForEnd());
    ASSERT_GE(types.size(), 3u);
    // The stream opens with type 0 and closes with type 4. A type 5 has to come between them, but
    // not at a fixed place, since a timer sends it.
    EXPECT_EQ(types.front(), 0);
    EXPECT_EQ(types.back(), 4);
    EXPECT_NE(std::find(types.begin(), types.end(), 5), types.end());
}

TEST_F(DepotryBridgeDialogTest, ACurlUploadLandsInItsSlotIsListedWithItsHashAndIsAnnounced)
{
    const ZelTest::TempDir temp;
    // Sends the upload's temporary files into a directory of the test's own, so it can see at the
    // end that none is left behind.
    const ZelTest::ScopedEnvironment tmpdir("TMPDIR", temp.path().c_str());
    // A real picture, as a client uploads one.
    ZelTest::AddPngHandler();
    wxImage picture(32, 24);
    picture.SetRGB(wxRect(0, 0, 32, 24), 200, 40, 90);
    const fs::path source = outside_ / "curled.png";
    fs::create_directories(outside_);
    ASSERT_TRUE(ZelTest::WriteFileBytes(source, ZelTest::PngBytes(picture)));
    // The push stream is opened before the upload, so the announcement cannot be missed.
    ZelTest::NulStreamReader reader;
    ASSERT_TRUE(reader.Open(port_, "/depotry/notifier.html?ver=281474976710656"));
    ASSERT_EQ(reader.Status(), 200) << reader.Head();
    std::atomic<bool> changed{false};
    std::thread listener([&] {
        while (std::optional<std::string> message = reader.Next()) {
            const int type = web::json::value::parse(*message).at("msg_type").as_integer();
            changed = changed || type == 6;
            if (type == 4) {
                break;
            }
        }
    });
    std::atomic<bool> sent{false};
    // Filled in by the client's thread and read after the join.
    ZelTest::ProgramResult curl;
    // The import runs on the user-interface thread, which this thread pumps.
    std::thread client([&] {
        // The empty "Expect:" keeps curl from asking for leave before it sends the body, and
        // "--noproxy" keeps a proxy from the environment out of the way. Each -F is one field of
        // the form, and the @ sends the file's contents.
        curl = ZelTest::RunProgram({"curl", "-s", "--noproxy", "*", "-H", "Expect:", "-F", "ver=281474976710656", "-F",
                                    "folderIdx=12", "-F", "visualIdx=41", "-F", "visualFile=@" + source.string(),
                                    "http://127.0.0.1:" + std::to_string(port_) + "/depotry/upload.html"});
        sent = true;
    });
    // Keeps this thread's events running while curl waits for its reply, which comes only after
    // the import has been done here.
    EXPECT_TRUE(PumpUntil([&] { return sent.load(); }));
    client.join();
    EXPECT_EQ(curl.exitCode, 0) << curl.output;
    EXPECT_EQ(curl.output, "{\"RESULT\":0,\"msg_type\":7}");
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "012_Clips" / "041_curled.png"), ZelTest::ReadFileBytes(source));
    EXPECT_TRUE(PumpUntil([&] { return changed.load(); }));
    ZelTest::HttpClient http;
    const ZelTest::HttpReply listing =
        http.Get("http://127.0.0.1:" + std::to_string(port_) + "/depotry/library.json?ver=281474976710656");
    // The hash has to be 32 lower-case hexadecimal digits. The name may have anything before
    // "curled.png", as the listing can show the slot's prefix too.
    EXPECT_TRUE(std::regex_search(listing.body, std::regex("\\{\"slot\":41,\"hash\":\"[0-9a-f]{32}\",\"name\":\"[^\"]*curled\\.png\"\\}")))
        << listing.body;
    hub_->Stop();
    listener.join();
    // The upload's temporary files are gone.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return fs::is_empty(temp.path()); }));
}

TEST_F(DepotryBridgeDialogTest, TheDebugTextsReachTheServerEveryQuarterSecond)
{
    // Remembers whether the variables were made here, so that the test removes what it made and
    // leaves alone an object that was there before.
    const bool made = !Zel::Singleton<Zel::DebugVariables>::instance_;
    if (made) {
        Zel::Singleton<Zel::DebugVariables>::Create();
    }
    Zel::DebugVariables& variables = *Zel::Singleton<Zel::DebugVariables>::instance_;
    variables.SetValue("hubProbe", true);
    ZelTest::HttpClient client;
    const std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/depotry/";
    ZelTest::HttpReply values;
    // The texts reach the server from a timer on this thread. The request is repeated between
    // pumps until there is something to serve.
    ASSERT_TRUE(PumpUntil([&] {
        values = client.Get(base + "debug_variables_values.json");
        return values.status == 200;
    }));
    EXPECT_NE(values.body.find("\"hubProbe\":true"), std::string::npos) << values.body;
    const ZelTest::HttpReply types = client.Get(base + "debug_variables_types.json");
    EXPECT_EQ(types.status, 200);
    // The type stands without quotes, so the reply is searched as text and not parsed as JSON.
    EXPECT_NE(types.body.find("\"hubProbe\":bool"), std::string::npos) << types.body;

    // A changed value is served after the next refresh.
    variables.SetValue("hubProbe", false);
    // Until the next refresh the server goes on giving the old text, so the value is awaited and
    // not read once.
    EXPECT_TRUE(PumpUntil([&] {
        return client.Get(base + "debug_variables_values.json").body.find("\"hubProbe\":false") != std::string::npos;
    }));
    if (made) {
        Zel::Singleton<Zel::DebugVariables>::instance_.reset();
    }
}

TEST_F(DepotryBridgeDialogTest, VisualsAndFoldersThatALayerShowsAreRefused)
{
    ASSERT_TRUE(Project::Instance()->Initialize(2, false, 0, 0));
    Layer* layer = Project::Instance()->GetLayer(1);
    // The layer's variables hold fractions: folder 12 is written as 12/255 and slot 7 as 7/255.
    // With the transparency at 1, the layer counts as showing that slot in all the refusals below.
    layer->GetVariable(Layer::kVisualLibrary).SetValue(12.0f / 255.0f);
    layer->GetVariable(Layer::kVisualFile).SetValue(7.0f / 255.0f);
    layer->SetTransparency(1.0f);

    EXPECT_EQ(Replace(Touch(outside_ / "new.png").wstring(), 12, 7), 1);
    // The refusal comes before the upload is queued, so the running show is not disturbed by an
    // import that would fail later.
    EXPECT_EQ(hub_->GetBridge().GetQueuedImportCount(), 0u);
    EXPECT_FALSE(dialog_->IsRunningCommand());
    EXPECT_EQ(Replace(L"", 12, 7), 1);
    // Both directions are refused: moving another file onto the slot in use, and moving the used
    // file away.
    EXPECT_EQ(Move(12, 3, 7), 1);
    EXPECT_EQ(Move(12, 7, 30), 1);
    // A folder in use has a result code of its own, 4. Folder 13 is not shown by the layer and can
    // still be renamed.
    EXPECT_EQ(Rename(12, L"Other"), 4);
    EXPECT_EQ(Rename(13, L"Other"), 0);
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "007_seven.png"));
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "003_a.png"));

    // The browser refuses the same.
    dialog_->Show();
    dialog_->GetFoldersPanel()->Select(12, false);
    dialog_->GetFilesPanel()->GetItem(7)->RunMenuCommand(XevMediaFilesItem::kRemoveCommand, false);
    // The only message is the refusal, so the question whether to delete the file was not even
    // asked.
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, L"The current visual is currently running and could not be deleted.");
    EXPECT_TRUE(fs::exists(root_ / "012_Clips" / "007_seven.png"));
    // The layer's project is removed here, so the next test does not find slots in use.
    delete Project::Existing();
    // The start-up installed the integration library's service, whose display
    // connection must close before the process's exit handlers run.
    QoxIntegrationService::Release();
}

} // namespace
