#pragma once

#include <map>
#include <vector>

#include <QList>

#include "Model/IDService.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "UI/ItemIDInfo.h"
#include "UI/QoxUndoService.h"

class QoxOutputTree;

// The undoable edits the main window pushes. Each does its model change in
// redo and takes it back in undo; soft removal (the model's removed mark)
// keeps a deleted surface or group restorable while its command lives.

using QoxSurfaceMap = std::map<Qoxuid, ItemIDInfo>;

class CreateVirtualScreenCommand : public QoxUndoCommand {
public:
    CreateVirtualScreenCommand(int32_t commandType, EVIRTSCREENTGEOMTYPE geometry, Qoxuid groupId, Qoxuid secondId);
    void redo() override;
    void undo() override;
    Qoxuid GetCreatedId() const { return created_; }

private:
    int32_t commandType_;
    EVIRTSCREENTGEOMTYPE geometry_;
    Qoxuid groupId_;
    Qoxuid secondId_;
    Qoxuid created_;
};

class DeleteVirtualScreenSetCommand : public QoxUndoCommand {
public:
    explicit DeleteVirtualScreenSetCommand(std::vector<ItemIDInfo> items);
    void redo() override;
    void undo() override;

private:
    std::vector<ItemIDInfo> items_;
};

// Redo writes the surfaces to the clipboard as a move and marks them removed;
// undo restores them and clears the clipboard.
class CutVirtualScreenCommand : public QoxUndoCommand {
public:
    CutVirtualScreenCommand(QList<Qoxuid> groupIds, QList<Qoxuid> surfaceIds);
    void redo() override;
    void undo() override;

private:
    QList<Qoxuid> groupIds_;
    QList<Qoxuid> surfaceIds_;
};

// Copies of the surfaces, placed on top of the target group.
class DuplicateVirtualScreenCommand : public QoxUndoCommand {
public:
    DuplicateVirtualScreenCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup);
    void redo() override;
    void undo() override;

private:
    QoxSurfaceMap surfaces_;
    Qoxuid target_;
    // Each copy's id, once made.
    std::vector<Qoxuid> copies_;
};

// Pastes cut surfaces: they leave their group, removed, and arrive on top of
// the target group, shown again.
class MoveVirtualScreenOutputCommand : public QoxUndoCommand {
public:
    MoveVirtualScreenOutputCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup);
    void redo() override;
    void undo() override;

private:
    QoxSurfaceMap surfaces_;
    Qoxuid target_;
};

class MoveVirtualscreenOutputZOrderCommand : public QoxUndoCommand {
public:
    MoveVirtualscreenOutputZOrderCommand(Qoxuid groupId, Qoxuid surfaceId, int oldIndex, int newIndex);
    void redo() override;
    void undo() override;

private:
    Qoxuid groupId_;
    Qoxuid surfaceId_;
    int oldIndex_;
    int newIndex_;
};

// Marks a group without surfaces removed.
class DeleteEmptyOutputGroupCommand : public QoxUndoCommand {
public:
    DeleteEmptyOutputGroupCommand(Qoxuid groupId, QoxOutputTree* tree);
    void redo() override;
    void undo() override;

private:
    Qoxuid groupId_;
    QoxOutputTree* tree_;
    bool done_ = false;
};
