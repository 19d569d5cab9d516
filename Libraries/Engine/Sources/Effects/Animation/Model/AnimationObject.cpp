/*
 * Plays an animation: maps a time to a pair of cues, computes the items' current values and draws
 * them as quads. CreateProcessors must run first, then SetTime, then Draw. SetTime wraps the time
 * and remembers the two cues, and each processor's Update finds the same segment and fills its
 * values_. Draw then reads those values by index, applies the modes and writes the four vertices.
 * Animation, cues and items are borrowed through plain pointers and must outlive the objects here.
 */
#include "Effects/Animation/Model/AnimationObject.h"

#include <cmath>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"

namespace {

// A mode text's comma-separated names, trimmed, without copying; at most
// four are kept.
struct ModeTokens {
    // These view the caller's text, which must stay alive and unchanged while they are used.
    std::array<std::wstring_view, 4> names;
    size_t count = 0;
};

// "ADD, ONE ,ZERO" gives three names. Just spaces are trimmed, not tabs. An empty text gives one
// empty name rather than none, and whatever follows the fourth name is ignored.
ModeTokens Cut(std::wstring_view text)
{
    ModeTokens tokens;
    size_t at = 0;
    while (tokens.count < tokens.names.size()) {
        const size_t comma = text.find(L',', at);
        std::wstring_view token = text.substr(at, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - at);
        const size_t begin = token.find_first_not_of(L' ');
        // A blank token is replaced by an empty view, because substr would throw if handed npos.
        token = begin == std::wstring_view::npos ? std::wstring_view() : token.substr(begin);
        // For an empty token find_last_not_of returns npos, and adding 1 wraps it to 0, so the
        // result stays empty.
        token = token.substr(0, token.find_last_not_of(L' ') + 1);
        tokens.names[tokens.count++] = token;
        if (comma == std::wstring_view::npos) {
            break;
        }
        // After a trailing comma this equals the text's length, which substr still accepts; "ADD,"
        // thus gives "ADD" and an empty name.
        at = comma + 1;
    }
    return tokens;
}

// Optional operands: absent ones are 0, present ones must be known.
template <typename ParseOperand>
bool Operands(const ModeTokens& tokens, size_t first, size_t last, ParseOperand parse, int32_t* codes)
{
    // The caller passes its array advanced by one, so token 2 goes to codes[1], which is element 2
    // of the caller's array. An empty name after a trailing comma counts as present and fails.
    for (size_t i = first; i <= last; ++i) {
        codes[i - 1] = 0;
        if (i < tokens.count && !parse(tokens.names[i], codes[i - 1])) {
            return false;
        }
    }
    return true;
}

} // namespace

// Walks the cues, adding up lengths, until the time falls between one cue and the next. With
// lengths 1, 2 and 1, time 2.5 passes the segment from 0 to 1 and stops in the one from 1 to 3,
// between cues 1 and 2. There must be at least one cue, which callers ensure through IsPlayable.
AnimationSegment FindAnimationSegment(const Animation& animation, double time)
{
    AnimationSegment segment;
    const auto& cues = animation.cues;
    for (size_t k = 1; k < cues.size(); ++k) {
        segment.to = k;
        const double end = segment.start + cues[segment.from]->length;
        // Both ends are inclusive, so a time exactly on a boundary belongs to the earlier segment,
        // at its far end.
        if (segment.start <= time && time <= end) {
            segment.end = end;
            return segment;
        }
        segment.from = k;
        segment.start = end;
    }
    // The time lies in the last cue's own length. With lengths 1, 2 and 1, time 3.5 gives a
    // segment from 3 to 4 that leads back to cue 0. In kOnce the segment stays on the last cue and
    // has no extent.
    segment.pastEnd = true;
    segment.to = segment.from;
    if (animation.loopMode != Animation::kOnce) {
        segment.to = 0;
        segment.end = segment.start + cues[segment.from]->length;
    } else {
        segment.end = segment.start;
    }
    return segment;
}

// Item processors.

AnimationItemProcessor::AnimationItemProcessor(GPU_OLD::Renderer* renderer, const Animation* animation,
                                               const AnimationItem* item)
    : GraphicalObject(renderer, nullptr)
    , animation_(animation)
    , item_(item)
    , surface_(std::make_unique<GPU_OLD::GPUSurface>(renderer, 1, GPU_OLD::VertexFormat::Make(true, false, {2})))
    , values_(item->GetProperties())
{
    // For each property and cue, carried_ holds the value in force there: the cue's own record,
    // else the last one before it, else the item's default. If Visible defaults to true and just
    // the second of three cues records false, the row is true, false, false. Update can then read
    // both ends of a segment without searching.
    carried_.resize(values_.size());
    for (size_t p = 0; p < values_.size(); ++p) {
        const PropertyValue* value = &item->GetProperties()[p].value;
        for (const std::unique_ptr<AnimationCue>& cue : animation->cues) {
            if (const PropertyValue* recorded = cue->FindRecord(item->GetName(), values_[p].name)) {
                value = recorded;
            }
            // Points at the default or the cue's record instead of copying, which relies on the
            // model not changing.
            carried_[p].push_back(value);
        }
    }
}

AnimationItemProcessor::~AnimationItemProcessor() = default;

void AnimationItemProcessor::Update(bool forward, double time)
{
    if (!animation_->IsPlayable()) {
        return;
    }
    const AnimationSegment segment = FindAnimationSegment(*animation_, time);
    // A segment without extent, such as the kOnce hold, counts as fully reached; this also avoids
    // dividing zero by zero.
    auto t = static_cast<float>(segment.end == segment.start ? 1.0
                                                             : (time - segment.start) / (segment.end - segment.start));
    // Playing backward swaps the ends and mirrors the fraction, so the position is unchanged: a
    // quarter of the way from cue 0 to cue 1 becomes three quarters of the way from cue 1 to cue
    // 0.
    if (!forward) {
        t = 1.0F - t;
    }
    const size_t from = forward ? segment.from : segment.to;
    const size_t to = forward ? segment.to : segment.from;
    // The cue being approached decides between blending and jumping, so the same segment can
    // behave differently in the two directions.
    const bool interpolate = animation_->cues[to]->interpolate;
    for (size_t p = 0; p < values_.size(); ++p) {
        const PropertyValue& a = *carried_[p][from];
        const PropertyValue& b = *carried_[p][to];
        if (interpolate) {
            PropertyValue::Lerp(a, b, t, values_[p].value);
        } else {
            // Without blending, the target's value applies as soon as the start is left; the old
            // value shows just at a fraction of exactly 0.
            PropertyValue::Assign(t == 0.0F ? a : b, values_[p].value);
        }
    }
}

// The result points into values_, which Update rewrites in place, so it shows the new value after
// the next update.
const PropertyValue* AnimationItemProcessor::FindValue(std::wstring_view name) const
{
    for (const AnimationItemProperty& property : values_) {
        if (property.name == name) {
            return &property.value;
        }
    }
    return nullptr;
}

// Translates the mode texts on each draw, as cues may change them. A missing or unknown name
// returns false and the caller skips the item. The blend mode goes to the renderer before the
// colour and alpha texts are checked, so it stays set even if one of those fails.
bool AnimationItemProcessor::ApplyModes(const PropertyValue& blending, const PropertyValue& colour,
                                        const PropertyValue& alpha, const PropertyValue& rgba)
{
    const ModeTokens blend = Cut(blending.text);
    GPU_OLD::BlendMode mode;
    if (blend.count < 3 || !ParseBlendEquation(blend.names[0], mode.equation) ||
        !ParseSourceBlendFactor(blend.names[1], mode.source) ||
        !ParseDestinationBlendFactor(blend.names[2], mode.destination)) {
        return false;
    }
    renderer_->SetBlendMode(mode);

    const ModeTokens colourTokens = Cut(colour.text);
    int32_t colourCodes[4] = {};
    // A function and one operand are required; two more operands are optional and default to code
    // 0. "REPLACE,TEXTURE_COLOR" becomes 0, 0, 0, 0.
    if (colourTokens.count < 2 || !ParseColorCombineFunction(colourTokens.names[0], colourCodes[0]) ||
        !ParseColorCombineOperand(colourTokens.names[1], colourCodes[1]) ||
        !Operands(colourTokens, 2, 3, ParseColorCombineOperand, colourCodes + 1)) {
        return false;
    }
    const ModeTokens alphaTokens = Cut(alpha.text);
    int32_t alphaCodes[3] = {};
    if (alphaTokens.count < 2 || !ParseAlphaCombineFunction(alphaTokens.names[0], alphaCodes[0]) ||
        !ParseAlphaCombineOperand(alphaTokens.names[1], alphaCodes[1]) ||
        !Operands(alphaTokens, 2, 2, ParseAlphaCombineOperand, alphaCodes + 1)) {
        return false;
    }
    GPU_OLD::Mapping* mapping = surface_->GetMapping();
    mapping->SetColorOperation(0, {colourCodes[0], colourCodes[1], colourCodes[2], colourCodes[3]});
    // Alpha takes at most two operands, so the last place is filled with 0.
    mapping->SetAlphaOperation(0, {alphaCodes[0], alphaCodes[1], alphaCodes[2], 0});
    const std::array<float, 4>& c = rgba.float4;
    surface_->SetColor({c[0], c[1], c[2], c[3]});
    return true;
}

// The render state is set for invisible items too; visibility decides just whether the surface is
// drawn.
GPU_OLD::GPUResultCode AnimationItemProcessor::Finish(bool visible)
{
    renderer_->SetRenderState(0, true);
    return visible ? surface_->Draw() : GPU_OLD::Result::kOK;
}

AnimationItemQuadProcessor::AnimationItemQuadProcessor(GPU_OLD::Renderer* renderer, const Animation* animation,
                                                       const AnimationItem* item)
    : AnimationItemProcessor(renderer, animation, item)
{
}

void AnimationItemQuadProcessor::SetTexture(GPU_OLD::Texture2D* texture) { surface_->SetTexture(0, texture); }

// An invalid surface or unusable mode text skips the quad and still reports kOK.
GPU_OLD::GPUResultCode AnimationItemQuadProcessor::Draw()
{
    // The kind declares Visible, Pos, Size, Rotation, RGBA and the three
    // mode texts in this order.
    if (!surface_->IsValid() || !ApplyModes(Value(5), Value(6), Value(7), Value(4))) {
        return GPU_OLD::Result::kOK;
    }
    const std::array<float, 3>& pos = Value(1).float3;
    const std::array<float, 2>& size = Value(2).float2;
    const std::array<float, 3>& rotation = Value(3).float3;
    // Pos is the centre: a position of 1 and a size of 4 reach from -1 to 3.
    const float left = pos[0] - size[0] * 0.5F;
    const float right = pos[0] + size[0] * 0.5F;
    const float bottom = pos[1] - size[1] * 0.5F;
    const float top = pos[1] + size[1] * 0.5F;
    // The angles go straight to cos and sin, so they are in radians. The six factors are the same
    // for the four corners and are computed once.
    const float c1 = std::cos(rotation[0]);
    const float s1 = std::sin(rotation[0]);
    const float c2 = std::cos(rotation[1]);
    const float s2 = std::sin(rotation[1]);
    const float c3 = std::cos(rotation[2]);
    const float s3 = std::sin(rotation[2]);
    const float corners[4][2] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
    GPU_OLD::Mesh* mesh = surface_->GetMesh();
    for (int32_t v = 0; v < 4; ++v) {
        const float x0 = corners[v][0];
        const float y0 = corners[v][1];
        const float z0 = pos[2];
        const float y1 = y0 * c1 - z0 * s1;
        const float z1 = z0 * c1 - y0 * s1;
        const float x2 = x0 * c2 - z1 * s2;
        const float z2 = z1 * c2 - x2 * s2;
        const float x3 = x2 * c3 - y1 * s3;
        const float y3 = y1 * c3 - x2 * s3;
        mesh->SetPosition(v, x3, y3, z2);
    }
    mesh->CommitPositions();
    return Finish(Value(0).boolean);
}

AnimationItemCustomQuadProcessor::AnimationItemCustomQuadProcessor(GPU_OLD::Renderer* renderer,
                                                                   const Animation* animation,
                                                                   const AnimationItem* item)
    : AnimationItemProcessor(renderer, animation, item)
{
}

void AnimationItemCustomQuadProcessor::SetTexture(GPU_OLD::Texture2D* texture) { surface_->SetTexture(0, texture); }

GPU_OLD::GPUResultCode AnimationItemCustomQuadProcessor::Draw()
{
    // Visible, V1 to V4, T1 to T4, Translation, Rotation (not drawn), RGBA
    // and the three mode texts, in this order.
    if (!surface_->IsValid() || !ApplyModes(Value(12), Value(13), Value(14), Value(11))) {
        return GPU_OLD::Result::kOK;
    }
    const std::array<float, 3>& translation = Value(9).float3;
    GPU_OLD::Mesh* mesh = surface_->GetMesh();
    for (int32_t v = 0; v < 4; ++v) {
        // The vertex number selects the properties: vertex 2 reads index 3, V3, and below index 7,
        // T3.
        const std::array<float, 3>& corner = Value(1 + static_cast<size_t>(v)).float3;
        mesh->SetPosition(v, corner[0] + translation[0], corner[1] + translation[1], corner[2] + translation[2]);
        const std::array<float, 2>& texel = Value(5 + static_cast<size_t>(v)).float2;
        mesh->SetTexCoord(0, v, texel[0], texel[1]);
    }
    mesh->CommitPositions();
    mesh->CommitTexCoords(0);
    return Finish(Value(0).boolean);
}

// The object.

AnimationObject::AnimationObject(GPU_OLD::Renderer* renderer, const Animation* animation)
    : GraphicalObject(renderer, nullptr)
    , animation_(animation)
{
}

AnimationObject::~AnimationObject() = default;

// Processors are appended in item order, which becomes the drawing order. Calling this twice would
// add a second set, and on failure those already created remain.
bool AnimationObject::CreateProcessors()
{
    for (const std::unique_ptr<AnimationItem>& item : animation_->items) {
        std::unique_ptr<AnimationItemProcessor> processor = item->CreateProcessor(renderer_, animation_);
        if (processor == nullptr) {
            return false;
        }
        processors_.push_back(std::move(processor));
    }
    return true;
}

// Does nothing for an unplayable animation, so to_ stays null and Draw shows nothing.
void AnimationObject::SetTime(bool forward, double time)
{
    if (!animation_->IsPlayable()) {
        return;
    }
    const double duration = animation_->GetDuration();
    // Wraps the time into one pass: with a duration of 4, 9.5 becomes 1.5. This happens in kOnce
    // as well, so a caller who wants the end held must keep the time below the duration.
    double local = std::fmod(time, duration);
    // An infinite or NaN time gives NaN here and is replaced by the start.
    if (!std::isfinite(local)) {
        local = 0.0;
    }
    // fmod keeps the sign, so -0.5 becomes 3.5 with a duration of 4. The remainder is smaller than
    // the duration, so one addition is enough.
    while (local < 0.0) {
        local += duration;
    }
    localTime_ = local;
    const AnimationSegment segment = FindAnimationSegment(*animation_, local);
    from_ = animation_->cues[segment.from].get();
    to_ = animation_->cues[segment.to].get();
    // Swapped just for Draw, which reads to_ as the cue being approached. The processors receive
    // the direction and swap for themselves.
    if (!forward) {
        std::swap(from_, to_);
    }
    for (const std::unique_ptr<AnimationItemProcessor>& processor : processors_) {
        processor->Update(forward, local);
    }
}

void AnimationObject::SetTexture(GPU_OLD::Texture2D* texture)
{
    for (const std::unique_ptr<AnimationItemProcessor>& processor : processors_) {
        processor->SetTexture(texture);
    }
}

GPU_OLD::GPUResultCode AnimationObject::Draw()
{
    // Nothing to show before a time was set, or for an animation that cannot play.
    if (to_ == nullptr) {
        return GPU_OLD::Result::kOK;
    }
    // The cue being approached decides this, so clearing repeats on each draw until the segment is
    // left.
    if (to_->clear) {
        renderer_->Clear({0.0F, 0.0F, 0.0F, 1.0F});
    }
    for (const std::unique_ptr<AnimationItemProcessor>& processor : processors_) {
        // The result code is not examined, so an item that fails does not stop those after it.
        processor->Draw();
    }
    return GPU_OLD::Result::kOK;
}
