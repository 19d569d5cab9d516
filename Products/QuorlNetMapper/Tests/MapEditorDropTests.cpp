// The canvas of the editor's main window as its entry makes it: devices
// dragged from the device list with real mime data, mapping files dropped,
// the context menu, flip, split and template-mapping mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include <cmath>
#include <filesystem>

#include "Devices/DeviceModel.h"
#include "MapperWindow.h"
#include "UI/MappingObject.h"
#include "UI/QUORLDialogSplitDevice.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

using MapperTest::MapperWindow;

// Data as a drop from another program brings it: the bytes of one format as
// they were sent, a uri list not rewritten into URLs.
class SentData : public QMimeData {
public:
    SentData(QString format, QByteArray bytes)
        : format_(std::move(format))
        , bytes_(std::move(bytes))
    {
    }
    QStringList formats() const override { return {format_}; }
    // The format name is compared exactly, case included, so data sent as
    // application/X-qstandarditemmodeldatalist does not answer to the lower-case name.
    bool hasFormat(const QString& format) const override { return format == format_; }

protected:
    // The requested type is ignored. A caller that asks for URLs still starts from the raw bytes,
    // so comment lines, the case of the scheme and the line ends reach the scene's check as they
    // were written. Another format gives an invalid variant.
    QVariant retrieveData(const QString& format, QVariant::Type) const override
    {
        return format == format_ ? QVariant(bytes_) : QVariant();
    }

private:
    QString format_;
    QByteArray bytes_;
};

// One editor window for each test. A test calls Start first and then works through the window:
// Select and ListData make the mime data of a real list drag, Send and DropRows hand it to the
// scene as events, and Row and Item lead from a device id to its model row and its canvas item.
// MapAt and SelectItems prepare state without the mouse.
class MapEditorDropTest : public testing::Test {
protected:
    testing::AssertionResult Start()
    {
        if (auto started = editor_.Start(); !started) {
            return started;
        }
        // The outputs reach the list through the event loop some time after the window starts. The
        // tests look up 1100, 1200, 1300 and 1301 by id, so they must not begin before these four
        // rows are there.
        if (!MapperWindow::ProcessUntil([&] { return List()->model()->rowCount() == 4; })) {
            return testing::AssertionFailure() << "the device list stays short";
        }
        return testing::AssertionSuccess();
    }
    QUORLMMain& Window() { return editor_.Window(); }
    DeviceManager& Devices() { return editor_.Devices(); }
    QUORLMapEditorScene* Scene() { return Window().MapEditorScene(); }
    QUndoStack* Stack() { return Window().UndoStack(); }
    QTreeView* List() { return Window().Form()->treeView; }

    // The device model's row of the output shown as that id.
    QModelIndex Row(int id)
    {
        // Searches the device model itself, not the sorted model the list shows, so the index can
        // go straight to the device manager but has to be mapped before it is used with the list.
        // An unknown id gives an invalid index.
        const DeviceModel* model = Devices().deviceModel_;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->item(row, DeviceModel::kId)->text() == QString::number(id)) {
                return model->index(row, 0);
            }
        }
        return {};
    }
    // Null while the device has no item on the canvas, which the undo of a template mapping relies
    // on as its proof.
    MappingObject* Item(const QModelIndex& row) { return Scene()->Controller().GetItem(Devices().GetUniqueID(row)); }
    // Exactly these rows selected in the device list, in this order.
    void Select(std::initializer_list<int> ids)
    {
        // The Select flag adds to what is selected, so the old selection has to go first. The
        // selection model belongs to the proxy, hence the mapping of each source row.
        List()->selectionModel()->clearSelection();
        const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(List()->model());
        for (int id : ids) {
            List()->selectionModel()->select(proxy->mapFromSource(Row(id)),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // What the list's own drag carries.
    std::unique_ptr<QMimeData> ListData()
    {
        // The model hands over the mime data to its caller, so the pointer owns it. The data holds
        // the selection of this moment; a later Select does not change it.
        return std::unique_ptr<QMimeData>(List()->model()->mimeData(List()->selectionModel()->selectedIndexes()));
    }
    // A drag event of that type on the scene; whether the scene took it.
    bool Send(QEvent::Type type, const QMimeData* data, QPointF at, QWidget* source)
    {
        // The event goes straight to the scene with no view in between, so the scene position is
        // given as it is and no view transform or rounding to screen pixels changes it.
        QGraphicsSceneDragDropEvent event(type);
        event.setMimeData(data);
        event.setSource(source);
        event.setScenePos(at);
        event.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
        event.setProposedAction(Qt::CopyAction);
        // Events start out accepted. Cleared here, the flag can be true afterwards just because
        // the scene accepted the event.
        event.setAccepted(false);
        QCoreApplication::sendEvent(Scene(), &event);
        return event.isAccepted();
    }
    void DropRows(std::initializer_list<int> ids, QPointF at)
    {
        Select(ids);
        // One object serves the three events and has to outlive the last of them, since the events
        // hold a bare pointer to it.
        const auto data = ListData();
        Send(QEvent::GraphicsSceneDragEnter, data.get(), at, List());
        Send(QEvent::GraphicsSceneDragMove, data.get(), at, List());
        Send(QEvent::GraphicsSceneDrop, data.get(), at, List());
    }
    // A menu entry: text, "(off)" when disabled, "[x]" when checked.
    static QString Entry(const QAction* action)
    {
        QString entry = action->isSeparator() ? QStringLiteral("---") : action->text();
        // The marks are appended in this order, so an entry that is both disabled and checked
        // reads "text (off) [x]". A separator goes through the same steps and stays "---" while it
        // is enabled and unchecked.
        entry += action->isEnabled() ? "" : " (off)";
        entry += action->isChecked() ? " [x]" : "";
        return entry;
    }
    // The entries of the canvas menu; the menu is closed again.
    QStringList ContextMenu()
    {
        QStringList entries;
        // The entries are returned right after sendEvent, so they have to be read while that call
        // is still running. The timer does this from inside the menu's own event loop, and closing
        // the menu is what lets sendEvent return. It must therefore be started before the event is
        // sent.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A tick can come before the menu is up; the timer repeats, so the next one tries
            // again.
            if (menu == nullptr) {
                return;
            }
            for (const QAction* action : menu->actions()) {
                entries << Entry(action);
            }
            menu->close();
        });
        poll.start(20);
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScenePos(QPointF(0, 0));
        event.setScreenPos(QPoint(200, 200));
        QCoreApplication::sendEvent(Scene(), &event);
        return entries;
    }
    void SelectItems(std::initializer_list<QModelIndex> rows)
    {
        Scene()->clearSelection();
        for (const QModelIndex& row : rows) {
            // The item is used without a check, so the row must already be mapped.
            Item(row)->setSelected(true);
        }
    }
    // Goes to the device manager directly and leaves the undo stack alone, so a test that maps
    // this way still finds its first command at index 0.
    void MapAt(const QModelIndex& row, CenterPosition centre)
    {
        Devices().SetDeviceMappedState(row, true);
        Devices().SetObjectPosition(row, centre);
    }

    MapperWindow editor_;
};

TEST_F(MapEditorDropTest, TheTwoModelListsAndOnlyLocalMappingFilesAreAccepted)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    struct Case {
        const char* format;
        QByteArray data;
        bool accepted;
    };
    // The two model lists are recognised by name alone, even with no bytes. In a uri list a
    // comment line is passed over and the ending may be .QRL, but FILE: in capitals, an http
    // address or a .txt ahead of the .qrl is refused. A path sent as plain text is refused too.
    const Case cases[] = {
        {"application/x-qabstractitemmodeldatalist", "", true},
        {"application/x-qstandarditemmodeldatalist", "", true},
        {"application/X-qstandarditemmodeldatalist", "", false},
        {"text/uri-list", "file:///tmp/a.qrl\r\n", true},
        {"text/uri-list", "# comment\r\nfile:///tmp/a.QRL\r\n", true},
        {"text/uri-list", "FILE:///tmp/a.qrl\r\n", false},
        {"text/uri-list", "file:///tmp/a.txt\r\nfile:///tmp/b.qrl\r\n", false},
        {"text/uri-list", "http://host/a.qrl\r\n", false},
        {"text/plain", "file:///tmp/a.qrl", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.format) + " " + test.data.toStdString());
        const SentData data(test.format, test.data);
        EXPECT_EQ(Send(QEvent::GraphicsSceneDragEnter, &data, {0, 0}, nullptr), test.accepted);
    }
    // The list's own drag is one of the two.
    Select({1100});
    // The temporary mime data lives until the end of the whole expression, so the pointer stays
    // valid during Send.
    EXPECT_TRUE(Send(QEvent::GraphicsSceneDragEnter, ListData().get(), {0, 0}, List()));
}

TEST_F(MapEditorDropTest, ADroppedMappingFileOpensByItsLocalPath)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The blanks in the folder and file names make the URL differ from the path: "my maps" travels
    // as "my%20maps", and a path used without decoding would name no existing file.
    const std::filesystem::path folder = editor_.Folders().Root() / "my maps";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "big stage.QRL").string();
    {
        // The block ends the writing device manager and its home before the editor starts; just
        // the saved file is left for the drop.
        MapperTest::Home home;
        DeviceManager writer;
        ASSERT_TRUE(writer.Init(DeviceManager::kPravion));
        writer.SetCanvasSize(77, 55);
        ASSERT_EQ(writer.SaveMappingFile(file), 0);
    }
    ASSERT_TRUE(Start());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    ASSERT_TRUE(data.data("text/uri-list").contains("%20")) << "the path travels percent-escaped";
    EXPECT_TRUE(Send(QEvent::GraphicsSceneDrop, &data, {0, 0}, nullptr));
    EXPECT_EQ(Window().CurrentFileName(), file);
    int width = 0;
    int height = 0;
    // The file name alone would not show that the content was read. The canvas size of 77 x 55 can
    // be compared with what the writer saved.
    Devices().GetCanvasSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(77, 55));
}

TEST_F(MapEditorDropTest, DroppedRowsBecomeOneMappingAtTheFloorOfTheDropPoint)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    // The fractions tell floor from rounding: 20.7 becomes 20, where rounding would give 21, and
    // 30.2 becomes 30. The three devices share the same first cell; they are not laid out side by
    // side.
    DropRows({1100, 1200, 1300}, {20.7, 30.2});
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->command(0)->text(), "Map Device(s)");
    EXPECT_EQ(Stack()->command(0)->id(), 1241);
    EXPECT_TRUE(Devices().unsavedChanges_);
    for (int id : {1100, 1200, 1300}) {
        SCOPED_TRACE(id);
        FirstCellPosition first;
        Devices().GetObjectPosition(Row(id), first);
        EXPECT_EQ(first.x, 20);
        EXPECT_EQ(first.y, 30);
        ASSERT_NE(Item(Row(id)), nullptr);
        EXPECT_TRUE(Item(Row(id))->isSelected());
    }
    EXPECT_FALSE(Devices().GetDeviceMappedState(Row(1301)));

    // Mapped rows alone: an entry all the same, and the flag.
    Devices().unsavedChanges_ = false;
    // The drop at (60, 60) would show as x = 60 if the mapped device were moved, but x stays 20
    // while the stack grows from one entry to two.
    DropRows({1100}, {60, 60});
    EXPECT_EQ(Stack()->count(), 2);
    EXPECT_TRUE(Devices().unsavedChanges_);
    FirstCellPosition first;
    Devices().GetObjectPosition(Row(1100), first);
    EXPECT_EQ(first.x, 20) << "a mapped device stays";

    // Not from a tree view: no rows, no command.
    Select({1301});
    const auto data = ListData();
    // The scene accepts the event although nothing is mapped, so an accepted drop does not mean
    // that a command was pushed. Compared with DropRows, the source widget is what is absent.
    EXPECT_TRUE(Send(QEvent::GraphicsSceneDrop, data.get(), {10, 10}, nullptr));
    EXPECT_EQ(Stack()->count(), 2);
}

TEST_F(MapEditorDropTest, TheDraftWhoseBorderIsNearestIsHighlightedAndReplaced)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    // Persistent indexes follow their rows when the model changes, so the drafts can still be
    // asked for after the drop has replaced one of them.
    const QPersistentModelIndex near(Devices().CreateDraft(4, 1));
    const QPersistentModelIndex deep(Devices().CreateDraft(4, 1));
    const QPersistentModelIndex other(Devices().CreateDraft(2, 2));
    for (const QPersistentModelIndex& draft : {near, deep, other}) {
        ASSERT_TRUE(draft.isValid());
        Devices().SetObjectMapSize(draft, 10, 10);
    }
    // With a width of 10 the first draft spans x 45 to 55, so 54 is 1 from its right border; the
    // second spans 48 to 58, so 54 is 4 from its border. At y = 50 the top and bottom borders are
    // 5 away and do not decide.
    Devices().SetObjectPosition(near, CenterPosition(50, 50));
    Devices().SetObjectPosition(deep, CenterPosition(53, 50));
    Devices().SetObjectPosition(other, CenterPosition(54, 50));
    // At x = 54: 1 deep inside the first draft, 4 inside the second; of two
    // inside, the one nearer its border wins.
    Select({1100});
    const auto data = ListData();
    Send(QEvent::GraphicsSceneDragMove, data.get(), {54, 50}, List());
    EXPECT_TRUE(Item(near)->IsHighlighted());
    EXPECT_FALSE(Item(deep)->IsHighlighted());
    EXPECT_FALSE(Item(other)->IsHighlighted()) << "another pixel size";
    FirstCellCenterPosition before;
    // Read before the drop, because the drop unmaps the draft and its position is the measure for
    // the device that takes its place.
    Devices().GetObjectPosition(near, before);
    Send(QEvent::GraphicsSceneDrop, data.get(), {54, 50}, List());
    ASSERT_EQ(Stack()->count(), 1);
    // A replacement carries an empty text, which tells it from the "Map Device(s)" of an ordinary
    // drop.
    EXPECT_EQ(Stack()->command(0)->text(), "");
    EXPECT_FALSE(Devices().GetDeviceMappedState(near));
    EXPECT_TRUE(Devices().GetDeviceMappedState(deep));
    ASSERT_TRUE(Devices().GetDeviceMappedState(Row(1100)));
    FirstCellCenterPosition after;
    Devices().GetObjectPosition(Row(1100), after);
    // The device takes over the centre of the draft's first cell, not the point of the drop at
    // (54, 50).
    EXPECT_NEAR(after.x, before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 0.01);

    // Outside every draft: a new mapping.
    Send(QEvent::GraphicsSceneDragMove, data.get(), {54, 50}, List());
    Select({1200});
    const auto square = ListData();
    // The last move was at (54, 50), inside the remaining draft, but the drop is at (-20, -20).
    // The point of the drop counts, so the second entry is an ordinary mapping.
    Send(QEvent::GraphicsSceneDrop, square.get(), {-20, -20}, List());
    EXPECT_EQ(Stack()->command(1)->text(), "Map Device(s)");
}

TEST_F(MapEditorDropTest, OneStayInTemplateMappingIsOneUndoStep)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    // Three cells of 3 x 1 around the canvas centre: x 45.5 to 54.5.
    const QPersistentModelIndex tpl(Devices().CreateTemplate(3, 1, 3, 1, false));
    ASSERT_TRUE(tpl.isValid());
    const int64_t id = Devices().GetUniqueID(tpl);
    MappingTemplate* item = Scene()->getGraphicsItemTemplate(id);
    ASSERT_NE(item, nullptr);
    Ui_QUORLMMain& ui = *Window().Form();
    // Undo, redo, new drafts, new templates and cropping are locked during the stay, so none of
    // them can get between its start and the single step pushed at its end. The mode action stays
    // enabled as the way out.
    Scene()->EnableTemplateEditMode(true, id, item);
    EXPECT_TRUE(ui.actionMap_Template_Mode->isChecked());
    EXPECT_TRUE(ui.actionMap_Template_Mode->isEnabled());
    EXPECT_FALSE(Window().UndoAction()->isEnabled());
    EXPECT_FALSE(Window().RedoAction()->isEnabled());
    EXPECT_FALSE(ui.pushButtonNewDraft->isEnabled());
    EXPECT_FALSE(ui.pushButtonNewTemplte->isEnabled());
    EXPECT_FALSE(ui.actionCrop_Canvas->isEnabled());
    EXPECT_FALSE(ui.objectInspectorPannelScrollArea->isEnabled());
    EXPECT_EQ(ContextMenu(), QStringList({"Exit Mapping Mode [x]", "---", Entry(ui.actionActionDelete)}));

    // The cells span 45.5 to 48.5, 48.5 to 51.5 and 51.5 to 54.5. So x = 47 and 47.4 hit cell 0,
    // 53 hits cell 2, and 58 lies beside the template.
    DropRows({1300}, {47, 50});
    QModelIndex occupant;
    ASSERT_TRUE(Devices().IsCellAssigned(tpl, 0, 0, occupant));
    EXPECT_EQ(occupant, Row(1300));
    DropRows({1301}, {47.4, 50.2});
    ASSERT_TRUE(Devices().IsCellAssigned(tpl, 0, 0, occupant));
    EXPECT_EQ(occupant, Row(1301)) << "the taken cell changes hands";
    EXPECT_FALSE(Devices().GetDeviceMappedState(Row(1300)));
    DropRows({1300, 1200}, {53, 50});
    EXPECT_FALSE(Devices().IsCellAssigned(tpl, 2, 0, occupant)) << "two rows at once do nothing";
    // 1300 lost its cell to 1301 above and is unmapped again, so a mapping made by this drop would
    // show.
    DropRows({1300}, {58, 50});
    EXPECT_FALSE(Devices().GetDeviceMappedState(Row(1300))) << "outside every cell";
    EXPECT_EQ(Stack()->count(), 0) << "the drops make no step of their own";

    // Delete only unmaps from the template.
    DropRows({1300}, {53, 50});
    // 1300 now sits in cell 2. Deleting it takes it off the canvas, while the template with its
    // item remains and the stack stays empty.
    SelectItems({Row(1300)});
    ui.actionActionDelete->trigger();
    EXPECT_FALSE(Devices().GetDeviceMappedState(Row(1300)));
    EXPECT_TRUE(Devices().GetDeviceMappedState(tpl));
    EXPECT_NE(Scene()->getGraphicsItemTemplate(id), nullptr);
    EXPECT_EQ(Stack()->count(), 0);

    // Leaving takes no template: 0 and null go with false. This call is what pushes the step for
    // the whole stay.
    Scene()->EnableTemplateEditMode(false, 0, nullptr);
    EXPECT_FALSE(ui.actionMap_Template_Mode->isChecked());
    EXPECT_TRUE(ui.pushButtonNewDraft->isEnabled());
    EXPECT_TRUE(ui.actionCrop_Canvas->isEnabled());
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->command(0)->text(), "Template Mapping");
    EXPECT_EQ(Stack()->command(0)->id(), 1244);
    // Undo goes back to the state on entering, with cell 0 empty and no item for 1301. Redo brings
    // the final occupant 1301, not 1300, which held the cell in between.
    Stack()->undo();
    EXPECT_FALSE(Devices().IsCellAssigned(tpl, 0, 0, occupant));
    EXPECT_EQ(Item(Row(1301)), nullptr);
    Stack()->redo();
    ASSERT_TRUE(Devices().IsCellAssigned(tpl, 0, 0, occupant));
    EXPECT_EQ(occupant, Row(1301));

    // Without changes: a step all the same.
    Scene()->EnableTemplateEditMode(true, id, item);
    Scene()->EnableTemplateEditMode(false, 0, nullptr);
    EXPECT_EQ(Stack()->count(), 2);
}

TEST_F(MapEditorDropTest, TheContextMenuFollowsTheSelection)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    Ui_QUORLMMain& ui = *Window().Form();
    EXPECT_EQ(ContextMenu(), QStringList({Entry(ui.actionCanvas_Size)}));

    const QString align = Entry(ui.menuAlign->menuAction());
    const QString rotate = Entry(ui.menuRotate->menuAction());
    const QString remove = Entry(ui.actionActionDelete);
    MapAt(Row(1300), {20, 20});
    MapAt(Row(1200), {60, 60});
    // The 1 picks the vertical flip, as the check mark in the menu below shows.
    Devices().SetObjectFlipState(Row(1300), 1, true);
    SelectItems({Row(1300)});
    EXPECT_EQ(ContextMenu(), QStringList({"&Flip Horizontal", "&Flip Vertical [x]", "---", "&Split device",
                                          "&Unsplit After (off)", "&Unsplit All (off)", "---", align, rotate, "---",
                                          remove}));
    Devices().SplitDevice(Row(1300), 1);
    SelectItems({Row(1300)});
    // Entries 3 to 5 are the split block, after the two flips and a separator. The device can be
    // split once more, and now there is something to unsplit.
    EXPECT_EQ(ContextMenu().mid(3, 3), QStringList({"&Split device", "&Unsplit After", "&Unsplit All"}));

    SelectItems({Row(1200)});
    EXPECT_EQ(ContextMenu().mid(3, 3), QStringList({"&Split device (off)", "&Unsplit After (off)",
                                                    "&Unsplit All (off)"}))
        << "a device two pixels high";

    SelectItems({Row(1300), Row(1200)});
    const QStringList two = ContextMenu();
    // Entries 0 to 3 are read by index below, so a shorter menu has to stop the test here.
    ASSERT_GE(two.size(), 4);
    EXPECT_TRUE(two[0].startsWith("&Flip Horizontal (off)"));
    EXPECT_TRUE(two[1].startsWith("&Flip Vertical (off)"));
    EXPECT_TRUE(two[3].startsWith("&Split device (off)"));
    // The scene's flip actions are shared between the menu and other callers. The menu disables
    // them for two selected objects, and left like that they would block a later trigger.
    EXPECT_TRUE(Scene()->FlipHorizontalAction()->isEnabled()) << "enabled again once the menu is closed";
    EXPECT_TRUE(Scene()->FlipVerticalAction()->isEnabled());

    const QPersistentModelIndex tpl(Devices().CreateTemplate(2, 1, 3, 1, false));
    Scene()->clearSelection();
    Scene()->getGraphicsItemTemplate(Devices().GetUniqueID(tpl))->setSelected(true);
    // With the text emptied, "Map Template" can appear just because opening the menu sets it.
    ui.actionMap_Template_Mode->setText("");
    QStringList menu = ContextMenu();
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_TRUE(menu[0].startsWith("Map Template")) << menu[0].toStdString();
    // The first entry is checked by its beginning alone; replaced by the plain text, its marks do
    // not matter in the comparison of the whole menu. A template has no split entries, so two
    // separators follow each other.
    menu[0] = "Map Template";
    EXPECT_EQ(menu, QStringList({"Map Template", "---", "&Flip Horizontal", "&Flip Vertical", "---", "---",
                                          align, rotate, "---", remove}));
}

TEST_F(MapEditorDropTest, FlipActsOnTheFirstSelectedObjectAlone)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    Scene()->FlipHSelectedRectangle();
    EXPECT_EQ(Stack()->count(), 0) << "nothing without a selection";
    MapAt(Row(1100), {20, 20});
    MapAt(Row(1200), {60, 60});
    SelectItems({Row(1100), Row(1200)});
    // The test asks the scene which object comes first, since the order of the selected items need
    // not be the order in which they were selected.
    const int64_t first = Scene()->getModelIndexFromSelectedItems().first() == QPersistentModelIndex(Row(1100)) ? 1100
                                                                                                                : 1200;
    Scene()->FlipHorizontalAction()->trigger();
    ASSERT_EQ(Stack()->count(), 1);
    bool h = false;
    bool v = false;
    Devices().GetObjectFlipState(Row(static_cast<int>(first)), h, v);
    EXPECT_TRUE(h);
    EXPECT_FALSE(v);
    Devices().GetObjectFlipState(Row(first == 1100 ? 1200 : 1100), h, v);
    EXPECT_FALSE(h) << "the other selected object stays";
    Scene()->FlipHorizontalAction()->trigger();
    Devices().GetObjectFlipState(Row(static_cast<int>(first)), h, v);
    EXPECT_FALSE(h) << "the opposite of the current state";
    // Undo takes back the second flip alone, from false to true; the first flip stays in force.
    Stack()->undo();
    Devices().GetObjectFlipState(Row(static_cast<int>(first)), h, v);
    EXPECT_TRUE(h);
}

TEST_F(MapEditorDropTest, SplitAndUnsplitEmptyTheHistory)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    MapAt(Row(1300), {20, 20});
    SelectItems({Row(1300)});
    Scene()->FlipHorizontalAction()->trigger();
    ASSERT_EQ(Stack()->count(), 1);
    // The dialog answers through its buttons: the range and preset first.
    const auto answer = [](bool accept, int* minimum, int* maximum, int* value) {
        // Must be armed before the action is triggered: the trigger returns when the dialog is
        // closed, so the timer has to fire inside the dialog's event loop. The lambda copies the
        // pointers, and the integers they point to have to live until then.
        QTimer::singleShot(50, [=] {
            auto* dialog = qobject_cast<QUORLDialogSplitDevice*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            *minimum = dialog->Form().spinBox->minimum();
            *maximum = dialog->Form().spinBox->maximum();
            *value = dialog->Form().spinBox->value();
            dialog->Form().buttonBox->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
    };
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    answer(false, &minimum, &maximum, &value);
    Scene()->SplitAction()->trigger();
    EXPECT_EQ(Stack()->count(), 1) << "a refused split keeps the history";
    EXPECT_EQ(Devices().GetNumberOfSegments(Row(1300)), 1);
    // The device is three pixels long, so it can be cut after pixel 1 or 2, and the preset is half
    // the length in whole numbers: 3 / 2 = 1.
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(value, 1);

    answer(true, &minimum, &maximum, &value);
    Scene()->SplitAction()->trigger();
    EXPECT_EQ(Stack()->count(), 0);
    EXPECT_EQ(Devices().GetNumberOfSegments(Row(1300)), 2);

    struct Case {
        QAction* action;
        const char* name;
    };
    for (const Case& test : {Case{Scene()->UnsplitAfterAction(), "after"}, Case{Scene()->UnsplitAllAction(), "all"}}) {
        SCOPED_TRACE(test.name);
        Devices().SplitDevice(Row(1300), 1);
        SelectItems({Row(1300)});
        // Puts one entry on the emptied stack. Without it a count of 0 after the unsplit would
        // prove nothing.
        Scene()->FlipVerticalAction()->trigger();
        ASSERT_EQ(Stack()->count(), 1);
        SelectItems({Row(1300)});
        test.action->trigger();
        EXPECT_EQ(Stack()->count(), 0);
        EXPECT_EQ(Devices().GetNumberOfSegments(Row(1300)), 1);
    }
}

TEST_F(MapEditorDropTest, TheSplitDialogKeepsItsPositionWithinTheDevice)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    struct Case {
        int length;
        int minimum;
        int maximum;
        int preset;
        bool ok;
    };
    // The range runs from 1 to the length less one, preset to half of it: a length of 10 gives 1
    // to 9 and 5. A length of 1 has no place to cut, so the box stays at 0 and OK is disabled.
    for (const Case& test : {Case{10, 1, 9, 5, true}, Case{2, 1, 1, 1, true}, Case{1, 0, 0, 0, false}}) {
        SCOPED_TRACE(test.length);
        QUORLDialogSplitDevice dialog(test.length);
        dialog.show();
        QApplication::processEvents();
        QSpinBox* box = dialog.Form().spinBox;
        EXPECT_EQ(box->minimum(), test.minimum);
        EXPECT_EQ(box->maximum(), test.maximum);
        EXPECT_EQ(box->value(), test.preset);
        EXPECT_EQ(dialog.getSplitPosition(), test.preset);
        EXPECT_EQ(dialog.Form().buttonBox->button(QDialogButtonBox::Ok)->isEnabled(), test.ok);
    }
    QUORLDialogSplitDevice dialog(10);
    dialog.show();
    QSpinBox* box = dialog.Form().spinBox;
    box->setFocus();
    box->clear();
    QApplication::processEvents();
    // Shift types nothing, so the box is still empty when the button is checked after a key event;
    // with no position entered, OK has to be off.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    EXPECT_FALSE(dialog.Form().buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_EQ(box->text(), "");
    QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, "3");
    QCoreApplication::sendEvent(box, &three);
    // Press and release are sent as a pair, as a keyboard does. The digit 3 lies within 1 to 9, so
    // OK comes back and the dialog returns 3.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_3, Qt::NoModifier, "3");
    QCoreApplication::sendEvent(box, &release);
    EXPECT_EQ(box->text(), "3");
    EXPECT_TRUE(dialog.Form().buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_EQ(dialog.getSplitPosition(), 3);
}

} // namespace
