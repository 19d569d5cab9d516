#pragma once

#include <map>
#include <string>
#include <vector>

#include <QList>

#include "Model/IDService.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "UI/ItemIDInfo.h"
#include "UI/QoxUndoService.h"

class QoxOutputTree;
class QoxVirtualScreen;
class QoxVirtualScreenOutput;

// The undoable edits the main window pushes. Each does its model change in
// redo and takes it back in undo; soft removal (the model's removed mark)
// keeps a deleted surface or group restorable while its command lives.

using QoxSurfaceMap = std::map<Qoxuid, ItemIDInfo>;

class CreateVirtualScreenCommand : public QoxCommand {
public:
    static constexpr int kId = 2;
    CreateVirtualScreenCommand(int32_t commandType, EVIRTSCREENTGEOMTYPE geometry, Qoxuid groupId, Qoxuid secondId);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }
    Qoxuid GetCreatedId() const { return created_; }

private:
    int32_t commandType_;
    EVIRTSCREENTGEOMTYPE geometry_;
    Qoxuid groupId_;
    Qoxuid secondId_;
    Qoxuid created_;
};

class DeleteVirtualScreenSetCommand : public QoxCommand {
public:
    static constexpr int kId = 10;
    explicit DeleteVirtualScreenSetCommand(std::vector<ItemIDInfo> items);
    // Surfaces still removed when the command goes are destroyed for good.
    ~DeleteVirtualScreenSetCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    std::vector<ItemIDInfo> items_;
    bool inForce_ = false;
};

// Redo writes the surfaces to the clipboard as a move and marks them removed;
// undo restores them and clears the clipboard.
class CutVirtualScreenCommand : public QoxCommand {
public:
    static constexpr int kId = 7;
    CutVirtualScreenCommand(std::vector<Qoxuid> groupIds, std::vector<Qoxuid> surfaceIds);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    std::vector<Qoxuid> groupIds_;
    std::vector<Qoxuid> surfaceIds_;
};

// Copies of the surfaces, placed on top of the target group.
class DuplicateVirtualScreenCommand : public QoxCommand {
public:
    static constexpr int kId = 6;
    DuplicateVirtualScreenCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    QoxSurfaceMap surfaces_;
    Qoxuid target_;
    // Each copy's id, once made.
    std::vector<Qoxuid> copies_;
};

// Pastes cut surfaces: they leave their group, removed, and arrive on top of
// the target group, shown again.
class MoveVirtualScreenOutputCommand : public QoxCommand {
public:
    static constexpr int kId = 8;
    MoveVirtualScreenOutputCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    QoxSurfaceMap surfaces_;
    Qoxuid target_;
};

class MoveVirtualscreenOutputZOrderCommand : public QoxCommand {
public:
    static constexpr int kId = 6;
    MoveVirtualscreenOutputZOrderCommand(Qoxuid groupId, Qoxuid surfaceId, int oldIndex, int newIndex);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    Qoxuid groupId_;
    Qoxuid surfaceId_;
    int oldIndex_;
    int newIndex_;
};

// Marks a group without surfaces removed.
class DeleteEmptyOutputGroupCommand : public QoxCommand {
public:
    static constexpr int kId = 9;
    DeleteEmptyOutputGroupCommand(Qoxuid groupId, QoxOutputTree* tree);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    Qoxuid groupId_;
    QoxOutputTree* tree_;
    bool done_ = false;
};
