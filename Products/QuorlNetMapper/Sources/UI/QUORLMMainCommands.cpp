// The main window's commands on the canvas, the inspector's fields, the
// output source and the test pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoStack>

#include "Devices/DeviceListProxies.h"
#include "Devices/DeviceManager.h"
#include "Editor/MapEditorInfo.h"
#include "File/ZelQtFileDialog.h"
#include "UI/GeometryCommands.h"
#include "UI/MappingCommands.h"
#include "UI/PreviewWindow.h"
#include "UI/QUORLDialogCanvasSize.h"
#include "UI/QUORLInspectorController.h"
#include "UI/QUORLMMain.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLMapEditorView.h"
#include "UI/QUORLPrompt.h"
#include "UI/QUORLTestPatternControl.h"
#include "UI/QuorlDialogPreferences.h"

namespace {

// The context string must equal the class name under which the translation catalogue holds these
// texts. If no translation is found, Qt returns the source text itself, so a wrong context shows
// only as untranslated wording.
QString Translated(const char* text)
{
    return QCoreApplication::translate("QUORLMMain", text);
}

// A typed percentage to a zoom factor: the single-precision literal widened.
constexpr double kPercentToFactor = static_cast<double>(0.010001F);
// The smallest preset; a typed factor below it is refused.
constexpr double kSmallestZoom = static_cast<double>(0.01F);

} // namespace

// Needs the form, zoom combo, inspector, test patterns, preview and scene to exist already, and
// both trees to have their models, because a view's selection model exists only once its model is
// set. Giving a tree another model later creates a new selection model, and the selection
// connections made here would not follow it. The SIGNAL and SLOT texts are matched at run time, so
// a renamed slot or a changed parameter still compiles and only logs a warning.
void QUORLMMain::ConnectInspectorAndOutput()
{
    Ui_QUORLMMain& ui = *ui_;
    connect(ui.actionCrop_Canvas, SIGNAL(triggered()), this, SLOT(ActionCropCanvasToSelectedDevices()));
    connect(ui.actionZoom_In, SIGNAL(triggered()), this, SLOT(ActionZoomIn()));
    connect(ui.actionZoom_Out, SIGNAL(triggered()), this, SLOT(ActionZoomOut()));
    connect(ui.actionDisplay_Pixel_Grid, SIGNAL(triggered()), this, SLOT(ActionDisplayPixelGrid()));
    connect(ui.actionAttach_to_grid, SIGNAL(triggered()), this, SLOT(ActionAttachToPixelGrid()));
    connect(ui.actionUse_device_center_as_position, SIGNAL(triggered(bool)), this,
            SLOT(ActionUseDeviceCenterAsPosition(bool)));
    connect(ui.actionPreferences, SIGNAL(triggered()), this, SLOT(ActionPreferences()));
    connect(ui.actionSourceNone, SIGNAL(triggered()), this, SLOT(ActionSourceNone()));
    connect(ui.actionSourceTest_Pattern, SIGNAL(triggered()), this, SLOT(ActionSourceTestPattern()));
    connect(ui.actionSourceScreen_Grabber, SIGNAL(triggered()), this, SLOT(ActionSourceScreenGrabber()));
    connect(ui.actionChoose_Test_Image, SIGNAL(triggered()), this, SLOT(ActionChooseTestImage()));
    connect(ui.actionChoose_Test_Image_Dir, SIGNAL(triggered()), this, SLOT(ActionChooseTestImageDirectory()));
    // activated comes only from the user's choice, not from setEditText, so UpdateZoomWidgets can
    // rewrite the text without calling ActionOnZoomCombo again.
    connect(zoomCombo_, SIGNAL(activated(QString)), this, SLOT(ActionOnZoomCombo(QString)));
    connect(ui.mappingEditorView, SIGNAL(updateZoomWidgets()), this, SLOT(UpdateZoomWidgets()));
    connect(ui.mappingEditorView->NextImageButton(), SIGNAL(clicked()), this, SLOT(ActionNextTestImage()));
    connect(ui.mappingEditorView->PreviousImageButton(), SIGNAL(clicked()), this, SLOT(ActionPreviousTestImage()));

    // valueChanged also fires when code sets a new value. Whatever fills these fields from the
    // selection has to block their signals, or showing an object would itself push an undo step.
    connect(ui.spinBoxX, SIGNAL(valueChanged(int)), this, SLOT(SpinBoxPosXChanged()));
    connect(ui.spinBoxY, SIGNAL(valueChanged(int)), this, SLOT(SpinBoxPosYChanged()));
    connect(ui.spinBoxHeight, SIGNAL(valueChanged(int)), this, SLOT(SpinBoxSizeChanged()));
    connect(ui.spinBoxWidth, SIGNAL(valueChanged(int)), this, SLOT(SpinBoxSizeChanged()));
    connect(ui.spinBoxRotation, SIGNAL(valueChanged(double)), this, SLOT(SpinBoxRotationChanged()));
    connect(ui.checkBoxHFlip, SIGNAL(stateChanged(int)), this, SLOT(CheckBoxHFlipChanged(int)));
    connect(ui.checkBoxVFlip, SIGNAL(stateChanged(int)), this, SLOT(CheckBoxVFlipChanged(int)));
    connect(ui.spinBoxInterspaceH, SIGNAL(valueChanged(int)), this, SLOT(SpinBoxInterspaceChanged()));
    connect(ui.spinBoxInterspaceV, SIGNAL(valueChanged(int)), this, SLOT(SpinBoxInterspaceChanged()));
    connect(ui.boxDeviceDivisor, SIGNAL(currentIndexChanged(int)), this, SLOT(BoxDeviceDivisorChanged(int)));
    connect(ui.boxDeviceDirection, SIGNAL(currentIndexChanged(int)), this, SLOT(BoxDeviceDirectionChanged(int)));
    QUORLInspectorController* inspector = inspector_.get();
    connect(inspector, SIGNAL(notifyQuorlForceNodeGroupProtocolChanaged(unsigned int, unsigned int)), this,
            SLOT(QuorlForceNodeGroupProtocolChanaged(unsigned int, unsigned int)));
    connect(inspector, SIGNAL(notifyGroupLEDComponentOrderChanged(unsigned int, const std::string&)), this,
            SLOT(QuorlForceNodeGroupLEDComponentOrderChanaged(unsigned int, const std::string&)));
    connect(inspector,
            SIGNAL(notifyQuorlForceNodeOutputLengthChanged(unsigned int, unsigned int, unsigned int, unsigned int)),
            this, SLOT(QuorlForceNodeOutputLengthChanged(unsigned int, unsigned int, unsigned int, unsigned int)));

    DeviceModel* model = devices_->deviceModel_;
    connect(model, SIGNAL(deviceChangeFlip(qint64, int, bool)), inspector,
            SLOT(UpdateInspectorFlipState(qint64, int, bool)));
    connect(model, SIGNAL(changeFilteringMode(int)), this, SLOT(UpdateFilterMode(int)));
    connect(model, SIGNAL(allowStreamingStateChange(int, bool)), this, SLOT(UpdateAllowStreamingState(int, bool)));
    // A new test picture travels in two hops: the test pattern control hands it to the scene, and
    // the scene's own signal then brings it to TestPatternImageChanged, which feeds the preview
    // and the output.
    connect(testPattern_.get(), SIGNAL(testPatternChange(QPixmap*)), mapEditorScene_,
            SLOT(SetTestPatternImage(QPixmap*)));
    connect(mapEditorScene_, SIGNAL(testPatternImageChange(QPixmap*)), this, SLOT(TestPatternImageChanged(QPixmap*)));

    // Selection.
    connect(mapEditorScene_, SIGNAL(RectangleSelectionEvent(int, unsigned, QModelIndex)), this,
            SLOT(UpdateModelSelection(int, unsigned, QModelIndex)));
    connect(mapEditorScene_, SIGNAL(sceneClick()), this, SLOT(UnselectUnmappedObjects()));
    connect(ui.mappingEditorView, SIGNAL(syncDeviceListSelectionWithScene()), this,
            SLOT(SyncDeviceListSelectionWithScene()));
    connect(model, SIGNAL(deviceChangeSelection(qint64, bool, QModelIndex)), this,
            SLOT(UpdateDeviceListSelection(qint64, bool, QModelIndex)));
    connect(model, SIGNAL(deviceClearSelection()), this, SLOT(ClearAllSelection()));
    connect(model, SIGNAL(deviceListChangeSelection(QList<qint64>, bool, QList<QModelIndex>)), this,
            SLOT(UpdateDeviceListSelection(QList<qint64>, bool, QList<QModelIndex>)));
    connect(ui.treeView->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)), this,
            SLOT(UpdateModlSelectionFromDeviceList(QItemSelection, QItemSelection)));
    connect(ui.mappedTreeView->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)), this,
            SLOT(UpdateModlSelectionFromMappedObjectList(QItemSelection, QItemSelection)));
    connect(ui.treeView, SIGNAL(clicked(QModelIndex)), this, SLOT(DeviceListTreeMouseReleaseEvent()));
    connect(ui.mappedTreeView, SIGNAL(clicked(QModelIndex)), this, SLOT(DeviceListMappedTreeMouseReleaseEvent()));
    connect(ui.connectedNodesTree, SIGNAL(quorlForceNodeSelected(QuorlForceNode)), this,
            SLOT(QuorlForceNodeSelected(QuorlForceNode)));
    connect(ui.connectedNodesTree, SIGNAL(updateSelectedQuorlForceNodeProperties(QuorlForceNode)), this,
            SLOT(UpdateSelectedQuorlForceNodeProperties(QuorlForceNode)));
}

// The device manager takes the size first, since TestPatternImageChanged asks it for the canvas
// size whenever a picture arrives. The picture is reloaded before CurrentPattern is read, so the
// preview gets the reloaded one. Without a current pattern the preview keeps its background and is
// only redrawn.
void QUORLMMain::UpdateCanvasSize(int width, int height)
{
    devices_->SetCanvasSize(width, height);
    mapEditorScene_->SetCanvasSize(width, height);
    ui_->mappingEditorView->UpdateViewRect();
    testPattern_->ReloadCurrentTestPattern();
    if (QPixmap* pattern = testPattern_->CurrentPattern()) {
        preview_->setBackroundImage(pattern, width, height);
    }
    preview_->UpdatePreview();
}

void QUORLMMain::ActionCanvasSize()
{
    QUORLDialogCanvasSize dialog(this);
    // Starting values in case GetCanvasSize leaves them untouched; the dialog then opens with a
    // size of 1 x 1 rather than with undefined numbers.
    int width = 1;
    int height = 1;
    devices_->GetCanvasSize(width, height);
    dialog.SetDiplaySize(width, height);
    if (dialog.exec() == QDialog::Accepted) {
        // A zero side would make an empty picture and a bitmap of no width.
        UpdateCanvasSize(std::max(1, dialog.getWidth()), std::max(1, dialog.getHeight()));
    }
}

void QUORLMMain::ActionCropCanvasToSelectedDevices()
{
    if (devices_ == nullptr) {
        return;
    }
    QList<QPersistentModelIndex> objects = SelectedObjects();
    // With nothing selected the crop means the whole mapping: everything is selected on the canvas
    // and the selection is read again. This relies on SelectAll having taken effect by the time it
    // returns, and the objects are not deselected afterwards.
    if (objects.isEmpty()) {
        if (mapEditorInfo_) {
            mapEditorScene_->SelectAll();
        }
        objects = SelectedObjects();
        // Still empty after selecting everything, so there is nothing to crop to and the canvas
        // keeps its size.
        if (objects.isEmpty()) {
            return;
        }
    }
    devices_->CropCanvasSize(objects);
    int width = 1;
    int height = 1;
    // The crop works out the new size inside the device manager, so it is read back from there
    // before the scene, the view and the preview are brought to it.
    devices_->GetCanvasSize(width, height);
    mapEditorScene_->SetCanvasSize(width, height);
    ui_->mappingEditorView->UpdateViewRect();
    preview_->setBackroundImage(testPattern_->CurrentPattern(), width, height);
    preview_->UpdatePreview();
}

void QUORLMMain::UpdateZoomWidgets()
{
    if (mapEditorInfo_ && zoomCombo_ != nullptr) {
        // The cast cuts off the fraction instead of rounding. A factor stored as exactly 0.29
        // gives 28.999... after the multiplication and would show as 28%; the small excess in
        // kPercentToFactor keeps typed values clear of this, as 29 becomes about 0.290029 and
        // shows as 29%.
        zoomCombo_->setEditText(QStringLiteral("%1%").arg(static_cast<int>(mapEditorInfo_->GetZoomFactor() * 100.0)));
    }
}

void QUORLMMain::ActionZoomIn()
{
    if (mapEditorInfo_) {
        // The factor has to change before the combo's text is taken from it and before the view
        // redraws with it.
        mapEditorInfo_->ZoomIn();
        UpdateZoomWidgets();
        ui_->mappingEditorView->Refresh();
    }
}

void QUORLMMain::ActionZoomOut()
{
    if (mapEditorInfo_) {
        mapEditorInfo_->ZoomOut();
        UpdateZoomWidgets();
        ui_->mappingEditorView->Refresh();
    }
}

void QUORLMMain::ActionOnZoomCombo(const QString& text)
{
    if (!mapEditorInfo_) {
        return;
    }
    QString digits = text;
    // The percent sign is optional, so "150%" and "150" read the same.
    digits.remove(QLatin1Char('%'));
    bool read = false;
    // Only whole numbers are read. "12.5", an empty text or a number too large for an int sets
    // read to false and is refused below.
    const int percent = digits.toInt(&read, 10);
    // Typing 150 gives about 1.50015 and 1 gives about 0.010001, which just passes the lower
    // limit; 0 and negative numbers fall below it.
    const double factor = percent * kPercentToFactor;
    // The view divides by the factor: below the smallest preset is refused.
    if (!read || factor < kSmallestZoom) {
        // Puts the factor still in force back into the box, replacing the refused text.
        UpdateZoomWidgets();
        return;
    }
    mapEditorInfo_->SetZoomFactor(factor);
    // Shows the factor that MapEditorInfo now reports rather than the typed text, so the box also
    // regains its percent sign.
    UpdateZoomWidgets();
    ui_->mappingEditorView->Refresh();
}

void QUORLMMain::ActionDisplayPixelGrid()
{
    // A checkable action switches its state before it emits triggered, so isChecked already gives
    // the new state here.
    mapEditorInfo_->showGrid_ = ui_->actionDisplay_Pixel_Grid->isChecked();
    ui_->mappingEditorView->Refresh();
}

void QUORLMMain::ActionAttachToPixelGrid()
{
    mapEditorInfo_->attachToGrid_ = ui_->actionAttach_to_grid->isChecked();
}

void QUORLMMain::ActionUseDeviceCenterAsPosition(bool checked)
{
    // This option is shared: SpinBoxPosChanged reads it to choose the point that a typed position
    // refers to, so the option and the inspector must change together. Otherwise a typed value
    // would be measured from a different point than the one displayed.
    QUORLProjectOptionsValues::useCenterForPosition_ = checked ? 1 : 0;
    inspector_->SetUseCenterForPosition(checked);
    mapEditorScene_->update();
}

void QUORLMMain::ActionPreferences()
{
    // The dialog's result is not looked at. What changed is found by comparing the shared option
    // before and after, so the device manager and the preview are told only when the filter really
    // differs.
    const bool bilinear = QUORLProjectOptionsValues::useBilinear_ != 0;
    QuorlDialogPreferences dialog(this);
    dialog.exec();
    const bool nowBilinear = QUORLProjectOptionsValues::useBilinear_ != 0;
    if (nowBilinear != bilinear) {
        devices_->SetUseBilinear(nowBilinear);
        preview_->SetUseBilinear(nowBilinear);
    }
    const bool centre = QUORLProjectOptionsValues::useCenterForPosition_ != 0;
    inspector_->SetUseCenterForPosition(centre);
    // setChecked does not emit triggered, so ActionUseDeviceCenterAsPosition does not run from
    // here; that is why the inspector is told directly in the line before.
    ui_->actionUse_device_center_as_position->setChecked(centre);
}

// Answers the device model's changeFilteringMode. The mode goes to the shared option and the
// preview but not back to the device manager, which keeps the change from going round in a circle.
// Any mode other than 0 counts as bilinear.
void QUORLMMain::UpdateFilterMode(int mode)
{
    QUORLProjectOptionsValues::useBilinear_ = mode;
    preview_->SetUseBilinear(mode != 0);
}

void QUORLMMain::changeOutputSource(EOUTPUT_MODE mode)
{
    // Indexed by the mode itself, so the order here must follow the values of EOUTPUT_MODE. A new
    // mode needs its action at the matching place and a wider range check below.
    QAction* actions[] = {ui_->actionSourceNone, ui_->actionSourceTest_Pattern, ui_->actionSourceScreen_Grabber,
                          ui_->ActionSourcePravionOrOrvelle};
    if (mode >= kOutputNone && mode <= kOutputPlayer) {
        // Setting the default action does not trigger it, so the ActionSource slots are not called
        // again from here.
        outputButton_->setDefaultAction(actions[mode]);
        // The default action passes on its own checkability.
        outputButton_->setCheckable(true);
    }
    // The button changes even when there is no output manager. A mode outside the range leaves the
    // button as it was but is still passed on.
    if (devices_->outputManager_ != nullptr) {
        devices_->outputManager_->SetOutputMode(mode);
    }
}

void QUORLMMain::ActionSourceNone()
{
    changeOutputSource(kOutputNone);
}

void QUORLMMain::ActionSourceTestPattern()
{
    changeOutputSource(kOutputTestPattern);
}

void QUORLMMain::ActionSourceScreenGrabber()
{
    changeOutputSource(kOutputScreenGrabber);
}

void QUORLMMain::UpdateAllowStreamingState(int allowStreamingState, bool externalCall)
{
    // Only a change of state is acted on. The stored state starts at 0, so a first report of 0
    // neither shows the message nor switches the source.
    if (allowStreamingState == lastStreamingState_) {
        return;
    }
    const EOUTPUT_MODE mode =
        devices_->outputManager_ != nullptr ? devices_->outputManager_->GetOutputMode() : kOutputNone;
    if (allowStreamingState != 0) {
        // When streaming becomes allowed, a running test picture or screen grabber is left alone,
        // and so is any source if the call is not external. Only an external call that finds the
        // source at none or at the player switches to the test picture.
        if (!(mode == kOutputTestPattern || mode == kOutputScreenGrabber || !externalCall)) {
            changeOutputSource(kOutputTestPattern);
        }
    } else {
        // When the permission is lost, the source goes to the player in either case; only an
        // external call also tells the user why. The box has a single button and its answer is not
        // used.
        if (externalCall) {
            prompt_->Question(nullptr, QCoreApplication::applicationName(),
                              Translated("Cannot send image to led device because another led server is running"),
                              QMessageBox::Ok, QMessageBox::Ok);
        }
        changeOutputSource(kOutputPlayer);
    }
    lastStreamingState_ = allowStreamingState;
}

void QUORLMMain::ActionNextTestImage()
{
    testPattern_->LoadNextTestPattern();
}

void QUORLMMain::ActionPreviousTestImage()
{
    testPattern_->LoadPreviousTestPattern();
}

void QUORLMMain::ActionChooseTestImage()
{
    const QString file =
        Zel::ChooseExistingFile(this, Translated("Open Test Image"), QString(), Translated("Image Files (*.bmp *.png)"));
    // A cancelled dialog gives an empty name, and the current picture stays.
    if (!file.isEmpty()) {
        testPattern_->LoadUserTestImage(file);
    }
}

void QUORLMMain::ActionChooseTestImageDirectory()
{
    const QString folder = QFileDialog::getExistingDirectory(this, Translated("Choose Test Image Directory"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) {
        testPattern_->SetDefaultTestPatternDirectory(folder);
    }
}

void QUORLMMain::TestPatternImageChanged(QPixmap* picture)
{
    int width = 1;
    int height = 1;
    devices_->GetCanvasSize(width, height);
    preview_->setBackroundImage(picture, width, height);
    preview_->UpdatePreview();
    // The preview is updated in any case, but only an existing picture can be turned into an image
    // for the output.
    if (devices_->outputManager_ != nullptr && picture != nullptr) {
        const QImage image = picture->toImage();
        // The image lives only to the end of this block, so the output manager may use the pointer
        // during the call but must not hold on to it.
        devices_->outputManager_->SetTestPattern(&image);
    }
}

void QUORLMMain::SpinBoxPosXChanged()
{
    SpinBoxPosChanged(true, false);
}

void QUORLMMain::SpinBoxPosYChanged()
{
    SpinBoxPosChanged(false, true);
}

void QUORLMMain::SpinBoxPosChanged(bool xChanged, bool yChanged)
{
    // Persistent indexes keep pointing at the same objects when rows move in the model, which an
    // undo command needs because it outlives this call.
    const QList<QPersistentModelIndex> objects = SelectedObjects();
    if (objects.isEmpty()) {
        return;
    }
    std::vector<CenterPosition> centres;
    // One centre per object in the order of the list, so that the command can pair them by
    // position. They are read before the push, while the objects are still at their old places.
    for (const QPersistentModelIndex& object : objects) {
        CenterPosition centre;
        devices_->GetObjectPosition(object, centre);
        centres.push_back(centre);
    }
    auto command = std::make_unique<MoveCommand>(objects, centres, devices_);
    double referenceX = 0;
    double referenceY = 0;
    // The typed value must be compared with the same point the inspector shows: the centre, or the
    // first cell when the option is off. The type of the second argument selects which of the two
    // GetObjectPosition returns.
    if (QUORLProjectOptionsValues::useCenterForPosition_ != 0) {
        referenceX = centres.front().x;
        referenceY = centres.front().y;
    } else {
        FirstCellPosition cell;
        devices_->GetObjectPosition(objects.front(), cell);
        referenceX = cell.x;
        referenceY = cell.y;
    }
    // Starts at 0, 0, so the axis that was not edited does not move. The distance is measured on
    // the first object and serves the whole selection: with objects at x 10 and 40, typing 25
    // gives an offset of 15 and they go to 25 and 55, keeping their spacing.
    QPointF offset;
    if (xChanged) {
        offset.setX(inspector_->getXValue() - referenceX);
    }
    if (yChanged) {
        offset.setY(inspector_->getYValue() - referenceY);
    }
    command->SetNewPosition(offset);
    // push runs the command's redo at once, so everything must be set on it before this line. The
    // stack becomes its owner and may delete it during the push, hence release and no use of the
    // command afterwards.
    undoStack_->push(command.release());
}

void QUORLMMain::SpinBoxSizeChanged()
{
    auto command = std::make_unique<SizeRectangleCommand>(SelectedObjects(), devices_, -1);
    // Despite their names these two fields carry the full width and height from the spin boxes;
    // relative_ set to false marks them as final sizes rather than as amounts to add.
    command->offsetWidth_ = static_cast<float>(ui_->spinBoxWidth->value());
    command->offsetHeight_ = static_cast<float>(ui_->spinBoxHeight->value());
    command->relative_ = false;
    undoStack_->push(command.release());
}

void QUORLMMain::SpinBoxRotationChanged()
{
    const QList<QPersistentModelIndex> objects = SelectedObjects();
    // Each object's present angle, in the order of the list. The command needs them one by one,
    // because the typed angle is the same for all: objects at 10 and 80 degrees both go to 45, and
    // undo has to bring back two different values.
    std::vector<float> rotations;
    for (const QPersistentModelIndex& object : objects) {
        rotations.push_back(devices_->GetObjectRotation(object));
    }
    auto command = std::make_unique<RotateRectangleCommand>(objects, rotations, devices_);
    command->angle_ = static_cast<float>(ui_->spinBoxRotation->value());
    command->relative_ = 0;
    undoStack_->push(command.release());
}

namespace {

// The flip states of the objects on the axis.
QList<bool> FlipStates(DeviceManager* devices, const QList<QPersistentModelIndex>& objects, int axis)
{
    QList<bool> states;
    for (const QPersistentModelIndex& object : objects) {
        bool horizontal = false;
        bool vertical = false;
        devices->GetObjectFlipState(object, horizontal, vertical);
        // Axis 0 is horizontal and any other value reads the vertical state. The list keeps the
        // order of the objects.
        states.append(axis == 0 ? horizontal : vertical);
    }
    return states;
}

} // namespace

void QUORLMMain::CheckBoxHFlipChanged(int state)
{
    // A click or key press releases the box before its state changes, so the user's own change
    // passes this test. What is dropped is a state set by code while the box is held down.
    if (ui_->checkBoxHFlip->isDown()) {
        return;
    }
    const QList<QPersistentModelIndex> objects = SelectedObjects();
    // The earlier state is kept for each object, since a mixed selection such as flipped,
    // unflipped, flipped gets one common state and undo has to restore the mixture.
    auto command = std::make_unique<FlipRectangleCommand>(objects, 0, FlipStates(devices_, objects, 0), devices_);
    // A partly checked box reports 1 and therefore counts as flipped, just like a fully checked
    // one, which reports 2.
    command->newState_ = state != 0;
    undoStack_->push(command.release());
}

void QUORLMMain::CheckBoxVFlipChanged(int state)
{
    if (ui_->checkBoxVFlip->isDown()) {
        return;
    }
    const QList<QPersistentModelIndex> objects = SelectedObjects();
    auto command = std::make_unique<FlipRectangleCommand>(objects, 1, FlipStates(devices_, objects, 1), devices_);
    command->newState_ = state != 0;
    undoStack_->push(command.release());
}

void QUORLMMain::SpinBoxInterspaceChanged()
{
    const QList<QPersistentModelIndex> objects = SelectedObjects();
    if (objects.isEmpty()) {
        return;
    }
    // Only the first selected object is changed. Both spacings are sent although one field was
    // edited, so the other field must already show that object's value.
    auto command = std::make_unique<InterspaceCommand>(objects.front(), devices_);
    command->SetNewInterspace(ui_->spinBoxInterspaceH->value(), ui_->spinBoxInterspaceV->value());
    undoStack_->push(command.release());
}

void QUORLMMain::BoxDeviceDivisorChanged(int /*item*/)
{
    // A change of divisor is not an undo step and drops all earlier steps, before the devices are
    // touched. A change of direction is no undo step either but leaves the history alone.
    undoStack_->clear();
    DeviceDivisionParameterChanged();
}

void QUORLMMain::BoxDeviceDirectionChanged(int /*item*/)
{
    DeviceDivisionParameterChanged();
}

void QUORLMMain::DeviceDivisionParameterChanged()
{
    const QModelIndexList rows = ui_->treeView->selectionModel()->selectedRows();
    // The division applies to a single device, so no row or several rows selected in the device
    // list leave everything unchanged. The mapped objects' list plays no part here.
    if (rows.size() != 1) {
        return;
    }
    // The divisor is the number stored with the entry, not its position or its text, so entries
    // can be reordered or translated freely.
    const int divisor = ui_->boxDeviceDivisor->currentData(Qt::UserRole).toInt();
    // Only entry 1 means vertical; any other index, including -1 for no entry, counts as
    // horizontal.
    const bool horizontal = ui_->boxDeviceDirection->currentIndex() != 1;
    // The selected row belongs to the proxy that sorts or filters the list, so it is translated to
    // the device model's own index before the device manager gets it.
    devices_->SetDeviceDivisor(deviceListProxy_->mapToSource(rows.first()), divisor, horizontal);
}
