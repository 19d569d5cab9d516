/*
 * Applies and reverses renames, merges, splits and moves between output groups through the
 * QoxOutputManager. Where outputs change group, redo first snapshots the soft-edge matrix of an
 * existing group, then moves the outputs and assigns default soft edges; undo moves the outputs
 * back and only then writes the matrix. Those snapshots, and the deletion of an emptied source
 * group, are child commands that the parent owns, stamps with its own context and runs itself. A
 * group made by a redo is destroyed by the matching undo, so its id holds for that one run.
 */
#include "UI/Commands/QoxGroupCommands.h"

#include <algorithm>
#include <vector>

#include <QObject>

#include "Model/QoxOutputGroup.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/ItemIDInfo.h"
#include "UI/OutputTree/QoxOutputTree.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"

namespace {

QoxOutputGroup* GroupOf(QoxOutputManager* manager, Qoxuid id)
{
    return manager != nullptr ? manager->GetOutputGroup(id) : nullptr;
}

void ClearTreeSelection(QoxOutputTree* tree)
{
    if (tree != nullptr)
        tree->ClearSelection();
}

void AssignDefaultSoftEdges(QoxOutputManager* manager, Qoxuid id)
{
    if (QoxOutputGroup* group = GroupOf(manager, id))
        group->AssignDefaultSoftedgeValuesForOutputsInGroup(true);
}

// Stamps the parent's context into an owned child before it runs.
template <typename Child> void Stamp(const QoxCommand& parent, Child& child)
{
    // The child finds its group through its own outputManager, so the stamp has to come before its
    // redo. The parent calls the child directly and passes its context on here.
    child.outputManager = parent.outputManager;
    child.mainWindow = parent.mainWindow;
    child.undoService = parent.undoService;
}

void RemoveAndDestroyGroup(QoxOutputManager* manager, Qoxuid id)
{
    // An id that no longer resolves is skipped. Callers move the outputs out first, since the
    // group is destroyed for good here.
    if (manager == nullptr || manager->GetOutputGroup(id) == nullptr)
        return;
    manager->RemoveGroup(true, id);
    manager->DestroyGroup(id);
}

} // namespace

RenameItemCommand::RenameItemCommand(int kind, const std::string& oldName, const std::string& newName, Qoxuid groupId,
                                     Qoxuid itemId)
    : oldName_(oldName)
    , newName_(newName)
    , groupId_(groupId)
    , itemId_(itemId)
    , kind_(kind)
{
    setText(QObject::tr("Rename Item"));
}

void RenameItemCommand::redo() { apply(newName_); }
void RenameItemCommand::undo() { apply(oldName_); }

void RenameItemCommand::apply(const std::string& name)
{
    if (outputManager == nullptr)
        return;
    // For a group, itemId_ is the group itself and groupId_ plays no part; for a surface, groupId_
    // says where itemId_ is looked up.
    if (kind_ == ITEM_OUTPUT_GROUP) {
        outputManager->SetOutputGroupName(itemId_, name);
    } else if (kind_ == ITEM_VS_OUTPUT) {
        QoxOutputGroup* group = outputManager->GetOutputGroup(groupId_);
        QoxVirtualScreen* surface = group != nullptr ? group->GetVirtualScreen(itemId_) : nullptr;
        if (surface != nullptr)
            surface->SetName(name, true);
    }
}

void ResetOutputSoftEdgeMatrixCommand::redo()
{
    // Only reads: the model stays as it is. It must run before default soft edges are assigned, or
    // undo would write those defaults back.
    if (QoxOutputGroup* group = GroupOf(outputManager, groupId_))
        group->GetSEMatrix(matrix_);
}

void ResetOutputSoftEdgeMatrixCommand::undo()
{
    if (QoxOutputGroup* group = GroupOf(outputManager, groupId_))
        group->SetSEMatrix(matrix_, true);
}

MergeOutputGroupsCommand::MergeOutputGroupsCommand(Qoxuid sourceGroupId, Qoxuid targetGroupId, QoxOutputTree* tree)
    : source_(sourceGroupId)
    , target_(targetGroupId)
    , tree_(tree)
{
    setText(QObject::tr("Group Outputs"));
    // Decided once, from the count the tree shows at construction, and kept for later runs. With a
    // count of 1 the source is deleted after the merge; with another count, or no tree, it stays
    // and gets default soft edges.
    if (tree_ != nullptr && tree_->GetOutputCount(source_) == 1)
        deleteEmpty_ = std::make_unique<DeleteEmptyOutputGroupCommand>(source_, tree_);
}

// Defined here because the header only forward-declares DeleteEmptyOutputGroupCommand, and
// unique_ptr needs the complete type to delete it.
MergeOutputGroupsCommand::~MergeOutputGroupsCommand() = default;

std::unique_ptr<ResetOutputSoftEdgeMatrixCommand> MergeOutputGroupsCommand::snapshot(Qoxuid group)
{
    if (GroupOf(outputManager, group) == nullptr)
        return nullptr;
    auto made = std::make_unique<ResetOutputSoftEdgeMatrixCommand>(group);
    Stamp(*this, *made);
    made->redo();
    return made;
}

void MergeOutputGroupsCommand::redo()
{
    if (outputManager == nullptr)
        return;
    ClearTreeSelection(tree_);
    // Both matrices are read before the merge changes the groups. A null result, for a group that
    // is gone, leaves the earlier snapshot in place.
    if (auto made = snapshot(source_))
        sourceSnapshot_ = std::move(made);
    if (auto made = snapshot(target_))
        targetSnapshot_ = std::move(made);
    // These lists go to UnMergeGroups on undo, so they start empty: ids from an earlier redo must
    // not be moved back again.
    movedSurfaces_.clear();
    movedOutputs_.clear();
    outputManager->MergeGroups(source_, target_, movedSurfaces_, movedOutputs_);
    AssignDefaultSoftEdges(outputManager, target_);
    if (deleteEmpty_) {
        Stamp(*this, *deleteEmpty_);
        deleteEmpty_->redo();
    } else {
        AssignDefaultSoftEdges(outputManager, source_);
    }
}

void MergeOutputGroupsCommand::undo()
{
    if (outputManager == nullptr)
        return;
    ClearTreeSelection(tree_);
    // Redo in reverse: the source group must be back before anything can return to it, and the
    // matrices come last because they belong to the restored set of outputs.
    if (deleteEmpty_)
        deleteEmpty_->undo();
    outputManager->UnMergeGroups(source_, target_, movedSurfaces_, movedOutputs_);
    if (sourceSnapshot_)
        sourceSnapshot_->undo();
    if (targetSnapshot_)
        targetSnapshot_->undo();
}

EjectOutputCommand::EjectOutputCommand(Qoxuid groupId, Qoxuid outputId, QoxOutputTree* tree)
    : groupId_(groupId)
    , outputId_(outputId)
    , tree_(tree)
{
    setText(QObject::tr("Eject Output"));
}

void EjectOutputCommand::redo()
{
    if (outputManager == nullptr)
        return;
    ClearTreeSelection(tree_);
    const bool existed = outputManager->GetOutputGroup(groupId_) != nullptr;
    if (existed) {
        snapshot_ = std::make_unique<ResetOutputSoftEdgeMatrixCommand>(groupId_);
        Stamp(*this, *snapshot_);
        snapshot_->redo();
    }
    // Each redo overwrites the id, and undo uses it to find the group to empty and destroy.
    // Anything that keeps the id from an earlier redo would name a destroyed group.
    createdGroupId = outputManager->CreateNewOutputGroup(false, false);
    outputManager->OutputChangeGroup(groupId_, outputId_, createdGroupId);
    AssignDefaultSoftEdges(outputManager, createdGroupId);
    if (existed)
        AssignDefaultSoftEdges(outputManager, groupId_);
}

void EjectOutputCommand::undo()
{
    if (outputManager == nullptr)
        return;
    ClearTreeSelection(tree_);
    // The output leaves the created group before that group is destroyed, and the old matrix is
    // written once the output is home again.
    outputManager->OutputChangeGroup(createdGroupId, outputId_, groupId_);
    if (snapshot_)
        snapshot_->undo();
    RemoveAndDestroyGroup(outputManager, createdGroupId);
}

UnmergeGroupCommand::UnmergeGroupCommand(Qoxuid groupId, QoxOutputTree* tree)
    : groupId_(groupId)
    , tree_(tree)
{
    setText(QObject::tr("Unmerge Group"));
}

void UnmergeGroupCommand::redo()
{
    QoxOutputGroup* group = GroupOf(outputManager, groupId_);
    if (group == nullptr)
        return;
    ClearTreeSelection(tree_);
    std::vector<Qoxuid> outputs;
    // The ids are copied out first, so that moving outputs does not change the group while it is
    // being walked.
    for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it)
        outputs.push_back(it->first);
    // Makes the output that stays independent of the iteration order: it is the one with the
    // lowest id. With ids 9, 3 and 7, output 3 stays and 7 and 9 get new groups.
    std::sort(outputs.begin(), outputs.end(), [](Qoxuid a, Qoxuid b) { return a.value < b.value; });
    snapshot_ = std::make_unique<ResetOutputSoftEdgeMatrixCommand>(groupId_);
    Stamp(*this, *snapshot_);
    snapshot_->redo();
    createdGroups_.clear();
    // Starts at 1 to leave the first output in place; a group with no output or one makes no new
    // groups.
    for (size_t i = 1; i < outputs.size(); ++i) {
        const Qoxuid made = outputManager->CreateNewOutputGroup(false, false);
        createdGroups_.push_back(made);
        outputManager->OutputChangeGroup(groupId_, outputs[i], made);
        AssignDefaultSoftEdges(outputManager, made);
    }
}

void UnmergeGroupCommand::undo()
{
    if (outputManager == nullptr)
        return;
    for (const Qoxuid& made : createdGroups_) {
        QoxOutputGroup* created = outputManager->GetOutputGroup(made);
        if (created == nullptr)
            continue;
        // Takes whatever the created group holds now, not just the output that redo put there,
        // because the group is destroyed right after.
        std::vector<Qoxuid> outputs;
        for (auto it = created->GetOutputIteratorBegin(); it != created->GetOutputIteratorEnd(); ++it)
            outputs.push_back(it->first);
        for (const Qoxuid& output : outputs)
            outputManager->OutputChangeGroup(made, output, groupId_);
        RemoveAndDestroyGroup(outputManager, made);
    }
    if (snapshot_)
        snapshot_->undo();
}

MoveVirtualScreenGroupCommand::MoveVirtualScreenGroupCommand(Qoxuid sourceGroupId, std::span<const Qoxuid> surfaceIds,
                                                             Qoxuid targetGroupId, int sourceIndex, int targetIndex)
    : source_(sourceGroupId)
    , target_(targetGroupId)
    , surfaces_(surfaceIds.begin(), surfaceIds.end())
    , sourceIndex_(sourceIndex)
    , targetIndex_(targetIndex)
{
}

void MoveVirtualScreenGroupCommand::redo()
{
    if (outputManager == nullptr)
        return;
    if (mainWindow != nullptr)
        mainWindow->ClearItemSelection();
    // The clamp keeps a negative index from turning into a huge size_t: -1 becomes 0.
    outputManager->VirtualScreenChangeGroup(source_, {surfaces_.data(), surfaces_.size()}, target_,
                                            static_cast<size_t>(std::max(0, targetIndex_)));
}

void MoveVirtualScreenGroupCommand::undo()
{
    if (outputManager == nullptr)
        return;
    if (mainWindow != nullptr)
        mainWindow->ClearItemSelection();
    // sourceIndex_ is taken as the last index of the moved block, so its start lies size - 1
    // lower. Three surfaces with sourceIndex_ 4 go back at 4 - 3 + 1 = 2; two with sourceIndex_ 0
    // give -1, clamped to 0.
    const int first = sourceIndex_ - static_cast<int>(surfaces_.size()) + 1;
    outputManager->VirtualScreenChangeGroup(target_, {surfaces_.data(), surfaces_.size()}, source_,
                                            static_cast<size_t>(std::max(0, first)));
}
