/*
 * Mirrors the model's output groups, outputs and three editor views as graph data objects and
 * keeps them up to date. Init loads shared resources and runs the first SyncDataGraph, which
 * matches the objects against the model and rereads the options. After that, DispatchMessage
 * routes single changes to the groups and views they concern, and ProcessFrame advances everything
 * and reports whether something changed. Groups own the surfaces; the sampling order and id map
 * only refer to them and are rebuilt from the model's order.
 */
#include "Engine/GraphData/GraphData.h"

#include <QString>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Textures/TexturePool.h"

#include <cmath>

#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphPictures.h"
#include "Engine/GraphData/GraphSEGCData.h"
#include "Engine/GraphData/GraphSourceData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Engine/ThreadMessage/ThreadMessageQueue.h"
#include "Log/ZelLog.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

// Only stores what it is given. The source, the views and the groups do not exist until Init has
// run.
GraphData::GraphData(const GraphDataInitParams& params, QoxOutputManager& model, GraphSelection& selection,
                     GPU::DisplaySettingsPtr displaySettings, GPU::GPULayoutPtr layout)
    : GraphDataObject(params),
      model_(&model),
      selection_(&selection),
      displaySettings_(std::move(displaySettings)),
      layout_(std::move(layout)),
      labelFont_("Verdana", 10),
      smallFont_("Verdana", 6)
{
}

GraphData::~GraphData() { Destroy(); }

// Returns 0 on success and -10 if the quad or the source fails. A texture that fails to load is
// only logged and stays null, so users of the textures must test them. Without a renderer the quad
// is skipped and Init goes on.
int32_t GraphData::Init(QoxInputSourcePool* pool)
{
    GraphPictures::RegisterResources();
    if (renderer_) {
        identityQuad_ = std::make_unique<AweSome::MeshQuad>();
        if (identityQuad_->Create(renderer_) < 0) {
            ZEL_LOG_ERROR("Failed to create Identity Quad");
            identityQuad_.reset();
            return -10;
        }
    }
    if (drawingRenderer_ && drawingRenderer_->texturePool) {
        auto load = [this](const char* name, const char* failure) {
            GPU::ZEL_GPU_DESC_TEXTURE desc;
            desc.width = 0;
            desc.height = 0;
            desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
            GPU::Texture2D* texture = nullptr;
            if (drawingRenderer_->texturePool->CreateTexture2DFromQtResource(desc, QString(name), &texture) < 0 ||
                !texture) {
                ZEL_LOG_ERROR("%s", failure);
                return boost::intrusive_ptr<GPU::Texture2D>();
            }
            // The false argument takes over the reference that the pool handed out. Adding another
            // would leave the count one too high, and the texture would not be freed.
            return boost::intrusive_ptr<GPU::Texture2D>(texture, false);
        };
        guiTexture_ = load(":/data/guibuttons1.png", "Failed to load gui texture");
        blackTexture_ = load(":/data/black.png", "Failed to load black texture");
        cropTexture_ = load(":/data/cropmodenothing.png", "Failed to load crop mode texture");
    }
    // Anisotropic filtering, clamped to the edge in every direction.
    cropSamplerState_.value = 0x02020255u;
    source_ = MakeGraphData<GraphSourceData>(*this, InitParams());
    if (source_->Init(pool) < 0) {
        ZEL_LOG_ERROR("Error: Failed to init source graph data.");
        return -10;
    }
    // The source has to exist first, because the sync builds groups and views that receive this
    // object.
    SyncDataGraph();
    // Set after the sync, which clears the flag at its start, so the first graph counts as changed
    // even if the sync removed or added no outputs.
    graphChanged_ = true;
    return 0;
}

// Takes things down in order: views, sampling lists, groups, outputs, then the source and the
// shared resources. The destructor calls it again after an explicit call, when the pointers and
// maps are already empty.
void GraphData::Destroy()
{
    hoveredGroup_.reset();
    for (GraphEditorViewData* view : {static_cast<GraphEditorViewData*>(outputEditor_.get()),
                                      static_cast<GraphEditorViewData*>(samplingEditor_.get()),
                                      static_cast<GraphEditorViewData*>(geomEditor_.get())}) {
        if (view)
            view->Destroy();
    }
    outputEditor_.reset();
    samplingEditor_.reset();
    geomEditor_.reset();
    samplingOrder_.clear();
    samplingById_.clear();
    // The map is emptied before its groups are destroyed, so a lookup made during their Destroy
    // finds no half-destroyed group, and a change to groups_ cannot upset this loop. The outputs
    // below are handled the same way.
    GroupMap groups = std::move(groups_);
    groups_.clear();
    for (auto& [id, group] : groups)
        group->Destroy();
    groups.clear();
    OutputMap outputs = std::move(outputs_);
    outputs_.clear();
    for (auto& [id, output] : outputs)
        output->Destroy();
    if (source_)
        source_->Destroy();
    source_.reset();
    mouseCrossMesh_.reset();
    identityQuad_.reset();
    guiTexture_.reset();
    cropSamplerState_ = {};
    blackTexture_.reset();
    cropTexture_.reset();
    displaySettings_.reset();
}

// Registers this object for four categories and lets the views and the source register themselves.
// Call it after Init: whatever does not exist yet is skipped.
void GraphData::RegisterToMessageQueue(ThreadMessageQueue& queue)
{
    for (auto category :
         {ETHM_CATEGORY_GENERAL, ETHM_CATEGORY_VIRTUALSCREEN, ETHM_CATEGORY_CANVAS, ETHM_CATEGORY_GEOMCORRECTION})
        queue.AddMessageDispatcher(category, *this);
    if (samplingEditor_)
        samplingEditor_->RegisterToMessageQueue(queue);
    if (outputEditor_)
        outputEditor_->RegisterToMessageQueue(queue);
    if (geomEditor_)
        geomEditor_->RegisterToMessageQueue(queue);
    if (source_)
        source_->RegisterToMessageQueue(queue);
}

void GraphData::UnregisterToMessageQueue(ThreadMessageQueue& queue)
{
    queue.RemoveMessageDispatcher(*this);
    if (samplingEditor_)
        samplingEditor_->UnregisterToMessageQueue(queue);
    if (outputEditor_)
        outputEditor_->UnregisterToMessageQueue(queue);
    if (geomEditor_)
        geomEditor_->UnregisterToMessageQueue(queue);
    if (source_)
        source_->UnregisterToMessageQueue(queue);
}

// Returns null for an unknown id. The pointer does not own the group, which a later resync may
// remove.
GraphOutputGroupData* GraphData::GetGroup(Qoxuid id) const
{
    auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : it->second.get();
}

// Type numbers are read only within their category, and the two together decide which message
// class the pointer is cast to, so a sender must set both correctly. Messages for unknown groups
// are dropped.
void GraphData::DispatchMessage(ThreadMessage* message)
{
    const uint16_t type = message->GetType();
    switch (message->GetCategory()) {
    case ETHM_CATEGORY_GENERAL:
        switch (type) {
        case ETHM_GENERAL_OUTPUTUPDATE:
        case ETHM_GENERAL_RUBBERBAND:
        case ETHM_GENERAL_SELECTIONBOX:
        case ETHM_GENERAL_EDITORSPACE:
            dispatchGeneralToViews(message);
            break;
        case ETHM_GENERAL_OUTPUTGROUPDISPLAYSETTINGSUPDATE:
            SyncDataGraph();
            break;
        case ETHM_GENERAL_GROUPPROPERTY:
            if (GraphOutputGroupData* group = GetGroup(static_cast<ThreadMessage_General_Group_Property*>(message)->groupId))
                group->DispatchMessage(message);
            break;
        case ETHM_GENERAL_OUTPUTMOUSE:
            dispatchOutputMouseMessage(*static_cast<ThreadMessage_General_OutputMouse*>(message));
            break;
        case ETHM_GENERAL_OPTIONS:
            dispatchOptions(*static_cast<ThreadMessage_General_Options*>(message));
            break;
        default:
            break;
        }
        break;
    case ETHM_CATEGORY_VIRTUALSCREEN:
        if (type == ETHM_VIRTUALSCREEN_GENERAL) {
            Qoxuid id = static_cast<ThreadMessage_VirtualScreen_General*>(message)->groupId;
            // An invalid group id addresses all groups; a valid one addresses a single group.
            if (!id.IsValid()) {
                forEachGroup([&](GraphOutputGroupData& group) { group.DispatchMessage(message); });
            } else if (GraphOutputGroupData* group = GetGroup(id)) {
                group->DispatchMessage(message);
            }
        } else if (type == ETHM_VIRTUALSCREEN_GRID) {
            auto* grid = static_cast<ThreadMessage_VirtualScreen_Grid*>(message);
            // The first valid id in this order decides, and the others are ignored even if its
            // group is not found. With no output group, sampling group 7 and correction group 9,
            // only group 7 gets the message.
            for (Qoxuid id : {grid->outputGroupId, grid->samplingGroupId, grid->correctionGroupId}) {
                if (!id.IsValid())
                    continue;
                if (GraphOutputGroupData* group = GetGroup(id))
                    group->DispatchMessage(message);
                break;
            }
        }
        break;
    case ETHM_CATEGORY_CANVAS: {
        auto* canvas = static_cast<ThreadMessage_Canvas_General*>(message);
        // The sampling editor sees the canvas change before the groups do.
        if (samplingEditor_)
            samplingEditor_->DispatchMessage(message);
        if (canvas->kind == ThreadMessage_Canvas_General::kRenderZonesRegenerated)
            forEachGroup([](GraphOutputGroupData& group) { group.RenderZoneRegenerated(); });
        else if (canvas->kind == ThreadMessage_Canvas_General::kResolution)
            forEachGroup([&](GraphOutputGroupData& group) { group.DispatchMessage(message); });
        break;
    }
    case ETHM_CATEGORY_GEOMCORRECTION:
        if (type == ETHM_GEOMCORRECTION_SOFTEDGE || type == ETHM_GEOMCORRECTION_PATTERN) {
            // The two types are different classes that both carry a group id, so the id must be
            // read through the matching cast.
            Qoxuid id = type == ETHM_GEOMCORRECTION_SOFTEDGE
                            ? static_cast<ThreadMessage_SoftEdge_General*>(message)->groupId
                            : static_cast<ThreadMessage_GeometricCorrection_Pattern*>(message)->groupId;
            if (GraphOutputGroupData* group = id.IsValid() ? GetGroup(id) : nullptr)
                group->DispatchMessage(message);
        }
        break;
    default:
        break;
    }
}

// Passes a message to the view it names. Where the view's size or visible area changes, the groups
// are told after the view has handled the message, so that they work from its new state.
void GraphData::dispatchGeneralToViews(ThreadMessage* message)
{
    auto resizeGroups = [this](bool sampling) {
        forEachGroup([&](GraphOutputGroupData& group) {
            if (sampling)
                group.SamplingEditorResize();
            else
                group.OutputEditorResize();
        });
    };
    switch (message->GetType()) {
    case ETHM_GENERAL_OUTPUTUPDATE: {
        const uint32_t view = static_cast<ThreadMessage_General_OutputUpdate*>(message)->viewId;
        // Compared by the view's own id, one view after another, while the editor messages below
        // use editor numbers.
        if (samplingEditor_ && samplingEditor_->GetEditorId() == view) {
            samplingEditor_->DispatchMessage(message);
            resizeGroups(true);
        }
        if (outputEditor_ && outputEditor_->GetEditorId() == view) {
            outputEditor_->DispatchMessage(message);
            resizeGroups(false);
        }
        if (geomEditor_ && geomEditor_->GetEditorId() == view)
            geomEditor_->DispatchMessage(message);
        break;
    }
    case ETHM_GENERAL_RUBBERBAND:
    case ETHM_GENERAL_SELECTIONBOX: {
        // Both message types are read through the rubber band class. Editor 0 is the sampling
        // view, and any other number goes to the output view.
        GraphEditorViewData* view = static_cast<ThreadMessage_General_RubberBand*>(message)->editor == 0
                                        ? static_cast<GraphEditorViewData*>(samplingEditor_.get())
                                        : static_cast<GraphEditorViewData*>(outputEditor_.get());
        if (view)
            view->DispatchMessage(message);
        break;
    }
    case ETHM_GENERAL_EDITORSPACE: {
        const uint32_t editor = static_cast<ThreadMessage_General_EditorSpace*>(message)->editor;
        GraphEditorViewData* view = editor == kEditorViewSampling ? static_cast<GraphEditorViewData*>(samplingEditor_.get())
                                    : editor == kEditorViewOutput ? static_cast<GraphEditorViewData*>(outputEditor_.get())
                                    : editor == kEditorViewGeomCorrection
                                        ? static_cast<GraphEditorViewData*>(geomEditor_.get())
                                        : nullptr;
        if (!view)
            break;
        view->DispatchMessage(message);
        // The flag is consumed here, so the groups are resized once per change. The geometric
        // correction view keeps its flag set, because no group is resized for it.
        if (view->viewChanged && editor != kEditorViewGeomCorrection) {
            view->viewChanged = false;
            resizeGroups(editor == kEditorViewSampling);
        }
        break;
    }
    default:
        break;
    }
}

// Restarts the fade at 1, and ProcessFrame counts it down. An unchanged value returns early;
// otherwise each resync would start the fade again. A switch in the middle of a fade starts over
// from 1.
void GraphData::setForceToBlack(bool on)
{
    if (on == options.forceToBlack)
        return;
    options.forceToBlack = on;
    options.fade = 1.0f;
    options.fadeActive = true;
}

// Most options are plain flags that later frames read. The ones with side effects go through a
// setter, a resync or the sampling editor.
void GraphData::dispatchOptions(const ThreadMessage_General_Options& message)
{
    const bool on = message.enabled;
    switch (message.option) {
    case ETHM_OPTION_FORCETOBLACK: setForceToBlack(on); break;
    case ETHM_OPTION_SCREENIDENTIFIERS: options.screenIdentifiers = on; break;
    case ETHM_OPTION_CHECKEROVERLAY:
        options.checkerOverlay = on;
        options.checkerStrength = CheckerStrength(message.value);
        break;
    case ETHM_OPTION_WIREFRAME: options.wireframe = on; break;
    case ETHM_OPTION_MULTISAMPLING: SetMultiSampled(on); break;
    case ETHM_OPTION_SURFACENAMES: options.surfaceNames = on; break;
    case ETHM_OPTION_FULLSCREENEDITING:
        // Only switching it on triggers a resync, and a repeated message does nothing. The resync
        // reads this option back from the model, so the model's value is the one that remains.
        if (on != options.fullScreenEditing) {
            options.fullScreenEditing = on;
            if (on)
                SyncDataGraph();
        }
        break;
    case ETHM_OPTION_FULLSCREENSELECTION: options.fullScreenSelection = on; break;
    case ETHM_OPTION_FULLSCREENMOUSE: options.fullScreenMouse = on; break;
    case ETHM_OPTION_CROPMODE:
        options.cropMode = on;
        // Called after the option is stored, so the editor finds the new mode.
        if (samplingEditor_)
            samplingEditor_->SamplingEditorModeChange();
        break;
    case ETHM_OPTION_ANIMATIONS: options.animations = on; break;
    case ETHM_OPTION_RESYNC: SyncDataGraph(); break;
    case ETHM_OPTION_GCTESTPATTERN: options.gcTestPattern = on; break;
    default: break;
    }
}

// The option is stored before the groups and views regenerate their data, so that they find the
// new value. SyncDataGraph calls this on every run, and the early return avoids rebuilding when
// nothing has changed. Views not made yet are skipped.
void GraphData::SetMultiSampled(bool on)
{
    if (on == options.multiSampled)
        return;
    options.multiSampled = on;
    forEachGroup([](GraphOutputGroupData& group) { group.RegenMultiSampledData(); });
    if (samplingEditor_)
        samplingEditor_->RegenMultiSampledData();
    if (outputEditor_)
        outputEditor_->RegenMultiSampledData();
    if (geomEditor_)
        geomEditor_->RegenMultiSampledData();
}

// Takes a position from -1 to 1 across the group and rebuilds the two lines of the mouse cross
// there. An invalid id ends the hover.
void GraphData::dispatchOutputMouseMessage(const ThreadMessage_General_OutputMouse& message)
{
    hoveredGroupId_ = message.groupId;
    if (!message.groupId.IsValid()) {
        hoveredGroup_.reset();
        return;
    }
    // The group is looked up only when the id differs from the cached one. An unknown id leaves
    // hoveredGroup_ null while hoveredGroupId_ still holds the id.
    if (!hoveredGroup_ || hoveredGroup_->GetId() != message.groupId) {
        hoveredGroup_ = GetGroup(message.groupId);
        if (!hoveredGroup_)
            return;
    }
    const Zel::Vector2D<float> size = hoveredGroup_->GetSize();
    const Zel::Vector2D<float> inverse = hoveredGroup_->GetInverseSize();
    mouseCross_.made = true;
    mouseCross_.thicknessX = 1.5f * 0.5f * inverse.x;
    mouseCross_.thicknessY = 1.5f * 0.5f * inverse.y;
    // Snaps the position to a whole pixel, and the lines below turn it back into the centre of
    // that pixel. For a group 1000 wide, x = 0.25 gives pixel 625, and 625 * 0.001 * 2 - 1 + 0.001
    // = 0.251.
    const float px = std::floor((message.x * 0.5f + 0.5f) * size.x);
    const float py = std::floor((message.y * 0.5f + 0.5f) * size.y);
    mouseCross_.x = px * inverse.x * 2.0f - 1.0f + inverse.x;
    mouseCross_.y = py * inverse.y * 2.0f - 1.0f + inverse.y;
    if (!renderer_)
        return;
    // Made on first use. If creation fails the pointer is cleared, so the next mouse message tries
    // again.
    if (!mouseCrossMesh_) {
        mouseCrossMesh_ = std::make_unique<AweSome::MeshLineSimple>();
        if (mouseCrossMesh_->Create(renderer_, 2) < 0) {
            mouseCrossMesh_.reset();
            return;
        }
        mouseCrossMesh_->color = {80.0f / 255.0f, 168.0f / 255.0f, 235.0f / 255.0f, 0.5f};
    }
    // The half widths differ per axis because both lines are given in the -1 to 1 space, which is
    // stretched differently in x and y when the group is not square.
    mouseCrossMesh_->halfWidth = {mouseCross_.thicknessX, mouseCross_.thicknessY, mouseCross_.thicknessX};
    mouseCrossMesh_->BeginLineDrawing();
    // One line runs across the full width and one down the full height, crossing at the snapped
    // position.
    mouseCrossMesh_->AddLine({-1.0f, mouseCross_.y, 0.0f}, {1.0f, mouseCross_.y, 0.0f});
    mouseCrossMesh_->AddLine({mouseCross_.x, -1.0f, 0.0f}, {mouseCross_.x, 1.0f, 0.0f});
    mouseCrossMesh_->EndLineDrawing();
}

// Brings everything in line with the model, and can be run again at any time after Init. The order
// matters: options first, then groups, outputs that need their group, views, and finally the
// contents of views and groups. The views are made on the first run and kept afterwards.
void GraphData::SyncDataGraph()
{
    ++fullResyncs_;
    graphChanged_ = false;
    // Goes through the setter so that a changed value starts the fade; writing the option directly
    // would skip it.
    setForceToBlack(model_->GetForceToBlack());
    options.checkerOverlay = model_->GetCheckerOverlay();
    options.checkerStrength = CheckerStrength(model_->GetCheckerOverlayValue());
    options.screenIdentifiers = model_->GetScreenIdentifiers();
    options.wireframe = model_->GetWireFrame();
    SetMultiSampled(model_->GetMultiSampled());
    options.surfaceNames = model_->GetShowVirtualScreenNames();
    options.fullScreenEditing = model_->GetFullScreenEditing();
    options.fullScreenSelection = model_->GetFullScreenSelection();
    options.fullScreenMouse = model_->GetFullScreenMouse();
    options.animations = model_->GetAnimationsEnabled();
    options.cropMode = model_->IsSamplingEditingCropModeEnabled();
    if (samplingEditor_)
        samplingEditor_->SamplingEditorModeChange();

    resyncOutputGroups();
    resyncOutputs();
    if (!samplingEditor_) {
        QoxSamplingEditor* editor = model_->GetSamplingEditor();
        samplingEditor_ = MakeGraphData<GraphSamplingEditorData>(
            InitParams(), *this, editor, GraphEditorViewData::ViewOf(displaySettings_, editor));
    }
    if (!outputEditor_) {
        QoxOutputEditor* editor = model_->GetOutputEditor();
        outputEditor_ = MakeGraphData<GraphOutputEditorData>(InitParams(), *this, editor,
                                                             GraphEditorViewData::ViewOf(displaySettings_, editor));
    }
    if (!geomEditor_) {
        QoxGeometricCorrectionEditor* editor = model_->GetGeometricCorrectionEditor();
        geomEditor_ = MakeGraphData<GraphGeomCorrectionEditorData>(
            InitParams(), *this, editor, GraphEditorViewData::ViewOf(displaySettings_, editor));
    }
    // Group dimensions are brought up to date before the views sync, and the views before the
    // groups' full sync.
    forEachGroup([](GraphOutputGroupData& group) { group.SyncGroupDimensionsWithModel(false); });
    outputEditor_->SyncWithModel();
    samplingEditor_->SyncWithModel();
    geomEditor_->SyncWithModel();
    forEachGroup([](GraphOutputGroupData& group) { group.SyncWithModel(); });
    samplingEditor_->SyncSelectionWithModel();
    // Makes the next ProcessFrame update every output once.
    synced_ = true;
    // Has to follow the groups' sync, because it looks the surfaces up in the groups.
    SyncVirtualScreenSamplingZOrder();
    options.gcTestPattern = model_->GetEnableGCTestPatternOutput();
}

// Clears a mark on all known groups, sets it for those still in the model, then removes the ones
// left unmarked. Existing group objects survive a resync, so pointers to them stay valid.
void GraphData::resyncOutputGroups()
{
    for (auto& [id, group] : groups_)
        group->present = false;
    for (auto it = model_->GetOutputGroupIteratorBegin(); it != model_->GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup* group = it->second;
        // Adds an empty slot for an unknown id, which is then filled below. The removal loop
        // relies on a new group starting out with present set.
        auto& slot = groups_[group->GetId()];
        if (slot)
            slot->present = true;
        else
            slot = MakeGraphData<GraphOutputGroupData>(InitParams(), *this, *group, *selection_);
    }
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (it->second->present) {
            ++it;
            continue;
        }
        // Lets go of the hovered group too, or it would outlive its removal from the graph.
        if (hoveredGroup_ == it->second)
            hoveredGroup_.reset();
        it->second->Destroy();
        it = groups_.erase(it);
        graphChanged_ = true;
    }
}

// Uses the same marking as the groups and runs after them, so that each output's group can be
// found.
void GraphData::resyncOutputs()
{
    for (auto& [id, output] : outputs_)
        output->present = false;
    for (auto it = model_->GetOutputGroupIteratorBegin(); it != model_->GetOutputGroupIteratorEnd(); ++it) {
        GraphOutputGroupData* group = GetGroup(it->second->GetId());
        if (!group) {
            ZEL_LOG_INFO("GraphData: Error, big problem: Syncing of Output Groups, certain output group not found!");
            continue;
        }
        for (auto o = it->second->GetOutputIteratorBegin(); o != it->second->GetOutputIteratorEnd(); ++o) {
            // Looked up by the model's key but stored by addGraphOutputData under the output's id,
            // so the two must be equal.
            auto found = outputs_.find(o->first);
            if (found != outputs_.end()) {
                found->second->present = true;
                found->second->ConstructIdentifierTexture();
            } else {
                addGraphOutputData(*o->second, *group);
            }
        }
    }
    for (auto it = outputs_.begin(); it != outputs_.end();) {
        // An output that has lost its parent group is dropped even if the model still lists it.
        if (it->second->present && it->second->GetParent()) {
            ++it;
            continue;
        }
        it->second->Destroy();
        it = outputs_.erase(it);
        graphChanged_ = true;
    }
}

// Adds the output only if it has a matching display entry, one of three usage types and an adapter
// output. If a step fails nothing is stored, and the next resync tries again.
void GraphData::addGraphOutputData(QoxOutput& output, GraphOutputGroupData& group)
{
    GPU::DisplaySettingsOutputPtr display;
    // Takes the matching entry from displaySettings_ by unique id instead of the object that the
    // model's output holds.
    if (displaySettings_ && output.GetDisplaySettingsOutput())
        display = displaySettings_->GetDisplaySettingsOutputWithSameUniqueId(*output.GetDisplaySettingsOutput());
    if (!display) {
        ZEL_LOG_INFO("GraphData: Did not found a corresponding DisplaySettings Output!");
        return;
    }
    const auto usage = display->usageType_;
    if (usage != GPU::DisplaySettingsOutputUsage::FullscreenOwnMode &&
        usage != GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode &&
        usage != GPU::DisplaySettingsOutputUsage::EmbeddedOutputView) {
        ZEL_LOG_INFO("GraphData: Invalid DisplaySettingsOutput usage type!");
        return;
    }
    int adapterIndex = 0;
    int outputIndex = 0;
    // Without a layout there is no adapter output, so no outputs are added at all.
    const GPU::GPUAdapterOutput* adapterOutput =
        layout_ ? GPU::DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *display, &adapterIndex, &outputIndex)
                : nullptr;
    if (!adapterOutput) {
        if (usage == GPU::DisplaySettingsOutputUsage::EmbeddedOutputView)
            ZEL_LOG_INFO("GraphData: Could not find according GPUAdapterOutput!");
        return;
    }
    auto data = MakeGraphData<GraphOutputData>(InitParams(), output, this, group, display,
                                               const_cast<GPU::GPUAdapterOutput*>(adapterOutput), adapterIndex,
                                               outputIndex);
    outputs_[output.GetId()] = data;
    graphChanged_ = true;
    data->ConstructIdentifierTexture();
}

// Copies the model's stacking order into samplingOrder_, one slot per entry. Entries that are
// empty or cannot be found stay null, so the positions match the model: surface, nothing, surface
// gives three slots with a null in the middle. The id map holds only the surfaces found.
void GraphData::SyncVirtualScreenSamplingZOrder()
{
    const auto& order = model_->GetSamplingZOrder();
    samplingOrder_.assign(order.size(), nullptr);
    GraphOutputGroupData* group = nullptr;
    for (size_t i = 0; i < order.size(); ++i) {
        if (!order[i])
            continue;
        const Qoxuid groupId = order[i]->GetGroupId();
        // Neighbouring entries often share a group, so the last one found is reused until the
        // group id changes.
        if (!group || group->GetId() != groupId)
            group = GetGroup(groupId);
        if (group)
            samplingOrder_[i] = group->getVirtualScreenSampling(order[i]->GetId());
    }
    samplingById_.clear();
    for (const auto& surface : samplingOrder_) {
        if (surface)
            samplingById_[surface->GetId()] = surface;
    }
}

// Drops the group's surfaces from both the order and the id map. Null slots go as well, so
// positions no longer match the model's until the order is synced again.
void GraphData::RemoveVirtualScreenSamplingZOrderOfGroup(Qoxuid groupId)
{
    std::erase_if(samplingOrder_, [&](const auto& s) { return !s || s->GetGroupId() == groupId; });
    std::erase_if(samplingById_, [&](const auto& entry) { return !entry.second || entry.second->GetGroupId() == groupId; });
}

// Advances the source first, then groups, views and fade, and returns whether anything changed.
bool GraphData::ProcessFrame(double now)
{
    const double elapsed = now - lastFrameTime_;
    bool changed = source_ && source_->ProcessFrame(now, elapsed);
    // The call stands before the || so that it runs even when changed is already true; the other
    // way round, later objects would be skipped. The lines below keep this order for the same
    // reason.
    forEachGroup([&](GraphOutputGroupData& group) { changed = group.ProcessFrame(now, elapsed) || changed; });
    if (samplingEditor_)
        changed = samplingEditor_->ProcessFrame(now, elapsed) || changed;
    if (outputEditor_)
        changed = outputEditor_->ProcessFrame(now, elapsed) || changed;
    if (geomEditor_)
        changed = geomEditor_->ProcessFrame(now, elapsed) || changed;
    for (const auto& [id, output] : outputs_)
        if (output)
            for (const auto& span : output->GetSpans())
                if (span)
                    changed = span->TakeModelChange() || changed;
    if (options.fadeActive) {
        // Falls by the elapsed time. With 0.4 per frame it goes 1, 0.6, 0.2, then below zero,
        // where it is set to 0 and the fade ends. That last frame still counts as changed, so the
        // final state is reported too.
        options.fade -= static_cast<float>(elapsed);
        if (options.fade < 0.0f) {
            options.fadeActive = false;
            options.fade = 0.0f;
        }
        changed = true;
    }
    lastFrameTime_ = now;
    // Happens once after each sync, when the source, groups and views have been processed, and
    // does not affect the result.
    if (synced_) {
        synced_ = false;
        for (auto& [id, output] : outputs_)
            output->Update();
    }
    return changed;
}
