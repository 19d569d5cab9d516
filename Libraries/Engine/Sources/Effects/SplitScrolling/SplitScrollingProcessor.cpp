/*
 * Fills the target with three bands of repeated pictures, each sliding along its own length.
 * Process turns the speed parameter into a step for the frame, adds it to one stored offset per
 * band, then places and draws the tiles from those offsets. The mode parameter picks both the band
 * layout and the direction, and is read anew each frame. CreateResources must succeed first, and
 * it sets the offsets back to zero.
 */
#include "Effects/SplitScrolling/SplitScrollingProcessor.h"

#include <cmath>

#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Speed", 0.25F}, {L"Mode", 0.0F}};
constexpr size_t kQuads = SplitScrollingProcessor::kBands * SplitScrollingProcessor::kTilesPerBand;
// A whole number of both tile lengths (6/9 and 6/6): wrapping by it leaves
// the bands where they were, whichever layout the next frame has.
constexpr double kOffsetPeriod = 2.0;

float Wrapped(float offset)
{
    // fmod keeps the sign, so the result lies strictly between -2 and 2: 2.25 becomes 0.25 and
    // -2.25 becomes -0.25. A NaN or infinite offset restarts at 0 instead of sticking in the
    // stored state.
    const auto wrapped = static_cast<float>(std::fmod(static_cast<double>(offset), kOffsetPeriod));
    return std::isfinite(wrapped) ? wrapped : 0.0F;
}
} // namespace

SplitScrolling::SplitScrolling()
    : TableEffect(L"Split Scrolling", kParameters, nullptr, -1.0F)
{
}

std::unique_ptr<Processor> SplitScrolling::CreateProcessor()
{
    return std::make_unique<SplitScrollingProcessor>(renderer_);
}

SplitScrollingProcessor::~SplitScrollingProcessor()
{
    ReleaseResources();
}

bool SplitScrollingProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    ReleaseResources();
    mapping_ = Mapping::Create(renderer, 1);
    if (mapping_ == nullptr || !mapping_->IsValid() || !tiles_.Create(renderer, mapping_.get(), kQuads)) {
        return false;
    }
    offsets_ = {};
    previousFrameTime_ = frameTime;
    return true;
}

void SplitScrollingProcessor::ReleaseResources()
{
    // The tiles were created with a raw pointer to the mapping, so they go first.
    tiles_.Release();
    mapping_.reset();
}

SplitScrollingProcessor::Layout SplitScrollingProcessor::LayoutFor(float mode)
{
    // Both halves of the mode range run through the same three layouts; Process uses the half for
    // the direction. Mode 0.7 leaves 0.2, doubled to 0.4, which picks the second layout. In each
    // layout the band of width 1 gets 6 long tiles and the two of width 0.5 get 9 shorter ones.
    double g = std::fmod(static_cast<double>(mode), 0.5) * 2.0;
    if (!std::isfinite(g)) {
        g = 0.0;
    }
    if (g <= 0.33) {
        return {{-1.0F, -0.5F, 0.5F, 1.0F}, {9, 6, 9}};
    }
    if (g <= 0.66) {
        return {{-1.0F, -0.5F, 0.0F, 1.0F}, {9, 9, 6}};
    }
    return {{-1.0F, 0.0F, 0.5F, 1.0F}, {6, 9, 9}};
}

double SplitScrollingProcessor::RateFor(float speed)
{
    // Beyond 0.9 and below 0.1 the slope is five times steeper, so 1.0 counts as 1.4 and 0.0 as
    // -0.4. The cube keeps the sign: 0.5 stands still, 0.25 gives -1, and the ends give about 46.7
    // and -46.7.
    if (speed > 0.9F) {
        speed = (speed - 0.9F) * 5.0F + 0.9F;
    }
    if (speed < 0.1F) {
        speed = (speed - 0.1F) * 5.0F + 0.1F;
    }
    return std::pow(static_cast<double>((speed - 0.5F) * 4.0F), 3.0);
}

bool SplitScrollingProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input,
                                      OutputSize /*size*/, EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || !tiles_.Complete(kQuads)) {
        return false;
    }
    const float mode = BuiltIn::Value(values, 1);
    const auto step = static_cast<float>(RateFor(BuiltIn::Value(values, 0)) * frameDelta_);
    offsets_[0] = Wrapped(offsets_[0] + step);
    offsets_[1] = Wrapped(offsets_[1] - step);
    offsets_[2] = Wrapped(offsets_[2] + step * 1.5F);
    const Layout layout = LayoutFor(mode);
    const bool vertical = mode >= 0.5F;
    return BuiltIn::RenderInto(renderer, target, "SplitScrollingProcessor", [&] {
        renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        mapping_->SetTexture(0, picture);
        for (int k = 0; k < kBands; ++k) {
            const float lower = layout.borders[static_cast<size_t>(k)];
            const float upper = layout.borders[static_cast<size_t>(k + 1)];
            const int n = layout.counts[static_cast<size_t>(k)];
            const float length = 6.0F / static_cast<float>(n);
            // 6000 / n is a thousand tile lengths, which shifts no tile but keeps the fmod
            // argument positive for negative offsets. With n = 6 and offset -0.25, 999.75 leaves
            // 0.75 and start is -1.25. Start is thus about -2 to -1 at most, and the row, 6 units
            // long, covers -1 to 1 at every offset.
            const float start = static_cast<float>(std::fmod(
                                    static_cast<double>(6000.0F / static_cast<float>(n) + offsets_[static_cast<size_t>(k)]),
                                    static_cast<double>(length))) -
                                2.0F;
            for (int j = 0; j < n; ++j) {
                const float a = static_cast<float>(j * 6) / static_cast<float>(n) + start;
                const float b = length + a;
                Quad* quad = tiles_[static_cast<size_t>(kTilesPerBand * k + j)];
                // Both branches list the corners as upper left, upper right, lower left, lower
                // right, so the picture stays upright and only the scroll axis changes.
                if (vertical) {
                    BuiltIn::PlaceCorners(quad->GetMesh(), {Float2{lower, b}, Float2{upper, b}, Float2{lower, a},
                                                            Float2{upper, a}});
                } else {
                    BuiltIn::PlaceCorners(quad->GetMesh(), {Float2{a, upper}, Float2{b, upper}, Float2{a, lower},
                                                            Float2{b, lower}});
                }
                renderer->Draw(quad);
            }
        }
    });
}
