/*
 * Applies and takes back edits to surfaces: position, size, corners, warping, masks and rotation.
 * A command holds records naming its surfaces together with the values for both directions; redo
 * and undo then run the same private helper with one set or the other. Helpers mostly resolve a
 * record through FindVirtScreenObject, which prefers the record's object pointer and otherwise
 * goes by group and surface id. Several undo methods null the pointers first, so from then on the
 * ids decide. Callers fill the public fields before the first redo, while the warp and rotate
 * commands capture their starting state in the constructor.
 */
#include "UI/Commands/VirtScreenCommands.h"

#include <cmath>

#include <QObject>

#include "Log/ZelLog.h"
#include "Model/QoxEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "UI/QoxSelectionController.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

// The side argument picks the lookup, not record.type, so one record can be resolved on either
// side of a surface. A geometric correction needs subId as well as id. An unknown side gives null,
// which callers treat as a surface to skip.
QoxVirtualScreen* ObjectInGroup(const QoxOutputGroup& group, const ItemIDInfo& record, int side)
{
    switch (side) {
    case ITEM_VS_OUTPUT:
        return group.GetVirtualScreenOutput(record.id);
    case ITEM_VS_SAMPLING:
        return group.GetVirtualScreenSampling(record.id);
    case ITEM_GEOMETRIC_CORRECTION:
        return group.GetGeometricCorrection(record.id, record.subId);
    default:
        return nullptr;
    }
}

// Once the pointers are null, lookups fall back to the ids, which still name a surface if the
// object behind them was replaced while the command lay in the history.
template <typename Records> void ClearObjects(Records& records)
{
    for (ItemIDInfo& record : records)
        record.object = nullptr;
}

} // namespace

// The cache is read and written: the caller starts it at null and passes the same variable for a
// whole run of records. It must not outlive that run, since it holds a bare group pointer.
QoxVirtualScreen* FindVirtScreenObject(QoxOutputManager* manager, const ItemIDInfo& record, int side,
                                       QoxOutputGroup** cache)
{
    // A set pointer wins over side and ids, which are then not looked at. It must point to a live
    // object, because dynamic_cast reads it; an object that is no surface gives null.
    if (record.object != nullptr)
        return dynamic_cast<QoxVirtualScreen*>(record.object);
    if (manager == nullptr)
        return nullptr;
    QoxOutputGroup* group = cache != nullptr ? *cache : nullptr;
    // The cached group serves only while its id matches the record's parent. Records with parents
    // A, A, B cost two group lookups, while A, B, A cost three, so records sorted by group are
    // cheapest.
    if (group == nullptr || !(group->GetId() == record.parentId))
        group = manager->GetOutputGroup(record.parentId);
    if (cache != nullptr)
        *cache = group;
    return group != nullptr ? ObjectInGroup(*group, record, side) : nullptr;
}

// Ignores both record.object and any caller's choice of side: record.type alone decides which kind
// of object is fetched.
QoxVirtualScreen* LookUpVirtScreenObject(QoxOutputManager* manager, const ItemIDInfo& record)
{
    const QoxOutputGroup* group = manager != nullptr ? manager->GetOutputGroup(record.parentId) : nullptr;
    return group != nullptr ? ObjectInGroup(*group, record, record.type) : nullptr;
}

// Works in both directions, from output to sampling and from sampling to its output parent. The
// type is filled in even when no partner exists, so callers must test the object, not the type, to
// learn whether there is another side.
ItemIDInfo OtherSideOf(const QoxVirtualScreen& surface)
{
    ItemIDInfo other;
    QoxVirtualScreen* side = nullptr;
    if (const auto* output = dynamic_cast<const QoxVirtualScreenOutput*>(&surface)) {
        side = output->GetSampling();
        other.type = ITEM_VS_SAMPLING;
    } else if (const auto* sampling = dynamic_cast<const QoxVirtualScreenSampling*>(&surface)) {
        side = sampling->GetOutputParent();
        other.type = ITEM_VS_OUTPUT;
    }
    if (side != nullptr) {
        other.object = side;
        other.id = side->GetId();
        other.parentId = side->GetGroupId();
    }
    return other;
}

// Move

VirtScreenMoveCommand::VirtScreenMoveCommand(QoxOutputManager& manager, QoxSelectionController& selection, int s)
    : VirtScreenCommand(manager, selection)
    , side(s)
{
    setText(QObject::tr("Move Virtual Screen"));
}

void VirtScreenMoveCommand::SetVSPointerToNull() { ClearObjects(records); }

// Shifts by a difference and not to a stored position, so each call adds to where the surfaces
// stand now. Redo and undo therefore have to alternate.
void VirtScreenMoveCommand::moveBy(Zel::Vector2D<float> delta)
{
    // The move is dropped only if both axes are below the threshold; a shift along one axis alone
    // still goes through.
    if (std::fabs(delta.x) < 0.000001f && std::fabs(delta.y) < 0.000001f)
        return;
    QoxOutputGroup* cache = nullptr;
    for (const ItemIDInfo& record : records) {
        if (QoxVirtualScreen* object = FindVirtScreenObject(outputManager, record, side, &cache))
            object->Move(delta, true);
    }
}

void VirtScreenMoveCommand::redo()
{
    // With fromOffset (1, 2) and toOffset (4, 2) the surfaces shift by (3, 0), and undo shifts
    // them by (-3, 0).
    moveBy(toOffset - fromOffset);
    selectionController->RecalcMultiSelectionBoxes();
}

void VirtScreenMoveCommand::undo()
{
    SetVSPointerToNull();
    moveBy(fromOffset - toOffset);
    selectionController->RecalcMultiSelectionBoxes();
}

// Resize by a box

VirtScreenResizeCommand::VirtScreenResizeCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                                 int s)
    : VirtScreenCommand(manager, selection)
    , side(s)
{
    setText(QObject::tr("Resize Surface"));
}

// Resolves the records just as map does, so the surfaces prepared here are the ones a following
// resize reaches.
void VirtScreenResizeCommand::StartResize()
{
    QoxOutputGroup* cache = nullptr;
    for (const ItemIDInfo& record : records) {
        if (QoxVirtualScreen* object = FindVirtScreenObject(outputManager, record, side, &cache))
            object->StartResize();
    }
}

// Carries each rectangle from one box to the other, keeping its relative place. The rectangles
// must be those measured while the selection filled the from box: redo pairs oldBox with
// startRectangles, undo pairs newBox with endRectangles. Working from stored rectangles instead of
// current ones keeps repeated runs from adding up rounding errors.
void VirtScreenResizeCommand::map(const Zel::Rectangle& from, const Zel::Rectangle& to,
                                  const VirtScreenList<Zel::Rectangle>& rectangles)
{
    // An axis on which the source box has practically no extent gets scale 1, which avoids a
    // division by zero and leaves sizes on that axis as they are.
    const Vec2 scale{std::fabs(2.0f * from.half.x) > 0.00001f ? (2.0f * to.half.x) / (2.0f * from.half.x) : 1.0f,
                     std::fabs(2.0f * from.half.y) > 0.00001f ? (2.0f * to.half.y) / (2.0f * from.half.y) : 1.0f};
    const Vec2 fromLower = from.centre - from.half;
    const Vec2 toLower = to.centre - to.half;
    QoxOutputGroup* cache = nullptr;
    // Records and rectangles are matched by index and the shorter list ends the loop. A surface
    // that can't be found is skipped without disturbing the pairing of those after it.
    for (size_t i = 0; i < records.size() && i < rectangles.size(); ++i) {
        QoxVirtualScreen* object = FindVirtScreenObject(outputManager, records[i], side, &cache);
        if (object == nullptr)
            continue;
        // Say from has centre (0, 0) and half (1, 1), to has centre (1, 0) and half (2, 1), so
        // scale is (2, 1) and both lower corners are (-1, -1). A rectangle with centre (0.5, 0)
        // and half (0.5, 1) gives low (1, 0) and high (2, 2), then lo (1, -1) and hi (3, 1):
        // centre (2, 0), half (1, 1). It touched the right edge before and still does.
        const Zel::Rectangle& r = rectangles[i];
        const Vec2 low = r.centre - r.half - fromLower;
        const Vec2 high = r.centre + r.half - fromLower;
        const Vec2 lo{low.x * scale.x + toLower.x, low.y * scale.y + toLower.y};
        const Vec2 hi{high.x * scale.x + toLower.x, high.y * scale.y + toLower.y};
        object->Resize(Zel::Rectangle{(lo + hi) * 0.5f, (hi - lo) * 0.5f}, true);
    }
}

void VirtScreenResizeCommand::redo()
{
    map(oldBox, newBox, startRectangles);
    selectionController->RecalcMultiSelectionBoxes();
}

void VirtScreenResizeCommand::undo()
{
    ClearObjects(records);
    map(newBox, oldBox, endRectangles);
    selectionController->RecalcMultiSelectionBoxes();
}

// Width and height of rotated rectangles

VirtScreenSetWidthHeightCommand::VirtScreenSetWidthHeightCommand(QoxOutputManager& manager,
                                                                 QoxSelectionController& selection, int s)
    : VirtScreenCommand(manager, selection)
    , side(s)
{
    setText(QObject::tr("Resize Surface"));
}

// Uses the record's pointer alone, with no lookup by id, so a record without an object is passed
// over, as is a surface that isn't a rotated rectangle.
void VirtScreenSetWidthHeightCommand::apply(Zel::Vector2D<float> size)
{
    for (const ItemIDInfo& record : records) {
        auto* object = dynamic_cast<QoxVirtualScreen*>(record.object);
        auto* rectangle = object != nullptr && object->GetGeometryType() == VSGEOM_ROTRECTANGLE
                              ? dynamic_cast<QoxGeometryRotRectangle*>(object->GetGeometry())
                              : nullptr;
        if (rectangle == nullptr)
            continue;
        // The size is the full width and height while Rectangle stores halves: (4, 2) becomes half
        // (2, 1). The centre stays, so the surface grows evenly to both sides.
        rectangle->SetRectangle(Zel::Rectangle{rectangle->GetRectangle().centre, size * 0.5f});
        object->Reconstruct(true);
    }
}

// Triangle corners

VirtScreenTriangleModCommand::VirtScreenTriangleModCommand(QoxOutputManager& manager,
                                                           QoxSelectionController& selection)
    : VirtScreenCommand(manager, selection)
{
    setText(QObject::tr("Modify Triangle"));
}

// The corners are absolute, so running this twice gives the same triangle. If the surface has
// another shape by now, nothing is changed.
void VirtScreenTriangleModCommand::apply(const Zel::Vector3D<float> (&corners)[3])
{
    QoxVirtualScreen* object = FindVirtScreenObject(outputManager, record, record.type);
    auto* triangle = object != nullptr && object->GetGeometryType() == VSGEOM_TRIANGLE
                         ? dynamic_cast<QoxGeometryTriangle*>(object->GetGeometry())
                         : nullptr;
    if (triangle == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
        triangle->SetCorner(i, corners[i]);
    // One rebuild after all three corners are set, so no half-changed triangle is ever built.
    object->Reconstruct(true);
}

void VirtScreenTriangleModCommand::redo()
{
    apply(newCorners);
    selectionController->RecalcMultiSelectionBoxes();
}

void VirtScreenTriangleModCommand::undo()
{
    record.object = nullptr;
    apply(oldCorners);
    selectionController->RecalcMultiSelectionBoxes();
}

// Rotated rectangle

VirtScreenRotRectangleModCommand::VirtScreenRotRectangleModCommand(QoxOutputManager& manager,
                                                                   QoxSelectionController& selection)
    : VirtScreenCommand(manager, selection)
{
    setText(QObject::tr("Modify Rectangle"));
}

// Rectangle and angle are both set before the single rebuild. Both are absolute values, so the
// result doesn't depend on the state the surface was in, provided it is still a rotated rectangle.
void VirtScreenRotRectangleModCommand::apply(float angle, const Zel::Rectangle& rectangle)
{
    QoxVirtualScreen* object = FindVirtScreenObject(outputManager, record, record.type);
    auto* geometry = object != nullptr && object->GetGeometryType() == VSGEOM_ROTRECTANGLE
                         ? dynamic_cast<QoxGeometryRotRectangle*>(object->GetGeometry())
                         : nullptr;
    if (geometry == nullptr)
        return;
    geometry->SetRectangle(rectangle);
    geometry->SetAngle(angle);
    object->Reconstruct(true);
}

void VirtScreenRotRectangleModCommand::redo()
{
    apply(newAngle, newRectangle);
    selectionController->RecalcMultiSelectionBoxes();
}

void VirtScreenRotRectangleModCommand::undo()
{
    record.object = nullptr;
    apply(oldAngle, oldRectangle);
    selectionController->RecalcMultiSelectionBoxes();
}

// Warp and unwarp

VirtScreenModGeometryModifierCommand::VirtScreenModGeometryModifierCommand(QoxOutputManager& manager,
                                                                           QoxSelectionController& selection,
                                                                           const ItemIDInfo& item,
                                                                           EVIRTSCREENTGEOMTYPE target, bool isChild)
    : VirtScreenCommand(manager, selection)
    , targetType(target)
    , record(item)
{
    setText(QObject::tr("Warp/Unwarp"));
    // The starting state is read from the record's pointer, not looked up by id, so the caller
    // must pass a record with its object set for anything to be saved.
    auto* object = dynamic_cast<QoxVirtualScreen*>(record.object);
    if (object == nullptr || object->GetGeometry() == nullptr)
        return;
    currentType = object->GetGeometryType();
    const ItemIDInfo other = OtherSideOf(*object);
    const auto* otherObject = dynamic_cast<const QoxVirtualScreen*>(other.object);
    if (currentType == VSGEOM_GRID) {
        if (auto* grid = dynamic_cast<QoxGeometryGrid*>(object->GetGeometry())) {
            // A copy is kept because the live grid can still be edited, and is given up when the
            // surface changes shape.
            savedGridData = grid->GetGrid().GetCoreData().GetCopy();
            savedAngle = grid->GetAngle();
            savedRectangle = grid->GetBox();
        }
        // The partner gets a command of its own with its own saved state. Passing true for isChild
        // stops the chain there: the partner's partner is this surface, and without the flag the
        // two would go on creating commands for each other.
        if (!isChild && otherObject != nullptr && otherObject->GetGeometryType() == VSGEOM_GRID)
            child = std::make_unique<VirtScreenModGeometryModifierCommand>(manager, selection, other, VSGEOM_ROTRECTANGLE,
                                                                           true);
    } else if (currentType == VSGEOM_ROTRECTANGLE) {
        if (auto* rectangle = dynamic_cast<QoxGeometryRotRectangle*>(object->GetGeometry())) {
            savedAngle = rectangle->GetAngle();
            savedRectangle = rectangle->GetRectangle();
            // These vertices are what the grid is built from when the rectangle is warped.
            savedVertices = rectangle->GetVertices();
        }
        if (!isChild && otherObject != nullptr && otherObject->GetGeometryType() == VSGEOM_ROTRECTANGLE)
            child = std::make_unique<VirtScreenModGeometryModifierCommand>(manager, selection, other, VSGEOM_GRID, true);
    }
}

VirtScreenModGeometryModifierCommand::~VirtScreenModGeometryModifierCommand() = default;

// Serves both directions: redo goes from currentType to targetType, undo the other way. The shape
// is switched first, then the new geometry object is fetched afresh and filled from the saved
// values, because the pointer to the old geometry no longer applies after the switch.
void VirtScreenModGeometryModifierCommand::transform(EVIRTSCREENTGEOMTYPE from, EVIRTSCREENTGEOMTYPE to)
{
    if (from == to)
        return;
    QoxVirtualScreen* object = FindVirtScreenObject(outputManager, record, record.type);
    if (object == nullptr)
        return;
    // The control point selection is cleared and announced while the grid is still the surface's
    // geometry; after the switch it could no longer be reached from here. A failed cast is logged
    // but doesn't stop the conversion.
    if (from == VSGEOM_GRID) {
        auto* grid = dynamic_cast<QoxGeometryGrid*>(object->GetGeometry());
        if (grid == nullptr) {
            ZEL_LOG_ERROR("GeometryGrid is null pointer");
        } else {
            grid->GetGrid().DeSelectAllControlPoints();
            grid->SendControlPointSelectionUpdate();
        }
    }
    // When the switch is refused, the saved values aren't written and no rebuild takes place.
    if (!object->ChangeGeometryModifier(to, true))
        return;
    if (to == VSGEOM_GRID) {
        if (auto* grid = dynamic_cast<QoxGeometryGrid*>(object->GetGeometry())) {
            // Grid data exists only if the surface was a grid at construction, so undoing an
            // unwarp brings back the saved grid. A surface that began as a rectangle gets a grid
            // newly built from that rectangle each time the warp is redone.
            if (savedGridData != nullptr) {
                grid->GetGrid().SetCoreData(*savedGridData);
                grid->SetBox(savedRectangle);
                grid->SetAngle(savedAngle);
            } else {
                grid->ConstructGridFromRotRectangle(savedVertices, savedRectangle, savedAngle);
            }
        }
    } else if (to == VSGEOM_ROTRECTANGLE) {
        // For a surface that began as a grid, the saved rectangle and angle are the grid's box and
        // angle, so unwarping keeps the overall placement and drops the bending until undo.
        if (auto* rectangle = dynamic_cast<QoxGeometryRotRectangle*>(object->GetGeometry())) {
            rectangle->SetAngle(savedAngle);
            rectangle->SetRectangle(savedRectangle);
        }
    }
    object->Reconstruct(true);
}

void VirtScreenModGeometryModifierCommand::redo()
{
    transform(currentType, targetType);
    if (child != nullptr) {
        // The manager is handed on before each run so that the child looks up its surface in the
        // same model as its parent.
        child->outputManager = outputManager;
        child->redo();
    }
}

void VirtScreenModGeometryModifierCommand::undo()
{
    record.object = nullptr;
    transform(targetType, currentType);
    if (child != nullptr) {
        child->outputManager = outputManager;
        child->undo();
    }
}

// Masks

VirtScreenMaskCommand::VirtScreenMaskCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                             QoxMaskSourcePool& pool)
    : VirtScreenCommand(manager, selection)
    , maskPool(&pool)
{
    setText(QObject::tr("Virtual Screen Masking"));
}

// A set pointer is used whatever the record's type. Without one, only an output record is looked
// up, so a sampling record then yields null and its surface is left alone.
QoxVirtualScreenOutput* VirtScreenMaskCommand::surfaceOf(const ItemIDInfo& record) const
{
    if (record.object != nullptr)
        return dynamic_cast<QoxVirtualScreenOutput*>(record.object);
    if (record.type != ITEM_VS_OUTPUT)
        return nullptr;
    return dynamic_cast<QoxVirtualScreenOutput*>(FindVirtScreenObject(outputManager, record, ITEM_VS_OUTPUT));
}

// Must run after records is filled and before the first redo, or undo has no earlier values to
// write. A repeated call starts over.
void VirtScreenMaskCommand::storeCurrentMaskingOptions()
{
    oldSettings.clear();
    for (const ItemIDInfo& record : records) {
        VirtScreenMaskSettings settings;
        if (const QoxVirtualScreenOutput* surface = surfaceOf(record)) {
            settings.maskImagePath = surface->GetMaskSourcePath();
            settings.maskMode = surface->GetMaskMode();
            settings.inverted = surface->IsMaskInverted();
            settings.enabled = surface->IsMaskEnabled();
        }
        // A record whose surface isn't found still adds a default entry, which keeps oldSettings
        // in step with records for undo's matching by index.
        oldSettings.push_back(settings);
    }
}

// The selector limits undo as well as redo: with kInverted, undo puts back the inversion and
// leaves mode, image and enabled state as they are, even if they have changed since.
void VirtScreenMaskCommand::apply(QoxVirtualScreenOutput& surface, const VirtScreenMaskSettings& settings) const
{
    // The image is touched only when the path differs, which saves loading it again. An empty path
    // takes the mask away; a new path without a pool leaves the current mask in place.
    if ((selector == kAll || selector == kImage) &&
        settings.maskImagePath.GetPath() != surface.GetMaskSourcePath().GetPath()) {
        if (settings.maskImagePath.GetPath().empty())
            surface.SetMaskSource(nullptr);
        else if (maskPool != nullptr)
            surface.SetMaskSource(maskPool->LoadSourceImage(settings.maskImagePath.GetPath()));
    }
    if (selector == kAll || selector == kMode)
        surface.SetMaskMode(settings.maskMode);
    if (selector == kAll || selector == kInverted)
        surface.SetMaskInverted(settings.inverted);
    if (selector == kAll || selector == kEnabled)
        surface.SetMaskEnabled(settings.enabled);
}

// All surfaces receive the same new settings here, whereas undo gives each its own old ones.
void VirtScreenMaskCommand::redo()
{
    for (const ItemIDInfo& record : records) {
        if (QoxVirtualScreenOutput* surface = surfaceOf(record))
            apply(*surface, newSettings);
    }
}

void VirtScreenMaskCommand::undo()
{
    ClearObjects(records);
    for (size_t i = 0; i < records.size() && i < oldSettings.size(); ++i) {
        if (QoxVirtualScreenOutput* surface = surfaceOf(records[i]))
            apply(*surface, oldSettings[i]);
    }
}

// Rotation of a selection

VirtScreenRotateCommand::VirtScreenRotateCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                                 const std::map<Qoxuid, ItemIDInfo>& list, int s)
    : VirtScreenCommand(manager, selection)
    , surfaces(list)
    , side(s)
{
    // The box angle before the turn is kept so that redo can set start plus rotation instead of
    // adding to the current angle.
    if (const QoxOutputEditor* editor = manager.GetOutputEditor())
        selectionBoxAngle = editor->GetSelectionAABB().angle;
    Vec2 sum{0.0f, 0.0f};
    // Surfaces without geometry or with a shape not handled below are left out, both from the
    // common centre and from later runs. The map is walked in ascending id, which fixes the order
    // of the three lists.
    for (const auto& [id, record] : surfaces) {
        QoxVirtualScreen* object = FindVirtScreenObject(outputManager, record, side);
        QoxGeometry* geometry = object != nullptr ? object->GetGeometry() : nullptr;
        if (geometry == nullptr)
            continue;
        Vec2 centre;
        float angle = 0.0f;
        if (auto* triangle = object->GetGeometryType() == VSGEOM_TRIANGLE ? dynamic_cast<QoxGeometryTriangle*>(geometry)
                                                                          : nullptr) {
            // A triangle's centre is the mean of its corners; place measures it the same way, so
            // undo puts the triangle back on the same point.
            centre = {(triangle->GetCorner(0).x + triangle->GetCorner(1).x + triangle->GetCorner(2).x) / 3.0f,
                      (triangle->GetCorner(0).y + triangle->GetCorner(1).y + triangle->GetCorner(2).y) / 3.0f};
            angle = triangle->GetAngle();
        } else if (auto* grid = object->GetGeometryType() == VSGEOM_GRID ? dynamic_cast<QoxGeometryGrid*>(geometry)
                                                                         : nullptr) {
            centre = grid->GetBox().centre;
            angle = grid->GetAngle();
        } else if (auto* rectangle = object->GetGeometryType() == VSGEOM_ROTRECTANGLE
                                         ? dynamic_cast<QoxGeometryRotRectangle*>(geometry)
                                         : nullptr) {
            centre = rectangle->GetRectangle().centre;
            angle = rectangle->GetAngle();
        } else {
            continue;
        }
        // The three lists grow together: one index names a surface's centre, its angle and its id.
        startCentres.push_back(centre);
        startAngles.push_back(angle);
        contributors_.push_back(id);
        sum += centre;
    }
    // The pivot is the mean of the centres, not the middle of the selection box: centres (0, 0)
    // and (4, 2) give (2, 1). With no contributor it stays at the origin.
    if (!startCentres.empty())
        rotationCentre = sum * (1.0f / static_cast<float>(startCentres.size()));
}

// Puts a surface at a given centre and angle, keeping its size. Redo passes turned values and undo
// the stored ones, so both take the same path.
void VirtScreenRotateCommand::place(QoxVirtualScreen& object, Zel::Vector2D<float> centre, float angle)
{
    QoxGeometry* geometry = object.GetGeometry();
    if (auto* triangle = object.GetGeometryType() == VSGEOM_TRIANGLE ? dynamic_cast<QoxGeometryTriangle*>(geometry)
                                                                     : nullptr) {
        triangle->Rotate(angle);
        // The mean is measured again after the turn, since Rotate may have moved it, and the
        // corners are then shifted together to land on the wanted centre. Their z is left as it
        // is.
        const Vec2 mean{(triangle->GetCorner(0).x + triangle->GetCorner(1).x + triangle->GetCorner(2).x) / 3.0f,
                        (triangle->GetCorner(0).y + triangle->GetCorner(1).y + triangle->GetCorner(2).y) / 3.0f};
        const Vec2 shift = centre - mean;
        for (int i = 0; i < 3; ++i) {
            Zel::Vector3D<float> corner = triangle->GetCorner(i);
            corner.x += shift.x;
            corner.y += shift.y;
            triangle->SetCorner(i, corner);
        }
    } else if (auto* grid = object.GetGeometryType() == VSGEOM_GRID ? dynamic_cast<QoxGeometryGrid*>(geometry)
                                                                    : nullptr) {
        grid->setNewRectangle(angle, Zel::Rectangle{centre, grid->GetBox().half});
    } else if (auto* rectangle = object.GetGeometryType() == VSGEOM_ROTRECTANGLE
                                     ? dynamic_cast<QoxGeometryRotRectangle*>(geometry)
                                     : nullptr) {
        rectangle->SetRectangle(Zel::Rectangle{centre, rectangle->GetRectangle().half});
        rectangle->SetAngle(angle);
    } else {
        return;
    }
    object.Reconstruct(true);
}

// Computes from the stored start centres and angles, so rotationAngle, in radians, is the whole
// turn since the start. Changing it and running again replaces the earlier turn and doesn't add to
// it.
void VirtScreenRotateCommand::redo()
{
    const float c = std::cos(rotationAngle);
    const float s = std::sin(rotationAngle);
    for (size_t i = 0; i < contributors_.size(); ++i) {
        QoxVirtualScreen* object = FindVirtScreenObject(outputManager, surfaces[contributors_[i]], side);
        if (object == nullptr)
            continue;
        const float a = object->GetAspectRatio().x;
        const Vec2 d = startCentres[i] - rotationCentre;
        // Dividing y by the aspect ratio before the turn and multiplying afterwards keeps the turn
        // circular where the axes have different scales. With pivot (0, 0), ratio 2, start (0, 2)
        // and a quarter turn, d.y / a is 1 and the new centre is (-1, 0).
        const Vec2 q{(d.x * c - (d.y / a) * s) + rotationCentre.x, (d.x * s + (d.y / a) * c) * a + rotationCentre.y};
        place(*object, q, startAngles[i] + rotationAngle);
    }
    if (QoxOutputEditor* editor = outputManager != nullptr ? outputManager->GetOutputEditor() : nullptr) {
        // The current box is read and written back with only angle and pivot replaced, so its
        // other values survive.
        SRubberBand box = editor->GetSelectionAABB();
        box.angle = selectionBoxAngle + rotationAngle;
        box.pivot = rotationCentre;
        editor->SetSelectionAABB(box, false);
    }
    selectionController->RecalcMultiSelectionBoxes();
}

// Writes the stored centres and angles directly, with no inverse turn, so no rounding error is
// left behind.
void VirtScreenRotateCommand::undo()
{
    for (size_t i = 0; i < contributors_.size(); ++i) {
        if (QoxVirtualScreen* object = FindVirtScreenObject(outputManager, surfaces[contributors_[i]], side))
            place(*object, startCentres[i], startAngles[i]);
    }
}

// Composite

VirtScreenCopyCommands::VirtScreenCopyCommands(QoxOutputManager& manager, QoxSelectionController& selection,
                                               std::vector<VirtScreenCommand*> list)
    : VirtScreenCommand(manager, selection)
    , commands(std::move(list))
{
    setText(QObject::tr("Copy Geometry"));
}

// The composite owns its commands, so they must come from new and belong to no one else, the undo
// history included.
VirtScreenCopyCommands::~VirtScreenCopyCommands()
{
    for (VirtScreenCommand* command : commands)
        delete command;
}

// Runs in list order, so a command may build on what an earlier one has done.
void VirtScreenCopyCommands::redo()
{
    for (VirtScreenCommand* command : commands)
        command->redo();
}

void VirtScreenCopyCommands::undo()
{
    for (VirtScreenCommand* command : commands)
        command->undo();
}
