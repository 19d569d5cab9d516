/*
 * Draws a ring of triangles around the centre, each showing the same triangle of the picture,
 * which turns over time. Process advances the angle, derives the three texture points from it,
 * then places and draws as many of the ready-made quads as the divisions value asks for. The angle
 * carries over from frame to frame, while corners and texture points are set again for each draw.
 */
#include "Effects/Kaleido/KaleidoProcessor.h"

#include <cmath>

#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Speed", 0.5F}, {L"Divisions", 0.2F}};
constexpr double kTurn = 6.283185307179586;
} // namespace

Kaleido::Kaleido()
    : TableEffect(L"Kaleido", kParameters, nullptr, -1.0F)
{
}

std::unique_ptr<Processor> Kaleido::CreateProcessor()
{
    return std::make_unique<KaleidoProcessor>(renderer_);
}

KaleidoProcessor::~KaleidoProcessor()
{
    ReleaseResources();
}

bool KaleidoProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    ReleaseResources();
    mapping_ = Mapping::Create(renderer, 1);
    if (mapping_ == nullptr || !mapping_->IsValid()) {
        mapping_.reset();
        return false;
    }
    // All 36 quads are made up front, so a change of divisions during playback needs no new
    // resources.
    if (!wedges_.Create(renderer, mapping_.get(), kMaxWedges)) {
        return false;
    }
    previousFrameTime_ = frameTime;
    return true;
}

void KaleidoProcessor::ReleaseResources()
{
    // The quads were created with a pointer to the mapping, so they go first.
    wedges_.Release();
    mapping_.reset();
}

int KaleidoProcessor::WedgesFor(float divisions)
{
    // Divisions beyond 0..1 would ask for more wedges than are made.
    return 4 * static_cast<int>(BuiltIn::Clamped01(divisions) * 8.0F + 1.0F);
}

bool KaleidoProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                               EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || !wedges_.Complete(kMaxWedges)) {
        return false;
    }
    const float speed = BuiltIn::Value(values, 0);
    angle_ += static_cast<float>(static_cast<double>(speed * speed) * (frameDelta_ * 10.0));
    // Whole turns change nothing; wrapping keeps the angle's precision.
    angle_ = static_cast<float>(std::fmod(static_cast<double>(angle_), kTurn));
    // An infinite or NaN angle would otherwise stay in the running sum for good.
    if (!std::isfinite(angle_)) {
        angle_ = 0.0F;
    }
    const int count = WedgesFor(BuiltIn::Value(values, 1));
    const auto wedges = static_cast<float>(count);
    const float s = std::sin(angle_);
    const float co = std::cos(angle_);
    const auto toTexture = [&](Float2 p) {
        // Turns the point about the origin by the angle, then maps -1..1 to 0..1.
        return Float2{(co * p.x + s * p.y + 1.0F) * 0.5F, (-s * p.x + co * p.y + 1.0F) * 0.5F};
    };
    const auto rim = [](float a) {
        Float2 p{std::cos(a), std::sin(a)};
        // Pushes the point outwards until it reaches the edge of the target. The larger coordinate
        // starts at about 0.707 or more, so this ends quickly: the 45 degree direction takes four
        // steps to about 1.035.
        while (std::fabs(p.x) < 1.0F && std::fabs(p.y) < 1.0F) {
            p.x *= 1.1F;
            p.y *= 1.1F;
        }
        return p;
    };
    const Float2 centre = toTexture({-1.3F, -1.3F});
    const Float2 right = toTexture({1.3F, -1.3F});
    const Float2 top = toTexture({0.0F, 1.3F});
    return BuiltIn::RenderInto(renderer, target, "KaleidoProcessor", [&] {
        renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        mapping_->SetTexture(0, picture);
        for (int i = 0; i < count; ++i) {
            // Starting at 45 degrees with a multiple of 4 wedges puts a boundary through each
            // corner of the target, so the straight outer edges never cut a corner off.
            const auto start = static_cast<float>(
                static_cast<double>(static_cast<float>(2 * i) * 3.1415927F / wedges) + 0.7853981633974483);
            const auto end = static_cast<float>(
                static_cast<double>(static_cast<float>(2 * i + 2) * 3.1415927F / wedges) + 0.7853981633974483);
            Quad* quad = wedges_[static_cast<size_t>(i)];
            Mesh* mesh = quad->GetMesh();
            // The first and last corners coincide at the centre, which makes the quad a triangle.
            BuiltIn::PlaceCorners(mesh, {Float2{0.0F, 0.0F}, rim(start), rim(end), Float2{0.0F, 0.0F}});
            // Neighbouring wedges mirror each other.
            const bool even = i % 2 == 0;
            BuiltIn::MapCorners(mesh, {centre, even ? right : top, even ? top : right, centre});
            renderer->Draw(quad);
        }
    });
}
