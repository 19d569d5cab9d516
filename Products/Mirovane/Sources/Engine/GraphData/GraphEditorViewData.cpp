/*
 * Keeps the state behind three editor views of the engine and updates it from model syncs and
 * thread messages. A message first goes to dispatchCommon, which takes output-size updates, and
 * then to the view's own cases. Most changes of size, zoom or pixel dimensions end in
 * recalcEditorArea, which rebuilds the projection, the size of one pixel, the render targets and
 * last the selection meshes, because the meshes are measured in that pixel size. Derived views
 * look up groups and surfaces by id and hold them by counted pointer. Meshes are created on first
 * use and refilled afterwards.
 */
#include "Engine/GraphData/GraphEditorViewData.h"

#include <algorithm>

#include <cmath>

#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphSEGCData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/ThreadMessageQueue.h"
#include "Log/ZelLog.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxSamplingEditor.h"

// The root is kept as a plain pointer, so it must outlive the view. A null displayOutput is
// accepted: the size then reads 0 x 0 until an output update supplies one.
GraphEditorViewData::GraphEditorViewData(const GraphDataInitParams& params, GraphData& root, uint32_t editorId,
                                         GPU::DisplaySettingsOutputPtr displayOutput, ETHM_CATEGORY category)
    : GraphDataObject(params), root_(&root), editorId_(editorId), category_(category),
      displayOutput_(std::move(displayOutput))
{
}

GPU::DisplaySettingsOutputPtr GraphEditorViewData::ViewOf(const GPU::DisplaySettingsPtr& settings,
                                                          const QoxEditor* editor)
{
    if (!settings || !editor || !editor->GetView())
        return nullptr;
    return settings->GetDisplaySettingsOutputWithSameUniqueId(*editor->GetView());
}

// The qualified call reaches this class's Destroy only, since derived parts are already gone when
// a base destructor runs. Members of derived views are released by their own destructors.
GraphEditorViewData::~GraphEditorViewData() { GraphEditorViewData::Destroy(); }

void GraphEditorViewData::Destroy()
{
    displayOutput_.reset();
    multiSampledTarget_.reset();
    resolveTarget_.reset();
}

// Registers under the view's own category. Destroy does not undo this; UnregisterToMessageQueue
// does.
void GraphEditorViewData::RegisterToMessageQueue(ThreadMessageQueue& queue)
{
    queue.AddMessageDispatcher(category_, *this);
}

void GraphEditorViewData::UnregisterToMessageQueue(ThreadMessageQueue& queue) { queue.RemoveMessageDispatcher(*this); }

Zel::Vector2D<float> GraphEditorViewData::GetViewSize() const
{
    if (!displayOutput_)
        return {0.0f, 0.0f};
    return {static_cast<float>(displayOutput_->width_), static_cast<float>(displayOutput_->height_)};
}

bool GraphEditorViewData::ProcessFrame(double, double elapsed)
{
    // Trigger advances a running animation by the elapsed time. When nothing moved, the projection
    // still fits and is left as it is.
    if (!converter_.Trigger(static_cast<float>(elapsed)))
        return false;
    rebuildProjection();
    return true;
}

// Builds an orthographic matrix that maps the converter's view rectangle to -1..1 on both axes.
// The rectangle must have width and height, as both are divisors here.
void GraphEditorViewData::rebuildProjection()
{
    const auto& v = converter_.GetViewRectangle();
    projection_ = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With left 0 and right 1 the scale is 2 and the offset in element 12 is -1, so x = 0 lands on
    // -1, 0.5 on 0 and 1 on 1.
    projection_[0] = 2.0f / (v.right - v.left);
    projection_[5] = 2.0f / (v.top - v.bottom);
    projection_[10] = 1.0f;
    projection_[12] = -(v.right + v.left) / (v.right - v.left);
    projection_[13] = -(v.top + v.bottom) / (v.top - v.bottom);
    projection_[14] = 0.0f;
    projection_[15] = 1.0f;
}

// Brings what depends on the view size, zoom or pixel dimensions up to date. The order matters:
// the converter needs the size before it gives a rectangle, and the meshes need onePixel_.
void GraphEditorViewData::recalcEditorArea()
{
    if (!displayOutput_)
        return;
    const Zel::Vector2D<float> view = GetViewSize();
    converter_.SetEditorSpaceDimensions(view);
    rebuildProjection();
    const auto& v = converter_.GetViewRectangle();
    // A rectangle 1 unit wide on a view of 800 pixels gives 0.00125 units per pixel. The clamp to
    // 1 keeps a view of no size from dividing by zero. The y value is signed: it is negative when
    // bottom is the larger number.
    onePixel_ = {(v.right - v.left) / std::max(view.x, 1.0f), (v.top - v.bottom) / std::max(view.y, 1.0f)};
    if (root_->options.multiSampled) {
        // The same clamp to 1 as in RegenMultiSampledData is used, otherwise a view of width 0
        // would never match its 1-pixel target and would be regenerated on each call. A missing
        // target counts as a difference, so a failed creation is tried again next time.
        const bool sizeDiffers = !multiSampledTarget_ ||
                                 multiSampledTarget_->GetDesc().width != uint32_t(std::max(view.x, 1.0f)) ||
                                 multiSampledTarget_->GetDesc().height != uint32_t(std::max(view.y, 1.0f));
        if (sizeDiffers)
            RegenMultiSampledData();
    } else {
        multiSampledTarget_.reset();
        resolveTarget_.reset();
    }
    if (category_ != ETHM_CATEGORY_GEOMCORRECTION)
        rebuildSelectionMeshes();
}

namespace {

// The slot's line mesh, made once with the capacity; null when it cannot be.
AweSome::MeshLineSimple* lines(const GPU::RendererPtr& renderer, std::unique_ptr<AweSome::MeshLineSimple>& slot,
                               uint32_t capacity)
{
    // The capacity counts only when the mesh is first made; later calls return the existing mesh
    // whatever they pass. Each slot therefore needs its largest line count from the start.
    if (!slot) {
        slot = std::make_unique<AweSome::MeshLineSimple>();
        // A failed Create empties the slot again, so callers see null and the next call makes a
        // fresh attempt.
        if (slot->Create(renderer, capacity) < 0)
            slot.reset();
    }
    return slot.get();
}

// Works like lines() for sprite meshes: made on first use with the given count, kept afterwards,
// null when creation fails.
AweSome::MeshSprites* sprites(const GPU::RendererPtr& renderer, std::unique_ptr<AweSome::MeshSprites>& slot,
                              uint64_t count)
{
    if (!slot) {
        slot = std::make_unique<AweSome::MeshSprites>();
        if (slot->Create(renderer, count, true) < 0)
            slot.reset();
    }
    return slot.get();
}

using V3 = Zel::Vector3D<float>;

// The corners must run round the outline in order; the modulo joins the last to the first, giving
// edges 0-1, 1-2, 2-3 and 3-0. This takes four lines of the mesh's capacity.
void addRectangle(AweSome::MeshLineSimple& mesh, const std::array<V3, 4>& corners)
{
    for (size_t i = 0; i < 4; ++i)
        mesh.AddLine(corners[i], corners[(i + 1) % 4]);
}

// Writes one white sprite centred on the point by giving two opposite corners. h is half the size,
// so the p * 8 passed by the callers makes a handle 16 view pixels wide at any zoom.
void sprite(AweSome::MeshSprites& mesh, uint64_t index, V3 point, Zel::Vector2D<float> h,
            const GraphData::AtlasEntry& e)
{
    mesh.SetSprite(index, {point.x + h.x, point.y + h.y, 0, 1, 1, 1, 1, e.u0, e.v0},
                   {point.x - h.x, point.y - h.y, 0, 1, 1, 1, 1, e.u1, e.v1});
}

} // namespace

// Recreates the multisampled target and its single-sampled partner at the current view size. It
// ends with both or with neither, so a caller never finds a multisampled target without something
// to resolve into.
void GraphEditorViewData::RegenMultiSampledData()
{
    if (!root_->options.multiSampled || !renderer_ || !displayOutput_) {
        multiSampledTarget_.reset();
        resolveTarget_.reset();
        return;
    }
    const Zel::Vector2D<float> view = GetViewSize();
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.width = uint32_t(std::max(view.x, 1.0f));
    desc.height = uint32_t(std::max(view.y, 1.0f));
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
    desc.multisampled = 1;
    // The old target is let go before the new one is requested, so this view does not hold two of
    // them at once.
    multiSampledTarget_.reset();
    GPU::RenderTarget2D* target = nullptr;
    bool failed = renderer_->CreateRenderTarget(desc, &target) < 0 || !target;
    if (!failed) {
        // Passing false adopts the reference that CreateRenderTarget handed out; adding another
        // would keep the target from ever being freed.
        multiSampledTarget_.reset(target, false);
        desc.multisampled = 0;
        resolveTarget_.reset();
        // Cleared so that the check after the second creation cannot mistake the first target for
        // a new one.
        target = nullptr;
        failed = renderer_->CreateRenderTarget(desc, &target) < 0 || !target;
        if (!failed)
            resolveTarget_.reset(target, false);
    }
    if (failed) {
        if (category_ == ETHM_CATEGORY_GEOMCORRECTION)
            ZEL_LOG_INFO("GraphGeomCorrectionEditorData: Failed to create rendertarget of size %d x %d",
                         int(desc.width), int(desc.height));
        else
            ZEL_LOG_INFO("GraphOutputEditorData: Failed to create rendertarget of size %d x %d", int(desc.width),
                         int(desc.height));
        // Covers a failure of the second creation too, where the multisampled target already
        // exists and has to go.
        multiSampledTarget_.reset();
        resolveTarget_.reset();
    }
}

// Stores new zoom and pan settings and tells whether the groups' editor aids must be rebuilt. A
// zoom change always asks for it; a change of scaleX or scaleY does so except in the output
// editor.
bool GraphEditorViewData::applyEditorSpace(const QoxEditorSpaceSettings& settings)
{
    const QoxEditorSpaceSettings& now = converter_.GetEditorSpaceSettings();
    // Both comparisons come before the settings are stored, because now may refer to the
    // converter's own copy and would then compare equal.
    const bool zoomChanged = settings.zoom != now.zoom;
    const bool extentChanged = settings.scaleX != now.scaleX || settings.scaleY != now.scaleY;
    converter_.SetEditorSpaceSettings(settings, root_->options.animations);
    recalcEditorArea();
    return zoomChanged || (extentChanged && category_ != ETHM_CATEGORY_OUTPUTEDITOR);
}

// Takes the output update and nothing else. A false result leaves the message to the derived view,
// which therefore calls this first.
bool GraphEditorViewData::dispatchCommon(ThreadMessage* message)
{
    if (message->GetCategory() != ETHM_CATEGORY_GENERAL || message->GetType() != ETHM_GENERAL_OUTPUTUPDATE)
        return false;
    auto* update = static_cast<ThreadMessage_General_OutputUpdate*>(message);
    if (update->displaySettings) {
        // The first update is cloned whole when the view has no output yet. Later ones change only
        // width and height, so the other settings stay as they were.
        if (!displayOutput_)
            displayOutput_ = update->displaySettings->clone();
        int width = update->displaySettings->width_;
        int height = update->displaySettings->height_;
        // One bad dimension replaces both: 1920 x 0 becomes 1 x 1, not 1920 x 1.
        if (width <= 0 || height <= 0)
            width = height = 1;
        displayOutput_->width_ = width;
        displayOutput_->height_ = height;
    }
    recalcEditorArea();
    return true;
}

GraphOutputEditorData::GraphOutputEditorData(const GraphDataInitParams& params, GraphData& root,
                                             QoxOutputEditor* editor, GPU::DisplaySettingsOutputPtr display)
    : GraphEditorViewData(params, root, kEditorViewOutput, std::move(display), ETHM_CATEGORY_OUTPUTEDITOR),
      editor_(editor)
{
}

// Loads group, zoom, band and box from the model's editor. Band and box come after
// recalcEditorArea because their line widths and handle sizes are taken from onePixel_.
void GraphOutputEditorData::SyncWithModel()
{
    if (!editor_)
        return;
    QoxOutputGroup* current = editor_->GetCurrentOutputGroup();
    group_ = current ? root_->GetGroup(current->GetId()) : nullptr;
    // The settings are applied without animation, so the view starts where the model has it
    // instead of gliding there.
    converter_.SetEditorSpaceSettings(editor_->GetEditorSpaceSettings(), false);
    if (group_)
        converter_.SetPixelSpaceDimensions(group_->GetSize());
    recalcEditorArea();
    setRubberBand(editor_->GetRubberBand());
    setSelectionAABB(editor_->GetSelectionAABB());
}

void GraphOutputEditorData::Destroy()
{
    group_.reset();
    bandOutline_.reset();
    bandOutputOutline_.reset();
    bandFill_.reset();
    boxOutline_.reset();
    boxHandles_.reset();
    GraphEditorViewData::Destroy();
}

// Selecting the group that is already current still notifies it. An invalid or unknown id leaves
// no current group.
void GraphOutputEditorData::setCurrentOutputGroup(Qoxuid id)
{
    if (group_ && group_->GetId() == id) {
        group_->OutputGroupSelected();
        return;
    }
    group_.reset();
    if (!id.IsValid())
        return;
    group_ = root_->GetGroup(id);
    if (group_)
        group_->OutputGroupSelected();
}

// The band is stored even when inactive, so GetRubberBand reports the end of a drag; the meshes
// then keep their last shape.
void GraphOutputEditorData::setRubberBand(const SRubberBand& band)
{
    rubberBand_ = band;
    if (!band.active || !renderer_)
        return;
    const Zel::Vector2D<float> p = onePixel_;
    // The band's kind travels in its spare value: 0 selects, others zoom.
    const Zel::Vector4D<float> colour = static_cast<int>(band.spareValue) == 0
                                            ? Zel::Vector4D<float>{0.356827f, 0.46666f, 0.576471f, 1.0f}
                                            : Zel::Vector4D<float>{0.917647f, 0.917647f, 0.917647f, 1.0f};
    const Zel::Vector2D<float> c = band.centre;
    const Zel::Vector2D<float> h = band.halfSize;
    const std::array<V3, 4> corners = {V3{c.x - h.x, c.y - h.y, 0}, V3{c.x + h.x, c.y - h.y, 0},
                                       V3{c.x + h.x, c.y + h.y, 0}, V3{c.x - h.x, c.y + h.y, 0}};
    AweSome::MeshLineSimple* outline = lines(renderer_, bandOutline_, 4);
    AweSome::MeshLineSimple* output = lines(renderer_, bandOutputOutline_, 4);
    AweSome::MeshSprites* fill = sprites(renderer_, bandFill_, 1);
    // The three meshes are refilled together or not at all, so a failed creation cannot leave one
    // showing a newer band than the others.
    if (!outline || !output || !fill)
        return;
    // A quarter pixel to each side makes this outline half a view pixel wide.
    outline->halfWidth = {p.x / 4, p.y / 4, p.x / 4};
    outline->color = colour;
    outline->BeginLineDrawing();
    addRectangle(*outline, corners);
    outline->EndLineDrawing();
    // The second outline is measured in the group's pixels instead of the view's. Without a group
    // no new width is set.
    if (group_) {
        const Zel::Vector2D<float> g = group_->GetInverseSize();
        output->halfWidth = {g.x / 2, g.y / 2, g.x / 2};
    }
    output->color = colour;
    output->BeginLineDrawing();
    addRectangle(*output, corners);
    output->EndLineDrawing();
    // The fill uses the band's colour at an opacity of 0.2, so the content below stays visible.
    fill->SetSprite(0, {c.x + h.x, c.y + h.y, 0, colour.x, colour.y, colour.z, 0.2f, 0, 0},
                    {c.x - h.x, c.y - h.y, 0, colour.x, colour.y, colour.z, 0.2f, 0, 0});
    fill->UpdateSpriteData();
}

void GraphOutputEditorData::setSelectionAABB(const SRubberBand& box)
{
    selectionBox_ = box;
    rebuildSelectionBox();
}

// Rebuilds outline, up tick and nine handles from the stored box. It runs for a new box and again
// from recalcEditorArea, because a zoom or resize changes how many units a pixel covers.
void GraphOutputEditorData::rebuildSelectionBox()
{
    const SRubberBand& box = selectionBox_;
    if (!box.active || !renderer_)
        return;
    const Zel::Vector2D<float> p = onePixel_;
    // Ratio of a pixel's height to its width in identity units. The fallback of 1 covers the time
    // before onePixel_ is first computed.
    const float f = p.x != 0.0f ? p.y / p.x : 1.0f;
    const float t = box.angle;
    // Rotates a point about the pivot in pixel proportions, so the box keeps right angles on
    // screen. With a pixel of 0.001 x 0.002, f is 2: a point 0.1 to the right, turned by 90
    // degrees, ends 0.2 along y. Both distances are 100 pixels.
    auto turn = [&](float X, float Y) {
        const float u = X - box.pivot.x;
        const float w = (Y - box.pivot.y) / f;
        return V3{u * std::cos(t) - w * std::sin(t) + box.pivot.x, (w * std::cos(t) + u * std::sin(t)) * f + box.pivot.y,
                  0.0f};
    };
    const Zel::Vector2D<float> m = box.centre;
    const Zel::Vector2D<float> h = box.halfSize;
    const std::array<V3, 4> corners = {turn(m.x - h.x, m.y - h.y), turn(m.x + h.x, m.y - h.y),
                                       turn(m.x + h.x, m.y + h.y), turn(m.x - h.x, m.y + h.y)};
    // Five lines: the four edges and the up tick. The nine sprites are four corners, four edge
    // middles and the tick's end.
    AweSome::MeshLineSimple* outline = lines(renderer_, boxOutline_, 5);
    AweSome::MeshSprites* handles = sprites(renderer_, boxHandles_, 9);
    if (!outline || !handles)
        return;
    outline->halfWidth = {p.x / 2, p.y / 2, p.x / 2};
    outline->color = {0.156863f, 0.501961f, 0.843137f, 0.7f};
    outline->BeginLineDrawing();
    addRectangle(*outline, corners);
    // The up tick stands on the top edge, square on the group's pixels; an
    // edge of no length (or no group) has none.
    V3 tickStart{0, 0, 0}, tickEnd{0, 0, 0};
    if (group_) {
        const Zel::Vector2D<float> gp = group_->GetInverseSize();
        const float g = gp.x != 0.0f ? gp.y / gp.x : 1.0f;
        tickStart = {(corners[2].x + corners[3].x) / 2, (corners[2].y + corners[3].y) / 2, 0};
        // If the edge turns out to have no length, the end stays here and handle 8 sits on the
        // edge's middle.
        tickEnd = tickStart;
        const float dx = corners[3].x - corners[2].x;
        const float dy = corners[3].y - corners[2].y;
        // The normal is taken in pixel proportions and scaled back by p, which makes the tick 15
        // view pixels long. For an unrotated box with dx = -0.5, dy = 0 and g = 1, the normal is
        // (0, 0.5), so the end lies 15 * p.y from the start along y.
        const float nx = dy;
        const float ny = -dx * g;
        const float len = std::sqrt(nx * nx + ny * ny);
        if (len > 0.0f && std::isfinite(len)) {
            tickEnd = {tickStart.x + 15 * p.x * nx / len, tickStart.y + 15 * p.y * ny / len, 0};
            outline->AddLine(tickStart, tickEnd);
        }
    }
    outline->EndLineDrawing();
    const auto& atlas = GraphData::kHandleAtlas;
    // Handle ids run round the box: corner k has id 2k, the middle of the edge after it 2k + 1,
    // and the tick's end 8. Atlas entries come in pairs, plain then selected, so with spareId 4
    // corner 2 takes entry 1 and the others stay plain. An id outside 0 to 8 highlights nothing.
    const int selected = box.spareId;
    auto corner = [&](uint64_t index, V3 point) { sprite(*handles, index, point, p * 8.0f, atlas[int(index) == selected ? 1 : 0]); };
    auto middle = [&](uint64_t index, V3 a, V3 b) {
        sprite(*handles, index, {(a.x + b.x) / 2, (a.y + b.y) / 2, 0}, p * 8.0f, atlas[int(index) == selected ? 3 : 2]);
    };
    corner(0, corners[0]);
    corner(2, corners[1]);
    corner(4, corners[2]);
    corner(6, corners[3]);
    middle(3, corners[1], corners[2]);
    middle(5, corners[2], corners[3]);
    middle(7, corners[3], corners[0]);
    middle(1, corners[0], corners[1]);
    sprite(*handles, 8, tickEnd, p * 8.0f, atlas[selected == 8 ? 5 : 4]);
    handles->UpdateSpriteData();
}

void GraphOutputEditorData::DispatchMessage(ThreadMessage* message)
{
    if (dispatchCommon(message))
        return;
    if (message->GetCategory() == ETHM_CATEGORY_GENERAL) {
        switch (message->GetType()) {
        case ETHM_GENERAL_RUBBERBAND:
            setRubberBand(static_cast<ThreadMessage_General_RubberBand*>(message)->rubberBand);
            break;
        case ETHM_GENERAL_SELECTIONBOX:
            setSelectionAABB(static_cast<ThreadMessage_General_RubberBand*>(message)->rubberBand);
            break;
        case ETHM_GENERAL_EDITORSPACE:
            // The |= keeps a change reported by an earlier message until the root has cleared the
            // flag.
            viewChanged |= applyEditorSpace(static_cast<ThreadMessage_General_EditorSpace*>(message)->settings);
            break;
        default:
            break;
        }
        return;
    }
    if (message->GetCategory() == ETHM_CATEGORY_OUTPUTEDITOR) {
        // Messages of this category are read as a group selection whatever their type. The pixel
        // dimensions and the view area are updated before the group is told to resize.
        setCurrentOutputGroup(static_cast<ThreadMessage_OutputEditor_General*>(message)->groupId);
        if (group_)
            converter_.SetPixelSpaceDimensions(group_->GetSize());
        recalcEditorArea();
        if (group_)
            group_->OutputEditorResize();
    }
}

GraphSamplingEditorData::GraphSamplingEditorData(const GraphDataInitParams& params, GraphData& root,
                                                 QoxSamplingEditor* editor, GPU::DisplaySettingsOutputPtr display)
    : GraphEditorViewData(params, root, kEditorViewSampling, std::move(display), ETHM_CATEGORY_SAMPLINGEDITOR),
      editor_(editor)
{
}

// Loads the view from the model's editor. The canvas size is cut to whole pixels and set before
// the selection sync, which passes it on to the converter.
void GraphSamplingEditorData::SyncWithModel()
{
    if (!editor_)
        return;
    converter_.SetEditorSpaceSettings(editor_->GetEditorSpaceSettings(), false);
    const Zel::Vector2D<float> pixels = editor_->GetPixelDimensions();
    canvasPixels_ = {static_cast<int>(pixels.x), static_cast<int>(pixels.y)};
    SyncSelectionWithModel();
    setSelectionAABB(editor_->GetSelectionAABB());
}

void GraphSamplingEditorData::SyncSelectionWithModel()
{
    if (!editor_)
        return;
    setCurrentSamplingVirtualScreen(editor_->GetCurrentVirtualScreenSamplingGroupId(),
                                    editor_->GetCurrentVirtualScreenSamplingId(),
                                    editor_->GetCurrentVirtualScreenOutputId());
    // Needed when no screen is selected: setCurrentSamplingVirtualScreen then returns early and
    // would leave the old pixel dimensions in place.
    updateSamplingPixelDimensions();
}

void GraphSamplingEditorData::Destroy()
{
    group_.reset();
    boxOutline_.reset();
    boxHandles_.reset();
    sampling_.reset();
    previousSampling_.reset();
    output_.reset();
    GraphEditorViewData::Destroy();
}

// Switches the current screen and remembers the one before it. Without a valid group and sampling
// id the whole selection is cleared, the previous screen included; an invalid output id only
// leaves output_ empty. Selecting the same screen twice makes previous and current the same.
void GraphSamplingEditorData::setCurrentSamplingVirtualScreen(Qoxuid groupId, Qoxuid samplingId, Qoxuid outputId)
{
    previousSampling_ = sampling_;
    if (!groupId.IsValid() || !samplingId.IsValid()) {
        group_.reset();
        sampling_.reset();
        previousSampling_.reset();
        output_.reset();
        return;
    }
    group_ = root_->GetGroup(groupId);
    sampling_ = group_ ? group_->getVirtualScreenSampling(samplingId) : nullptr;
    output_ = group_ && outputId.IsValid() ? group_->getVirtualScreenOutput(outputId) : nullptr;
    cropPixels_ = group_ ? group_->GetCanvasSize() : Zel::Vector2D<float>{1.0f, 1.0f};
    updateSamplingPixelDimensions();
}

// Feeds the converter the group's canvas size in crop mode and the full canvas size otherwise.
// Equal dimensions end here, which spares a rebuild of projection and meshes.
void GraphSamplingEditorData::updateSamplingPixelDimensions()
{
    const Zel::Vector2D<float> pixels =
        root_->options.cropMode ? cropPixels_
                                : Zel::Vector2D<float>{static_cast<float>(canvasPixels_.x), static_cast<float>(canvasPixels_.y)};
    if (pixels == converter_.GetPixelSpaceDimensions())
        return;
    converter_.SetPixelSpaceDimensions(pixels);
    recalcEditorArea();
}

// Builds an upright box with eight handles; the box's angle is not used. If surfaces are selected,
// their common bounds replace the centre and half size that came in, otherwise the given box is
// drawn.
void GraphSamplingEditorData::setSelectionAABB(const SRubberBand& box)
{
    selectionBox_ = box;
    if (!box.active || !renderer_)
        return;
    // The box drawn surrounds the surfaces selected in the output view.
    Zel::Vector2D<float> low{0, 0}, high{0, 0};
    bool any = false;
    for (const auto& [groupId, group] : root_->GetGroups()) {
        for (const auto& [id, surface] : group->GetOutputSurfaces()) {
            if (!surface->IsSelected())
                continue;
            const Zel::Vector2D<float> c = surface->GetBoxCentre();
            const Zel::Vector2D<float> h = surface->GetBoxHalfSize();
            // The first selected surface sets the bounds and later ones widen them, so the zeros
            // above never count as a point. Surfaces spanning 0 to 0.5 and 0.625 to 0.875 give 0
            // to 0.875, hence centre and half size 0.4375.
            low = any ? Zel::Vector2D<float>{std::min(low.x, c.x - h.x), std::min(low.y, c.y - h.y)} : c - h;
            high = any ? Zel::Vector2D<float>{std::max(high.x, c.x + h.x), std::max(high.y, c.y + h.y)} : c + h;
            any = true;
        }
    }
    if (any) {
        selectionBox_.centre = {(low.x + high.x) / 2, (low.y + high.y) / 2};
        selectionBox_.halfSize = {(high.x - low.x) / 2, (high.y - low.y) / 2};
    }
    const Zel::Vector2D<float> p = onePixel_;
    const Zel::Vector2D<float> c = selectionBox_.centre;
    const Zel::Vector2D<float> h = selectionBox_.halfSize;
    const std::array<V3, 4> corners = {V3{c.x - h.x, c.y - h.y, 0}, V3{c.x + h.x, c.y - h.y, 0},
                                       V3{c.x + h.x, c.y + h.y, 0}, V3{c.x - h.x, c.y + h.y, 0}};
    AweSome::MeshLineSimple* outline = lines(renderer_, boxOutline_, 4);
    AweSome::MeshSprites* handles = sprites(renderer_, boxHandles_, 8);
    if (!outline || !handles)
        return;
    outline->halfWidth = {p.x / 2, p.y / 2, p.x / 2};
    outline->color = {0.156863f, 0.501961f, 0.843137f, 0.7f};
    outline->BeginLineDrawing();
    addRectangle(*outline, corners);
    outline->EndLineDrawing();
    const GraphData::AtlasEntry whole{0.0f, 0.0f, 0.5f, 0.5f};
    for (uint64_t i = 0; i < 4; ++i) {
        // Ids differ from the output view: corners are 0 to 3 and edge middles 4 to 7. Each handle
        // uses the same image, as no selected one is marked here.
        sprite(*handles, i, corners[i], p * 8.0f, whole);
        const V3& a = corners[i];
        const V3& b = corners[(i + 1) % 4];
        sprite(*handles, 4 + i, {(a.x + b.x) / 2, (a.y + b.y) / 2, 0}, p * 8.0f, whole);
    }
    handles->UpdateSpriteData();
}

void GraphSamplingEditorData::SamplingEditorModeChange()
{
    updateSamplingPixelDimensions();
    // Called again on purpose of the mode change: updateSamplingPixelDimensions skips its own
    // recalculation when the dimensions stay equal.
    recalcEditorArea();
}

void GraphSamplingEditorData::DispatchMessage(ThreadMessage* message)
{
    if (dispatchCommon(message))
        return;
    switch (message->GetCategory()) {
    case ETHM_CATEGORY_GENERAL:
        // Both message types end in the selection box, since this view keeps no separate rubber
        // band.
        if (message->GetType() == ETHM_GENERAL_SELECTIONBOX || message->GetType() == ETHM_GENERAL_RUBBERBAND)
            setSelectionAABB(static_cast<ThreadMessage_General_RubberBand*>(message)->rubberBand);
        else if (message->GetType() == ETHM_GENERAL_EDITORSPACE)
            viewChanged |= applyEditorSpace(static_cast<ThreadMessage_General_EditorSpace*>(message)->settings);
        break;
    case ETHM_CATEGORY_SAMPLINGEDITOR:
        if (message->GetType() == 0) {
            auto* current = static_cast<ThreadMessage_SamplingEditor_General*>(message);
            setCurrentSamplingVirtualScreen(current->groupId, current->samplingSurfaceId, current->outputSurfaceId);
        } else if (message->GetType() == 1) {
            showAll_ = static_cast<ThreadMessage_SamplingEditor_ShowAllVS*>(message)->showAll;
        }
        break;
    case ETHM_CATEGORY_CANVAS: {
        auto* canvas = static_cast<ThreadMessage_Canvas_General*>(message);
        canvasPixels_ = {canvas->width, canvas->height};
        // In crop mode the message's size replaces the crop size as well, until the next selection
        // reads it from the group again.
        if (root_->options.cropMode)
            cropPixels_ = {static_cast<float>(canvas->width), static_cast<float>(canvas->height)};
        updateSamplingPixelDimensions();
        break;
    }
    default:
        break;
    }
}

GraphGeomCorrectionEditorData::GraphGeomCorrectionEditorData(const GraphDataInitParams& params, GraphData& root,
                                                             QoxGeometricCorrectionEditor* editor,
                                                             GPU::DisplaySettingsOutputPtr display)
    : GraphEditorViewData(params, root, kEditorViewGeomCorrection, std::move(display), ETHM_CATEGORY_GEOMCORRECTION),
      editor_(editor)
{
}

void GraphGeomCorrectionEditorData::SyncWithModel()
{
    if (!editor_)
        return;
    Qoxuid group, output, span;
    editor_->GetCurrentGeometryId(group, output, span);
    setCurrentOutputSelection(group, output, span);
    converter_.SetEditorSpaceSettings(editor_->GetEditorSpaceSettings(), false);
}

void GraphGeomCorrectionEditorData::Destroy()
{
    group_.reset();
    GraphEditorViewData::Destroy();
}

// The option itself is untouched, so the next recalcEditorArea with multisampling on finds the
// target missing and makes both again.
void GraphEditorViewData::DisableMultiSampling()
{
    multiSampledTarget_.reset();
    resolveTarget_.reset();
}

// Points the view at one span of one output. The ids are cleared first, so an unknown group leaves
// no stale ids behind.
void GraphGeomCorrectionEditorData::setCurrentOutputSelection(Qoxuid groupId, Qoxuid outputId, Qoxuid spanId)
{
    group_.reset();
    outputId_ = Qoxuid();
    spanId_ = Qoxuid();
    group_ = root_->GetGroup(groupId);
    if (!group_)
        return;
    outputId_ = outputId;
    spanId_ = spanId;
    // An unknown output keeps the converter's earlier pixel dimensions.
    if (GraphOutputData* output = group_->GetOutputData(outputId)) {
        const Zel::Vector2D<int> span = output->GetSpanResolution();
        converter_.SetPixelSpaceDimensions({static_cast<float>(span.x), static_cast<float>(span.y)});
    }
    recalcEditorArea();
    // The lookup uses group_, outputId_ and spanId_, so it has to follow their assignment.
    if (GraphSEGCData* correction = GetCurrentGeometricCorrectionData())
        correction->SyncVirtualScreen();
}

GraphSEGCData* GraphGeomCorrectionEditorData::GetCurrentGeometricCorrectionData() const
{
    return group_ ? group_->GetGeometricCorrectionData(outputId_, spanId_) : nullptr;
}

void GraphGeomCorrectionEditorData::DispatchMessage(ThreadMessage* message)
{
    if (dispatchCommon(message))
        return;
    if (message->GetCategory() == ETHM_CATEGORY_GENERAL && message->GetType() == ETHM_GENERAL_EDITORSPACE) {
        // The result is dropped, so a zoom in this view does not raise viewChanged.
        applyEditorSpace(static_cast<ThreadMessage_General_EditorSpace*>(message)->settings);
        return;
    }
    if (message->GetCategory() == ETHM_CATEGORY_GEOMCORRECTION && message->GetType() == ETHM_GEOMCORRECTION_EDITOR) {
        auto* current = static_cast<ThreadMessage_GeometricCorrectionEditor_General*>(message);
        setCurrentOutputSelection(current->groupId, current->outputId, current->correctionId);
    }
}
