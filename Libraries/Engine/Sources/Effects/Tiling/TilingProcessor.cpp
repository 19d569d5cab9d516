/*
 * Covers the target with copies of the picture, using quads from a table made once in
 * CreateResources. For each frame LayoutFor turns the level into a tile size and a count, and
 * Process places that many columns and rows around the middle and draws them. All quads share one
 * mapping, so the picture is set once per frame.
 */
#include "Effects/Tiling/TilingProcessor.h"

#include <cmath>

#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Level", 0.5F}};
constexpr size_t kTiles = TilingProcessor::kTableSide * TilingProcessor::kTableSide;
} // namespace

Tiling::Tiling()
    : TableEffect(L"Tiling", kParameters, nullptr, 0.5F)
{
}

std::unique_ptr<Processor> Tiling::CreateProcessor()
{
    return std::make_unique<TilingProcessor>(renderer_);
}

TilingProcessor::~TilingProcessor()
{
    ReleaseResources();
}

bool TilingProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    ReleaseResources();
    mapping_ = Mapping::Create(renderer, 1);
    return tiles_.Create(renderer, mapping_.get(), kTiles);
}

void TilingProcessor::ReleaseResources()
{
    // The quads were created with a pointer to the mapping, so they go before it.
    tiles_.Release();
    mapping_.reset();
}

TilingProcessor::Layout TilingProcessor::LayoutFor(float level)
{
    // Levels beyond 0..1 would ask for more tiles than the table holds.
    const float l = BuiltIn::Clamped01(level);
    // Squaring makes low levels change the count slowly: 0.5 gives 0.25 * 17 + 1 = 5.25 tiles
    // across, which needs 7 columns.
    const auto m = static_cast<float>(static_cast<double>(l * l) * 17.0 + 1.0);
    // A whole number of tiles gets a thin margin tile on each side.
    const float across = m == std::floor(m) ? m + 0.001F : m;
    // Level 1 is the largest case: 18 becomes 18.001, rounds up to 19, and one more makes 20,
    // exactly kTableSide.
    const auto whole = static_cast<int>(std::ceil(across));
    return {across, across != std::floor(across) ? whole + 1 : whole};
}

bool TilingProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                              EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || !tiles_.Complete(kTiles)) {
        return false;
    }
    const Layout layout = LayoutFor(BuiltIn::Value(values, 0));
    const int n = layout.count;
    // An even count puts its extra column and row on the positive side. The other side still
    // reaches the edge: 2.5 across gives 4 columns and centre 1, so 1.5 tiles lie there where 1.25
    // are needed.
    const int centre = (n - 1) / 2;
    const float tile = 2.0F / layout.across;
    const float half = 0.5F * tile;
    return BuiltIn::RenderInto(renderer, target, "TilingProcessor", [&] {
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        mapping_->SetTexture(0, picture);
        for (int c = 0; c < n; ++c) {
            for (int r = 0; r < n; ++r) {
                const float x = static_cast<float>(c - centre) * tile;
                const float y = static_cast<float>(r - centre) * tile;
                // The stride is the table's side, not the count drawn, so a quad keeps its place
                // in the table at every level.
                Quad* quad = tiles_[static_cast<size_t>(c + kTableSide * r)];
                BuiltIn::PlaceCorners(quad->GetMesh(), {Float2{x - half, y + half}, Float2{x + half, y + half},
                                                        Float2{x - half, y - half}, Float2{x + half, y - half}});
                renderer->Draw(quad);
            }
        }
    });
}
