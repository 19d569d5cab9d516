/*
 * Keeps a warp grid that is built once in the constructor and stays a grid for life. Changes to
 * the geometry go through Reconstruct, which rebuilds the grid, lets the output group update its
 * correction, refreshes the bounding box and then notifies. Two channels carry the news: the grid
 * reports control point changes through the grid notifier, and the surface reports geometry and
 * corner box changes through the management notifier. While a saved correction is being read, the
 * restoring_ flag holds back the group update and the geometry notification.
 */
#include "Model/VirtualScreen/QoxGeometricCorrection.h"

#include <exception>
#include <tinyxml2.h>

#include "Model/QoxOutputGroup.h"
#include "Model/VirtScreenGridNotifier.h"

QoxGeometryGridGeomCorrection::QoxGeometryGridGeomCorrection(Vertices& vertices, Qoxuid groupId, Qoxuid correctionId,
                                                             VirtScreenGridNotifier* notifier,
                                                             const Zel::Vector2D<float>& aspect)
    : QoxGeometryGridSampling(aspect, vertices, ITEM_TYPE_GEOMCORRECTION, GRIDTEXCOORD_EXTERNAL,
                              GRIDTEXCOORD_FROM_GRID, groupId, correctionId, notifier)
{
}

void QoxGeometryGridGeomCorrection::send(uint8_t kind)
{
    if (notifier_ == nullptr) {
        return;
    }
    VirtScreenGridNotifier::Data data;
    data.kind = kind;
    // For a correction the first id slot carries the group and the second the correction itself,
    // so observers need both to find the grid.
    data.firstCorrectionId = groupId_;
    data.secondCorrectionId = surfaceId_;
    notifier_->NotifyObservers(&data);
}

void QoxGeometryGridGeomCorrection::SendControlPointSelectionUpdate()
{
    send(VirtScreenGridNotifier::ControlPointSelectionChanged);
}

void QoxGeometryGridGeomCorrection::SendGhostControlPointUpdate()
{
    send(VirtScreenGridNotifier::GhostControlPointChanged);
}

QoxGeometricCorrection::QoxGeometricCorrection(QoxOutputGroup* group, Qoxuid id, Zel::Vector2D<float> aspect)
    : QoxVirtualScreen(group, id, VSTYPE_GEOMCORRECTION, VSGEOM_GRID, aspect, group->GetVSManagementNotifier(),
                       "GEOMETRY_CORRECTION")
{
    auto grid = std::make_unique<QoxGeometryGridGeomCorrection>(vertices_, groupId_, id_, &group->GetGridNotifier(),
                                                                aspect_);
    // A correction has no sampling partner, so the grid is rebuilt from its own data alone. This
    // must come before RecalcAABB, which reads the finished geometry.
    grid->Reconstruct(nullptr);
    geometry_ = std::move(grid);
    RecalcAABB();
}

QoxGeometryGridGeomCorrection* QoxGeometricCorrection::GetCorrectionGrid() const
{
    return dynamic_cast<QoxGeometryGridGeomCorrection*>(geometry_.get());
}

void QoxGeometricCorrection::notifyCorrection(uint8_t kind) const
{
    VSManagementNotifier::Data data;
    data.kind = kind;
    data.groupId = groupId_;
    data.correctionId = id_.value;
    notifier_->NotifyObservers(&data);
}

// Enabling only sets the flag. Disabling also drops the ghost points, the control point selection
// and the selected corner box, so no editing state outlives the correction. No notification tells
// of the flag itself.
void QoxGeometricCorrection::SetEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    QoxGeometryGridGeomCorrection* grid = GetCorrectionGrid();
    if (enabled || grid == nullptr) {
        return;
    }
    grid->GetGrid().ghostPoints.clear();
    grid->GetGrid().DeSelectAllControlPoints();
    Reconstruct(true);
    if (selectedCornerBox_ != -1) {
        selectedCornerBox_ = -1;
        sendSelectedCornerBoxUpdate();
    }
}

void QoxGeometricCorrection::Reconstruct(bool notify)
{
    if (geometry_) {
        geometry_->Reconstruct(nullptr);
    }
    // During a restore the group is left alone, because restoreContent of the base class calls
    // Reconstruct before the restore has finished.
    if (!restoring_ && group_ != nullptr) {
        group_->UpdateGeometryCorrection();
    }
    RecalcAABB();
    if (notify && !restoring_) {
        notifyCorrection(VSKind::CorrectionGeometry);
    }
}

// Shifts the existing grid without a rebuild, and unlike Reconstruct it does not call
// UpdateGeometryCorrection on the group.
void QoxGeometricCorrection::Move(Zel::Vector2D<float> delta, bool notify)
{
    if (geometry_) {
        geometry_->Move(delta);
    }
    RecalcAABB();
    if (notify) {
        notifyCorrection(VSKind::CorrectionGeometry);
    }
}

void QoxGeometricCorrection::AspectRatioHasChanged(Zel::Vector2D<float> aspect, bool notify)
{
    aspect_ = aspect;
    Reconstruct(notify);
}

void QoxGeometricCorrection::SetSelectedCornerBox(int index, bool notify)
{
    if (index == selectedCornerBox_) {
        return;
    }
    selectedCornerBox_ = index;
    if (notify) {
        sendSelectedCornerBoxUpdate();
    }
}

void QoxGeometricCorrection::sendSelectedCornerBoxUpdate()
{
    notifyCorrection(VSKind::CorrectionCornerBox);
}

void QoxGeometricCorrection::UpdateTextureCoords(Zel::Vector2D<float> position, Zel::Vector2D<float> size,
                                                 bool notify)
{
    QoxGeometryGridGeomCorrection* grid = GetCorrectionGrid();
    if (grid == nullptr) {
        return;
    }
    const float x = position.x;
    const float y = position.y;
    // The corners go in as low x and high x at the far y, then the same pair at the near y.
    // Position (0.5, 0) with size (0.5, 1) gives (0.5, 1), (1, 1), (0.5, 0), (1, 0).
    grid->GetGrid().UpdateTexcoordsBasedOnQuad({x, y + size.y}, {x + size.x, y + size.y}, {x, y}, {x + size.x, y});
    if (notify) {
        notifyCorrection(VSKind::CorrectionGeometry);
    }
}

void QoxGeometricCorrection::saveLeadingAttributes(PersistentWriter& writer) const
{
    writer.Attribute("enabled", enabled_);
}

bool QoxGeometricCorrection::restoreContent(const tinyxml2::XMLElement* element)
{
    bool enabled = false;
    if (!restoreAttribute(element, "enabled", enabled)) {
        return false;
    }
    enabled_ = enabled;
    restoring_ = true;
    bool restored = false;
    // An exception counts as a failed restore. Catching it here also makes sure restoring_ is
    // cleared below; left set, it would silence each later Reconstruct.
    try {
        restored = QoxVirtualScreen::restoreContent(element);
    } catch (const std::exception&) {
        restored = false;
    }
    restoring_ = false;
    return restored;
}
