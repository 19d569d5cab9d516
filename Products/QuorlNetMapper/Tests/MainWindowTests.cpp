// The LED editor's main window as its entry makes it, on an X server of the
// test's own inside a private network with emulated controllers: the form's
// actions, menus and toolbar as tables, the device lists, the settings and
// the quit question answered through the X server's test extension.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileOpenEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QWidgetAction>

#include <atomic>
#include <map>
#include <thread>

#include "Devices/DeviceListProxies.h"
#include "Devices/DeviceModel.h"
#include "MapperWindow.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorView.h"
#include "UI/QUORLStatusLed.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/WaitUntil.h"
// Last: Xlib's macros would rename words of the toolkit's headers.
#include "ZelTest/XKeyboard.h"

namespace {

using namespace std::chrono_literals;
using MapperTest::MapperWindow;

// Reads the running window as plain data: helpers turn menus, the toolbar and tree views into
// string lists, so one comparison covers both texts and order, with "---" for a separator. The
// tests start the editor through the fixture, turn its event loop until devices arrive, then
// trigger actions and read the widgets, the device manager or the settings file. Stored settings
// are written before the start, since the window restores them then. Closing with unsaved changes
// blocks in a question box, so Answer presses the key from a second thread. The geometry test
// needs no editor.
QStringList Entries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    return entries;
}

// The toolbar from left to right: action texts, separators, and what the
// window put in as widgets.
QStringList ToolbarItems(const QToolBar* bar)
{
    QStringList items;
    for (QAction* action : bar->actions()) {
        // A widget put into a toolbar is wrapped in a QWidgetAction; for the form's plain actions
        // the cast gives null and their text is taken.
        auto* widget = qobject_cast<QWidgetAction*>(action);
        // Tested first: a separator is no widget action either and would otherwise be listed by
        // its text.
        if (action->isSeparator()) {
            items << "---";
        } else if (widget == nullptr) {
            items << action->text();
        } else if (const auto* label = qobject_cast<QLabel*>(widget->defaultWidget())) {
            items << "label " + label->text();
        } else if (qobject_cast<QComboBox*>(widget->defaultWidget()) != nullptr) {
            items << "zoom";
        } else if (qobject_cast<QToolButton*>(widget->defaultWidget()) != nullptr) {
            // These buttons take text and icon from their current default action, so the object
            // name is the stable thing to list.
            items << widget->defaultWidget()->objectName();
        } else {
            // What remains is told apart by how it stretches. An unexpected widget becomes "?",
            // which fails the comparison in a readable way.
            const QSizePolicy::Policy policy = widget->defaultWidget()->sizePolicy().horizontalPolicy();
            items << (policy == QSizePolicy::Expanding ? "expanding" : policy == QSizePolicy::MinimumExpanding ? "minimum-expanding" : "?");
        }
    }
    return items;
}

// The headers of a tree view's shown columns.
QStringList ShownColumns(const QTreeView* view)
{
    QStringList columns;
    // Goes by the model's column numbers, so a header section dragged elsewhere would not change
    // the result.
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (!view->isColumnHidden(c)) {
            columns << view->model()->headerData(c, Qt::Horizontal).toString();
        }
    }
    return columns;
}

// Reads through the view's own model, so the cells come filtered and sorted as the list shows
// them. Only top-level rows are read.
QStringList Column(const QTreeView* view, int column)
{
    QStringList cells;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        cells << view->model()->index(row, column).data().toString();
    }
    return cells;
}

// Opens the file with a QSettings of its own, in the same format the tests write. The map orders
// the keys, which lets a test compare them with a sorted list.
std::map<QString, QVariant> SettingsIn(const std::filesystem::path& file)
{
    QSettings settings(QString::fromStdString(file.string()), QSettings::NativeFormat);
    std::map<QString, QVariant> values;
    for (const QString& key : settings.allKeys()) {
        values[key] = settings.value(key);
    }
    return values;
}

// The person at the screen: waits for the question box (titled with the
// application's name) and presses the key in it until it has gone; a key
// pressed while the box is still being shown can be lost.
class Answer {
public:
    // Must be made before the call that opens the box, because that call does not return until the
    // box is answered. The key is kept as a pointer, so it has to outlive the thread; the callers
    // pass string literals.
    explicit Answer(const char* key)
        : thread_([this, key] {
            // Without a box within a minute the thread gives up and pressed_ stays false, so
            // Pressed() fails the test instead of hanging.
            if (!ZelTest::WaitUntil([] { return ZelTest::IsWindowShown("QuorlNetMapper"); }, 60s, 50ms)) {
                return;
            }
            // Each try presses the key, waits 300 ms and looks again. The result is true only once
            // the box has gone, so pressed_ means answered and not merely pressed.
            pressed_ = ZelTest::WaitUntil([key] {
                ZelTest::PressKeyIn("QuorlNetMapper", key);
                std::this_thread::sleep_for(300ms);
                return !ZelTest::IsWindowShown("QuorlNetMapper");
            }, 60s);
        })
    {
    }
    // A std::thread destroyed while still joinable ends the program, so an early return from a
    // test has to join here.
    ~Answer() { Join(); }
    // Waits for the thread before reading, so the result is final. Call it after the blocking call
    // has returned; before that, it would wait for a box that this thread has yet to open.
    bool Pressed()
    {
        Join();
        return pressed_;
    }

private:
    // May run twice, from Pressed() and then from the destructor; the second time the thread is no
    // longer joinable and nothing happens.
    void Join()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // Declared before the thread: members are initialised in this order, and the thread writes to
    // the flag as soon as it runs.
    std::atomic<bool> pressed_{false};
    std::thread thread_;
};

// The editor is started in each test's body and not in a SetUp, so that a test can first write
// settings or mapping files into the editor's folders.
class MainWindowTest : public testing::Test {
protected:
    Ui_QUORLMMain& Form() { return *editor_.Window().Form(); }

    MapperWindow editor_;
};

} // namespace

TEST_F(MainWindowTest, TheFortyActionsHaveTheTextsShortcutsTooltipsIconsAndChecksOfTheForm)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start({}));
    // An expected action. A null tooltip means the action has none of its own, a null icon means
    // it must have no icon, and an empty shortcut means no key.
    struct Row {
        QAction* action;
        const char* name;
        const char* text;
        const char* shortcut;
        const char* tooltip;
        const char* icon;
        bool checkable;
    };
    Ui_QUORLMMain& ui = Form();
    // Texts are compared exactly, including the blanks at the end of some tooltips, such as the
    // one of Open File.
    const Row rows[] = {
        {ui.actionNew, "actionNew", "New...", "Ctrl+N", "Creates an empty canvas", "icon_filenew.png", false},
        {ui.actionOpen_File, "actionOpen_File", "Open File...", "Ctrl+O", "Open an existing mapping file ", "icon_fileopen.png", false},
        {ui.actionSave_File, "actionSave_File", "Save", "Ctrl+S", "Save mapping to current file", "icon_filesave.png", false},
        {ui.actionSaveAs_File, "actionSaveAs_File", "Save As...", "Ctrl+Shift+S", "Save mapping to a mapping file ", "icon_filesaveas.png", false},
        {ui.actionSend_Mapping, "actionSend_Mapping", "Send Mapping", "", "Send Mapping To Pravion", "upload.png", false},
        {ui.actionChoose_Test_Image, "actionChoose_Test_Image", "Choose Test Image...", "", "Choose test image", nullptr, false},
        {ui.actionChoose_Test_Image_Dir, "actionChoose_Test_Image_Dir", "Choose Test Image Directory...", "", "Choose test image directory", nullptr, false},
        {ui.actionPreferences, "actionPreferences", "Preferences...", "Ctrl+P", nullptr, nullptr, false},
        {ui.actionExit, "actionExit", "Exit", "", nullptr, nullptr, false},
        {ui.actionSelect_All, "actionSelect_All", "Select All", "Ctrl+A", nullptr, nullptr, false},
        {ui.actionActionDelete, "actionActionDelete", "Delete", "Backspace", "Delete Device or Template", "icon_delete.png", false},
        {ui.actionAlign_Left, "actionAlign_Left", "Align Left", "", nullptr, "icon_alignleft.png", false},
        {ui.actionAlign_Center, "actionAlign_Center", "Align Center", "", nullptr, "icon_aligncenter.png", false},
        {ui.actionAlign_Right, "actionAlign_Right", "Align Right", "", nullptr, "icon_alignright.png", false},
        {ui.actionAlign_Top, "actionAlign_Top", "Align Top", "", nullptr, "icon_aligntop.png", false},
        {ui.actionAlign_Middle, "actionAlign_Middle", "Align Middle", "", nullptr, "icon_aligncmiddle.png", false},
        {ui.actionAlign_Bottom, "actionAlign_Bottom", "Align Bottom", "", nullptr, "icon_alignbottom.png", false},
        {ui.actionDistribute_Horizontally, "actionDistribute_Horizontally", "Distribute Horizontally", "", nullptr, "icon_aligndistrhorz.png", false},
        {ui.actionDistribute_Vertically, "actionDistribute_Vertically", "Distribute Vertically", "", nullptr, "icon_aligndistrvert.png", false},
        {ui.actionRotate_Right_90, "actionRotate_Right_90", "Rotate Right 90\xC2\xB0", "", nullptr, "icon_rotateright90.png", false},
        {ui.actionRotate_Left_90, "actionRotate_Left_90", "Rotate Left 90\xC2\xB0", "", nullptr, "icon_rotateleft90.png", false},
        {ui.actionSelect_previous, "actionSelect_previous", "Select previous", "Ctrl+Up", nullptr, nullptr, false},
        {ui.actionSelect_next, "actionSelect_next", "Select next", "Ctrl+Down", nullptr, nullptr, false},
        {ui.actionForgetAllDevices, "actionForgetAllDevices", "Forget All Devices...", "", nullptr, nullptr, false},
        {ui.actionCrop_Canvas, "actionCrop_Canvas", "Crop to selection", "Ctrl+Shift+C", "Crop canvas to selected devices", "icon_cropcanvas.png", false},
        {ui.actionCanvas_Size, "actionCanvas_Size", "Canvas Size...", "Ctrl+Shift+R", "Adjust the canvas dimensions", "icon_canvassize.png", false},
        {ui.actionDisplay_Pixel_Grid, "actionDisplay_Pixel_Grid", "Display Pixel Grid", "Ctrl+G", "Display pixel grid", "icon_grid.png", true},
        {ui.actionAttach_to_grid, "actionAttach_to_grid", "Attach to grid", "", "Attach to grid", nullptr, true},
        {ui.actionZoom_In, "actionZoom_In", "Zoom In", "Ctrl++", "Zoom In", "icon_zoomin.png", false},
        {ui.actionZoom_Out, "actionZoom_Out", "Zoom Out", "Ctrl+-", "Zoom Out", "icon_zoomout.png", false},
        {ui.actionMap_Template_Mode, "actionMap_Template_Mode", "Map Template Mode", "", "Allow to map devices into the selected template", "icon_templmappingmode.png", true},
        {ui.actionUse_device_center_as_position, "actionUse_device_center_as_position", "Use device center as position", "", "Use device center as position", "icon_use_center_as_position.png", true},
        {ui.actionSourceNone, "actionSourceNone", "None", "", "No Quorl-Net Source", "icon_sourcenone.png", false},
        {ui.actionSourceTest_Pattern, "actionSourceTest_Pattern", "Test Pattern", "", "Test pattern as Quorl-Net source", "icon_sourcetest.png", false},
        {ui.actionSourceScreen_Grabber, "actionSourceScreen_Grabber", "Screen Grabber", "", "The Screen Grabber as Quorl-Net source", "icon_sourcescreengrabber.png", false},
        {ui.ActionSourcePravionOrOrvelle, "ActionSourcePravionOrOrvelle", "Pravion", "", "Pravion as Quorl-Net source", "icon_pravion.png", false},
        {ui.actionSelectionMode_None, "actionSelectionMode_None", "No Output Selection", "", "No color selection notification on the device output itself.", "icon_selectionmode_none.png", false},
        {ui.actionSelectionMode_Solid, "actionSelectionMode_Solid", "Solid Color Output Selection", "", "Solid color selection notification on the device output itself. ", "icon_selectionmode.png", false},
        {ui.actionSelectionMode_Flash, "actionSelectionMode_Flash", "Flashing Output Selection", "", "Flashing animated color selection notification on the device output itself.", "icon_selectionmode_flash.png", false},
        {ui.actionAbout, "actionAbout", "About", "", nullptr, nullptr, false},
    };
    // The form's own actions: the undo stack's two have no object name.
    int named = 0;
    // Counts the window's actions by name, so that an action added to the form fails the test
    // until it has a row in the table.
    for (const QAction* action : editor_.Window().findChildren<QAction*>()) {
        // The case is ignored because ActionSourcePravionOrOrvelle starts with a capital while the
        // others start with a small letter.
        named += action->objectName().startsWith("action", Qt::CaseInsensitive) ? 1 : 0;
    }
    EXPECT_EQ(named, 40);
    EXPECT_EQ(std::size(rows), 40U);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.action->objectName(), row.name);
        EXPECT_EQ(row.action->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(row.action->shortcut(), QKeySequence(row.shortcut));
        // Without a tooltip of its own an action shows its text, less the dots.
        EXPECT_EQ(row.action->toolTip(),
                  row.tooltip != nullptr ? QString::fromUtf8(row.tooltip) : row.action->text().remove("..."));
        EXPECT_EQ(row.action->isCheckable(), row.checkable);
        if (row.icon != nullptr) {
            const QImage expected(QStringLiteral(":/bitmaps/Bin/bitmaps/") + row.icon);
            // A missing resource loads as a null image; stopping here keeps it from being compared
            // as if it were a picture.
            ASSERT_FALSE(expected.isNull());
            // The icon is drawn at the picture's own size so nothing is scaled, and brought to the
            // same pixel format so that only the pixels decide.
            EXPECT_EQ(row.action->icon().pixmap(expected.size()).toImage().convertToFormat(expected.format()), expected);
        } else {
            EXPECT_TRUE(row.action->icon().isNull());
        }
    }
    // The check marks at start: the grid flags of the map editor info, nothing else.
    for (const Row& row : rows) {
        const bool checked = row.action == ui.actionDisplay_Pixel_Grid || row.action == ui.actionAttach_to_grid;
        EXPECT_EQ(row.action->isChecked(), checked) << row.name;
        // Map Template Mode is the one action disabled at start, when no template is selected.
        EXPECT_EQ(row.action->isEnabled(), row.action != ui.actionMap_Template_Mode) << row.name;
    }
    // The Delete key does not delete: Backspace does.
    EXPECT_NE(ui.actionActionDelete->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(editor_.Window().windowTitle(), "Zelkor Quorl-Net Mapper");
    EXPECT_FALSE(editor_.Window().windowIcon().isNull());
}

TEST_F(MainWindowTest, TheMenusReadAsTheFormHasThemWithRedoAboveUndo)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start({}));
    Ui_QUORLMMain& ui = Form();
    QStringList bar;
    for (const QAction* action : ui.menubar->actions()) {
        bar << action->text();
    }
    EXPECT_EQ(bar, QStringList({"File", "Edit", "Canvas", "Help"}));
    // Submenus appear in their parent's list under their titles, so Align and Rotate stand in Edit
    // and have their own rows as well.
    const std::vector<std::pair<QMenu*, QStringList>> menus = {
        {ui.menuFile,
         {"New...", "Open File...", "---", "Save", "Save As...", "Send Mapping", "---", "Choose Test Image...",
          "Choose Test Image Directory...", "---", "Preferences...", "---", "Exit"}},
        {ui.menuEdit,
         {"---", "&Redo", "&Undo", "---", "Select All", "Delete", "---", "Align", "Rotate", "---", "Select previous",
          "Select next", "---", "Forget All Devices..."}},
        {ui.menuAlign,
         {"Align Left", "Align Center", "Align Right", "---", "Align Top", "Align Middle", "Align Bottom", "---",
          "Distribute Horizontally", "Distribute Vertically"}},
        {ui.menuRotate, {QString::fromUtf8("Rotate Right 90\xC2\xB0"), QString::fromUtf8("Rotate Left 90\xC2\xB0")}},
        {ui.menuCanvas, {"Crop to selection", "Canvas Size...", "Display Pixel Grid", "---"}},
        {ui.menuHelp, {"About"}},
    };
    for (const auto& [menu, entries] : menus) {
        EXPECT_EQ(Entries(menu), entries) << menu->objectName().toStdString();
    }
    QAction* redo = editor_.Window().RedoAction();
    QAction* undo = editor_.Window().UndoAction();
    // Compared with the platform's standard keys rather than fixed ones, since Qt may bind several
    // keys to redo, depending on the desktop.
    EXPECT_EQ(redo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Redo));
    EXPECT_EQ(undo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
    // Image equality includes the size, so this holds only while the picture is 24 x 24, the size
    // asked of the icon. Both sides go to one format first.
    EXPECT_EQ(undo->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(":/bitmaps/Bin/bitmaps/icon_undo.png").convertToFormat(QImage::Format_ARGB32));
    EXPECT_FALSE(ui.menuAlign->icon().isNull());
    EXPECT_FALSE(ui.menuRotate->icon().isNull());
    EXPECT_EQ(ui.menuEdit->actions().indexOf(redo), 1) << "the leading separator is the menu's first entry";
}

TEST_F(MainWindowTest, TheToolbarTheDockAndTheCentralAreaAreLaidOutAsTheFormSays)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start({}));
    Ui_QUORLMMain& ui = Form();
    EXPECT_EQ(ToolbarItems(ui.toolBar),
              QStringList({"Send Mapping", "---", "label Output ", "outputSourceButton", "---", "selectionModeButton",
                           "minimum-expanding", "Display Pixel Grid", "Crop to selection", "---", "Zoom Out", "zoom",
                           "Zoom In", "---", "Map Template Mode", "Use device center as position", "expanding"}));
    const auto* led = ui.toolBar->findChild<QUORLStatusLed*>("statusLed");
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->Status(), 2);
    // isHidden() asks for the widget's own state: it is true only if the LED itself was hidden,
    // while a merely hidden parent would not make it so.
    EXPECT_TRUE(led->isHidden());
    EXPECT_FALSE(ui.toolBar->isMovable());
    EXPECT_FALSE(ui.toolBar->isFloatable());
    EXPECT_EQ(ui.toolBar->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
    EXPECT_EQ(editor_.Window().toolBarArea(ui.toolBar), Qt::TopToolBarArea);

    QToolButton* output = editor_.Window().OutputSourceButton();
    EXPECT_TRUE(output->isCheckable());
    EXPECT_TRUE(output->autoRaise());
    EXPECT_EQ(output->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(Entries(output->menu()), QStringList({"None", "Test Pattern", "Screen Grabber", "Pravion"}));
    // The button's default action is what tells the chosen source; the menu only offers the
    // choices.
    EXPECT_EQ(output->defaultAction(), ui.actionSourceNone) << "the editor starts with no output";
    QToolButton* selection = editor_.Window().SelectionModeButton();
    EXPECT_EQ(selection->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(Entries(selection->menu()),
              QStringList({"No Output Selection", "Solid Color Output Selection", "Flashing Output Selection"}));
    QComboBox* zoom = editor_.Window().ZoomCombo();
    EXPECT_TRUE(zoom->isEditable());
    // Stops here on a different count, because the entries 12 and 24 are read below. The zoom
    // steps run downwards, from 3200% to 1%.
    ASSERT_EQ(zoom->count(), 25);
    EXPECT_EQ(zoom->itemText(0), "3200%");
    EXPECT_EQ(zoom->itemText(12), "66%");
    EXPECT_EQ(zoom->itemText(24), "1%");
    EXPECT_EQ(zoom->currentText(), "100%");

    EXPECT_EQ(editor_.Window().dockWidgetArea(ui.dockWidget_2), Qt::LeftDockWidgetArea);
    EXPECT_EQ(ui.dockWidget_2->features(), QDockWidget::NoDockWidgetFeatures);
    EXPECT_EQ(ui.dockWidget_2->minimumSize(), QSize(345, 450));
    EXPECT_TRUE(ui.dockWidget_2->windowTitle().isEmpty());
    EXPECT_EQ(ui.devicesSplitter->count(), 3);
    EXPECT_EQ(ui.devicesSplitter->handleWidth(), 2);
    EXPECT_EQ(ui.labelConnectedNodes->text(), "Connected Nodes");
    EXPECT_EQ(ui.labelConnectedDevices->text(), "Connected Devices");
    EXPECT_EQ(ui.labelMappedObjects->text(), "Mapped Objects");
    for (QPushButton* button : {ui.pushButtonNewDraft, ui.pushButtonNewTemplte}) {
        EXPECT_EQ(button->width(), 160);
        EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_EQ(ui.pushButtonNewDraft->text(), "Create Draft Device...");
    EXPECT_EQ(ui.pushButtonNewTemplte->text(), "Create Template...");

    EXPECT_EQ(ui.objectInspectorPannelScrollArea->height(), 230);
    EXPECT_EQ(ui.objectInspectorPannelScrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The three stacked widgets of the inspector start on their first page, as nothing is selected
    // yet.
    EXPECT_EQ(ui.objectInspectorPannel->currentIndex(), 0);
    EXPECT_EQ(ui.devTemplProperties->currentIndex(), 0);
    EXPECT_EQ(ui.mappinProperties->currentIndex(), 0);
    EXPECT_EQ(ui.labelPreview->size(), QSize(100, 100));
    EXPECT_EQ(ui.spinBoxX->minimum(), -65535);
    EXPECT_EQ(ui.spinBoxY->maximum(), 65535);
    EXPECT_EQ(ui.spinBoxWidth->minimum(), 0);
    EXPECT_EQ(ui.spinBoxHeight->maximum(), 65535);
    EXPECT_EQ(ui.spinBoxRotation->minimum(), -360.0);
    EXPECT_EQ(ui.spinBoxRotation->maximum(), 360.0);
    EXPECT_EQ(ui.boxDeviceDirection->itemText(0), "Horizontal");
    EXPECT_EQ(ui.boxDeviceDirection->itemText(1), "Vertical");
    // Again the widget's own state: on an inspector page that is not showing, isVisible() would be
    // false for any widget.
    EXPECT_TRUE(ui.boxDeviceDirection->isHidden());
    EXPECT_TRUE(ui.labelDirectionSplit->isHidden());
    EXPECT_EQ(ui.mappingEditorView->dragMode(), QGraphicsView::RubberBandDrag);
    // With this mode the rubber band picks only items whose bounding rectangle it encloses
    // completely; touching one is not enough.
    EXPECT_EQ(ui.mappingEditorView->rubberBandSelectionMode(), Qt::ContainsItemBoundingRect);
}

TEST_F(MainWindowTest, TheDeviceListShowsTheFoundControllersAfterOneModelUpdate)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    Ui_QUORLMMain& ui = Form();
    EXPECT_EQ(ShownColumns(ui.treeView), QStringList({"Product Name", "Size", "ID", "IP"}));
    // The mapped list has one column more. Its header is hidden in the view, but the model still
    // supplies the names that are read here.
    EXPECT_EQ(ShownColumns(ui.mappedTreeView), QStringList({"Object Type", "Product Name", "Size", "ID", "IP"}));
    EXPECT_TRUE(ui.mappedTreeView->isHeaderHidden());
    EXPECT_EQ(ui.treeView->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(ui.treeView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(ui.treeView->dragEnabled());
    const QTreeWidget* nodes = ui.connectedNodesTree;
    QStringList nodeHeaders;
    for (int c = 0; c < nodes->columnCount(); ++c) {
        nodeHeaders << nodes->headerItem()->text(c);
    }
    EXPECT_EQ(nodeHeaders, QStringList({"", "Device name", "Manufacturer", "ID"}));

    // The window's timer alone brings the rows: one update after the
    // server has found the four outputs.
    const auto* timer = editor_.Window().findChild<QTimer*>("modelUpdateTimer");
    // The timer is found by its object name; the check keeps a renamed timer from being
    // dereferenced as null.
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 2000);
    // The server knows the outputs before the list does, so the first wait looks at the server and
    // the second at the view.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return editor_.Devices().Server()->Devices().size() == 4; }));
    QElapsedTimer found;
    // Started only after the server has its four outputs, so the time spent finding them does not
    // count against the update period.
    found.start();
    // In the worst case the last output is found just after a tick, and the rows then wait almost
    // a whole period.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return ui.treeView->model()->rowCount() == 4; }));
    // One period, with room for a slow machine's event loop.
    EXPECT_LE(found.elapsed(), QUORLMMain::kModelUpdateMs + 1500);
    // Sorted by product name.
    EXPECT_EQ(Column(ui.treeView, DeviceModel::kProductName),
              QStringList({"Force Node", "Force Node", "Strip 11", "Strip 12"}));
    EXPECT_EQ(Column(ui.treeView, DeviceModel::kSize), QStringList({"3 x 1", "3 x 1", "4 x 1", "2 x 2"}));
    QStringList ids = Column(ui.treeView, DeviceModel::kId);
    // Sorted here because both node outputs have the same product name and size, so the list's
    // order by name does not settle which of them comes first.
    ids.sort();
    EXPECT_EQ(ids, QStringList({"1100", "1200", "1300", "1301"}));
    // The last row is Strip 12, the output with ID 1200.
    EXPECT_EQ(Column(ui.treeView, DeviceModel::kIp).last(), "127.0.0.3");
    EXPECT_EQ(ui.mappedTreeView->model()->rowCount(), 0) << "nothing is mapped yet";
    // The node tree is filled apart from the device list, so it gets a wait of its own.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return nodes->topLevelItemCount() == 1; }));
    // The node appears once, as 13, although its two outputs stand in the device list as 1300 and
    // 1301.
    EXPECT_EQ(nodes->topLevelItem(0)->text(QuorlForceNodesView::kId), "13");
    EXPECT_EQ(nodes->topLevelItem(0)->text(QuorlForceNodesView::kName), "Force Node");
}

TEST_F(MainWindowTest, TheSearchFieldAndTheNodeTreeFilterTheDeviceList)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    Ui_QUORLMMain& ui = Form();
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] {
        return ui.treeView->model()->rowCount() == 4 && ui.connectedNodesTree->topLevelItemCount() == 1;
    }));
    // Notes each signal as one number: the plain ID when a device leaves the list, the negative ID
    // when it comes back.
    QList<qint64> filteredOut;
    QObject::connect(editor_.Devices().deviceListProxy_, &DeviceListProxy::setDeviceFilteredOut,
                     [&](qint64 id, bool out) { filteredOut << (out ? id : -id); });

    // The search ignores case and looks for a part of the text: "strip 1" finds both Strip 11 and
    // Strip 12.
    ui.quorlNetDevicesSearchField->Text()->setText("strip 1");
    EXPECT_EQ(Column(ui.treeView, DeviceModel::kProductName), QStringList({"Strip 11", "Strip 12"}));
    EXPECT_EQ(filteredOut.size(), 2) << "both outputs of the node left the list";
    ui.quorlNetDevicesSearchField->Text()->setText("127.0.0.3");
    // The same field also searches the address, which only Strip 12 has.
    EXPECT_EQ(Column(ui.treeView, DeviceModel::kId), QStringList({"1200"}));
    ui.quorlNetDevicesSearchField->Text()->clear();
    EXPECT_EQ(ui.treeView->model()->rowCount(), 4);

    const QList<QAction*> kinds = ui.quorlNetDevicesSearchField->Kinds()->menu()->actions();
    ASSERT_EQ(kinds.size(), 2);
    // The second kind covers the strips and the first the node's outputs: without the second two
    // rows are left, without both none.
    kinds[1]->setChecked(false);
    EXPECT_EQ(Column(ui.treeView, DeviceModel::kProductName), QStringList({"Force Node", "Force Node"}));
    kinds[0]->setChecked(false);
    EXPECT_EQ(ui.treeView->model()->rowCount(), 0);
    // Both kinds are switched on again, so that the node's check box is the only filter at work
    // below.
    kinds[0]->setChecked(true);
    kinds[1]->setChecked(true);

    // The node's check box hides its outputs, and they stay hidden over updates.
    ui.connectedNodesTree->topLevelItem(0)->setCheckState(QuorlForceNodesView::kVisible, Qt::Unchecked);
    EXPECT_EQ(Column(ui.treeView, DeviceModel::kProductName), QStringList({"Strip 11", "Strip 12"}));
    // Asks for the update here instead of waiting for the timer. The model then holds four
    // devices, and the two hidden ones must not return to the list.
    editor_.Window().AskModelUpdate();
    EXPECT_EQ(ui.treeView->model()->rowCount(), 2);
    ui.connectedNodesTree->topLevelItem(0)->setCheckState(QuorlForceNodesView::kVisible, Qt::Checked);
    EXPECT_EQ(ui.treeView->model()->rowCount(), 4);
}

TEST_F(MainWindowTest, SelectingANodeSelectsItsOutputsInTheServer)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    Ui_QUORLMMain& ui = Form();
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] {
        return ui.connectedNodesTree->topLevelItemCount() == 1 && ui.treeView->model()->rowCount() == 4;
    }));
    // Only placed outputs show a selection.
    for (int row = 0; row < editor_.Devices().deviceModel_->rowCount(); ++row) {
        editor_.Devices().SetDeviceMappedState(editor_.Devices().deviceModel_->index(row, 0), true);
    }
    // Counts in the server's mapping and not in a view, which shows that the tree's selection got
    // as far as the server.
    const auto selectedOutputs = [&] {
        int selected = 0;
        for (const auto& window : editor_.Devices().Server()->GetMapping().windows) {
            selected += window.selected != 0 ? 1 : 0;
        }
        return selected;
    };
    ui.connectedNodesTree->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(ui.connectedNodesTree->getSelectedNodesIDs(), std::vector<unsigned>{13});
    // Selecting node 13 marks its outputs 1300 and 1301; the two strips, mapped as well, stay
    // unmarked.
    EXPECT_EQ(selectedOutputs(), 2);
    ui.connectedNodesTree->clearSelection();
    EXPECT_EQ(selectedOutputs(), 0);
}

// RestoredGeometry takes the screens as arguments, so the cases run without an editor, an X server
// or the fixture.
TEST(MainWindowGeometryTest, AStoredPlaceAndSizeAreKeptOrBroughtOntoTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        QPoint position;
        QSize size;
        QRect expected;
    };
    // Sizes are first raised to at least 200 x 200, so 150 x 900 becomes 200 x 900. For a place on
    // no screen, 3000 x 2000 is cut to 1280 - 200 = 1080 by 1024 - 200 = 824, while a width of 800
    // is below that limit and stays.
    const Case cases[] = {
        {{200, 200}, {1024, 600}, {200, 200, 1024, 600}},
        {{200, 200}, {150, 150}, {200, 200, 200, 200}},
        {{300, 40}, {150, 900}, {300, 40, 200, 900}},
        // On a screen: a size beyond it is kept.
        {{10, 10}, {3000, 2000}, {10, 10, 3000, 2000}},
        // On no screen: at the corner, and no larger than the screen less 200.
        {{5000, 5000}, {3000, 2000}, {0, 0, 1080, 824}},
        {{-900, 40}, {800, 2000}, {0, 0, 800, 824}},
        {{5000, 5000}, {100, 100}, {0, 0, 200, 200}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(QUORLMMain::RestoredGeometry(test.position, test.size, {screen}, screen), test.expected)
            << test.position.x() << "," << test.position.y() << " " << test.size.width() << "x" << test.size.height();
    }
    // A second screen holds the place.
    EXPECT_EQ(QUORLMMain::RestoredGeometry({1500, 10}, {3000, 300}, {screen, QRect(1280, 0, 800, 600)}, screen),
              QRect(1500, 10, 3000, 300));
}

TEST_F(MainWindowTest, AFirstStartOpensAt1024By600WithTheFlashingSelection)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start({}));
    // There is no settings file yet, so these are the built-in defaults and not restored values.
    EXPECT_EQ(editor_.Window().size(), QSize(1024, 600));
    EXPECT_EQ(editor_.Window().pos(), QPoint(200, 200));
    // Selection mode 2 is the flashing one; the tests below use 1 for solid and 0 for none.
    EXPECT_EQ(editor_.Devices().GetSelectionMode(), 2);
    EXPECT_EQ(editor_.Window().SelectionModeButton()->defaultAction(), Form().actionSelectionMode_Flash);
    EXPECT_EQ(editor_.Window().CurrentFileName(), "Untitled");
    // A QSettings made without arguments picks its file by the organisation and application names,
    // so changing one of them would lose the user's stored settings.
    EXPECT_EQ(QCoreApplication::organizationName(), "Zelkor");
    EXPECT_EQ(QCoreApplication::applicationName(), "QuorlNetMapper");
    EXPECT_EQ(QCoreApplication::organizationDomain(), "zelkor.example");
    int width = 0;
    int height = 0;
    editor_.Devices().GetCanvasSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(100, 100));
}

TEST_F(MainWindowTest, StoredSettingsAreRestoredFromTheDefaultStore)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    {
        // The very file the application's default store opens.
        QSettings stored(QString::fromStdString(editor_.Folders().SettingsFile().string()), QSettings::NativeFormat);
        // The block ends before the start on purpose: QSettings writes its values out when it is
        // destroyed, and the editor has to find them in the file.
        stored.setValue("pos", QPoint(300, 250));
        // Smaller than allowed: the stored 150 x 150 is first raised to 200 x 200, then to the
        // window's own minimum.
        stored.setValue("size", QSize(150, 150));
        stored.setValue("selmode", 1);
        stored.setValue("showgrid", false);
    }
    ASSERT_TRUE(editor_.Start({}));
    // 200 x 200 asked for; the window grows to the least size at which the
    // canvas and its panels fit beside the dock.
    const QSize least = editor_.Window().minimumSize();
    // Above 200 in both directions, so the size checked below comes from the layout and not from
    // the lower limit of the restored geometry.
    EXPECT_GT(least.width(), 200);
    EXPECT_GT(least.height(), 200);
    EXPECT_EQ(least, editor_.Window().minimumSizeHint());
    EXPECT_EQ(editor_.Window().size(), least);
    EXPECT_EQ(editor_.Window().pos(), QPoint(300, 250));
    EXPECT_EQ(editor_.Devices().GetSelectionMode(), 1);
    EXPECT_EQ(editor_.Window().SelectionModeButton()->defaultAction(), Form().actionSelectionMode_Solid);
    EXPECT_FALSE(Form().actionDisplay_Pixel_Grid->isChecked());
    // Made without a path, this opens the default store; finding the 1 written through the
    // explicit path shows that both are the same file.
    EXPECT_EQ(QSettings().value("selmode").toInt(), 1) << "the default store is the mode's store";
}

TEST_F(MainWindowTest, APlaceOnNoScreenMovesTheWindowToTheScreensCorner)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    {
        QSettings stored(QString::fromStdString(editor_.Folders().SettingsFile().string()), QSettings::NativeFormat);
        // Far outside the screen, so both parts are corrected: the place to 0, 0 and the size from
        // 4000 x 3000 to 1080 x 824, which is 200 less than the screen each way.
        stored.setValue("pos", QPoint(6000, 6000));
        stored.setValue("size", QSize(4000, 3000));
    }
    ASSERT_TRUE(editor_.Start({}));
    EXPECT_EQ(editor_.Window().size(), QSize(1080, 824));
    EXPECT_EQ(editor_.Window().pos(), QPoint(0, 0));
}

TEST_F(MainWindowTest, ClosingWithoutChangesSavesTheSettingsAndQuits)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start({}));
    // Moved away from the initial 200, 200, so the place found in the file must be the one at
    // closing. The selection mode is changed for the same reason.
    editor_.Window().move(240, 260);
    Form().actionSelectionMode_None->trigger();
    // close() returns true only if the window accepted it; with no unsaved changes there is no
    // question to answer.
    EXPECT_TRUE(editor_.Window().close());
    const auto settings = SettingsIn(editor_.Folders().SettingsFile());
    QStringList keys;
    // The map iterates in key order, so the expected list has to be kept in alphabetical order
    // when a key is added.
    for (const auto& entry : settings) {
        keys << entry.first;
    }
    // Compares the whole set: a key no longer written fails here just as a new one does.
    EXPECT_EQ(keys, QStringList({"defaultImgdir", "devicesViewState", "imgselval", "mainWindowState", "outputmode",
                                 "pos", "quorlForceNodesViewState", "scrgr_x", "scrgr_y", "selmode", "showgrid",
                                 "size", "usrImgfile"}));
    EXPECT_EQ(settings.at("pos").toPoint(), QPoint(240, 260));
    EXPECT_EQ(settings.at("size").toSize(), QSize(1024, 600));
    EXPECT_EQ(settings.at("selmode").toInt(), 0);
    EXPECT_EQ(settings.at("outputmode").toInt(), 0);
}

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWindowAndWritesNothing)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start({}));
    // Turns the loop until the X server shows the window, so the question is asked over a window
    // that is really on the screen.
    ASSERT_TRUE(MapperWindow::ProcessUntil([] { return ZelTest::IsWindowShown("Zelkor Quorl-Net Mapper"); }));
    // Sets the flag directly; a real edit is not needed to bring up the question.
    editor_.Devices().unsavedChanges_ = true;
    QString asked;
    {
        // Its thread is already waiting when close() below opens the box and blocks this one.
        Answer answer("Escape");
        // Reads the question while it is open.
        QTimer peek;
        // The box runs an event loop in this thread, so the timer keeps firing while close() is
        // blocked and can read the text from the open box.
        QObject::connect(&peek, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
            }
        });
        peek.start(5);
        EXPECT_FALSE(editor_.Window().close());
        // Joins the helper, so the first key has done its work before the second Answer starts
        // sending.
        EXPECT_TRUE(answer.Pressed());
    }
    EXPECT_EQ(asked, "The mapping is not saved/sent. Are you sure you want to quit ?");
    EXPECT_TRUE(editor_.Window().isVisible());
    // There was no settings file before the start, so its absence shows that the refused close
    // wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(editor_.Folders().SettingsFile()));

    // Return presses the box's default button, which agrees to quit.
    Answer yes("Return");
    EXPECT_TRUE(editor_.Window().close());
    EXPECT_TRUE(yes.Pressed());
    // Agreeing to lose the mapping still saves the window's settings, unlike the Exit action in
    // the next test.
    EXPECT_EQ(SettingsIn(editor_.Folders().SettingsFile()).at("size").toSize(), QSize(1024, 600));
}

TEST_F(MainWindowTest, ExitQuitsWithoutAskingOrWriting)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start({}));
    editor_.Devices().unsavedChanges_ = true;
    bool quit = false;
    QObject::connect(&editor_.Application(), &QCoreApplication::aboutToQuit, [&] { quit = true; });
    // Queued so that it fires inside exec(): a quit requested before the event loop runs has no
    // effect, and exec() would then not return.
    QTimer::singleShot(0, Form().actionExit, &QAction::trigger);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quit);
    // Exit goes past the window's closing, so in spite of the unsaved flag there is no question,
    // and the settings are not written either.
    EXPECT_FALSE(std::filesystem::exists(editor_.Folders().SettingsFile()));
}

TEST_F(MainWindowTest, AMappingFileOpensFromTheCommandLineAndFromAFileOpenEvent)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // In force before the editor starts, because the file names below contain letters outside
    // ASCII and are passed as UTF-8 bytes.
    ZelTest::ScopedEnvironment locale("LC_ALL", "C.UTF-8");
    const std::filesystem::path folder = editor_.Folders().Root() / "mappings";
    std::filesystem::create_directories(folder);
    // Each hex escape ends at its own byte because the next character is no hex digit; a following
    // letter from a to f would be taken into the escape.
    const std::string first = (folder / "\xC3\xA9t\xC3\xA9.qrl").string();
    const std::string second = (folder / "zw\xC3\xB6lf.qrl").string();
    {
        // Two mappings of their own canvas sizes, written by a device manager.
        MapperTest::Home home;
        DeviceManager writer;
        ASSERT_TRUE(writer.Init(DeviceManager::kPravion));
        writer.SetCanvasSize(321, 123);
        // Saved before the canvas is changed again, so the two files differ in size and each shows
        // which one was loaded. The call returns 0 on success.
        ASSERT_EQ(writer.SaveMappingFile(first), 0);
        writer.SetCanvasSize(64, 48);
        ASSERT_EQ(writer.SaveMappingFile(second), 0);
    }
    ASSERT_TRUE(editor_.Start({}, {first}));
    int width = 0;
    int height = 0;
    editor_.Devices().GetCanvasSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(321, 123)) << "the file's canvas replaces the default one";
    EXPECT_EQ(editor_.Window().CurrentFileName(), first);

    QFileOpenEvent event(QString::fromStdString(second));
    // sendEvent delivers the event before it returns, so the new canvas can be checked at once
    // without turning the loop.
    QCoreApplication::sendEvent(&editor_.Application(), &event);
    editor_.Devices().GetCanvasSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(64, 48));
    EXPECT_EQ(editor_.Window().CurrentFileName(), second);
    // The window already exists, so the file was opened directly and no request was left waiting
    // for a later start.
    EXPECT_FALSE(QUORLMapperApp::launchWithMappingFile);
}

TEST_F(MainWindowTest, TheArrangementActionsTurnTheCanvasSelectionIntoUndoSteps)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    DeviceManager& devices = editor_.Devices();
    Ui_QUORLMMain& ui = Form();
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return ui.treeView->model()->rowCount() == 4; }));
    // Finds a row by the ID the list shows. The index is persistent because the periodic model
    // update may move rows; an unknown ID gives an invalid index.
    const auto row = [&](int64_t id) {
        for (int r = 0; r < devices.deviceModel_->rowCount(); ++r) {
            if (devices.GetDeviceID(r) == id) {
                return QPersistentModelIndex(devices.deviceModel_->index(r, 0));
            }
        }
        return QPersistentModelIndex();
    };
    const QPersistentModelIndex first = row(1100);
    const QPersistentModelIndex second = row(1200);
    struct Placed {
        QPersistentModelIndex index;
        float width;
        CenterPosition centre;
    };
    // The first object spans x 5 to 15 and the second 40 to 60, so their left edges differ before
    // the alignment.
    for (const Placed& placed : {Placed{first, 10, {10, 20}}, Placed{second, 20, {50, 40}}}) {
        devices.SetDeviceMappedState(placed.index, true);
        devices.SetObjectMapSize(placed.index, placed.width, 4);
        devices.SetObjectPosition(placed.index, placed.centre);
    }
    // Asks the device manager and not the canvas item, so the checks see the stored position.
    const auto centreX = [&](const QPersistentModelIndex& index) {
        CenterPosition centre;
        devices.GetObjectPosition(index, centre);
        return centre.x;
    };
    QUndoStack* stack = editor_.Window().UndoStack();
    // Nothing selected: nothing to do.
    ui.actionAlign_Left->trigger();
    // An action without a selection must not leave an empty step that the user would have to undo.
    EXPECT_EQ(stack->count(), 0);

    ui.actionSelect_All->trigger();
    ui.actionAlign_Left->trigger();
    // Select All adds no step of its own; the single one is the alignment.
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->command(0)->id(), 1239);
    EXPECT_FLOAT_EQ(centreX(first), 10);
    // The second object is 20 wide: its left edge at 5 puts the centre at 5 + 20 / 2 = 15. The
    // first was the leftmost and stays at 10.
    EXPECT_FLOAT_EQ(centreX(second), 15) << "the left edges meet at 5";
    EXPECT_EQ(editor_.Window().UndoAction()->text(), "&Undo " + stack->text(0));

    ui.actionRotate_Right_90->trigger();
    ASSERT_EQ(stack->count(), 2);
    // QUndoStack runs a command's redo when it is pushed, and the turn must still come to 90 and
    // not 180.
    EXPECT_EQ(devices.GetObjectRotation(first), 90) << "one turn, though the command ran twice";
    ui.actionRotate_Left_90->trigger();
    // The left turn takes back the right one: 90 - 90 = 0.
    EXPECT_EQ(devices.GetObjectRotation(second), 0);
    ui.actionDistribute_Horizontally->trigger();
    // Align, right turn, left turn and distribute are four separate steps; the two turns are not
    // merged although they cancel out.
    EXPECT_EQ(stack->count(), 4);
    EXPECT_EQ(stack->command(3)->id(), 1240);

    // Takes the steps back from the last to the first, which must end at the initial centre of 50
    // and without rotation.
    for (int undo = 0; undo < 4; ++undo) {
        editor_.Window().UndoAction()->trigger();
    }
    EXPECT_FLOAT_EQ(centreX(second), 50);
    EXPECT_EQ(devices.GetObjectRotation(first), 0);
    // Undoing everything does not clear the flag, so closing now would still ask.
    EXPECT_TRUE(devices.unsavedChanges_);
}

TEST_F(MainWindowTest, SelectPreviousAndNextStepThroughTheMappedRowsOfTheDeviceList)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    DeviceManager& devices = editor_.Devices();
    Ui_QUORLMMain& ui = Form();
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return ui.treeView->model()->rowCount() == 4; }));
    // The list reads Force Node, Force Node, Strip 11, Strip 12: the second
    // node output and Strip 12 are mapped.
    for (int r = 0; r < devices.deviceModel_->rowCount(); ++r) {
        const int64_t id = devices.GetDeviceID(r);
        // In the shown order these are the second and fourth rows, with an unmapped strip between
        // them that stepping has to skip.
        if (id == 1301 || id == 1200) {
            devices.SetDeviceMappedState(devices.deviceModel_->index(r, 0), true);
            devices.SetObjectMapSize(devices.deviceModel_->index(r, 0), 3, 1);
        }
    }
    // Takes the IDs from the view's selection, so an empty list means nothing is selected and two
    // entries would mean the old row was not cleared.
    const auto selected = [&] {
        QStringList ids;
        for (const QModelIndex& row : ui.treeView->selectionModel()->selectedRows(DeviceModel::kId)) {
            ids << row.data().toString();
        }
        return ids;
    };
    ui.actionSelect_next->trigger();
    EXPECT_EQ(selected(), QStringList({"1301"})) << "from the start";
    ui.actionSelect_next->trigger();
    EXPECT_EQ(selected(), QStringList({"1200"}));
    ui.actionSelect_next->trigger();
    // Stepping does not wrap round: on the last mapped row the selection stays where it is.
    EXPECT_EQ(selected(), QStringList({"1200"})) << "no mapped row below";
    ui.actionSelect_previous->trigger();
    // Goes back over Strip 11, which is not mapped, to the node output.
    EXPECT_EQ(selected(), QStringList({"1301"}));
    ui.treeView->clearSelection();
    // With no selection the two directions start at opposite ends: this one finds the lowest
    // mapped row, the forward one found the topmost.
    ui.actionSelect_previous->trigger();
    EXPECT_EQ(selected(), QStringList({"1200"})) << "from the end";
    EXPECT_EQ(ui.actionSelect_next->shortcut(), QKeySequence(QStringLiteral("Ctrl+Down")));
}

TEST_F(MainWindowTest, AFileAskedForBeforeTheWindowIsOpenedOnceTheWindowIsShown)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const std::string file = (editor_.Folders().Root() / "early.qrl").string();
    {
        MapperTest::Home home;
        DeviceManager writer;
        ASSERT_TRUE(writer.Init(DeviceManager::kPravion));
        // A size unlike the default 100 x 100, so that the final check can tell the loaded file
        // from a canvas left alone.
        writer.SetCanvasSize(77, 33);
        ASSERT_EQ(writer.SaveMappingFile(file), 0);
    }
    // As the application's event handler keeps a request that comes early.
    QUORLMapperApp::mappingFileName = file;
    // Name and flag belong together: the flag says that a file is waiting, the name says which.
    // Both are static, so they can be set before there is a window.
    QUORLMapperApp::launchWithMappingFile = true;
    ASSERT_TRUE(editor_.Start({}));
    // The start has taken the request and cleared the flag, so the same file is not opened a
    // second time.
    EXPECT_FALSE(QUORLMapperApp::launchWithMappingFile);
    EXPECT_EQ(editor_.Window().CurrentFileName(), file);
    int width = 0;
    int height = 0;
    editor_.Devices().GetCanvasSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(77, 33));
}
