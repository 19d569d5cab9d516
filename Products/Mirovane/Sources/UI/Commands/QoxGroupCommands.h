#pragma once

#include <memory>
#include <span>
#include <string>

#include "Model/IDService.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"
#include "UI/QoxDrag.h"
#include "UI/QoxUndoService.h"

class QoxOutputTree;
class DeleteEmptyOutputGroupCommand;

// The undoable edits of the mapping's structure that the output tree and the
// group menus push: names, merging and splitting groups, moving surfaces
// between groups. Each looks its model objects up again by id on every run.

using QoxIdList = QoxDrag::List<Qoxuid>;

// Renames a group (kind 0) or a surface (kind 2); other kinds change nothing.
class RenameItemCommand : public QoxCommand {
public:
    static constexpr int kId = 1;
    RenameItemCommand(int kind, const std::string& oldName, const std::string& newName, Qoxuid groupId, Qoxuid itemId);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    void apply(const std::string& name);

    std::string oldName_;
    std::string newName_;
    Qoxuid groupId_;
    Qoxuid itemId_;
    int kind_;
};

// Records a group's soft-edge matrix on redo and writes it back on undo; only
// ever owned by the commands that reset soft edges.
class ResetOutputSoftEdgeMatrixCommand : public QoxCommand {
public:
    static constexpr int kId = 16;
    explicit ResetOutputSoftEdgeMatrixCommand(Qoxuid groupId) : groupId_(groupId) {}
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    Qoxuid groupId_;
    QoxSoftEdgeMatrix matrix_;
};

// Moves every surface and output of the source group into the target; a
// source that shows one output is left empty and is deleted with it.
class MergeOutputGroupsCommand : public QoxCommand {
public:
    static constexpr int kId = 14;
    MergeOutputGroupsCommand(Qoxuid sourceGroupId, Qoxuid targetGroupId, QoxOutputTree* tree);
    ~MergeOutputGroupsCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    // A new snapshot of the group, run at once; none when the group is gone.
    std::unique_ptr<ResetOutputSoftEdgeMatrixCommand> snapshot(Qoxuid group);

    Qoxuid source_;
    Qoxuid target_;
    QoxOutputTree* tree_;
    std::unique_ptr<DeleteEmptyOutputGroupCommand> deleteEmpty_;
    std::unique_ptr<ResetOutputSoftEdgeMatrixCommand> targetSnapshot_;
    std::unique_ptr<ResetOutputSoftEdgeMatrixCommand> sourceSnapshot_;
    QoxOutputManager::IdList movedSurfaces_;
    QoxOutputManager::IdList movedOutputs_;
};

// Moves one output into a new group of its own; each redo makes a new group.
class EjectOutputCommand : public QoxCommand {
public:
    static constexpr int kId = 5;
    EjectOutputCommand(Qoxuid groupId, Qoxuid outputId, QoxOutputTree* tree);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    // The group the last redo made; the caller selects its first output.
    Qoxuid createdGroupId;

private:
    Qoxuid groupId_;
    Qoxuid outputId_;
    QoxOutputTree* tree_;
    std::unique_ptr<ResetOutputSoftEdgeMatrixCommand> snapshot_;
};

// Gives every output of a group but the first a group of its own.
class UnmergeGroupCommand : public QoxCommand {
public:
    static constexpr int kId = 15;
    UnmergeGroupCommand(Qoxuid groupId, QoxOutputTree* tree);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    Qoxuid groupId_;
    QoxIdList createdGroups_;
    QoxOutputTree* tree_;
    std::unique_ptr<ResetOutputSoftEdgeMatrixCommand> snapshot_;
};

// Moves surfaces of one group into another at an index of its z-order.
class MoveVirtualScreenGroupCommand : public QoxCommand {
public:
    static constexpr int kId = 11;
    MoveVirtualScreenGroupCommand(Qoxuid sourceGroupId, std::span<const Qoxuid> surfaceIds, Qoxuid targetGroupId,
                                  int sourceIndex, int targetIndex);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    Qoxuid source_;
    Qoxuid target_;
    QoxIdList surfaces_;
    int sourceIndex_;
    int targetIndex_;
};
