#pragma once

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include <QList>
#include <QString>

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

// Creates a surface (type 1) or deletes one (type 0); a deleted surface stays
// in the model, marked removed, until the command goes.
class CreateVirtualScreenCommand : public QoxCommand {
public:
    static constexpr int kId = 2;
    enum CommandType : int32_t { kDelete = 0, kCreate = 1 };
    CreateVirtualScreenCommand(int32_t commandType, EVIRTSCREENTGEOMTYPE geometry, Qoxuid groupId, Qoxuid surfaceId);
    ~CreateVirtualScreenCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }
    Qoxuid GetCreatedId() const { return surfaceId_; }

private:
    void createStep();
    void removeStep();

    int32_t commandType_;
    Qoxuid groupId_;
    Qoxuid surfaceId_;
    bool exists_;
    bool removedOnce_ = false;
    bool undone_ = false;
    EVIRTSCREENTGEOMTYPE geometry_;
};

// Marks a set of surfaces removed; undo shows them again and selects the
// last one in the tree. Only each record's surface and group ids are read.
class DeleteVirtualScreenSetCommand : public QoxCommand {
public:
    static constexpr int kId = 10;
    explicit DeleteVirtualScreenSetCommand(std::span<const ItemIDInfo> items);
    DeleteVirtualScreenSetCommand(std::initializer_list<ItemIDInfo> items)
        : DeleteVirtualScreenSetCommand(std::span<const ItemIDInfo>(items.begin(), items.size()))
    {
    }
    // Surfaces still removed when the command goes are destroyed for good.
    ~DeleteVirtualScreenSetCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    void removeAll(bool removed);

    boost::container::small_vector<ItemIDInfo, 128> items_;
    bool inForce_ = false;
};

// Redo writes the surfaces to the clipboard as a move and marks them removed;
// undo restores them. The surfaces still removed when the command goes are
// destroyed.
class CutVirtualScreenCommand : public QoxCommand {
public:
    static constexpr int kId = 7;
    CutVirtualScreenCommand(std::vector<Qoxuid> groupIds, std::vector<Qoxuid> surfaceIds);
    ~CutVirtualScreenCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    // The clipboard is only cleared while it still holds this cut's record:
    // text copied since is the user's.
    void clearOwnClipboard() const;

    std::vector<Qoxuid> groupIds_;
    std::vector<Qoxuid> surfaceIds_;
    QString record_;
    bool inForce_ = false;
};

// Copies of the surfaces, placed on top of the target group in ascending
// surface id. The copies are made once; undo and redo only hide and show
// them, and they are destroyed when the command goes while undone.
class DuplicateVirtualScreenCommand : public QoxCommand {
public:
    static constexpr int kId = 6;
    DuplicateVirtualScreenCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup);
    ~DuplicateVirtualScreenCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }
    const boost::container::small_vector<Qoxuid, 128>& GetCloneIds() const { return clones_; }

private:
    QoxSurfaceMap surfaces_;
    bool clonesMade_ = false;
    bool clonesRemoved_ = false;
    boost::container::small_vector<Qoxuid, 128> clones_;
    Qoxuid target_;
};

// Pastes cut surfaces: found by id, they leave their group and arrive on top
// of the target group, shown again; undo puts them back in their group,
// shown, so the cut below in the history no longer destroys them.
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

// Marks a group removed with the surfaces it still shows; destroys them all
// when the deletion is in force as the command goes.
class DeleteEmptyOutputGroupCommand : public QoxCommand {
public:
    static constexpr int kId = 9;
    DeleteEmptyOutputGroupCommand(Qoxuid groupId, QoxOutputTree* tree);
    ~DeleteEmptyOutputGroupCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

private:
    Qoxuid groupId_;
    QoxOutputTree* tree_;
    std::vector<Qoxuid> removedSurfaces_;
    bool deleted_ = false;
};
