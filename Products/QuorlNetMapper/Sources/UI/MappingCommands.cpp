/*
 * Carries out mapping edits as redo and undo pairs that keep the device manager and the scene's
 * canvas items in step. QUndoStack calls redo() when a command is pushed, so the first redo
 * performs the edit. Devices and templates are held by persistent index and checked before use,
 * while canvas items are found by unique id. To take an object away, the code deletes its canvas
 * item and then clears its mapped state. Direct calls on the scene are skipped when it is null,
 * but the device manager must exist.
 */
#include "UI/MappingCommands.h"

#include <QObject>

#include "Devices/DeviceManager.h"
#include "UI/GeometryCommands.h"
#include "UI/QUORLMapEditorScene.h"

CreateNewDeviceMappingCommand::CreateNewDeviceMappingCommand(const QList<QModelIndex>& devices, int x, int y,
                                                             DeviceManager* manager, QUORLMapEditorScene* scene)
    : manager_(manager)
    , x_(x)
    , y_(y)
    , scene_(scene)
{
    for (const QModelIndex& device : devices) {
        // Leaving out mapped devices here also protects undo(), which unmaps the whole list and
        // would otherwise remove placements this command did not make.
        if (!manager_->GetDeviceMappedState(device)) {
            devices_.append(QPersistentModelIndex(device));
        }
    }
    setText(QObject::tr("Map Device(s)"));
}

void CreateNewDeviceMappingCommand::redo()
{
    // The whole list is mapped first; size, position, rotation and flips are written afterwards,
    // so these values are the ones that stand.
    manager_->SetDeviceListMappedState(devices_, true);
    for (const QPersistentModelIndex& device : devices_) {
        // A device that has left the model since construction leaves an invalid index behind.
        if (!device.isValid()) {
            continue;
        }
        int width = 0;
        int height = 0;
        manager_->GetDeviceSize(device, width, height);
        const int64_t uniqueId = manager_->GetUniqueID(device);
        if (scene_ != nullptr) {
            // All devices of one drop share the same first cell.
            scene_->CreateRectangle(static_cast<float>(x_), static_cast<float>(y_), static_cast<float>(width),
                                    static_cast<float>(height), device, uniqueId, manager_->IsDraft(device), 0, 0, 0,
                                    false, -1);
            scene_->SetSelectionItem(uniqueId, true);
        }
        manager_->SetObjectMapSize(device, static_cast<float>(width), static_cast<float>(height));
        manager_->SetObjectPosition(device, FirstCellPosition(x_, y_));
        manager_->SetObjectRotation(device, 0);
        manager_->SetObjectFlipState(device, 0, false);
        manager_->SetObjectFlipState(device, 1, false);
    }
    // Clearing first leaves just the devices of this command selected in the manager.
    manager_->UnselectAllObjects();
    manager_->SetDeviceListSelection(devices_, true);
    manager_->unsavedChanges_ = true;
}

void CreateNewDeviceMappingCommand::undo()
{
    for (const QPersistentModelIndex& device : devices_) {
        if (!device.isValid()) {
            continue;
        }
        if (scene_ != nullptr) {
            scene_->DeleteObjectItem(manager_->GetUniqueID(device));
        }
        manager_->SetDeviceMappedState(device, false, true);
    }
    // Selection is only taken off these devices; what was selected before the redo is not brought
    // back.
    manager_->SetDeviceListSelection(devices_, false);
}

CreateNewTemplateCommand::CreateNewTemplateCommand(int cellsX, int cellsY, int cellWidth, int cellHeight,
                                                   bool mapUnmapped, DeviceManager* manager,
                                                   QUORLMapEditorScene* scene)
    : manager_(manager)
    , scene_(scene)
    , cellsX_(cellsX)
    , cellsY_(cellsY)
    , cellWidth_(cellWidth)
    , cellHeight_(cellHeight)
    , mapUnmapped_(mapUnmapped)
{
    setText(QObject::tr("Create Template"));
}

CreateNewTemplateCommand::~CreateNewTemplateCommand() = default;

void CreateNewTemplateCommand::redo()
{
    // Only the first run creates. Later runs bring back the same template, so its index and unique
    // id still fit commands further up the undo stack. If creation failed, template_ stays invalid
    // and later runs restore nothing.
    if (firstRedo_) {
        template_ = manager_->CreateTemplate(cellsX_, cellsY_, cellWidth_, cellHeight_, mapUnmapped_);
        if (template_.isValid()) {
            // Taken right after creation, so it records the cells filled by the creation itself
            // and not later assignments.
            setup_ = manager_->GetTemplateSetup(template_);
        }
        firstRedo_ = false;
    } else if (template_.isValid() && setup_) {
        // Back as the removal's undo brings a template back: canvas item,
        // deleted mark cleared, the first redo's cells assigned again.
        RestoreTemplate(manager_, scene_, template_, setup_->uniqueId, setup_.get());
    }
    manager_->unsavedChanges_ = true;
}

void CreateNewTemplateCommand::undo()
{
    if (!template_.isValid()) {
        return;
    }
    // The template leaves the canvas with its devices, as a removal takes
    // it, so canvas and device manager agree.
    if (scene_ != nullptr && setup_) {
        scene_->DeleteObjectItem(setup_->uniqueId);
    }
    // Read afresh instead of using setup_, so devices assigned since the first redo are unmapped
    // too.
    const auto current = manager_->GetTemplateSetup(template_);
    for (const QPersistentModelIndex& device : current->devices) {
        if (device.isValid()) {
            manager_->SetDeviceMappedState(device, false, true);
        }
    }
    // Comes after the devices are released. The next redo relies on template_ still being valid
    // after this call.
    manager_->DeleteTemplateSet({template_}, false);
}

void CreateNewTemplateCommand::gotoTemplateMappingMode()
{
    // setup_ is empty until a redo has created the template, so this has an effect only once the
    // command has been pushed.
    if (scene_ == nullptr || !setup_) {
        return;
    }
    // Edit mode needs the template's canvas item, which is gone after an undo.
    if (scene_->Controller().GetItem(setup_->uniqueId) != nullptr) {
        scene_->EnableTemplateEditMode(true, setup_->uniqueId, scene_->getGraphicsItemTemplate(setup_->uniqueId));
    }
}

// Construct this before the assignments are edited, since start_ is what undo() returns to. Call
// StoreNewTemplateState() after the edits and before the push: the push runs redo(), and with end_
// still empty Apply() would do nothing.
TemplateMappingModeCommand::TemplateMappingModeCommand(DeviceManager* manager,
                                                       const QPersistentModelIndex& templateIndex)
    : manager_(manager)
    , template_(templateIndex)
    , start_(manager->GetTemplateSetup(templateIndex))
{
    setText(QObject::tr("Template Mapping"));
}

TemplateMappingModeCommand::~TemplateMappingModeCommand() = default;

void TemplateMappingModeCommand::StoreNewTemplateState() { end_ = manager_->GetTemplateSetup(template_); }

// Empties the template before filling it, so devices can trade cells without meeting an occupied
// one. If A is at (0, 0) and B at (1, 0) and the state has them the other way round, both are
// unmapped first and then assigned to their new cells.
void TemplateMappingModeCommand::Apply(const QuorlTemplateSetUp* state)
{
    if (state == nullptr || !template_.isValid()) {
        return;
    }
    const auto current = manager_->GetTemplateSetup(template_);
    for (const IntCoord& cell : current->cells) {
        manager_->UnmapDeviceFromTemplate(template_, cell.x, cell.y);
    }
    // Read again because a cell may still be occupied after the unmapping; such cells are skipped
    // below and keep their device.
    const auto left = manager_->GetTemplateSetup(template_);
    const auto taken = [&](const IntCoord& cell) {
        for (const IntCoord& other : left->cells) {
            if (other.x == cell.x && other.y == cell.y) {
                return true;
            }
        }
        return false;
    };
    // devices[i] belongs to cells[i], and the shorter list sets the end: three devices with two
    // cells give two assignments. Devices that no longer exist are passed over.
    for (int i = 0; i < state->devices.size() && i < state->cells.size(); ++i) {
        if (state->devices[i].isValid() && !taken(state->cells[i])) {
            manager_->AssignDeviceToTemplate(state->devices[i], template_, state->cells[i].x, state->cells[i].y);
        }
    }
}

void TemplateMappingModeCommand::redo()
{
    Apply(end_.get());
    manager_->unsavedChanges_ = true;
}

void TemplateMappingModeCommand::undo() { Apply(start_.get()); }

// The previous value comes from the caller and is not read from the manager. It must be the one in
// force before the push, as undo() writes it back unchecked.
QuorlForceGroupProtocolChangeCommand::QuorlForceGroupProtocolChangeCommand(DeviceManager* manager, unsigned node,
                                                                           unsigned group, unsigned previous,
                                                                           unsigned format)
    : manager_(manager)
    , node_(node)
    , group_(group)
    , previous_(previous)
    , format_(format)
{
}

void QuorlForceGroupProtocolChangeCommand::redo() { manager_->SetQuorlForceNodeGroupProtocol(node_, group_, format_); }

void QuorlForceGroupProtocolChangeCommand::undo()
{
    manager_->SetQuorlForceNodeGroupProtocol(node_, group_, previous_);
}

// Works like the protocol command, with both orders kept as strings of its own, so the caller's
// may change or go away.
QuorlForceGroupLEDComponentOrderChangeCommand::QuorlForceGroupLEDComponentOrderChangeCommand(
    DeviceManager* manager, unsigned node, unsigned group, const QString& previous, const QString& order)
    : manager_(manager)
    , node_(node)
    , group_(group)
    , previous_(previous)
    , order_(order)
{
}

void QuorlForceGroupLEDComponentOrderChangeCommand::redo()
{
    manager_->SetQuorlForceNodeGroupLEDComponentOrder(node_, group_, order_);
}

void QuorlForceGroupLEDComponentOrderChangeCommand::undo()
{
    manager_->SetQuorlForceNodeGroupLEDComponentOrder(node_, group_, previous_);
}

// Without an id() of its own the command has the default -1, for which QUndoStack tries no
// merging: going from 100 to 101 and then to 102 takes two undo steps.
QuorlForceOutputLengthChangeCommand::QuorlForceOutputLengthChangeCommand(DeviceManager* manager, unsigned node,
                                                                         unsigned output, unsigned previous,
                                                                         unsigned length)
    : manager_(manager)
    , node_(node)
    , output_(output)
    , previous_(previous)
    , length_(length)
{
}

void QuorlForceOutputLengthChangeCommand::redo() { manager_->SetQuorlForceNodeOutputLength(node_, output_, length_); }

void QuorlForceOutputLengthChangeCommand::undo()
{
    manager_->SetQuorlForceNodeOutputLength(node_, output_, previous_);
}

CreateNewDraftCommand::CreateNewDraftCommand(int width, int height, DeviceManager* manager,
                                             QUORLMapEditorScene* scene)
    : manager_(manager)
    , scene_(scene)
    , width_(width)
    , height_(height)
{
}

void CreateNewDraftCommand::redo()
{
    if (!created_) {
        // Set before the call, so a failed creation is not tried again by a later redo.
        created_ = true;
        draft_ = manager_->CreateDraft(width_, height_);
    } else if (draft_.isValid()) {
        const int64_t uniqueId = manager_->GetUniqueID(draft_);
        CenterPosition centre;
        // Relies on the position outliving the unmapping in undo(), and has to be read before the
        // draft is mapped again.
        manager_->GetObjectPosition(draft_, centre);
        manager_->SetDeviceMappedState(draft_, true, true);
        manager_->SetObjectMapSize(draft_, static_cast<float>(width_), static_cast<float>(height_));
        // Mapping places it at the canvas centre: its own centre comes back.
        manager_->SetObjectPosition(draft_, centre);
        if (scene_ != nullptr) {
            scene_->CreateRectangle(centre.x, centre.y, static_cast<float>(width_), static_cast<float>(height_),
                                    draft_, uniqueId, true, 0, 0, 0, false, -1);
        }
    }
    // Returns before the selection is cleared, so a failed creation leaves the user's selection
    // alone.
    if (!draft_.isValid()) {
        return;
    }
    manager_->UnselectAllObjects();
    manager_->SetDeviceSelection(draft_, true);
    manager_->unsavedChanges_ = true;
}

void CreateNewDraftCommand::undo()
{
    if (!draft_.isValid()) {
        return;
    }
    if (scene_ != nullptr) {
        scene_->DeleteObjectItem(manager_->GetUniqueID(draft_));
    }
    // The draft is unmapped but not removed here, so a later redo can find it again by its index
    // and unique id.
    manager_->SetDeviceMappedState(draft_, false, true);
}

ReplaceDraftCommand::ReplaceDraftCommand(const QModelIndex& draft, const QModelIndex& device, DeviceManager* manager,
                                         QUORLMapEditorScene* scene)
    : manager_(manager)
    , scene_(scene)
    , draft_(draft)
    , device_(device)
{
}

// An invalid index leaves nothing selected.
void ReplaceDraftCommand::SelectAlone(const QPersistentModelIndex& index)
{
    manager_->UnselectAllObjects();
    if (index.isValid()) {
        manager_->SetDeviceSelection(index, true);
    }
}

void ReplaceDraftCommand::redo()
{
    ReplaceMappedDevice(draft_, device_);
    SelectAlone(device_);
    manager_->unsavedChanges_ = true;
}

// The same move with its ends swapped: after a successful redo the device is mapped and the draft
// is not, which is just what ReplaceMappedDevice() asks of its arguments.
void ReplaceDraftCommand::undo()
{
    ReplaceMappedDevice(device_, draft_);
    SelectAlone(draft_);
}

bool ReplaceDraftCommand::ReplaceMappedDevice(const QModelIndex& from, const QModelIndex& to)
{
    // All checks, including the size comparison below, come before the first change, so false
    // means that nothing was touched.
    if (!from.isValid() || !to.isValid() || manager_->GetObjectType(from) != 0 || manager_->GetObjectType(to) != 0 ||
        !manager_->GetDeviceMappedState(from) || manager_->GetDeviceMappedState(to)) {
        return false;
    }
    int fromWidth = 0;
    int fromHeight = 0;
    int toWidth = 0;
    int toHeight = 0;
    manager_->GetDeviceSize(from, fromWidth, fromHeight);
    manager_->GetDeviceSize(to, toWidth, toHeight);
    // Width and height must each match: 16 by 32 is refused for 32 by 16, although the pixel count
    // is the same.
    if (fromWidth != toWidth || fromHeight != toHeight) {
        return false;
    }
    // The placement is read while the old object is still mapped. The map size is fetched apart
    // from the device size compared above, so the new object takes over the size used on the
    // canvas.
    FirstCellCenterPosition first;
    manager_->GetObjectPosition(from, first);
    float width = 0;
    float height = 0;
    manager_->GetObjectMapSize(QPersistentModelIndex(from), width, height);
    const float rotation = manager_->GetObjectRotation(QPersistentModelIndex(from));
    bool flipH = false;
    bool flipV = false;
    manager_->GetObjectFlipState(from, flipH, flipV);

    if (scene_ != nullptr) {
        scene_->DeleteObjectItem(manager_->GetUniqueID(from));
    }
    // The old object is released before the new one is mapped, so the two never hold the placement
    // together.
    manager_->SetDeviceMappedState(from, false, true);

    const int64_t uniqueId = manager_->GetUniqueID(to);
    const bool draft = manager_->IsDraft(to);
    manager_->SetDeviceMappedState(to, true, true);
    if (scene_ != nullptr) {
        scene_->CreateRectangle(first.x, first.y, width, height, QPersistentModelIndex(to), uniqueId, draft, 0, 0, 0,
                                false, -1);
        scene_->SetSelectionItem(uniqueId, true);
    }
    // Written after the mapping, which sets a placement of its own. The position is a first-cell
    // centre, and its distance from the object's centre depends on size and rotation, so both are
    // in place before it is set.
    manager_->SetObjectRotation(QPersistentModelIndex(to), rotation);
    manager_->SetObjectMapSize(to, width, height);
    manager_->SetObjectPosition(to, first);
    manager_->SetObjectFlipState(to, 0, flipH);
    manager_->SetObjectFlipState(to, 1, flipV);
    return true;
}
