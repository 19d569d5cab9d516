/*
 * Applies and reverses edits of mapped objects by writing through the device manager. Constructors
 * store the state to go back to, redo() works out and writes the new one, and undo() writes the
 * stored state back. Move and resize compute from the stored values, so running them again does
 * not add up, while align and distribute measure the objects' current rectangles in redo().
 * Removal also deletes and recreates scene items, and it keeps templates restorable until the
 * command itself is destroyed.
 */
#include "UI/GeometryCommands.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Devices/DeviceManager.h"
#include "UI/QUORLMapEditorScene.h"

namespace {

// An object's unrotated rectangle, read from the device manager.
struct Box {
    CenterPosition centre;
    float width = 0.0F;
    float height = 0.0F;
};

Box BoxOf(DeviceManager* devices, const QPersistentModelIndex& index)
{
    Box box;
    devices->GetObjectPosition(index, box.centre);
    devices->GetObjectMapSize(index, box.width, box.height);
    return box;
}

// The bounding box of unrotated rectangles, grown one at a time.
struct Bounds {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
    bool empty = true;
    // The first box replaces the zero start values; without the empty flag the origin would be
    // drawn into the bounds.
    void Add(const Box& box)
    {
        // Half the extent lies on each side of the centre: centre 10 and width 4 give the edges 8
        // and 12.
        const float l = box.centre.x - 0.5F * box.width;
        const float r = box.centre.x + 0.5F * box.width;
        const float t = box.centre.y - 0.5F * box.height;
        const float b = box.centre.y + 0.5F * box.height;
        left = empty ? l : std::min(left, l);
        right = empty ? r : std::max(right, r);
        top = empty ? t : std::min(top, t);
        bottom = empty ? b : std::max(bottom, b);
        empty = false;
    }
};

// Returns one entry for each object, valid or not, so that RestorePositions() can pair the two
// lists by index.
std::vector<CenterPosition> PositionsOf(DeviceManager* devices, const QList<QPersistentModelIndex>& objects)
{
    std::vector<CenterPosition> positions;
    positions.reserve(static_cast<size_t>(objects.size()));
    for (const QPersistentModelIndex& index : objects) {
        CenterPosition position;
        if (index.isValid()) {
            devices->GetObjectPosition(index, position);
        }
        positions.push_back(position);
    }
    return positions;
}

// Writes the stored positions back, skipping rows that have gone.
void RestorePositions(DeviceManager* devices, const QList<QPersistentModelIndex>& objects,
                      const std::vector<CenterPosition>& positions)
{
    for (int i = 0; i < objects.size() && static_cast<size_t>(i) < positions.size(); ++i) {
        if (objects[i].isValid()) {
            devices->SetObjectPosition(objects[i], positions[static_cast<size_t>(i)]);
        }
    }
}

} // namespace

MoveCommand::MoveCommand(const QList<QPersistentModelIndex>& objects, const std::vector<CenterPosition>& positions,
                         DeviceManager* devices)
    : objects_(objects)
    , initial_(positions)
    , devices_(devices)
{
    // Pads or trims the caller's positions to one for each object, because Place() indexes them
    // without a range check.
    initial_.resize(static_cast<size_t>(objects_.size()));
}

// Only records the offset, which counts from the positions given at construction and not from the
// last redo().
void MoveCommand::SetNewPosition(QPointF offset)
{
    offsetX_ = offset.x();
    offsetY_ = offset.y();
}

void MoveCommand::updateText() { setText(QObject::tr("Move Fixture")); }

// One pass over the device manager's mapping for all live rows.
void MoveCommand::Place(double offsetX, double offsetY)
{
    // Both lists grow together, so a skipped row leaves no hole and they still match item by item.
    QList<QPersistentModelIndex> live;
    std::vector<CenterPosition> positions;
    positions.reserve(initial_.size());
    for (int i = 0; i < objects_.size(); ++i) {
        if (!objects_[i].isValid()) {
            continue;
        }
        const CenterPosition& start = initial_[static_cast<size_t>(i)];
        live.append(objects_[i]);
        positions.emplace_back(static_cast<float>(start.x + offsetX), static_cast<float>(start.y + offsetY));
    }
    devices_->SetObjectPositions(live, positions);
}

void MoveCommand::redo()
{
    Place(offsetX_, offsetY_);
    devices_->unsavedChanges_ = true;
}

// A zero offset sends the starting positions back through the same path.
void MoveCommand::undo() { Place(0, 0); }

SizeRectangleCommand::SizeRectangleCommand(const QList<QPersistentModelIndex>& objects, DeviceManager* devices,
                                           int grabHandle)
    : grabHandle_(grabHandle)
    , objects_(objects)
    , devices_(devices)
{
    // The snapshot has to be taken here, before the first redo() changes any size.
    fillInitialData();
    updateText();
}

void SizeRectangleCommand::fillInitialData()
{
    for (const QPersistentModelIndex& index : objects_) {
        SSizeRectangleCommand_InitialData data;
        if (index.isValid()) {
            devices_->GetObjectMapSize(index, data.width, data.height);
            devices_->GetObjectPosition(index, data.centre);
        }
        // Pushed for an invalid index too, which keeps initial_ in step with objects_.
        initial_.push_back(data);
    }
}

void SizeRectangleCommand::updateText() { setText(QObject::tr("Resize Fixture")); }

void SizeRectangleCommand::redo()
{
    // floor() rounds towards minus infinity: 3.7 becomes 3 and -3.2 becomes -4. The public fields
    // are overwritten, and a repeated redo() finds them already whole.
    offsetWidth_ = std::floor(offsetWidth_);
    offsetHeight_ = std::floor(offsetHeight_);
    const double w = offsetWidth_;
    const double h = offsetHeight_;
    double sx = 0.0;
    double sy = 0.0;
    // Chooses how far the centre shifts so that, for handles 0 to 7, the edge or corner opposite
    // the handle stays put. They run clockwise from the top-left corner. Handle 3 is the right
    // edge: a width change of 10 gives sx = -5, which is subtracted below, so an unrotated centre
    // moves 5 to the right and the left edge does not move.
    switch (grabHandle_) {
    case -1: sx = w; sy = h; break;
    case 0: sx = 0.5 * w; sy = 0.5 * h; break;
    case 1: sy = 0.5 * h; break;
    case 2: sx = -0.5 * w; sy = 0.5 * h; break;
    case 3: sx = -0.5 * w; break;
    case 4: sx = -0.5 * w; sy = -0.5 * h; break;
    case 5: sy = -0.5 * h; break;
    case 6: sx = 0.5 * w; sy = -0.5 * h; break;
    case 7: sx = 0.5 * w; break;
    default: break;
    }
    for (int i = 0; i < objects_.size(); ++i) {
        const QPersistentModelIndex& index = objects_[i];
        if (!index.isValid()) {
            continue;
        }
        const SSizeRectangleCommand_InitialData& data = initial_[static_cast<size_t>(i)];
        if (!relative_) {
            // Here the two fields are the size itself, at least 1 each way, and the centre is left
            // alone.
            devices_->SetObjectMapSize(index, std::max(1.0F, offsetWidth_), std::max(1.0F, offsetHeight_));
            continue;
        }
        // The stored rotation is in degrees, while cos() and sin() take radians.
        const double r = static_cast<double>(devices_->GetObjectRotation(index)) * 0.017453292;
        // Added to the starting size and held at 1 or more: width 20 with a change of 5 gives 25.
        const float width = std::max(1.0F, data.width + offsetWidth_);
        const float height = std::max(1.0F, data.height + offsetHeight_);
        // Width and height run along the object's own axes, so the shift is turned by its angle
        // before it is taken from the starting centre. At 90 degrees (5, 0) turns into (0, 5), and
        // the centre moves along y instead of x.
        const double x = data.centre.x - (sx * std::cos(r) - sy * std::sin(r));
        const double y = data.centre.y - (sy * std::cos(r) + sx * std::sin(r));
        devices_->SetObjectMapSize(index, width, height);
        devices_->SetObjectPosition(index, CenterPosition(static_cast<float>(x), static_cast<float>(y)));
    }
    devices_->unsavedChanges_ = true;
}

void SizeRectangleCommand::undo()
{
    for (int i = 0; i < objects_.size(); ++i) {
        if (!objects_[i].isValid()) {
            continue;
        }
        const SSizeRectangleCommand_InitialData& data = initial_[static_cast<size_t>(i)];
        // Both size and centre are written, since a relative resize changes the two together.
        devices_->SetObjectMapSize(objects_[i], data.width, data.height);
        devices_->SetObjectPosition(objects_[i], data.centre);
    }
}

RotateRectangleCommand::RotateRectangleCommand(const QList<QPersistentModelIndex>& objects,
                                               const std::vector<float>& rotations, DeviceManager* devices)
    : objects_(objects)
    , initial_(rotations)
    , devices_(devices)
{
    initial_.resize(static_cast<size_t>(objects_.size()));
    // Starting from the rotation before the turn gives correctAngle() a previous value to compare
    // with on the first redo().
    current_ = initial_;
    updateText();
}

void RotateRectangleCommand::updateText() { setText(QObject::tr("Rotate Fixture")); }

// Adds delta to the starting angle, wraps the sum, cuts it to a whole degree and then picks
// between that value and the same direction one turn lower. The choice depends on the sign of
// current, which is updated for the next call.
float RotateRectangleCommand::correctAngle(float delta, float initial, float& current)
{
    float a = delta + initial;
    // At most one turn is added or taken off, enough for sums from -360 to 720. A sum of exactly
    // 360 stays 360.
    if (a < 0) {
        a += 360;
    }
    if (a > 360) {
        a -= 360;
    }
    // The cast drops the fraction, so 45.9 becomes 45.
    const int e = static_cast<int>(a);
    const float c = current;
    int result = e;
    // With current at 10 and a wrapped sum of 350 the distance is 340, more than 180, so the
    // result is -10. With current at -10 and a sum of 190 the distance is 200, which gives -170,
    // while a sum of 5 stays 5.
    if (c > 0) {
        result = static_cast<float>(e) - c > 180 ? e - 360 : e;
    } else if (c < 0) {
        result = static_cast<float>(e) - c >= 180 ? e - 360 : e;
    } else {
        // From zero the half turn counts as negative: 179 stays 179 and 180 becomes -180.
        result = e <= 179 ? e : e - 360;
    }
    current = static_cast<float>(result);
    return current;
}

void RotateRectangleCommand::redo()
{
    for (int i = 0; i < objects_.size(); ++i) {
        if (!objects_[i].isValid()) {
            continue;
        }
        const auto k = static_cast<size_t>(i);
        // In absolute mode angle_ goes through as it stands, with no wrapping or rounding, and
        // current_ is not touched.
        const float angle = relative_ != 0 ? correctAngle(angle_, initial_[k], current_[k]) : angle_;
        devices_->SetObjectRotation(objects_[i], angle);
    }
    devices_->unsavedChanges_ = true;
}

void RotateRectangleCommand::undo()
{
    for (int i = 0; i < objects_.size(); ++i) {
        if (objects_[i].isValid()) {
            devices_->SetObjectRotation(objects_[i], initial_[static_cast<size_t>(i)]);
        }
    }
}

FlipRectangleCommand::FlipRectangleCommand(const QList<QPersistentModelIndex>& objects, int axis,
                                           const QList<bool>& states, DeviceManager* devices)
    : axis_(axis)
    , objects_(objects)
    , previous_(states.begin(), states.end())
    , devices_(devices)
{
    // Objects without a given state get false, and surplus states are dropped, so undo() can index
    // freely.
    previous_.resize(static_cast<size_t>(objects_.size()));
    updateText();
}

void FlipRectangleCommand::updateText() { setText(QObject::tr("Flip Fixture")); }

void FlipRectangleCommand::redo()
{
    if (axis_ == 0 || axis_ == 1) {
        for (const QPersistentModelIndex& index : objects_) {
            if (index.isValid()) {
                // The state is set and not toggled, so the whole selection ends up alike and a
                // repeated redo() does not flip it back.
                devices_->SetObjectFlipState(index, axis_, newState_);
            }
        }
    }
    devices_->unsavedChanges_ = true;
}

void FlipRectangleCommand::undo()
{
    if (axis_ != 0 && axis_ != 1) {
        return;
    }
    for (int i = 0; i < objects_.size(); ++i) {
        if (objects_[i].isValid()) {
            // Each object gets its own earlier state, because the selection may have been mixed
            // before redo() made it uniform.
            devices_->SetObjectFlipState(objects_[i], axis_, previous_[static_cast<size_t>(i)]);
        }
    }
}

AlignRectangleCommand::AlignRectangleCommand(const QList<QPersistentModelIndex>& objects, DeviceManager* devices,
                                             int mode)
    : objects_(objects)
    , devices_(devices)
    , mode_(mode)
{
    fillInitialData();
    updateText();
}

void AlignRectangleCommand::fillInitialData() { initial_ = PositionsOf(devices_, objects_); }

void AlignRectangleCommand::updateText()
{
    static const char* const kTexts[6] = {"Align Left", "Align Center", "Align Right",
                                          "Align Top",  "Align Middle", "Align Bottom"};
    // The test guards the table index; with any other mode the text stays unset.
    if (mode_ >= 0 && mode_ < 6) {
        setText(QObject::tr(kTexts[mode_]));
    }
}

void AlignRectangleCommand::redo()
{
    std::vector<QPersistentModelIndex> live;
    for (const QPersistentModelIndex& index : objects_) {
        if (index.isValid()) {
            live.push_back(index);
        }
    }
    if (live.empty()) {
        return;
    }
    Bounds bounds;
    // The bounds must be complete before the first object moves, as the second loop shifts the
    // very rectangles measured here.
    for (const QPersistentModelIndex& index : live) {
        bounds.Add(BoxOf(devices_, index));
    }
    const float left = bounds.left;
    const float right = bounds.right;
    const float top = bounds.top;
    const float bottom = bounds.bottom;
    float reference = 0;
    switch (mode_) {
    case 0: reference = left; break;
    // The midpoint of the common bounds: left 10 and right 30 give 20.
    case 1: reference = (right - left) * 0.5F + left; break;
    case 2: reference = right; break;
    case 3: reference = top; break;
    case 4: reference = (bottom - top) * 0.5F + top; break;
    case 5: reference = bottom; break;
    default: break;
    }
    for (const QPersistentModelIndex& index : live) {
        Box box = BoxOf(devices_, index);
        // Turns the shared line into a centre for this object's size: reference 10 and width 8 put
        // a left-aligned centre at 14. The other coordinate keeps the value just read.
        switch (mode_) {
        case 0: box.centre.x = reference + 0.5F * box.width; break;
        case 1: box.centre.x = reference; break;
        case 2: box.centre.x = reference - 0.5F * box.width; break;
        case 3: box.centre.y = reference + 0.5F * box.height; break;
        case 4: box.centre.y = reference; break;
        case 5: box.centre.y = reference - 0.5F * box.height; break;
        default: break;
        }
        devices_->SetObjectPosition(index, box.centre);
    }
    devices_->unsavedChanges_ = true;
}

void AlignRectangleCommand::undo() { RestorePositions(devices_, objects_, initial_); }

AlignDistributeRectangleCommand::AlignDistributeRectangleCommand(const QList<QPersistentModelIndex>& objects,
                                                                 DeviceManager* devices, int mode)
    : objects_(objects)
    , devices_(devices)
    , mode_(mode)
{
    fillInitialData();
    updateText();
}

void AlignDistributeRectangleCommand::fillInitialData() { initial_ = PositionsOf(devices_, objects_); }

void AlignDistributeRectangleCommand::updateText()
{
    if (mode_ == 0) {
        setText(QObject::tr("Distribute Horizontally"));
    } else if (mode_ == 1) {
        setText(QObject::tr("Distribute Vertically"));
    }
}

// Joins the lists into pairs, sorts those and writes them back, so each object keeps its key.
// Entries beyond the shorter list stay where they are.
void AlignDistributeRectangleCommand::ParallelSort(QList<float>& keys, QList<QPersistentModelIndex*>& objects)
{
    std::vector<std::pair<float, QPersistentModelIndex*>> pairs;
    for (int i = 0; i < keys.size() && i < objects.size(); ++i) {
        pairs.emplace_back(keys[i], objects[i]);
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        // The pointer settles equal keys, as std::sort alone does not keep their order; std::less
        // guarantees a total order for pointers.
        return a.first != b.first ? a.first < b.first : std::less<>()(a.second, b.second);
    });
    for (size_t i = 0; i < pairs.size(); ++i) {
        keys[static_cast<int>(i)] = pairs[i].first;
        objects[static_cast<int>(i)] = pairs[i].second;
    }
}

void AlignDistributeRectangleCommand::redo()
{
    // These pointers refer to elements of objects_, which must not be resized while they are in
    // use.
    QList<QPersistentModelIndex*> live;
    for (QPersistentModelIndex& index : objects_) {
        if (index.isValid()) {
            live.append(&index);
        }
    }
    // A single object has no neighbour to be spaced from, and n - 1 below would be zero.
    if (live.size() < 2) {
        return;
    }
    if (mode_ != 0 && mode_ != 1) {
        devices_->unsavedChanges_ = true;
        return;
    }
    QList<float> keys;
    float sumWidth = 0;
    float sumHeight = 0;
    Bounds bounds;
    // The bounds give the whole span and the sums give how much of it the objects fill; the centre
    // along the chosen axis is the sort key.
    for (QPersistentModelIndex* index : live) {
        const Box box = BoxOf(devices_, *index);
        sumWidth += box.width;
        sumHeight += box.height;
        bounds.Add(box);
        keys.append(mode_ == 0 ? box.centre.x : box.centre.y);
    }
    const float left = bounds.left;
    const float right = bounds.right;
    const float top = bounds.top;
    const float bottom = bounds.bottom;
    ParallelSort(keys, live);
    const auto n = static_cast<float>(live.size());
    // The free space is split over the n - 1 gaps. A span from 0 to 100 with three widths of 20
    // leaves 40, so each gap is 20. If the objects need more than the span, the gap is negative
    // and they overlap by equal amounts.
    const float gap = mode_ == 0 ? (right - left - sumWidth) / (n - 1) : (bottom - top - sumHeight) / (n - 1);
    // The near edge of the next object, moved on by one size and one gap each time. In the example
    // it takes the values 0, 40 and 80, which gives the centres 10, 50 and 90.
    float p = mode_ == 0 ? left : top;
    for (QPersistentModelIndex* index : live) {
        Box box = BoxOf(devices_, *index);
        if (mode_ == 0) {
            box.centre.x = p + 0.5F * box.width;
            p += box.width + gap;
        } else {
            box.centre.y = p + 0.5F * box.height;
            p += box.height + gap;
        }
        devices_->SetObjectPosition(*index, box.centre);
    }
    devices_->unsavedChanges_ = true;
}

void AlignDistributeRectangleCommand::undo() { RestorePositions(devices_, objects_, initial_); }

InterspaceCommand::InterspaceCommand(const QPersistentModelIndex& templateIndex, DeviceManager* devices)
    : template_(templateIndex)
    , devices_(devices)
{
    // Reads the spacing that undo() returns to, so the command has to be built before the template
    // is changed.
    if (template_.isValid()) {
        devices_->GetTemplateInterspace(template_, previousX_, previousY_);
    }
    updateText();
}

// Stores the target only and writes nothing; without this call redo() would set both values to 0.
void InterspaceCommand::SetNewInterspace(int x, int y)
{
    newX_ = x;
    newY_ = y;
}

void InterspaceCommand::updateText() { setText(QObject::tr("Change Template Interspace")); }

void InterspaceCommand::redo()
{
    if (template_.isValid()) {
        devices_->SetTemplateInterspace(template_, newX_, newY_);
    }
    devices_->unsavedChanges_ = true;
}

void InterspaceCommand::undo()
{
    if (template_.isValid()) {
        devices_->SetTemplateInterspace(template_, previousX_, previousY_);
    }
}

RemoveRectangleCommand::RemoveRectangleCommand(const QList<QPersistentModelIndex>& objects, DeviceManager* devices,
                                               QUORLMapEditorScene* scene, QUndoStack* stack)
    : devices_(devices)
    , scene_(scene)
    , stack_(stack)
{
    FillInitialData(objects);
    updateText();
}

RemoveRectangleCommand::~RemoveRectangleCommand()
{
    // Passing true ends the chance to restore the templates. The device manager must still exist
    // at this point.
    if (inEffect_) {
        devices_->DeleteTemplateSet(Templates(), true);
    }
}

void RemoveRectangleCommand::updateText() { setText(QObject::tr("Remove Rectangle Fixture")); }

// Invalid rows are left out, so setups_ can be shorter than the list passed in; each record
// carries its own index and needs no parallel list.
void RemoveRectangleCommand::FillInitialData(const QList<QPersistentModelIndex>& objects)
{
    for (const QPersistentModelIndex& index : objects) {
        if (!index.isValid()) {
            continue;
        }
        MappingSetup setup;
        setup.index = index;
        setup.type = devices_->GetObjectType(index);
        setup.uniqueId = devices_->GetUniqueID(index);
        setup.rotation = devices_->GetObjectRotation(index);
        devices_->GetObjectPosition(index, setup.centre);
        devices_->GetObjectMapSize(index, setup.width, setup.height);
        devices_->GetObjectFlipState(index, setup.flipH, setup.flipV);
        // Type 1 is a template, whose cells and devices need a full description; the draft flag is
        // read only for the other objects.
        if (setup.type == 1) {
            setup.templateSetup = devices_->GetTemplateSetup(index);
        } else {
            setup.draft = devices_->IsDraft(index) ? 1 : 0;
        }
        // Moved because the unique_ptr member makes the record impossible to copy.
        setups_.push_back(std::move(setup));
    }
}

// Validity is tested on each call, since a row can go after the snapshot was taken.
QList<QModelIndex> RemoveRectangleCommand::Templates() const
{
    QList<QModelIndex> templates;
    for (const MappingSetup& setup : setups_) {
        if (setup.type == 1 && setup.index.isValid()) {
            templates.append(setup.index);
        }
    }
    return templates;
}

void RemoveRectangleCommand::redo()
{
    for (const MappingSetup& setup : setups_) {
        if (!setup.index.isValid()) {
            continue;
        }
        if (scene_ != nullptr) {
            // The canvas item is found by its unique id; without a scene only the device data
            // changes.
            scene_->DeleteObjectItem(setup.uniqueId);
        }
        if (setup.type == 0) {
            devices_->SetDeviceMappedState(setup.index, false, true);
        } else if (setup.templateSetup) {
            // The template's devices leave with it; undo lays them back
            // into their cells.
            for (const QPersistentModelIndex& device : setup.templateSetup->devices) {
                if (device.isValid()) {
                    devices_->SetDeviceMappedState(device, false, true);
                }
            }
        }
    }
    // Passing false keeps the templates restorable, as undo() hands the same indexes to
    // RestoreDeletedTemplate().
    devices_->DeleteTemplateSet(Templates(), false);
    inEffect_ = true;
    devices_->unsavedChanges_ = true;
}

void RestoreTemplate(DeviceManager* devices, QUORLMapEditorScene* scene, const QPersistentModelIndex& index,
                     int64_t uniqueId, const QuorlTemplateSetUp* record)
{
    // The canvas item takes its geometry from the record, so without one only the device manager's
    // side is restored.
    if (scene != nullptr && record != nullptr) {
        scene->CreateTemplate(uniqueId, index, record->centreX, record->centreY, record->width, record->height,
                              static_cast<float>(record->rotation), record->cellCountX, record->cellCountY);
    }
    // Comes before the loop so that the devices are assigned to a template that is live again.
    devices->RestoreDeletedTemplate(index);
    if (record == nullptr) {
        return;
    }
    // Device i belongs to cell i, and the shorter list sets the end. A device whose row has gone
    // is skipped without shifting the others to different cells.
    for (int i = 0; i < record->devices.size() && i < record->cells.size(); ++i) {
        if (record->devices[i].isValid()) {
            devices->AssignDeviceToTemplate(record->devices[i], index, record->cells[i].x, record->cells[i].y);
        }
    }
}

void RemoveRectangleCommand::restoreTemplate(const MappingSetup& setup)
{
    RestoreTemplate(devices_, scene_, setup.index, setup.uniqueId, setup.templateSetup.get());
}

void RemoveRectangleCommand::restoreDevice(const MappingSetup& setup)
{
    if (scene_ != nullptr) {
        scene_->CreateRectangle(setup.centre.x, setup.centre.y, setup.width, setup.height, setup.index,
                                setup.uniqueId, setup.draft != 0, setup.rotation, setup.flipH ? 1 : 0,
                                setup.flipV ? 1 : 0, false, -1);
    }
    // Mapping places the device at the canvas centre: it comes first.
    devices_->SetDeviceMappedState(setup.index, true, true);
    devices_->SetObjectPosition(setup.index, setup.centre);
    devices_->SetObjectMapSize(setup.index, setup.width, setup.height);
    devices_->SetObjectRotation(setup.index, setup.rotation);
    // Axis 0 carries flipH and axis 1 carries flipV, the same numbers that FlipRectangleCommand
    // uses.
    devices_->SetObjectFlipState(setup.index, 0, setup.flipH);
    devices_->SetObjectFlipState(setup.index, 1, setup.flipV);
}

void RemoveRectangleCommand::undo()
{
    for (const MappingSetup& setup : setups_) {
        if (!setup.index.isValid()) {
            continue;
        }
        if (setup.type == 1) {
            restoreTemplate(setup);
        } else {
            restoreDevice(setup);
        }
    }
    // Cleared so that destroying the command leaves the restored templates in place.
    inEffect_ = false;
}
