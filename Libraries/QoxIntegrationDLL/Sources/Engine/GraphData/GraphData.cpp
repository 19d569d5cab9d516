/*
 * Mirrors the model's output groups, outputs and virtual screens as drawing data, and ties the
 * host's textures to the surfaces that show them. SyncDataGraph matches groups, then outputs, then
 * lets each group size its render target and sync its surfaces, and last rebuilds the zone lookup
 * that SetRenderZoneTexture reads. Objects are matched by id through seen flags, and those left
 * unmarked are destroyed. Groups and outputs hold each other by counted pointers, so Destroy has
 * to cut these links before either can be freed.
 */
#include "Engine/GraphData/GraphData.h"

#include <cstdlib>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Textures/TexturePool.h"
#include "Engine/Graph/GraphSEGCData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "GPU/Renderer/OGL/OGLRenderer.h"
#include "Image/ZelRunLength.h"
#include "Implementation/Drawing/BuiltInResources.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "System/ZelBitmap.h"

namespace {

// The host's pictures are plain 2D textures of its own; the shells never delete them.
constexpr uint32_t kHostTextureTarget = 0x0DE1;

} // namespace

GraphData::GraphData(const GraphDataInitParams& params, QoxOutputManager& manager,
                     GPU::DisplaySettingsPtr displaySettings, GPU::GPULayoutPtr layout)
    : GraphDataObject(params), manager_(&manager), displaySettings_(std::move(displaySettings)),
      layout_(std::move(layout))
{
}

GraphData::~GraphData() { GraphData::Destroy(); }

// Returns -10 when there is no renderer or the quad can't be created, and then no sync takes
// place. A missing black texture is not an error: initBlackTexture reports nothing and leaves
// blackTexture_ empty.
int32_t GraphData::Init(bool debugTools)
{
    debugTools_ = debugTools;
    identityQuad_ = std::make_unique<AweSome::MeshQuad>();
    if (!renderer_ || identityQuad_->Create(renderer_) < 0) {
        ZEL_LOG_INFO("Error: Failed to create Identity Quad");
        identityQuad_.reset();
        return -10;
    }
    initBlackTexture();
    // Only the format is fixed here; SetRenderZoneTexture fills in width and height before each
    // shell it creates.
    hostTexture_ = GPU::ZEL_GPU_DESC_TEXTURE{};
    hostTexture_.format = GPU::FORMAT_R8G8B8A8_UNORM;
    SyncDataGraph();
    return 0;
}

// Unpacks a built-in square image, the debug one when debug tools are on, into four bytes per
// pixel and uploads it. A side of 16, for example, would need 16 * 16 * 4 = 1024 bytes with rows
// of 64 bytes.
void GraphData::initBlackTexture()
{
    const uint32_t side = debugTools_ ? QoxBuiltIn::kDebugImageSide : QoxBuiltIn::kBlackImageSide;
    const uint8_t* coded = debugTools_ ? QoxBuiltIn::kDebugImage : QoxBuiltIn::kBlackImage;
    const size_t codedSize = debugTools_ ? QoxBuiltIn::kDebugImageSize : QoxBuiltIn::kBlackImageSize;
    const size_t bytes = size_t{side} * side * 4;
    auto* pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
    // One test covers both a failed allocation and a missing texture pool; freeing a null pointer
    // does nothing, so the shared exit is fine for either.
    if (pixels == nullptr || facade_ == nullptr || !facade_->texturePool) {
        std::free(pixels);
        return;
    }
    Zel::DecodeRunLength({coded, codedSize}, 4, {pixels, bytes});
    std::unique_ptr<ZelBitmap> bitmap = ZelBitmap::CreateBitmap();
    bitmap->SetContent(static_cast<int>(side), static_cast<int>(side), pixels, ZelBitmapType_RGBA32,
                       static_cast<int>(side * 4), true);
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
    GPU::Texture2D* texture = nullptr;
    if (facade_->texturePool->CreateTexture2DFromBitmap(desc, *bitmap, &texture, false) >= 0) {
        // The false argument adopts the reference the pool handed out instead of adding another,
        // which would never be released.
        blackTexture_ = boost::intrusive_ptr<GPU::Texture2D>(texture, false);
    }
}

// The order matters: outputs look up their group in groups_, and the zone lookup needs the
// surfaces that the groups' SyncWithModel creates. All groups get their size before any of them
// syncs surfaces or outputs; the repeated size check inside SyncWithModel then finds a matching
// target and keeps it.
void GraphData::SyncDataGraph()
{
    ZEL_LOG_INFO("EngineThread: pOutputManager_->ReadLock(true) (1)");
    resyncOutputGroups();
    resyncOutputs();
    for (auto& [id, group] : groups_) {
        group->SyncGroupDimensionsWithModel();
    }
    for (auto& [id, group] : groups_) {
        group->SyncWithModel();
    }
    reconstructVSOutputCollectionList();
}

// Mark and sweep by id: clear all flags, mark or create what the model lists, then destroy the
// rest. A new group is not marked here, so it has to start out as seen to survive the sweep.
void GraphData::resyncOutputGroups()
{
    for (auto& [id, group] : groups_) {
        group->SetSeen(false);
    }
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        auto found = groups_.find(it->first);
        if (found != groups_.end()) {
            found->second->SetSeen(true);
        } else {
            groups_[it->first] = MakeGraphData<GraphOutputGroupData>(InitParams(), *this, *it->second);
        }
    }
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (it->second->IsSeen()) {
            ++it;
            continue;
        }
        it->second->Destroy();
        it = groups_.erase(it);
    }
}

// Works like resyncOutputGroups and must run after it. When that sweep destroys a group, the group
// detaches its outputs, so they arrive here without a parent.
void GraphData::resyncOutputs()
{
    for (auto& [id, output] : outputs_) {
        output->SetSeen(false);
    }
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        auto group = groups_.find(it->first);
        if (group == groups_.end()) {
            ZEL_LOG_INFO("GraphData: Error, big problem: Syncing of Output Groups, certain output group not found!");
            continue;
        }
        for (auto o = it->second->GetOutputIteratorBegin(); o != it->second->GetOutputIteratorEnd(); ++o) {
            auto found = outputs_.find(o->first);
            if (found != outputs_.end()) {
                found->second->SetSeen(true);
            } else {
                addGraphOutputData(*o->second, *group->second);
            }
        }
    }
    for (auto it = outputs_.begin(); it != outputs_.end();) {
        // Being seen is not enough: an output whose group has been destroyed is dropped as well.
        // Its own id is already reset by then, so it is erased by iterator and not by key.
        if (it->second->IsSeen() && it->second->GetParent() != nullptr) {
            ++it;
            continue;
        }
        it->second->Destroy();
        it = outputs_.erase(it);
    }
}

// Creates the drawing data only for an enabled display with a usable usage type. An output turned
// down here is not stored in outputs_, so the next sync tries it again.
void GraphData::addGraphOutputData(QoxOutput& output, GraphOutputGroupData& group)
{
    GPU::DisplaySettingsOutputPtr display;
    if (displaySettings_ && output.GetDisplaySettingsOutput()) {
        display = displaySettings_->GetDisplaySettingsOutputWithSameUniqueId(*output.GetDisplaySettingsOutput());
    }
    if (!display) {
        ZEL_LOG_INFO("GraphData: Did not found a corresponding DisplaySettings Output!");
        return;
    }
    if (!display->enabled_) {
        return;
    }
    const auto usage = display->usageType_;
    const bool fullscreen = usage == GPU::DisplaySettingsOutputUsage::FullscreenOwnMode ||
                            usage == GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode;
    if (!fullscreen && usage != GPU::DisplaySettingsOutputUsage::EmbeddedOutputView) {
        ZEL_LOG_INFO("GraphData: Invalid DisplaySettingsOutput usage type!");
        return;
    }
    int adapterIndex = 0;
    int outputIndex = 0;
    const GPU::GPUAdapterOutput* adapterOutput =
        layout_ ? GPU::DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *display, &adapterIndex,
                                                                         &outputIndex)
                : nullptr;
    // A fullscreen output may go on without a matching adapter output and then carries a null
    // pointer with adapter 0 and output 0. An embedded view needs the match and is turned down
    // below.
    if (adapterOutput == nullptr) {
        adapterIndex = 0;
        outputIndex = 0;
    }
    if (!fullscreen && adapterOutput == nullptr) {
        ZEL_LOG_INFO("GraphData: Could not find according GPUAdapterOutput!");
        return;
    }
    outputs_[output.GetId()] =
        MakeGraphData<GraphOutputData>(InitParams(), output, this, group, display,
                                       const_cast<GPU::GPUAdapterOutput*>(adapterOutput), adapterIndex, outputIndex);
}

// Clearing the shells along with the lookup means that the first picture for a zone after a sync
// builds a new shell, even when its name and size are unchanged.
void GraphData::reconstructVSOutputCollectionList()
{
    renderZones_.clear();
    hostShells_.clear();
    for (auto& [groupId, group] : groups_) {
        for (const auto& [id, surface] : group->GetSurfaces()) {
            renderZones_.emplace(surface->GetRenderZoneId(), surface);
        }
    }
}

// Takes the pictures off the surfaces but keeps the cached shells, so a host texture that comes
// back unchanged is attached again without a new shell.
void GraphData::ResetRenderZoneTextures()
{
    for (auto& [id, surface] : renderZones_) {
        surface->SetSamplingTexture(nullptr);
    }
}

// A zone with no surface is ignored. A null texture or a texture name of 0 takes the picture off
// the surface, leaving the cached shell in place.
void GraphData::SetRenderZoneTexture(Qoxuid zoneId, const QOXINTEGRATION_RENDERZONE_TEXTURE* texture)
{
    auto found = renderZones_.find(zoneId);
    if (found == renderZones_.end() || !found->second) {
        return;
    }
    GraphVirtualScreenData& surface = *found->second;
    if (texture == nullptr) {
        surface.SetSamplingTexture(nullptr);
        return;
    }
    if (texture->textureName == 0) {
        surface.SetSamplingTexture(nullptr);
        return;
    }
    const auto name = static_cast<uint32_t>(texture->textureName);
    // Creates an empty entry for a zone not met before; the check of kept.texture below keeps that
    // entry from counting as a match.
    HostShell& kept = hostShells_[zoneId];
    // Name and size must all match to reuse the shell. Name 7 at 1920 x 1080 is reused as long as
    // it stays so, but the same name at 1280 x 720 gets a new shell, because the descriptor's size
    // is set when the shell is created.
    if (kept.texture && kept.name == name && kept.width == texture->width && kept.height == texture->height) {
        surface.SetSamplingTexture(kept.texture.get());
        return;
    }
    hostTexture_.width = texture->width;
    hostTexture_.height = texture->height;
    // A host texture name has meaning only to OpenGL, so with another renderer the surface stays
    // as it was.
    auto* gl = dynamic_cast<GPU::OGLRenderer*>(renderer_.get());
    if (gl == nullptr) {
        return;
    }
    GPU::Texture2D* shell = nullptr;
    if (gl->CreateOGLTexture2DShell(hostTexture_, name, kHostTextureTarget, &shell) < 0 || shell == nullptr) {
        return;
    }
    // The cache entry changes only after the shell exists, so a failed creation leaves the earlier
    // entry and the surface's current picture untouched.
    kept.name = name;
    kept.width = texture->width;
    kept.height = texture->height;
    kept.texture.reset(shell, false);
    surface.SetSamplingTexture(shell);
}

// Groups go first, and each one detaches and destroys its own outputs. The loop over outputs_ then
// repeats Destroy on them, which finds no parent left and does no harm. The destructor can run all
// this again on empty containers.
void GraphData::Destroy()
{
    renderZones_.clear();
    hostShells_.clear();
    for (auto& [id, group] : groups_) {
        group->Destroy();
    }
    groups_.clear();
    for (auto& [id, output] : outputs_) {
        output->Destroy();
    }
    outputs_.clear();
    blackTexture_.reset();
    identityQuad_.reset();
    displaySettings_.reset();
    layout_.reset();
}

GraphOutputGroupData::GraphOutputGroupData(const GraphDataInitParams& params, GraphData& root, QoxOutputGroup& group)
    : GraphDataObject(params), id_(group.GetId()), group_(&group), root_(&root)
{
}

GraphOutputGroupData::~GraphOutputGroupData() { GraphOutputGroupData::Destroy(); }

// If the id is already present, emplace changes nothing and the output registered first stays.
void GraphOutputGroupData::AddOutput(GraphOutputData& output)
{
    outputs_.emplace(output.GetId(), &output);
}

// Removes the entry only if it holds this very object, so a different output registered under the
// same id is left alone.
void GraphOutputGroupData::RemoveOutput(GraphOutputData& output)
{
    auto found = outputs_.find(output.GetId());
    if (found == outputs_.end() || found->second.get() != &output) {
        return;
    }
    // The map may own the last reference, so this copy keeps the output alive until SetParent has
    // returned.
    const boost::intrusive_ptr<GraphOutputData> held = found->second;
    outputs_.erase(found);
    held->SetParent(nullptr);
}

void GraphOutputGroupData::SyncWithModel()
{
    SyncGroupDimensionsWithModel();
    syncVirtualScreens();
    syncOutputs();
}

void GraphOutputGroupData::SyncGroupDimensionsWithModel()
{
    if (!group_) {
        return;
    }
    const Zel::Vector2D<int> size = group_->GetGroupResolutionWithOverlap();
    inverseResolution_[0] = 1.0f / static_cast<float>(size.x);
    inverseResolution_[1] = 1.0f / static_cast<float>(size.y);
    resolution_[0] = static_cast<float>(size.x);
    resolution_[1] = static_cast<float>(size.y);
    // With an empty size or no renderer, any existing target is kept.
    if (size.x < 1 || size.y < 1 || !renderer_) {
        return;
    }
    // Recreating the target only on a change of size makes repeated syncs cheap and lets users of
    // the target keep it. Going from 1920 x 1080 to 1920 x 1200 replaces it, and the multisampled
    // target is then regenerated to follow.
    if (renderTarget_ && renderTarget_->GetDesc().width == static_cast<uint32_t>(size.x) &&
        renderTarget_->GetDesc().height == static_cast<uint32_t>(size.y)) {
        return;
    }
    renderTarget_.reset();
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.width = static_cast<uint32_t>(size.x);
    desc.height = static_cast<uint32_t>(size.y);
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM_SRGB;
    GPU::RenderTarget2D* target = nullptr;
    if (renderer_->CreateRenderTarget(desc, &target) < 0 || target == nullptr) {
        ZEL_LOG_INFO("GraphOutputGroupData: Failed to create rendertarget of size %d x %d", size.x, size.y);
    } else {
        renderTarget_ = boost::intrusive_ptr<GPU::RenderTarget2D>(target, false);
    }
    RegenMultiSampledData();
}

// Takes its size from the render target, so that one must exist first. The old multisampled target
// is dropped before the setting is checked, which means that turning multisampling off also frees
// it.
void GraphOutputGroupData::RegenMultiSampledData()
{
    if (!renderTarget_) {
        return;
    }
    multisampledTarget_.reset();
    if (!root_ || !root_->IsMultiSampled()) {
        return;
    }
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.width = renderTarget_->GetDesc().width;
    desc.height = renderTarget_->GetDesc().height;
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
    desc.multisampled = 1;
    GPU::RenderTarget2D* target = nullptr;
    if (renderer_->CreateRenderTarget(desc, &target) < 0 || target == nullptr) {
        ZEL_LOG_INFO("GraphOutputGroupData: Failed to create MS rendertarget of size %d x %d",
                     static_cast<int>(desc.width), static_cast<int>(desc.height));
        return;
    }
    multisampledTarget_ = boost::intrusive_ptr<GPU::RenderTarget2D>(target, false);
}

// Surfaces are matched by id like groups, and the drawing order comes last because it looks its
// entries up in surfaces_.
void GraphOutputGroupData::syncVirtualScreens()
{
    const size_t before = surfaces_.size();
    for (auto& [id, surface] : surfaces_) {
        surface->SetSeen(false);
    }
    size_t counted = 0;
    for (const auto& [id, output] : group_->GetVirtualScreenOutputs()) {
        auto found = surfaces_.find(id);
        if (found != surfaces_.end()) {
            found->second->SetSeen(true);
            ++counted;
        } else {
            surfaces_[id] = MakeGraphData<GraphVirtualScreenData>(InitParams(), *root_, *this, *output);
        }
    }
    // Counts only surfaces that existed before and are still in the model, so equality means that
    // none has gone. With 3 before, 2 kept and 1 new, counted is 2 and the sweep runs even though
    // the map again holds 3.
    if (counted != before) {
        for (auto it = surfaces_.begin(); it != surfaces_.end();) {
            if (it->second->IsSeen()) {
                ++it;
                continue;
            }
            it->second->Destroy();
            it = surfaces_.erase(it);
        }
    }
    for (auto& [id, surface] : surfaces_) {
        surface->SyncVirtualScreen();
    }
    syncVirtualScreenOutputsZOrder(false);
}

// Makes slot i of zOrdered_ match entry i of the model's drawing order, replacing only slots whose
// id differs. When A, B, C becomes A, C, B, slot 0 stays and slots 1 and 2 are looked up again. An
// entry that is null or has no surface leaves an empty slot, so readers must check for it.
void GraphOutputGroupData::syncVirtualScreenOutputsZOrder(bool reset)
{
    const std::vector<QoxVirtualScreenOutput*>& order = group_->GetDrawingOrder();
    if (reset || order.size() < zOrdered_.size()) {
        zOrdered_.clear();
    }
    zOrdered_.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Qoxuid id = order[i] != nullptr ? order[i]->GetId() : Qoxuid();
        if (zOrdered_[i] && zOrdered_[i]->GetId() == id) {
            continue;
        }
        zOrdered_[i].reset();
        auto found = id.IsValid() ? surfaces_.find(id) : surfaces_.end();
        if (found != surfaces_.end()) {
            zOrdered_[i] = found->second;
        }
    }
}

void GraphOutputGroupData::syncOutputs()
{
    for (auto& [id, output] : outputs_) {
        output->SyncWithModel();
    }
}

void GraphOutputGroupData::destroyVirtualScreens()
{
    ZEL_LOG_INFO("Destroy Virtual screen :  %zu vsOutputDataZordered,  vsOutputDatas : %zu ,", zOrdered_.size(),
                 surfaces_.size());
    zOrdered_.clear();
    for (auto& [id, surface] : surfaces_) {
        surface->Destroy();
    }
    surfaces_.clear();
}

void GraphOutputGroupData::Destroy()
{
    // Both pointers are empty only after an earlier Destroy, so the destructor's call stops here.
    if (!group_ && !root_) {
        return;
    }
    destroyVirtualScreens();
    // Each output leaves the map through RemoveOutput.
    const std::map<Qoxuid, boost::intrusive_ptr<GraphOutputData>> outputs = outputs_;
    // Walks the copy because SetParent(nullptr) erases the output from outputs_, which would
    // invalidate an iterator into it. The copy also keeps each output alive through its Destroy.
    for (const auto& [id, output] : outputs) {
        output->SetParent(nullptr);
        output->Destroy();
    }
    outputs_.clear();
    id_ = Qoxuid(0);
    group_.reset();
    root_.reset();
    renderTarget_.reset();
    multisampledTarget_.reset();
}

GraphOutputData::GraphOutputData(const GraphDataInitParams& params, QoxOutput& output, GraphData* root,
                                 GraphOutputGroupData& parent, GPU::DisplaySettingsOutputPtr display,
                                 GPU::GPUAdapterOutput* adapterOutput, int32_t adapterIndex, int32_t outputIndex)
    : GraphDataObject(params), id_(output.GetId()), display_(std::move(display)), adapterOutput_(adapterOutput),
      adapterIndex_(adapterIndex), outputIndex_(outputIndex), output_(&output), root_(root)
{
    // Registers the output with its group under its id, so id_ has to be set before this call, as
    // the initializer list does.
    SetParent(&parent);
    for (QoxSpanElement* span : output.GetSpanElements()) {
        spans_.push_back(MakeGraphData<GraphSEGCData>(InitParams(), *root_, this, span));
    }
}

GraphOutputData::~GraphOutputData() { GraphOutputData::Destroy(); }

void GraphOutputData::SetParent(GraphOutputGroupData* parent)
{
    // The old parent is moved out before RemoveOutput is called, because that calls back into
    // SetParent(nullptr). On a plain detach the nested call then finds no parent and the recursion
    // ends. The local pointer also keeps the old group alive meanwhile.
    const boost::intrusive_ptr<GraphOutputGroupData> old = std::move(parent_);
    parent_ = parent;
    if (old && old.get() != parent) {
        old->RemoveOutput(*this);
    }
    if (parent != nullptr) {
        parent->AddOutput(*this);
    }
}

void GraphOutputData::SyncWithModel()
{
    for (auto& span : spans_) {
        span->SyncWithModel();
    }
}

Zel::Vector2D<int> GraphOutputData::GetSpanResolution() const
{
    return output_ != nullptr ? output_->GetSpanResolution() : Zel::Vector2D<int>{};
}

void GraphOutputData::Destroy()
{
    // Detaching has to come before the id is reset, since RemoveOutput finds the entry by that id.
    if (parent_) {
        SetParent(nullptr);
    }
    display_.reset();
    id_ = Qoxuid(0);
}
