/*
 * Warps the picture radially by moving the texture coordinates of a fixed grid of 100 by 100
 * cells. Each Process call turns the two parameter values into a table of sampling radii, looks up
 * every grid vertex in it by its distance from the centre, and draws the grid once over the
 * target. CreateResources has to make the grid first; without it Process returns false and draws
 * nothing.
 */
#include "Effects/FishEye/FishEyeProcessor.h"

#include <algorithm>
#include <cmath>

#include "Renderer/GPUSurface.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Level", 1.0F}, {L"Focal", 0.6F}};
constexpr int kCells = 100;
} // namespace

FishEye::FishEye()
    : TableEffect(L"Fish Eye", kParameters, L"", 0.0F)
{
}

std::unique_ptr<Processor> FishEye::CreateProcessor()
{
    return std::make_unique<FishEyeProcessor>(renderer_);
}

FishEyeProcessor::~FishEyeProcessor() = default;

bool FishEyeProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    grid_ = std::make_unique<GPUGrid>(renderer, 1, VertexFormat::Make(true, false, {2}), Float2{1.0F, 1.0F},
                                      Int2{kCells, kCells});
    // Dropping an invalid grid leaves grid_ null, which is what Process tests before it draws.
    if (!grid_->IsValid()) {
        grid_.reset();
        return false;
    }
    return true;
}

void FishEyeProcessor::ReleaseResources()
{
    grid_.reset();
}

void FishEyeProcessor::BuildTable(float level, float focal, RadialTable& table)
{
    constexpr double kPi = 3.141592653589793;
    for (int k = 0; k < kTableSize; ++k) {
        const float q = static_cast<float>(k) / 511.0F;
        const float q2 = q * q;
        float curve = 0.0F;
        // The logarithm is infinite at q = 1. With focal at most 1 that last entry fails this test
        // and takes the cosine branch instead.
        if (q < focal) {
            curve = static_cast<float>(q + static_cast<double>(q2) * std::log(1.0 - static_cast<double>(q2)));
        } else if (q >= 0.85F) {
            // Climbs from 0 at q = 0.85 through 0.5 at 0.925 to 1 at the table's end.
            curve = static_cast<float>((std::cos(kPi * (1.0 - (q - 0.85) / 0.15000000000000002)) + 1.0) * 0.5);
        } else {
            const float g = static_cast<float>(q + static_cast<double>(q2) * std::log(1.0 - static_cast<double>(q2)));
            // Fades the inner curve to 0 at 0.85, where the cosine starts. This branch needs focal
            // below 0.85, so the divisor stays positive.
            const double f = (q - static_cast<double>(focal)) / (0.85 - static_cast<double>(focal));
            curve = static_cast<float>((1.0 - f) * g + f * 0.0);
        }
        // For q near 0.5 and focal 0.6 the curve is 0.5 + 0.25 * ln(0.75), about 0.43; level 0.5
        // gives about 0.46, and level 0 keeps q.
        table[static_cast<size_t>(k)] = q * (1.0F - level) + curve * level;
    }
}

bool FishEyeProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                               EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || grid_ == nullptr) {
        return false;
    }
    RadialTable table;
    // A focal beyond 0..1 would reach the table's infinite end.
    BuildTable(BuiltIn::Value(values, 0), BuiltIn::Clamped01(BuiltIn::Value(values, 1)), table);
    Mesh* mesh = grid_->GetMesh();
    const float* positions = mesh->GetPositions();
    for (int32_t v = 0; v < mesh->GetVertexCount(); ++v) {
        const float px = positions[3 * v];
        const float py = positions[3 * v + 1];
        const double r2 = static_cast<double>(px * px) + static_cast<double>(py * py);
        // Dividing by the square root of 2 puts a corner at (1, 1) on the last entry; a vertex at
        // (1, 0) lands on index 361.
        const auto scaled = static_cast<float>(static_cast<float>(std::sqrt(r2)) / 1.4142135623730951);
        const int index = std::clamp(static_cast<int>(scaled * 511.0F), 0, kTableSize - 1);
        const float value = table[static_cast<size_t>(index)];
        float mx = 0.0F;
        float my = 0.0F;
        // A vertex exactly at the centre has no direction; it keeps (0, 0) and avoids dividing by
        // zero.
        if (px != 0.0F || py != 0.0F) {
            const float r = std::sqrt(px * px + py * py);
            mx = value * px / r;
            my = value * py / r;
        }
        mesh->SetTexCoord(0, v, (mx + 1.0F) * 0.5F, 1.0F - (my + 1.0F) * 0.5F);
    }
    mesh->CommitTexCoords(0);
    return BuiltIn::RenderInto(renderer, target, "FishEyeProcessor", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        grid_->SetTexture(0, picture);
        renderer->Draw(grid_.get());
    });
}
