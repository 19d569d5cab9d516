#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/container/small_vector.hpp>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Framework/Observable.h"
#include "GPU/DisplaySettings.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "Model/QoxSpanElement.h"
#include "Persistency/Persistent.h"

class QoxOutputManager;
class QoxOutputGroup;
class QoxGeometricCorrection;

// One video output of a group, bound to a display while it is present. Its
// picture may be cut into a span of several displays.
class QoxOutput : public Persistent {
public:
    enum DisplaySpanLayout : int32_t { Vertical = 0, Horizontal = 1 };
    // Columns and rows of a span, each side.
    static constexpr int kMaxSpan = 16;

    class DisplaySettingsNotifier : public Observable {
    public:
        enum Kind : uint32_t { Resolution = 0, ScreenMode = 1, Enabled = 2, ConnectionState = 3 };
        class Data : public ObservableData {
        public:
            uint32_t kind = 0;
            Qoxuid groupId;
            Qoxuid outputId;
            GPU::DisplaySettingsOutputPtr displaySettingsOutput;
            QoxOutput* output = nullptr;
        };
    };

    using SpanElements = boost::container::small_vector<QoxSpanElement*, 4>;
    using Overlaps = boost::container::small_vector<int, 8>;

    QoxOutput(QoxOutputManager* manager, Qoxuid id, Qoxuid groupId, const std::string& name);
    ~QoxOutput() override;
    QoxOutput(const QoxOutput&) = delete;
    QoxOutput& operator=(const QoxOutput&) = delete;

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    void SetDisplaySettingsOutput(const GPU::DisplaySettingsOutputPtr& output);
    const GPU::DisplaySettingsOutputPtr& GetDisplaySettingsOutput() const { return displaySettingsOutput_; }
    void SetGroupID(Qoxuid groupId);
    void SetGPUAdapterOutput(GPU::GPUAdapterOutput* display, uint32_t adapterIndex, uint32_t outputIndex);
    void ClearGPUAdapterOutput();
    GPU::GPUAdapterOutput* GetGPUAdapterOutput() const { return adapterOutput_; }
    std::string GetUniqueIdentifier() const;

    void SetResolution(uint32_t width, uint32_t height, uint32_t refreshRate);
    void SetScreenMode(int mode);
    void SetEnable(bool enabled);
    void NotifyConnectionState();

    void SetDisplaySpan(Zel::Vector2D<int> span);
    void SetDisplaySpanLayout(DisplaySpanLayout layout);
    Zel::Vector2D<int> GetDisplaySpanArrangement() const;
    Zel::Vector2D<int> spanArrangementToSpanDisplay(const Zel::Vector2D<int>& a) const;
    Zel::Vector2D<int> GetSpanResolution() const;

    void AspectRatioHasChanged();
    void UpdateGeometryCorrection();
    Zel::Vector2D<int> GetOutputResolutionWithOverlap() const;
    void GetGroupInsideOverlapRows(Overlaps& out) const;
    void GetGroupInsideOverlapColumns(Overlaps& out) const;

    void GetSEMatrix(QoxSoftEdgeMatrix& out) const { out = matrix_; }
    void SetSEMatrix(const QoxSoftEdgeMatrix& matrix, bool notify);
    void AssignDefaultSoftedgeValuesForSpans(bool notify);

    uint32_t GetSEWidth(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const;
    void SetSEWidth(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, uint32_t width);
    double GetSECurve(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const;
    void SetSECurve(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, double curve);
    double GetSECenter(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const;
    void SetSECenter(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, double centre);
    uint32_t GetDefaultSEWidth(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const;
    bool IsEdgeEnabled(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const;
    bool IsEdgeActive(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const;
    bool HasEnabledEdges(Qoxuid spanId) const;
    bool IsSoftEdgeProcessingEnabled(Qoxuid spanId) const;

    QoxGeometricCorrection* GetGeometricCorrection(Qoxuid spanId) const;
    bool findSpanMatrixCoords(Qoxuid spanId, uint32_t& row, uint32_t& column) const;
    static void ResetDisconnectedOutputIndex() { disconnected_output_idx_ = 0; }
    // Whether a span element or geometric correction of this output has the id.
    bool UsesId(Qoxuid id) const;

    Qoxuid GetId() const { return id_; }
    Qoxuid GetGroupId() const { return groupId_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetGPUName() const { return gpuName_; }
    bool IsConnected() const { return connected_; }
    Zel::Vector2D<int> GetDisplaySpan() const { return span_; }
    DisplaySpanLayout GetDisplaySpanLayout() const { return spanLayout_; }
    const SpanElements& GetSpanElements() const { return spanElements_; }
    DisplaySettingsNotifier& GetDisplaySettingsNotifier() { return displaySettingsNotifier_; }
    uint32_t GetAdapterIndex() const { return adapterIndex_; }
    uint32_t GetOutputIndex() const { return outputIndex_; }

private:
    QoxOutputGroup* group() const;
    void createSpans();
    // A new id that no span element or correction of this output or its group has.
    Qoxuid freshId(const QoxOutputGroup& owner, Qoxuid taken = Qoxuid()) const;
    void destroySpans();
    // A span outside 1 to kMaxSpan per side is refused with a log line.
    static bool isValidSpan(Zel::Vector2D<int> span);
    void notify(DisplaySettingsNotifier::Kind kind);
    // The entry an edge of a span element names, or null.
    const QoxSoftEdgeRowColumn* spanEntry(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const;
    // With one display the group answers; with several the output's matrix.
    template <typename Value>
    Value getEdge(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, Value QoxSoftEdgeRowColumn::*field,
                  Value (QoxOutputGroup::*fromGroup)(Qoxuid, QoxSpanElement::EdgeIndex) const) const;
    template <typename Value, typename GroupValue>
    void setEdge(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, Value QoxSoftEdgeRowColumn::*field, Value value,
                 bool regenerate, void (QoxOutputGroup::*toGroup)(Qoxuid, QoxSpanElement::EdgeIndex, GroupValue));
    // The group when the output has no inner edges, and so asks it; else null.
    QoxOutputGroup* edgeOwner() const;
    bool hasEdgeContext() const;
    // A matrix that does not fit the arrangement gives way to the default one.
    void keepMatrixFitting();

    GPU::DisplaySettingsOutputPtr displaySettingsOutput_;
    GPU::GPUAdapterOutput* adapterOutput_ = nullptr;
    uint32_t adapterIndex_ = 0;
    uint32_t outputIndex_ = 0;
    Qoxuid id_;
    Qoxuid groupId_;
    std::string name_;
    DisplaySettingsNotifier displaySettingsNotifier_;
    std::string gpuName_;
    bool connected_ = false;
    QoxOutputManager* manager_;
    Zel::Vector2D<int> span_{1, 1};
    DisplaySpanLayout spanLayout_ = Horizontal;
    SpanElements spanElements_;
    QoxSoftEdgeMatrix matrix_;

    static inline int32_t disconnected_output_idx_ = 0;
};
