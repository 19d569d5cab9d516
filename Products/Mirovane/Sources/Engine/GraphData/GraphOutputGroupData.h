/*
 * Keeps the engine-side state of one output group and declares the operations that update it. The
 * sync methods bring in the model's values, DispatchMessage takes thread messages, with private
 * methods for those about surfaces, and ProcessFrame advances what changes with time. Surfaces and
 * outputs are reference-counted and keyed by Qoxuid; output surfaces also sit in an ordered list.
 * Labels and the test pattern exist both as a QImage and as a GPU texture. The pointer getters
 * only lend what the group holds.
 */
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QImage>
#include <boost/container/small_vector.hpp>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Engine/GraphData/GraphDataObject.h"
#include "GPU/Renderer/Texture.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "Model/QoxOutputGroup.h"
#include "Model/VisualSources/QoxSource.h"

namespace AweSome {
class MeshSprites;
}

class GraphData;
class GraphOutputData;
class GraphSelection;
class GraphVirtualScreenData;
class ThreadMessage;
class ThreadMessage_VirtualScreen_General;

// The engine's copy of one output group: its surfaces on both sides with the
// output drawing order, its outputs, its sizes and its test pattern.
class GraphOutputGroupData : public GraphDataObject {
public:
    using SurfaceMap = std::map<Qoxuid, boost::intrusive_ptr<GraphVirtualScreenData>>;
    using SurfaceList = std::vector<boost::intrusive_ptr<GraphVirtualScreenData>>;
    using OutputMap = std::map<Qoxuid, boost::intrusive_ptr<GraphOutputData>>;
    using Overlaps = boost::container::small_vector<int32_t, 16>;

    GraphOutputGroupData(const GraphDataInitParams& params, GraphData& root, QoxOutputGroup& group,
                         GraphSelection& selection);
    // The mesh type is only declared in this header, yet unique_ptr needs the full type to delete
    // it. The destructor therefore has to stay out of line, in a source that includes the mesh's
    // header; defaulting it here would fail wherever that type is incomplete.
    ~GraphOutputGroupData() override;
    // Copying is ruled out: the meshes have a single owner, and a copied group would share its
    // surfaces, outputs and targets with the first through their reference counts.
    GraphOutputGroupData(const GraphOutputGroupData&) = delete;
    GraphOutputGroupData& operator=(const GraphOutputGroupData&) = delete;

    void Destroy() override;
    void SyncWithModel();
    void SyncGroupDimensionsWithModel(bool withPattern);
    void SyncGroupTestPattern();
    void DispatchMessage(ThreadMessage* message);
    // True while a surface's flash or the group's highlight fades.
    bool ProcessFrame(double now, double elapsed);
    void AddOutput(GraphOutputData& output);
    void RemoveOutput(GraphOutputData& output);
    void RegenMultiSampledData();
    void SamplingEditorResize();
    void OutputEditorResize();
    void RenderZoneRegenerated();
    void OutputGroupSelected();

    // The result is a plain pointer that adds no reference. Code that keeps it beyond the current
    // use must take an intrusive_ptr of its own, or the object can go away when the group lets go
    // of it.
    GraphOutputData* GetOutputData(const Qoxuid& id) const;
    class GraphSEGCData* GetGeometricCorrectionData(Qoxuid outputId, Qoxuid spanId) const;
    GraphVirtualScreenData* getVirtualScreenOutput(Qoxuid id) const;
    GraphVirtualScreenData* getVirtualScreenSampling(Qoxuid id) const;

    Qoxuid GetId() const { return groupId_; }
    const OutputMap& GetOutputs() const { return outputs_; }
    const SurfaceMap& GetOutputSurfaces() const { return outputSurfaces_; }
    const SurfaceMap& GetSamplingSurfaces() const { return samplingSurfaces_; }
    // This is the live list, not a copy, so iterators into it go stale when the group adds,
    // removes or reorders surfaces.
    const SurfaceList& GetOutputZOrder() const { return outputZOrder_; }
    const Zel::Vector2D<float>& GetInverseSize() const { return inverseSize_; }
    const Zel::Vector2D<float>& GetSize() const { return size_; }
    const Zel::Vector2D<float>& GetInverseCanvasSize() const { return inverseCanvasSize_; }
    const Zel::Vector2D<float>& GetCanvasSize() const { return canvasSize_; }
    float GetHighlightTime() const { return highlightTime_; }
    bool AnimatePattern() const { return patternAnimation_; }
    ProceduralPattern GetPatternType() const { return patternType_; }
    int32_t GetPatternDensity() const { return patternDensity_; }
    // The test pattern, ready to upload; null image while there is none.
    const QImage& GetPatternPicture() const { return pattern_; }
    int GetPatternBuilds() const { return patternBuilds_; }
    QoxOutputGroup* GetModelGroup() const { return model_.get(); }
    GPU::RenderTarget2D* GetGroupTarget() const { return target_.get(); }
    // Null after DropMultiSampledTarget, so test it on each use and fall back to the group target.
    GPU::RenderTarget2D* GetMultiSampledTarget() const { return multiSampledTarget_.get(); }
    // The resolution labels, ready to upload.
    const QImage& GetResolutionLabel() const { return resolutionLabel_; }
    const QImage& GetCanvasLabel() const { return canvasLabel_; }
    GPU::Texture2D* GetResolutionLabelTexture() const { return resolutionLabelTexture_.get(); }
    GPU::Texture2D* GetCanvasLabelTexture() const { return canvasLabelTexture_.get(); }
    GPU::Texture2D* GetPatternTexture() const { return patternTexture_.get(); }
    EGROUPTESTPATTERNMODE GetTestScreenMode() const { return testScreenMode_; }
    // After a failed resolve the group draws straight into its group target.
    void DropMultiSampledTarget() { multiSampledTarget_.reset(); }
    // The picture of the group's test-screen source; null without one.
    GPU::Texture2D* GetOutputGroupTestScreenTexture() const;
    // The three meshes start out null, so a caller has to test the pointer before drawing.
    AweSome::MeshSprites* GetSelectionBorder() const { return selectionBorder_.get(); }
    AweSome::MeshSprites* GetOutputEditorLabelMesh() const { return outputLabelMesh_.get(); }
    AweSome::MeshSprites* GetSamplingEditorLabelMesh() const { return samplingLabelMesh_.get(); }
    int GetLabelBuilds() const { return labelBuilds_; }

    // The root's mark while it matches its copies against the model.
    bool present = true;

private:
    void dispatchVirtualScreenMessage(ThreadMessage* message);
    void dispatchSurfaceGeneral(const ThreadMessage_VirtualScreen_General& message);
    GraphVirtualScreenData* addVirtualScreenOutput(QoxVirtualScreen& surface);
    GraphVirtualScreenData* addVirtualScreenSampling(QoxVirtualScreen& surface);
    void deleteVirtualScreenOutput(Qoxuid id);
    void deleteVirtualScreenSampling(Qoxuid id);
    void deselectAll();
    void syncVirtualScreens();
    void syncVirtualScreenOutputsZOrder(bool rebuild);
    void destroySurfaces();
    void generatePatternTexture(int32_t density, ProceduralPattern type);
    // Takes the whole layout instead of just density and type. The picture painters expect
    // overlaps as std::vector in a PatternLayout, so these small_vector lists need converting
    // before they can be handed on.
    void generatePatternTexture(Zel::Vector2D<int> size, Zel::Vector2D<int> outputSize, const Overlaps& rows,
                                const Overlaps& columns, int32_t density, ProceduralPattern type);

    void regenGroupSelectionBorder();
    void rebuildLabelMesh(bool sampling);
    // Label, texture and stored size are passed by reference, so one method can serve both the
    // resolution label and the canvas label. Pass the three members that belong together; mixing
    // them would leave a stored size that describes the other label.
    void generateResolutionTexture(QImage& label, boost::intrusive_ptr<GPU::Texture2D>& texture,
                                   Zel::Vector2D<float>& stored, Zel::Vector2D<float> size);

    Qoxuid groupId_;
    OutputMap outputs_;
    boost::intrusive_ptr<GPU::RenderTarget2D> target_;
    boost::intrusive_ptr<GPU::RenderTarget2D> multiSampledTarget_;
    Zel::Vector2D<float> resolutionLabelSize_{0.0f, 0.0f};
    Zel::Vector2D<float> canvasLabelSize_{0.0f, 0.0f};
    QImage resolutionLabel_;
    QImage canvasLabel_;
    boost::intrusive_ptr<GPU::Texture2D> resolutionLabelTexture_;
    boost::intrusive_ptr<GPU::Texture2D> canvasLabelTexture_;
    boost::intrusive_ptr<GPU::Texture2D> patternTexture_;
    std::unique_ptr<AweSome::MeshSprites> selectionBorder_;
    std::unique_ptr<AweSome::MeshSprites> outputLabelMesh_;
    std::unique_ptr<AweSome::MeshSprites> samplingLabelMesh_;
    int labelBuilds_ = 0;
    float highlightTime_ = 0.0f;
    Zel::Vector2D<int> patternOutputSize_{0, 0};
    Overlaps patternRows_;
    Overlaps patternColumns_;
    QImage pattern_;
    // Starts at 1, the lowest density the pattern painters work with; they raise anything smaller
    // to 1.
    int32_t patternDensity_ = 1;
    ProceduralPattern patternType_{};
    bool patternAnimation_ = false;
    int patternBuilds_ = 0;
    SurfaceMap outputSurfaces_;
    // Holds references of its own to the surfaces. One that is erased from the map but left here
    // stays alive and in the drawing order, so change both containers together.
    SurfaceList outputZOrder_;
    SurfaceMap samplingSurfaces_;
    EGROUPTESTPATTERNMODE testScreenMode_{};
    // Starts at -1, which no revision counted up from zero can equal.
    int32_t testScreenRevision_ = -1;
    ModelHold<QoxSourceController> testScreenController_;
    ModelHold<QoxOutputGroup> model_;
    // Plain pointers that keep nothing alive: the selection and the root have to outlive their use
    // by this group.
    GraphSelection* selection_;
    GraphData* root_;
    // Until the sizes are first set, this is not the reciprocal of size_: it is 0 while size_ is 1
    // x 1. The canvas pair starts at 0 on both sides, so do not divide by the canvas size before
    // it is set.
    Zel::Vector2D<float> inverseSize_{0.0f, 0.0f};
    Zel::Vector2D<float> size_{1.0f, 1.0f};
    Zel::Vector2D<float> inverseCanvasSize_{0.0f, 0.0f};
    Zel::Vector2D<float> canvasSize_{0.0f, 0.0f};
};
