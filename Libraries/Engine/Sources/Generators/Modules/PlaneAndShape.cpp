/*
 * Draws four textured effects that react to music: a plane that changes pose, a band shaped by
 * audio samples, a bent grid and a solid with random vertices. Parameters come first; Start then
 * builds the GPU objects and refuses without a texture, and Process draws nothing while those
 * objects are missing. Process reads tempo, beat or bass values through helpers and edits vertex
 * positions in place, as three floats per vertex. CommitPositions has to follow such edits and
 * precede the draw.
 */
#include "Generators/Modules/PlaneAndShape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Generators/Modules/ModuleSupport.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Renderer.h"
#include "Renderer/TransformationMatrix.h"
#include "System/SysTime.h"

using namespace GeneratorModules;

namespace {

// Grids are kept to a size the machine can hold.
constexpr int32_t kMaxGridSide = 1024;

// The test also fails for NaN, so NaN, zero and negative sides become 1 and the cast stays in
// range. Fractions are cut: 15.7 gives 15, and 5000 gives 1024.
int32_t GridSide(float value)
{
    return value >= 1.0F ? static_cast<int32_t>(std::fmin(value, static_cast<float>(kMaxGridSide))) : 1;
}

void LoadIdentities(GPU_OLD::Renderer& renderer)
{
    renderer.GetProjectionMatrix()->LoadIdentity();
    renderer.GetModelViewMatrix()->LoadIdentity();
}

// One beat in seconds; false when the tempo gives none.
bool BeatLength(double& seconds)
{
    // A tempo of 120 gives 0.5. Tempo 0 gives infinity and a negative tempo a negative length, and
    // both fail the test below; seconds is written even then, so callers must check the result.
    seconds = 60.0 / static_cast<double>(Tempo());
    return seconds > 0.0 && std::isfinite(seconds);
}

// Multiplies by 1, 2 or 3 again and again while below a second.
double StretchToASecond(double duration)
{
    // The factor can be 1 many times in a row, hence the cap on passes. Whole factors keep the
    // length a multiple of its start: 0.5 may reach 1.5 at once, or stay at 0.5 and then reach
    // 1.0.
    for (int i = 0; duration < 1.0 && i < 4096; ++i) {
        duration *= static_cast<double>(std::rand() % 3 + 1);
    }
    return duration;
}

} // namespace

AnimatedPlaneProcessor::AnimatedPlaneProcessor() = default;
AnimatedPlaneProcessor::~AnimatedPlaneProcessor() = default;

bool AnimatedPlaneProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    if (name == L"texture") {
        return FindTexture(value, texture_);
    }
    if (name == L"animation_frequency") {
        return frequency_.SetFromText(value);
    }
    return false;
}

bool AnimatedPlaneProcessor::Start(double /*time*/)
{
    if (texture_ == nullptr) {
        return false;
    }
    mapping_ = GPU_OLD::Mapping::Create(GetRenderer(), 1);
    plane_ = std::make_unique<GPU_OLD::Quad>(GetRenderer(), mapping_.get(), ColourAndNormal(), GPU_OLD::Int2{1, 1},
                                             GPU_OLD::Float2{2.0F, 2.0F});
    plane_->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    SetTexturedUnit(*mapping_, kTextureAlpha);
    return true;
}

// Rewrites x and y of the four corners from a constant square, not from the last frame, so errors
// do not build up. The sine is about zero at progress 0 and 1, so a twist begins and ends square;
// the other phases write no vertices and rely on that.
void AnimatedPlaneProcessor::Twist(float progress)
{
    GPU_OLD::Mesh* mesh = plane_->GetMesh();
    float* positions = mesh->GetPositions();
    static constexpr float kCorners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    const float s = std::sin(2.0F * progress * 3.1415926F);
    const auto b = static_cast<int64_t>(variation_);
    // Strength 0, 1 or 2, since variation_ comes from rand and is not negative. A multiple of 3
    // leaves the plane undistorted for the phase.
    const auto factor = [](int64_t n) { return static_cast<float>(n % 3); };
    for (size_t v = 0; v < 4; ++v) {
        float x = kCorners[v][0];
        float y = kCorners[v][1];
        // Odd values shear x, but only when 4 is also set; for even values 2 shears y, then 4 or 8
        // stretches x. With b = 5 and progress 0.25, s is 1 and the factor is 5 % 3 = 2, so the
        // corner (1, 1) moves to x = 3.
        if ((b & 1) != 0) {
            if ((b & 4) != 0) {
                x = x + s * factor(b) * y;
            }
        } else if ((b & 2) != 0) {
            y = y + s * factor(b + 2) * x;
        } else if ((b & 4) != 0) {
            x = x * (1.0F + s * factor(b + 1));
        } else if ((b & 8) != 0) {
            x = x * (1.0F + s * factor(7 * b));
        }
        positions[3 * v] = x;
        positions[3 * v + 1] = y;
    }
    mesh->CommitPositions();
}

void AnimatedPlaneProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double time)
{
    if (plane_ == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    mapping_->SetTexture(0, CurrentTexture(texture_));
    renderer->ClearDepth(1.0F);
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, false);
    renderer->SetCullMode(2);
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode(BlendOf(0));
    SetPerspective(*renderer, 90.0F, 1.0F);
    // The 0.01 keeps the divisor above zero while phaseDuration_ is still 0. With the initial
    // start of -1, a first frame at time 0 gives 1 / 0.01 = 100, clamped to 1, so the opening rest
    // counts as finished at once.
    const float progress =
        std::min(1.0F, static_cast<float>((time - phaseStart_) / (phaseDuration_ + 0.01)));
    GPU_OLD::TransformationMatrix* matrix = renderer->GetModelViewMatrix();
    const bool turning = (variation_ & 0x30) != 0;
    switch (phase_) {
    case kAway:
        // Depth runs from -1 to -31 here and from -31 to -1 in kBack, so the two phases join
        // without a jump. A spin covers a full 360 degrees and ends in the pose it started from.
        matrix->Translate(0.0F, 0.0F, -30.0F * progress - 1.0F);
        if (turning) {
            matrix->Rotate(1.0F, 1.0F, 0.0F, 360.0F * progress);
        }
        break;
    case kBack:
        matrix->Translate(0.0F, 0.0F, 30.0F * progress - 31.0F);
        if (turning) {
            matrix->Rotate(1.0F, 1.0F, 0.0F, 360.0F * progress);
        }
        break;
    case kTwist:
        Twist(progress);
        matrix->Translate(0.0F, 0.0F, -1.0F);
        if ((variation_ & 0x10) != 0) {
            matrix->Rotate(1.0F, 1.0F, 0.0F, 360.0F * progress);
        } else if ((variation_ & 0x20) != 0) {
            matrix->Rotate(1.0F, 0.0F, 1.0F, 360.0F * progress);
        } else {
            matrix->Rotate(0.0F, 1.0F, 1.0F, 360.0F * progress);
        }
        break;
    default:
        matrix->Translate(0.0F, 0.0F, -1.0F);
        break;
    }
    renderer->Draw(plane_.get());
    // The clamp yields exactly 1.0F, so this exact comparison does detect the end of a phase.
    if (progress != 1.0F) {
        return;
    }
    // A finished rest or twist keeps its end pose until a beat arrives; the flights out and back
    // move on without waiting.
    if ((phase_ == kRest || phase_ == kTwist) && !IsBeat()) {
        return;
    }
    NextPhase(time);
}

// Picks the phase that follows a finished one, restarts the phase clock and draws new random bits.
// The early return leaves phaseStart_ as it was, so progress stays 1 and Process can ask again on
// a later frame.
void AnimatedPlaneProcessor::NextPhase(double time)
{
    double beat = 0.0;
    // Without a beat length the finished pose holds.
    if (!BeatLength(beat)) {
        return;
    }
    const float frequency = frequency_.Get();
    switch (phase_) {
    case kRest: {
        float bass = 0.0F;
        // Louder bass makes leaving the rest likelier: bass 0.25 at frequency 1 sets 0.5 against
        // the random draw. A lost draw keeps kRest and its old duration, but the clock still
        // restarts below. Without the channel the rest always ends.
        if (ChannelValue(L"audio:0:bass", bass) && !(bass * 2.0F * frequency > RandomFraction())) {
            break;
        }
        phaseDuration_ = static_cast<double>(std::rand() % 2 + 1) * beat;
        if (std::rand() % 3 != 0) {
            phase_ = kTwist;
            phaseDuration_ = StretchToASecond(phaseDuration_);
        } else {
            phase_ = kAway;
        }
        break;
    }
    case kAway:
        phase_ = kBack;
        phaseDuration_ = beat;
        break;
    case kBack:
        phase_ = kTwist;
        phaseDuration_ = StretchToASecond(beat);
        break;
    default:
        // At frequency 1, one third is set against the draw. A win leads to a flight or another
        // twist, which here lasts a single beat and is not stretched to a second.
        if (frequency / 3.0F > RandomFraction()) {
            phase_ = RandomFraction() <= 0.3F ? kTwist : kAway;
            phaseDuration_ = beat;
        } else {
            phase_ = kRest;
            phaseDuration_ = (1.0 + static_cast<double>(RandomFraction())) * beat;
        }
        break;
    }
    phaseStart_ = time;
    variation_ = std::rand();
}

void AnimatedPlaneProcessor::Stop()
{
    plane_.reset();
    mapping_.reset();
}

ShapeAudioProcessor::ShapeAudioProcessor()
    : colour_({1.0F, 1.0F, 1.0F, 1.0F})
{
}

ShapeAudioProcessor::~ShapeAudioProcessor() = default;

bool ShapeAudioProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    if (name == L"texture") {
        return FindTexture(value, texture_);
    }
    if (name == L"width") {
        width_.SetFromText(value);
        return true;
    }
    if (name == L"color") {
        colour_.SetFromText(value);
        return true;
    }
    if (name == L"shape") {
        // An unknown keyword leaves shape_ as it was and still counts as accepted.
        const int32_t shape = FXParsing::IndexOf(value, {L"line", L"fill"});
        if (shape >= 0) {
            shape_ = shape;
        }
        return true;
    }
    return AudioShapeGenerator::LoadParameterRessources(name, value);
}

bool ShapeAudioProcessor::Start(double /*time*/)
{
    if (texture_ == nullptr) {
        return false;
    }
    const float resolution = GetResolution();
    // Fewer than two points make no band: nothing is drawn.
    points_ = resolution >= 2.0F ? static_cast<int32_t>(std::fmin(resolution, 65536.0F)) : 0;
    if (points_ < 2) {
        return true;
    }
    // A row of points_ - 1 cells has points_ vertices along each edge. Resolution 128 gives 127
    // cells, and Process relies on the second edge starting at vertex 128.
    band_ = std::make_unique<GPU_OLD::GPUGrid>(GetRenderer(), 1, ColourOnly(), GPU_OLD::Float2{1.0F, width_.Get()},
                                               GPU_OLD::Int2{points_ - 1, 1});
    SetTexturedUnit(*band_->GetMapping(), kVertexAlpha);
    const std::array<float, 4> c = colour_.Evaluate();
    band_->SetColor({c[0], c[1], c[2], c[3]});
    return true;
}

void ShapeAudioProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double /*time*/)
{
    if (band_ == nullptr || band_->GetMesh() == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    band_->SetTexture(0, CurrentTexture(texture_));
    GPU_OLD::Mesh* mesh = band_->GetMesh();
    float* positions = mesh->GetPositions();
    const float resolution = GetResolution();
    const float h = width_.Get() / 2.0F;
    const float offset = GetOffset();
    for (int32_t j = 0; j < points_; ++j) {
        const float v = GetSource()->GetValue(static_cast<float>(j) / resolution) * GetScale();
        float top = v + h + offset;
        float bottom = v - h + offset;
        if (shape_ == 1) {
            // The filled band reaches from the sample to the offset line, with h added at both
            // ends so that it is never thinner than the width. With h = 0.025 and offset 0, v =
            // 0.4 spans -0.025 to 0.425, where the line shape would span 0.375 to 0.425.
            top = v >= 0.0F ? v + h + offset : h + offset;
            bottom = v >= 0.0F ? offset - h : v - h + offset;
        }
        positions[3 * j + 1] = top;
        positions[3 * (points_ + j) + 1] = bottom;
    }
    mesh->CommitPositions();
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode({GPU_OLD::BLEND_ADD, GPU_OLD::BLEND_ONE, GPU_OLD::BLEND_ONE});
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, false);
    if (colour_.IsAnimated()) {
        const std::array<float, 4> c = colour_.Evaluate();
        band_->SetColor({c[0], c[1], c[2], c[3]});
    }
    LoadIdentities(*renderer);
    renderer->SetCullMode(0);
    renderer->Draw(band_.get());
}

void ShapeAudioProcessor::Stop() { band_.reset(); }

DeformatorProcessor::DeformatorProcessor() = default;
DeformatorProcessor::~DeformatorProcessor() = default;

bool DeformatorProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    if (name == L"texture") {
        FindTexture(value, texture_);
        return true;
    }
    if (name == L"transparency") {
        transparency_.SetFromText(value);
        return true;
    }
    if (name == L"resolution") {
        resolution_.SetFromText(value);
        return true;
    }
    if (name == L"preset") {
        // The keyword order fixes the preset_ numbers that Deform switches on, so the two must
        // change together.
        return TakeKeyword(
            FXParsing::IndexOf(value, {L"Expand", L"QuickExpand", L"Whirl", L"LargeWhirl", L"Rotate", L"Random"}),
            preset_);
    }
    return false;
}

bool DeformatorProcessor::Start(double /*time*/)
{
    if (texture_ == nullptr) {
        return false;
    }
    pending_ = true;
    const auto& resolution = resolution_.Get();
    grid_ = std::make_unique<GPU_OLD::GPUGrid>(GetRenderer(), 1, ColourOnly(), GPU_OLD::Float2{1.0F, 1.0F},
                                               GPU_OLD::Int2{GridSide(resolution[0]), GridSide(resolution[1])});
    grid_->SetColor({1.0F, 1.0F, 1.0F, transparency_.Get()});
    SetTexturedUnit(*grid_->GetMapping(), kVertexAlpha);
    GPU_OLD::Mesh* mesh = grid_->GetMesh();
    if (mesh == nullptr) {
        return false;
    }
    const GPU_OLD::Float2 offset = GetRenderer()->GetPixelCenterCorrection({1, 1});
    float* positions = mesh->GetPositions();
    const auto count = static_cast<size_t>(mesh->GetVertexCount());
    for (size_t v = 0; v < count; ++v) {
        positions[3 * v] += offset.x;
        positions[3 * v + 1] += offset.y;
    }
    mesh->CommitPositions();
    // Copied after the shift above, so presets that work from rest_ keep the pixel-centre
    // correction.
    rest_.assign(positions, positions + 3 * count);
    return true;
}

// Moves the vertices for one frame. Presets 0 and 1 work on the current positions, so pending_
// must stop them after one pass or the grid would grow each frame. The others compute from rest_
// on each call, so their movement cannot pile up.
void DeformatorProcessor::Deform()
{
    if (!pending_) {
        return;
    }
    GPU_OLD::Mesh* mesh = grid_->GetMesh();
    float* positions = mesh->GetPositions();
    const auto count = static_cast<size_t>(mesh->GetVertexCount());
    SysTime* clock = SysTime::Get();
    const float m = std::sin(static_cast<float>(clock != nullptr ? clock->GetMilliseconds() : 0));
    float b = 0.0F;
    ChannelValue(L"audio:0:bass", b);
    const float root2 = std::sqrt(2.0F);
    // r is scaled so that the corner (1, 1) has r = 1, and q is measured from the downward axis,
    // 135 degrees there. point is the inverse, so r + 0.01 moves that corner to (1.01, 1.01).
    const auto polar = [](float x, float y, float& r, float& q) {
        r = std::sqrt((x * x + y * y) / 2.0F);
        q = std::atan2(x, -y);
    };
    const auto point = [root2](float r, float q, float& x, float& y) {
        x = r * root2 * std::sin(q);
        y = -r * root2 * std::cos(q);
    };
    float ox = 0.0F;
    float oy = 0.0F;
    float sx = 1.0F;
    float sy = 1.0F;
    // Drawn before the loop so that all vertices share one rectangle; a draw per vertex would tear
    // the grid apart.
    if (preset_ == 5) {
        ox = 2.0F * RandomFraction() - 1.5F;
        oy = 2.0F * RandomFraction() - 1.5F;
        sx = 2.0F * RandomFraction() + 0.1F;
        sy = 2.0F * RandomFraction() + 0.1F;
    }
    for (size_t v = 0; v < count; ++v) {
        float& x = positions[3 * v];
        float& y = positions[3 * v + 1];
        const float x0 = rest_[3 * v];
        const float y0 = rest_[3 * v + 1];
        float r = 0.0F;
        float q = 0.0F;
        switch (preset_) {
        case 0:
        case 1:
            polar(x, y, r, q);
            point(r + (preset_ == 0 ? 0.01F : 0.02F), q, x, y);
            break;
        case 2:
            x = x0 + 0.02F * std::cos(18.0F * b * y0);
            // x is a reference that the line above has already changed, so this wave follows the
            // shifted x. With bass 0 the grid just moves 0.02 along x.
            y = y0 + 0.03F * std::sin(14.0F * b * x);
            break;
        case 3: {
            polar(x0, y0, r, q);
            const float r2 = r * (1.0F + 0.03F * std::sin(-7.0F * (q - 3.1415925F * b)));
            point(r2, q + 0.03F * std::cos(12.0F * r2), x, y);
            break;
        }
        case 4:
            polar(x0, y0, r, q);
            // m lies within -1 to 1, so the sine is taken of 0.5 to 1.5 and yields about 0.48 to
            // 1.0. The turn therefore keeps one direction, by roughly 0.04 to 0.08 radians.
            point(r + 0.06F, q + 0.08F * std::sin(0.5F * m + 1.0F), x, y);
            break;
        default:
            x = ox + (x0 + 1.0F) / 2.0F * sx;
            y = oy + (y0 + 1.0F) / 2.0F * sy;
            break;
        }
    }
    mesh->CommitPositions();
    // The two expansions enlarge the grid once a start.
    if (preset_ <= 1) {
        pending_ = false;
    }
}

void DeformatorProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double /*time*/)
{
    if (grid_ == nullptr || grid_->GetMesh() == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    grid_->SetTexture(0, CurrentTexture(texture_));
    Deform();
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, false);
    renderer->SetCullMode(0);
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode(BlendOf(0));
    LoadIdentities(*renderer);
    renderer->Draw(grid_.get());
}

void DeformatorProcessor::Stop()
{
    grid_.reset();
    rest_.clear();
}

DistortedShapeProcessor::DistortedShapeProcessor() = default;
DistortedShapeProcessor::~DistortedShapeProcessor() = default;

bool DistortedShapeProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    bool accepted = false;
    if (LoadSolidViewParameter(*this, {texture_, camera_, size_, fieldOfView_}, name, value, accepted)) {
        return accepted;
    }
    if (name == L"shape") {
        return TakeKeyword(FXParsing::IndexOf(value, {L"random_spherical", L"random_cube"}), shape_);
    }
    if (name == L"face_visibility") {
        return TakeKeyword(FaceVisibilityOf(value), faceVisibility_);
    }
    return false;
}

bool DistortedShapeProcessor::Start(double /*time*/)
{
    if (camera_ == nullptr || texture_ == nullptr) {
        return false;
    }
    mapping_ = GPU_OLD::Mapping::Create(GetRenderer(), 1);
    solid_ = MakeSolid(GetRenderer(), mapping_.get(), ColourAndNormal(), shape_ == 0 ? kSphere : kCube, size_.Get(), 5,
                       20, 40);
    SetTexturedUnit(*mapping_, kTexturedAlpha);
    // Replaces the solid's own positions at once; the sphere or cube contributes its vertex count
    // and the way its vertices are joined.
    Scatter();
    return true;
}

// Gives x, y and z of each vertex independent random values around 0: a draw of 0.75 at size 2
// becomes 0.5. Without a mesh it returns before the counter, so scatters_ counts completed
// rewrites.
void DistortedShapeProcessor::Scatter()
{
    GPU_OLD::Mesh* mesh = solid_ != nullptr ? solid_->GetMesh() : nullptr;
    if (mesh == nullptr) {
        return;
    }
    float* positions = mesh->GetPositions();
    const float size = size_.Get();
    const auto count = static_cast<size_t>(mesh->GetVertexCount()) * 3;
    for (size_t i = 0; i < count; ++i) {
        positions[i] = (RandomFraction() - 0.5F) * size;
    }
    mesh->CommitPositions();
    ++scatters_;
}

void DistortedShapeProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double time)
{
    if (solid_ == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    mapping_->SetTexture(0, CurrentTexture(texture_));
    float bass = 0.0F;
    const bool hasBass = ChannelValue(L"audio:0:bass", bass);
    // The first frame takes the bass as it is, so music that is already loud does not count as a
    // jump from 0.
    if (firstFrame_) {
        if (hasBass) {
            smoothedBass_ = bass;
        }
        firstFrame_ = false;
    } else if (hasBass) {
        smoothedBass_ = 0.95F * smoothedBass_ + 0.05F * bass;
    }
    renderer->ClearDepth(1.0F);
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, true);
    renderer->SetCullMode(faceVisibility_);
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode(BlendOf(0));
    const bool beat = IsBeat();
    SetPerspective(*renderer, fieldOfView_.Get() * (beat ? 0.8F : 1.0F), 1.3333334F);
    camera_->Apply(time);
    // The average has already moved towards the bass. From 0.3, a bass of 0.5 makes it 0.31 and
    // exceeds 0.41, so the vertices scatter; a bass of 0.4 stays below 0.405. Raising the average
    // to the bass keeps a held level from scattering again on each frame.
    if (hasBass && bass > smoothedBass_ + 0.1F) {
        smoothedBass_ = bass;
        Scatter();
    }
    // Independent of the jump above: a frame with both scatters twice and adds 2 to scatters_.
    if (beat) {
        Scatter();
    }
    renderer->Draw(solid_.get());
}

void DistortedShapeProcessor::Stop()
{
    solid_.reset();
    mapping_.reset();
}
