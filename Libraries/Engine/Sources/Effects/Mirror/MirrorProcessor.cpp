/*
 * Fills the target with four copies of the whole picture that meet at a movable point, each
 * mirrored against its neighbours. Process converts the parameters to that point and stretches one
 * quad from it to each corner of the target. The mirroring comes from the placing of the corners
 * alone; the texture coordinates are left as they are.
 */
#include "Effects/Mirror/MirrorProcessor.h"

#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"X", 0.5F}, {L"Y", 0.5F}};
}

Mirror::Mirror()
    : TableEffect(L"Mirror", kParameters, nullptr, 0.0F)
{
}

std::unique_ptr<Processor> Mirror::CreateProcessor()
{
    return std::make_unique<MirrorProcessor>(renderer_);
}

MirrorProcessor::~MirrorProcessor()
{
    ReleaseResources();
}

bool MirrorProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    ReleaseResources();
    mapping_ = Mapping::Create(renderer, 1);
    if (mapping_ == nullptr || !mapping_->IsValid()) {
        return false;
    }
    const VertexFormat format = VertexFormat::Make(false, false, {2});
    for (auto& quad : quads_) {
        quad = std::make_unique<Quad>(renderer, mapping_.get(), format, Int2{1, 1}, Float2{2.0F, 2.0F});
        if (!quad->IsValid()) {
            return false;
        }
    }
    return true;
}

void MirrorProcessor::ReleaseResources()
{
    // The quads were built on the mapping, so they are released before it.
    for (auto& quad : quads_) {
        quad.reset();
    }
    mapping_.reset();
}

bool MirrorProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                              EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    // The quads are made in order and creation stops at the first failure, so a last quad that
    // exists means the others do too.
    if (picture == nullptr || mapping_ == nullptr || quads_[3] == nullptr) {
        return false;
    }
    // Parameters run 0..1 from the upper left, device units -1..1 with y upwards: X 0.25 gives
    // -0.5 and Y 0.25 gives 0.5.
    const float cx = 2.0F * BuiltIn::Value(values, 0) - 1.0F;
    const float cy = 1.0F - 2.0F * BuiltIn::Value(values, 1);
    // The outer corner of each copy: lower left upright, lower right mirrored
    // left to right, upper left top to bottom, upper right both ways.
    const Float2 outer[4] = {{-1.0F, -1.0F}, {1.0F, -1.0F}, {-1.0F, 1.0F}, {1.0F, 1.0F}};
    return BuiltIn::RenderInto(renderer, target, "MirrorProcessor", [&] {
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        mapping_->SetTexture(0, picture);
        for (size_t q = 0; q < quads_.size(); ++q) {
            const Float2 o = outer[q];
            // The second corner is the meeting point in all four quads, so the same corner of the
            // picture touches there. With X at 0 the left copies have no width and the right ones
            // span the target.
            BuiltIn::PlaceCorners(quads_[q]->GetMesh(), {Float2{o.x, cy}, Float2{cx, cy}, o, Float2{cx, o.y}});
            renderer->Draw(quads_[q].get());
        }
    });
}
