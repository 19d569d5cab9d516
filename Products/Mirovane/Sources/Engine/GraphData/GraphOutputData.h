#pragma once

#include <vector>

#include <QImage>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Engine/GraphData/GraphDataObject.h"
#include "GPU/DisplaySettings.h"
#include "GPU/Renderer/Texture.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"

class GraphData;
class GraphOutputGroupData;
class GraphSEGCData;
class QoxOutput;
class ThreadMessage;

// The engine's copy of one output bound to a display: the display it drives,
// its place among the GPU's outputs and its identifier picture.
class GraphOutputData : public GraphDataObject {
public:
    GraphOutputData(const GraphDataInitParams& params, QoxOutput& output, GraphData* root,
                    GraphOutputGroupData& parent, GPU::DisplaySettingsOutputPtr displayOutput,
                    GPU::GPUAdapterOutput* adapterOutput, int adapterIndex, int adapterOutputIndex);
    ~GraphOutputData() override;

    void Destroy() override;
    // Joins the new parent; the old one is let go.
    void SetParent(GraphOutputGroupData* parent);
    void Update() { ConstructIdentifierTexture(); }
    void ConstructIdentifierTexture();
    // Only a used output gets an element in the graph.
    bool IsUsed() const { return displayOutput_ && displayOutput_->enabled_; }
    Zel::Vector2D<int> GetSpanResolution() const;
    bool AnimatePatternTexture() const;
    const QImage* GetPatternPicture() const;
    bool IsSingleOutputInGroup() const;
    // Every display span's correction picks what concerns it.
    void DispatchMessage(ThreadMessage* message);
    void SyncWithModel();
    GraphSEGCData* GetGeometricCorrectionData(Qoxuid spanId) const;
    const std::vector<boost::intrusive_ptr<GraphSEGCData>>& GetSpans() const { return spans_; }

    Qoxuid GetId() const { return outputId_; }
    GraphOutputGroupData* GetParent() const { return parent_.get(); }
    const GPU::DisplaySettingsOutputPtr& GetDisplayOutput() const { return displayOutput_; }
    GPU::GPUAdapterOutput* GetAdapterOutput() const { return adapterOutput_; }
    int GetAdapterIndex() const { return adapterIndex_; }
    int GetAdapterOutputIndex() const { return adapterOutputIndex_; }
    // The identifier, ready to upload.
    const QImage& GetIdentifierPicture() const { return identifier_; }
    GPU::Texture2D* GetIdentifierTexture() const { return identifierTexture_.get(); }
    int GetIdentifierBuilds() const { return identifierBuilds_; }

    // The root's mark while it matches its copies against the model.
    bool present = true;

private:
    Qoxuid outputId_;
    GPU::DisplaySettingsOutputPtr displayOutput_;
    GPU::GPUAdapterOutput* adapterOutput_;
    int adapterIndex_;
    int adapterOutputIndex_;
    boost::intrusive_ptr<GraphOutputGroupData> parent_;
    QoxOutput* model_;
    QImage identifier_;
    boost::intrusive_ptr<GPU::Texture2D> identifierTexture_;
    Zel::Vector2D<int> identifierSize_{0, 0};
    Zel::Vector2D<int> identifierIndices_{0, 0};
    int identifierBuilds_ = 0;
    GraphData* root_;
    std::vector<boost::intrusive_ptr<GraphSEGCData>> spans_;
};
