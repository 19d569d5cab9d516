/*
 * Shows one side of the single selected surface, output or sampling by type_, in spin boxes and
 * turns typed numbers into undo commands. A selection notice names the surface,
 * ObserveVirtualScreen moves the callbacks to its group, and the group's notices then refresh the
 * boxes. Geometry is held in identity space and shown in pixels, so the convertor needs the
 * group's resolution before values are shown. Refreshes run under signal blockers, else a shown
 * value would come back as an edit. Values cached while showing supply the parts of an edit the
 * user did not type.
 */
#include "UI/QoxVirtualScreenInspectorController.h"

#include <cmath>
#include <numbers>

#include <QDoubleSpinBox>

#include "Model/QoxCanvas.h"
#include "Model/QoxCoordinateConvertor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxUndoService.h"
#include "ui_QoxMainWindow.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

// The sampling option of a surface changed; no constant of the model names it.
constexpr uint8_t kSamplingOptionKind = 16;
// The corner boxes of a rotated rectangle and of a grid's frame.
constexpr int kCornerBoxCount = 8;

// Only the first id of the list counts: a surface named further back is not matched, and an empty
// list matches nothing.
bool FirstIdIs(const VSManagementNotifier::Ids& ids, Qoxuid id) { return !ids.empty() && ids.front() == id; }

// The corner (-, +) of the box's own frame, turned with it.
Vec2 TopLeftOf(const QoxGeometry& geometry, const Zel::Rectangle& box, float angle)
{
    return box.centre + geometry.rotateVector2D({-box.half.x, box.half.y}, angle);
}

} // namespace

QoxVirtualScreenInspectorController::QoxVirtualScreenInspectorController(VsInspectorType type, QObject* parent)
    : QObject(parent)
    , type_(type)
    , shownItem_(std::make_unique<ItemIDInfo>())
{
    shownItem_->id = Qoxuid();
    shownItem_->parentId = Qoxuid();
    shownItem_->object = nullptr;
}

QoxVirtualScreenInspectorController::~QoxVirtualScreenInspectorController()
{
    if (canvasNotifier_ != nullptr)
        UnregisterCallback(*canvasNotifier_);
    if (selection_ != nullptr)
        UnregisterCallback(selection_->GetSelectionNotifier());
    convertor_.reset();
    shownItem_.reset();
}

void QoxVirtualScreenInspectorController::OutputEditorControllerNotification(Observable&, ObservableData*) {}

bool QoxVirtualScreenInspectorController::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager,
                                               QoxSelectionController* selection)
{
    form_ = form;
    manager_ = manager;
    selection_ = selection;
    convertor_ = std::make_unique<QoxCoordinateConvertor>();
    // The pointers are stored before this check, so after a failed Init some may be set and others
    // null. Nothing has been registered at this point.
    if (form_ == nullptr || manager_ == nullptr || selection_ == nullptr)
        return false;
    RegisterCallback(selection_->GetSelectionNotifier(), &QoxVirtualScreenInspectorController::ItemSelectionChanged);
    // Only the sampling inspector listens to the canvas. The notifier's address is kept because
    // the destructor unregisters through it.
    if (type_ == VS_INSPECTOR_SAMPLING && manager_->GetCanvas() != nullptr) {
        canvasNotifier_ = &manager_->GetCanvas()->GetNotifier();
        RegisterCallback(*canvasNotifier_, &QoxVirtualScreenInspectorController::CanvasNotification);
    }
    return true;
}

void QoxVirtualScreenInspectorController::DoConnect()
{
    if (form_ == nullptr)
        return;
    const bool sampling = type_ == VS_INSPECTOR_SAMPLING;
    Ui_QoxMainWindow& f = *form_;
    using Slot = void (QoxVirtualScreenInspectorController::*)(double);
    // Both inspectors share the same seven slots; the side only decides which boxes feed them.
    // Call this once per inspector, since a second round of connections would deliver each edit
    // twice.
    const std::pair<QDoubleSpinBox*, Slot> boxes[] = {
        {sampling ? f.samplingCentreXBox : f.vsOutputCentreXBox, &QoxVirtualScreenInspectorController::vsCentreXBoxEdited},
        {sampling ? f.samplingCentreYBox : f.vsOutputCentreYBox, &QoxVirtualScreenInspectorController::vsCentreYBoxEdited},
        {sampling ? f.samplingRotationBox : f.vsOutputRotationBox,
         &QoxVirtualScreenInspectorController::vsRotationBoxEdited},
        {sampling ? f.samplingWidthBox : f.vsOutputWidthBox, &QoxVirtualScreenInspectorController::vsWidthBoxEdited},
        {sampling ? f.samplingHeightBox : f.vsOutputHeightBox, &QoxVirtualScreenInspectorController::vsHeightBoxEdited},
        {sampling ? f.samplingXBox : f.vsOutputXBox, &QoxVirtualScreenInspectorController::vsXBoxEdited},
        {sampling ? f.samplingYBox : f.vsOutputYBox, &QoxVirtualScreenInspectorController::vsYBoxEdited},
    };
    for (const auto& [box, slot] : boxes) {
        // A typed number is one edit when it is committed, not one per key
        // (typing 120 would otherwise push 1, 12 and 120).
        box->setKeyboardTracking(false);
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, slot);
    }
}

void QoxVirtualScreenInspectorController::UpdateGridControlButtons() {}
void QoxVirtualScreenInspectorController::UpdateVSMask(QoxVirtualScreen*) {}
void QoxVirtualScreenInspectorController::UpdateSamplingOption(QoxVirtualScreen*) {}
void QoxVirtualScreenInspectorController::IChangedOfGeometricType() {}
void QoxVirtualScreenInspectorController::VSSamplingGeomtricTypeChanged() {}

Zel::Vector2D<float> QoxVirtualScreenInspectorController::GetOutputResolution(QoxOutputGroup* group)
{
    if (group == nullptr)
        return {0.0f, 0.0f};
    const Zel::Vector2D<int> size = group->GetGroupResolutionWithOverlap();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

void QoxVirtualScreenInspectorController::DisplayTopLeftCoordinates(bool on)
{
    if (on == displayTopLeft_)
        return;
    displayTopLeft_ = on;
    // With nothing shown the flag is merely stored, and the next surface is displayed by it.
    QoxVirtualScreen* surface = showing_ ? GetVirtualScreen() : nullptr;
    if (surface == nullptr)
        return;
    const SignalBlockers blockers = BlockOutputNotifications();
    // A triangle needs no refresh here: its position is the mean of its corners whichever way the
    // flag stands.
    if (surface->GetGeometryType() == VSGEOM_ROTRECTANGLE)
        UpdateVSRotRectangle(surface);
    else if (surface->GetGeometryType() == VSGEOM_GRID)
        UpdateVSGrid(surface);
}

// Showing values

void QoxVirtualScreenInspectorController::updateDoubleSpinBox(QDoubleSpinBox* box, double value)
{
    // A cleared box shows no value, whatever value() still holds.
    if (box->cleanText().isEmpty() || std::fabs(box->value() - value) > kBoxTolerance)
        box->setValue(value);
}

// Folds an angle into the range above -180 up to and including 180 degrees. fmod keeps the sign of
// its argument, so both ends need a correction: 270 degrees becomes -90, -270 becomes 90, and -180
// becomes 180.
float QoxVirtualScreenInspectorController::ToDisplayDegrees(float radians)
{
    constexpr float pi = std::numbers::pi_v<float>;
    float angle = std::fmod(radians, 2.0f * pi);
    if (angle > pi)
        angle -= 2.0f * pi;
    else if (angle <= -pi)
        angle += 2.0f * pi;
    return angle * 180.0f / pi;
}

// The result depends on the pixel dimensions last given to the convertor, which are those of the
// shown group.
Vec2 QoxVirtualScreenInspectorController::ToPixels(Vec2 identity) const
{
    Vec2 out{0.0f, 0.0f};
    convertor_->ConvertIdentityToPixelSpace(out, identity);
    return out;
}

Vec2 QoxVirtualScreenInspectorController::ToIdentity(Vec2 pixels) const
{
    Vec2 out{0.0f, 0.0f};
    convertor_->ConvertPixelToIdentitySpace(out, pixels);
    return out;
}

// The group is looked up by id on each call, so one that the manager no longer finds gives null
// instead of a pointer kept from earlier.
QoxOutputGroup* QoxVirtualScreenInspectorController::ShownGroup() const
{
    return manager_ != nullptr ? manager_->GetOutputGroup(shownItem_->parentId) : nullptr;
}

// Finds this inspector's side of the shown surface by id. Null means that the group or the surface
// is not there, and the edit slots use that as their signal to do nothing.
QoxVirtualScreen* QoxVirtualScreenInspectorController::GetVirtualScreen() const
{
    const QoxOutputGroup* group = ShownGroup();
    if (group == nullptr)
        return nullptr;
    if (type_ == VS_INSPECTOR_OUTPUT)
        return group->GetVirtualScreenOutput(shownItem_->id);
    return group->GetVirtualScreenSampling(shownItem_->id);
}

// Commands get a copy of the shown item whose object pointer is looked up afresh and whose type is
// that of this inspector's side, whatever the selection had put into those fields.
ItemIDInfo QoxVirtualScreenInspectorController::ShownRecord() const
{
    ItemIDInfo record = *shownItem_;
    record.object = GetVirtualScreen();
    record.type = SideItemType();
    return record;
}

// The undo service takes ownership and runs the command's redo at once, so callers must fill in
// every field beforehand and not use the pointer afterwards.
void QoxVirtualScreenInspectorController::Push(VirtScreenCommand* command) const
{
    QoxUndoService::Instance().Push(command);
}

Vec2 QoxVirtualScreenInspectorController::GetVSTriangleCentre(QoxVirtualScreen* surface)
{
    const auto* triangle = surface != nullptr ? dynamic_cast<const QoxGeometryTriangle*>(surface->GetGeometry()) : nullptr;
    // Without a triangle the last cached position is returned and the cache is left alone.
    if (triangle == nullptr)
        return ToPixels(currentPosition_);
    Vec2 sum{0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        sum = sum + Vec2(triangle->GetCorner(i).x, triangle->GetCorner(i).y);
    // The mean of the corners: (0, 0), (0.6, 0) and (0, 0.3) give (0.2, 0.1). It is cached in
    // identity space because a later edit of one centre box takes the other axis from here.
    currentPosition_ = sum * (1.0f / 3.0f);
    return ToPixels(currentPosition_);
}

void QoxVirtualScreenInspectorController::GetVSRotRectangleParameters(QoxVirtualScreen* surface,
                                                                      VSParametersValues& values)
{
    const auto* rectangle =
        surface != nullptr ? dynamic_cast<const QoxGeometryRotRectangle*>(surface->GetGeometry()) : nullptr;
    // For any other geometry neither the caller's values nor the cached ones are changed.
    if (rectangle == nullptr)
        return;
    const Zel::Rectangle& box = rectangle->GetRectangle();
    // The cached position follows the display mode: it is the turned top left corner or the
    // centre. Code that needs the true centre has to read it from the geometry.
    currentPosition_ = displayTopLeft_ ? TopLeftOf(*rectangle, box, rectangle->GetAngle()) : box.centre;
    currentSize_ = box.half * 2.0f;
    currentRotation_ = rectangle->GetAngle();
    // The convertor maps points, not lengths, so the size is passed as the point that far from the
    // corner (-1, 1), x to the right and y downwards. A size of 0.5 by 0.5 is converted as the
    // point (-0.5, 0.5).
    const Vec2 size = ToPixels({currentSize_.x - 1.0f, 1.0f - currentSize_.y});
    const Vec2 position = ToPixels(currentPosition_);
    values = {size.x, size.y, position.x, position.y, ToDisplayDegrees(currentRotation_)};
}

void QoxVirtualScreenInspectorController::GetVSGridParameters(QoxVirtualScreen* surface, VSParametersValues& values)
{
    const QoxGeometryGrid* grid = GridGeometryOf(surface);
    if (grid == nullptr)
        return;
    // The box and angle of the grid's frame take the place of a rectangle's; the position and size
    // then follow the same rules as in GetVSRotRectangleParameters.
    const Zel::Rectangle box = grid->GetBox();
    currentPosition_ = displayTopLeft_ ? TopLeftOf(*grid, box, grid->GetAngle()) : box.centre;
    currentSize_ = box.half * 2.0f;
    currentRotation_ = grid->GetAngle();
    const Vec2 size = ToPixels({currentSize_.x - 1.0f, 1.0f - currentSize_.y});
    const Vec2 position = ToPixels(currentPosition_);
    values = {size.x, size.y, position.x, position.y, ToDisplayDegrees(currentRotation_)};
}

void QoxVirtualScreenInspectorController::GetSelectedCornerPosition(QoxVirtualScreen* surface, float& x, float& y)
{
    // The outputs are zeroed first, so a missing surface, no selected corner or an unsuitable
    // geometry reports (0, 0) and not what the caller had in them.
    x = 0.0f;
    y = 0.0f;
    if (surface == nullptr || selectedCorner_ < 0 || selectedCorner_ >= kCornerBoxCount)
        return;
    Vec2 corner{0.0f, 0.0f};
    if (const auto* triangle = dynamic_cast<const QoxGeometryTriangle*>(surface->GetGeometry())) {
        // A triangle has three corners; the other box indexes name none.
        if (selectedCorner_ >= 3)
            return;
        corner = {triangle->GetCorner(selectedCorner_).x, triangle->GetCorner(selectedCorner_).y};
    } else if (surface->GetGeometryType() == VSGEOM_ROTRECTANGLE && surface->GetGeometry() != nullptr) {
        // A rotated rectangle answers for all eight box indexes, 0 to 7, which the check at the
        // top has already ensured.
        corner = surface->GetGeometry()->GetCornerBox(selectedCorner_);
    } else {
        // A grid ends here: its point boxes show control points, not corner boxes.
        return;
    }
    const Vec2 pixels = ToPixels(corner);
    x = pixels.x;
    y = pixels.y;
}

void QoxVirtualScreenInspectorController::getControlPointList(const SWGridObjectCoreData& core,
                                                              ControlPointValues& points) const
{
    // Collects the current values of the listed points in list order. A row and column for which
    // the grid has no point is skipped, so the result can be shorter than selectedControlPoints_.
    points.clear();
    for (const ItemControlPointInfo& info : selectedControlPoints_) {
        if (const SWControlPoint* point = core.GetControlPointPointer(info.row, info.column))
            points.push_back(*point);
    }
}

void QoxVirtualScreenInspectorController::ObserveControlPoint()
{
    // The list is rebuilt from the grid's own selected flags, row by row, rather than adjusted. If
    // the surface is missing or not a grid it stays empty, and the point position and
    // interpolation parts are hidden.
    selectedControlPoints_.clear();
    if (const QoxGeometryGrid* grid = GridGeometryOf(GetVirtualScreen())) {
        const SWGridObjectCoreData& core = grid->GetGrid().GetCoreData();
        int rows = 0;
        int columns = 0;
        core.GetControlPointArraySize(rows, columns);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const SWControlPoint* point = core.GetControlPointPointer(row, column);
                // The list holds 32; further selected points are not listed.
                if (point != nullptr && point->selected && selectedControlPoints_.size() < selectedControlPoints_.capacity())
                    selectedControlPoints_.push_back({row, column, nullptr});
            }
        }
    }
    const bool any = !selectedControlPoints_.empty();
    UI_ShowPointPosition(any);
    UI_ShowInterpolationEditor(any);
}

void QoxVirtualScreenInspectorController::UpdateCornerBoxSelection()
{
    const QoxVirtualScreen* surface = GetVirtualScreen();
    // -1 stands for no selected corner, which also covers a surface that is gone.
    selectedCorner_ = surface != nullptr ? surface->GetSelectedCornerBox() : -1;
    UI_ShowPointPosition(selectedCorner_ != -1);
}

void QoxVirtualScreenInspectorController::ShowValues(QoxVirtualScreen* surface)
{
    // The geometry type is asked of the surface itself, not taken from geometryType_, which tells
    // what the callbacks were set up for.
    switch (surface->GetGeometryType()) {
    case VSGEOM_TRIANGLE:
        UpdateVSTriangle(surface);
        break;
    case VSGEOM_ROTRECTANGLE:
        UpdateVSRotRectangle(surface);
        break;
    case VSGEOM_GRID:
        UpdateVSGrid(surface);
        break;
    default:
        break;
    }
}

// Following the selection and the model

void QoxVirtualScreenInspectorController::ItemSelectionChanged(Observable&, ObservableData* observed)
{
    const auto* data = dynamic_cast<const QoxSelectionController::SelectionNotifier::Data*>(observed);
    if (data == nullptr)
        return;
    // A corner picked on the earlier surface must not carry over, or the point boxes would refer
    // to a corner of the wrong one.
    selectedCorner_ = -1;
    // The sampling list is counted for both inspectors. An output selection therefore passes only
    // when its sampling side was added to the notice.
    const bool oneSurface = data->vsSamplings.size() == 1;
    if ((data->type == SELECTION_VS_OUTPUT || data->type == SELECTION_VS_SAMPLING) && oneSurface) {
        const ItemIDInfoList& side = type_ == VS_INSPECTOR_OUTPUT ? data->vsOutputs : data->vsSamplings;
        // A selection of the sampling side alone names no output side.
        if (side.empty()) {
            StopShowing();
            return;
        }
        UI_ShowInspectorContent(true);
        UI_ShowPointPosition(false);
        const ItemIDInfo& item = side.front();
        const QoxOutputGroup* group = manager_->GetOutputGroup(item.parentId);
        QoxVirtualScreen* surface = nullptr;
        if (group != nullptr)
            surface = type_ == VS_INSPECTOR_OUTPUT ? static_cast<QoxVirtualScreen*>(group->GetVirtualScreenOutput(item.id))
                                                   : group->GetVirtualScreenSampling(item.id);
        if (surface == nullptr)
            return;
        // Observing comes before showing: it gives the convertor the resolution of the surface's
        // group and makes this surface the shown one, and ShowValues relies on both.
        ObserveVirtualScreen(item, surface);
        const SignalBlockers blockers = BlockOutputNotifications();
        ShowValues(surface);
        UpdateVSMask(surface);
        UpdateSamplingOption(surface);
        return;
    }
    // A group, output or mixed selection that still comes down to one surface leaves the
    // inspector's content as it stands; everything else empties it.
    if ((data->type == SELECTION_OUTPUT_GROUP || data->type == SELECTION_OUTPUT || data->type == SELECTION_MIXED) &&
        oneSurface)
        return;
    StopShowing();
}

void QoxVirtualScreenInspectorController::StopShowing()
{
    if (showing_) {
        // The callbacks are removed while shownItem_ still holds the ids, because the group is
        // found through them.
        if (QoxOutputGroup* group = ShownGroup()) {
            UnregisterCallback(group->GetVSManagementNotifier());
            UnregisterCallback(group->GetGroupDisplaySettingsNotifier());
            if (geometryType_ == VSGEOM_GRID && GetVirtualScreen() != nullptr)
                UnregisterCallback(group->GetGridNotifier());
        }
    }
    // Clearing the ids makes the next surface count as belonging to a new group, even if it is the
    // same group again, so ObserveVirtualScreen registers the callbacks anew.
    shownItem_->id = Qoxuid(0);
    shownItem_->parentId = Qoxuid(0);
    showing_ = false;
    UI_ShowInspectorContent(false);
}

void QoxVirtualScreenInspectorController::ObserveVirtualScreen(const ItemIDInfo& item, QoxVirtualScreen* surface)
{
    QoxOutputGroup* group = manager_->GetOutputGroup(item.parentId);
    if (group == nullptr || surface == nullptr)
        return;
    // The old group has to be fetched now, since shownItem_ is overwritten at the end. While
    // nothing is shown there is no old group and nothing to unregister.
    QoxOutputGroup* oldGroup = showing_ ? ShownGroup() : nullptr;
    // The group's two callbacks and the pixel dimensions change only with the group. Moving
    // between two surfaces of one group keeps them, which avoids a second registration.
    if (!(item.parentId == shownItem_->parentId)) {
        convertor_->SetPixelSpaceDimensions(GetOutputResolution(group));
        if (oldGroup != nullptr) {
            UnregisterCallback(oldGroup->GetVSManagementNotifier());
            UnregisterCallback(oldGroup->GetGroupDisplaySettingsNotifier());
        }
        RegisterCallback(group->GetVSManagementNotifier(), &QoxVirtualScreenInspectorController::VirtualScreenChanged);
        RegisterCallback(group->GetGroupDisplaySettingsNotifier(),
                         &QoxVirtualScreenInspectorController::GroupDisplaySettingsNotification);
    }
    // The grid callback depends on the geometry as well as the group, so it is dropped whenever
    // the last surface was a grid and added again below if the new one is. Going from grid to grid
    // in one group thus leaves a single registration.
    if (oldGroup != nullptr && geometryType_ == VSGEOM_GRID)
        UnregisterCallback(oldGroup->GetGridNotifier());
    switch (surface->GetGeometryType()) {
    // A triangle has no size or angle to show and cannot be edited as a grid.
    case VSGEOM_TRIANGLE:
        UI_ShowSizeInfo(false);
        UI_ShowRotationInfo(false);
        UI_ShowGlobalGridInfo(false);
        UI_ShowGridCheckBox(false);
        break;
    case VSGEOM_ROTRECTANGLE:
        UI_ShowSizeInfo(true);
        UI_ShowRotationInfo(true);
        UI_ShowGlobalGridInfo(false);
        UI_ShowGridCheckBox(true);
        UpdateEditGridCheckBox(false);
        break;
    case VSGEOM_GRID:
        UI_ShowSizeInfo(true);
        UI_ShowRotationInfo(true);
        UI_ShowGlobalGridInfo(true);
        UI_ShowGridCheckBox(true);
        UpdateEditGridCheckBox(true);
        RegisterCallback(group->GetGridNotifier(), &QoxVirtualScreenInspectorController::VsGridChanged);
        break;
    default:
        break;
    }
    // Point details start hidden for each surface; they reappear when a corner box or a control
    // point is reported as selected.
    UI_ShowInterpolationEditor(false);
    UI_ShowPointPosition(false);
    // The points listed belonged to the surface shown before.
    if (!(item.id == shownItem_->id) || !(item.parentId == shownItem_->parentId))
        selectedControlPoints_.clear();
    *shownItem_ = item;
    // Remembers the type these callbacks were registered for. When the surface later changes its
    // type, this old value still tells whether a grid callback has to be removed.
    geometryType_ = surface->GetGeometryType();
    showing_ = true;
}

void QoxVirtualScreenInspectorController::VirtualScreenChanged(Observable&, ObservableData* observed)
{
    const auto* data = dynamic_cast<const VSManagementNotifier::Data*>(observed);
    if (data == nullptr || !showing_)
        return;
    // Held to the end of the function so that none of the refreshes below is taken for typing and
    // pushed as a command.
    const SignalBlockers blockers = BlockOutputNotifications();
    // The shown id may turn up in either list, so both are tried; which side's geometry changed is
    // decided by the kind below.
    const bool concerned = FirstIdIs(data->outputIds, shownItem_->id) || FirstIdIs(data->samplingIds, shownItem_->id);
    const uint8_t geometryKind = type_ == VS_INSPECTOR_OUTPUT ? VSKind::OutputGeometry : VSKind::SamplingGeometry;
    const uint8_t cornerKind = type_ == VS_INSPECTOR_OUTPUT ? VSKind::OutputCornerBox : VSKind::SamplingCornerBox;
    if (data->kind == geometryKind) {
        QoxVirtualScreen* surface = concerned ? GetVirtualScreen() : nullptr;
        if (surface == nullptr)
            return;
        switch (surface->GetGeometryType()) {
        case VSGEOM_GRID:
            UpdateVSGrid(surface);
            // The control points may have moved with the grid, so their position boxes are
            // refreshed too, but only if some are listed.
            if (!selectedControlPoints_.empty())
                UpdateControlPointPosition();
            break;
        case VSGEOM_ROTRECTANGLE:
            UpdateVSRotRectangle(surface);
            break;
        case VSGEOM_TRIANGLE:
            UpdateVSTriangle(surface);
            break;
        default:
            break;
        }
        // A corner moves along with the geometry, so its position is shown again after the
        // surface's values.
        if (selectedCorner_ != -1)
            UpdateCornerBoxPosition(surface);
    } else if (data->kind == cornerKind) {
        // No id check is needed here: the selected corner is read afresh from the shown surface,
        // so a notice about another surface only repeats what is already displayed.
        UpdateCornerBoxSelection();
        if (QoxVirtualScreen* surface = GetVirtualScreen())
            UpdateCornerBoxPosition(surface);
    } else if (data->kind == VSKind::GeometryType) {
        QoxVirtualScreen* surface = concerned ? GetVirtualScreen() : nullptr;
        if (surface == nullptr)
            return;
        // The shown item goes in again with its ids unchanged, so the group callbacks stay. Only
        // the grid callback and the visible parts follow the new type: from rectangle to grid, the
        // callback is added and the global grid part appears.
        const ItemIDInfo shown = *shownItem_;
        ObserveVirtualScreen(shown, surface);
        IChangedOfGeometricType();
    } else if (data->kind == VSKind::Mask) {
        if (FirstIdIs(data->outputIds, shownItem_->id))
            UpdateVSMask(GetVirtualScreen());
    } else if (data->kind == kSamplingOptionKind) {
        if (FirstIdIs(data->outputIds, shownItem_->id))
            UpdateSamplingOption(GetVirtualScreen());
    }
}

void QoxVirtualScreenInspectorController::GroupDisplaySettingsNotification(Observable&, ObservableData*)
{
    QoxOutputGroup* group = showing_ ? ShownGroup() : nullptr;
    if (group == nullptr)
        return;
    // The identity values have not changed, but they stand for other pixel numbers at the new
    // resolution. The convertor must therefore be updated before the values are shown.
    convertor_->SetPixelSpaceDimensions(GetOutputResolution(group));
    if (QoxVirtualScreen* surface = GetVirtualScreen()) {
        const SignalBlockers blockers = BlockOutputNotifications();
        ShowValues(surface);
    }
}

void QoxVirtualScreenInspectorController::VsGridChanged(Observable&, ObservableData* observed)
{
    const auto* data = dynamic_cast<const VirtScreenGridNotifier::Data*>(observed);
    if (data == nullptr)
        return;
    // Only a change of selection rebuilds the list of points. Movement of the points arrives
    // through VirtualScreenChanged as a geometry change.
    if (data->kind == VirtScreenGridNotifier::ControlPointSelectionChanged) {
        ObserveControlPoint();
        if (!selectedControlPoints_.empty()) {
            const SignalBlockers blockers = BlockOutputNotifications();
            UpdateControlPointPosition();
        }
    }
    UpdateGridControlButtons();
}

void QoxVirtualScreenInspectorController::CanvasNotification(Observable&, ObservableData*) {}

// Edits

void QoxVirtualScreenInspectorController::vsCentreXBoxEdited(double value)
{
    if (GetVirtualScreen() == nullptr)
        return;
    // The zero passed for y is a filler whose result is dropped. The other axis comes from the
    // cached identity value, not from its box, so the rounding of the displayed number does not
    // creep into the geometry.
    SendMoveCommand({ToIdentity({static_cast<float>(value), 0.0f}).x, currentPosition_.y});
}

void QoxVirtualScreenInspectorController::vsCentreYBoxEdited(double value)
{
    if (GetVirtualScreen() == nullptr)
        return;
    SendMoveCommand({currentPosition_.x, ToIdentity({0.0f, static_cast<float>(value)}).y});
}

void QoxVirtualScreenInspectorController::vsRotationBoxEdited(double value)
{
    QoxVirtualScreen* surface = GetVirtualScreen();
    if (surface == nullptr)
        return;
    // The box is in degrees and the model in radians: 90 becomes about 1.5708.
    const float radians = static_cast<float>(value) * std::numbers::pi_v<float> / 180.0f;
    if (surface->GetGeometryType() == VSGEOM_GRID) {
        auto* command = new VirtScreenGridResizeCommand(*manager_, *selection_, ShownRecord());
        command->newAngle = radians;
        Push(command);
    } else if (surface->GetGeometryType() == VSGEOM_ROTRECTANGLE) {
        const auto* rectangle = dynamic_cast<const QoxGeometryRotRectangle*>(surface->GetGeometry());
        if (rectangle == nullptr)
            return;
        auto* command = new VirtScreenRotRectangleModCommand(*manager_, *selection_);
        command->record = ShownRecord();
        command->oldAngle = currentRotation_;
        command->newAngle = radians;
        // The centre is read from the geometry because currentPosition_ holds the top left corner
        // while that display mode is on; using it here would shift the rectangle.
        command->oldRectangle = Zel::Rectangle{rectangle->GetRectangle().centre, currentSize_ * 0.5f};
        // Old and new rectangle are equal, so the command changes nothing but the angle.
        command->newRectangle = command->oldRectangle;
        // The cache is moved on before the push, so a following edit takes this angle as its old
        // one.
        currentRotation_ = radians;
        Push(command);
    }
}

void QoxVirtualScreenInspectorController::vsWidthBoxEdited(double value)
{
    QoxVirtualScreen* surface = GetVirtualScreen();
    if (surface == nullptr)
        return;
    // Undoes the conversion used for display: the typed pixels become a point measured from the
    // left edge at -1. If that point lies at x = -0.5, the width is 0.5 and the half stored for a
    // grid is 0.25.
    const float width = ToIdentity({static_cast<float>(value), 0.0f}).x + 1.0f;
    if (surface->GetGeometryType() == VSGEOM_GRID) {
        auto* command = new VirtScreenGridResizeCommand(*manager_, *selection_, ShownRecord());
        // Only the half width is set; the other fields keep what the command's constructor gave
        // them.
        command->newRectangle.half.x = width / 2.0f;
        Push(command);
    } else if (surface->GetGeometryType() == VSGEOM_ROTRECTANGLE) {
        // A rectangle is resized through both dimensions, so the untouched height is passed on
        // from the cache.
        SendResizeCommand({width, currentSize_.y});
    }
}

void QoxVirtualScreenInspectorController::vsHeightBoxEdited(double value)
{
    QoxVirtualScreen* surface = GetVirtualScreen();
    if (surface == nullptr)
        return;
    // Identity y runs downwards from 1 as pixels grow, hence the subtraction: a point at y = 0.5
    // means a height of 0.5, and one at y = -0.5 a height of 1.5.
    const float height = 1.0f - ToIdentity({0.0f, static_cast<float>(value)}).y;
    if (surface->GetGeometryType() == VSGEOM_GRID) {
        auto* command = new VirtScreenGridResizeCommand(*manager_, *selection_, ShownRecord());
        command->newRectangle.half.y = height / 2.0f;
        Push(command);
    } else if (surface->GetGeometryType() == VSGEOM_ROTRECTANGLE) {
        SendResizeCommand({currentSize_.x, height});
    }
}

void QoxVirtualScreenInspectorController::vsXBoxEdited(double value) { vsPointBoxEdited(0, value); }
void QoxVirtualScreenInspectorController::vsYBoxEdited(double value) { vsPointBoxEdited(1, value); }

// Shared by the two point boxes, with axis 0 for x and 1 for y. The typed pixel value is converted
// on that axis alone.
void QoxVirtualScreenInspectorController::vsPointBoxEdited(int axis, double value)
{
    QoxVirtualScreen* surface = GetVirtualScreen();
    if (surface == nullptr)
        return;
    const float typed = static_cast<float>(value);
    const float coordinate = axis == 0 ? ToIdentity({typed, 0.0f}).x : ToIdentity({0.0f, typed}).y;
    if (const QoxGeometryGrid* grid = GridGeometryOf(surface)) {
        // The boxes of a grid show its selected control points, which a
        // corner box never names.
        if (selectedControlPoints_.empty())
            return;
        auto* command = new VirtScreenGridCtrpAbsoluteMoveCommand(*manager_, *selection_, ShownRecord());
        // The command gets its own list of the points together with their values from before the
        // move, so it does not depend on a selection that may change later.
        command->controlPoints = selectedControlPoints_;
        ControlPointValues saved;
        getControlPointList(grid->GetGrid().GetCoreData(), saved);
        command->savedPoints.assign(saved.begin(), saved.end());
        command->axis = axis;
        command->value = coordinate;
        Push(command);
    } else if (const auto* triangle = dynamic_cast<const QoxGeometryTriangle*>(surface->GetGeometry())) {
        // -1 means that no corner is selected, and indexes from 3 up name no corner of a triangle,
        // so they must not reach the array below.
        if (selectedCorner_ < 0 || selectedCorner_ >= 3)
            return;
        auto* command = new VirtScreenTriangleModCommand(*manager_, *selection_);
        command->record = ShownRecord();
        // Both arrays start out as the present corners, then one coordinate of the new ones is
        // replaced. With corner 1 and axis 0, only newCorners[1].x differs.
        for (int i = 0; i < 3; ++i)
            command->oldCorners[i] = command->newCorners[i] = triangle->GetCorner(i);
        (axis == 0 ? command->newCorners[selectedCorner_].x : command->newCorners[selectedCorner_].y) = coordinate;
        Push(command);
    }
}

// Copying geometry

void QoxVirtualScreenInspectorController::copyGeometry(const GeometryPairs& pairs)
{
    if (manager_ == nullptr || selection_ == nullptr)
        return;
    // Pairs that cannot be copied are left out and the others still go through. All the commands
    // made are pushed as one, so a single undo covers the whole copy.
    std::vector<VirtScreenCommand*> commands;
    for (const auto& [source, destination] : pairs) {
        if (VirtScreenCommand* command = doCopyGeometry(source, destination))
            commands.push_back(command);
    }
    if (!commands.empty())
        Push(new VirtScreenCopyCommands(*manager_, *selection_, std::move(commands)));
}

// Changes the destination straight away and returns the command that describes the change, or null
// if nothing was copied. The caller receives ownership and has to pass the command on.
VirtScreenCommand* QoxVirtualScreenInspectorController::doCopyGeometry(QoxVirtualScreen* source,
                                                                       QoxVirtualScreen* destination)
{
    if (source == nullptr || destination == nullptr || source->GetGeometryType() != destination->GetGeometryType())
        return nullptr;
    // The record is built from the destination, since ShownRecord describes the inspected surface,
    // which need not be the one copied to.
    ItemIDInfo record;
    record.object = destination;
    record.id = destination->GetId();
    record.parentId = destination->GetGroupId();
    record.type = dynamic_cast<QoxVirtualScreenOutput*>(destination) != nullptr ? ITEM_VS_OUTPUT : ITEM_VS_SAMPLING;
    VirtScreenCommand* made = nullptr;
    if (const auto* from = dynamic_cast<const QoxGeometryTriangle*>(source->GetGeometry())) {
        auto* to = dynamic_cast<QoxGeometryTriangle*>(destination->GetGeometry());
        // In each branch this check comes before the command is created and before the destination
        // is touched, so a null return leaves nothing to free or restore.
        if (to == nullptr)
            return nullptr;
        auto* command = new VirtScreenTriangleModCommand(*manager_, *selection_);
        command->record = record;
        for (int i = 0; i < 3; ++i) {
            // The old corner has to be read before SetCorner overwrites it, or undo would have
            // nothing to go back to.
            command->oldCorners[i] = to->GetCorner(i);
            command->newCorners[i] = from->GetCorner(i);
            to->SetCorner(i, from->GetCorner(i));
        }
        made = command;
    } else if (const auto* from = dynamic_cast<const QoxGeometryRotRectangle*>(source->GetGeometry())) {
        auto* to = dynamic_cast<QoxGeometryRotRectangle*>(destination->GetGeometry());
        if (to == nullptr)
            return nullptr;
        auto* command = new VirtScreenRotRectangleModCommand(*manager_, *selection_);
        command->record = record;
        // The old angle and rectangle are likewise saved before the two setters below replace
        // them.
        command->oldAngle = to->GetAngle();
        command->oldRectangle = to->GetRectangle();
        command->newAngle = from->GetAngle();
        command->newRectangle = from->GetRectangle();
        to->SetAngle(from->GetAngle());
        to->SetRectangle(from->GetRectangle());
        made = command;
    } else if (const auto* from = dynamic_cast<const QoxGeometryGrid*>(source->GetGeometry())) {
        auto* to = dynamic_cast<QoxGeometryGrid*>(destination->GetGeometry());
        if (to == nullptr)
            return nullptr;
        auto* command =
            new VirtScreenGridModCommand(*manager_, *selection_, record, VirtScreenGridModCommand::kTurn, false);
        command->oldAngle = to->GetAngle();
        command->newAngle = from->GetAngle();
        // The command holds its own copy of the source grid, so later edits of the source do not
        // alter what a redo applies.
        command->newGridData = from->GetGrid().GetCoreData().GetCopy();
        // The selection is dropped and announced while the old grid is still in place, so that
        // observers let go of its points before the new data arrives.
        to->GetGrid().DeSelectAllControlPoints();
        to->SendControlPointSelectionUpdate();
        to->SetAngle(from->GetAngle());
        to->GetGrid().SetCoreData(*command->newGridData);
        to->GetGrid().ghostPoints.clear();
        made = command;
    } else {
        return nullptr;
    }
    // Reached only when one of the branches has altered the destination, which is then rebuilt
    // from its new geometry.
    destination->Reconstruct(true);
    return made;
}
