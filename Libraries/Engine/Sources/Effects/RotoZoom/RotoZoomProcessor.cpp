/*
 * Draws the picture as two stacked grids of tiles that turn together while their tile size runs
 * through an endless zoom. Process steps angle_ and phase_ by the frame time, then draws main_ at
 * the phase and crossFading_ half a cycle away from it. Each grid's jump from the largest tile
 * back to the smallest falls where it cannot be seen: main_ jumps under a fully opaque second
 * grid, and crossFading_ jumps at opacity zero. CreateResources has to succeed before Process
 * draws anything.
 */
#include "Effects/RotoZoom/RotoZoomProcessor.h"

#include <cmath>
#include <limits>

#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Rotation Speed", 0.5F}, {L"Zoom Speed", 0.8F}};
constexpr size_t kTiles = RotoZoomProcessor::kSide * RotoZoomProcessor::kSide;
constexpr double kTurn = 6.283185307179586;
} // namespace

RotoZoom::RotoZoom()
    : TableEffect(L"RotoZoom", kParameters, nullptr, 0.8F)
{
}

std::unique_ptr<Processor> RotoZoom::CreateProcessor()
{
    return std::make_unique<RotoZoomProcessor>(renderer_);
}

RotoZoomProcessor::~RotoZoomProcessor()
{
    ReleaseResources();
}

bool RotoZoomProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    // Creation can be repeated, so batches and mapping from an earlier call go first.
    ReleaseResources();
    mapping_ = Mapping::Create(renderer, 1);
    if (mapping_ == nullptr || !mapping_->IsValid()) {
        mapping_.reset();
        return false;
    }
    // The cross-fading layer's opacity travels in the vertex alpha.
    mapping_->SetAlphaOperation(0, {COMBINE_MULTIPLY, ALPHA_OPERAND_PREVIOUS_ALPHA, ALPHA_OPERAND_TEXTURE_ALPHA, 0});
    // New batches hold no corners yet, so the tiling remembered from older ones must not count as
    // placed.
    main_.placed = false;
    crossFading_.placed = false;
    opacity_ = std::numeric_limits<float>::quiet_NaN();
    if (!main_.tiles.Create(renderer, kTiles, true) || !crossFading_.tiles.Create(renderer, kTiles, true)) {
        return false;
    }
    angle_ = 0.0F;
    phase_ = 0.0F;
    previousFrameTime_ = frameTime;
    return true;
}

void RotoZoomProcessor::ReleaseResources()
{
    main_.tiles.Release();
    crossFading_.tiles.Release();
    mapping_.reset();
}

float RotoZoomProcessor::TileSize(float phase)
{
    // Grows with the square of the phase: 0 gives about 0.13, 0.5 about 0.8 and just under 1 about
    // 2.8.
    return (phase * phase * 40.0F + 2.0F) / 15.001F;
}

void RotoZoomProcessor::DrawLayer(Renderer* renderer, Layer& layer, float tile)
{
    // Exact comparison: the same tiling gives the same corners.
    if (!layer.placed || layer.tile != tile || layer.angle != angle_) {
        const float half = 0.5F * tile;
        const float s = std::sin(angle_);
        const float co = std::cos(angle_);
        // Positive angles turn clockwise with y pointing up: at a quarter turn (1, 0) becomes (0,
        // -1).
        const auto turn = [&](float x, float y) { return Float2{co * x + s * y, -s * x + co * y}; };
        // In the order of the one-by-one drawing: column by column.
        size_t quad = 0;
        for (int c = 0; c < kSide; ++c) {
            for (int r = 0; r < kSide; ++r) {
                // Columns and rows run from -8 to 8 and tile (8, 8) sits on the origin, the centre
                // of the turn. The 8 is half of kSide rounded down and must change with it.
                const float x = static_cast<float>(c - 8) * tile;
                const float y = static_cast<float>(r - 8) * tile;
                layer.tiles.PlaceCorners(quad++, {turn(x - half, y + half), turn(x + half, y + half),
                                                  turn(x - half, y - half), turn(x + half, y - half)});
            }
        }
        layer.tiles.CommitCorners();
        layer.tile = tile;
        layer.angle = angle_;
        layer.placed = true;
    }
    layer.tiles.Draw(renderer, mapping_.get());
}

bool RotoZoomProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                                EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    // crossFading_ is created last, so its being complete also vouches for main_ and the mapping.
    if (picture == nullptr || !crossFading_.tiles.Complete(kTiles)) {
        return false;
    }
    const float rotation = BuiltIn::Value(values, 0) - 0.5F;
    const float zoom = BuiltIn::Value(values, 1) - 0.5F;
    // The setting 0.5 gives no step. The setting 1 gives 0.5 * -10, so -5 radians per unit of
    // frameDelta_.
    angle_ += static_cast<float>(static_cast<double>(rotation) * frameDelta_) * -10.0F;
    angle_ = static_cast<float>(std::fmod(static_cast<double>(angle_), kTurn));
    phase_ = static_cast<float>(
        std::fmod(static_cast<double>(static_cast<float>(static_cast<double>(zoom) * frameDelta_)) * 3.0 + phase_, 1.0));
    // fmod keeps the sign, so zooming backwards can leave a negative phase: -0.05 becomes 0.95.
    if (phase_ < 0.0F) {
        phase_ += 1.0F;
    }
    if (!std::isfinite(angle_)) {
        angle_ = 0.0F;
    }
    // Adding 1 to a tiny negative phase can round to exactly 1, which belongs to the start of the
    // cycle.
    if (!std::isfinite(phase_) || phase_ >= 1.0F) {
        phase_ = 0.0F;
    }
    const auto phase2 = static_cast<float>(std::fmod(static_cast<double>(phase_) + 0.5, 1.0));
    // Half a sine wave: 0 at phase2 0, 1 at 0.5 and almost 0 again near 1. The constant lies just
    // below pi, so the result does not turn negative.
    const auto opacity = static_cast<float>(std::sin(static_cast<double>(phase2 * 3.141592F)));
    return BuiltIn::RenderInto(renderer, target, "RotoZoomProcessor", [&] {
        // The first layer overwrites the target and the second blends over it, so the order of the
        // two draws matters.
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        mapping_->SetTexture(0, picture);
        DrawLayer(renderer, main_, TileSize(phase_));
        renderer->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA});
        // NaN never equals: the first frame writes it.
        if (!(opacity == opacity_)) {
            crossFading_.tiles.SetColor({0.0F, 0.0F, 0.0F, opacity});
            opacity_ = opacity;
        }
        DrawLayer(renderer, crossFading_, TileSize(phase2));
    });
}
