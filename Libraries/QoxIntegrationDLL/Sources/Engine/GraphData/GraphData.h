/*
 * Declares the tree that drawing works from: a root holding groups and outputs by id, groups
 * holding their outputs and surfaces, and outputs holding their spans. Links upward can be counted
 * too: a group has a counted pointer to the root and an output one to its group, while an output's
 * pointer to the root is plain. Two objects that count each other keep both counts above zero, so
 * such a pair is freed only once one direction has been cut. An output held by both the root's map
 * and a group's map lives until both let go.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Engine/GraphData/GraphDataObject.h"
#include "GPU/DisplaySettings.h"
#include "GPU/Renderer/Texture.h"
#include "GPU/Service/GPULayout.h"
#include "Model/IDService.h"
#include "QoxIntegrationDLL/QoxIntegrationAPI.h"

namespace AweSome {
class MeshQuad;
}

class GraphData;
class GraphOutputData;
class GraphSEGCData;
class GraphVirtualScreenData;
class QoxOutput;
class QoxOutputGroup;
class QoxOutputManager;

// One output group: its render target of the group's resolution with
// overlap, its outputs and its surfaces in drawing order.
class GraphOutputGroupData final : public GraphDataObject {
public:
    GraphOutputGroupData(const GraphDataInitParams& params, GraphData& root, QoxOutputGroup& group);
    ~GraphOutputGroupData() override;

    void Destroy() override;
    void AddOutput(GraphOutputData& output);
    void RemoveOutput(GraphOutputData& output);
    void SyncWithModel();
    void SyncGroupDimensionsWithModel();
    void RegenMultiSampledData();
    // Drops the multisampled target, after a failed resolve, for good.
    void DropMultiSampledTarget() { multisampledTarget_.reset(); }

    Qoxuid GetId() const { return id_; }
    bool IsSeen() const { return seen_; }
    void SetSeen(bool seen) { seen_ = seen; }
    // The live map, not a copy: removing an output during a walk over it invalidates the iterator
    // that stands on that output.
    const std::map<Qoxuid, boost::intrusive_ptr<GraphOutputData>>& GetOutputs() const { return outputs_; }
    const std::map<Qoxuid, boost::intrusive_ptr<GraphVirtualScreenData>>& GetSurfaces() const { return surfaces_; }
    // Each entry holds its own count, so a surface taken out of the map by id alone stays alive
    // while it is still listed here.
    const std::vector<boost::intrusive_ptr<GraphVirtualScreenData>>& GetZOrderedSurfaces() const { return zOrdered_; }
    // Borrowed: the pointer adds no count, so a caller that keeps it beyond the group's own hold
    // must take a reference.
    GPU::RenderTarget2D* GetRenderTarget() const { return renderTarget_.get(); }
    // Null before a target is made and again after DropMultiSampledTarget, so callers have to test
    // it before drawing into it.
    GPU::RenderTarget2D* GetMultiSampledRenderTarget() const { return multisampledTarget_.get(); }

private:
    void syncVirtualScreens();
    void syncVirtualScreenOutputsZOrder(bool reset);
    void syncOutputs();
    void destroyVirtualScreens();

    Qoxuid id_;
    std::map<Qoxuid, boost::intrusive_ptr<GraphOutputData>> outputs_;
    std::map<Qoxuid, boost::intrusive_ptr<GraphVirtualScreenData>> surfaces_;
    std::vector<boost::intrusive_ptr<GraphVirtualScreenData>> zOrdered_;
    boost::intrusive_ptr<GPU::RenderTarget2D> renderTarget_;
    boost::intrusive_ptr<GPU::RenderTarget2D> multisampledTarget_;
    // Counted on the model's side, which keeps the model group alive until this hold is reset or
    // destroyed.
    ModelHold<QoxOutputGroup> group_;
    boost::intrusive_ptr<GraphData> root_;
    // Both pairs start at 1, where a value and its inverse agree, so a division or scaling before
    // the first sync stays defined.
    float inverseResolution_[2] = {1.0f, 1.0f};
    float resolution_[2] = {1.0f, 1.0f};
    // A new group counts as seen until someone clears the mark with SetSeen(false).
    bool seen_ = true;
};

// One output on a display that the mapping's display settings accept, with
// the drawing data of each of its span elements.
class GraphOutputData final : public GraphDataObject {
public:
    GraphOutputData(const GraphDataInitParams& params, QoxOutput& output, GraphData* root,
                    GraphOutputGroupData& parent, GPU::DisplaySettingsOutputPtr display,
                    GPU::GPUAdapterOutput* adapterOutput, int32_t adapterIndex, int32_t outputIndex);
    ~GraphOutputData() override;

    void Destroy() override;
    // Leaves the current group; a group given takes the output in.
    void SetParent(GraphOutputGroupData* parent);
    void SyncWithModel();
    Zel::Vector2D<int> GetSpanResolution() const;

    Qoxuid GetId() const { return id_; }
    GraphOutputGroupData* GetParent() const { return parent_.get(); }
    bool IsSeen() const { return seen_; }
    void SetSeen(bool seen) { seen_ = seen; }
    const GPU::DisplaySettingsOutputPtr& GetDisplaySettingsOutput() const { return display_; }
    // A plain pointer without a count; it is usable only as long as the adapter output itself
    // exists.
    GPU::GPUAdapterOutput* GetAdapterOutput() const { return adapterOutput_; }
    int32_t GetAdapterIndex() const { return adapterIndex_; }
    int32_t GetOutputIndex() const { return outputIndex_; }
    const std::vector<boost::intrusive_ptr<GraphSEGCData>>& GetSpans() const { return spans_; }

private:
    Qoxuid id_;
    GPU::DisplaySettingsOutputPtr display_;
    GPU::GPUAdapterOutput* adapterOutput_;
    int32_t adapterIndex_;
    int32_t outputIndex_;
    // Counted, so the group cannot be freed while an output still names it as parent; leaving the
    // group is what gives this count back.
    boost::intrusive_ptr<GraphOutputGroupData> parent_;
    // Not counted, unlike the group's hold on its model object: the model's output has to outlive
    // every use made of this pointer.
    QoxOutput* output_;
    bool seen_ = true;
    // Not counted, so an output does not keep the root alive and must not use this pointer after
    // the root is gone.
    GraphData* root_;
    std::vector<boost::intrusive_ptr<GraphSEGCData>> spans_;
};

// The library's engine-side copy of the loaded mapping, made once from the
// model when the graph is built; afterwards only the host's render-zone
// pictures and the blackout switch change it.
class GraphData final : public GraphDataObject {
public:
    GraphData(const GraphDataInitParams& params, QoxOutputManager& manager, GPU::DisplaySettingsPtr displaySettings,
              GPU::GPULayoutPtr layout);
    // Defined out of line because the identity quad's type is only forward declared here, and a
    // unique_ptr needs the complete type to delete it.
    ~GraphData() override;

    // 0, or -10 without the identity quad.
    int32_t Init(bool debugTools);
    void Destroy() override;
    void ResetRenderZoneTextures();
    void SetRenderZoneTexture(Qoxuid zoneId, const QOXINTEGRATION_RENDERZONE_TEXTURE* texture);

    // Only records the switch; the groups' multisampled targets are neither made nor dropped by
    // this call.
    void SetMultiSampled(bool on) { multisampled_ = on; }
    bool IsMultiSampled() const { return multisampled_; }
    // Only a flag: groups, surfaces and host pictures stay as they are, so switching it off again
    // needs no rebuild.
    void SetBlackout(bool on) { blackout_ = on; }
    bool IsBlackout() const { return blackout_; }
    bool AreDebugToolsEnabled() const { return debugTools_; }
    GPU::Texture2D* GetBlackTexture() const { return blackTexture_.get(); }
    GPU::RendererPtr GetRenderer() const { return renderer_; }
    AweSome::AweSomeRenderer* GetFacade() const { return facade_; }
    const std::map<Qoxuid, boost::intrusive_ptr<GraphOutputGroupData>>& GetGroups() const { return groups_; }
    const std::map<Qoxuid, boost::intrusive_ptr<GraphOutputData>>& GetOutputs() const { return outputs_; }
    const std::map<Qoxuid, boost::intrusive_ptr<GraphVirtualScreenData>>& GetRenderZoneSurfaces() const
    {
        return renderZones_;
    }

private:
    void initBlackTexture();
    void SyncDataGraph();
    void resyncOutputGroups();
    void resyncOutputs();
    void addGraphOutputData(QoxOutput& output, GraphOutputGroupData& group);
    void reconstructVSOutputCollectionList();

    std::unique_ptr<AweSome::MeshQuad> identityQuad_;
    boost::intrusive_ptr<GPU::Texture2D> blackTexture_;
    QoxOutputManager* manager_;
    GPU::DisplaySettingsPtr displaySettings_;
    GPU::GPULayoutPtr layout_;
    std::map<Qoxuid, boost::intrusive_ptr<GraphVirtualScreenData>> renderZones_;
    // The host hands the same texture to a zone frame after frame: its shell
    // is kept while the name and size stay.
    struct HostShell {
        uint32_t name = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        boost::intrusive_ptr<GPU::Texture2D> texture;
    };
    // Each shell holds a count on its texture, so a texture also given to a surface lives until
    // both have dropped it.
    std::map<Qoxuid, HostShell> hostShells_;
    GPU::ZEL_GPU_DESC_TEXTURE hostTexture_;
    bool debugTools_ = false;
    bool multisampled_ = false;
    bool blackout_ = false;
    // Declared last, these two maps are destroyed first among the members, while the display
    // settings, layout and black texture still exist.
    std::map<Qoxuid, boost::intrusive_ptr<GraphOutputGroupData>> groups_;
    std::map<Qoxuid, boost::intrusive_ptr<GraphOutputData>> outputs_;
};
