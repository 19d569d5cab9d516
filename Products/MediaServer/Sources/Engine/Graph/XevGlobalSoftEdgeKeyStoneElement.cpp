/*
 * Corrects the finished picture for a wall of columns by rows outputs in up to four stages: setup
 * pattern, soft-edge cells, warp meshes and keystone. Each stage draws into its own pool target,
 * which the next one reads; a stage that gets no target is skipped. BeforeFrame copies the master
 * control's settings, rebuilds what changed and decides the bypass, and ProcessElement draws from
 * those copies. The wall size must be taken before the warp meshes, which are laid out by it.
 * refresh_, set by Init and cleared by ProcessElement, forces everything to be taken anew.
 */
#include "Engine/Graph/XevGlobalSoftEdgeKeyStoneElement.h"

#include <algorithm>
#include <cstring>

#include "Engine/Graph/SoftEdgeSetupPatterns.h"
#include "Engine/SWGridUpload.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "GPU/RenderTargetPool.h"
#include "Graph/Base/GuardedCall.h"
#include "Model/MasterControl.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Overlay.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"
#include "System/PixelBuffer.h"

namespace {

constexpr const char* kLogSource = "XevGlobalSoftEdgeKeyStoneElement";
// B G R A, as the ramp words are stored.
constexpr int32_t kRampPixelFormat = 3;
constexpr int32_t kCullBack = 0;
constexpr int32_t kCullOff = 2;

GPU_OLD::VertexFormat TexturedFormat()
{
    return GPU_OLD::VertexFormat::Make(true, false, {2});
}

std::unique_ptr<PixelBuffer> MakeRampBitmap()
{
    return PixelBuffer::Create(SoftEdgeRamp::kLength, SoftEdgeRamp::kBitmapRows, kRampPixelFormat, true);
}

// What is drawn next lands where its own coordinates say, free of any transform left by an earlier
// draw.
void LoadIdentityMatrices(GPU_OLD::Renderer& renderer)
{
    renderer.GetModelViewMatrix()->LoadIdentity();
    renderer.GetProjectionMatrix()->LoadIdentity();
}

// The overlay's rectangles as they are, over white (covering what was drawn).
void DrawOverWhite(GPU_OLD::Renderer& renderer, GPU_OLD::Overlay& overlay)
{
    renderer.Clear({1.0F, 1.0F, 1.0F, 0.0F});
    // With blending off each rectangle replaces the white under it whatever its alpha; the draws
    // that follow expect blending on again.
    renderer.SetRenderState(GPU_OLD::STATE_BLEND, false);
    overlay.Draw(renderer);
    renderer.SetRenderState(GPU_OLD::STATE_BLEND, true);
}

std::unique_ptr<GPU_OLD::Overlay> MakeOverlay(GPU_OLD::Renderer* renderer,
                                              const std::vector<SoftEdgeSetupPatterns::Rect>& rects)
{
    std::unique_ptr<GPU_OLD::Overlay> overlay = GPU_OLD::OverlayService::CreateOverlay(renderer);
    for (const SoftEdgeSetupPatterns::Rect& rect : rects) {
        overlay->AddRect(rect.position, rect.size, rect.colour);
    }
    return overlay;
}

} // namespace

// Moves every vertex by the four corner values, weighted bilinearly, so a corner vertex takes its
// own corner's value whole and the centre takes a quarter of each. Positive values pull inwards:
// left corners move right, right ones left, top ones down and bottom ones up. With cells = 2 and
// only tlx = 0.2, the top-left vertex moves by 0.2, the top middle one by 0.1 and the centre by
// 0.05.
std::vector<float> ComputeKeystonePositions(const std::vector<float>& rest, int32_t cells,
                                            const KeystoneCornerValues& corners, GPU_OLD::Float2 pixelOffset)
{
    std::vector<float> positions = rest;
    const int32_t side = cells + 1;
    // The grid needs three floats for each of side * side vertices, 27 for two cells a side. A
    // shorter one, such as the empty grid left when the quad has no mesh, comes back unmoved.
    if (cells < 1 || rest.size() < static_cast<size_t>(3 * side * side)) {
        return positions;
    }
    // The names bind by position, so their order must match the one TakeKeystone fills in:
    // top-left, bottom-left, bottom-right, top-right, each x before y.
    const auto [tlx, tly, blx, bly, brx, bry, trx, try_] = corners;
    // The quad spans 2 x 2: half its size is 1.
    constexpr float kHalfSize = 1.0F;
    for (int32_t j = 0; j <= cells; ++j) {
        const float fy = static_cast<float>(j) / static_cast<float>(cells);
        for (int32_t i = 0; i <= cells; ++i) {
            const float fx = static_cast<float>(i) / static_cast<float>(cells);
            // Vertices lie row by row from the top, three floats each: with cells = 2, j = 1 and i
            // = 2 start at 3 * (1 * 3 + 2) = 15. The third float, z, keeps its rest value.
            const size_t at = 3 * static_cast<size_t>(j * side + i);
            positions[at] = rest[at] +
                kHalfSize * (tlx * (1 - fx) * (1 - fy) - trx * fx * (1 - fy) - brx * fx * fy + blx * (1 - fx) * fy) +
                pixelOffset.x;
            positions[at + 1] = rest[at + 1] +
                kHalfSize * (-tly * (1 - fx) * (1 - fy) - try_ * fx * (1 - fy) + bry * fx * fy + bly * (1 - fx) * fy) +
                pixelOffset.y;
        }
    }
    return positions;
}

XevGlobalSoftEdgeKeyStoneElement::XevGlobalSoftEdgeKeyStoneElement(XevGraph* /*graph*/)
    : GraphElement("XevGlobalSoftEdgeKeyStoneElement")
    , input_(std::make_shared<InputTexturePin>(this))
    , output_(std::make_shared<OutputTexturePin>(this))
{
    AddInputPin(input_);
    AddOutputPin(output_);
    // Columns and rows are used as divisors, so they must be at least one even before any settings
    // have been taken.
    softEdge_.columns = 1;
    softEdge_.rows = 1;
}

XevGlobalSoftEdgeKeyStoneElement::~XevGlobalSoftEdgeKeyStoneElement() = default;

bool XevGlobalSoftEdgeKeyStoneElement::Init(const EngineContext& context)
{
    renderer_ = context.renderer;
    pool_ = context.renderTargetPool;
    // Makes every step of the first BeforeFrame take its settings even if they equal the defaults
    // set here.
    refresh_ = true;
    bypass_ = true;
    // The video-mapping output corrects its outputs itself; without a
    // renderer there is nothing to draw with.
    disabled_ = context.displayOutputMode == 1 || renderer_ == nullptr || pool_ == nullptr;
    // Not an error: ProcessElement forwards the input while disabled_ is set.
    if (disabled_) {
        return true;
    }
    const GPU_OLD::VertexFormat format = TexturedFormat();
    // Made before the quad, which is built with a pointer to it.
    keystoneMapping_ = GPU_OLD::Mapping::Create(renderer_, 1);
    keystoneQuad_ = std::make_unique<GPU_OLD::Quad>(renderer_, keystoneMapping_.get(), format,
                                                    GPU_OLD::Int2{kKeystoneCells, kKeystoneCells},
                                                    GPU_OLD::Float2{2.0F, 2.0F});
    if (GPU_OLD::Mesh* mesh = keystoneQuad_->GetMesh()) {
        // Copied before any correction is applied. Each keystone is computed from these positions
        // and not from the mesh's current ones, so successive changes do not add up.
        restPositions_.assign(mesh->GetPositions(), mesh->GetPositions() + 3 * mesh->GetVertexCount());
    }
    appliedCorners_ = {};
    globalRampBitmap_ = MakeRampBitmap();
    // ComputeRamp later rewrites the bitmap's pixels and calls Upload on this texture, so the
    // bitmap has to live as long as the texture does.
    globalRampTexture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_, globalRampBitmap_.get(), 0);
    rampSurface_ = std::make_unique<GPU_OLD::GPUSurface>(renderer_, 1, format);
    rampSurface_->SetTexture(0, globalRampTexture_.get());
    cellSurface_ = std::make_unique<GPU_OLD::GPUSurface>(renderer_, 1, format);
    softEdge_ = SoftEdgeSettingsRecord{};
    softEdge_.columns = 1;
    softEdge_.rows = 1;
    cellCoordinatesDirty_ = true;
    customRampComputations_ = 0;
    if (!keystoneQuad_->IsValid() || globalRampTexture_ == nullptr || !rampSurface_->IsValid() ||
        !cellSurface_->IsValid()) {
        // The picture still reaches the outputs, uncorrected.
        ::Zel::LogFormatted(true, kLogSource, __LINE__, "The soft-edge and keystone objects could not be made");
        ReleaseGPUObjects();
        disabled_ = true;
    }
    return true;
}

void XevGlobalSoftEdgeKeyStoneElement::Uninit()
{
    DisconnectPins();
    ReleaseGPUObjects();
    renderer_ = nullptr;
    pool_ = nullptr;
}

// Users go before what they use: the quad before its mapping, the surfaces before the ramp
// texture, the texture before its bitmap. Init calls this too after a partial failure, so some of
// the pointers may still be null.
void XevGlobalSoftEdgeKeyStoneElement::ReleaseGPUObjects()
{
    keystoneQuad_.reset();
    keystoneMapping_.reset();
    restPositions_.clear();
    cellSurface_.reset();
    rampSurface_.reset();
    globalRampTexture_.reset();
    globalRampBitmap_.reset();
    chartOverlay_.reset();
    gridOverlay_.reset();
    marksOverlay_.reset();
    warpQuads_.clear();
    customRamps_.clear();
}

// Null stands for an index out of range and also for an edge that is not enabled, since such an
// edge keeps no bitmap.
const PixelBuffer* XevGlobalSoftEdgeKeyStoneElement::GetCustomRamp(int32_t output, int32_t edge) const noexcept
{
    if (output < 0 || static_cast<size_t>(output) >= customRamps_.size() || edge < 0 || edge > 3) {
        return nullptr;
    }
    return customRamps_[static_cast<size_t>(output)].bitmaps[static_cast<size_t>(edge)].get();
}

void XevGlobalSoftEdgeKeyStoneElement::BeforeFrame(double& /*elapsed*/)
{
    if (disabled_) {
        return;
    }
    TakeKeystone();
    TakeSoftEdgeSettings();
    TakeCustomSoftEdges();
    TakeGeometricCorrection();
    // Last, because it reads the corners, wall, custom edges and meshes that the steps above have
    // just stored.
    DecideBypass();
}

void XevGlobalSoftEdgeKeyStoneElement::TakeKeystone()
{
    MasterControl::KeystoneCorners master{};
    MasterControl::Instance()->GetKeystoneCorners(master);
    const KeystoneCornerValues corners{master.topLeftX,     master.topLeftY,     master.bottomLeftX,
                                       master.bottomLeftY,  master.bottomRightX, master.bottomRightY,
                                       master.topRightX,    master.topRightY};
    // The exact comparison is enough, since both sides are plain copies of the same settings; it
    // saves an upload on every frame without a change.
    if (!refresh_ && corners == appliedCorners_) {
        return;
    }
    GPU_OLD::Mesh* mesh = keystoneQuad_ ? keystoneQuad_->GetMesh() : nullptr;
    if (mesh != nullptr) {
        const std::vector<float> positions = ComputeKeystonePositions(
            restPositions_, kKeystoneCells, corners, renderer_->GetPixelCenterCorrection(renderer_->GetSize()));
        // The result has as many floats as the rest positions, which were copied from this same
        // mesh, so it fits.
        std::copy(positions.begin(), positions.end(), mesh->GetPositions());
        mesh->CommitPositions();
    }
    appliedCorners_ = corners;
}

void XevGlobalSoftEdgeKeyStoneElement::TakeSoftEdgeSettings()
{
    SoftEdgeSettingsRecord fresh;
    fresh.columns = 1;
    fresh.rows = 1;
    MasterControl::Instance()->GetSoftEdgeSettings(fresh);
    // Brings a zero or negative count up to 1 before it reaches the divisions and indices that
    // depend on it, and caps large walls at kMaxWallSide.
    fresh.columns = std::clamp(fresh.columns, 1, kMaxWallSide);
    fresh.rows = std::clamp(fresh.rows, 1, kMaxWallSide);
    // A new field in the record has to be compared here as well, or a change to it alone would go
    // unnoticed.
    const bool same = fresh.columns == softEdge_.columns && fresh.rows == softEdge_.rows &&
        fresh.curve == softEdge_.curve && fresh.width == softEdge_.width &&
        fresh.setupLevel1 == softEdge_.setupLevel1 && fresh.setupLevel2 == softEdge_.setupLevel2 &&
        fresh.setupLevel3 == softEdge_.setupLevel3;
    if (!refresh_ && same) {
        return;
    }
    softEdge_ = fresh;
    // Only marked here: ProcessElement computes the coordinates when the soft-edge stage next
    // runs, so several changes before that cost one computation.
    cellCoordinatesDirty_ = true;
    if (globalRampBitmap_) {
        // The global ramp takes just its curve from the settings; centre and gammas are fixed
        // here, while custom edges bring their own.
        ComputeRamp(*globalRampBitmap_, globalRampTexture_.get(), softEdge_.curve, 1.0F, 2.2F, 2.2F, 2.2F);
    }
}

void XevGlobalSoftEdgeKeyStoneElement::ComputeRamp(PixelBuffer& bitmap, GPU_OLD::BitmapTexture2D* texture,
                                                   float curve, float centreLum, float gammaRed, float gammaGreen,
                                                   float gammaBlue)
{
    const std::vector<uint8_t> bytes =
        SoftEdgeRamp::ToBitmap(SoftEdgeRamp::Compute(curve, centreLum, gammaRed, gammaGreen, gammaBlue));
    const size_t rowBytes = static_cast<size_t>(SoftEdgeRamp::kLength) * 4;
    // Writes nothing when the bitmap has no data or its rows are too short for a ramp row, so the
    // copy cannot run past a row's end.
    if (bitmap.GetData() != nullptr && bitmap.GetPitch() >= static_cast<int32_t>(rowBytes)) {
        for (int32_t row = 0; row < SoftEdgeRamp::kBitmapRows; ++row) {
            // Rows are packed in the source but lie a pitch apart in the bitmap. If rowBytes were
            // 1024 and the pitch 1088, row 2 would be copied from byte 2048 to byte 2176.
            std::memcpy(bitmap.GetData() + static_cast<size_t>(row) * static_cast<size_t>(bitmap.GetPitch()),
                        bytes.data() + static_cast<size_t>(row) * rowBytes, rowBytes);
        }
    }
    if (texture != nullptr) {
        texture->Upload();
    }
}

void XevGlobalSoftEdgeKeyStoneElement::TakeCustomSoftEdges()
{
    const CustomSoftEdgeSettings& master = MasterControl::Instance()->GetCustomSoftEdgeSettings();
    // The user-interface thread edits under this lock; the copy is taken
    // whole or edge by edge under it.
    const auto lock = master.Lock();
    // A change that HasChangedFrom reports rebuilds every ramp; the loop further down handles
    // changes to single edges and keeps the other ramps.
    if (refresh_ || customSoftEdges_.HasChangedFrom(master)) {
        // Cleared even when custom settings are switched off, so unused ramps do not keep their
        // textures.
        customRamps_.clear();
        customSoftEdges_.TakeSnapshot(master);
        if (master.GetUseCustomSettings()) {
            BuildCustomRamps();
        }
        cellCoordinatesDirty_ = true;
        return;
    }
    if (!master.GetUseCustomSettings()) {
        return;
    }
    // Index i is used in the copy, the master and the ramps, so the smallest of the three counts
    // is the limit.
    const int32_t count = std::min({customSoftEdges_.GetOutputCount(), master.GetOutputCount(),
                                    static_cast<int32_t>(customRamps_.size())});
    for (int32_t i = 0; i < count; ++i) {
        SoftEdgeScreenOutput& copy = *customSoftEdges_.GetOutput(i);
        const SoftEdgeScreenOutput& source = *master.GetOutput(i);
        for (int32_t edge = 0; edge < 4; ++edge) {
            SoftEdgeFade& mine = copy.edges[static_cast<size_t>(edge)];
            const SoftEdgeFade& theirs = source.edges[static_cast<size_t>(edge)];
            if (mine.FadeEquals(theirs)) {
                continue;
            }
            // The width only moves geometry; every other value shapes the ramp.
            SoftEdgeFade widthOnly = mine;
            widthOnly.width = theirs.width;
            // Two fades that differ just in width, say 0.2 against 0.3, become equal once the
            // width is copied, and only the cell coordinates are redone. If the curve differs too,
            // a difference remains and the ramp is computed again.
            const bool rampChanged = !widthOnly.FadeEquals(theirs);
            // Copied before the ramp update, which reads its new values from mine.
            mine.CopyFadeFrom(theirs);
            cellCoordinatesDirty_ = true;
            if (rampChanged) {
                UpdateCustomEdgeRamp(customRamps_[static_cast<size_t>(i)], edge, mine);
            }
        }
    }
}

void XevGlobalSoftEdgeKeyStoneElement::BuildCustomRamps()
{
    // One set per output, even when none of its edges is enabled, so an output's index is also the
    // index of its ramps. Edges that are off keep null pointers.
    customRamps_.resize(static_cast<size_t>(customSoftEdges_.GetOutputCount()));
    for (int32_t i = 0; i < customSoftEdges_.GetOutputCount(); ++i) {
        const SoftEdgeScreenOutput& output = *customSoftEdges_.GetOutput(i);
        for (int32_t edge = 0; edge < 4; ++edge) {
            const SoftEdgeFade& fade = output.edges[static_cast<size_t>(edge)];
            if (fade.enabled) {
                UpdateCustomEdgeRamp(customRamps_[static_cast<size_t>(i)], edge, fade);
            }
        }
    }
}

void XevGlobalSoftEdgeKeyStoneElement::UpdateCustomEdgeRamp(CustomRampSet& set, int32_t edge,
                                                            const SoftEdgeFade& fade)
{
    auto& bitmap = set.bitmaps[static_cast<size_t>(edge)];
    auto& texture = set.textures[static_cast<size_t>(edge)];
    // An edge switched off gives up its texture first and then the bitmap the texture was made
    // from.
    if (!fade.enabled) {
        texture.reset();
        bitmap.reset();
        return;
    }
    // An existing pair is reused: a change of curve or gamma rewrites the pixels and uploads them
    // without making a new texture.
    if (!bitmap || !texture) {
        texture.reset();
        bitmap = MakeRampBitmap();
        texture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_, bitmap.get(), 0);
    }
    ComputeRamp(*bitmap, texture.get(), fade.fadeCurve, fade.centreLum, fade.gamma[0], fade.gamma[1],
                fade.gamma[2]);
    ++customRampComputations_;
}

void XevGlobalSoftEdgeKeyStoneElement::TakeGeometricCorrection()
{
    const GeometricCorrectionSettings& master = MasterControl::Instance()->GetGeometricCorrectionSettings();
    const GPUEnginePreferencesService::Size visual =
        GPUEnginePreferencesService::Instance()->LimitVisualSize({99999, 99999});
    std::vector<int32_t> changed;
    const WarpMeshSet::Refreshed refreshed = warpMeshes_.Refresh(master, softEdge_.columns, softEdge_.rows,
                                                                 visual.width, visual.height, refresh_, changed);
    // All quads are thrown away, not only resized. UploadWarpMesh sets texture coordinates just
    // when it makes a quad, so one kept from another wall size would go on sampling the wrong part
    // of the picture.
    if (refreshed == WarpMeshSet::Refreshed::kAll) {
        warpQuads_.clear();
        warpQuads_.resize(static_cast<size_t>(warpMeshes_.GetMeshCount()));
        for (int32_t i = 0; i < warpMeshes_.GetMeshCount(); ++i) {
            UploadWarpMesh(i);
        }
    } else if (refreshed == WarpMeshSet::Refreshed::kSome) {
        for (const int32_t i : changed) {
            UploadWarpMesh(i);
        }
    }
}

void XevGlobalSoftEdgeKeyStoneElement::UploadWarpMesh(int32_t index)
{
    const SWWarpMesh* mesh = warpMeshes_.GetMesh(index);
    if (mesh == nullptr || index < 0 || static_cast<size_t>(index) >= warpQuads_.size() || renderer_ == nullptr) {
        return;
    }
    const int32_t columns = softEdge_.columns;
    const int32_t rows = softEdge_.rows;
    WarpQuad& warp = warpQuads_[static_cast<size_t>(index)];
    const GPU_OLD::Int2 subdivisions{mesh->GetColumns(), mesh->GetRows()};
    // A quad with the right subdivisions is kept and gets new positions only, which is the usual
    // case while a mesh is being edited.
    if (!warp.quad || warp.quad->GetSubdivisions().x != subdivisions.x ||
        warp.quad->GetSubdivisions().y != subdivisions.y) {
        // The old quad was built with the old mapping, so it goes before that mapping is replaced.
        warp.quad.reset();
        warp.mapping = GPU_OLD::Mapping::Create(renderer_, 1);
        warp.quad = std::make_unique<GPU_OLD::Quad>(renderer_, warp.mapping.get(), TexturedFormat(), subdivisions,
                                                    GPU_OLD::Float2{2.0F, 2.0F});
        // The mesh samples exactly its cell's part of the picture.
        const int32_t c = index % columns;
        // Cells are numbered row by row. With 3 columns and 2 rows, index 4 gives c = 1 and r = 1,
        // and the quad samples x from 1/3 to 2/3 and y from 1/2 to 1.
        const int32_t r = index / columns;
        warp.quad->SetTextureCoordinates(
            0,
            {static_cast<float>(c + 1) / static_cast<float>(columns),
             static_cast<float>(r + 1) / static_cast<float>(rows)},
            {static_cast<float>(c) / static_cast<float>(columns), static_cast<float>(r) / static_cast<float>(rows)});
    }
    GPU_OLD::Mesh* target = warp.quad->GetMesh();
    if (target == nullptr) {
        return;
    }
    // The correction is asked for one cell's size, because the mesh is scaled down to its cell
    // when drawn. A renderer size of 1920 x 1080 with 2 columns and 1 row gives 960 x 1080.
    const GPU_OLD::Int2 size = renderer_->GetSize();
    ::UploadWarpMesh(*mesh, *target, renderer_->GetPixelCenterCorrection({size.x / columns, size.y / rows}));
    UploadGridLines(*renderer_, warpMeshes_.GetGridLines(index), warp.gridLines);
}

bool XevGlobalSoftEdgeKeyStoneElement::SoftEdgeStageNeeded() const noexcept
{
    const bool wall = softEdge_.columns != 1 || softEdge_.rows != 1;
    // A single output has no neighbour to fade into, so the global width counts only on a larger
    // wall. Overlap marks and custom edges need the stage even on a 1 x 1 wall.
    return (wall && softEdge_.width != 0.0F) || softEdge_.setupLevel3 || customSoftEdges_.GetUseCustomSettings();
}

bool XevGlobalSoftEdgeKeyStoneElement::AnyKeystone() const noexcept
{
    // Any value other than exactly zero counts, negative ones included.
    return std::any_of(appliedCorners_.begin(), appliedCorners_.end(), [](float corner) { return corner != 0.0F; });
}

// The bypass may hold only while no stage has anything to draw. The tests here have to cover every
// condition that starts a stage in ProcessElement; a stage missing here would not run unless
// another one happened to be active.
void XevGlobalSoftEdgeKeyStoneElement::DecideBypass()
{
    if (softEdge_.setupLevel1 || softEdge_.setupLevel2 || softEdge_.setupLevel3) {
        bypass_ = false;
    } else if ((softEdge_.columns != 1 || softEdge_.rows != 1) && softEdge_.width != 0.0F) {
        bypass_ = false;
    } else {
        bypass_ = !AnyKeystone();
    }
    if (warpMeshes_.IsAnyGridActive() || customSoftEdges_.GetUseCustomSettings()) {
        bypass_ = false;
    }
}

// Opens a render pass on a new target of the pool's largest size, with the viewport over all of
// it. An empty reference means no pass was opened, and then EndStage must not be called.
GPU_OLD::TextureRef XevGlobalSoftEdgeKeyStoneElement::BeginStage()
{
    GPU_OLD::TextureRef target = pool_->Allocate(pool_->GetMaxSize());
    auto* texture = static_cast<GPU_OLD::Texture2D*>(target.Get());
    if (texture == nullptr || renderer_->BeginRenderToTexture(texture) != 0) {
        return {};
    }
    renderer_->SetViewport({0, 0}, {texture->GetWidth(), texture->GetHeight()});
    return target;
}

void XevGlobalSoftEdgeKeyStoneElement::EndStage()
{
    renderer_->EndRender();
}

void XevGlobalSoftEdgeKeyStoneElement::ProcessElement()
{
    // Cleared here and not in BeforeFrame, so that all the steps of one BeforeFrame see the same
    // value.
    refresh_ = false;
    if (disabled_ || bypass_) {
        output_->Forward(*input_);
        return;
    }
    // Each stage's target is held until the output pin has taken its own use.
    std::array<GPU_OLD::TextureRef, 4> targets;
    GPU_OLD::Texture2D* picture = input_->GetTexture();

    // The pattern takes the place of the input picture, so it appears even when nothing is
    // connected or playing. The later stages then treat it like any picture.
    if (softEdge_.setupLevel1 || softEdge_.setupLevel2) {
        targets[0] = BeginStage();
        if (targets[0]) {
            GuardedCall(kLogSource, [this] { DrawSetupPattern(); });
            EndStage();
            picture = static_cast<GPU_OLD::Texture2D*>(targets[0].Get());
        }
    }
    // Neither an input nor a pattern: there is nothing for the other stages to correct.
    if (picture == nullptr) {
        output_->SetTexture(nullptr);
        return;
    }
    if (SoftEdgeStageNeeded()) {
        targets[1] = BeginStage();
        if (targets[1]) {
            // Waits until the stage really runs; while the stage is not needed the flag simply
            // stays set.
            if (cellCoordinatesDirty_) {
                ComputeCellCoordinates();
            }
            // Bound once for all cells, since each one samples its own part of the same picture.
            cellSurface_->SetTexture(0, picture);
            GuardedCall(kLogSource, [this] {
                for (int32_t c = 0; c < softEdge_.columns; ++c) {
                    for (int32_t r = 0; r < softEdge_.rows; ++r) {
                        DrawSoftEdgeCell(c, r);
                    }
                }
            });
            if (softEdge_.setupLevel3) {
                // Must follow the cells: the marks clear the target to white first, so they
                // replace the cells instead of lying over them.
                GuardedCall(kLogSource, [this] { DrawOverlapMarks(); });
            }
            // Unbound so the surface does not go on pointing at a picture that belongs to this
            // frame.
            cellSurface_->SetTexture(0, nullptr);
            EndStage();
            picture = static_cast<GPU_OLD::Texture2D*>(targets[1].Get());
        }
    }
    if (warpMeshes_.IsAnyGridActive()) {
        targets[2] = BeginStage();
        if (targets[2]) {
            // A bent mesh need not cover its whole cell, so the rest has to be cleared. The
            // soft-edge stage can do without, because its cells fill the target.
            renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
            renderer_->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, false);
            renderer_->SetCullMode(kCullOff);
            GuardedCall(kLogSource, [this, picture] { DrawWarpMeshes(picture); });
            // DrawWarpMeshes switches back-face culling on; it is turned off here, outside the
            // guarded call, so this happens even if a draw failed.
            renderer_->SetCullMode(kCullOff);
            EndStage();
            picture = static_cast<GPU_OLD::Texture2D*>(targets[2].Get());
        }
    }
    // Keystone comes last because it bends the assembled wall picture as a whole, after each cell
    // has had its own correction.
    if (AnyKeystone()) {
        targets[3] = BeginStage();
        if (targets[3]) {
            renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
            renderer_->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, false);
            renderer_->SetCullMode(kCullBack);
            GuardedCall(kLogSource, [this, picture] { DrawKeystone(picture); });
            EndStage();
            picture = static_cast<GPU_OLD::Texture2D*>(targets[3].Get());
        }
    }
    output_->SetTexture(picture);
}

void XevGlobalSoftEdgeKeyStoneElement::DrawSetupPattern()
{
    // The size comes from the current target, so this must be called between BeginStage and
    // EndStage.
    const GPU_OLD::Int2 size{renderer_->GetCurrentTarget()->GetWidth(), renderer_->GetCurrentTarget()->GetHeight()};
    LoadIdentityMatrices(*renderer_);
    // Level 1 wins when both levels are set: the chart is drawn and the return below skips the
    // grid.
    if (softEdge_.setupLevel1) {
        // Kept as first built until Uninit, whatever the wall does meanwhile.
        if (!chartOverlay_) {
            chartOverlay_ =
                MakeOverlay(renderer_, SoftEdgeSetupPatterns::TestChart(softEdge_.columns, softEdge_.rows, size));
        }
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        chartOverlay_->Draw(*renderer_);
        return;
    }
    if (!gridOverlay_) {
        gridOverlay_ =
            MakeOverlay(renderer_, SoftEdgeSetupPatterns::AlignmentGrid(softEdge_.columns, softEdge_.rows, size));
    }
    DrawOverWhite(*renderer_, *gridOverlay_);
}

// Custom settings replace the global width altogether. The result is read in DrawSoftEdgeCell by c
// + r * columns, the same numbering the outputs and ramps use.
void XevGlobalSoftEdgeKeyStoneElement::ComputeCellCoordinates()
{
    cellCoordinates_ = customSoftEdges_.GetUseCustomSettings()
        ? SoftEdgeCells::ComputeCustom(softEdge_.columns, softEdge_.rows, customSoftEdges_)
        : SoftEdgeCells::ComputeGlobal(softEdge_.columns, softEdge_.rows, softEdge_.width);
    cellCoordinatesDirty_ = false;
}

void XevGlobalSoftEdgeKeyStoneElement::DrawSoftEdgeCell(int32_t c, int32_t r)
{
    const int32_t columns = softEdge_.columns;
    const int32_t rows = softEdge_.rows;
    const int32_t index = c + r * columns;
    const float width = 2.0F / static_cast<float>(columns);
    const float height = 2.0F / static_cast<float>(rows);
    const GPU_OLD::Texture2D* target = renderer_->GetCurrentTarget();
    const GPU_OLD::Float2 offset =
        renderer_->GetPixelCenterCorrection({target->GetWidth() / columns, target->GetHeight() / rows});
    // The target runs from -1 to 1 with y upwards, while rows count from the top, so y0 is the
    // cell's lower border. On a 2 x 2 wall, c = 1 and r = 0 give x0 = 0 and y0 = 0 before the
    // offset: the cell is the upper right quarter.
    const float x0 = static_cast<float>(c) * width - 1.0F + offset.x;
    const float y0 = 1.0F - static_cast<float>(r + 1) * height + offset.y;

    // The cell overwrites what the target held, which is why the stage needs no clear.
    renderer_->SetBlendMode({GPU_OLD::BLEND_ADD, GPU_OLD::BLEND_ONE, GPU_OLD::BLEND_ZERO});
    const SoftEdgeCells::Coordinates cell = static_cast<size_t>(index) < cellCoordinates_.size()
        ? cellCoordinates_[static_cast<size_t>(index)]
        : SoftEdgeCells::Coordinates{};
    GPU_OLD::Mesh* mesh = cellSurface_->GetMesh();
    // The surface's own corner order: top-left, bottom-left, top-right, bottom-right.
    mesh->SetPosition(0, x0, y0 + height);
    mesh->SetPosition(1, x0, y0);
    mesh->SetPosition(2, x0 + width, y0 + height);
    mesh->SetPosition(3, x0 + width, y0);
    mesh->SetTexCoord(0, 0, cell.topLeft.x, cell.topLeft.y);
    mesh->SetTexCoord(0, 1, cell.bottomLeft.x, cell.bottomLeft.y);
    mesh->SetTexCoord(0, 2, cell.topRight.x, cell.topRight.y);
    mesh->SetTexCoord(0, 3, cell.bottomRight.x, cell.bottomRight.y);
    // One surface serves all cells, so its new corners and coordinates must be committed before
    // each draw.
    mesh->CommitPositions();
    mesh->CommitTexCoords(0);
    renderer_->Draw(cellSurface_.get());

    // The ramps multiply what the cell drew.
    renderer_->SetBlendMode({GPU_OLD::BLEND_ADD, GPU_OLD::BLEND_OTHER_COLOR, GPU_OLD::BLEND_ZERO});
    // The factor 2 turns a share of the whole target into its -1 to 1 coordinates. The wall size
    // plays no part, so equal fade widths give equally thick strips in every cell. Where two
    // strips cross in a corner both multiply: 0.5 and 0.5 leave 0.25.
    constexpr float kStripThickness = 2.0F * SoftEdgeCells::kStripShare;
    if (customSoftEdges_.GetUseCustomSettings()) {
        const SoftEdgeScreenOutput* output = customSoftEdges_.GetOutput(index);
        // Without settings or ramps for this output the cell stays as drawn, with no fades.
        if (output == nullptr || static_cast<size_t>(index) >= customRamps_.size()) {
            return;
        }
        const CustomRampSet& ramps = customRamps_[static_cast<size_t>(index)];
        static constexpr SoftEdgeScreenOutput::Edge kOrder[] = {SoftEdgeScreenOutput::kLeft, SoftEdgeScreenOutput::kRight,
                                                                SoftEdgeScreenOutput::kTop,
                                                                SoftEdgeScreenOutput::kBottom};
        // Each edge follows its own enabled flag, so unlike the global fades below, an edge on the
        // wall's outer border can fade too.
        for (const SoftEdgeScreenOutput::Edge edge : kOrder) {
            const SoftEdgeFade& fade = output->edges[edge];
            GPU_OLD::BitmapTexture2D* ramp = ramps.textures[edge].get();
            if (fade.enabled && ramp != nullptr) {
                DrawRampStrip(ramp, edge, x0, y0, width, height, kStripThickness * fade.width);
            }
        }
        return;
    }
    const float thickness = kStripThickness * softEdge_.width;
    GPU_OLD::Texture2D* ramp = globalRampTexture_.get();
    // Global fades are drawn only where a neighbouring cell exists. With 3 columns, cell 0 gets
    // the right strip, cell 1 both and cell 2 the left one; rows work the same way.
    if (c > 0) {
        DrawRampStrip(ramp, SoftEdgeScreenOutput::kLeft, x0, y0, width, height, thickness);
    }
    if (c < columns - 1) {
        DrawRampStrip(ramp, SoftEdgeScreenOutput::kRight, x0, y0, width, height, thickness);
    }
    if (r > 0) {
        DrawRampStrip(ramp, SoftEdgeScreenOutput::kTop, x0, y0, width, height, thickness);
    }
    if (r < rows - 1) {
        DrawRampStrip(ramp, SoftEdgeScreenOutput::kBottom, x0, y0, width, height, thickness);
    }
}

void XevGlobalSoftEdgeKeyStoneElement::DrawRampStrip(GPU_OLD::Texture2D* ramp, int32_t side, float x0, float y0,
                                                     float width, float height, float thickness)
{
    // Corners top-left, bottom-left, top-right, bottom-right; the ramp runs
    // from 0 at the cell's border to 1 at the strip's inner side.
    struct Corner {
        float x, y, ramp, along;
    };
    std::array<Corner, 4> corners{};
    const float x1 = x0 + width;
    const float y1 = y0 + height;
    // For left and right the ramp runs across x, for top and bottom across y. A right strip of
    // thickness 0.2 ending at x = 1 has ramp 1 at x = 0.8 and ramp 0 at x = 1.
    switch (side) {
    case SoftEdgeScreenOutput::kLeft:
        corners = {{{x0, y1, 0, 0}, {x0, y0, 0, 1}, {x0 + thickness, y1, 1, 0}, {x0 + thickness, y0, 1, 1}}};
        break;
    case SoftEdgeScreenOutput::kRight:
        corners = {{{x1 - thickness, y1, 1, 0}, {x1 - thickness, y0, 1, 1}, {x1, y1, 0, 0}, {x1, y0, 0, 1}}};
        break;
    case SoftEdgeScreenOutput::kTop:
        corners = {{{x0, y1, 0, 0}, {x0, y1 - thickness, 1, 0}, {x1, y1, 0, 1}, {x1, y1 - thickness, 1, 1}}};
        break;
    // Bottom, and also any other value that is passed.
    default:
        corners = {{{x0, y0 + thickness, 1, 0}, {x0, y0, 0, 0}, {x1, y0 + thickness, 1, 1}, {x1, y0, 0, 1}}};
        break;
    }
    // The surface is shared by all strips, global and custom, so the texture is set on every call
    // and not just in Init.
    rampSurface_->SetTexture(0, ramp);
    GPU_OLD::Mesh* mesh = rampSurface_->GetMesh();
    for (int32_t v = 0; v < 4; ++v) {
        const Corner& corner = corners[static_cast<size_t>(v)];
        mesh->SetPosition(v, corner.x, corner.y);
        mesh->SetTexCoord(0, v, corner.ramp, corner.along);
    }
    mesh->CommitPositions();
    mesh->CommitTexCoords(0);
    renderer_->Draw(rampSurface_.get());
}

void XevGlobalSoftEdgeKeyStoneElement::DrawOverlapMarks()
{
    const GPU_OLD::Int2 size{renderer_->GetCurrentTarget()->GetWidth(), renderer_->GetCurrentTarget()->GetHeight()};
    // Rebuilt each time, unlike the chart and the grid, so the marks follow the overlap while its
    // width is being changed.
    marksOverlay_.reset();
    marksOverlay_ = MakeOverlay(
        renderer_, customSoftEdges_.GetUseCustomSettings()
                       ? SoftEdgeSetupPatterns::CustomOverlapMarks(softEdge_.columns, softEdge_.rows,
                                                                   customSoftEdges_, size)
                       : SoftEdgeSetupPatterns::GlobalOverlapMarks(softEdge_.columns, softEdge_.rows,
                                                                   softEdge_.width, size));
    LoadIdentityMatrices(*renderer_);
    DrawOverWhite(*renderer_, *marksOverlay_);
}

void XevGlobalSoftEdgeKeyStoneElement::DrawWarpMeshes(GPU_OLD::Texture2D* picture)
{
    const int32_t columns = softEdge_.columns;
    const int32_t rows = softEdge_.rows;
    const bool showGrid = warpMeshes_.GetSettings().GetShowGrid();
    GPU_OLD::TransformationMatrix* modelView = renderer_->GetModelViewMatrix();
    renderer_->SetCullMode(kCullBack);
    const float cellWidth = 1.0F / static_cast<float>(columns);
    const float cellHeight = 1.0F / static_cast<float>(rows);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const auto index = static_cast<size_t>(c + r * columns);
            // The first missing quad ends the drawing. The test stands before Push, so leaving
            // here keeps the matrix stack balanced.
            if (index >= warpQuads_.size() || !warpQuads_[index].quad) {
                return;
            }
            WarpQuad& warp = warpQuads_[index];
            modelView->Push();
            // Moves the quad, which spans 2 x 2 around the origin, to its cell's centre. With 2
            // columns and 1 row, c = 1 gives x = 0.5 and y = 0; scaled by 0.5 and 1 the quad then
            // covers x from 0 to 1.
            modelView->Translate(static_cast<float>(c) * 2.0F * cellWidth + cellWidth - 1.0F,
                                 1.0F - (static_cast<float>(r) * 2.0F * cellHeight + cellHeight), 0.0F);
            modelView->Scale(cellWidth, cellHeight, 1.0F);
            warp.mapping->SetTexture(0, picture);
            renderer_->Draw(warp.quad.get());
            warp.mapping->SetTexture(0, nullptr);
            if (showGrid && warp.gridLines) {
                // The lines are drawn before Pop, so they follow the same cell transform as the
                // mesh, and without the mapping, so the picture is not applied to them.
                renderer_->UnbindMapping();
                renderer_->DrawMesh(warp.gridLines.get());
            }
            modelView->Pop();
        }
    }
}

// The quad's vertices already carry the correction from TakeKeystone, so drawing needs nothing but
// the picture, which is bound just for this one draw.
void XevGlobalSoftEdgeKeyStoneElement::DrawKeystone(GPU_OLD::Texture2D* picture)
{
    keystoneMapping_->SetTexture(0, picture);
    renderer_->Draw(keystoneQuad_.get());
    keystoneMapping_->SetTexture(0, nullptr);
}
