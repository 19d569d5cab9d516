/*
 * Runs the main window's commands the way a user reaches them, through actions, buttons, slots and
 * real key presses, and checks the model, the undo history, the dialogs, the log and the files
 * that result. The fixture takes the running editor's first output group as its ground; a typical
 * test adds surfaces to it, sets the selection, fires a command and then undoes it. The selection,
 * the output editor's group, the clipboard and the settings store belong to the whole application,
 * so tests set them explicitly. A ModalAnswer must exist before the command that opens a dialog,
 * because the command does not return until the dialog is closed.
 */
#include <fstream>

#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QtTest/QTest>
#include <tinyxml2.h>

#include "GPU/DisplaySettings.h"
#include "ApplicationMode.h"
#include "MainWindowFixture.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/OutputTree/OutputTreeItemDelegate.h"
#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/OutputTree/QoxOutputTree.h"
#include "Model/QoxOutputEditor.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/QoxAboutDialog.h"
#include "UI/QoxIdentifierDisplayPanel.h"
#include "UI/QoxMappingFiles.h"
#include "UI/QoxMonitorIdentifierController.h"
#include "UI/QoxPreferencesDialog.h"
#include "ui_QoxAboutDialog.h"
#include "ui_QoxPreferencesDialog.h"
#include "ZelTest/ZipArchive.h"
// After the toolkit: X11 defines None.
#include "ZelTest/XKeyboard.h"

namespace {

namespace fs = std::filesystem;

// The main window's commands over the running editor's model.
class MainWindowCommands : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Group() dereferences group_ without a check, so a mapping without groups has to stop the
        // test here.
        ASSERT_FALSE(Groups().empty());
        group_ = Groups().front();
    }

    QoxOutputGroup& Group() const { return *group_; }
    // Selects the way the graphical editor reports it. Tests that clear the selection use the
    // tree's entry, TreeSelectionChanged, with an empty list.
    static void Select(const std::vector<ItemIDInfo>& items) { Selection().GraphicalEditorSelectionChanged(items, {}); }
    static void SelectSurfaces(const std::vector<QoxVirtualScreenOutput*>& surfaces)
    {
        std::vector<ItemIDInfo> items;
        for (QoxVirtualScreenOutput* surface : surfaces)
            items.push_back(SurfaceItem(*surface));
        Select(items);
    }
    static void Invoke(const char* slot)
    {
        // The slot is found by name at run time, so a renamed slot fails here and not when
        // compiling. Process then lets the queued events run before the caller checks anything.
        ASSERT_TRUE(QMetaObject::invokeMethod(&Window(), slot));
        Process();
    }
    // Adds grid surfaces to the group as its "+" commands do.
    std::vector<QoxVirtualScreenOutput*> AddSurfaces(QoxOutputGroup& group, int count) const
    {
        // The create command works on the current group, so the target is selected before the
        // first surface is made.
        Select({GroupItem(group)});
        // The output editor follows the selection to the group; it shows
        // none meanwhile, as before the selection, so that the views do not
        // redraw for every new surface.
        Manager().GetOutputEditor()->SetCurrentOutputGroup(Qoxuid());
        // Each new surface's tree row is selected; kept from the selection
        // here, so that the output editor does not follow it to the group.
        const QSignalBlocker quiet(Form().OutputTree);
        for (int i = 0; i < count; ++i)
            Invoke("CreateVirtualScreenRectangle");
        // Leaves nothing selected, so callers choose their own selection afterwards.
        Selection().TreeSelectionChanged({});
        // The group's selection turned the editor area to the group's page;
        // the surface editors are shown again, as after picking a surface.
        Form().stackedWidget->setCurrentWidget(Form().surfacesTab);
        // Returns all surfaces of the group, not just the new ones. The two are the same only for
        // a group that was empty before.
        return Surfaces(group);
    }
    // Shows the group in the output editor, as the output tree does when
    // the user picks it.
    static void ShowInOutputEditor(const QoxOutputGroup& group)
    {
        Manager().GetOutputEditor()->SetCurrentOutputGroup(group.GetId());
    }
    // A new group of the mapping, through its button.
    static QoxOutputGroup* NewGroup(QPushButton* button)
    {
        // The buttons give no result, so the new group is found as the one missing from the list
        // taken before the click. Null means that no group was added.
        const std::vector<QoxOutputGroup*> before = Groups();
        button->click();
        Process();
        for (QoxOutputGroup* group : Groups())
            if (std::find(before.begin(), before.end(), group) == before.end())
                return group;
        return nullptr;
    }
    fs::path File(const char* name) const { return files_.path() / name; }
    static QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }
    static QString ClipboardText() { return QApplication::clipboard()->text(); }

    // Belongs to the model and not to the fixture. A command that replaces the mapping can make it
    // stale, so tests ask Groups() again after a load.
    QoxOutputGroup* group_ = nullptr;
    ZelTest::TempDir files_;
};

} // namespace

TEST_F(MainWindowCommands, EachCreateCommandAddsItsShapeToTheCurrentGroupAndUndoTakesItBack)
{
    struct Case {
        const char* name;
        std::function<void()> trigger;
        EVIRTSCREENTGEOMTYPE geometry;
    };
    const Case cases[] = {
        {"+Triangle", [] { Form().createVSButton->click(); }, VSGEOM_TRIANGLE},
        {"+Rectangle", [] { Form().createVSButton3->click(); }, VSGEOM_ROTRECTANGLE},
        {"grid", [] { Invoke("CreateVirtualScreenRectangle"); }, VSGEOM_GRID},
    };
    // Each pass ends with its surface redone, so the group grows by one per case, and the old
    // surfaces are listed anew each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QoxVirtualScreenOutput*> old = Surfaces(Group());
        const size_t before = old.size();
        // Selected again in each pass, because the command before it and the undo steps may have
        // moved the selection.
        Select({GroupItem(Group())});
        c.trigger();
        Process();
        const std::vector<QoxVirtualScreenOutput*> after = Surfaces(Group());
        ASSERT_EQ(after.size(), before + 1);
        // The new surface is recognised as the one not in the old list. Its position is not relied
        // on.
        for (QoxVirtualScreenOutput* surface : after) {
            if (std::find(old.begin(), old.end(), surface) == old.end()) {
                EXPECT_EQ(int(surface->GetGeometryType()), int(c.geometry));
            }
        }
        Undo().undo();
        EXPECT_EQ(Surfaces(Group()).size(), before);
        // Redo has to bring back exactly one surface, as the undo before it took exactly one away.
        Undo().redo();
        EXPECT_EQ(Surfaces(Group()).size(), before + 1);
    }
}

TEST_F(MainWindowCommands, WithoutACurrentGroupCreatingDoesNothing)
{
    const size_t before = Surfaces(Group()).size();
    // Set up to catch any dialog; a count of 0 afterwards shows that the command gave up silently.
    ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
    Form().createVSButton->click();
    Process();
    EXPECT_EQ(answer.answered, 0);
    EXPECT_EQ(Surfaces(Group()).size(), before);
    // An empty history matters too: a command without effect must not leave a step that undoes
    // nothing.
    EXPECT_EQ(Undo().count(), 0);
}

TEST_F(MainWindowCommands, PastTheSurfaceLimitTheShapeButtonsWarnAndCreateNothing)
{
    // One more than the limit can still be created, since the refusal starts only when the count
    // is already past it. With a limit of N, the surface that makes N + 1 goes through and the
    // next is refused.
    AddSurfaces(Group(), QoxApplicationCore::kSurfaceLimit + 1);
    const size_t full = Surfaces(Group()).size();
    ASSERT_EQ(full, size_t(QoxApplicationCore::kSurfaceLimit + 1));
    for (QPushButton* button : {Form().createVSButton, Form().createVSButton3}) {
        SCOPED_TRACE(button->text().toStdString());
        // The warning comes first, also without a current group.
        Selection().TreeSelectionChanged({});
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
        button->click();
        Process();
        EXPECT_EQ(answer.titles, QStringList{"Maximum Reached!"});
        EXPECT_EQ(answer.Text(), QStringLiteral("You have reached the maximum number\nof surfaces you can create!"));
        // Now with a current group, so that the limit alone keeps the button from creating a
        // surface.
        Select({GroupItem(Group())});
        ModalAnswer again(ModalAnswer::Button(QMessageBox::Ok));
        button->click();
        Process();
        EXPECT_EQ(again.answered, 1);
        EXPECT_EQ(Surfaces(Group()).size(), full);
    }
    // The grid command is held to the same limit.
    ModalAnswer grid(ModalAnswer::Button(QMessageBox::Ok));
    // The slot creates without a button, so it needs the check as much as the buttons do.
    Invoke("CreateVirtualScreenRectangle");
    Process();
    EXPECT_EQ(grid.titles, QStringList{"Maximum Reached!"});
    EXPECT_EQ(Surfaces(Group()).size(), full);
}

TEST_F(MainWindowCommands, TheGroupButtonsAddAnOutputGroupAndADraftDisplay)
{
    // Both kinds of group come from buttons and are told apart by IsDraft alone.
    QoxOutputGroup* group = NewGroup(Form().createGroupButton);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetName(), "Output Group");
    EXPECT_FALSE(group->IsDraft());
    QoxOutputGroup* draft = NewGroup(Form().createDraftButton);
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(draft->IsDraft());
    // Direct model changes: nothing to undo.
    EXPECT_EQ(Undo().count(), 0);
}

TEST_F(MainWindowCommands, VisibilityAndLocksOfTheSelectedSurfaces)
{
    // Two of the three are selected in each case; the third is the control that has to stay
    // visible and unlocked.
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 3);
    ASSERT_EQ(surfaces.size(), 3u);
    struct Case {
        QAction* action;
        bool visible;
        bool locked;
    };
    // The cases build on each other: hide, show, lock, unlock. The expected pair is the state
    // after that step, which is why the lock case still expects visible surfaces.
    const Case cases[] = {{Form().actionHide_Surface, false, false},
                          {Form().actionShow_Surface, true, false},
                          {Form().actionLock_Surface, true, true},
                          {Form().actionUnlock_Surface, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        // Selected afresh for each action, so that a command which changes the selection cannot
        // affect the next case.
        SelectSurfaces({surfaces[0], surfaces[1]});
        Trigger(c.action);
        for (QoxVirtualScreenOutput* surface : {surfaces[0], surfaces[1]}) {
            EXPECT_EQ(surface->IsVisible(), c.visible);
            EXPECT_EQ(surface->IsLocked(), c.locked);
        }
        EXPECT_TRUE(surfaces[2]->IsVisible());
        EXPECT_FALSE(surfaces[2]->IsLocked());
    }

    // Hide Other Surfaces keeps (and shows) only the selected ones of the
    // group the output editor shows; with none selected it changes nothing.
    ShowInOutputEditor(Group());
    // Hidden beforehand, so that the first call can be seen to leave it hidden and the second to
    // show it because it is selected.
    surfaces[2]->SetVisible(false, true);
    Selection().TreeSelectionChanged({});
    Trigger(Form().actionHide_Other_Surfaces);
    EXPECT_TRUE(surfaces[0]->IsVisible());
    EXPECT_FALSE(surfaces[2]->IsVisible());
    SelectSurfaces({surfaces[2]});
    Trigger(Form().actionHide_Other_Surfaces);
    EXPECT_FALSE(surfaces[0]->IsVisible());
    EXPECT_FALSE(surfaces[1]->IsVisible());
    EXPECT_TRUE(surfaces[2]->IsVisible());
    // Show All gets no selection, so it must take its surfaces from the group in the output
    // editor.
    Selection().TreeSelectionChanged({});
    Trigger(Form().actionShow_All_Surfaces);
    for (QoxVirtualScreenOutput* surface : surfaces)
        EXPECT_TRUE(surface->IsVisible());

    // Locked directly in the model, so that the unlock slot has all three to release.
    for (QoxVirtualScreenOutput* surface : surfaces)
        surface->SetLocked(true, true);
    Invoke("UnLock_All_Surfaces");
    for (QoxVirtualScreenOutput* surface : surfaces)
        EXPECT_FALSE(surface->IsLocked());
}

TEST_F(MainWindowCommands, HiddenOrLockedSelectedSurfacesLeaveTheOutputEditorsSelectionBox)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 2);
    ASSERT_EQ(surfaces.size(), 2u);
    ShowInOutputEditor(Group());
    std::vector<ItemIDInfo> items = {SurfaceItem(*surfaces[0]), SurfaceItem(*surfaces[1])};
    // The surfaces are selected once, before the loop. Nothing selects them again, so the box can
    // come back only if the selection itself survives hiding and locking.
    Selection().TreeSelectionChanged(items);
    // Asks the output editor again at each call, because the box is recomputed as surfaces change.
    const auto boxShown = [] { return Manager().GetOutputEditor()->GetSelectionAABB().active; };
    EXPECT_TRUE(boxShown());
    // Each pair is a command and its opposite, so the second pair starts from visible, unlocked
    // surfaces.
    for (auto [away, back] : {std::pair{Form().actionHide_Surface, Form().actionShow_Surface},
                              std::pair{Form().actionLock_Surface, Form().actionUnlock_Surface}}) {
        SCOPED_TRACE(away->objectName().toStdString());
        Trigger(away);
        EXPECT_FALSE(boxShown());
        Trigger(back);
        EXPECT_TRUE(boxShown());
    }
}

TEST_F(MainWindowCommands, DeleteRemovesTheSelectedSurfacesAndUndoBringsThemBack)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 3);
    // The first and last are taken, so the one left over is neither end of the list.
    SelectSurfaces({surfaces[0], surfaces[2]});
    Trigger(Form().actionDeleteSelection);
    EXPECT_EQ(Surfaces(Group()), (std::vector<QoxVirtualScreenOutput*>{surfaces[1]}));
    // The deleted surfaces must leave the selection too, or the next command would act on removed
    // ones.
    EXPECT_TRUE(Selection().GetSelectedItems().empty());
    Undo().undo();
    EXPECT_EQ(Surfaces(Group()).size(), 3u);
    // Nothing selected: nothing pushed.
    const int count = Undo().count();
    Trigger(Form().actionDeleteSelection);
    EXPECT_EQ(Undo().count(), count);
}

TEST_F(MainWindowCommands, DeleteInTheFocusedOutputEditorTakesTheGridsSelectedControlPointsFirst)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 1);
    ASSERT_EQ(surfaces.size(), 1u);
    QoxVirtualScreenOutput& surface = *surfaces[0];
    // The control points exist only in grid geometry. For any other shape the cast gives null and
    // the test stops.
    auto* grid = dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry());
    ASSERT_NE(grid, nullptr);
    // Evolved twice to have at least three columns, so that the point at index 1 is an inner one.
    grid->GetGrid().EvolveHorizontalControlPoints();
    grid->GetGrid().EvolveHorizontalControlPoints();
    int rows = 0;
    int columns = 0;
    grid->GetGrid().GetCoreData().GetControlPointArraySize(rows, columns);
    ASSERT_GE(columns, 3);
    const int before = columns;
    // One inner point of the top row selected.
    grid->GetGrid().GetCoreData().rows[0].points[1].selected = true;

    // Delete goes to the control points only while the output editor has the focus. The window
    // system grants focus with a delay, so the test waits for it.
    Window().activateWindow();
    Form().outputEditorWidget->setFocus();
    ASSERT_TRUE(ProcessUntil([] { return Form().outputEditorWidget->hasFocus(); }));
    SelectSurfaces({&surface});
    Trigger(Form().actionDeleteSelection);
    // The surface is still selected, yet it stays: the selected control point takes precedence.
    ASSERT_EQ(Surfaces(Group()).size(), 1u);
    grid->GetGrid().GetCoreData().GetControlPointArraySize(rows, columns);
    // One selected point takes its whole column with it.
    EXPECT_EQ(columns, before - 1);
    Undo().undo();
    // The geometry is fetched again rather than kept, since undo may have put another object in
    // place.
    grid = dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry());
    grid->GetGrid().GetCoreData().GetControlPointArraySize(rows, columns);
    EXPECT_EQ(columns, before);
    // The grid comes back as it was, its selected point included.
    EXPECT_TRUE(grid->GetGrid().GetCoreData().rows[0].points[1].selected);

    // No control point selected: the surface goes.
    grid->GetGrid().DeSelectAllControlPoints();
    SelectSurfaces({&surface});
    Trigger(Form().actionDeleteSelection);
    EXPECT_TRUE(Surfaces(Group()).empty());
}

TEST_F(MainWindowCommands, SelectAllControlPointsSelectsEveryPointOfTheFocusedGrid)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 1);
    auto* grid = dynamic_cast<QoxGeometryGrid*>(surfaces[0]->GetGeometry());
    ASSERT_NE(grid, nullptr);
    // Checked first, so that the selected points at the end come from the command.
    ASSERT_FALSE(grid->GetGrid().AreThereAnyControlPointsSelected());
    Window().activateWindow();
    Form().outputEditorWidget->setFocus();
    // The command works on the focused editor, so it must not run before the focus has arrived.
    ASSERT_TRUE(ProcessUntil([] { return Form().outputEditorWidget->hasFocus(); }));
    SelectSurfaces({surfaces[0]});
    Invoke("SelectAllControlPoints");
    // Walks all rows and points, because a single unselected one would already be an error.
    for (const SWControlPoints& row : grid->GetGrid().GetCoreData().rows)
        for (const SWControlPoint& point : row.points)
            EXPECT_TRUE(point.selected);
}

TEST_F(MainWindowCommands, SelectAllTakesTheSelectionsGroupElseTheOutputEditors)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 3);
    SelectSurfaces({surfaces[1]});
    Trigger(Form().actionSelect_All);
    // One selected surface is enough to name the group, and all three of its surfaces become
    // selected.
    EXPECT_EQ(Selection().GetSelectedVirtualScreenOutputs().size(), 3u);
    // The output editor followed the selection to the group: it shows none
    // again, and without a selection nothing is selected.
    EXPECT_EQ(Manager().GetOutputEditor()->GetCurrentOutputGroup(), &Group());
    Selection().TreeSelectionChanged({});
    // An empty id leaves the output editor without a group, which takes away the second place the
    // command could look.
    Manager().GetOutputEditor()->SetCurrentOutputGroup(Qoxuid());
    Trigger(Form().actionSelect_All);
    EXPECT_TRUE(Selection().GetSelectedItems().empty());
    ShowInOutputEditor(Group());
    // Still nothing selected, but the output editor shows a group again, and that one is used
    // instead.
    Trigger(Form().actionSelect_All);
    EXPECT_EQ(Selection().GetSelectedVirtualScreenOutputs().size(), 3u);
}

TEST_F(MainWindowCommands, NewMappingAsksFirstAndCancelKeepsEverything)
{
    AddSurfaces(Group(), 2);
    const int history = Undo().count();
    // There must be history to lose, or keeping it after Cancel would prove nothing.
    ASSERT_GT(history, 0);
    {
        // Each answer lives in a block of its own, so that the first is gone before the command is
        // triggered a second time.
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Cancel));
        Trigger(Form().actionNewMapping);
        EXPECT_EQ(answer.titles, QStringList{"New Mapping"});
        EXPECT_EQ(answer.Text(), QStringLiteral("Please note that all your changes will be lost."));
    }
    EXPECT_EQ(Surfaces(Group()).size(), 2u);
    // Cancel must leave the history as well as the surfaces, so that earlier edits can still be
    // undone.
    EXPECT_EQ(Undo().count(), history);
    {
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
        Trigger(Form().actionNewMapping);
        EXPECT_EQ(answer.answered, 1);
    }
    // The old steps refer to surfaces that no longer exist, so a new mapping starts with an empty
    // history.
    EXPECT_EQ(Undo().count(), 0);
    ASSERT_FALSE(Groups().empty());
    // The groups are listed anew, since the pointers from before belong to the replaced mapping.
    for (QoxOutputGroup* group : Groups())
        EXPECT_TRUE(Surfaces(*group).empty());
    EXPECT_EQ(Window().GetCurrentMappingPath().GetPath(), L"Untitled");
}

TEST_F(MainWindowCommands, SaveWritesTheLibrarysMappingAndAFailureStandsInTheStatusBarUntilTheNextGoodSave)
{
    AddSurfaces(Group(), 1);
    // Removed first, so that a file found afterwards was written by this save.
    fs::remove(MappingFile());
    Trigger(Form().actionSave);
    ASSERT_TRUE(fs::exists(MappingFile()));
    EXPECT_NE(ZelTest::ReadFileBytes(MappingFile()).find("<VIRTUAL_SCREEN_SET"), std::string::npos);
    // The bar is shown only while it carries a failure; a good save leaves it hidden.
    EXPECT_TRUE(Window().statusBar()->isHidden());

    // A folder where the file should go: the save cannot land.
    fs::remove(MappingFile());
    // A folder with something in it can be neither opened as a file nor replaced by one, so the
    // save fails whoever runs the test.
    fs::create_directories(MappingFile() / "in the way");
    Trigger(Form().actionSave);
    EXPECT_NE(LogText().find("The mapping could not be saved"), std::string::npos);
    // The failure appears in the log and in the bar, and the bar keeps it until a save succeeds.
    EXPECT_FALSE(Window().statusBar()->isHidden());
    EXPECT_EQ(Window().statusBar()->currentMessage(), QStringLiteral("The mapping could not be saved"));
    // The 30-second timer saves the same way.
    EXPECT_TRUE(Window().GetSaveTimer().isActive());
    EXPECT_EQ(Window().GetSaveTimer().interval(), 30000);

    // remove_all, because remove refuses a folder that is not empty.
    fs::remove_all(MappingFile());
    Trigger(Form().actionSave);
    EXPECT_TRUE(fs::is_regular_file(MappingFile()));
    EXPECT_TRUE(Window().statusBar()->isHidden());
    // Saving to the library does not count as naming the mapping; only export and import change
    // the path.
    EXPECT_EQ(Window().GetCurrentMappingPath().GetPath(), L"Untitled");
}

TEST_F(MainWindowCommands, ExportThenImportBringsTheMappingBack)
{
    AddSurfaces(Group(), 2);
    const std::string name = Group().GetName();
    const fs::path archive = File("round trip.qoxp");
    {
        // Answers the file dialog with this path instead of a button.
        ModalAnswer answer(ModalAnswer::Files({Q(archive)}));
        Trigger(Form().actionExportMapping);
        EXPECT_EQ(answer.answered, 1);
    }
    ASSERT_TRUE(fs::exists(archive));
    // After an export the archive is the current mapping's path.
    EXPECT_EQ(Window().GetCurrentMappingPath().GetPath(), archive.wstring());

    {
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
        Trigger(Form().actionNewMapping);
    }
    // The mapping has to be empty at this point, so that the two surfaces found later come from
    // the archive.
    ASSERT_TRUE(Surfaces(*Groups().front()).empty());
    {
        ModalAnswer answer(ModalAnswer::Files({Q(archive)}));
        Trigger(Form().actionImportMapping);
        EXPECT_EQ(answer.answered, 1);
    }
    // Counted over all groups, since the import need not put the surfaces into the same group
    // object as before.
    size_t surfaces = 0;
    for (QoxOutputGroup* group : Groups())
        surfaces += Surfaces(*group).size();
    EXPECT_EQ(surfaces, 2u);
    EXPECT_EQ(Window().GetCurrentMappingPath().GetPath(), archive.wstring());
}

TEST_F(MainWindowCommands, ArchivesWithNamesLeavingTheirFolderAreNeverExtracted)
{
    AddSurfaces(Group(), 1);
    // Made only to get a valid mapping text, so that an archive entry is passed over for its name
    // and not for its content.
    QoxMappingFiles files(Manager(), *Core().GetInputSourcePool());
    const std::string mapping = files.MappingText();
    const fs::path outside = File("outside");
    // Only top-level entries named exactly "Mapping.xml" or "Outputs.xml"
    // are taken; an archive without one reloads the unchanged current
    // mapping.
    struct Case {
        const char* name;
        ZelTest::ZipEntries entries;
        bool imported;
    };
    const Case cases[] = {
        {"parent", {{"../Mapping.xml", mapping}, {"../../Outputs.xml", "x"}}, true},
        {"absolute", {{(outside / "Mapping.xml").string(), mapping}}, true},
        {"nested", {{"sub/../../Mapping.xml", mapping}}, true},
        {"not a mapping", {{"Mapping.xml", "<nothing/>"}}, false},
        {"a mapping beside a stray", {{"Mapping.xml", mapping}, {"../escaped.txt", "x"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The library's file has to hold the mapping in hand, because that is what gets loaded
        // again when an archive offers no usable entry.
        Trigger(Form().actionSave);
        const fs::path folder = File(c.name);
        // The archive lies two folders down, so that names which climb have a place to land inside
        // the test's own folder: from "inner", "../Mapping.xml" means the case's folder and
        // "../../Outputs.xml" the one above it. Those places are checked below.
        fs::create_directories(folder / "inner");
        const fs::path archive = folder / "inner" / "hostile.qoxp";
        // An ASSERT inside the helper only leaves the helper; this wrapper ends the test as well.
        ASSERT_NO_FATAL_FAILURE(ZelTest::WriteZipArchive(archive, c.entries));
        const std::wstring path = Window().GetCurrentMappingPath().GetPath();
        // Two answers in order: the file dialog, then a message if one comes. In the successful
        // cases the second is left over and texts stays empty.
        ModalAnswer answer({ModalAnswer::Files({Q(archive)}), ModalAnswer::Button(QMessageBox::Ok)});
        Trigger(Form().actionImportMapping);
        if (c.imported) {
            EXPECT_TRUE(answer.texts.isEmpty());
            EXPECT_EQ(Window().GetCurrentMappingPath().GetPath(), archive.wstring());
        } else {
            EXPECT_EQ(answer.texts, QStringList{"Error : the mapping could not be loaded"});
            // A refused archive must not become the current path, so the one read before the
            // import still stands.
            EXPECT_EQ(Window().GetCurrentMappingPath().GetPath(), path);
        }
        // The mapping in hand stays or comes back whole; nothing lands
        // outside.
        size_t surfaces = 0;
        // Exactly one surface shows both that the mapping survived and that it was not loaded on
        // top of itself.
        for (QoxOutputGroup* group : Groups())
            surfaces += Surfaces(*group).size();
        EXPECT_EQ(surfaces, 1u);
        EXPECT_FALSE(fs::exists(folder / "Mapping.xml"));
        EXPECT_FALSE(fs::exists(folder / "escaped.txt"));
        EXPECT_FALSE(fs::exists(files_.path() / "Outputs.xml"));
        EXPECT_FALSE(fs::exists(outside));
    }
}

TEST_F(MainWindowCommands, CopyPastesEveryTimeAndCutPastesOnce)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 2);
    QoxOutputGroup* other = NewGroup(Form().createGroupButton);
    ASSERT_NE(other, nullptr);

    // Copied from the first group and pasted into the other, so the counts of the two groups tell
    // source and target apart.
    SelectSurfaces({surfaces[0]});
    Trigger(Form().actionCopy);
    EXPECT_TRUE(ClipboardText().contains(QStringLiteral("Action:Copy")));
    Select({GroupItem(*other)});
    Trigger(Form().actionPaste);
    // A copy stays on the clipboard, so the second paste adds another surface and the source keeps
    // both of its own.
    Trigger(Form().actionPaste);
    EXPECT_EQ(Surfaces(*other).size(), 2u);
    EXPECT_EQ(Surfaces(Group()).size(), 2u);

    SelectSurfaces({surfaces[1]});
    Trigger(Form().actionCut);
    // Cut takes the surface away at once and does not wait for the paste.
    EXPECT_TRUE(surfaces[1]->IsRemoved());
    EXPECT_TRUE(ClipboardText().contains(QStringLiteral("Action:Move")));
    Select({GroupItem(*other)});
    Trigger(Form().actionPaste);
    // The cut surface joins the two copies, and the first group is left with one.
    EXPECT_EQ(Surfaces(*other).size(), 3u);
    EXPECT_EQ(Surfaces(Group()).size(), 1u);
    // Emptied by the paste, which is what keeps a cut surface from being pasted twice.
    EXPECT_TRUE(ClipboardText().isEmpty());
    Trigger(Form().actionPaste);
    EXPECT_EQ(Surfaces(*other).size(), 3u);

    // Copy without a selected surface empties the clipboard's text.
    Selection().TreeSelectionChanged({});
    // A known text, so that an empty clipboard afterwards is the work of the command.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    Trigger(Form().actionCopy);
    EXPECT_TRUE(ClipboardText().isEmpty());
}

TEST_F(MainWindowCommands, HostileClipboardTextIsIgnored)
{
    // The surface is real and its ids are used in the texts, so that a text can be wrong in one
    // respect and right in the others.
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 1);
    QoxOutputGroup* other = NewGroup(Form().createGroupButton);
    ASSERT_NE(other, nullptr);
    const QString id = QString::number(surfaces[0]->GetId().value);
    const QString group = QString::number(Group().GetId().value);
    const QString wrongGroup = QString::number(other->GetId().value);
    // The texts name in turn a group with type 0, an unknown surface, a surface under the wrong
    // group, a negative id, an id above the 64-bit maximum of 18446744073709551615, bytes without
    // the format, and nothing at all.
    const QString texts[] = {
        QStringLiteral("Drag_Type:0 ,ItemID:%1 ,ParentID:%2 ,Action:Copy \n").arg(group, group),
        QStringLiteral("Drag_Type:2 ,ItemID:999999 ,ParentID:%1 ,Action:Copy \n").arg(group),
        QStringLiteral("Drag_Type:2 ,ItemID:%1 ,ParentID:%2 ,Action:Copy \n").arg(id, wrongGroup),
        QStringLiteral("Drag_Type:2 ,ItemID:-1 ,ParentID:%1 ,Action:Copy \n").arg(group),
        QStringLiteral("Drag_Type:2 ,ItemID:99999999999999999999 ,ParentID:%1 ,Action:Move \n").arg(group),
        QStringLiteral("<xml>\x01\x02 garbage"),
        QString(),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QApplication::clipboard()->setText(text);
        // A valid target is selected each time, so that only the text can be the reason for
        // pasting nothing.
        Select({GroupItem(*other)});
        const int history = Undo().count();
        Trigger(Form().actionPaste);
        // An ignored text must leave no step in the history either.
        EXPECT_EQ(Undo().count(), history);
        EXPECT_TRUE(Surfaces(*other).empty());
        EXPECT_EQ(Surfaces(Group()).size(), 1u);
    }
}

TEST_F(MainWindowCommands, ZOrderMovesStopAtBothEnds)
{
    // From the bottom up, as the group stacks them.
    std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 3);
    // Surfaces are sorted by their z-order index, so that entry 0 is the bottom one whatever order
    // the list came in.
    std::sort(surfaces.begin(), surfaces.end(), [this](QoxVirtualScreenOutput* a, QoxVirtualScreenOutput* b) {
        return Group().GetVirtualScreenOutputZOrderIdx(a->GetId()) < Group().GetVirtualScreenOutputZOrderIdx(b->GetId());
    });
    ASSERT_EQ(Group().GetVirtualScreenOutputZOrderIdx(surfaces[0]->GetId()), 0);
    struct Case {
        int surface;
        QAction* action;
        int index;
    };
    // Indexes from the bottom, in a group of three.
    const Case cases[] = {
        {2, Form().actionBring_Surface_Forwards, 2}, {0, Form().actionSend_Surface_Backwards, 0},
        {0, Form().actionBring_Surface_Forwards, 1}, {0, Form().actionBring_Surface_Top, 2},
        {0, Form().actionSend_Surface_Bottom, 0},    {1, Form().actionSend_Surface_Bottom, 0},
        {2, Form().actionSend_Surface_Backwards, 1}, {1, Form().actionBring_Surface_Top, 2},
    };
    // Each case works on the order left by the one before. From the bottom up, 0 1 2 stays as it
    // is for the first two moves, then becomes 1 0 2, 1 2 0, 0 1 2, 1 0 2, 1 2 0 and finally 2 0
    // 1. Reordering the cases changes the expected indexes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString() + " of surface " + std::to_string(c.surface));
        SelectSurfaces({surfaces[size_t(c.surface)]});
        Trigger(c.action);
        EXPECT_EQ(Group().GetVirtualScreenOutputZOrderIdx(surfaces[size_t(c.surface)]->GetId()), c.index);
    }
    // A group of one: Bring to Front asks for index 0.
    QoxOutputGroup* other = NewGroup(Form().createGroupButton);
    // The group is new, so the one surface returned is its only one.
    const std::vector<QoxVirtualScreenOutput*> alone = AddSurfaces(*other, 1);
    SelectSurfaces(alone);
    Trigger(Form().actionBring_Surface_Top);
    // Top and bottom are the same place in this group, so the index must stay 0 and not run past
    // the end.
    EXPECT_EQ(other->GetVirtualScreenOutputZOrderIdx(alone[0]->GetId()), 0);
}

TEST_F(MainWindowCommands, DuplicateCopiesTheSelectedSurfacesIntoTheirGroup)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 2);
    // Both surfaces are selected, so one command makes two copies and a single undo has to take
    // back both.
    SelectSurfaces(surfaces);
    Trigger(Form().actionDuplicate_Surface);
    EXPECT_EQ(Surfaces(Group()).size(), 4u);
    Undo().undo();
    EXPECT_EQ(Surfaces(Group()).size(), 2u);
}

TEST_F(MainWindowCommands, GroupOutputsIsRefusedForDraftsAndNeedsTwoGroups)
{
    QoxOutputGroup* first = NewGroup(Form().createGroupButton);
    QoxOutputGroup* draft = NewGroup(Form().createDraftButton);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(draft, nullptr);
    const size_t groups = Groups().size();

    Select({GroupItem(*first)});
    {
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
        Trigger(Form().actionMergeGroups);
        // Too few groups is not treated as an error: no dialog appears.
        EXPECT_EQ(answer.answered, 0);
    }
    // Now there are two groups, so the draft is the only reason left for a refusal, and that one
    // is explained in a message.
    Select({GroupItem(*first), GroupItem(*draft)});
    {
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
        Trigger(Form().actionMergeGroups);
        EXPECT_EQ(answer.texts, QStringList{"Cannot group because the selection contains draft displays."});
    }
    EXPECT_EQ(Groups().size(), groups);
    // The refused draft must still be found by its id.
    EXPECT_NE(Manager().GetOutputGroup(draft->GetId()), nullptr);

    // Two output groups: the second's surfaces join the first.
    QoxOutputGroup* second = NewGroup(Form().createGroupButton);
    ASSERT_NE(second, nullptr);
    // The id is kept because the second group may be gone after the merge, and its pointer with
    // it.
    const Qoxuid secondId = second->GetId();
    AddSurfaces(*second, 1);
    Select({GroupItem(*first), GroupItem(*second)});
    Trigger(Form().actionMergeGroups);
    EXPECT_EQ(Surfaces(*first).size(), 1u);
    QoxOutputGroup* emptied = Manager().GetOutputGroup(secondId);
    // Both outcomes are allowed: the merged group is gone, or it is still there without surfaces.
    EXPECT_TRUE(emptied == nullptr || Surfaces(*emptied).empty());
}

TEST_F(MainWindowCommands, GroupAndUngroupOutputsAreOneUndoStepEach)
{
    QoxOutputGroup* first = NewGroup(Form().createGroupButton);
    QoxOutputGroup* second = NewGroup(Form().createGroupButton);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both outputs share one 800 by 600 setting. Each group gets one output, so a merge shows as a
    // count of 1 + 1 = 2.
    GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
    settings->width_ = 800;
    settings->height_ = 600;
    first->CreateNewOutput("A", settings, nullptr, 0, 0, nullptr);
    second->CreateNewOutput("B", settings, nullptr, 0, 0, nullptr);
    // From here on the groups are also looked up by id, as undo and redo take them away and bring
    // them back.
    const Qoxuid firstId = first->GetId();
    const Qoxuid secondId = second->GetId();
    // A merged-away group stays in the model, marked removed, while its
    // command can bring it back.
    const auto shown = [] {
        // Counts the groups not marked as removed, so the figure falls by one on a merge although
        // the list may keep its length.
        const std::vector<QoxOutputGroup*> all = Groups();
        return std::count_if(all.begin(), all.end(), [](QoxOutputGroup* g) { return !g->IsRemoved(); });
    };
    // The baseline after both groups were created; the counts below are measured against it.
    const auto groups = shown();

    Select({GroupItem(*first), GroupItem(*second)});
    Trigger(Form().actionMergeGroups);
    EXPECT_EQ(first->GetOutputCount(), 2);
    EXPECT_EQ(shown(), groups - 1);
    // A single undo restores both sides: the output goes back and the second group is shown again.
    Undo().undo();
    EXPECT_EQ(first->GetOutputCount(), 1);
    ASSERT_NE(Manager().GetOutputGroup(secondId), nullptr);
    EXPECT_EQ(Manager().GetOutputGroup(secondId)->GetOutputCount(), 1);
    EXPECT_EQ(shown(), groups);

    // Merged again through redo, so that the ungroup command has something to split.
    Undo().redo();
    Select({GroupItem(*Manager().GetOutputGroup(firstId))});
    Trigger(Form().actionUnmergeGroups);
    EXPECT_EQ(Manager().GetOutputGroup(firstId)->GetOutputCount(), 1);
    EXPECT_EQ(shown(), groups);
    // Undoing the ungroup gives the merged state and not the original one, which shows that the
    // two commands are separate steps.
    Undo().undo();
    EXPECT_EQ(Manager().GetOutputGroup(firstId)->GetOutputCount(), 2);
    EXPECT_EQ(shown(), groups - 1);
}

TEST_F(MainWindowCommands, TheOutputTreePaintsItsRowsWithTheRowPainterAndItsIcons)
{
    // The cast shows that the tree uses its own row painter and not the toolkit's default
    // delegate.
    auto* painter = dynamic_cast<OutputTreeItemDelegate*>(Form().OutputTree->itemDelegate());
    ASSERT_NE(painter, nullptr);
    EXPECT_TRUE(Form().OutputTree->isSortingEnabled());
    for (const char* name : {"surfaceVisible-on", "surfaceVisible-off", "surfaceLock-on", "surfaceLock-off",
                             "Close-icon", "Close-iconOff", "Eject-icon", "Eject-iconOff", "addRectangleButton",
                             "addTriangleButton", "activateGroupButton-on", "activateGroupButton-off"}) {
        SCOPED_TRACE(name);
        // Read from the program's built-in resources. A missing one gives a null pixmap and no
        // error, so each picture has to be asked for.
        const QPixmap picture(QStringLiteral(":/bitmaps/Bin/bitmaps/%1.png").arg(QString::fromLatin1(name)));
        EXPECT_FALSE(picture.isNull());
    }
}

TEST_F(MainWindowCommands, DeletingASurfaceSelectsTheTreeRowAboveItAndUndoBringsTheRowBack)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 3);
    ASSERT_EQ(surfaces.size(), 3u);
    QoxOutputTree& tree = *Form().OutputTree;
    // The rows from the top of the z-order: the middle one has a surface above.
    QoxVirtualScreenOutput* middle = nullptr;
    // In a group of three the index 1 is the middle, with one surface above it at index 2.
    for (QoxVirtualScreenOutput* surface : surfaces) {
        if (Group().GetVirtualScreenOutputZOrderIdx(surface->GetId()) == 1)
            middle = surface;
    }
    ASSERT_NE(middle, nullptr);
    // The id is taken while the surface is there; the tree is asked by id both after the deletion
    // and after the undo.
    const Qoxuid id = middle->GetId();
    const Qoxuid above = tree.GetTreeItemAbove(id);
    ASSERT_NE(tree.GetItemWidget(above, Group().GetId()), nullptr);
    EXPECT_EQ(tree.GetItemWidget(above, Group().GetId())->GetType(), 2);

    // Pushed straight to the undo service instead of through the Delete action, so no selection or
    // focus plays a part. In this form the command takes the surface with that id away, as the
    // missing row below shows.
    QoxUndoService::Instance().Push(new CreateVirtualScreenCommand(0, VSGEOM_RECTANGLE, Group().GetId(), id));
    auto* current = dynamic_cast<QoxItemWidget*>(tree.currentItem());
    ASSERT_NE(current, nullptr);
    // The tree must not be left without a current row once the deleted one goes.
    EXPECT_EQ(current->GetId(), above);
    EXPECT_EQ(tree.GetItemWidget(id, Group().GetId()), nullptr);
    Undo().undo();
    ASSERT_NE(tree.GetItemWidget(id, Group().GetId()), nullptr);
    // The same neighbour as before shows that the row returned to its old place and not to an end
    // of the list.
    EXPECT_EQ(tree.GetTreeItemAbove(id), above);
    current = dynamic_cast<QoxItemWidget*>(tree.currentItem());
    ASSERT_NE(current, nullptr);
    // The restored row also becomes the current one.
    EXPECT_EQ(current->GetId(), id);
}

TEST_F(MainWindowCommands, ExportCurrentOutputWritesTheOutputEditorsGroupAsOBJ)
{
    AddSurfaces(Group(), 2);
    const fs::path file = File("group.OBJ");
    {
        // No group in the output editor: no dialog.
        ModalAnswer answer(ModalAnswer::Files({Q(file)}));
        Trigger(Form().actionExport_OBJ);
        // The export takes its group from the output editor and not from the selection, so without
        // one it stops before the file dialog.
        EXPECT_EQ(answer.answered, 0);
    }
    EXPECT_FALSE(fs::exists(file));
    ShowInOutputEditor(Group());
    {
        ModalAnswer answer(ModalAnswer::Files({Q(file)}));
        Trigger(Form().actionExport_OBJ);
        EXPECT_EQ(answer.answered, 1);
    }
    const std::string obj = ZelTest::ReadFileBytes(file);
    // rfind from position 0 can match only at the start, so this tests the prefix without
    // searching the rest.
    EXPECT_EQ(obj.rfind("# Wavefront OBJ exported by Zelkor\n", 0), 0u) << obj;
    const std::vector<QoxVirtualScreenOutput*> surfaces = Surfaces(Group());
    size_t vertices = 0;
    int triangles = 0;
    for (QoxVirtualScreenOutput* surface : surfaces) {
        vertices += surface->GetVertices().size();
        // Shapes other than grids count as 2 by 2 points, that is one cell.
        Zel::Vector2D<int> size{2, 2};
        if (const auto* grid = dynamic_cast<const QoxGeometryGrid*>(surface->GetGeometry()))
            size = grid->GetGrid().GetMeshSize();
        // Makes sure that the mesh size describes the vertices, as the triangle count below is
        // derived from it.
        ASSERT_EQ(static_cast<size_t>(size.x * size.y), surface->GetVertices().size());
        // Two triangles for each cell between the points: a 3 by 3 mesh has 2 * 2 cells and so 8
        // triangles.
        triangles += 2 * (size.x - 1) * (size.y - 1);
        // A surface's name becomes a group line with its spaces turned into underscores: "My
        // Surface" is looked for as "g My_Surface".
        const std::string name = "\ng " + QString::fromStdString(surface->GetName()).replace(' ', '_').toStdString() + "\n";
        EXPECT_NE(obj.find(name), std::string::npos) << name << obj;
    }
    EXPECT_NE(obj.find("\n# " + std::to_string(vertices) + " vertices\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("\n# " + std::to_string(triangles) + " triangles total\n"), std::string::npos) << obj;
    size_t faces = 0;
    // Finds face lines by the line break before them, so an "f" inside another line is not
    // counted. Each search starts one character after the last hit.
    for (size_t at = obj.find("\nf "); at != std::string::npos; at = obj.find("\nf ", at + 1))
        ++faces;
    // The stated total has to agree with the lines really written.
    EXPECT_EQ(faces, static_cast<size_t>(triangles));
}

TEST_F(MainWindowCommands, ExportingToAnUnwritablePlaceShowsNothingAndLogs)
{
    AddSurfaces(Group(), 1);
    ShowInOutputEditor(Group());
    {
        // Nothing can be created in /proc, not even by the superuser.
        ModalAnswer answer({ModalAnswer::Files({QStringLiteral("/proc/group.OBJ")}), ModalAnswer::Button(QMessageBox::Ok)});
        Trigger(Form().actionExport_OBJ);
        Process();
        // Only the file dialog is answered. The second answer stands by for a message that must
        // not come, so a count of 2 would mean that one was shown.
        EXPECT_EQ(answer.answered, 1);
    }
    EXPECT_NE(LogText().find("Failed to write to file"), std::string::npos);
}

TEST_F(MainWindowCommands, TheOutputTestScreenShowsThePictureOnEveryGroup)
{
    // A second group, so that the command is seen to reach more than the one in use.
    ASSERT_NE(NewGroup(Form().createGroupButton), nullptr);
    Trigger(Form().actionSet_Output_Test_Screen);
    for (QoxOutputGroup* group : Groups()) {
        EXPECT_EQ(group->GetGroupOutputTestScreenMode(), static_cast<EGROUPTESTPATTERNMODE>(2));
        // The mode alone is not enough: a group also needs the picture to show.
        EXPECT_NE(group->GetGroupOutputTestScreenSource(), nullptr);
    }
}

TEST_F(MainWindowCommands, TheToggleCommandsFlipTheirModelFlag)
{
    struct Case {
        QAction* action;
        std::function<bool()> flag;
    };
    // Each flag is read through a function, so that it is looked up anew after each trigger and
    // not stored with the case.
    const Case cases[] = {
        {Form().actionBlack_Out, [] { return Manager().GetForceToBlack(); }},
        {Form().actionWireframe, [] { return Manager().GetWireFrame(); }},
        {Form().actionToggle_Fullscreen_Grid, [] { return Manager().GetCheckerOverlay(); }},
        {Form().actionShowHide_VS_Names, [] { return Manager().GetShowVirtualScreenNames(); }},
        {Form().actionToggle_Fullscreen_Lines, [] { return Manager().GetFullScreenEditing(); }},
        {Form().actionToggle_Fullscreen_Flashing, [] { return Manager().GetFullScreenSelection(); }},
        {Form().actionToggle_Fullscreen_Cursor, [] { return Manager().GetFullScreenMouse(); }},
        {Form().actionManuel_Mode, [] { return Manager().IsSamplingEditingCropModeEnabled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        const bool before = c.flag();
        Trigger(c.action);
        EXPECT_EQ(c.flag(), !before);
        // The second trigger has to restore the first value. That tests the way back and also
        // leaves the flag as it was for the next case.
        Trigger(c.action);
        EXPECT_EQ(c.flag(), before);
    }
    // The menu action and the button show the same state, so each is operated once and the other
    // is checked.
    Form().actionShow_Browser->setChecked(false);
    EXPECT_TRUE(Form().OutputBrowser->isHidden());
    EXPECT_FALSE(Form().showBrowserButton->isChecked());
    Form().showBrowserButton->click();
    EXPECT_FALSE(Form().OutputBrowser->isHidden());
    EXPECT_TRUE(Form().actionShow_Browser->isChecked());
    // Switched on first, so that switching off is a real change even if the panel started hidden.
    Form().actionShow_Info->setChecked(true);
    Form().actionShow_Info->setChecked(false);
    EXPECT_TRUE(Form().infosPannel->isHidden());
}

TEST_F(MainWindowCommands, MatchShapeCopiesOneSideOfEverySelectedSurfaceOntoTheOtherAsOneUndoStep)
{
    // The shape without the texture-coordinate policy, which is the side's own.
    const auto shape = [](const QoxVirtualScreen& side) {
        // Two shapes are compared through their saved text, which covers what the geometry stores
        // without naming each value.
        tinyxml2::XMLPrinter printer;
        side.GetGeometry()->Save(printer);
        std::string text = printer.CStr();
        // Cuts the attribute from its leading blank to its closing quote, so that 'a="1"
        // tepol0="2" b="3"' becomes 'a="1" b="3"'. A text without it is left alone.
        const size_t policy = text.find(" tepol0=");
        if (policy != std::string::npos)
            text.erase(policy, text.find('"', text.find('"', policy) + 1) + 1 - policy);
        return text;
    };
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 2);
    std::vector<std::string> inputs;
    for (QoxVirtualScreenOutput* surface : surfaces) {
        ASSERT_NE(surface->GetSampling(), nullptr);
        // Moved so that output and input differ. With equal shapes a copy that did nothing would
        // pass too.
        surface->Move({0.125f, 0.0625f}, true);
        ASSERT_NE(shape(*surface), shape(*surface->GetSampling()));
        // The input shapes before the copy, needed twice: to check the undo, and as the expected
        // output of the opposite command.
        inputs.push_back(shape(*surface->GetSampling()));
    }
    SelectSurfaces(surfaces);
    const int history = Undo().count();
    Form().samplingCopyFrom->click();
    Process();
    for (QoxVirtualScreenOutput* surface : surfaces)
        EXPECT_EQ(shape(*surface->GetSampling()), shape(*surface));
    // Two surfaces were changed but only one step was added, so one undo is enough for both.
    EXPECT_EQ(Undo().count(), history + 1);
    Undo().undo();
    for (size_t i = 0; i < surfaces.size(); ++i)
        EXPECT_EQ(shape(*surfaces[i]->GetSampling()), inputs[i]);

    // The input shape onto the output shape.
    Trigger(Form().actionCopyFromSampling);
    // The undo gave the inputs their first shapes back, so these are what the outputs must show
    // now.
    for (size_t i = 0; i < surfaces.size(); ++i)
        EXPECT_EQ(shape(*surfaces[i]), inputs[i]);
}

TEST_F(MainWindowCommands, TheShortcutKeysReachTheirCommands)
{
    // The keys below go through the window system and not through a direct call, so their effects
    // arrive late and are waited for.
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 2);
    Window().activateWindow();
    Form().outputEditorWidget->setFocus();
    ASSERT_TRUE(ProcessUntil([] { return Form().outputEditorWidget->hasFocus(); }));
    const auto press = [](const char* key, const char* modifier) {
        // The window is found by its title. A failed ASSERT in here leaves only this function, so
        // the wait that follows reports the missing effect.
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", key, modifier));
    };

    // One of two surfaces is selected, so a selection of two proves that the key arrived.
    SelectSurfaces({surfaces[0]});
    press("a", "Control_L");
    EXPECT_TRUE(ProcessUntil([] { return Selection().GetSelectedVirtualScreenOutputs().size() == 2; }));

    // Reduced to one surface again, so that copy and paste add one and bring the group from two to
    // three.
    SelectSurfaces({surfaces[0]});
    press("c", "Control_L");
    press("v", "Control_L");
    EXPECT_TRUE(ProcessUntil([this] { return Surfaces(Group()).size() == 3; }));

    SelectSurfaces({surfaces[1]});
    press("BackSpace", nullptr);
    // The deleted surface stays in memory, marked as removed, and so its pointer can still be
    // asked here and after the undo.
    EXPECT_TRUE(ProcessUntil([&] { return surfaces[1]->IsRemoved(); }));
    press("z", "Control_L");
    EXPECT_TRUE(ProcessUntil([&] { return !surfaces[1]->IsRemoved(); }));

    // Save is in no menu; its key works all the same. The timer that also
    // saves is held meanwhile.
    Window().GetSaveTimer().stop();
    // Without the old file, its reappearance is the sign that the key saved.
    fs::remove(MappingFile());
    press("s", "Control_L");
    EXPECT_TRUE(ProcessUntil([] { return fs::exists(MappingFile()); }));
    // Started again, because the editor relies on this timer for its regular saves.
    Window().GetSaveTimer().start();
}

TEST_F(MainWindowCommands, TheUndoAndRedoKeysTakeBackAndBringAgainOneEditAtATime)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 2);
    ASSERT_EQ(surfaces.size(), 2u);
    // The action's text is built from the name of the step it would take back, so it also tells
    // which command is on top of the history.
    EXPECT_EQ(Window().GetUndoAction()->text(), QStringLiteral("&Undo Create Virtual Screen"));
    Window().activateWindow();
    Form().outputEditorWidget->setFocus();
    ASSERT_TRUE(ProcessUntil([] { return Form().outputEditorWidget->hasFocus(); }));
    const auto press = [](const char* key, std::initializer_list<const char*> modifiers) {
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", key, modifiers));
    };
    // Asks the surface itself, so the same function serves both directions of the waits below.
    const auto removed = [&] { return surfaces[1]->IsRemoved(); };

    SelectSurfaces({surfaces[1]});
    press("BackSpace", {});
    ASSERT_TRUE(ProcessUntil(removed));
    EXPECT_EQ(Window().GetUndoAction()->text(), QStringLiteral("&Undo Delete Virtual Screen(s)"));
    // Two creations and one deletion so far. The count is compared again after the undo and redo
    // keys.
    const int steps = Undo().count();
    press("z", {"Control_L"});
    EXPECT_TRUE(ProcessUntil([&] { return !removed(); }));
    EXPECT_EQ(Window().GetRedoAction()->text(), QStringLiteral("&Redo Delete Virtual Screen(s)"));
    // The platform's redo keys, Control with Shift and Z first among them.
    const QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
    ASSERT_TRUE(redo.contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
    // The action carries the platform's whole list of redo keys and not just the first.
    EXPECT_EQ(Window().GetRedoAction()->shortcuts(), redo);
    press("z", {"Control_L", "Shift_L"});
    EXPECT_TRUE(ProcessUntil(removed));
    // Not every platform binds this key to redo, so it is tested only where it is in the list.
    if (redo.contains(QKeySequence(QStringLiteral("Ctrl+Y")))) {
        // The deletion was just redone, so it is taken back once more to give the other key
        // something to redo.
        press("z", {"Control_L"});
        ASSERT_TRUE(ProcessUntil([&] { return !removed(); }));
        press("y", {"Control_L"});
        EXPECT_TRUE(ProcessUntil(removed));
    }
    // Undo and redo move in the history; they add no step.
    EXPECT_EQ(Undo().count(), steps);
    // Undoing the creations as well leaves the group as it was.
    for (int i = 0; i < 3; ++i)
        press("z", {"Control_L"});
    // Three steps are in force here, the redone deletion and the two creations, so three presses
    // empty the group.
    EXPECT_TRUE(ProcessUntil([this] { return Surfaces(Group()).empty(); }));
}

TEST_F(MainWindowCommands, DeletingMoreThanThirtyTwoSelectedControlPointsIsRefusedWithOneLogLine)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(Group(), 1);
    ASSERT_EQ(surfaces.size(), 1u);
    QoxVirtualScreenOutput& surface = *surfaces[0];
    // The reference is taken once and used to the end, as no undo in this test replaces the
    // geometry.
    SWGridObject& grid = dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry())->GetGrid();
    // Five rows of nine points.
    for (int i = 0; i < 3; ++i)
        grid.EvolveHorizontalControlPoints();
    for (int i = 0; i < 2; ++i)
        grid.EvolveVerticalControlPoints();
    // Five rows of nine make 45 points, enough to have 33 selected and some left over.
    ASSERT_GE(grid.GetCoreData().GetControlPointCount(), 33);
    // Selects the first count points, row by row, and clears the others. With nine in a row, 33
    // means three full rows and six points of the fourth; 32 means one point fewer there.
    const auto select = [&](int count) {
        grid.DeSelectAllControlPoints();
        for (SWControlPoints& row : grid.GetCoreData().rows)
            for (SWControlPoint& point : row.points)
                point.selected = count-- > 0;
    };
    Window().activateWindow();
    Form().outputEditorWidget->setFocus();
    ASSERT_TRUE(ProcessUntil([] { return Form().outputEditorWidget->hasFocus(); }));
    const std::string refusal = "More than 32 control points selected: none deleted";
    // Counts how often the refusal stands in the log, so that one line can be told from several.
    const auto refusals = [&] {
        const std::string log = LogText();
        size_t count = 0;
        for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1))
            ++count;
        return count;
    };
    // Taken as a baseline, since the log may already hold lines from before.
    const size_t before = refusals();
    const int points = grid.GetCoreData().GetControlPointCount();
    const int steps = Undo().count();

    select(33);
    SelectSurfaces({&surface});
    Trigger(Form().actionDeleteSelection);
    EXPECT_EQ(Undo().count(), steps);
    // The refusal is complete: not the first 32, but none at all are deleted.
    EXPECT_EQ(grid.GetCoreData().GetControlPointCount(), points);
    // Nor does the command fall through to deleting the surface, although that is selected as
    // well.
    EXPECT_FALSE(surface.IsRemoved());
    EXPECT_EQ(refusals(), before + 1);

    // Thirty-two go as one step.
    select(32);
    SelectSurfaces({&surface});
    Trigger(Form().actionDeleteSelection);
    // Exactly 32 is still allowed, so the limit includes its own value, and all of them go in a
    // single step.
    EXPECT_EQ(Undo().count(), steps + 1);
    EXPECT_FALSE(surface.IsRemoved());
    // No further refusal was logged for the allowed deletion.
    EXPECT_EQ(refusals(), before + 1);
}

TEST_F(MainWindowCommands, AnExportThatCannotBeWrittenSaysSoAndKeepsThePath)
{
    const std::wstring path = Window().GetCurrentMappingPath().GetPath();
    // A folder no file can be made in.
    ModalAnswer answer({ModalAnswer::Files({QStringLiteral("/proc/mapping.qoxp")}), ModalAnswer::Button(QMessageBox::Ok)});
    // The first answer picks the file and the second closes the error message that follows.
    Trigger(Form().actionExportMapping);
    // A mapping export reports its failure in a dialog, whereas the OBJ export above only logs it.
    EXPECT_EQ(answer.texts, QStringList{"Error : the mapping could not be exported"});
    EXPECT_NE(LogText().find("The mapping could not be exported"), std::string::npos);
    // The path must not move to a file that was never written.
    EXPECT_EQ(Window().GetCurrentMappingPath().GetPath(), path);
}

namespace {

TEST_F(MainWindowCommands, AboutNamesTheProgramItsVersionAndTheCredits)
{
    // Copied out while the dialog is open and checked after it has closed.
    QString title, info, version, notice, team;
    {
        // Runs while the dialog is open and has to close it itself; until then the trigger below
        // does not return.
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QoxAboutDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            info = dialog->Form().infoLabel->text();
            version = dialog->Form().labelVersion->text();
            notice = dialog->Form().labelNotice->text();
            team = dialog->Form().labelTeam->text();
            dialog->Form().okButton->click();
        });
        Trigger(Form().actionAbout);
        EXPECT_EQ(answer.answered, 1);
    }
    EXPECT_EQ(title, QStringLiteral("About Mirovane 1.3.4"));
    EXPECT_EQ(info, QStringLiteral("Mirovane"));
    EXPECT_EQ(version, QStringLiteral("Version 1.3.4"));
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Zelkor Mirovane"))) << notice.toStdString();
    EXPECT_FALSE(team.isEmpty());
    // A quotation mark in these texts would be one left over from how they are written in the
    // program.
    EXPECT_FALSE((notice + team).contains(QLatin1Char('"')));
}

TEST_F(MainWindowCommands, PreferencesApplyAtOnceEvenWhenCancelled)
{
    QoxPreferences& preferences = *Core().GetPreferences();
    // All three values start as true, so that each click on a box is a change to false.
    Manager().SetMultiSampled(true);
    preferences.multisampling_ = true;
    preferences.relocateInterface_ = true;
    QSize size;
    // Starts as true, so that the check fails if the dialog was never looked at.
    bool hiddenShown = true;
    // Used for both openings. It also notes whether either of the two boxes that are to stay
    // hidden can be seen.
    const auto look = [&](QoxPreferencesDialog& dialog) {
        size = dialog.size();
        hiddenShown = dialog.Form().chkAnimations->isVisible() || dialog.Form().chkLaunchFullscreenAtStartup->isVisible();
    };
    {
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QoxPreferencesDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            look(*dialog);
            EXPECT_TRUE(dialog->Form().chkMultiSampling->isChecked());
            // Each click takes effect at once, so the cancel that follows only closes the dialog.
            dialog->Form().chkMultiSampling->click();
            dialog->Form().chkMoveGUI->click();
            dialog->Form().cancelButton->click();
        });
        Trigger(Form().action_Preferences);
        EXPECT_EQ(answer.answered, 1);
    }
    // The size is fixed to the visible boxes, so a hidden one that takes up room would show here.
    EXPECT_EQ(size, QSize(356, 86));
    EXPECT_FALSE(hiddenShown);
    // The model and the stored preference are separate values, and the box has to change both.
    EXPECT_FALSE(Manager().GetMultiSampled());
    EXPECT_FALSE(preferences.multisampling_);
    EXPECT_FALSE(preferences.relocateInterface_);
    // The same dialog again, showing the values now in force.
    {
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QoxPreferencesDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            look(*dialog);
            // The boxes are filled from the present values at each opening, so they show what the
            // cancelled dialog left behind.
            EXPECT_FALSE(dialog->Form().chkMultiSampling->isChecked());
            EXPECT_FALSE(dialog->Form().chkMoveGUI->isChecked());
            dialog->Form().chkMultiSampling->click();
            dialog->Form().okButton->click();
        });
        Trigger(Form().action_Preferences);
        EXPECT_EQ(answer.answered, 1);
    }
    EXPECT_FALSE(hiddenShown);
    EXPECT_TRUE(Manager().GetMultiSampled());
    EXPECT_TRUE(preferences.multisampling_);
    // Two openings but one dialog object under the window: it is kept and reused, not built again.
    EXPECT_EQ(Window().findChildren<QoxPreferencesDialog*>().size(), 1);
    // The multisampling box was clicked back on in the dialog, but this one was not, so its first
    // value is put back by hand.
    preferences.relocateInterface_ = true;
}

} // namespace

namespace {

// The identifier windows still open, by label.
QStringList OpenIdentifiers(const QoxMonitorIdentifierController& identifiers)
{
    QStringList labels;
    // The list may hold null or closed windows, and these are passed over.
    for (const QoxMonitorIdentifierWidget* widget : identifiers.GetWidgets())
        if (widget != nullptr && widget->isVisible())
            labels << widget->GetText();
    return labels;
}

TEST_F(MainWindowCommands, TheIdentifyButtonLabelsEveryDisplayForThreeSeconds)
{
    QoxMonitorIdentifierController* identifiers = Core().GetMonitorIdentifierController();
    ASSERT_NE(identifiers, nullptr);
    double now = 100.0;
    // The controller reads time through this function, so the three seconds pass by setting a
    // variable and not by waiting.
    identifiers->SetClock([&] { return now; });
    Form().pshIdentify->click();
    Process();
    ASSERT_TRUE(identifiers->IsShown());
    EXPECT_TRUE(Manager().GetScreenIdentifiers());
    // The test's desktop has one display, so there is a single label.
    ASSERT_EQ(OpenIdentifiers(*identifiers), QStringList{QStringLiteral("A1")});
    const QoxMonitorIdentifierWidget* window = identifiers->GetWidgets().front();
    EXPECT_EQ(window->geometry(), QApplication::primaryScreen()->geometry());
    // The lower bits of the flags hold the window type and the rest are hints, so the type is
    // masked out before it is compared.
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // A mask that exists but leaves out the corner means that the window covers the display
    // without filling it.
    EXPECT_FALSE(window->mask().isEmpty());
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));

    // A second press within the period starts it again.
    now = 102.0;
    // Pressed two seconds in. Without a restart the period would end at 103; with it, at 105.
    Form().pshIdentify->click();
    Process();
    ASSERT_EQ(OpenIdentifiers(*identifiers), QStringList{QStringLiteral("A1")});
    now = 105.0;
    // Real time is needed here only to let the controller's own checks run several times at the
    // frozen clock.
    for (int i = 0; i < 4; ++i)
        QTest::qWait(40);
    // At exactly three seconds the label is still there; it goes only once more than three have
    // passed, as at 105.01.
    EXPECT_TRUE(identifiers->IsShown());
    now = 105.01;
    EXPECT_TRUE(ProcessUntil([&] { return !identifiers->IsShown(); }));
    EXPECT_TRUE(OpenIdentifiers(*identifiers).isEmpty());
    // The closed windows are also dropped from the list, not merely hidden.
    EXPECT_TRUE(identifiers->GetWidgets().empty());
    EXPECT_FALSE(Manager().GetScreenIdentifiers());
    // The first function refers to a local variable of this test, while the controller lives on,
    // so it is replaced before that variable goes.
    identifiers->SetClock([] { return 0.0; });
}

TEST_F(MainWindowCommands, TheDisplayMapShowsTheDesktopsDisplays)
{
    const QoxIdentifierDisplayPanel& panel = *Form().identiferDiaplayPanel;
    // One element for each display, and the test's desktop has one.
    ASSERT_EQ(panel.GetElements().size(), 1u);
    const QRect screen = QApplication::primaryScreen()->geometry();
    const QRectF rect = panel.GetElements().front()->sceneBoundingRect();
    // The map is drawn at a hundredth of the desktop: a display 1280 wide gives a width of 12.8.
    // The tolerance allows for rounding.
    EXPECT_NEAR(rect.width(), screen.width() / 100.0, 1e-4);
    EXPECT_NEAR(rect.height(), screen.height() / 100.0, 1e-4);
    // The panel is taken as const above and its scene is asked for without const, hence the cast;
    // only the address is compared.
    EXPECT_EQ(Form().identiferDiaplayView->scene(), &const_cast<QoxIdentifierDisplayPanel&>(panel).GetScene());
}

} // namespace

namespace {

TEST_F(MainWindowCommands, TheWindowsSettingsRoundTripThroughTheStore)
{
    QSettings& store = *ApplicationMode::Instance().GetSettings();
    // Set to false, the opposite of what a missing key gives, so that reading it back cannot be
    // mistaken for the default.
    Form().actionDisplay_Top_Left_Coordinates->setChecked(false);
    Core().GetPreferences()->multisampling_ = false;
    Window().WriteSettings();
    EXPECT_FALSE(store.value(QStringLiteral("DisplayTopLeftPosition")).toBool());
    // Only its presence is checked here; the value depends on the state of the editor.
    EXPECT_TRUE(store.contains(QStringLiteral("GlobalFullScreen")));
    EXPECT_FALSE(store.value(QStringLiteral("multisampling")).toBool());
    Window().ReadSettings();
    EXPECT_FALSE(Form().actionDisplay_Top_Left_Coordinates->isChecked());
    // Without the key the coordinates are shown.
    store.remove(QStringLiteral("DisplayTopLeftPosition"));
    // The action is still off from before, so this reading has to turn it on.
    Window().ReadSettings();
    EXPECT_TRUE(Form().actionDisplay_Top_Left_Coordinates->isChecked());
    // Written back as true, because the store is the application's and the changed values would
    // otherwise stay in it.
    Core().GetPreferences()->multisampling_ = true;
    Window().WriteSettings();
    EXPECT_TRUE(store.value(QStringLiteral("DisplayTopLeftPosition")).toBool());
}

TEST_F(MainWindowCommands, AFailedSaveOnTheWayOutIsLoggedAndShownOnceAndTheSettingsAreStillWritten)
{
    QSettings& store = *ApplicationMode::Instance().GetSettings();
    // Removed so that finding the key afterwards shows that the settings were written in this
    // call.
    store.remove(QStringLiteral("DisplayTopLeftPosition"));
    fs::remove(MappingFile());
    // Blocks the save in the same way as in the test of the save command.
    fs::create_directories(MappingFile() / "in the way");
    {
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
        Window().SaveMappingBeforeQuitting();
        // On the way out a hidden status bar would help nobody, so the failure is shown in a
        // dialog, and only once.
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(answer.Text(), QStringLiteral("The mapping could not be saved"));
    }
    EXPECT_NE(LogText().find("The mapping could not be saved"), std::string::npos);
    // The settings do not depend on the mapping: the failed save must not keep them from being
    // written.
    EXPECT_TRUE(store.contains(QStringLiteral("DisplayTopLeftPosition")));
    // The obstacle goes, so that the next call can save and the file can be written in its place.
    fs::remove_all(MappingFile());
    {
        // A good save asks nothing.
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
        Window().SaveMappingBeforeQuitting();
        Process();
        // Any dialog would have been answered and counted, so 0 means that quitting goes on
        // without a question.
        EXPECT_EQ(answer.answered, 0);
    }
    EXPECT_TRUE(fs::is_regular_file(MappingFile()));
}

} // namespace
