/*
 * Binds the sampling widgets of the main window's form to the inspector logic of the base class.
 * In one direction the Update methods write geometry values into the spin boxes; in the other, the
 * Send methods and the check box slot turn an edit into a command and pass it to Push. Form
 * updates must not come back as edits, which is why signals are blocked around them. The current
 * position and size are kept between edits, as each command is built from the old value and the
 * new one.
 */
#include "UI/QoxSamplingInspectorController.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "ui_QoxMainWindow.h"

namespace {

// Qt::CheckState has a third value for partly checked; the slots compare with these two and ignore
// it.
constexpr int kChecked = Qt::Checked;
constexpr int kUnchecked = Qt::Unchecked;

} // namespace

QoxSamplingInspectorController::QoxSamplingInspectorController(QObject* parent)
    : QoxVirtualScreenInspectorController(VS_INSPECTOR_SAMPLING, parent)
{
}

QoxSamplingInspectorController::~QoxSamplingInspectorController()
{
    // The notifiers must not call into a destroyed object. The group is looked up again by id, so
    // one that the manager no longer finds is skipped.
    if (showing_) {
        if (QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(shownItem_->parentId) : nullptr) {
            UnregisterCallback(group->GetVSManagementNotifier());
            UnregisterCallback(group->GetGroupDisplaySettingsNotifier());
            UnregisterCallback(group->GetGridNotifier());
        }
    }
}

bool QoxSamplingInspectorController::Init(QoxVirtualScreenInspectorController* surfaceOutputInspector,
                                          Ui_QoxMainWindow* form, QoxOutputManager* manager,
                                          QoxSelectionController* selection)
{
    partner_ = surfaceOutputInspector;
    const bool done = QoxVirtualScreenInspectorController::Init(form, manager, selection);
    // Runs whatever the base Init returned, since DoConnect itself returns early without a form.
    DoConnect();
    return done;
}

void QoxSamplingInspectorController::DoConnect()
{
    if (form_ == nullptr)
        return;
    QoxVirtualScreenInspectorController::DoConnect();
    connect(form_->keyStoneCheckBox, &QCheckBox::stateChanged, this, &QoxSamplingInspectorController::KeyStoneChecked);
}

// Widgets

void QoxSamplingInspectorController::UI_ShowInspectorContent(bool show)
{
    // The form holds the content as these two frames below the actions.
    form_->samplingInspectorCoordinatesContent->setVisible(show);
    form_->samplingInspectorGridContent->setVisible(show);
    form_->samplingActions->setVisible(show);
}

void QoxSamplingInspectorController::UI_ShowSizeInfo(bool show) { form_->samplingInspectorContentSize->setVisible(show); }

void QoxSamplingInspectorController::UI_ShowRotationInfo(bool show)
{
    form_->samplingInspectorContentRotation->setVisible(show);
}

// Leaves the form untouched for either value, as UI_ShowInterpolationEditor does.
void QoxSamplingInspectorController::UI_ShowGlobalGridInfo(bool) {}

void QoxSamplingInspectorController::UI_ShowPointPosition(bool show)
{
    form_->samplingInspectorPointPositionContent->setVisible(show);
}

void QoxSamplingInspectorController::UI_ShowInterpolationEditor(bool) {}

void QoxSamplingInspectorController::UI_ShowGridCheckBox(bool show) { form_->keyStoneCheckBox->setVisible(show); }

// Signals of the seven boxes stay off for as long as the caller keeps the returned list, so it has
// to be held while values are written. The grid check box is not in it; UpdateEditGridCheckBox
// blocks that one itself.
QoxVirtualScreenInspectorController::SignalBlockers QoxSamplingInspectorController::BlockOutputNotifications()
{
    SignalBlockers blockers;
    if (form_ == nullptr)
        return blockers;
    QDoubleSpinBox* const boxes[] = {form_->samplingCentreXBox, form_->samplingCentreYBox, form_->samplingRotationBox,
                                     form_->samplingWidthBox,   form_->samplingHeightBox,  form_->samplingXBox,
                                     form_->samplingYBox};
    blockers.reserve(std::size(boxes));
    for (QDoubleSpinBox* box : boxes)
        blockers.emplace_back(box);
    return blockers;
}

// Only the centre is written for a triangle; the size and rotation boxes keep their former values.
void QoxSamplingInspectorController::UpdateVSTriangle(QoxVirtualScreen* surface)
{
    const Zel::Vector2D<float> centre = GetVSTriangleCentre(surface);
    updateDoubleSpinBox(form_->samplingCentreXBox, centre.x);
    updateDoubleSpinBox(form_->samplingCentreYBox, centre.y);
}

// Shared by the rotated rectangle and the grid, which differ only in how the base class works out
// the values.
void QoxSamplingInspectorController::showBoxValues(const VSParametersValues& values)
{
    updateDoubleSpinBox(form_->samplingCentreXBox, values.x);
    updateDoubleSpinBox(form_->samplingCentreYBox, values.y);
    updateDoubleSpinBox(form_->samplingWidthBox, values.width);
    updateDoubleSpinBox(form_->samplingHeightBox, values.height);
    updateDoubleSpinBox(form_->samplingRotationBox, values.rotation);
}

void QoxSamplingInspectorController::UpdateVSRotRectangle(QoxVirtualScreen* surface)
{
    VSParametersValues values;
    GetVSRotRectangleParameters(surface, values);
    showBoxValues(values);
}

void QoxSamplingInspectorController::UpdateVSGrid(QoxVirtualScreen* surface)
{
    VSParametersValues values;
    GetVSGridParameters(surface, values);
    showBoxValues(values);
}

// Shows a coordinate only where all listed points agree on it. Points at (0.2, 0.5) and (0.2, 0.7)
// keep sharedX true and turn sharedY false, so the X box gets a number and the Y box is emptied.
void QoxSamplingInspectorController::UpdateControlPointPosition()
{
    ControlPointValues points;
    // Without a grid geometry the list stays empty, and both boxes are cleared below.
    if (const QoxGeometryGrid* grid = GridGeometryOf(GetVirtualScreen()))
        getControlPointList(grid->GetGrid().GetCoreData(), points);
    bool sharedX = true;
    bool sharedY = true;
    for (const SWControlPoint& point : points) {
        // An exact comparison of the stored values, made before the conversion to pixels.
        sharedX = sharedX && point.position.x == points.front().position.x;
        sharedY = sharedY && point.position.y == points.front().position.y;
    }
    // Converting the first point is enough, because a coordinate is shown only when the others
    // equal it.
    const Zel::Vector2D<float> pixels = points.empty() ? Zel::Vector2D<float>{0.0f, 0.0f} : ToPixels(points.front().position);
    if (!points.empty() && sharedX)
        updateDoubleSpinBox(form_->samplingXBox, pixels.x);
    else
        form_->samplingXBox->clear();
    if (!points.empty() && sharedY)
        updateDoubleSpinBox(form_->samplingYBox, pixels.y);
    else
        form_->samplingYBox->clear();
}

// Corners use the same X and Y boxes as the control points, so the later of the two updates is
// what the user sees.
void QoxSamplingInspectorController::UpdateCornerBoxPosition(QoxVirtualScreen* surface)
{
    float x = 0.0f;
    float y = 0.0f;
    GetSelectedCornerPosition(surface, x, y);
    updateDoubleSpinBox(form_->samplingXBox, x);
    updateDoubleSpinBox(form_->samplingYBox, y);
}

void QoxSamplingInspectorController::UpdateEditGridCheckBox(bool checked)
{
    // Without the blocker setChecked would emit stateChanged, and KeyStoneChecked would push a
    // command for a change the user did not make.
    const QSignalBlocker blocker(form_->keyStoneCheckBox);
    form_->keyStoneCheckBox->setChecked(checked);
}

void QoxSamplingInspectorController::IChangedOfGeometricType()
{
    if (partner_ != nullptr)
        partner_->VSSamplingGeomtricTypeChanged();
}

Zel::Vector2D<float> QoxSamplingInspectorController::GetOutputResolution(QoxOutputGroup* group)
{
    if (group == nullptr)
        return {0.0f, 0.0f};
    const Zel::Vector2D<int> size = group->GetGroupCanvasResolution();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

// Commands of the sampling side

void QoxSamplingInspectorController::SendMoveCommand(Zel::Vector2D<float> position)
{
    auto* command = new VirtScreenMoveCommand(*manager_, *selection_, ITEM_VS_SAMPLING);
    command->records.push_back(ShownRecord());
    // The command takes an offset, not a target: going from (100, 50) to (130, 50) gives (30, 0).
    // It has to be worked out before currentPosition_ is overwritten, and the next move then
    // starts from the new position.
    command->toOffset = position - currentPosition_;
    command->fromOffset = {0.0f, 0.0f};
    currentPosition_ = position;
    Push(command);
}

void QoxSamplingInspectorController::SendResizeCommand(Zel::Vector2D<float> size)
{
    auto* command = new VirtScreenSetWidthHeightCommand(*manager_, *selection_, ITEM_VS_SAMPLING);
    command->records.push_back(ShownRecord());
    // Old and new size both go in, so currentSize_ may only change after this call.
    command->SetSize(currentSize_, size);
    currentSize_ = size;
    Push(command);
}

void QoxSamplingInspectorController::SendResizeAABBCommand(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox)
{
    auto* command = new VirtScreenResizeCommand(*manager_, *selection_, ITEM_VS_SAMPLING);
    command->records.push_back(ShownRecord());
    command->oldBox = oldBox;
    command->newBox = newBox;
    // The lists get one entry each, matching the single record pushed above.
    command->startRectangles.push_back(oldBox);
    command->endRectangles.push_back(newBox);
    Push(command);
}

// Slots

void QoxSamplingInspectorController::KeyStoneChecked(int state)
{
    if ((state != kChecked && state != kUnchecked) || GetVirtualScreen() == nullptr)
        return;
    // Ticking the box asks for a grid geometry, clearing it for a rotated rectangle.
    Push(new VirtScreenModGeometryModifierCommand(*manager_, *selection_, ShownRecord(),
                                                  state == kChecked ? VSGEOM_GRID : VSGEOM_ROTRECTANGLE, false));
}

void QoxSamplingInspectorController::HighQalitySurfaceChecked(int state)
{
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(shownItem_->parentId) : nullptr;
    if (group == nullptr || (state != kChecked && state != kUnchecked))
        return;
    // Set on the group directly; unlike the other edits here, no command is pushed.
    group->SetVirtualScreensUseHighQualityRendering(shownItem_->id, state == kChecked);
}
