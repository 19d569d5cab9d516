// The inspector, the selection loop, the canvas commands and the output
// source in the editor as its entry makes it, on an X server of its own
// with emulated controllers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <QUndoStack>

#include "Devices/DeviceListProxies.h"
#include "Devices/OutputManager.h"
#include "Editor/MapEditorInfo.h"
#include "MapperWindow.h"
#include "ModalAnswers.h"
#include "UI/MappingObject.h"
#include "UI/QUORLInspectorController.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLMapEditorView.h"
#include "UI/QUORLPrompt.h"
#include "UI/QUORLDialogCanvasSize.h"
#include "UI/QUORLTestPatternControl.h"
#include "UI/QuorlDialogPreferences.h"
#include "UI/QuorlForceLEDGroupWidget.h"
#include "ZelTest/PrivateNetwork.h"
// Last: Xlib's macros would rename words of the toolkit's headers.
#include "ZelTest/XPointer.h"

namespace {

using MapperTest::MapperWindow;

// Stands in for the person who reads the boxes.
class RecordingPrompt : public QUORLPrompt {
public:
    // Only a reference is kept: the texts land in the fixture's list, where a test can read them
    // although the window owns the prompt.
    explicit RecordingPrompt(QStringList& texts)
        : texts_(texts)
    {
    }
    // Answering with the default button at once keeps a modal box from opening, which would hold
    // up the test with nobody there to close it.
    QMessageBox::StandardButton Question(QWidget*, const QString&, const QString& text, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton byDefault) override
    {
        texts_.append(text);
        return byDefault;
    }

private:
    QStringList& texts_;
};

class InspectorWindowTest : public testing::Test {
protected:
    // The options are static and outlive the window, so they go back to 0 here. Otherwise a test
    // that turned on the centre mode would change what the position fields mean in the next one.
    void TearDown() override
    {
        QUORLProjectOptionsValues::useCenterForPosition_ = 0;
        QUORLProjectOptionsValues::useBilinear_ = 0;
    }
    // The prompt is exchanged before the window is shown, so that no real box can come up in
    // between. The function returns a result instead of asserting, so the caller can stop with
    // ASSERT_TRUE.
    testing::AssertionResult Start(const std::vector<ZelTest::QuorlController::Config>& controllers =
                                       MapperWindow::Controllers())
    {
        auto started = editor_.Start(controllers);
        if (!started) {
            return started;
        }
        editor_.Window().SetPrompt(std::make_unique<RecordingPrompt>(messages_));
        editor_.Window().show();
        QApplication::setActiveWindow(&editor_.Window());
        // The list has a row for each output, not for each controller. The usual three controllers
        // give four rows, because node 13 has two outputs; the set of two used further down gives
        // two.
        const size_t rows = controllers.size() + (controllers.size() == 3 ? 1 : 0);
        // The controllers are found over the network while events run. Going on earlier would let
        // Row come back with an invalid index for a device that is still on its way.
        if (!MapperWindow::ProcessUntil([&] { return Form().treeView->model()->rowCount() == static_cast<int>(rows); })) {
            return testing::AssertionFailure() << "the device list stays short";
        }
        return testing::AssertionSuccess();
    }
    Ui_QUORLMMain& Form() { return *editor_.Window().Form(); }
    DeviceManager& Devices() { return editor_.Devices(); }
    QUORLMapEditorScene& Scene() { return *editor_.Window().MapEditorScene(); }
    QUndoStack& Stack() { return *editor_.Window().UndoStack(); }
    // The shown id is the controller's number followed by two more digits: controller 11 has its
    // first row at 1100. An id that no row has gives an invalid index.
    QPersistentModelIndex Row(int64_t shownId)
    {
        for (int r = 0; r < Devices().deviceModel_->rowCount(); ++r) {
            if (Devices().GetDeviceID(r) == shownId) {
                return QPersistentModelIndex(Devices().deviceModel_->index(r, 0));
            }
        }
        return {};
    }
    // Mapping comes first, as it brings the item to the canvas; size and centre then reach it
    // through the model. All three calls go past the undo stack, so a test can place objects and
    // still count its commands from 0.
    MappingObject* Place(const QPersistentModelIndex& row, float width, float height, CenterPosition centre)
    {
        Devices().SetDeviceMappedState(row, true);
        Devices().SetObjectMapSize(row, width, height);
        Devices().SetObjectPosition(row, centre);
        return Scene().Controller().GetItem(Devices().GetUniqueID(row));
    }
    CenterPosition Centre(const QPersistentModelIndex& row)
    {
        CenterPosition centre;
        Devices().GetObjectPosition(row, centre);
        return centre;
    }
    // The device-list proxy row of the device-model row.
    QModelIndex ListRow(const QPersistentModelIndex& row)
    {
        // The views number their rows by their own proxies, so a device-model row has to be
        // translated before a selection model is asked about it.
        return Devices().deviceListProxy_->mapFromSource(row);
    }
    bool ListSelects(const QPersistentModelIndex& row)
    {
        return Form().treeView->selectionModel()->isRowSelected(ListRow(row).row(), QModelIndex());
    }
    bool MappedListSelects(const QPersistentModelIndex& row)
    {
        const QModelIndex shown = Devices().mappedObjectProxy_->mapFromSource(row);
        // A device that the mapped list does not hold has no index there and counts as not
        // selected.
        return shown.isValid() && Form().mappedTreeView->selectionModel()->isRowSelected(shown.row(), QModelIndex());
    }

    MapperWindow editor_;
    // The texts of the boxes the window has asked so far, in order.
    QStringList messages_;
};

} // namespace

TEST_F(InspectorWindowTest, ACentreAtAHalfShowsItsSuffixAndATypedValueKeepsTheHalf)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    Ui_QUORLMMain& ui = Form();
    const QPersistentModelIndex strip = Row(1100);
    MappingObject* item = Place(strip, 4, 1, CenterPosition(12.5F, 20));
    ASSERT_NE(item, nullptr);
    // The action is a toggle. It starts from the first-cell mode that TearDown leaves, so one
    // trigger turns the centre mode on and the second, below, turns it off.
    ui.actionUse_device_center_as_position->trigger();
    EXPECT_EQ(QUORLProjectOptionsValues::useCenterForPosition_, 1);
    item->setSelected(true);
    // The events run once, so that whatever the selection has queued is done before the fields are
    // read.
    QApplication::processEvents();
    EXPECT_EQ(ui.devTemplProperties->currentIndex(), 1) << "the device page";
    EXPECT_EQ(ui.mappinProperties->currentIndex(), 1) << "the mapping page";
    EXPECT_EQ(ui.labelDevSize->text(), "4 x 1");
    EXPECT_EQ(ui.spinBoxX->value(), 12);
    // The box holds whole numbers only, so 12.5 is split into the value 12 and the suffix.
    EXPECT_EQ(ui.spinBoxX->suffix(), ".5");
    EXPECT_EQ(ui.spinBoxY->suffix(), "");
    EXPECT_EQ(ui.spinBoxWidth->value(), 4);
    EXPECT_FALSE(ui.labelPreview->pixmap(Qt::ReturnByValue).isNull()) << "the preview shows the device";

    // The new value goes through the same signal as typing does. The shown half is added again, 14
    // + 0.5, and the change becomes one command.
    ui.spinBoxX->setValue(14);
    EXPECT_FLOAT_EQ(Centre(strip).x, 14.5F) << "the typed 14 keeps the shown half";
    EXPECT_EQ(Stack().count(), 1);

    // This change comes from the model, not from the field, and the field must follow it.
    Devices().SetObjectPosition(strip, CenterPosition(12.25F, 20));
    EXPECT_EQ(ui.spinBoxX->value(), 12);
    EXPECT_EQ(ui.spinBoxX->suffix(), ".5") << "a quarter shows the half too";

    // In first-cell mode the suffix goes and the value is the cell's.
    ui.actionUse_device_center_as_position->trigger();
    EXPECT_EQ(ui.spinBoxX->suffix(), "");
    FirstCellPosition cell;
    // The type of the second argument picks the reading: a FirstCellPosition gets the first cell,
    // where Centre above gets the centre of the same object.
    Devices().GetObjectPosition(strip, cell);
    EXPECT_EQ(ui.spinBoxX->value(), cell.x);
    EXPECT_FLOAT_EQ(editor_.Window().Inspector()->getXValue(), static_cast<float>(cell.x));
}

TEST_F(InspectorWindowTest, TypingAWidthMakesOneEntryPerValueAndTwoObjectsClearTheFields)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    Ui_QUORLMMain& ui = Form();
    const QPersistentModelIndex first = Row(1100);
    const QPersistentModelIndex second = Row(1200);
    MappingObject* one = Place(first, 4, 1, CenterPosition(10, 10));
    MappingObject* two = Place(second, 2, 2, CenterPosition(40, 10));
    one->setSelected(true);
    QApplication::processEvents();
    ui.spinBoxWidth->setFocus();
    // With the old text selected, the first key replaces it; otherwise the digits would be added
    // to the 4 already there.
    ui.spinBoxWidth->selectAll();
    QTest::keyClicks(ui.spinBoxWidth, "120");
    EXPECT_EQ(ui.spinBoxWidth->value(), 120);
    EXPECT_GE(Stack().count(), 1);
    // Each key changes the value, which gives up to three commands. The test leaves open whether
    // some of them are joined, but allows no more than one for each value.
    EXPECT_LE(Stack().count(), 3) << "1, 12 and 120: one entry each";
    float width = 0;
    float height = 0;
    Devices().GetObjectMapSize(first, width, height);
    EXPECT_FLOAT_EQ(width, 120);

    // Moving one of two selected objects leaves the fields alone.
    two->setSelected(true);
    QApplication::processEvents();
    EXPECT_TRUE(editor_.Window().Inspector()->IsMultiSelection());
    EXPECT_TRUE(ui.spinBoxX->cleanText().isEmpty());
    EXPECT_TRUE(ui.spinBoxWidth->cleanText().isEmpty());
    EXPECT_FALSE(ui.devTemplProperties->isEnabled());
    // A model change of one selected object reaches the inspector too. If it took the path for a
    // single object, the X box would show a number that holds for only one of the two.
    Devices().SetObjectPosition(first, CenterPosition(70, 30));
    EXPECT_TRUE(ui.spinBoxX->cleanText().isEmpty());
}

TEST_F(InspectorWindowTest, ANinetySixPixelOutputOffersItsDivisorsAndOnlyTheDivisorClearsTheHistory)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    using ZelTest::QuorlController;
    ASSERT_TRUE(Start({QuorlController::Node("127.0.0.2", 11, {{1, 96}}), QuorlController::Node("127.0.0.3", 12, {{2, 2}})}));
    Ui_QUORLMMain& ui = Form();
    const QPersistentModelIndex tall = Row(1100);
    // The device is not mapped and so has no canvas item; the list is the only place to select it.
    Form().treeView->selectionModel()->select(ListRow(tall),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    EXPECT_EQ(ui.devTemplProperties->currentIndex(), 1);
    EXPECT_EQ(ui.mappinProperties->currentIndex(), 0) << "an unmapped device has no mapping page";
    EXPECT_EQ(ui.labelDevSize->text(), "1 x 96");
    QStringList offered;
    for (int i = 0; i < ui.boxDeviceDivisor->count(); ++i) {
        offered << ui.boxDeviceDivisor->itemText(i);
    }
    // 96 can also be divided by 48 and by 96, but the box ends at 32, which leaves segments of 3
    // pixels.
    EXPECT_EQ(offered, QStringList({"1", "2", "3", "4", "6", "8", "12", "16", "24", "32"}));
    EXPECT_FALSE(ui.boxDeviceDivisor->isHidden());
    EXPECT_EQ(ui.boxDeviceDivisor->currentData().toInt(), 1);

    // An empty command serves as a marker: it changes nothing, and its disappearance shows that
    // the history was cleared.
    Stack().push(new QUndoCommand(QStringLiteral("before")));
    ui.boxDeviceDirection->setCurrentIndex(1);
    EXPECT_EQ(Stack().count(), 1) << "the direction keeps the history";
    // The entry is looked up by its data, so the test does not depend on where 2 stands in the
    // list. It gives two segments of 48 pixels.
    ui.boxDeviceDivisor->setCurrentIndex(ui.boxDeviceDivisor->findData(2));
    EXPECT_EQ(Stack().count(), 0) << "the divisor clears it";
    EXPECT_EQ(Devices().GetNumberOfSegments(tall), 2);
}

TEST_F(InspectorWindowTest, TheFieldsKeepDeleteAndBackspaceWhileUndoActs)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    Ui_QUORLMMain& ui = Form();
    const QPersistentModelIndex strip = Row(1100);
    MappingObject* item = Place(strip, 4, 1, CenterPosition(30, 30));
    item->setSelected(true);
    QApplication::processEvents();
    // The rotation puts one command on the stack, so that the Ctrl+Z at the end has something to
    // undo.
    ui.actionRotate_Right_90->trigger();
    ASSERT_EQ(Stack().count(), 1);
    // A widget gets the keyboard focus only in the active window, and the X server makes the
    // window active in its own time, so both are waited for.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return QApplication::activeWindow() == &editor_.Window(); }));
    ui.spinBoxX->setFocus();
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return ui.spinBoxX->hasFocus(); }));
    const QString before = ui.spinBoxX->text();
    // The cursor has to stand behind the last digit, or Backspace would find nothing to remove.
    QTest::keyClick(ui.spinBoxX, Qt::Key_End);
    QTest::keyClick(ui.spinBoxX, Qt::Key_Backspace);
    EXPECT_NE(ui.spinBoxX->text(), before) << "Backspace edits the field";
    EXPECT_TRUE(Devices().GetDeviceMappedState(strip)) << "and deletes no object";
    EXPECT_NE(Scene().Controller().GetItem(Devices().GetUniqueID(strip)), nullptr);
    // The index is read only now because the edit may have pushed a command of its own. Undo
    // lowers the index and leaves the count as it is, so the count would not show it.
    const int index = Stack().index();
    QTest::keyClick(ui.spinBoxX, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Stack().index(), index - 1) << "Ctrl+Z undoes while the field has the focus";
}

TEST_F(InspectorWindowTest, ANodeShowsItsGroupEditorsAndTheSameLayoutRefreshesThem)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    Ui_QUORLMMain& ui = Form();
    // The node tree is filled apart from the device list that Start waits for. Only one of the
    // three controllers appears in it.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return ui.connectedNodesTree->topLevelItemCount() == 1; }));
    MappingObject* item = Place(Row(1100), 4, 1, CenterPosition(30, 30));
    item->setSelected(true);
    QApplication::processEvents();
    ASSERT_TRUE(ListSelects(Row(1100)));

    ui.connectedNodesTree->topLevelItem(0)->setSelected(true);
    QApplication::processEvents();
    EXPECT_EQ(ui.objectInspectorPannel->currentIndex(), 1);
    EXPECT_EQ(ui.objectInspectorPannelScrollAreaContents->maximumWidth(), 980);
    EXPECT_TRUE(Scene().selectedItems().isEmpty()) << "the node clears the canvas";
    EXPECT_FALSE(ListSelects(Row(1100))) << "and the lists";
    const QList<QuorlForceLEDGroupWidget*> editors = editor_.Window().Inspector()->GroupEditors();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_EQ(editors.front()->getNumberOfOutputs(), 2U);
    EXPECT_EQ(editors.front()->LengthBox(0)->value(), 3);

    // The same node again: the editors are refreshed, not rebuilt.
    ui.connectedNodesTree->clearSelection();
    // The selection was cleared first, since selecting an item that is already selected sends no
    // signal and would not refresh anything.
    ui.connectedNodesTree->topLevelItem(0)->setSelected(true);
    QApplication::processEvents();
    // The lists hold pointers, so equality means the very same widgets. Rebuilt editors would lose
    // the focus and a half-typed value.
    EXPECT_EQ(editor_.Window().Inspector()->GroupEditors(), editors);

    // An edit in a group editor becomes the node's command.
    editors.front()->LengthBox(1)->setValue(5);
    // The edit goes over the undo stack and from there to the device manager, where output 1 of
    // node 13 has the new length.
    ASSERT_GE(Stack().count(), 1);
    EXPECT_EQ(Devices().GetQuorlForceNodeOutputLength(13, 1), 5U);
}

TEST_F(InspectorWindowTest, ACanvasPickReachesBothListsOnceAndAListGestureGoesInRowOrder)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    const QPersistentModelIndex strip = Row(1100);
    MappingObject* item = Place(strip, 4, 1, CenterPosition(30, 30));
    // In the recorded signal, argument 1 tells whether the row was selected and argument 2 is its
    // index.
    QSignalSpy changes(Devices().deviceModel_, &DeviceModel::deviceChangeSelection);
    item->setSelected(true);
    QApplication::processEvents();
    // The pick goes from the canvas through the device manager to both lists. Their own selection
    // signals must not report it back, or the spy would count more than one.
    ASSERT_EQ(changes.count(), 1) << "no echo back to the device manager";
    EXPECT_TRUE(changes.at(0).at(1).toBool());
    EXPECT_TRUE(ListSelects(strip));
    EXPECT_TRUE(MappedListSelects(strip));

    item->setSelected(false);
    QApplication::processEvents();
    // The deselection was reported as well; the spy is emptied so that the next count holds the
    // gesture alone.
    changes.clear();
    // Three rows in one gesture: selected ones in ascending row order,
    // then the deselected ones.
    QItemSelection three;
    std::vector<int> rows;
    for (int r = 0; r < 3; ++r) {
        const QModelIndex shown = Form().treeView->model()->index(r, 0);
        three.select(shown, shown);
        // The expected order is that of the device model, which the list may show differently, so
        // the rows are translated here and sorted below.
        rows.push_back(Devices().deviceListProxy_->mapToSource(shown).row());
    }
    // One call with all three rows gives one selection change, as a single gesture would; three
    // calls would fix the order from outside.
    Form().treeView->selectionModel()->select(three, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(changes.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(changes.at(i).at(2).value<QModelIndex>().row(), rows[static_cast<size_t>(i)]);
        EXPECT_TRUE(changes.at(i).at(1).toBool());
    }
    changes.clear();
    const QModelIndex last = Form().treeView->model()->index(3, 0);
    Form().treeView->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    // One newly selected row and three deselected ones. The selected one comes first, so entries 1
    // to 3 match rows[0] to rows[2].
    ASSERT_EQ(changes.count(), 4);
    EXPECT_TRUE(changes.at(0).at(1).toBool());
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(changes.at(i).at(1).toBool());
        EXPECT_EQ(changes.at(i).at(2).value<QModelIndex>().row(), rows[static_cast<size_t>(i - 1)]);
    }
}

TEST_F(InspectorWindowTest, AClickOnEmptyCanvasUnselectsListDevicesThatAreNotMapped)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    const QPersistentModelIndex loose = Row(1200);
    Form().treeView->selectionModel()->select(ListRow(loose),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    ASSERT_TRUE(ListSelects(loose));
    QWidget* viewport = Form().mappingEditorView->viewport();
    // Nothing has been placed, so any point of the canvas is empty. No canvas item was selected
    // either, which means the click has to clear the list itself and cannot rely on a change in
    // the scene's selection.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_FALSE(ListSelects(loose));
}

TEST_F(InspectorWindowTest, CropWithNothingSelectedCropsToAllWithoutAStepOrAReload)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    Place(Row(1100), 10, 2, CenterPosition(20, 30));
    Place(Row(1200), 4, 4, CenterPosition(60, 50));
    QPixmap* pattern = editor_.Window().TestPatternControl()->CurrentPattern();
    // The boxes reach from 15 to 62 across, 20 - 5 and 60 + 2, and from 29 to 52 down, 30 - 1 and
    // 50 + 2. That makes the canvas 47 x 23.
    Form().actionCrop_Canvas->trigger();
    EXPECT_EQ(Scene().selectedItems().size(), 2) << "all were selected";
    int width = 0;
    int height = 0;
    Devices().GetCanvasSize(width, height);
    EXPECT_EQ(width, 47);
    EXPECT_EQ(height, 23);
    EXPECT_EQ(Stack().count(), 0);
    // The pointer taken before the crop is compared, so even an equal picture loaded anew would be
    // noticed.
    EXPECT_EQ(editor_.Window().TestPatternControl()->CurrentPattern(), pattern) << "the picture is not reloaded";
}

TEST_F(InspectorWindowTest, TheZoomTakesTypedPercentagesAndStepsAndRefusesTheRest)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    QComboBox* zoom = editor_.Window().ZoomCombo();
    MapEditorInfo& info = *Scene().Info();
    // The text is typed key by key and confirmed with Return, since only typing goes through the
    // box's own checks of the input.
    const auto type = [&](const char* text) {
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), text);
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
    };
    type("16%");
    // A typed percentage ends a ten-thousandth above its plain value: 0.16 x 1.0001 = 0.160016,
    // and 2.5 x 1.0001 = 2.50025.
    EXPECT_NEAR(info.GetZoomFactor(), 0.16001600, 1e-8);
    EXPECT_EQ(zoom->currentText(), "16%");
    type("250");
    EXPECT_NEAR(info.GetZoomFactor(), 2.50025, 1e-6);
    EXPECT_EQ(zoom->currentText(), "250%");
    // A refused text must leave the factor alone and also give way to the last valid one in the
    // box.
    for (const char* refused : {"0", "-5", "abc"}) {
        type(refused);
        EXPECT_NEAR(info.GetZoomFactor(), 2.50025, 1e-6) << refused;
        EXPECT_EQ(zoom->currentText(), "250%") << refused;
    }
    type("100");
    // Typing 100 would leave the factor a little above 1, so it is set to exactly 1 before the
    // steps. Two steps of 1.15 make 1.3225, shown as 132%.
    info.SetZoomFactor(1.0);
    Form().actionZoom_In->trigger();
    Form().actionZoom_In->trigger();
    EXPECT_NEAR(info.GetZoomFactor(), 1.3225, 1e-6);
    EXPECT_EQ(zoom->currentText(), "132%");
}

TEST_F(InspectorWindowTest, TheStreamingPermissionMovesTheOutputSource)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The player is a second server in the same process, with an address of its own. The short
    // discovery interval lets it and the editor find each other quickly.
    Quorl::QuorlServer player;
    Quorl::QuorlSettings settings;
    settings.name = "Pravion";
    settings.address = "127.0.0.5";
    settings.discoveryTargets = {"127.0.0.1"};
    settings.discoveryIntervalMs = 50;
    settings.peerTimeoutMs = 600;
    ASSERT_TRUE(player.Init(settings));
    ASSERT_TRUE(Start());
    // Both sides must know each other before a state is sent; with only one of them ready, the
    // message could find nobody to take it.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return Devices().GetServerNumber() == 1 && player.Pool().getNumServers() >= 1; }));
    OutputManager& output = *Devices().outputManager_;
    QToolButton* button = editor_.Window().OutputSourceButton();
    EXPECT_EQ(output.GetOutputMode(), kOutputNone);

    // Handed the streaming while sending nothing: the test pattern, silently.
    ASSERT_EQ(player.Pool().sendStreamingState(player, 0, 1), 1);
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return output.GetOutputMode() == kOutputTestPattern; }));
    EXPECT_EQ(button->defaultAction(), Form().actionSourceTest_Pattern);
    EXPECT_TRUE(messages_.isEmpty());

    // The player takes it: the box, then the player's source.
    ASSERT_EQ(player.Pool().sendStreamingState(player, 0, 0), 1);
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return output.GetOutputMode() == kOutputPlayer; }));
    EXPECT_EQ(messages_, QStringList({"Cannot send image to led device because another led server is running"}));
    EXPECT_EQ(button->defaultAction(), Form().ActionSourcePravionOrOrvelle);

    // The same state again is only stored.
    Form().actionSourceScreen_Grabber->trigger();
    ASSERT_EQ(player.Pool().sendStreamingState(player, 0, 0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return !Devices().Server()->IsStreaming(); }));
    // The condition is never true, so events run for the full 2500 ms. That something does not
    // happen can only be shown by giving it time.
    MapperWindow::ProcessUntil([] { return false; }, std::chrono::milliseconds(2500));
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_EQ(output.GetOutputMode(), kOutputScreenGrabber);
    Form().actionSourceNone->trigger();
    player.Shutdown();
}

TEST_F(InspectorWindowTest, PreferencesStoreTheTwoOptionsOnOKOnlyAndTheCentreModeFollows)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    Ui_QUORLMMain& ui = Form();
    // The values are captured by copy, because the returned handler runs inside the modal dialog,
    // long after this call has ended. The handler returns nothing, which ASSERT_NE needs.
    const auto answer = [](bool bilinear, bool centre, bool ok) {
        return [=](QWidget* modal) {
            auto* dialog = dynamic_cast<QuorlDialogPreferences*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            dialog->BilinearBox()->setChecked(bilinear);
            dialog->CentreBox()->setChecked(centre);
            if (ok) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        };
    };
    // Both boxes are ticked before Cancel, so an option stored at the click instead of at OK would
    // show up here.
    MapperTest::Trigger(ui.actionPreferences, {answer(true, true, false)});
    EXPECT_EQ(QUORLProjectOptionsValues::useBilinear_, 0) << "Cancel stores nothing";
    EXPECT_EQ(QUORLProjectOptionsValues::useCenterForPosition_, 0);
    EXPECT_FALSE(ui.actionUse_device_center_as_position->isChecked());

    MapperTest::Trigger(ui.actionPreferences, {answer(true, true, true)});
    EXPECT_EQ(QUORLProjectOptionsValues::useBilinear_, 1);
    EXPECT_EQ(QUORLProjectOptionsValues::useCenterForPosition_, 1);
    EXPECT_TRUE(ui.actionUse_device_center_as_position->isChecked());
    // The stored option also has to reach the mapping in use, not just the next start.
    EXPECT_EQ(Devices().Server()->GetMapping().bilinear, 1) << "the mapping filters bilinearly";

    // Shown again, the dialog starts from the stored options.
    bool shownBilinear = false;
    // The local variable may be captured by reference, since the handler runs while Trigger does.
    // The dialog is left with reject so that looking changes nothing.
    MapperTest::Trigger(ui.actionPreferences, {[&](QWidget* modal) {
                            auto* dialog = dynamic_cast<QuorlDialogPreferences*>(modal);
                            ASSERT_NE(dialog, nullptr);
                            shownBilinear = dialog->BilinearBox()->isChecked();
                            dialog->reject();
                        }});
    EXPECT_TRUE(shownBilinear);
}

TEST_F(InspectorWindowTest, ACanvasOfNoWidthIsMadeOnePixelWide)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    MapperTest::Trigger(Form().actionCanvas_Size, {[](QWidget* modal) {
                            auto* dialog = dynamic_cast<QUORLDialogCanvasSize*>(modal);
                            ASSERT_NE(dialog, nullptr);
                            dialog->Form().spinBoxWidth->setValue(0);
                            dialog->Form().spinBoxHeight->setValue(40);
                            // The button is clicked rather than the dialog accepted, so the path
                            // from the button box is covered too.
                            dialog->Form().buttonBox->button(QDialogButtonBox::Ok)->click();
                        }});
    int width = 0;
    int height = 0;
    Devices().GetCanvasSize(width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 40);
    // The size is read through this pointer on the next line, so the test has to stop here if
    // there is no picture.
    ASSERT_NE(editor_.Window().TestPatternControl()->CurrentPattern(), nullptr);
    EXPECT_EQ(editor_.Window().TestPatternControl()->CurrentPattern()->size(), QSize(1, 40))
        << "the test picture follows the canvas";
}

TEST_F(InspectorWindowTest, DuringARubberBandTheListsWaitAndEndWithTheCanvasSelection)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    // The pointer events come from the X server and go to whatever is on the screen at that point,
    // so the window has to be exposed before the first one.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] {
        return editor_.Window().isVisible() && editor_.Window().windowHandle()->isExposed();
    }));
    const QPersistentModelIndex first = Row(1100);
    const QPersistentModelIndex second = Row(1200);
    const QPersistentModelIndex outside = Row(1300);
    Place(first, 10, 2, CenterPosition(30, 30));
    Place(second, 4, 4, CenterPosition(50, 40));
    Place(outside, 4, 1, CenterPosition(90, 90));
    // The outside one was chosen in the list before.
    Form().treeView->selectionModel()->select(ListRow(outside),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    QUORLMapEditorView* view = Form().mappingEditorView;
    // Scene points are turned into viewport points and then into screen points, as the X server
    // knows only the last.
    const auto screen = [&](QPointF scene) { return view->viewport()->mapToGlobal(view->mapFromScene(scene)); };
    // The condition never holds, so this handles events for 120 ms. The server's events arrive in
    // their own time and would otherwise still be waiting when the next step is made.
    const auto settle = [] { MapperWindow::ProcessUntil([] { return false; }, std::chrono::milliseconds(120)); };
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    // The band runs from 15, 20 to 65, 55 in the scene. It holds the first box, 25 to 35 by 29 to
    // 31, and the second, 48 to 52 by 38 to 42, while the outside one begins at 88.
    const QPoint from = screen({15, 20});
    const QPoint to = screen({65, 55});
    pointer.MoveTo(from.x(), from.y());
    settle();
    pointer.Button(1, true);
    settle();
    // The way is cut into eight moves, the last of which lands exactly on the end point. The
    // button stays down throughout, so the selection changes while the band grows.
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (to - from) * step / 8;
        pointer.MoveTo(at.x(), at.y());
        settle();
    }
    EXPECT_EQ(Scene().selectedItems().size(), 2) << "the band holds both";
    // This has to be read before the release below, since the lists are brought up to date at that
    // moment.
    EXPECT_FALSE(ListSelects(first)) << "the list waits for the end of the band";
    pointer.Button(1, false);
    settle();
    EXPECT_TRUE(ListSelects(first));
    EXPECT_TRUE(ListSelects(second));
    // It was selected before the drag, so merely adding the band's objects to the lists would
    // leave it selected.
    EXPECT_FALSE(ListSelects(outside)) << "the lists hold exactly the canvas selection";
    EXPECT_TRUE(MappedListSelects(first));
    EXPECT_TRUE(MappedListSelects(second));
    EXPECT_EQ(QApplication::focusWidget(), view) << "the focus ends on the canvas";
}
