/*
 * Drives the widgets for the output side of the shown surface and turns what the user does there
 * into undo commands. Data flows two ways: the Update and UI_Show methods bring the model's state
 * into the form, while the slots build a command around ShownRecord and hand it to Push, without
 * changing the surface themselves. The surface is looked up again through GetVirtualScreen for
 * each action, because it may disappear between two of them. Init has to run first, since it
 * creates the menu, action and mapper that DoConnect wires up.
 */
#include "UI/QoxVirtualScreenOutputInspectorController.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalMapper>
#include <QStyle>

#include "File/ZelQtFileName.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/QoxSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/QoxMaskThumbnailWidget.h"
#include "UI/QoxOutputEditorController.h"
#include "UI/QoxSegmentInterpolationEditor.h"
#include "ui_QoxMainWindow.h"

namespace {

// QCheckBox::stateChanged delivers a plain int, so the states are kept as ints for comparison.
constexpr int kChecked = Qt::Checked;
constexpr int kUnchecked = Qt::Unchecked;
// Fewer control points than this in a direction cannot lose one.
constexpr int kFewestRemovable = 3;

const char* const kMaskThumbnailStyle = "QWidget#vsMaskThumbnail\n{\nborder:2px solid rgb(0, 255, 0);\n"
                                        "border-color: rgb(0, 255, 0);\n\tbackground-color: rgb(188, 185, 185);\n}";

void Repolish(QWidget* widget) { widget->style()->polish(widget); }

} // namespace

QoxVirtualScreenOutputInspectorController::QoxVirtualScreenOutputInspectorController(QObject* parent)
    : QoxVirtualScreenInspectorController(VS_INSPECTOR_OUTPUT, parent)
{
}

// Takes the callbacks back from notifiers that may outlive this object. The group is looked up by
// its id rather than kept as a pointer, so one that is already gone is simply passed over.
QoxVirtualScreenOutputInspectorController::~QoxVirtualScreenOutputInspectorController()
{
    if (outputEditor_ != nullptr)
        UnregisterCallback(outputEditor_->GetNotifier());
    if (showing_) {
        if (QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(shownItem_->parentId) : nullptr) {
            UnregisterCallback(group->GetVSManagementNotifier());
            UnregisterCallback(group->GetGroupDisplaySettingsNotifier());
            UnregisterCallback(group->GetGridNotifier());
        }
    }
    // The action was created without a parent, and QMenu::addAction takes no ownership, so it has
    // to be deleted here. The mapper belongs to this object and the menu to the thumbnail widget,
    // and Qt deletes both.
    delete clearMaskAction_;
}

bool QoxVirtualScreenOutputInspectorController::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager,
                                                     QoxSelectionController* selection, QoxMaskSourcePool* masks,
                                                     QoxOutputEditorController* outputEditor, QoxPrompts* prompts)
{
    // The base class goes first because form_ is tested further down. A failure it reports is
    // returned at the end, but does not stop the rest of the setup as long as there is a form.
    const bool done = QoxVirtualScreenInspectorController::Init(form, manager, selection);
    masks_ = masks;
    outputEditor_ = outputEditor;
    // Without prompts from the caller the controller's own widgetPrompts_ are used, so prompts_ is
    // not null after Init.
    prompts_ = prompts != nullptr ? prompts : &widgetPrompts_;
    if (form_ == nullptr)
        return false;
    // Action and mapper must exist before DoConnect, which connects both of them.
    clearMaskAction_ = new QAction(QStringLiteral("Clear Mask"));
    maskMenu_ = new QMenu(form_->vsMaskThumbnail);
    maskMenu_->addAction(clearMaskAction_);
    mapper_ = new QSignalMapper(this);
    DoConnect();
    if (outputEditor_ != nullptr)
        RegisterCallback(outputEditor_->GetNotifier(),
                         &QoxVirtualScreenInspectorController::OutputEditorControllerNotification);
    // Starts with the content hidden, as nothing has been shown yet.
    UI_ShowInspectorContent(false);
    return done;
}

void QoxVirtualScreenOutputInspectorController::DoConnect()
{
    if (form_ == nullptr)
        return;
    QoxVirtualScreenInspectorController::DoConnect();
    Ui_QoxMainWindow& f = *form_;
    QPushButton* const gridButtons[] = {f.pshOutputGridReset, f.addPointGridHButton, f.removePointGridHButton,
                                        f.addPointGridVButton, f.removePointGridVButton};
    // The position in gridButtons is what the mapper passes on, and ControlPointButtonClicked uses
    // it as an index into its kCodes. Both arrays must keep the same order: removePointGridHButton
    // at 2 meets kRemoveColumn at 2.
    for (int index = 0; index < static_cast<int>(std::size(gridButtons)); ++index) {
        connect(gridButtons[index], &QPushButton::clicked, mapper_, qOverload<>(&QSignalMapper::map));
        mapper_->setMapping(gridButtons[index], index);
    }
    connect(mapper_, &QSignalMapper::mappedInt, this,
            &QoxVirtualScreenOutputInspectorController::ControlPointButtonClicked);
    using Self = QoxVirtualScreenOutputInspectorController;
    connect(f.pshOutputGridAddRandomPoint, &QPushButton::clicked, this, &Self::GridAddRandomPointClicked);
    // Unlike clicked, stateChanged also fires when code sets the box, and the slot would then push
    // a geometry command. Code that sets this box therefore has to block its signals, as
    // UpdateEditGridCheckBox does.
    connect(f.vsOutputEditGridCheckBox, &QCheckBox::stateChanged, this, &Self::VsOutputEditGridChecked);
    connect(f.gridGlobalInterpolationLinearButton, &QPushButton::clicked, this, &Self::vsGridLinearTypeSelected);
    connect(f.gridGlobalInterpolationCurvedButton, &QPushButton::clicked, this, &Self::vsGridCurvedTypeSelected);
    connect(f.segmentInterpolationEditor, &QoxSegmentInterpolationEditor::segmentInterpolationChange, this,
            &Self::vsGridSegmentInterpolChanged);
    connect(f.vsMaskModeBlack, &QPushButton::clicked, this, &Self::MaskModeBlackClicked);
    connect(f.vsMaskModeTransparent, &QPushButton::clicked, this, &Self::MaskModeTransparentClicked);
    connect(f.vsMaskThumbnail, &QoxMaskThumbnailWidget::clicked, this, &Self::MaskThumbnailClicked);
    connect(f.openMaskButton, &QPushButton::clicked, this, &Self::MaskThumbnailClicked);
    connect(f.vsMaskThumbnail, &QoxMaskThumbnailWidget::rightclicked, this, &Self::MaskThumbnailRightClicked);
    connect(f.vsMaskCheckEnable, &QCheckBox::clicked, this, &Self::MaskCheckEnableClicked);
    connect(f.vsMaskInvert, &QPushButton::clicked, this, &Self::MaskInvertClicked);
    connect(clearMaskAction_, &QAction::triggered, this, &Self::MaskClearMask);

    for (QWidget* widget : {static_cast<QWidget*>(f.gridGlobalInterpolationLinearButton),
                            static_cast<QWidget*>(f.gridGlobalInterpolationCurvedButton),
                            static_cast<QWidget*>(f.vsMaskModeBlack), static_cast<QWidget*>(f.vsMaskModeTransparent),
                            static_cast<QWidget*>(f.vsMaskInvert), static_cast<QWidget*>(f.openMaskButton)})
        Repolish(widget);
    // Without this the button would hold no state, and MaskInvertClicked reads isChecked to learn
    // the wanted value.
    f.vsMaskInvert->setCheckable(true);
    // The add-a-point button shows the output editor's mode.
    f.pshOutputGridAddRandomPoint->setCheckable(true);
    f.vsMaskThumbnail->setStyleSheet(QString::fromLatin1(kMaskThumbnailStyle));
}

// Settings

void QoxVirtualScreenOutputInspectorController::ReadSettings(QSettings* settings)
{
    // With no settings passed in, a default QSettings opens the store of the running application.
    // WriteSettings falls back the same way, so both reach the same key.
    QSettings fallback;
    QSettings& store = settings != nullptr ? *settings : fallback;
    maskFolder_ = store.value(QLatin1String(kMaskSourcePathKey), QString()).toString();
}

void QoxVirtualScreenOutputInspectorController::WriteSettings(QSettings* settings) const
{
    QSettings fallback;
    QSettings& store = settings != nullptr ? *settings : fallback;
    store.setValue(QLatin1String(kMaskSourcePathKey), maskFolder_);
}

// Widgets

void QoxVirtualScreenOutputInspectorController::OutputEditorControllerNotification(Observable&, ObservableData* data)
{
    // Data of another type fails the cast and is ignored. Setting the button does not emit
    // clicked, so the editor's answer does not come back through GridAddRandomPointClicked.
    const auto* notice = dynamic_cast<const QoxOutputEditorController::OutputEditorControllerNotifier::Data*>(data);
    if (notice != nullptr && form_ != nullptr)
        form_->pshOutputGridAddRandomPoint->setChecked(notice->addPointMode);
}

void QoxVirtualScreenOutputInspectorController::UI_ShowInspectorContent(bool show)
{
    // The form holds the content as these frames below the actions.
    form_->vsOutputInspectorContentCoordinates->setVisible(show);
    form_->vsOutputInspectorContentGridInterpolation->setVisible(show);
    form_->vsOutputInspectorMaskContent->setVisible(show);
    form_->vsOutputActions->setVisible(show);
    // The point frame is closed together with the rest but not opened with it. Opening is left to
    // UI_ShowPointPosition and UI_ShowInterpolationEditor, which know whether there is something
    // to put in it.
    if (!show)
        form_->vsOutputInspectorPointContent->setVisible(false);
}

void QoxVirtualScreenOutputInspectorController::UI_ShowSizeInfo(bool show)
{
    form_->vsOutputInspectorContentSize->setVisible(show);
}

void QoxVirtualScreenOutputInspectorController::UI_ShowRotationInfo(bool show)
{
    form_->vsOutputInspectorContentRotation->setVisible(show);
}

void QoxVirtualScreenOutputInspectorController::UI_ShowGlobalGridInfo(bool show)
{
    form_->vsOutputInspectorContentGlobalInterpolation->setVisible(show);
}

void QoxVirtualScreenOutputInspectorController::UI_ShowPointPosition(bool show)
{
    form_->vsOutputInspectorPointPositionContent->setVisible(show);
    form_->vsOutputInspectorPointContent->setVisible(form_->vsOutputInspectorPointPositionContent->isVisibleTo(
                                                         form_->vsOutputInspectorPointContent) ||
                                                     show);
}

void QoxVirtualScreenOutputInspectorController::UI_ShowInterpolationEditor(bool show)
{
    form_->vsOutputInspectorInterpolationContent->setVisible(show);
    // The frame around both parts stays open while either is wanted: hiding the editor leaves it
    // open if the position is shown. isVisibleTo asks whether the part would appear once the frame
    // does. Plain isVisible would say no whenever the frame or the window is hidden.
    form_->vsOutputInspectorPointContent->setVisible(form_->vsOutputInspectorPointPositionContent->isVisibleTo(
                                                         form_->vsOutputInspectorPointContent) ||
                                                     show);
}

void QoxVirtualScreenOutputInspectorController::UI_ShowGridCheckBox(bool show)
{
    form_->vsOutputEditGridCheckBox->setVisible(show);
}

// The widgets stay silent for as long as the caller keeps the returned list, so values written by
// code are not taken for user input. Dropping the result at once would lift the block immediately.
// Without a form the list is empty.
QoxVirtualScreenInspectorController::SignalBlockers QoxVirtualScreenOutputInspectorController::BlockOutputNotifications()
{
    SignalBlockers blockers;
    if (form_ == nullptr)
        return blockers;
    Ui_QoxMainWindow& f = *form_;
    QObject* const widgets[] = {f.vsOutputCentreXBox,     f.vsOutputCentreYBox,   f.vsOutputRotationBox,
                                f.vsOutputWidthBox,       f.vsOutputHeightBox,    f.vsOutputXBox,
                                f.vsOutputYBox,           f.vsOutputEditGridCheckBox, f.vsMaskModeBlack,
                                f.vsMaskModeTransparent,  f.vsMaskThumbnail,      f.vsMaskCheckEnable};
    blockers.reserve(std::size(widgets));
    for (QObject* widget : widgets)
        blockers.emplace_back(widget);
    return blockers;
}

// A triangle fills just the centre boxes. GetVSTriangleCentre also stores the position in identity
// units, which SendMoveCommand later measures its offset from.
void QoxVirtualScreenOutputInspectorController::UpdateVSTriangle(QoxVirtualScreen* surface)
{
    const Zel::Vector2D<float> centre = GetVSTriangleCentre(surface);
    updateDoubleSpinBox(form_->vsOutputCentreXBox, centre.x);
    updateDoubleSpinBox(form_->vsOutputCentreYBox, centre.y);
}

void QoxVirtualScreenOutputInspectorController::showBoxValues(const VSParametersValues& values)
{
    updateDoubleSpinBox(form_->vsOutputCentreXBox, values.x);
    updateDoubleSpinBox(form_->vsOutputCentreYBox, values.y);
    updateDoubleSpinBox(form_->vsOutputWidthBox, values.width);
    updateDoubleSpinBox(form_->vsOutputHeightBox, values.height);
    updateDoubleSpinBox(form_->vsOutputRotationBox, values.rotation);
}

void QoxVirtualScreenOutputInspectorController::UpdateVSRotRectangle(QoxVirtualScreen* surface)
{
    VSParametersValues values;
    GetVSRotRectangleParameters(surface, values);
    showBoxValues(values);
}

// The buttons are refreshed along with the values, because a changed number of rows or columns
// also changes which of them may be used.
void QoxVirtualScreenOutputInspectorController::UpdateVSGrid(QoxVirtualScreen* surface)
{
    VSParametersValues values;
    GetVSGridParameters(surface, values);
    showBoxValues(values);
    UpdateGridControlButtons();
}

// Shows a coordinate only if all listed control points have exactly the same one. For points at
// (0.2, 0.5) and (0.8, 0.5) the X box is emptied and the Y box shows the pixels for 0.5. Without a
// grid or a selection both boxes are emptied.
void QoxVirtualScreenOutputInspectorController::UpdateControlPointPosition()
{
    ControlPointValues points;
    if (const QoxGeometryGrid* grid = GridGeometryOf(GetVirtualScreen()))
        getControlPointList(grid->GetGrid().GetCoreData(), points);
    // The editor is repainted only when it reports that the new points changed its data.
    if (form_->segmentInterpolationEditor->UpdateSegmentData(points))
        form_->segmentInterpolationEditor->update();
    bool sharedX = true;
    bool sharedY = true;
    for (const SWControlPoint& point : points) {
        sharedX = sharedX && point.position.x == points.front().position.x;
        sharedY = sharedY && point.position.y == points.front().position.y;
    }
    // Converting the first point is enough, since a coordinate is used only when the others share
    // it.
    const Zel::Vector2D<float> pixels =
        points.empty() ? Zel::Vector2D<float>{0.0f, 0.0f} : ToPixels(points.front().position);
    // The shared flags stay true for an empty list, so emptiness needs its own test. clear()
    // removes the text, so the box reads as blank and not as 0.
    if (!points.empty() && sharedX)
        updateDoubleSpinBox(form_->vsOutputXBox, pixels.x);
    else
        form_->vsOutputXBox->clear();
    if (!points.empty() && sharedY)
        updateDoubleSpinBox(form_->vsOutputYBox, pixels.y);
    else
        form_->vsOutputYBox->clear();
}

// Enables the add and remove buttons by how many control points the grid has in each direction. H
// stands for columns and dimension.x, V for rows and dimension.y. Nothing is touched when no grid
// is shown.
void QoxVirtualScreenOutputInspectorController::UpdateGridControlButtons()
{
    const QoxGeometryGrid* grid = showing_ ? GridGeometryOf(GetVirtualScreen()) : nullptr;
    if (grid == nullptr || form_ == nullptr)
        return;
    Ui_QoxMainWindow& f = *form_;
    const QSignalBlocker blockers[] = {QSignalBlocker(f.addPointGridHButton), QSignalBlocker(f.removePointGridHButton),
                                       QSignalBlocker(f.addPointGridVButton), QSignalBlocker(f.removePointGridVButton),
                                       QSignalBlocker(f.pshOutputGridAddRandomPoint)};
    (void)blockers;
    const SWGridObjectCoreData& core = grid->GetGrid().GetCoreData();
    const bool horizontalFull = core.ExceededHorizontalControlPointMaximum();
    const bool verticalFull = core.ExceededVerticalControlPointMaximum();
    if (horizontalFull) {
        f.addPointGridHButton->setEnabled(false);
        f.removePointGridHButton->setEnabled(true);
    } else {
        f.addPointGridHButton->setEnabled(true);
        // With 3 columns one may go, leaving 2. With 2 the button is disabled, because a cell
        // needs a column on either side.
        f.removePointGridHButton->setEnabled(core.dimension.x >= kFewestRemovable);
    }
    if (verticalFull) {
        f.addPointGridVButton->setEnabled(false);
        f.removePointGridVButton->setEnabled(true);
        f.pshOutputGridAddRandomPoint->setEnabled(false);
    } else {
        f.addPointGridVButton->setEnabled(true);
        f.removePointGridVButton->setEnabled(core.dimension.y >= kFewestRemovable);
        // The free add-a-point mode needs room in both directions, so a full row or column count
        // is enough to disable it.
        f.pshOutputGridAddRandomPoint->setEnabled(!horizontalFull);
    }
}

void QoxVirtualScreenOutputInspectorController::UpdateCornerBoxPosition(QoxVirtualScreen* surface)
{
    float x = 0.0f;
    float y = 0.0f;
    GetSelectedCornerPosition(surface, x, y);
    updateDoubleSpinBox(form_->vsOutputXBox, x);
    updateDoubleSpinBox(form_->vsOutputYBox, y);
}

void QoxVirtualScreenOutputInspectorController::UpdateEditGridCheckBox(bool checked)
{
    const QSignalBlocker blocker(form_->vsOutputEditGridCheckBox);
    form_->vsOutputEditGridCheckBox->setChecked(checked);
}

void QoxVirtualScreenOutputInspectorController::UpdateVSMask(QoxVirtualScreen* surface)
{
    // Only output surfaces carry a mask, so any other surface, or null, leaves the widgets as they
    // are.
    const auto* output = dynamic_cast<const QoxVirtualScreenOutput*>(surface);
    if (output == nullptr || form_ == nullptr)
        return;
    Ui_QoxMainWindow& f = *form_;
    const QoxSource* source = output->GetMaskSource();
    // A null thumbnail is passed on purpose when there is no mask picture, so that the previous
    // surface's picture is not kept.
    f.vsMaskThumbnail->SetThumbNail(source != nullptr ? source->GetQtThumbnail() : nullptr);
    const bool black = output->GetMaskMode() == VSMASKMODE_BLACK;
    const QSignalBlocker blockBlack(f.vsMaskModeBlack);
    const QSignalBlocker blockTransparent(f.vsMaskModeTransparent);
    const QSignalBlocker blockInvert(f.vsMaskInvert);
    const QSignalBlocker blockEnable(f.vsMaskCheckEnable);
    f.vsMaskModeBlack->setChecked(black);
    // The two mode buttons are set as opposites. Any mode other than black shows as transparent.
    f.vsMaskModeTransparent->setChecked(!black);
    f.vsMaskInvert->setChecked(output->IsMaskInverted());
    f.vsMaskCheckEnable->setChecked(output->IsMaskEnabled());
}

// The grid check box is offered just for the two types that VsOutputEditGridChecked switches
// between. Triangles and plain rectangles hide it.
void QoxVirtualScreenOutputInspectorController::VSSamplingGeomtricTypeChanged()
{
    QoxVirtualScreen* surface = showing_ ? GetVirtualScreen() : nullptr;
    if (surface == nullptr)
        return;
    const EVIRTSCREENTGEOMTYPE type = surface->GetGeometryType();
    UI_ShowGridCheckBox(type == VSGEOM_ROTRECTANGLE || type == VSGEOM_GRID);
}

// Commands of the output side

void QoxVirtualScreenOutputInspectorController::SendMoveCommand(Zel::Vector2D<float> position)
{
    auto* command = new VirtScreenMoveCommand(*manager_, *selection_, ITEM_VS_OUTPUT);
    command->records.push_back(ShownRecord());
    // The command takes a distance, not a target. From (0.25, 0.5) to (0.5, 0.5) toOffset is
    // (0.25, 0), and fromOffset stands for the starting place. The difference must be taken before
    // currentPosition_ is overwritten, which in turn lets the next move start from the new place.
    command->toOffset = position - currentPosition_;
    command->fromOffset = {0.0f, 0.0f};
    currentPosition_ = position;
    Push(command);
}

void QoxVirtualScreenOutputInspectorController::SendResizeCommand(Zel::Vector2D<float> size)
{
    auto* command = new VirtScreenSetWidthHeightCommand(*manager_, *selection_, ITEM_VS_OUTPUT);
    command->records.push_back(ShownRecord());
    // Unlike a move, this passes both sizes as absolute values. The old one has to be read before
    // currentSize_ takes the new one.
    command->SetSize(currentSize_, size);
    currentSize_ = size;
    Push(command);
}

void QoxVirtualScreenOutputInspectorController::SendResizeAABBCommand(const Zel::Rectangle& oldBox,
                                                                      const Zel::Rectangle& newBox)
{
    auto* command = new VirtScreenResizeCommand(*manager_, *selection_, ITEM_VS_OUTPUT);
    command->records.push_back(ShownRecord());
    command->oldBox = oldBox;
    command->newBox = newBox;
    // There is one record, so its own start and end rectangles equal the overall boxes. The
    // rectangle lists run parallel to records and need one entry each.
    command->startRectangles.push_back(oldBox);
    command->endRectangles.push_back(newBox);
    Push(command);
}

// Grid slots

QoxVirtualScreen* QoxVirtualScreenOutputInspectorController::ShownOutputGrid() const
{
    // Common gate of the grid slots: it gives a surface only while an output item with a valid id
    // is shown and its geometry is a grid. The slots return without a command on null.
    if (!showing_ || shownItem_->id == Qoxuid() || shownItem_->type != ITEM_VS_OUTPUT)
        return nullptr;
    QoxVirtualScreen* surface = GetVirtualScreen();
    return GridGeometryOf(surface) != nullptr ? surface : nullptr;
}

void QoxVirtualScreenOutputInspectorController::PushGridCommand(VirtScreenGridModCommand* command) const
{
    Push(command);
}

void QoxVirtualScreenOutputInspectorController::ControlPointButtonClicked(int index)
{
    using Code = VirtScreenGridModCommand::EVSGRIDCOMMAND;
    // Listed in the order of gridButtons in DoConnect; a new button needs an entry at the same
    // position in both.
    static constexpr Code kCodes[] = {VirtScreenGridModCommand::kReset, VirtScreenGridModCommand::kAddColumn,
                                      VirtScreenGridModCommand::kRemoveColumn, VirtScreenGridModCommand::kAddRow,
                                      VirtScreenGridModCommand::kRemoveRow};
    // The range test comes before kCodes is indexed, and pressing a button without a shown grid
    // does nothing.
    if (index < 0 || index >= static_cast<int>(std::size(kCodes)) || ShownOutputGrid() == nullptr)
        return;
    PushGridCommand(new VirtScreenGridModCommand(*manager_, *selection_, ShownRecord(), kCodes[index], false));
}

void QoxVirtualScreenOutputInspectorController::VsOutputEditGridChecked(int state)
{
    // The partly checked state matches neither constant and is ignored. Checked asks for a grid,
    // unchecked for a rotated rectangle.
    if ((state != kChecked && state != kUnchecked) || GetVirtualScreen() == nullptr)
        return;
    Push(new VirtScreenModGeometryModifierCommand(*manager_, *selection_, ShownRecord(),
                                                  state == kChecked ? VSGEOM_GRID : VSGEOM_ROTRECTANGLE, false));
}

void QoxVirtualScreenOutputInspectorController::vsGridLinearTypeSelected()
{
    vsGridCurveTypeChanged(CONTROLPOINT_STRAIGHT);
}

void QoxVirtualScreenOutputInspectorController::vsGridCurvedTypeSelected()
{
    vsGridCurveTypeChanged(CONTROLPOINT_CURVED);
}

void QoxVirtualScreenOutputInspectorController::vsGridCurveTypeChanged(ECONTROLPOINTTYPE type)
{
    if (ShownOutputGrid() == nullptr)
        return;
    // No control point indexes are given here, in contrast to vsGridSegmentInterpolChanged, which
    // names the selected points.
    auto* command = new VirtScreenGridModCommand(*manager_, *selection_, ShownRecord(),
                                                 VirtScreenGridModCommand::kSetControlPointType, false);
    command->setCurveType(type);
    PushGridCommand(command);
}

void QoxVirtualScreenOutputInspectorController::vsGridSegmentInterpolChanged(GRID_ELEMENT_CTRP element)
{
    if (ShownOutputGrid() == nullptr)
        return;
    const QoxSegmentInterpolationEditor& editor = *form_->segmentInterpolationEditor;
    auto* command = new VirtScreenGridModCommand(*manager_, *selection_, ShownRecord(),
                                                 VirtScreenGridModCommand::kSetSegmentTypes, false);
    // The command gets the editor's whole state, the point type and all four segment types, and
    // not just the part that changed. element passes on what the editor's signal reported.
    // Everything is filled in before the push.
    command->setControlPointIndexes(selectedControlPoints_);
    command->setCurveType(editor.GetControlPointType());
    for (int segment = 0; segment < 4; ++segment)
        command->setCurveSegType(editor.GetSegmentType(segment), segment);
    command->setGridElType(element);
    PushGridCommand(command);
}

void QoxVirtualScreenOutputInspectorController::GridAddRandomPointClicked()
{
    // A checkable button has already switched when clicked arrives, so isChecked is the mode the
    // user asks for. The editor's notification later sets the button to the mode really in force.
    if (outputEditor_ != nullptr)
        outputEditor_->EnableGridAddControlPointMode(form_->pshOutputGridAddRandomPoint->isChecked());
}

// Mask slots

void QoxVirtualScreenOutputInspectorController::PushMaskCommand(int kind, const VirtScreenMaskSettings& settings)
{
    // Shared end of the mask slots. They fill in the fields they mean to change, and kind tells
    // the command which of the settings are meant. Without an output surface or a mask pool
    // nothing is pushed.
    auto* output = dynamic_cast<QoxVirtualScreenOutput*>(GetVirtualScreen());
    if (output == nullptr || masks_ == nullptr)
        return;
    auto* command = new VirtScreenMaskCommand(*manager_, *selection_, *masks_);
    command->selector = kind;
    command->newSettings = settings;
    command->records.push_back(ShownRecord());
    // The current options must be stored while the surface still has them, so this comes after the
    // record is added and before the push.
    command->storeCurrentMaskingOptions();
    Push(command);
}

// The two mode buttons work as a pair in which one is always down. Pressing black while it is
// already down releases it and so selects transparent. setChecked emits no clicked, so the other
// button's slot does not run and a press gives one command at most.
void QoxVirtualScreenOutputInspectorController::MaskModeBlackClicked()
{
    VirtScreenMaskSettings settings;
    if (form_->vsMaskModeBlack->isChecked()) {
        settings.maskMode = VSMASKMODE_BLACK;
        form_->vsMaskModeTransparent->setChecked(false);
    } else {
        settings.maskMode = VSMASKMODE_TRANSPARENT;
        form_->vsMaskModeTransparent->setChecked(true);
    }
    if (masks_ != nullptr)
        PushMaskCommand(VirtScreenMaskCommand::kMode, settings);
}

// Mirror image of MaskModeBlackClicked: releasing this button selects black.
void QoxVirtualScreenOutputInspectorController::MaskModeTransparentClicked()
{
    VirtScreenMaskSettings settings;
    if (form_->vsMaskModeTransparent->isChecked()) {
        settings.maskMode = VSMASKMODE_TRANSPARENT;
        form_->vsMaskModeBlack->setChecked(false);
    } else {
        settings.maskMode = VSMASKMODE_BLACK;
        form_->vsMaskModeBlack->setChecked(true);
    }
    if (masks_ != nullptr)
        PushMaskCommand(VirtScreenMaskCommand::kMode, settings);
}

void QoxVirtualScreenOutputInspectorController::MaskInvertClicked()
{
    VirtScreenMaskSettings settings;
    // Takes the button's new state, which is already switched when the slot runs, so there is no
    // need to read the surface and negate it.
    settings.inverted = form_->vsMaskInvert->isChecked();
    PushMaskCommand(VirtScreenMaskCommand::kInverted, settings);
}

void QoxVirtualScreenOutputInspectorController::MaskCheckEnableClicked()
{
    VirtScreenMaskSettings settings;
    settings.enabled = form_->vsMaskCheckEnable->isChecked();
    PushMaskCommand(VirtScreenMaskCommand::kEnabled, settings);
}

void QoxVirtualScreenOutputInspectorController::MaskClearMask()
{
    if (GetVirtualScreen() == nullptr)
        return;
    // Clearing needs no pool: the command only drops the picture, and
    // without a pool its undo loads none.
    if (masks_ == nullptr && noMasks_ == nullptr)
        noMasks_ = std::make_unique<QoxMaskSourcePool>();
    // The constructor needs a pool reference even when there is none, hence the stand-by pool. It
    // is a member and not a local because the command can live on in the undo history after this
    // method returns.
    auto* command = new VirtScreenMaskCommand(*manager_, *selection_, masks_ != nullptr ? *masks_ : *noMasks_);
    command->maskPool = masks_;
    // newSettings keeps its defaults, so no picture path is set, and kImage limits the change to
    // the picture. Mode, inversion and enabling are not selected.
    command->selector = VirtScreenMaskCommand::kImage;
    command->records.push_back(ShownRecord());
    command->storeCurrentMaskingOptions();
    Push(command);
}

void QoxVirtualScreenOutputInspectorController::MaskThumbnailRightClicked()
{
    if (maskMenu_ != nullptr)
        maskMenu_->popup(QCursor::pos());
}

void QoxVirtualScreenOutputInspectorController::MaskThumbnailClicked()
{
    // Everything is checked before the dialog opens, so the user is not asked for a file that
    // could not be used.
    if (masks_ == nullptr || !showing_ || shownItem_->type != ITEM_VS_OUTPUT)
        return;
    auto* output = dynamic_cast<QoxVirtualScreenOutput*>(GetVirtualScreen());
    if (output == nullptr)
        return;
    const QStringList files = prompts_->ChooseFilesToOpen(QString::fromLatin1(kOpenMaskTitle),
                                                          QString::fromLatin1(kMaskFilter), maskFolder_);
    // Cancelling gives an empty list, and the remembered folder stays as it was.
    if (files.isEmpty())
        return;
    // Keeps the folder including its last slash: "C:/masks/a.png" has it at index 8, so the first
    // 9 characters, "C:/masks/", remain. Without a slash lastIndexOf gives -1 and the result is
    // empty. WriteSettings stores this for the next session.
    maskFolder_ = files.front().left(files.front().lastIndexOf(QLatin1Char('/')) + 1);
    // Each file gets its own undo command, in the order of the list, so the last one ends up on
    // the surface.
    for (const QString& file : files) {
        // The dialog may have gone with the surface.
        output = dynamic_cast<QoxVirtualScreenOutput*>(GetVirtualScreen());
        if (output == nullptr)
            return;
        VirtScreenMaskSettings settings;
        // kAll covers every setting, so mode and inversion are copied from the surface to keep
        // them. Enabling is forced on, so that a newly chosen mask shows even if masking was off.
        settings.maskImagePath = Path(Zel::WideFromQt(file));
        settings.maskMode = output->GetMaskMode();
        settings.inverted = output->IsMaskInverted();
        settings.enabled = true;
        PushMaskCommand(VirtScreenMaskCommand::kAll, settings);
    }
}
