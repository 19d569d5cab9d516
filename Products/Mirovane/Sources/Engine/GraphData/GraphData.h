#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QFont>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Engine/GraphData/GraphDataObject.h"
#include "Engine/GraphData/GraphPictures.h"
#include "Engine/ThreadMessage/ThreadMessage.h"
#include "GPU/DisplaySettings.h"
#include "GPU/Renderer/RenderState.h"
#include "GPU/Renderer/Texture.h"
#include "GPU/Service/GPULayout.h"
#include "Model/IDService.h"

namespace AweSome {
class MeshLineSimple;
class MeshQuad;
}

class GraphGeomCorrectionEditorData;
class GraphOutputData;
class GraphOutputEditorData;
class GraphSamplingEditorData;
class GraphOutputGroupData;
class GraphSelection;
class GraphSourceData;
class QoxInputSourcePool;
class GraphVirtualScreenData;
class QoxOutput;
class QoxOutputManager;
class ThreadMessage_General_Options;
class ThreadMessage_General_OutputMouse;
class ThreadMessageQueue;

// The engine's own copy of the mapping, brought up to date only by thread
// messages (and by full resynchronisations from the model), so that drawing
// never reads the model.
class GraphData : public GraphDataObject, public ThreadMessageDispatcher {
public:
    using GroupMap = std::map<Qoxuid, boost::intrusive_ptr<GraphOutputGroupData>>;
    using OutputMap = std::map<Qoxuid, boost::intrusive_ptr<GraphOutputData>>;
    using SurfaceList = std::vector<boost::intrusive_ptr<GraphVirtualScreenData>>;
    using SurfaceMap = std::map<Qoxuid, boost::intrusive_ptr<GraphVirtualScreenData>>;

    // The model's general options as the engine copy holds them.
    struct Options {
        bool forceToBlack = false;
        bool fadeActive = false;
        // Runs from 1 down to 0 after each force-to-black change.
        float fade = 0.0f;
        bool checkerOverlay = false;
        float checkerStrength = 0.5f;
        bool screenIdentifiers = false;
        bool wireframe = false;
        bool multiSampled = true;
        bool surfaceNames = true;
        bool fullScreenEditing = true;
        bool fullScreenSelection = false;
        bool fullScreenMouse = false;
        bool animations = false;
        bool cropMode = false;
        bool gcTestPattern = false;
    };

    // Texture coordinates in the GUI texture of the handle images: the (u, v)
    // at a sprite's first corner, then at its opposite corner.
    struct AtlasEntry {
        float u0, v0, u1, v1;
    };
    static constexpr AtlasEntry kHandleAtlas[9] = {
        {0.0f, 0.0f, 0.125f, 0.25f},   {0.125f, 0.5f, 0.25f, 0.25f}, {0.125f, 0.0f, 0.25f, 0.25f},
        {0.125f, 0.5f, 0.25f, 0.75f},  {0.0f, 0.75f, 0.125f, 1.0f},  {0.0f, 0.25f, 0.125f, 0.5f},
        {0.25f, 0.0f, 0.5f, 0.5f},     {0.5f, 0.0f, 0.75f, 0.5f},    {0.75f, 0.0f, 0.875f, 0.25f},
    };

    GraphData(const GraphDataInitParams& params, QoxOutputManager& model, GraphSelection& selection,
              GPU::DisplaySettingsPtr displaySettings, GPU::GPULayoutPtr layout);
    ~GraphData() override;

    // 0, or -10 when the identity quad or the source data cannot be made.
    int32_t Init(QoxInputSourcePool* pool);
    void Destroy() override;
    void RegisterToMessageQueue(ThreadMessageQueue& queue);
    void UnregisterToMessageQueue(ThreadMessageQueue& queue);
    void DispatchMessage(ThreadMessage* message) override;
    // Rebuilds the copy from the model.
    void SyncDataGraph();
    // Moves what runs by itself on to the time, drawn or not; true when
    // that changed what the views and outputs show: a source's new picture,
    // a fade, a flash, a view animation, or a display's corrections changed
    // in the model.
    bool ProcessFrame(double now);
    void SetMultiSampled(bool on);
    void SyncVirtualScreenSamplingZOrder();
    void RemoveVirtualScreenSamplingZOrderOfGroup(Qoxuid groupId);

    static float CheckerStrength(float value) { return value * value * 0.025f + 0.0005f; }

    const GroupMap& GetGroups() const { return groups_; }
    const OutputMap& GetOutputs() const { return outputs_; }
    GraphOutputGroupData* GetGroup(Qoxuid id) const;
    const SurfaceList& GetSamplingOrder() const { return samplingOrder_; }
    const SurfaceMap& GetSamplingById() const { return samplingById_; }
    QoxOutputManager& GetModel() const { return *model_; }
    GraphSamplingEditorData* GetSamplingEditor() const { return samplingEditor_.get(); }
    GraphOutputEditorData* GetOutputEditor() const { return outputEditor_.get(); }
    GraphGeomCorrectionEditorData* GetGeomCorrectionEditor() const { return geomEditor_.get(); }
    GraphSourceData* GetSource() const { return source_.get(); }
    GraphSelection& GetSelection() const { return *selection_; }
    const QFont& GetLabelFont() const { return labelFont_; }
    const QFont& GetSmallFont() const { return smallFont_; }
    GraphPictures::LabelPainter& GetLabelPainter() { return labelPainter_; }
    bool IsGraphChanged() const { return graphChanged_; }
    void ClearGraphChanged() { graphChanged_ = false; }
    int GetFullResyncCount() const { return fullResyncs_; }
    GPU::Texture2D* GetGUITexture() const { return guiTexture_.get(); }
    GPU::Texture2D* GetBlackTexture() const { return blackTexture_.get(); }
    GPU::Texture2D* GetCropModeTexture() const { return cropTexture_.get(); }
    AweSome::MeshQuad* GetIdentityQuad() const { return identityQuad_.get(); }
    GPU::SamplerState GetCropSamplerState() const { return cropSamplerState_; }

    // The group under the mouse on a full-screen output, and the cross
    // through the centre of the pixel under it (identity space).
    Qoxuid GetHoveredGroupId() const { return hoveredGroupId_; }
    GraphOutputGroupData* GetHoveredGroup() const { return hoveredGroup_.get(); }
    struct MouseCross {
        bool made = false;
        float x = 0.0f;
        float y = 0.0f;
        // Half thickness of the lines, horizontally and vertically.
        float thicknessX = 0.0f;
        float thicknessY = 0.0f;
    };
    const MouseCross& GetMouseCross() const { return mouseCross_; }
    AweSome::MeshLineSimple* GetMouseCrossMesh() const { return mouseCrossMesh_.get(); }

    Options options;

private:
    void dispatchOptions(const ThreadMessage_General_Options& message);
    void dispatchGeneralToViews(ThreadMessage* message);
    void dispatchOutputMouseMessage(const ThreadMessage_General_OutputMouse& message);
    void setForceToBlack(bool on);
    void resyncOutputGroups();
    void resyncOutputs();
    void addGraphOutputData(QoxOutput& output, GraphOutputGroupData& group);
    template <typename F>
    void forEachGroup(F&& f)
    {
        for (auto& [id, group] : groups_)
            f(*group);
    }

    bool synced_ = false;
    QoxOutputManager* model_;
    GraphSelection* selection_;
    GPU::DisplaySettingsPtr displaySettings_;
    GPU::GPULayoutPtr layout_;
    GroupMap groups_;
    OutputMap outputs_;
    boost::intrusive_ptr<GraphSamplingEditorData> samplingEditor_;
    boost::intrusive_ptr<GraphOutputEditorData> outputEditor_;
    boost::intrusive_ptr<GraphGeomCorrectionEditorData> geomEditor_;
    boost::intrusive_ptr<GraphSourceData> source_;
    SurfaceList samplingOrder_;
    SurfaceMap samplingById_;
    bool graphChanged_ = false;
    QFont labelFont_;
    QFont smallFont_;
    GraphPictures::LabelPainter labelPainter_;
    double lastFrameTime_ = 0.0;
    Qoxuid hoveredGroupId_;
    boost::intrusive_ptr<GraphOutputGroupData> hoveredGroup_;
    MouseCross mouseCross_;
    int fullResyncs_ = 0;
    boost::intrusive_ptr<GPU::Texture2D> guiTexture_;
    boost::intrusive_ptr<GPU::Texture2D> blackTexture_;
    boost::intrusive_ptr<GPU::Texture2D> cropTexture_;
    std::unique_ptr<AweSome::MeshQuad> identityQuad_;
    std::unique_ptr<AweSome::MeshLineSimple> mouseCrossMesh_;
    GPU::SamplerState cropSamplerState_{};
};
