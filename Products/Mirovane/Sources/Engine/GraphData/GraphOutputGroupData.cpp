/*
 * Holds one output group's copies of its outputs and virtual screen surfaces, and builds the
 * pictures, render targets and meshes that go with the group's size. SyncWithModel matches the
 * whole group against the model, while DispatchMessage applies single changes as they arrive. Both
 * paths share the same helpers, and those that paint pictures compare their input with the last
 * build to skip needless work. Surfaces must be in the maps before selection or drawing order is
 * applied, since both look them up by id. A null root_ marks a destroyed group.
 */
#include "Engine/GraphData/GraphOutputGroupData.h"

#include <algorithm>

#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphPictures.h"
#include "Engine/GraphData/GraphSEGCData.h"
#include "Engine/GraphData/GraphSelection.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Log/ZelLog.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

namespace {

// Returns a plain pointer and leaves ownership with the map. An invalid id and an unknown id both
// give null, which callers use to pass over surfaces this group does not hold.
template <typename Map>
typename Map::mapped_type::element_type* find(const Map& map, Qoxuid id)
{
    if (!id.IsValid())
        return nullptr;
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second.get();
}

} // namespace

GraphOutputGroupData::GraphOutputGroupData(const GraphDataInitParams& params, GraphData& root, QoxOutputGroup& group,
                                           GraphSelection& selection)
    : GraphDataObject(params), groupId_(group.GetId()), model_(&group), selection_(&selection), root_(&root)
{
}

GraphOutputGroupData::~GraphOutputGroupData() { Destroy(); }

void GraphOutputGroupData::Destroy()
{
    // root_ doubles as the mark of a live group, so a second call, such as the one from the
    // destructor, does nothing.
    if (!root_)
        return;
    testScreenController_.reset();
    // Has to run while root_ and groupId_ still hold, because it takes the group's surfaces out of
    // the root's sampling order.
    destroySurfaces();
    // The outputs move to a local map and lose their parent before Destroy. With the parent still
    // set, each output's Destroy would call RemoveOutput on this group in the middle of the
    // teardown.
    OutputMap outputs = std::move(outputs_);
    outputs_.clear();
    for (auto& [id, output] : outputs) {
        output->SetParent(nullptr);
        output->Destroy();
    }
    selectionBorder_.reset();
    target_.reset();
    multiSampledTarget_.reset();
    outputLabelMesh_.reset();
    samplingLabelMesh_.reset();
    resolutionLabel_ = QImage();
    canvasLabel_ = QImage();
    resolutionLabelTexture_.reset();
    canvasLabelTexture_.reset();
    pattern_ = QImage();
    patternTexture_.reset();
    groupId_ = Qoxuid(0);
    model_.reset();
    root_ = nullptr;
}

void GraphOutputGroupData::destroySurfaces()
{
    // The drawing order refers to the output surfaces, so it is emptied before they are destroyed.
    // The root's sampling order is cleared ahead of the sampling surfaces for the same reason.
    outputZOrder_.clear();
    for (auto& [id, surface] : outputSurfaces_)
        surface->Destroy();
    outputSurfaces_.clear();
    root_->RemoveVirtualScreenSamplingZOrderOfGroup(groupId_);
    for (auto& [id, surface] : samplingSurfaces_)
        surface->Destroy();
    samplingSurfaces_.clear();
}

GraphOutputData* GraphOutputGroupData::GetOutputData(const Qoxuid& id) const { return find(outputs_, id); }

GraphSEGCData* GraphOutputGroupData::GetGeometricCorrectionData(Qoxuid outputId, Qoxuid spanId) const
{
    GraphOutputData* output = GetOutputData(outputId);
    return output ? output->GetGeometricCorrectionData(spanId) : nullptr;
}

GraphVirtualScreenData* GraphOutputGroupData::getVirtualScreenOutput(Qoxuid id) const
{
    return find(outputSurfaces_, id);
}

GraphVirtualScreenData* GraphOutputGroupData::getVirtualScreenSampling(Qoxuid id) const
{
    return find(samplingSurfaces_, id);
}

// When the id is already listed, try_emplace keeps the first entry and ignores the new one. The
// output's id must be set before this call, as it is the key.
void GraphOutputGroupData::AddOutput(GraphOutputData& output) { outputs_.try_emplace(output.GetId(), &output); }

void GraphOutputGroupData::RemoveOutput(GraphOutputData& output)
{
    auto it = outputs_.find(output.GetId());
    if (it == outputs_.end())
        return;
    // The extra reference keeps the output alive after its entry is erased, so SetParent can still
    // be called on it. SetParent(nullptr) only clears the output's pointer and does not come back
    // here.
    boost::intrusive_ptr<GraphOutputData> kept = it->second;
    outputs_.erase(it);
    kept->SetParent(nullptr);
}

void GraphOutputGroupData::DispatchMessage(ThreadMessage* message)
{
    switch (message->GetCategory()) {
    case ETHM_CATEGORY_GENERAL:
        if (message->GetType() == ETHM_GENERAL_GROUPPROPERTY)
            SyncGroupTestPattern();
        break;
    case ETHM_CATEGORY_VIRTUALSCREEN:
        dispatchVirtualScreenMessage(message);
        break;
    case ETHM_CATEGORY_CANVAS: {
        auto* canvas = static_cast<ThreadMessage_Canvas_General*>(message);
        canvasSize_ = {static_cast<float>(canvas->width), static_cast<float>(canvas->height)};
        // The lower bound of 1 avoids a division by zero: a width of 0 gives 1, a width of 1920
        // gives 1/1920.
        inverseCanvasSize_ = {1.0f / std::max(canvasSize_.x, 1.0f), 1.0f / std::max(canvasSize_.y, 1.0f)};
        regenGroupSelectionBorder();
        SamplingEditorResize();
        break;
    }
    case ETHM_CATEGORY_GEOMCORRECTION:
        if (message->GetType() == ETHM_GEOMCORRECTION_SOFTEDGE) {
            // Soft edges affect the overlaps, so the group's size and pattern are brought up to
            // date before the editor objects are regenerated.
            SyncGroupDimensionsWithModel(true);
            OutputEditorResize();
        } else if (message->GetType() == ETHM_GEOMCORRECTION_PATTERN) {
            auto* pattern = static_cast<ThreadMessage_GeometricCorrection_Pattern*>(message);
            patternAnimation_ = pattern->animation;
            // The message brings only density and type; size, output resolution and overlaps are
            // reused from the last painted pattern.
            generatePatternTexture(pattern->density, pattern->pattern);
        }
        break;
    default:
        break;
    }
}

void GraphOutputGroupData::dispatchVirtualScreenMessage(ThreadMessage* message)
{
    if (message->GetType() == ETHM_VIRTUALSCREEN_GENERAL) {
        dispatchSurfaceGeneral(*static_cast<ThreadMessage_VirtualScreen_General*>(message));
        return;
    }
    if (message->GetType() != ETHM_VIRTUALSCREEN_GRID)
        return;
    auto* grid = static_cast<ThreadMessage_VirtualScreen_Grid*>(message);
    // Both lookups give null for a surface this group does not hold, so a grid message meant for
    // another group passes without effect here.
    if (auto* surface = getVirtualScreenOutput(grid->outputSurfaceId))
        surface->DispatchMessage(message);
    if (auto* surface = getVirtualScreenSampling(grid->samplingSurfaceId))
        surface->DispatchMessage(message);
    if (grid->correctionOutputId.IsValid()) {
        for (auto& [id, output] : outputs_)
            output->DispatchMessage(message);
    }
}

void GraphOutputGroupData::dispatchSurfaceGeneral(const ThreadMessage_VirtualScreen_General& message)
{
    using Kind = ThreadMessage_VirtualScreen_General;
    // Clearing comes before the early return below, so an empty selection message still deselects
    // the whole group.
    if (message.kind == Kind::kSelection)
        deselectAll();
    // The output and sampling lists run in parallel: index i in both names one pair. A message
    // that carries only a correction output still gets one step, so that the resync case runs for
    // it.
    size_t steps = message.outputSurfaces.size();
    if (steps == 0 && message.correctionOutputId.IsValid())
        steps = 1;
    if (steps == 0)
        return;
    bool outputOrderChanged = false;
    bool samplingOrderChanged = false;
    bool rebuildOutputOrder = false;
    // An index past the end of a list, or an entry of another group, becomes an invalid id, which
    // the lookups turn into null. With outputs {a, b} where b belongs to another group, step 0
    // acts on a and step 1 finds no output surface.
    auto idOf = [this](const auto& list, size_t i) {
        return i < list.size() && list[i].groupId == groupId_ ? list[i].surfaceId : Qoxuid();
    };
    for (size_t i = 0; i < steps; ++i) {
        const Qoxuid outputId = idOf(message.outputSurfaces, i);
        const Qoxuid samplingId = idOf(message.samplingSurfaces, i);
        GraphVirtualScreenData* output = getVirtualScreenOutput(outputId);
        GraphVirtualScreenData* sampling = getVirtualScreenSampling(samplingId);
        switch (message.kind) {
        case Kind::kResync:
            if (output)
                output->SyncVirtualScreen();
            if (sampling)
                sampling->SyncVirtualScreen();
            if (message.correctionOutputId.IsValid() && message.correctionGroupId == groupId_) {
                // DispatchMessage takes a pointer to non-const, while this method promises its
                // caller not to change the message, hence the cast.
                for (auto& [id, data] : outputs_)
                    data->DispatchMessage(const_cast<Kind*>(&message));
            }
            break;
        case Kind::kMask:
            if (output)
                output->SyncVirtualScreenMask();
            break;
        case Kind::kAdded: {
            if (!outputId.IsValid())
                break;
            // The copy is built from the model's surface, so an id the model does not know adds
            // nothing. A missing sampling side is allowed and leaves the output with a null
            // partner.
            QoxVirtualScreenOutput* modelOutput = model_->GetVirtualScreenOutput(outputId);
            if (!modelOutput)
                break;
            GraphVirtualScreenData* addedOutput = addVirtualScreenOutput(*modelOutput);
            outputOrderChanged = true;
            GraphVirtualScreenData* addedSampling = nullptr;
            if (samplingId.IsValid()) {
                if (QoxVirtualScreenSampling* modelSampling = model_->GetVirtualScreenSampling(samplingId)) {
                    addedSampling = addVirtualScreenSampling(*modelSampling);
                    samplingOrderChanged = true;
                }
            }
            addedOutput->SetPartner(addedSampling);
            addedOutput->SyncVirtualScreen();
            if (addedSampling) {
                addedSampling->SetPartner(addedOutput);
                addedSampling->SyncVirtualScreen();
            }
            break;
        }
        case Kind::kRemovedForUndo:
            // The copies are only marked here and stay in their maps; kDeleted is the case that
            // destroys and erases them.
            if (output)
                output->SetRemoved(true);
            if (sampling)
                sampling->SetRemoved(true);
            break;
        case Kind::kDeleted:
            if (outputId.IsValid()) {
                deleteVirtualScreenOutput(outputId);
                outputOrderChanged = true;
            }
            if (samplingId.IsValid()) {
                deleteVirtualScreenSampling(samplingId);
                samplingOrderChanged = true;
            }
            break;
        case Kind::kSelection:
            for (GraphVirtualScreenData* surface : {output, sampling}) {
                if (!surface)
                    continue;
                surface->SetSelected(true);
                // steps counts the whole message, entries of other groups included. With two
                // surfaces selected in two groups, both are selected but neither is marked as the
                // only one.
                if (steps == 1)
                    surface->SetOnlySelected(true);
            }
            break;
        case Kind::kGeometryType:
            if (output)
                output->ReCreate();
            if (sampling)
                sampling->ReCreate();
            break;
        case Kind::kZOrderRebuild:
            // Only the flag differs from a plain order change: it makes the sync below drop even
            // the slots whose ids still match.
            rebuildOutputOrder = true;
            [[fallthrough]];
        case Kind::kZOrder:
            outputOrderChanged = true;
            samplingOrderChanged = true;
            break;
        default:
            break;
        }
    }
    // The order is synced once, after the loop. The slots are filled by id lookup, so added
    // surfaces must already be in the map and deleted ones out of it.
    if (outputOrderChanged)
        syncVirtualScreenOutputsZOrder(rebuildOutputOrder);
    // The sampling order is kept by the root and not by the group, so it is synced there.
    if (samplingOrderChanged)
        root_->SyncVirtualScreenSamplingZOrder();
}

GraphVirtualScreenData* GraphOutputGroupData::addVirtualScreenOutput(QoxVirtualScreen& surface)
{
    // For a new id, operator[] leaves an empty slot that is filled here. An id already present
    // gets its existing copy back, so adding the same surface twice does not replace it.
    auto& slot = outputSurfaces_[surface.GetId()];
    if (!slot)
        slot = MakeGraphData<GraphVirtualScreenData>(InitParams(), *root_, *this, surface);
    return slot.get();
}

GraphVirtualScreenData* GraphOutputGroupData::addVirtualScreenSampling(QoxVirtualScreen& surface)
{
    auto& slot = samplingSurfaces_[surface.GetId()];
    if (!slot)
        slot = MakeGraphData<GraphVirtualScreenData>(InitParams(), *root_, *this, surface);
    return slot.get();
}

void GraphOutputGroupData::deleteVirtualScreenOutput(Qoxuid id)
{
    auto it = outputSurfaces_.find(id);
    if (it == outputSurfaces_.end())
        return;
    // Destroy is called while the map still holds its reference, since erasing the entry may
    // release the last one.
    it->second->Destroy();
    outputSurfaces_.erase(it);
}

void GraphOutputGroupData::deleteVirtualScreenSampling(Qoxuid id)
{
    auto it = samplingSurfaces_.find(id);
    if (it == samplingSurfaces_.end())
        return;
    it->second->Destroy();
    samplingSurfaces_.erase(it);
}

void GraphOutputGroupData::deselectAll()
{
    for (auto* map : {&outputSurfaces_, &samplingSurfaces_}) {
        for (auto& [id, surface] : *map)
            surface->SetSelected(false);
    }
}

void GraphOutputGroupData::SyncWithModel()
{
    if (!model_)
        return;
    // The model keeps the pattern's animation and type to itself; they
    // arrive with the pattern message.
    SyncGroupDimensionsWithModel(true);
    SyncGroupTestPattern();
    syncVirtualScreens();
    // The surfaces are matched first, so the selection below can find new ones too. Old marks are
    // cleared before the stored selection is applied, otherwise surfaces that are no longer chosen
    // would stay selected.
    deselectAll();

    std::vector<VGAItem> outputs = selection_->GetSelectedOutputSurfaces();
    size_t mine = std::count_if(outputs.begin(), outputs.end(), [&](const VGAItem& i) { return i.groupId == groupId_; });
    for (const VGAItem& item : outputs) {
        GraphVirtualScreenData* surface = item.groupId == groupId_ ? getVirtualScreenOutput(item.surfaceId) : nullptr;
        if (!surface)
            continue;
        surface->SetSelected(true);
        if (mine == 1)
            surface->SetOnlySelected(true);
    }
    std::vector<VGAItem> samplings = selection_->GetSelectedSamplingSurfaces();
    for (const VGAItem& item : samplings) {
        GraphVirtualScreenData* surface = item.groupId == groupId_ ? getVirtualScreenSampling(item.surfaceId) : nullptr;
        if (!surface)
            continue;
        surface->SetSelected(true);
        if (samplings.size() == 1)
            surface->SetOnlySelected(true);
    }
    for (auto& [id, output] : outputs_)
        output->SyncWithModel();
}

// Brings a map of copies in line with the model by mark and sweep: every copy is marked absent,
// those found in the model are marked present, unknown ones are added, and what stays absent is
// destroyed. With copies {1, 2} and a model of {2, 3}, 1 goes, 2 stays and 3 is added. A copy made
// by add must start with present set, or the sweep would remove it again.
template <typename ModelMap, typename Add>
static void matchSurfaces(GraphOutputGroupData::SurfaceMap& copies, const ModelMap& model, Add&& add)
{
    for (auto& [id, copy] : copies)
        copy->present = false;
    for (const auto& [id, surface] : model) {
        auto it = copies.find(id);
        if (it != copies.end())
            it->second->present = true;
        else
            add(*surface);
    }
    // erase hands back the next iterator, so the loop steps forward itself only when an entry
    // stays.
    for (auto it = copies.begin(); it != copies.end();) {
        if (it->second->present) {
            ++it;
            continue;
        }
        it->second->Destroy();
        it = copies.erase(it);
    }
}

void GraphOutputGroupData::syncVirtualScreens()
{
    // The names of the surfaces new to the copy (every name of a mapping at
    // the engine's start) are painted together; the output sides take their
    // sampling sides' pictures.
    std::vector<QString> newNames;
    // The sampling sides are matched before the output sides, because the callback for new outputs
    // looks up its partner among them.
    matchSurfaces(samplingSurfaces_, model_->GetVirtualScreenSamplings(), [this, &newNames](QoxVirtualScreen& s) {
        addVirtualScreenSampling(s);
        newNames.push_back(QString::fromStdString(s.GetName()));
    });
    GraphPictures::LabelPainter& labels = root_->GetLabelPainter();
    labels.PrepareLabels(newNames, root_->GetLabelFont(), GraphPictures::NameLooks());
    for (auto& [id, surface] : samplingSurfaces_)
        surface->SyncVirtualScreen();
    // The prepared labels serve the loop above and are let go once each sampling side has been
    // synced.
    labels.DropPreparedLabels();
    matchSurfaces(outputSurfaces_, model_->GetVirtualScreenOutputs(), [this](QoxVirtualScreenOutput& s) {
        GraphVirtualScreenData* output = addVirtualScreenOutput(s);
        GraphVirtualScreenData* sampling = s.GetSampling() ? getVirtualScreenSampling(s.GetSampling()->GetId()) : nullptr;
        output->SetPartner(sampling);
        if (sampling)
            sampling->SetPartner(output);
    });
    for (auto& [id, surface] : outputSurfaces_)
        surface->SyncVirtualScreen();
    syncVirtualScreenOutputsZOrder(false);
}

// Mirrors the model's drawing order slot by slot and looks up only the slots whose id changed:
// from {a, b, c} to {a, c, b}, slot 0 is kept and slots 1 and 2 are filled again. A null entry in
// the model's order, or an id without a copy, leaves a null slot, so readers have to check.
void GraphOutputGroupData::syncVirtualScreenOutputsZOrder(bool rebuild)
{
    const auto& order = model_->GetDrawingOrder();
    // A rebuild or a shorter order empties the list first, so each slot is looked up afresh
    // instead of being kept for its matching id.
    if (rebuild || order.size() < outputZOrder_.size())
        outputZOrder_.clear();
    outputZOrder_.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        Qoxuid id = order[i] ? order[i]->GetId() : Qoxuid();
        if (outputZOrder_[i] && outputZOrder_[i]->GetId() == id)
            continue;
        outputZOrder_[i] = getVirtualScreenOutput(id);
    }
}

void GraphOutputGroupData::SyncGroupDimensionsWithModel(bool withPattern)
{
    if (!model_)
        return;
    const Zel::Vector2D<int> size = model_->GetGroupResolutionWithOverlap();
    size_ = {static_cast<float>(size.x), static_cast<float>(size.y)};
    // The divisor is at least 1, so an empty group gives 1 and not infinity. This has to be set
    // before the border is regenerated, as its thickness is measured with inverseSize_.
    inverseSize_ = {1.0f / static_cast<float>(std::max(size.x, 1)), 1.0f / static_cast<float>(std::max(size.y, 1))};
    const Zel::Vector2D<int> canvas = model_->GetGroupCanvasResolution();
    canvasSize_ = {static_cast<float>(canvas.x), static_cast<float>(canvas.y)};
    inverseCanvasSize_ = {1.0f / static_cast<float>(std::max(canvas.x, 1)),
                          1.0f / static_cast<float>(std::max(canvas.y, 1))};

    // A missing target counts as different, so a failed creation is tried again on the next sync.
    const bool sizeDiffers = !target_ || target_->GetDesc().width != uint32_t(size.x) ||
                             target_->GetDesc().height != uint32_t(size.y);
    if (renderer_ && size.x > 0 && size.y > 0 && sizeDiffers) {
        // The group gives up its old target before asking for the new one, so it does not hold two
        // full-size targets at once.
        target_.reset();
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        desc.width = uint32_t(size.x);
        desc.height = uint32_t(size.y);
        desc.format = GPU::FORMAT_R8G8B8A8_UNORM_SRGB;
        // The created target arrives with a reference of its own; reset(target, false) takes that
        // one over without adding another, which would never be released.
        GPU::RenderTarget2D* target = nullptr;
        if (renderer_->CreateRenderTarget(desc, &target) < 0 || !target)
            ZEL_LOG_INFO("GraphOutputGroupData: Failed to create rendertarget of size %d x %d", size.x, size.y);
        else
            target_.reset(target, false);
        RegenMultiSampledData();
    }
    regenGroupSelectionBorder();
    generateResolutionTexture(resolutionLabel_, resolutionLabelTexture_, resolutionLabelSize_, size_);
    generateResolutionTexture(canvasLabel_, canvasLabelTexture_, canvasLabelSize_, canvasSize_);

    // Density and type are passed as last used, so at this point only a new size, output
    // resolution or overlap makes an existing pattern repaint.
    if (withPattern && model_->GetOutputCount() > 0) {
        Overlaps rows, columns;
        QoxOutputGroup::Overlaps modelRows, modelColumns;
        model_->GetGroupInsideOverlapRows(modelRows);
        model_->GetGroupInsideOverlapColumns(modelColumns);
        rows.assign(modelRows.begin(), modelRows.end());
        columns.assign(modelColumns.begin(), modelColumns.end());
        generatePatternTexture(size, model_->GetGroupOutputResolution(), rows, columns, patternDensity_, patternType_);
    }
}

void GraphOutputGroupData::RegenMultiSampledData()
{
    if (!target_)
        return;
    // Dropping the old target ahead of the option check lets the same call switch multisampling
    // off as well as on.
    multiSampledTarget_.reset();
    if (!root_->options.multiSampled)
        return;
    // The description is copied from target_, so both targets share one size. After a change of
    // size, target_ must be renewed before this method is called.
    GPU::ZEL_GPU_DESC_TEXTURE desc = target_->GetDesc();
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
    desc.multisampled = 1;
    desc.renderTarget = 0;
    GPU::RenderTarget2D* target = nullptr;
    if (renderer_->CreateRenderTarget(desc, &target) < 0 || !target)
        ZEL_LOG_INFO("GraphOutputGroupData: Failed to create MS rendertarget of size %d x %d", int(desc.width),
                     int(desc.height));
    else
        multiSampledTarget_.reset(target, false);
}

void GraphOutputGroupData::generateResolutionTexture(QImage& label, boost::intrusive_ptr<GPU::Texture2D>& texture,
                                                     Zel::Vector2D<float>& stored, Zel::Vector2D<float> size)
{
    // Even when the picture is current, both meshes are rebuilt, because their extent depends on
    // the pixel size of the editor views, which can change while the label stays the same. Where
    // upload is possible, a missing texture leads to a repaint instead.
    if (stored == size && !label.isNull() && (texture || !canUpload())) {
        rebuildLabelMesh(false);
        rebuildLabelMesh(true);
        return;
    }
    stored = size;
    ++labelBuilds_;
    const QString text = QStringLiteral("%1 x %2 ").arg(double(size.x), 0, 'g').arg(double(size.y), 0, 'g');
    label = root_->GetLabelPainter().PaintLabel(text, root_->GetSmallFont(), QColor(40, 128, 215, 70),
                                                QColor(40, 128, 215, 120));
    // Without upload the picture alone is kept; the label meshes take their extent from a texture
    // and could not be built.
    if (!canUpload())
        return;
    texture.reset();
    texture = uploadPicture(label, GPU::FORMAT_R8G8B8A8_UNORM);
    if (!texture)
        ZEL_LOG_INFO("GraphSamplingEditorData: Failed to create texture!");
    rebuildLabelMesh(false);
    rebuildLabelMesh(true);
}

void GraphOutputGroupData::regenGroupSelectionBorder()
{
    if (!renderer_)
        return;
    selectionBorder_ = std::make_unique<AweSome::MeshSprites>();
    if (selectionBorder_->Create(renderer_, 4, false) < 0) {
        selectionBorder_.reset();
        return;
    }
    // The coordinates run from -1 to 1, so the full width is 2 units and 5 / width covers 2.5
    // pixels. At a width of 1920, bx is about 0.0026.
    const float bx = 5.0f * inverseSize_.x;
    const float by = 5.0f * inverseSize_.y;
    // Each row holds the left, top, right and bottom of one strip, in the order left, right, top
    // and bottom strip. The last two stop bx short of both sides, so the strips meet in the
    // corners without overlapping.
    const float corners[4][4] = {{-1.0f, 1.0f, -1.0f + bx, -1.0f},
                                 {1.0f - bx, 1.0f, 1.0f, -1.0f},
                                 {-1.0f + bx, 1.0f, 1.0f - bx, 1.0f - by},
                                 {-1.0f + bx, by - 1.0f, 1.0f - bx, -1.0f}};
    for (uint64_t i = 0; i < 4; ++i) {
        const float* c = corners[i];
        selectionBorder_->SetSprite(i, {c[0], c[1], 0, 0, 0, 0, 0, 1, 0}, {c[2], c[3], 0, 0, 0, 0, 0, 0, 1});
    }
    selectionBorder_->UpdateSpriteData();
}

void GraphOutputGroupData::rebuildLabelMesh(bool sampling)
{
    // Both meshes place the resolution label, one texel a view pixel.
    if (!renderer_ || !resolutionLabelTexture_)
        return;
    const GraphEditorViewData* view = sampling ? static_cast<const GraphEditorViewData*>(root_->GetSamplingEditor())
                                               : static_cast<const GraphEditorViewData*>(root_->GetOutputEditor());
    // Without a view the pixel size is 0 and the sprite shrinks to a single point, so the label
    // has no extent until a later call finds the view.
    const Zel::Vector2D<float> pixel = view ? view->GetOnePixel() : Zel::Vector2D<float>{0.0f, 0.0f};
    std::unique_ptr<AweSome::MeshSprites>& slot = sampling ? samplingLabelMesh_ : outputLabelMesh_;
    // The mesh is created once and then kept; later calls only rewrite its one sprite. A failed
    // creation empties the slot again, so the next call starts over.
    if (!slot) {
        slot = std::make_unique<AweSome::MeshSprites>();
        if (slot->Create(renderer_, 1, true) < 0) {
            slot.reset();
            return;
        }
    }
    const float tw = static_cast<float>(resolutionLabelTexture_->GetDesc().width);
    const float th = static_cast<float>(resolutionLabelTexture_->GetDesc().height);
    // The label hangs from the top edge and grows to the left of x, which is the middle for the
    // sampling mesh and the right edge for the output mesh. With a pixel of 0.001, a label 200
    // texels wide reaches from 1.0 to 0.8 in the output mesh.
    const float x = sampling ? 0.0f : 1.0f;
    slot->SetSprite(0, {x, 1.0f, 0, 1, 1, 1, 1, 1, 0}, {x - tw * pixel.x, 1.0f - th * pixel.y, 0, 1, 1, 1, 1, 0, 1});
    slot->UpdateSpriteData();
}

void GraphOutputGroupData::SamplingEditorResize()
{
    for (auto& [id, surface] : samplingSurfaces_)
        surface->RegenerateEditorObjects();
    rebuildLabelMesh(true);
    // Paints a new label only if canvasSize_ differs from the size last painted, as after a canvas
    // message; a mere change of the view leaves the picture alone.
    generateResolutionTexture(canvasLabel_, canvasLabelTexture_, canvasLabelSize_, canvasSize_);
}

void GraphOutputGroupData::OutputEditorResize()
{
    for (auto& [id, surface] : outputSurfaces_)
        surface->RegenerateEditorObjects();
    rebuildLabelMesh(false);
    generateResolutionTexture(resolutionLabel_, resolutionLabelTexture_, resolutionLabelSize_, size_);
}

void GraphOutputGroupData::RenderZoneRegenerated()
{
    for (auto& [id, surface] : samplingSurfaces_)
        surface->SyncVirtualScreenRenderZone();
}

void GraphOutputGroupData::SyncGroupTestPattern()
{
    if (!model_ || model_->GetTestScreenRevision() == testScreenRevision_)
        return;
    // The revision is stored before the source is opened, so a controller that cannot be created
    // is not requested again on each sync, only after the model's revision changes.
    testScreenRevision_ = model_->GetTestScreenRevision();
    testScreenMode_ = model_->GetGroupOutputTestScreenMode();
    QoxSource* source = model_->GetGroupOutputTestScreenSource();
    if (!source) {
        testScreenController_.reset();
        return;
    }
    // A source with the same id keeps its running controller, so a change of mode alone does not
    // restart it.
    if (testScreenController_ && testScreenController_->GetSourceId() == source->GetId())
        return;
    testScreenController_.reset();
    SSourceControllerParams params{renderer_};
    QoxSourceController* controller = source->GetSourceController(params);
    if (!controller) {
        ZEL_LOG_INFO("Source: Failed to create sourcecontroller from source! (Testscreen Output Group)");
        return;
    }
    testScreenController_.adopt(controller);
}

GPU::Texture2D* GraphOutputGroupData::GetOutputGroupTestScreenTexture() const
{
    return testScreenController_ ? testScreenController_->GetTexture() : nullptr;
}

bool GraphOutputGroupData::ProcessFrame(double now, double elapsed)
{
    bool moved = false;
    // ProcessFrame stands to the left of the ||, so every surface is advanced even after one has
    // reported movement. The other way round, the remaining surfaces would be skipped.
    for (auto& [id, surface] : outputSurfaces_)
        moved = surface->ProcessFrame(now, elapsed) || moved;
    // The frame in which the time reaches 0 still reports movement, so the caller learns of the
    // end state too. From 1.0 with 0.4 elapsed per frame the values are 0.6, 0.2 and 0, and the
    // fourth frame reports nothing for the highlight.
    if (highlightTime_ != 0.0f) {
        highlightTime_ -= static_cast<float>(elapsed);
        if (highlightTime_ < 0.0f)
            highlightTime_ = 0.0f;
        moved = true;
    }
    return moved;
}

void GraphOutputGroupData::OutputGroupSelected()
{
    if (root_->options.fullScreenSelection)
        highlightTime_ = 1.0f;
}

void GraphOutputGroupData::generatePatternTexture(int32_t density, ProceduralPattern type)
{
    // A null picture means there is no earlier size to reuse, so painting waits for
    // SyncGroupDimensionsWithModel.
    if (pattern_.isNull())
        return;
    generatePatternTexture({pattern_.width(), pattern_.height()}, patternOutputSize_, patternRows_, patternColumns_,
                           density, type);
}

void GraphOutputGroupData::generatePatternTexture(Zel::Vector2D<int> size, Zel::Vector2D<int> outputSize,
                                                  const Overlaps& rows, const Overlaps& columns, int32_t density,
                                                  ProceduralPattern type)
{
    if (!pattern_.isNull() && pattern_.width() == size.x && pattern_.height() == size.y &&
        density == patternDensity_ && type == patternType_ && outputSize == patternOutputSize_ &&
        rows == patternRows_ && columns == patternColumns_)
        return;
    // A density below 1 is refused before anything is touched, so the previous pattern and its
    // recorded inputs stay in place.
    if (density < 1)
        return;
    ++patternBuilds_;
    GraphPictures::PatternLayout layout;
    layout.size = size;
    layout.outputSize = outputSize;
    layout.rows.assign(rows.begin(), rows.end());
    layout.columns.assign(columns.begin(), columns.end());
    layout.density = density;
    layout.refreshRate = static_cast<int>(model_->GetDisplayInfo().currentResolution.refreshRate);
    if (type == 1)
        pattern_ = GraphPictures::PaintColorMatchingPattern(layout);
    else if (type == 0)
        pattern_ = GraphPictures::PaintGeometricCorrectionPattern(layout);
    else
        pattern_ = QImage(std::max(size.x, 1), std::max(size.y, 1), QImage::Format_ARGB32);
    if (canUpload()) {
        patternTexture_.reset();
        patternTexture_ = uploadPicture(pattern_, GPU::FORMAT_R8G8B8A8_UNORM_SRGB);
        // Clearing the picture makes the comparison at the top fail, so the next sync with the
        // model paints and uploads again. The recorded inputs keep their former values.
        if (!patternTexture_) {
            ZEL_LOG_INFO("GraphSamplingEditorData: Failed to create pattern texture!");
            pattern_ = QImage();
            return;
        }
    }
    // The inputs are recorded only once the pattern is complete, as they stand for what pattern_
    // shows. When the shorter overload calls, rows and columns refer to patternRows_ and
    // patternColumns_ themselves, and the assignments change nothing.
    patternDensity_ = density;
    patternType_ = type;
    patternOutputSize_ = outputSize;
    patternRows_ = rows;
    patternColumns_ = columns;
}
