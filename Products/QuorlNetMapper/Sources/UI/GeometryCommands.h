/*
 * Defines undoable edits of mapped objects: move, resize, rotate, flip, align, distribute,
 * template spacing and removal. A caller builds a command, sets its target through a setter or
 * public field where it has one, and then pushes it on a QUndoStack, which calls redo() at once.
 * In the commands that keep an object list, entry i of the snapshot belongs to object i, even
 * after a row has gone. The device manager is held as a plain pointer and must outlive the
 * commands.
 */
#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QUndoCommand>

#include <cstdint>
#include <memory>
#include <vector>

#include "Devices/Positions.h"

class DeviceManager;
class QUORLMapEditorScene;
class QUndoStack;
struct QuorlTemplateSetUp;

// Brings a template marked deleted back, on the canvas and in the device
// manager, with the devices of the description in their cells.
void RestoreTemplate(DeviceManager* devices, QUORLMapEditorScene* scene, const QPersistentModelIndex& index,
                     int64_t uniqueId, const QuorlTemplateSetUp* record);

// The undo commands that change where mapped objects lie. Each snapshots at
// construction what it changes, never merges, skips an object whose row has
// gone and sets the unsaved-changes flag on redo.

class MoveCommand : public QUndoCommand {
public:
    MoveCommand(const QList<QPersistentModelIndex>& objects, const std::vector<CenterPosition>& positions,
                DeviceManager* devices);
    void SetNewPosition(QPointF offset);
    void updateText();
    void undo() override;
    void redo() override;
    // Qt tries to merge neighbours with equal ids; mergeWith() returns false, so each move stays
    // its own undo step.
    int id() const override { return 1234; }
    bool mergeWith(const QUndoCommand*) override { return false; }

private:
    void Place(double offsetX, double offsetY);
    QList<QPersistentModelIndex> objects_;
    // Positions before the move, to which redo() adds the offset.
    std::vector<CenterPosition> initial_;
    DeviceManager* devices_;
    double offsetX_ = 0.0;
    double offsetY_ = 0.0;
};

class SizeRectangleCommand : public QUndoCommand {
public:
    // Size and centre before the resize; an invalid index leaves a record of zero size as a
    // placeholder.
    struct SSizeRectangleCommand_InitialData {
        float width = 0.0F;
        float height = 0.0F;
        CenterPosition centre;
    };
    SizeRectangleCommand(const QList<QPersistentModelIndex>& objects, DeviceManager* devices, int grabHandle);
    void updateText();
    void undo() override;
    void redo() override;
    int id() const override { return 2; }
    bool mergeWith(const QUndoCommand*) override { return false; }

    // The change in size when relative_ is true, otherwise the new size itself. Set both before
    // redo().
    float offsetWidth_ = 0.0F;
    float offsetHeight_ = 0.0F;
    // 0 to 7 name the dragged corner or edge, clockwise from the top left. Values outside -1 to 7
    // leave the centre where it is.
    int grabHandle_ = -1;
    bool relative_ = true;

private:
    void fillInitialData();
    QList<QPersistentModelIndex> objects_;
    std::vector<SSizeRectangleCommand_InitialData> initial_;
    DeviceManager* devices_;
};

class RotateRectangleCommand : public QUndoCommand {
public:
    RotateRectangleCommand(const QList<QPersistentModelIndex>& objects, const std::vector<float>& rotations,
                           DeviceManager* devices);
    void updateText();
    void undo() override;
    void redo() override;
    int id() const override { return 3; }
    bool mergeWith(const QUndoCommand*) override { return false; }
    // A whole number of degrees near the previous value, so a relative turn
    // stays continuous across 0 and 360.
    static float correctAngle(float delta, float initial, float& current);

    // Non-zero adds angle_ to each object's starting rotation; zero gives all objects angle_
    // itself.
    int relative_ = 1;
    float angle_ = 0.0F;

private:
    QList<QPersistentModelIndex> objects_;
    std::vector<float> initial_;
    // The last relative angle worked out for each object, which correctAngle() reads and replaces.
    std::vector<float> current_;
    DeviceManager* devices_;
};

class FlipRectangleCommand : public QUndoCommand {
public:
    FlipRectangleCommand(const QList<QPersistentModelIndex>& objects, int axis, const QList<bool>& states,
                         DeviceManager* devices);
    void updateText();
    void undo() override;
    void redo() override;
    int id() const override { return 4; }
    bool mergeWith(const QUndoCommand*) override { return false; }

    bool newState_ = false;

private:
    // 0 or 1; with another value neither redo() nor undo() changes a flip state.
    int axis_;
    QList<QPersistentModelIndex> objects_;
    // The states come from the caller and are not read from the device manager.
    std::vector<bool> previous_;
    DeviceManager* devices_;
};

class AlignRectangleCommand : public QUndoCommand {
public:
    AlignRectangleCommand(const QList<QPersistentModelIndex>& objects, DeviceManager* devices, int mode);
    void updateText();
    void undo() override;
    void redo() override;
    int id() const override { return 1239; }
    bool mergeWith(const QUndoCommand*) override { return false; }

private:
    void fillInitialData();
    QList<QPersistentModelIndex> objects_;
    std::vector<CenterPosition> initial_;
    DeviceManager* devices_;
    // 0 to 2 align x to the left, centre or right of the common bounds; 3 to 5 align y to the top,
    // middle or bottom.
    int mode_;
};

class AlignDistributeRectangleCommand : public QUndoCommand {
public:
    AlignDistributeRectangleCommand(const QList<QPersistentModelIndex>& objects, DeviceManager* devices, int mode);
    void updateText();
    void undo() override;
    void redo() override;
    int id() const override { return 1240; }
    bool mergeWith(const QUndoCommand*) override { return false; }
    // Sorts both lists by key, equal keys by pointer (selection order).
    static void ParallelSort(QList<float>& keys, QList<QPersistentModelIndex*>& objects);

private:
    void fillInitialData();
    QList<QPersistentModelIndex> objects_;
    std::vector<CenterPosition> initial_;
    DeviceManager* devices_;
    // 0 spreads the objects along x and 1 along y.
    int mode_;
};

class InterspaceCommand : public QUndoCommand {
public:
    InterspaceCommand(const QPersistentModelIndex& templateIndex, DeviceManager* devices);
    void SetNewInterspace(int x, int y);
    void updateText();
    void undo() override;
    void redo() override;
    int id() const override { return 1243; }
    bool mergeWith(const QUndoCommand*) override { return false; }

private:
    QPersistentModelIndex template_;
    int previousX_ = 0;
    int previousY_ = 0;
    DeviceManager* devices_;
    int newX_ = 0;
    int newY_ = 0;
};

class RemoveRectangleCommand : public QUndoCommand {
public:
    // What is needed to put one object back. A template (type 1) is rebuilt from templateSetup,
    // while a device is rebuilt from the geometry, flip and draft fields.
    struct MappingSetup {
        QPersistentModelIndex index;
        int64_t uniqueId = -1;
        int draft = 0;
        float rotation = 0.0F;
        CenterPosition centre;
        float width = 0.0F;
        float height = 0.0F;
        bool flipH = false;
        bool flipV = false;
        int type = 0;
        std::unique_ptr<QuorlTemplateSetUp> templateSetup;
    };
    RemoveRectangleCommand(const QList<QPersistentModelIndex>& objects, DeviceManager* devices,
                           QUORLMapEditorScene* scene, QUndoStack* stack);
    // A removal still in effect when the history drops it is for good.
    ~RemoveRectangleCommand() override;
    void updateText();
    void undo() override;
    void redo() override;
    int id() const override { return 1235; }
    bool mergeWith(const QUndoCommand*) override { return false; }

private:
    void FillInitialData(const QList<QPersistentModelIndex>& objects);
    void restoreDevice(const MappingSetup& setup);
    void restoreTemplate(const MappingSetup& setup);
    QList<QModelIndex> Templates() const;
    DeviceManager* devices_;
    QUORLMapEditorScene* scene_;
    std::vector<MappingSetup> setups_;
    QUndoStack* stack_;
    // Set by redo() and cleared by undo(); it tells the destructor whether the templates still
    // count as removed.
    bool inEffect_ = false;
};
