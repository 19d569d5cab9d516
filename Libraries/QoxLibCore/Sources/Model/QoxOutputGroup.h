#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <gsl/span>

#include "Framework/Observable.h"
#include "Framework/ReleaseableObject.h"
#include "GPU/DisplaySettings.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "Model/QoxOutput.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtScreenGridNotifier.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VirtualScreen/VSManagementNotifier.h"
#include "Persistency/Persistent.h"

class QoxCanvas;
class QoxOutputManager;
class QoxSource;
class QoxGeometricCorrection;

struct QoxResolution {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    bool operator==(const QoxResolution&) const = default;
};

// Width first, then height; the refresh rate is not compared.
bool CompareQoxResolution(const QoxResolution& a, const QoxResolution& b);

struct OutputGroupDisplayInfo {
    using Resolutions = boost::container::small_vector<QoxResolution, 64>;

    OutputGroupDisplayInfo() { Init(); }
    void Init();
    int32_t RecalcCurrentResolutionIndex();

    uint32_t customWidth = 0;
    uint32_t customHeight = 0;
    uint32_t customRefreshRate = 0;
    int32_t screenMode = 0;
    int32_t active = 0;
    int32_t useCustomResolution = 0;
    Resolutions supportedResolutions;
    int32_t currentIndex = 0;
    QoxResolution currentResolution;
    Zel::Vector2D<float> aspectRatio{0.0f, 0.0f};
    Zel::Vector2D<int> canvasSize{-1, -1};
};

struct ScreenArrangement {
    void Init(int columnCount, int rowCount);
    bool GetScreenPosition(Qoxuid id, int& column, int& row) const;
    // Swaps the places of two outputs of the arrangement; false when either
    // is missing or both are the same.
    bool SwapOutputs(Qoxuid first, Qoxuid second);
    // A new shape for the same outputs, in their order; refused unless it
    // holds exactly the outputs there are, and above 255 on a side (the
    // mapping file keeps 8-bit counts).
    bool ChangeSize(int columnCount, int rowCount);
    // Every shape that holds that many outputs: (columns, rows) with the
    // columns ascending; none for 0.
    static std::vector<std::pair<int, int>> GetPossibleDimensions(int count);
    bool operator==(const ScreenArrangement&) const = default;

    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<Qoxuid> cells;
};

enum EGROUPTESTPATTERNMODE : int32_t {};
enum ProceduralPattern : uint8_t {};

enum class GroupDisplaySettingsUpdate : uint8_t {
    Resolution = 1,
    ScreenMode = 2,
    Enable = 3,
    DisplaySpan = 4,
    GeometricCorrectionOutput = 5,
};

// The outputs that show one picture together, their arrangement, common
// resolution and soft edges, and the surfaces mapped onto that picture.
class QoxOutputGroup : public ReleaseableObject, public Observable, public Persistent {
public:
    using Ids = boost::container::small_vector<Qoxuid, 8>;
    using Overlaps = QoxOutput::Overlaps;
    using Outputs = std::map<Qoxuid, QoxOutput*>;

    class QoxOutputGroupDescriptionNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            uint8_t kind = 1;
            std::string name;
        };
    };
    class QoxOutputGroupPropertyNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            Qoxuid groupId;
            uint8_t kind = 0;
        };
    };
    class OutputManagementNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            uint8_t kind = 0;
            Ids outputIds;
            Qoxuid groupId;
            ScreenArrangement arrangement;
            std::string name;
        };
    };
    class GroupDisplaySettingsNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            GroupDisplaySettingsUpdate kind = GroupDisplaySettingsUpdate::Resolution;
            Qoxuid groupId;
            const OutputGroupDisplayInfo* displayInfo = nullptr;
            std::vector<GPU::DisplaySettingsOutputPtr> outputs;
            int32_t gridDensity = 1;
            uint8_t pattern = 0;
            bool animation = false;
        };
    };

    QoxOutputGroup(QoxOutputManager& manager, Qoxuid id, bool draft);

    void saveContent(PersistentWriter& writer) const override;
    // Rebuilds a group the manager has just made; a failure leaves it partly
    // filled for the manager to undo.
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    // The surfaces a load takes out of the group while it runs: put back when
    // the load fails, destroyed when it succeeds.
    struct HeldSurfaces {
        // Each holds the reference the group held; its sampling side with it.
        std::vector<QoxVirtualScreenOutput*> outputs;
        std::vector<Qoxuid> drawingOrder;
    };
    void HoldSurfaces(HeldSurfaces& held);
    void PutBackSurfaces(HeldSurfaces& held);
    static void DestroyHeldSurfaces(HeldSurfaces& held);

    // Also run by the destructor; a second run finds everything empty.
    void Destroy() override;

    // Names
    void SetName(const std::string& name, bool notify);
    const std::string& GetName() const { return name_; }
    void Update(bool notify);
    void UpdateName(bool notify);

    // Outputs and arrangement
    Qoxuid CreateNewOutput(const std::string& name, const GPU::DisplaySettingsOutputPtr& settings,
                           GPU::GPUAdapterOutput* adapterOutput, int index1, int index2,
                           const std::vector<GPU::GPUAdapterOutput_DisplayMode>* modes);
    void AttachOutput(QoxOutput* output, bool notify);
    // The caller owns the returned output; null for an id not in the group.
    QoxOutput* DetachOutput(Qoxuid id, bool notify);
    void SetScreenArrangement(const ScreenArrangement& arrangement);
    const ScreenArrangement& GetScreenArrangement() const { return arrangement_; }
    void NotifyOutputConnectionState(Qoxuid id);
    // Announces one output with the group's arrangement and the output's name.
    void SendOutputManagement(uint8_t kind, Qoxuid outputId);
    QoxOutput* GetOutput(Qoxuid id) const;
    int GetOutputCount() const { return static_cast<int>(outputs_.size()); }
    Outputs::const_iterator GetOutputIteratorBegin() const { return outputs_.begin(); }
    Outputs::const_iterator GetOutputIteratorEnd() const { return outputs_.end(); }
    bool AreSomeOutputsConnectedToDisplays() const;
    bool AreAllOutputsConnectedToDisplays() const;
    int GetOutputSpanCount() const;

    // Surfaces
    void CreateVirtualScreen(EVIRTSCREENTGEOMTYPE outputType, EVIRTSCREENTGEOMTYPE samplingType,
                             QoxVirtualScreenOutput** outputSide, QoxVirtualScreenSampling** samplingSide,
                             Qoxuid outputId, Qoxuid samplingId);
    void AttachVirtualScreen(QoxVirtualScreenOutput* outputSide, bool notify);
    Qoxuid CreateAndInitVirtualScreen(EVIRTSCREENTGEOMTYPE outputType, EVIRTSCREENTGEOMTYPE samplingType,
                                      bool regenerate, Qoxuid outputId = Qoxuid(0), Qoxuid samplingId = Qoxuid(0));
    void RemoveVirtualScreen(bool removed, Qoxuid id);
    void RemoveVirtualScreens(bool removed, const std::vector<Qoxuid>& ids);
    void RemoveAllVirtualScreens(bool removed);
    void DetachVirtualScreen(Qoxuid id, QoxVirtualScreenOutput** outputSide, QoxVirtualScreenSampling** samplingSide,
                             bool removeFirst, bool notify);
    void DestroyVirtualScreen(Qoxuid id);
    void RemoveAndDestroyAllVirtualScreens();
    void CloneVirtualScreenOutput(Qoxuid id, QoxVirtualScreenOutput** outputSide,
                                  QoxVirtualScreenSampling** samplingSide);
    Qoxuid CloneAndInitVirtualScreenOutput(Qoxuid id);
    QoxVirtualScreenOutput* GetVirtualScreenOutput(Qoxuid id) const;
    QoxVirtualScreenSampling* GetVirtualScreenSampling(Qoxuid id) const;
    QoxVirtualScreen* GetVirtualScreen(Qoxuid id) const;
    void SetVirtualScreensUseHighQualityRendering(Qoxuid id, bool on);
    const std::map<Qoxuid, QoxVirtualScreenOutput*>& GetVirtualScreenOutputs() const { return outputSides_; }
    const std::map<Qoxuid, QoxVirtualScreenSampling*>& GetVirtualScreenSamplings() const { return samplingSides_; }

    // Drawing order
    int GetVirtualScreenOutputZOrderIdx(Qoxuid id) const;
    void MoveVirtualScreenOutputZOrder(Qoxuid id, int newIndex, bool notify);
    const std::vector<QoxVirtualScreenOutput*>& GetDrawingOrder() const { return drawingOrder_; }

    // Test screen and geometric-correction test output
    void SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE mode);
    EGROUPTESTPATTERNMODE GetGroupOutputTestScreenMode() const { return testScreenMode_; }
    void SetGroupOutputTestScreenSource(QoxSource* source);
    QoxSource* GetGroupOutputTestScreenSource() const { return testScreenSource_; }
    int32_t GetTestScreenRevision() const { return testScreenRevision_; }
    void SetGridDensityGeometricCorrectionOutput(int density);
    void SetGeometricCorrectionOutputAnimation(bool animation);
    void SetGeometricCorrectionOutputPatternType(ProceduralPattern pattern);
    int32_t GetGridDensityGeometricCorrectionOutput() const { return gridDensity_; }
    bool GetGeometricCorrectionOutputAnimation() const { return animation_; }
    ProceduralPattern GetGeometricCorrectionOutputPatternType() const { return pattern_; }

    // Resolution
    void SetGroupResolution(unsigned width, unsigned height, bool custom, unsigned index);
    void SetGroupResolution(const QoxResolution& resolution);
    bool checkForValidCustomResolution(OutputGroupDisplayInfo& info);
    void UpdateDefaultResolution(bool fromAdapter);
    void MergeSupportedResolutionLists(const std::vector<GPU::GPUAdapterOutput_DisplayMode>* modes);
    void SetGroupScreenMode(int mode);
    void SetEnable(bool enabled, bool notify);
    void sendGroupDisplaySettingsNotification(const GroupDisplaySettingsUpdate& kind);
    const OutputGroupDisplayInfo& GetDisplayInfo() const { return displayInfo_; }
    // Whether the editor gave the group its full-screen surface; true for a
    // group restored from a file.
    bool HasDefaultSurface() const { return hasDefaultSurface_; }
    void SetHasDefaultSurface(bool has) { hasDefaultSurface_ = has; }

    // Sizes and aspect ratios
    Zel::Vector2D<int> GetGroupResolution() const;
    Zel::Vector2D<int> GetGroupOutputResolution() const;
    Zel::Vector2D<int> GetGroupResolutionWithOverlap() const;
    Zel::Vector2D<int> GetGroupCanvasResolution() const;
    Zel::Vector2D<float> GetGroupAspectRatio() const;
    Zel::Vector2D<float> GetGroupAspectRatioWithOverlap() const;
    Zel::Vector2D<float> GetGroupCanvasAspectRatio() const;
    void SetCanvasSize(int width, int height);
    void ClearCanvasSize();
    void AspectRatioGroupHasChanged();
    void AspectRatioCanvasHasChanged();
    // (w / h, h / w), a divisor that is not positive counting as 1.
    static Zel::Vector2D<float> AspectRatiosOf(Zel::Vector2D<int> size);

    // Soft edges
    void GetSEMatrix(QoxSoftEdgeMatrix& out) const;
    void SetSEMatrix(const QoxSoftEdgeMatrix& matrix, bool notify);
    void AssignDefaultSoftedgeValuesForOutputsInGroup(bool unused);
    uint32_t GetSEWidth(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const;
    double GetSECurve(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const;
    double GetSECenter(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const;
    void SetSEWidth(Qoxuid outputId, QoxSpanElement::EdgeIndex edge, unsigned width);
    void SetSECurve(Qoxuid outputId, QoxSpanElement::EdgeIndex edge, double curve);
    void SetSECenter(Qoxuid outputId, QoxSpanElement::EdgeIndex edge, double centre);
    uint32_t GetDefaultSEWidth(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const;
    bool IsEdgeEnabled(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const;
    bool IsEdgeActive(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const;
    bool HasEnabledEdges(Qoxuid outputId) const;
    bool IsSoftEdgeProcessingEnabled(Qoxuid outputId) const;
    void GetGroupInsideOverlapColumns(Overlaps& out) const;
    void GetGroupInsideOverlapRows(Overlaps& out) const;
    void SendSpanSoftEdgeChangeNotification(gsl::span<const Qoxuid> ids, bool regenerate);
    void SendSpanSoftEdgeChangeNotification(Qoxuid id, bool regenerate);

    // Placement of outputs in the group picture
    void UpdateGeometryCorrection();
    QoxGeometricCorrection* GetGeometricCorrection(Qoxuid outputId, Qoxuid correctionId) const;
    // Whether a span element or geometric correction of an output has the id.
    bool UsesSpanId(Qoxuid id) const;

    Qoxuid GetId() const { return id_; }
    bool IsDraft() const { return draft_; }
    bool IsRemoved() const { return removed_; }
    void SetRemoved(bool removed) { removed_ = removed; }
    bool IsInitialSurfaceCreated() const { return initialSurfaceCreated_; }
    void SetInitialSurfaceCreated(bool created) { initialSurfaceCreated_ = created; }
    QoxOutputManager* GetManager() const { return manager_; }
    // The manager's canvas; null until the manager is set up.
    QoxCanvas* GetCanvas() const;

    QoxOutputGroupDescriptionNotifier& GetDescriptionNotifier() { return descriptionNotifier_; }
    QoxOutputGroupPropertyNotifier& GetPropertyNotifier() { return propertyNotifier_; }
    VSManagementNotifier& GetVSManagementNotifier() { return surfaceNotifier_; }
    OutputManagementNotifier& GetOutputManagementNotifier() { return outputManagementNotifier_; }
    GroupDisplaySettingsNotifier& GetGroupDisplaySettingsNotifier() { return displaySettingsNotifier_; }
    VirtScreenGridNotifier& GetGridNotifier() { return gridNotifier_; }

protected:
    ~QoxOutputGroup() override;

private:
    // Outputs found by their display identifier move in; the others are made disconnected.
    void restoreOutputs(const tinyxml2::XMLElement* element);
    void restoreScreenArrangement(const tinyxml2::XMLElement* element);
    void restoreGroupDisplayInfo(OutputGroupDisplayInfo& info);
    // Appends the new surface's two ids to the lists announced once the set is read.
    bool restoreSurface(const tinyxml2::XMLElement* set, VSManagementNotifier::Ids& outputIds,
                        VSManagementNotifier::Ids& samplingIds);
    void restoreDrawingOrder(const std::vector<Qoxuid>& ids);
    // Whether a surface side of any group of the mapping has the id.
    bool surfaceIdTaken(Qoxuid id) const;
    void updateDefaultScreenArrangement();
    void sendOutputManagement(uint8_t kind, gsl::span<const Qoxuid> ids, const std::string& name);
    void sendSurfaces(uint8_t kind, const VSManagementNotifier::Ids& outputIds,
                      const VSManagementNotifier::Ids& samplingIds);
    void sendProperty();
    void regenerateCanvasZones(bool notify);
    // The surface made, given a free name unless one is about to be read, and
    // announced or not.
    Qoxuid createSurface(EVIRTSCREENTGEOMTYPE outputType, EVIRTSCREENTGEOMTYPE samplingType, Qoxuid outputId,
                         Qoxuid samplingId, bool announce, bool named = true);
    // One output spanning several displays keeps the group's soft edges.
    QoxOutput* spanningOutput() const;
    // The entry that an edge of an output in the arrangement names, or null
    // (outside the arrangement, an edge above 3, or outside the lists).
    const QoxSoftEdgeRowColumn* edgeEntry(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const;
    QoxSoftEdgeRowColumn* edgeEntry(Qoxuid outputId, QoxSpanElement::EdgeIndex edge);
    void keepMatrixFitting();
    // Writes the boundary and announces the cells that share it.
    template <typename Value>
    void setEdge(Qoxuid outputId, QoxSpanElement::EdgeIndex edge, Value QoxSoftEdgeRowColumn::*field, Value value,
                 bool regenerate);
    Ids cellsSharing(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const;

    QoxOutputGroupDescriptionNotifier descriptionNotifier_;
    std::string name_ = "Unknown";
    Qoxuid id_;
    bool removed_ = false;
    bool draft_;
    OutputGroupDisplayInfo displayInfo_;
    bool firstOutputPending_ = true;
    Outputs outputs_;
    ScreenArrangement arrangement_;
    bool isSurfaceIdTaken(Qoxuid id) const;
    std::map<Qoxuid, QoxVirtualScreenOutput*> outputSides_;
    std::map<Qoxuid, QoxVirtualScreenSampling*> samplingSides_;
    std::vector<QoxVirtualScreenOutput*> drawingOrder_;
    int32_t testScreenRevision_ = 0;
    EGROUPTESTPATTERNMODE testScreenMode_{};
    QoxSource* testScreenSource_ = nullptr;
    bool hasDefaultSurface_ = false;
    QoxOutputGroupPropertyNotifier propertyNotifier_;
    VSManagementNotifier surfaceNotifier_;
    OutputManagementNotifier outputManagementNotifier_;
    GroupDisplaySettingsNotifier displaySettingsNotifier_;
    VirtScreenGridNotifier gridNotifier_;
    QoxOutputManager* manager_;
    bool initialSurfaceCreated_ = false;
    int32_t gridDensity_ = 1;
    bool animation_ = false;
    ProceduralPattern pattern_{};
    QoxSoftEdgeMatrix matrix_;
};
