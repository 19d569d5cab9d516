/*
 * Declares the two sides of a mapped surface and the data they carry. An output side and a
 * sampling side each own a geometry, a vertex list and a cached bounding box through their shared
 * base, and each holds a raw pointer to the other. Setters with a notify flag can announce a
 * change through the notifier that the surface was given, using the VSKind numbers. Revision
 * counters sit beside the geometry, the mask and the render zones, so that a reader can compare
 * numbers instead of contents.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Framework/ReleaseableObject.h"
#include "GPU/Vertices.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "Model/VirtualScreen/VSManagementNotifier.h"
#include "Persistency/Persistent.h"
#include "System/Path.h"

class QoxOutputGroup;
class QoxSource;

enum EGRAPHVIRTSCREENTYPE : uint8_t {
    VSTYPE_SAMPLING = 0,
    VSTYPE_OUTPUT = 1,
    VSTYPE_GEOMCORRECTION = 2,
};

enum EVSMASKMODE : int32_t {
    VSMASKMODE_TRANSPARENT = 0,
    VSMASKMODE_BLACK = 1,
};

// Surface payload kinds of a group's VSManagementNotifier.
namespace VSKind {
// The sampling and output numbers of a pair follow no fixed order: sampling geometry is 0 and
// output geometry 1, but output visibility is 12 and sampling visibility 13. A kind can therefore
// not be computed from the surface type.
constexpr uint8_t SamplingGeometry = 0;
constexpr uint8_t OutputGeometry = 1;
constexpr uint8_t SamplingCornerBox = 2;
constexpr uint8_t OutputCornerBox = 3;
constexpr uint8_t Added = 4;
constexpr uint8_t Removed = 5;
constexpr uint8_t Detached = 6;
constexpr uint8_t Reordered = 7;
constexpr uint8_t AllRestored = 8;
constexpr uint8_t GeometryType = 9;
constexpr uint8_t Mask = 10;
constexpr uint8_t Name = 11;
constexpr uint8_t OutputVisibility = 12;
constexpr uint8_t SamplingVisibility = 13;
constexpr uint8_t OutputLock = 14;
constexpr uint8_t SamplingLock = 15;
// 16 is not assigned in this list, so the kinds are not contiguous.
constexpr uint8_t CorrectionGeometry = 17;
constexpr uint8_t CorrectionCornerBox = 18;
} // namespace VSKind

// Crop zone in canvas texture units: left, bottom, right, top.
struct SQoxVirtualScreenOutputRenderZoneInfo {
    // The default covers the whole canvas: left 0 to right 1, and top 0 to bottom 1, with the
    // vertical coordinate growing downwards.
    float crop[4] = {0.0f, 1.0f, 1.0f, 0.0f};
};

struct SQoxVirtualScreenSamplingRenderZoneInfo {
    int32_t sourceSize[2] = {0, 0};
    int32_t zoneSize[2] = {0, 0};
    float reserved[2] = {0.0f, 0.0f};
    float crop[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    // Spans -1 to 1 on both axes, so its full width is 2 where that of crop is 1.
    float normalisedCrop[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    int32_t position[2] = {0, 0};
};

struct QoxVirtualScreenCommonParameters {
    bool useHighQualityRendering = false;
};

// One side of a surface (or a display's geometric correction): an owned
// geometry over the vertex list that the renderer draws.
class QoxVirtualScreen : public ReleaseableObject, public Persistent {
public:
    // Counted in bytes, not characters. By the rule of CutName, 126 ASCII bytes followed by a
    // two-byte character would make 128, so only the first 126 bytes remain.
    static constexpr int32_t kMaxNameLength = 127;

    // The notifier comes in by reference but is kept as a plain pointer, so it has to outlive the
    // surface.
    QoxVirtualScreen(QoxOutputGroup* group, Qoxuid id, EGRAPHVIRTSCREENTYPE type, EVIRTSCREENTGEOMTYPE geometryType,
                     Zel::Vector2D<float> aspect, VSManagementNotifier& notifier,
                     std::string nodeName = "VIRTUAL_SCREEN");
    // A copy would share the identity and the raw links of the original, and the geometry belongs
    // to exactly one surface.
    QoxVirtualScreen(const QoxVirtualScreen&) = delete;
    QoxVirtualScreen& operator=(const QoxVirtualScreen&) = delete;

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;
    // What a kind of surface writes before the common attributes, and before
    // the geometry's element.
    virtual void saveLeadingAttributes(PersistentWriter&) const {}
    virtual void saveLeadingChildren(PersistentWriter&) const {}

    // A separate step after construction, because makeGeometry is pure virtual here and a base
    // constructor cannot reach the version of a derived class.
    virtual void Create();
    // Idempotent: the last Release runs it again.
    void Destroy() override;
    virtual void Remove(bool removed) = 0;
    // Here and in the other methods with a bool parameter called notify, the parameter hides the
    // protected member function of that name. An implementation has to write this->notify(...) to
    // announce something.
    virtual void SetName(const std::string& name, bool notify) = 0;
    virtual void ModifyOutputGroup(QoxOutputGroup* group);
    virtual void SetVisible(bool visible, bool notify) = 0;
    virtual void SetLocked(bool locked, bool notify) = 0;
    virtual void Reconstruct(bool notify) = 0;
    virtual void Move(Zel::Vector2D<float> delta, bool notify) = 0;
    virtual void Resize(const Zel::Rectangle& box, bool notify) = 0;
    virtual void AspectRatioHasChanged(Zel::Vector2D<float> aspect, bool notify);
    virtual bool ChangeGeometryModifier(const EVIRTSCREENTGEOMTYPE& type, bool notify) = 0;
    virtual void SetSelectedCornerBox(int index, bool notify);
    virtual QoxVirtualScreenCommonParameters* GetCommonParameters() = 0;
    virtual void sendSelectedCornerBoxUpdate();
    virtual void StartResize() {}

    // GetAABB returns a stored box, not one worked out on each call, so the box has to be
    // recalculated after the vertices change and before it is read again.
    void RecalcAABB();
    bool IsInAABB(Zel::Vector2D<float> point, Zel::Vector2D<float> margin) const;
    bool IsAABBContainedIn(const Zel::Rectangle& r) const;
    bool IsInVSPolygon(Zel::Vector2D<float> point) const;
    // The result comes back in three places: the return value, outDistance and snapped. The point
    // is also a non-const reference, so a caller that needs the original position should keep a
    // copy.
    bool SnapToOuterEdge(Zel::Vector3D<float>& point, Zel::Vector2D<float> distance, float aspect,
                         float& outDistance, Zel::Vector3D<float>& snapped) const;

    void SetUseHighQualityRendering(bool on);
    bool GetUseHighQualityRendering();

    void SelectNextCornerBox(bool notify);
    void SelectNextCornerBoxUp(bool notify);
    void SelectNextCornerBoxDown(bool notify);
    void SelectNextCornerBoxLeft(bool notify);
    void SelectNextCornerBoxRight(bool notify);

    Qoxuid GetId() const { return id_; }
    Qoxuid GetGroupId() const { return groupId_; }
    EGRAPHVIRTSCREENTYPE GetType() const { return type_; }
    EVIRTSCREENTGEOMTYPE GetGeometryType() const { return geometryType_; }
    // Borrowed from geometry_, so the pointer is dead once the geometry is replaced or the surface
    // is gone. Fetch it again after a change of geometry type.
    QoxGeometry* GetGeometry() const { return geometry_.get(); }
    // Refers to the live list: iterators and element pointers taken from it may not survive a
    // change that resizes the vertices.
    const std::vector<GPU::VERTEX_3P2T2T>& GetVertices() const { return vertices_; }
    const std::string& GetName() const { return name_; }
    int32_t GetRevision() const { return revision_; }
    bool IsVisible() const { return visible_; }
    bool IsLocked() const { return locked_; }
    bool IsRemoved() const { return removed_; }
    int GetSelectedCornerBox() const { return selectedCornerBox_; }
    const Zel::Rectangle& GetAABB() const { return boundingBox_; }
    const Zel::Vector2D<float>& GetAspectRatio() const { return aspect_; }
    QoxOutputGroup* GetOutputGroup() const { return group_; }

    // The first bytes of the name up to the limit, never cutting a UTF-8 character.
    static std::string CutName(const std::string& name);

protected:
    // Protected, so that outside code can neither delete a surface directly nor put one on the
    // stack; its life ends through Release.
    ~QoxVirtualScreen() override;
    // The new geometry of this side; null for a type it has none of.
    virtual std::unique_ptr<QoxGeometry> makeGeometry(EVIRTSCREENTGEOMTYPE type) = 0;
    bool replaceGeometry(EVIRTSCREENTGEOMTYPE type);
    // Takes the ids of both sides, so a side that announces its own change also has to supply the
    // id of its partner.
    void notify(uint8_t kind, Qoxuid outputId, Qoxuid samplingId) const;
    // Stores the name when it is new and not empty; true when it did.
    bool storeName(const std::string& name);

    // Declared before geometry_ on purpose of order: members are destroyed in reverse, so the
    // geometry goes first while the list it works on still exists. Keep this order.
    std::vector<GPU::VERTEX_3P2T2T> vertices_;
    std::string name_;
    // Starts at 1, so a reader that begins with 0 as its last seen number takes the first state as
    // new.
    int32_t revision_ = 1;
    Qoxuid id_;
    // Stored beside group_ and not read through it, so a change of group has to update both.
    Qoxuid groupId_;
    EGRAPHVIRTSCREENTYPE type_;
    EVIRTSCREENTGEOMTYPE geometryType_;
    std::unique_ptr<QoxGeometry> geometry_;
    bool visible_ = true;
    bool locked_ = false;
    bool removed_ = false;
    // -1 is not a valid index and stands for no selection.
    int selectedCornerBox_ = -1;
    // A unit square until the box is first recalculated.
    Zel::Rectangle boundingBox_{{0.0f, 0.0f}, {1.0f, 1.0f}};
    VSManagementNotifier* notifier_;
    QoxOutputGroup* group_;
    Zel::Vector2D<float> aspect_;
};

class QoxVirtualScreenSampling;

// Beyond the shared state, this side carries the mask, the canvas crop and the common rendering
// parameters.
class QoxVirtualScreenOutput : public QoxVirtualScreen {
public:
    QoxVirtualScreenOutput(QoxOutputGroup* group, Qoxuid id, EVIRTSCREENTGEOMTYPE geometryType,
                           Zel::Vector2D<float> aspect, VSManagementNotifier& notifier);

    void saveLeadingAttributes(PersistentWriter& writer) const override;
    void saveLeadingChildren(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;
    void Create() override;
    void Destroy() override;
    void Remove(bool removed) override;
    void SetName(const std::string& name, bool notify) override;
    // Of the two sides only this one overrides the change of group; the sampling side uses the
    // base version.
    void ModifyOutputGroup(QoxOutputGroup* group) override;
    void SetVisible(bool visible, bool notify) override;
    void SetLocked(bool locked, bool notify) override;
    void Reconstruct(bool notify) override;
    void Move(Zel::Vector2D<float> delta, bool notify) override;
    void Resize(const Zel::Rectangle& box, bool notify) override;
    bool ChangeGeometryModifier(const EVIRTSCREENTGEOMTYPE& type, bool notify) override;
    // Borrowed, and null for as long as commonParameters_ is empty.
    QoxVirtualScreenCommonParameters* GetCommonParameters() override { return commonParameters_.get(); }

    // There is one slot for a partner, sampling_, which is why the removal below needs no
    // argument.
    void AddSamplingVirtualScreen(QoxVirtualScreenSampling& sampling);
    void RemoveSamplingVirtualScreen();
    void VirtualScreenSamplingHasBeenUpdated();
    QoxVirtualScreenSampling* GetSampling() const { return sampling_; }

    void SetMaskEnabled(const bool& enabled);
    void SetMaskMode(const EVSMASKMODE& mode);
    void SetMaskInverted(const bool& inverted);
    void SetMaskSource(QoxSource* source);
    QoxSource* GetMaskSource() const { return maskSource_; }
    // Returns the stored path without going through the mask source, so it can be read while
    // GetMaskSource gives null.
    Path GetMaskSourcePath() const { return maskPath_; }
    void MaskUnload(bool unused);
    bool IsMaskEnabled() const { return maskEnabled_; }
    EVSMASKMODE GetMaskMode() const { return maskMode_; }
    bool IsMaskInverted() const { return maskInverted_; }
    int32_t GetMaskRevision() const { return maskRevision_; }

    void SetRenderZoneInfo(const SQoxVirtualScreenOutputRenderZoneInfo& info, bool count);
    const SQoxVirtualScreenOutputRenderZoneInfo& GetRenderZoneInfo() const { return renderZone_; }
    int32_t GetRenderZoneRevision() const { return renderZoneRevision_; }

protected:
    ~QoxVirtualScreenOutput() override;
    std::unique_ptr<QoxGeometry> makeGeometry(EVIRTSCREENTGEOMTYPE type) override;

private:
    void maskChanged();

    // Null while no sampling side is attached, so check it before use.
    QoxVirtualScreenSampling* sampling_ = nullptr;
    bool maskEnabled_ = false;
    // Starts at 0, unlike the geometry and render zone revisions, which start at 1.
    int32_t maskRevision_ = 0;
    EVSMASKMODE maskMode_ = VSMASKMODE_TRANSPARENT;
    QoxSource* maskSource_ = nullptr;
    Path maskPath_;
    bool maskInverted_ = false;
    SQoxVirtualScreenOutputRenderZoneInfo renderZone_;
    int32_t renderZoneRevision_ = 1;
    std::unique_ptr<QoxVirtualScreenCommonParameters> commonParameters_;
};

// The side that describes what part of the picture is taken. It has its own geometry, visibility
// and lock, and refers to its output side through parent_.
class QoxVirtualScreenSampling : public QoxVirtualScreen {
public:
    QoxVirtualScreenSampling(QoxOutputGroup* group, Qoxuid id, EVIRTSCREENTGEOMTYPE geometryType,
                             VSManagementNotifier& notifier, QoxVirtualScreenOutput& output,
                             Zel::Vector2D<float> aspect);

    void saveLeadingAttributes(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;
    void Create() override;
    void Destroy() override;
    void Remove(bool removed) override;
    void SetName(const std::string& name, bool notify) override;
    void SetVisible(bool visible, bool notify) override;
    void SetLocked(bool locked, bool notify) override;
    void Reconstruct(bool notify) override;
    void Move(Zel::Vector2D<float> delta, bool notify) override;
    void Resize(const Zel::Rectangle& box, bool notify) override;
    bool ChangeGeometryModifier(const EVIRTSCREENTGEOMTYPE& type, bool notify) override;
    // This class stores no common parameters of its own, unlike the output side, whose override
    // returns its own member.
    QoxVirtualScreenCommonParameters* GetCommonParameters() override;

    // Takes a pointer where the constructor takes a reference, so the link can also be cleared
    // with null.
    void SetVSOutputParent(QoxVirtualScreenOutput* parent);
    QoxVirtualScreenOutput* GetOutputParent() const { return parent_; }

    void SetRenderZoneInfo(const SQoxVirtualScreenSamplingRenderZoneInfo& info, bool count);
    const SQoxVirtualScreenSamplingRenderZoneInfo& GetRenderZoneInfo() const { return renderZone_; }
    int32_t GetRenderZoneRevision() const { return renderZoneRevision_; }

protected:
    ~QoxVirtualScreenSampling() override;
    std::unique_ptr<QoxGeometry> makeGeometry(EVIRTSCREENTGEOMTYPE type) override;

private:
    // Notifications carry an output id as well as a sampling id, and this side stores only its
    // own.
    Qoxuid parentId() const;

    QoxVirtualScreenOutput* parent_ = nullptr;
    SQoxVirtualScreenSamplingRenderZoneInfo renderZone_;
    int32_t renderZoneRevision_ = 1;
};
