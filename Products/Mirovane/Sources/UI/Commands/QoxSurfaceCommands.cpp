/*
 * Carries out the undoable edits on surfaces: create, delete, cut, duplicate, move and reorder,
 * plus the deletion of a whole group. Removal has two stages: redo or undo only marks a surface
 * removed, so it keeps its id and can be shown again, and the real destruction waits for the
 * command's destructor. Each command that removes keeps flags telling whether its removal is in
 * force, and the destructor destroys nothing unless it is. The set and cut commands also check
 * that the surface is still marked removed, because another command may have shown or moved it
 * meanwhile. Cut additionally ties its state to the system clipboard.
 */
#include "UI/Commands/QoxSurfaceCommands.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/QoxDrag.h"
#include "UI/OutputTree/QoxOutputTree.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"

namespace {

QoxOutputGroup* GroupOf(QoxOutputManager* manager, Qoxuid id)
{
    return manager != nullptr ? manager->GetOutputGroup(id) : nullptr;
}

} // namespace

// exists_ tells whether the model holds a surface for surfaceId_, shown or removed. A delete
// starts with it true, while a create ignores the id passed in and gets one on its first redo.
CreateVirtualScreenCommand::CreateVirtualScreenCommand(int32_t commandType, EVIRTSCREENTGEOMTYPE geometry,
                                                       Qoxuid groupId, Qoxuid surfaceId)
    : commandType_(commandType)
    , groupId_(groupId)
    , surfaceId_(commandType == kCreate ? Qoxuid() : surfaceId)
    , exists_(commandType == kDelete)
    , geometry_(geometry)
{
    if (commandType == kCreate)
        setText(QObject::tr("Create Virtual Screen"));
    else if (commandType == kDelete)
        setText(QObject::tr("Delete Virtual Screen"));
}

CreateVirtualScreenCommand::~CreateVirtualScreenCommand()
{
    // Destroyed only while this command holds the surface removed.
    const bool deletionInForce = commandType_ == kDelete && removedOnce_ && !undone_;
    const bool creationUndone = commandType_ == kCreate && exists_ && undone_;
    if ((deletionInForce || creationUndone) && outputManager != nullptr)
        outputManager->DestroyVirtualScreen(groupId_, surfaceId_);
}

void CreateVirtualScreenCommand::redo()
{
    if (commandType_ == kCreate)
        createStep();
    else if (commandType_ == kDelete)
        removeStep();
    undone_ = false;
}

void CreateVirtualScreenCommand::undo()
{
    if (commandType_ == kCreate)
        removeStep();
    else if (commandType_ == kDelete)
        createStep();
    undone_ = true;
}

void CreateVirtualScreenCommand::createStep()
{
    if (outputManager == nullptr)
        return;
    if (mainWindow != nullptr && mainWindow->IsMaxNbOfVirtualScreensReached())
        return;
    // A surface made or named earlier is shown again under its old id, so other commands that
    // refer to this id still find it. This branch serves both the undo of a delete and the second
    // redo of a create.
    if (exists_) {
        outputManager->RemoveVirtualScreen(false, groupId_, surfaceId_);
    } else {
        surfaceId_ = outputManager->CreateNewVirtualScreen(groupId_, geometry_);
        // With exists_ still false, a later redo tries the creation again and removeStep does
        // nothing.
        if (!surfaceId_.IsValid())
            return;
        exists_ = true;
    }
    if (mainWindow != nullptr) {
        mainWindow->ClearItemSelection();
        mainWindow->SelectVirtualScreenOutput(surfaceId_);
    }
}

void CreateVirtualScreenCommand::removeStep()
{
    if (outputManager == nullptr || !exists_)
        return;
    Qoxuid above(0);
    if (mainWindow != nullptr) {
        mainWindow->ClearItemSelection();
        // Asked before the removal, while the surface still has its place in the tree.
        above = mainWindow->GetTreeItemAbove(surfaceId_);
    }
    outputManager->RemoveVirtualScreen(true, groupId_, surfaceId_);
    removedOnce_ = true;
    if (mainWindow == nullptr)
        return;
    // Id 0 means there is no neighbour to select, so the selection falls back to the group.
    if (above == Qoxuid(0))
        mainWindow->SelectOutputGroup(groupId_);
    else
        mainWindow->SelectVirtualScreenOutput(above);
}

DeleteVirtualScreenSetCommand::DeleteVirtualScreenSetCommand(std::span<const ItemIDInfo> items)
    : items_(items.begin(), items.end())
{
    setText(QObject::tr("Delete Virtual Screen(s)"));
}

DeleteVirtualScreenSetCommand::~DeleteVirtualScreenSetCommand()
{
    // After an undo the surfaces are in use again, so only a deletion still in force may destroy
    // them.
    if (!inForce_ || outputManager == nullptr)
        return;
    for (const ItemIDInfo& item : items_) {
        QoxOutputGroup* group = outputManager->GetOutputGroup(item.parentId);
        const QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(item.id) : nullptr;
        // Shown again by another command since: not this one's to destroy.
        if (surface != nullptr && surface->IsRemoved())
            outputManager->DestroyVirtualScreen(item.parentId, item.id);
    }
}

// Serves both directions: true removes the set, false shows it again. Surfaces 5 and 6 of group 1
// and surface 9 of group 2 go out as one call with two entries, {5, 6} and {9}.
void DeleteVirtualScreenSetCommand::removeAll(bool removed)
{
    // By group in one call each: a group rebuilds its canvas zones once for
    // the whole set, not once a surface.
    std::map<Qoxuid, std::vector<Qoxuid>> byGroup;
    for (const ItemIDInfo& item : items_)
        byGroup[item.parentId].push_back(item.id);
    if (outputManager != nullptr && !byGroup.empty())
        outputManager->RemoveVirtualScreens(removed, byGroup);
}

void DeleteVirtualScreenSetCommand::redo()
{
    if (mainWindow != nullptr)
        mainWindow->ClearItemSelection();
    removeAll(true);
    inForce_ = true;
}

void DeleteVirtualScreenSetCommand::undo()
{
    if (mainWindow != nullptr)
        mainWindow->ClearItemSelection();
    removeAll(false);
    // Only the last surface of the set is selected again, not the whole set.
    if (mainWindow != nullptr && !items_.empty())
        mainWindow->SelectVirtualScreenOutput(items_.back().id);
    inForce_ = false;
}

CutVirtualScreenCommand::CutVirtualScreenCommand(std::vector<Qoxuid> groupIds, std::vector<Qoxuid> surfaceIds)
    : groupIds_(std::move(groupIds))
    , surfaceIds_(std::move(surfaceIds))
{
    setText(QObject::tr("Cut Surface(s)"));
}

CutVirtualScreenCommand::~CutVirtualScreenCommand()
{
    if (!inForce_ || outputManager == nullptr)
        return;
    bool destroyed = false;
    for (size_t i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i) {
        // The lookup goes through the group the surface was cut from. One that has moved to
        // another group since is not found there, and one shown again is no longer marked removed;
        // both survive this command.
        QoxOutputGroup* group = outputManager->GetOutputGroup(groupIds_[i]);
        const QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(surfaceIds_[i]) : nullptr;
        if (surface == nullptr || !surface->IsRemoved())
            continue;
        outputManager->DestroyVirtualScreen(groupIds_[i], surfaceIds_[i]);
        destroyed = true;
    }
    // The record would name destroyed surfaces.
    if (destroyed && undoService != nullptr && undoService->currentCutCommand == this)
        clearOwnClipboard();
}

void CutVirtualScreenCommand::clearOwnClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* held = clipboard->mimeData(QClipboard::Clipboard);
    // Compares the text with the record this command wrote, so anything copied since, here or in
    // another program, stays on the clipboard.
    if (held != nullptr && held->text() == record_)
        clipboard->clear(QClipboard::Clipboard);
}

void CutVirtualScreenCommand::redo()
{
    auto* data = new QMimeData;
    const std::vector<int> kinds(surfaceIds_.size(), ITEM_VS_OUTPUT);
    QoxDrag::WriteMimeStruct(kinds, groupIds_, surfaceIds_, false, *data);
    // Read before setMimeData, because the clipboard takes ownership of data there and may delete
    // it later.
    record_ = data->text();
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    if (outputManager == nullptr)
        return;
    if (mainWindow != nullptr)
        mainWindow->ClearItemSelection();
    // The two lists run in parallel, entry i of one belonging to entry i of the other, and the
    // shorter one bounds the loop: three surfaces with two groups remove two.
    for (size_t i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i)
        outputManager->RemoveVirtualScreen(true, groupIds_[i], surfaceIds_[i]);
    if (mainWindow != nullptr)
        mainWindow->SelectFirstOutputGroup();
    inForce_ = true;
}

void CutVirtualScreenCommand::undo()
{
    if (outputManager != nullptr) {
        for (size_t i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i)
            outputManager->RemoveVirtualScreen(false, groupIds_[i], surfaceIds_[i]);
    }
    // The surfaces are back in their groups, so the cut record must not be pasted any more.
    clearOwnClipboard();
    inForce_ = false;
}

DuplicateVirtualScreenCommand::DuplicateVirtualScreenCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup)
    : surfaces_(std::move(surfaces))
    , target_(targetGroup)
{
    setText(QObject::tr("Duplicate Surface"));
}

DuplicateVirtualScreenCommand::~DuplicateVirtualScreenCommand()
{
    // Clones are destroyed only while undone; after a redo they are part of the target group and
    // outlive the command.
    if (!clonesMade_ || !clonesRemoved_ || outputManager == nullptr)
        return;
    for (const Qoxuid& clone : clones_)
        outputManager->DestroyVirtualScreen(target_, clone);
}

void DuplicateVirtualScreenCommand::redo()
{
    QoxOutputGroup* target = GroupOf(outputManager, target_);
    // Clones are made once. Later redos show the same ones again, which keeps their ids, and any
    // edits made to them, valid across undo and redo.
    if (clonesMade_) {
        if (target != nullptr) {
            for (const Qoxuid& clone : clones_)
                target->RemoveVirtualScreen(false, clone);
        }
        clonesRemoved_ = false;
    } else if (target != nullptr) {
        for (const auto& [id, info] : surfaces_) {
            QoxOutputGroup* source = GroupOf(outputManager, info.parentId);
            if (source == nullptr)
                continue;
            Qoxuid clone;
            // Inside one group a single call clones and adds the surface. Across groups the clone
            // is made by the source, belongs to no group yet and has to be attached to the target,
            // after which its id is read from the output side.
            if (source == target) {
                clone = target->CloneAndInitVirtualScreenOutput(id);
            } else {
                QoxVirtualScreenOutput* outputSide = nullptr;
                QoxVirtualScreenSampling* samplingSide = nullptr;
                source->CloneVirtualScreenOutput(id, &outputSide, &samplingSide);
                if (outputSide != nullptr) {
                    target->AttachVirtualScreen(outputSide, true);
                    clone = outputSide->GetId();
                }
            }
            // A surface gone from its group since the copy has nothing to clone.
            if (clone.IsValid())
                clones_.push_back(clone);
        }
        // Stays false when the target group was not found, so the next redo tries to clone again.
        clonesMade_ = true;
    }
    if (mainWindow == nullptr)
        return;
    mainWindow->ClearItemSelection();
    for (const Qoxuid& clone : clones_)
        mainWindow->SelectVirtualScreenOutput(clone);
    mainWindow->ReloadMasks();
}

void DuplicateVirtualScreenCommand::undo()
{
    if (QoxOutputGroup* target = GroupOf(outputManager, target_)) {
        for (const Qoxuid& clone : clones_)
            target->RemoveVirtualScreen(true, clone);
    }
    clonesRemoved_ = true;
}

MoveVirtualScreenOutputCommand::MoveVirtualScreenOutputCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup)
    : surfaces_(std::move(surfaces))
    , target_(targetGroup)
{
}

void MoveVirtualScreenOutputCommand::redo()
{
    for (const auto& [id, info] : surfaces_) {
        QoxOutputGroup* source = GroupOf(outputManager, info.parentId);
        QoxOutputGroup* target = GroupOf(outputManager, target_);
        // Both groups are checked before the detach, since a surface taken out with no target
        // would have nowhere to go.
        if (source == nullptr || target == nullptr)
            continue;
        QoxVirtualScreenOutput* outputSide = nullptr;
        QoxVirtualScreenSampling* samplingSide = nullptr;
        source->DetachVirtualScreen(id, &outputSide, &samplingSide, true, false);
        if (outputSide == nullptr || samplingSide == nullptr) {
            ZEL_LOG_ERROR("Surface could not be detached");
            // A side without the other is put back rather than lost.
            if (outputSide != nullptr)
                source->AttachVirtualScreen(outputSide, false);
            continue;
        }
        // Clears the removed mark, so that a surface which was removed in its old group shows in
        // the new one.
        outputSide->Remove(false);
        target->AttachVirtualScreen(outputSide, false);
    }
    // One notification covers the whole set, sent once the groups are final. The source it names
    // is the group of the first map entry.
    if (!surfaces_.empty() && outputManager != nullptr)
        outputManager->SendGroupModificationNotification(target_, surfaces_.begin()->second.parentId);
}

void MoveVirtualScreenOutputCommand::undo()
{
    for (const auto& [id, info] : surfaces_) {
        QoxOutputGroup* target = GroupOf(outputManager, target_);
        QoxOutputGroup* former = GroupOf(outputManager, info.parentId);
        // Without its former group the surface stays where it is: detached
        // into nowhere it would be lost.
        if (target == nullptr || former == nullptr)
            continue;
        QoxVirtualScreenOutput* outputSide = nullptr;
        QoxVirtualScreenSampling* samplingSide = nullptr;
        target->DetachVirtualScreen(id, &outputSide, &samplingSide, false, false);
        if (outputSide == nullptr)
            continue;
        former->AttachVirtualScreen(outputSide, false);
        outputSide->Remove(false);
    }
    // The arguments swap places against redo, because the former group is now the one that
    // receives.
    if (!surfaces_.empty() && outputManager != nullptr)
        outputManager->SendGroupModificationNotification(surfaces_.begin()->second.parentId, target_);
}

MoveVirtualscreenOutputZOrderCommand::MoveVirtualscreenOutputZOrderCommand(Qoxuid groupId, Qoxuid surfaceId,
                                                                           int oldIndex, int newIndex)
    : groupId_(groupId)
    , surfaceId_(surfaceId)
    , oldIndex_(oldIndex)
    , newIndex_(newIndex)
{
    setText(QObject::tr("Change Surface Order"));
}

void MoveVirtualscreenOutputZOrderCommand::redo()
{
    // Both directions use absolute indices, not offsets: a surface moved from 1 to 4 is sent to 1
    // by undo. The surface is selected again afterwards in either case.
    if (QoxOutputGroup* group = GroupOf(outputManager, groupId_))
        group->MoveVirtualScreenOutputZOrder(surfaceId_, newIndex_, true);
    if (mainWindow != nullptr)
        mainWindow->SelectVirtualScreenOutput(surfaceId_);
}

void MoveVirtualscreenOutputZOrderCommand::undo()
{
    if (QoxOutputGroup* group = GroupOf(outputManager, groupId_))
        group->MoveVirtualScreenOutputZOrder(surfaceId_, oldIndex_, true);
    if (mainWindow != nullptr)
        mainWindow->SelectVirtualScreenOutput(surfaceId_);
}

DeleteEmptyOutputGroupCommand::DeleteEmptyOutputGroupCommand(Qoxuid groupId, QoxOutputTree* tree)
    : groupId_(groupId)
    , tree_(tree)
{
}

DeleteEmptyOutputGroupCommand::~DeleteEmptyOutputGroupCommand()
{
    // deleted_ is true only between a redo and its undo. The surfaces go before the group, because
    // each is addressed through the group's id.
    if (!deleted_ || GroupOf(outputManager, groupId_) == nullptr)
        return;
    for (const Qoxuid& surface : removedSurfaces_)
        outputManager->DestroyVirtualScreen(groupId_, surface);
    outputManager->DestroyGroup(groupId_);
}

void DeleteEmptyOutputGroupCommand::redo()
{
    QoxOutputGroup* group = GroupOf(outputManager, groupId_);
    if (group == nullptr)
        return;
    removedSurfaces_.clear();
    // The map is ordered by surface id.
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        // Surfaces already removed by another command are not recorded. Otherwise undo would show
        // them although the command that removed them is still in force.
        if (surface == nullptr || surface->IsRemoved())
            continue;
        removedSurfaces_.push_back(id);
        group->RemoveVirtualScreen(true, id);
    }
    outputManager->RemoveGroup(true, groupId_);
    deleted_ = true;
}

void DeleteEmptyOutputGroupCommand::undo()
{
    // A removed group is still found by its id, and undo depends on that; only after DestroyGroup
    // is there nothing to bring back.
    QoxOutputGroup* group = GroupOf(outputManager, groupId_);
    if (group == nullptr)
        return;
    outputManager->RemoveGroup(false, groupId_);
    // Shows just the surfaces that redo recorded, once the group itself is back.
    for (const Qoxuid& surface : removedSurfaces_)
        group->RemoveVirtualScreen(false, surface);
    deleted_ = false;
}
