#pragma once

#include <map>
#include <memory>
#include <vector>

#include "GPU/Vertices.h"
#include "Math/ZelVector.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "System/Path.h"
#include "UI/ItemIDInfo.h"
#include "UI/QoxUndoService.h"

class QoxMaskSourcePool;
class QoxOutputGroup;
class SWGridObjectCoreData;

// The object a record names: its own pointer when set, else the group
// parentId's object of the given side (2 output side, 3 sampling side,
// 4 geometric correction). The last group found is kept in cache for
// consecutive records of one group.
QoxVirtualScreen* FindVirtScreenObject(QoxOutputManager* manager, const ItemIDInfo& record, int side,
                                       QoxOutputGroup** cache = nullptr);
// The same, always by the record's ids.
QoxVirtualScreen* LookUpVirtScreenObject(QoxOutputManager* manager, const ItemIDInfo& record);
// The other side of a surface as a record, or a record without object.
ItemIDInfo OtherSideOf(const QoxVirtualScreen& surface);

template <typename T> using VirtScreenList = boost::container::small_vector<T, 128>;

class VirtScreenMoveCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 65;
    VirtScreenMoveCommand(QoxOutputManager& manager, QoxSelectionController& selection, int side);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }
    void SetVSPointerToNull();

    Zel::Vector2D<float> toOffset{0.0f, 0.0f};
    Zel::Vector2D<float> fromOffset{0.0f, 0.0f};
    int side;
    ItemIDInfoList records;

private:
    void moveBy(Zel::Vector2D<float> delta);
};

class VirtScreenResizeCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 66;
    VirtScreenResizeCommand(QoxOutputManager& manager, QoxSelectionController& selection, int side);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }
    // Each surface remembers its shape at the start of a resize.
    void StartResize();

    Zel::Rectangle oldBox{{0.0f, 0.0f}, {1.0f, 1.0f}};
    Zel::Rectangle newBox{{0.0f, 0.0f}, {1.0f, 1.0f}};
    ItemIDInfoList records;
    VirtScreenList<Zel::Rectangle> startRectangles;
    VirtScreenList<Zel::Rectangle> endRectangles;
    int side;

private:
    void map(const Zel::Rectangle& from, const Zel::Rectangle& to, const VirtScreenList<Zel::Rectangle>& rectangles);
};

class VirtScreenSetWidthHeightCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 71;
    VirtScreenSetWidthHeightCommand(QoxOutputManager& manager, QoxSelectionController& selection, int side);
    void redo() override { apply(newSize); }
    void undo() override { apply(oldSize); }
    int id() const override { return kId; }
    void SetSize(Zel::Vector2D<float> oldValue, Zel::Vector2D<float> newValue)
    {
        oldSize = oldValue;
        newSize = newValue;
    }

    Zel::Vector2D<float> newSize{0.0f, 0.0f};
    Zel::Vector2D<float> oldSize{0.0f, 0.0f};
    ItemIDInfoList records;
    int side;

private:
    void apply(Zel::Vector2D<float> size);
};

class VirtScreenTriangleModCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 67;
    VirtScreenTriangleModCommand(QoxOutputManager& manager, QoxSelectionController& selection);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    Zel::Vector3D<float> oldCorners[3] = {};
    Zel::Vector3D<float> newCorners[3] = {};
    ItemIDInfo record;

private:
    void apply(const Zel::Vector3D<float> (&corners)[3]);
};

class VirtScreenRotRectangleModCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 68;
    VirtScreenRotRectangleModCommand(QoxOutputManager& manager, QoxSelectionController& selection);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    float oldAngle = 0.0f;
    Zel::Rectangle oldRectangle{{0.0f, 0.0f}, {1.0f, 1.0f}};
    float newAngle = 0.0f;
    Zel::Rectangle newRectangle{{0.0f, 0.0f}, {1.0f, 1.0f}};
    ItemIDInfo record;

private:
    void apply(float angle, const Zel::Rectangle& rectangle);
};

// Turns a surface into a warp grid (target 4) or back into a rotated
// rectangle (target 3); the other side follows when it has the same shape.
class VirtScreenModGeometryModifierCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 70;
    VirtScreenModGeometryModifierCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                                         const ItemIDInfo& record, EVIRTSCREENTGEOMTYPE target, bool child);
    ~VirtScreenModGeometryModifierCommand() override;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    EVIRTSCREENTGEOMTYPE currentType = VSGEOM_TRIANGLE;
    EVIRTSCREENTGEOMTYPE targetType = VSGEOM_TRIANGLE;
    float savedAngle = 0.0f;
    Zel::Rectangle savedRectangle{{0.0f, 0.0f}, {1.0f, 1.0f}};
    std::vector<GPU::VERTEX_3P2T2T> savedVertices;
    std::unique_ptr<SWGridObjectCoreData> savedGridData;
    ItemIDInfo record;
    std::unique_ptr<VirtScreenModGeometryModifierCommand> child;

private:
    void transform(EVIRTSCREENTGEOMTYPE from, EVIRTSCREENTGEOMTYPE to);
};

struct VirtScreenMaskSettings {
    Path maskImagePath;
    EVSMASKMODE maskMode = VSMASKMODE_TRANSPARENT;
    bool inverted = false;
    bool enabled = false;
};

class VirtScreenMaskCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 72;
    // What a run applies: all four settings, or only one of them.
    enum Selector : int { kAll = 0, kMode = 1, kInverted = 2, kImage = 3, kEnabled = 4 };

    VirtScreenMaskCommand(QoxOutputManager& manager, QoxSelectionController& selection, QoxMaskSourcePool& pool);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }
    void storeCurrentMaskingOptions();

    VirtScreenMaskSettings newSettings;
    ItemIDInfoList records;
    int selector = kAll;
    boost::container::small_vector<VirtScreenMaskSettings, 64> oldSettings;
    QoxMaskSourcePool* maskPool;

private:
    QoxVirtualScreenOutput* surfaceOf(const ItemIDInfo& record) const;
    void apply(QoxVirtualScreenOutput& surface, const VirtScreenMaskSettings& settings) const;
};

// Turns the selected surfaces around their common centre, in a frame where
// y is divided by each surface's aspect ratio.
class VirtScreenRotateCommand : public VirtScreenCommand {
public:
    static constexpr int kId = 331;
    VirtScreenRotateCommand(QoxOutputManager& manager, QoxSelectionController& selection,
                            const std::map<Qoxuid, ItemIDInfo>& surfaces, int side);
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    std::map<Qoxuid, ItemIDInfo> surfaces;
    float selectionBoxAngle = 0.0f;
    std::vector<Zel::Vector2D<float>> startCentres;
    std::vector<float> startAngles;
    float rotationAngle = 0.0f;
    Zel::Vector2D<float> rotationCentre{0.0f, 0.0f};
    int side;

private:
    // The surfaces that contributed a start centre, in id order.
    std::vector<Qoxuid> contributors_;
    void place(QoxVirtualScreen& surface, Zel::Vector2D<float> centre, float angle);
};

// Runs a list of commands as one step.
class VirtScreenCopyCommands : public VirtScreenCommand {
public:
    static constexpr int kId = 74;
    VirtScreenCopyCommands(QoxOutputManager& manager, QoxSelectionController& selection,
                           std::vector<VirtScreenCommand*> list);
    ~VirtScreenCopyCommands() override;
    VirtScreenCopyCommands(const VirtScreenCopyCommands&) = delete;
    VirtScreenCopyCommands& operator=(const VirtScreenCopyCommands&) = delete;
    void redo() override;
    void undo() override;
    int id() const override { return kId; }

    std::vector<VirtScreenCommand*> commands;
};
