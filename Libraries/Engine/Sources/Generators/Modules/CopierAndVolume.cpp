/*
 * Draws a generator texture into the pass's target, either on a flat four-cornered surface or on a
 * solid seen through a camera. For both processors the parameters are read first, and Start builds
 * the GPU objects from them, refusing when a needed texture or camera is missing. Process then
 * draws each frame, and Stop drops the objects, after which Process returns at once.
 */
#include "Generators/Modules/CopierAndVolume.h"

#include "Generators/Modules/ModuleSupport.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Renderer.h"

using namespace GeneratorModules;

CopierProcessor::CopierProcessor()
    : corners_{GeneratorVector2D{-1.0F, 1.0F}, GeneratorVector2D{-1.0F, -1.0F}, GeneratorVector2D{1.0F, -1.0F},
               GeneratorVector2D{1.0F, 1.0F}}
{
}

CopierProcessor::~CopierProcessor() = default;

bool CopierProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    // The lookup's result is not checked here; a texture_ that is still null makes Start refuse.
    if (name == L"texture") {
        FindTexture(value, texture_);
        return true;
    }
    if (name == L"factor") {
        factor_.SetFromText(value);
        return true;
    }
    // The range check keeps the index within 0 to 3: "C" gives 2, the bottom right corner by
    // default.
    if (name.size() == 1 && name[0] >= L'A' && name[0] <= L'D') {
        corners_[static_cast<size_t>(name[0] - L'A')].SetFromText(value);
        return true;
    }
    if (name == L"mode") {
        return TakeKeyword(CopyModeOf(value), copyMode_);
    }
    return false;
}

bool CopierProcessor::Start(double /*time*/)
{
    if (texture_ == nullptr) {
        return false;
    }
    surface_ = std::make_unique<GPU_OLD::GPUSurface>(GetRenderer(), 1, ColourOnly(), GPU_OLD::Float2{1.0F, 1.0F});
    // The factor becomes the alpha here alone, so a later change to it takes effect at the next
    // Start, while the corners are rewritten every frame.
    surface_->SetColor({1.0F, 1.0F, 1.0F, factor_.Get()});
    SetTexturedUnit(*surface_->GetMapping(), kVertexAlpha);
    PlaceCorners();
    return true;
}

void CopierProcessor::PlaceCorners()
{
    GPU_OLD::Mesh* mesh = surface_->GetMesh();
    if (mesh == nullptr) {
        return;
    }
    const GPU_OLD::Float2 offset = GetRenderer()->GetPixelCenterCorrection({1, 1});
    // The surface's vertices run top left, bottom left, top right, bottom right.
    static constexpr size_t kCornerOfVertex[4] = {0, 1, 3, 2};
    // Positions take three floats per vertex, and z is left as it was. Vertex 2, the top right,
    // takes corners_[3], which is D, and writes positions[6] and positions[7]. Adding the offset
    // to the stored corner, not to the old position, keeps repeated calls from drifting.
    float* positions = mesh->GetPositions();
    for (size_t v = 0; v < 4; ++v) {
        const auto& corner = corners_[kCornerOfVertex[v]].Get();
        positions[3 * v] = corner[0] + offset.x;
        positions[3 * v + 1] = corner[1] + offset.y;
    }
    mesh->CommitPositions();
}

void CopierProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double /*time*/)
{
    if (surface_ == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    // Asked for anew each frame, because a shared render target can hold a different pooled
    // texture every time.
    surface_->SetTexture(0, CurrentTexture(texture_));
    PlaceCorners();
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode(BlendOf(copyMode_));
    renderer->Draw(surface_.get());
}

void CopierProcessor::Stop() { surface_.reset(); }

VolumeProcessor::VolumeProcessor() = default;
VolumeProcessor::~VolumeProcessor() = default;

bool VolumeProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    bool accepted = false;
    // A true answer means the name was handled as a view parameter, and accepted is then the
    // result to return.
    if (LoadSolidViewParameter(*this, {texture_, camera_, size_, fieldOfView_}, name, value, accepted)) {
        return accepted;
    }
    if (name == L"shape") {
        return TakeKeyword(SolidShapeOf(value), shape_);
    }
    if (name == L"mode") {
        return TakeKeyword(CopyModeOf(value), copyMode_);
    }
    return name == L"face_visibility" && TakeKeyword(FaceVisibilityOf(value), faceVisibility_);
}

bool VolumeProcessor::Start(double /*time*/)
{
    if (camera_ == nullptr || texture_ == nullptr) {
        return false;
    }
    mapping_ = GPU_OLD::Mapping::Create(GetRenderer(), 1);
    solid_ = MakeSolid(GetRenderer(), mapping_.get(), ColourAndNormal(), shape_, size_.Get(), 20, 20, 40);
    SetTexturedUnit(*mapping_, kTexturedAlpha);
    return true;
}

void VolumeProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double time)
{
    if (solid_ == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    mapping_->SetTexture(0, CurrentTexture(texture_));
    renderer->ClearDepth(1.0F);
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, true);
    renderer->SetCullMode(faceVisibility_);
    SetPerspective(*renderer, fieldOfView_.Get(), 1.3333334F);
    camera_->Apply(time);
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode(BlendOf(copyMode_));
    renderer->Draw(solid_.get());
}

void VolumeProcessor::Stop()
{
    // The solid was built with a raw pointer to the mapping, so it goes first.
    solid_.reset();
    mapping_.reset();
}
