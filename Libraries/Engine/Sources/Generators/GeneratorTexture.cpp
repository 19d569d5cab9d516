/*
 * Loads a generator's named textures and gives each the GPU texture its passes use, held in
 * texture_. A picture borrows its texture from the resource service in CreateResources. A render
 * target gets none there: a private one creates its own in Start, while a shared one takes a
 * pooled texture in BeginFrame and lets it go in EndFrame. CreateResources must therefore run
 * first, since it supplies the renderer and the pool that these steps use.
 */
#include "Generators/GeneratorTexture.h"

#include <cwchar>
#include <new>
#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "GPU/GPUResourceService.h"
#include "GPU/RenderTargetPool.h"
#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "Service/GPULevelService.h"
#include "Services/VisualSources/VisualSizer.h"
#include "Services/VisualSources/VisualSourceService.h"

namespace {

// The visual-source service's sizer for generators.
constexpr int kGeneratorSizer = 4;

} // namespace

bool GeneratorTexture::LoadName(const TiXmlElement& element)
{
    const std::optional<std::wstring> name = FXParsing::Attribute(element, "name");
    if (!name) {
        ZEL_LOG_INFO("GENERATORS : no \"name\" attribute found");
        return false;
    }
    name_ = *name;
    return true;
}

bool GeneratorPicture2D::Load(const TiXmlElement& element)
{
    if (!LoadName(element)) {
        return false;
    }
    const std::optional<std::wstring> file = FXParsing::Attribute(element, "file");
    if (!file) {
        ZEL_LOG_INFO("GENERATORS : no \"file\" attribute found");
        return false;
    }
    file_ = Path(L"gen:" + *file, true);
    return true;
}

bool GeneratorPicture2D::CreateResources(const EngineContext& context)
{
    renderer_ = context.renderer;
    GPUResourceService* resources = GPUResourceService::Get();
    // Without the service, or when it yields no texture, the picture fails here rather than at
    // drawing time.
    texture_ = resources != nullptr ? resources->GetTexture(file_) : nullptr;
    return texture_ != nullptr;
}

void GeneratorPicture2D::ReleaseResources()
{
    // The service keeps the texture for its other users.
    texture_ = nullptr;
    renderer_ = nullptr;
}

bool GeneratorRenderTarget::Load(const TiXmlElement& element)
{
    if (!LoadName(element)) {
        return false;
    }
    const std::wstring size = FXParsing::Attribute(element, "size").value_or(L"100%,100%");
    int w = 0;
    int h = 0;
    // Each pattern must fill both numbers. "50%,25%" matches the first; "512,256" stops it after
    // one number, at the missing percent sign, so the second pattern reads it as a plain size.
    if (std::swscanf(size.c_str(), L"%d%%,%d%%", &w, &h) == 2) {
        percent_ = true;
    } else if (std::swscanf(size.c_str(), L"%d,%d", &w, &h) == 2) {
        percent_ = false;
    } else {
        ZEL_LOG_INFO("GENERATORS : size expression isn't correct");
        return false;
    }
    size_ = {w, h};
    private_ = false;
    if (const std::optional<std::wstring> shared = FXParsing::Attribute(element, "private")) {
        if (*shared == L"true") {
            private_ = true;
        } else if (*shared != L"false") {
            ZEL_LOG_INFO("GENERATORS : private expression isn't correct");
            return false;
        }
    }
    // Only a target of the output's own size can come from the pool.
    if (!percent_ || size_.x != 100 || size_.y != 100) {
        // This overrides a "private" of "false": a size of "50%,50%" gives a private target
        // whatever the attribute says.
        private_ = true;
    }
    return true;
}

bool GeneratorRenderTarget::CreateResources(const EngineContext& context)
{
    renderer_ = context.renderer;
    pool_ = context.renderTargetPool;
    return true;
}

void GeneratorRenderTarget::ReleaseResources()
{
    renderer_ = nullptr;
    pool_ = nullptr;
}

GPU_OLD::Int2 GeneratorRenderTarget::GetRequestedSize() const
{
    if (!percent_) {
        return size_;
    }
    const GPU_OLD::Int2 output = renderer_ != nullptr ? renderer_->GetSize() : GPU_OLD::Int2{};
    // Multiplying before dividing keeps the integer result: 50 percent of 1920 is 96000 / 100 =
    // 960, while 50 / 100 first would give 0.
    return {output.x * size_.x / 100, output.y * size_.y / 100};
}

bool GeneratorRenderTarget::Start()
{
    if (!private_) {
        return true;
    }
    if (renderer_ == nullptr) {
        return false;
    }
    GPU_OLD::Int2 size = GetRequestedSize();
    GPULevelService* level = GPULevelService::Instance();
    // The clamp and the optional sizer may change the size, so the created texture can differ from
    // GetRequestedSize.
    size = {level->ClampTextureSize(size.x), level->ClampTextureSize(size.y)};
    if (VisualSourceService* sources = VisualSourceService::Get()) {
        if (VisualSizer* sizer = sources->GetSizer(kGeneratorSizer)) {
            sizer->AdjustSize(size.x, size.y);
        }
    }
    owned_ = GPU_OLD::RenderTarget2D::Create(renderer_, size, GPU_OLD::TEXTURE_BGRA8, "Generator texture");
    if (owned_ == nullptr || !owned_->IsValid()) {
        owned_.reset();
        return false;
    }
    texture_ = owned_.get();
    // The new texture is filled with opaque black, so a pass that reads it before another has
    // drawn into it finds defined content.
    renderer_->BeginRenderToTexture(texture_);
    renderer_->Clear({0.0F, 0.0F, 0.0F, 1.0F});
    renderer_->ClearDepth(1.0F);
    renderer_->EndRender();
    return true;
}

void GeneratorRenderTarget::Stop()
{
    if (owned_ != nullptr) {
        owned_.reset();
        texture_ = nullptr;
    }
}

void GeneratorRenderTarget::BeginFrame(GPU_OLD::Int2 size)
{
    if (private_ || name_ == kMainName || pool_ == nullptr) {
        return;
    }
    // A refused allocation leaves the target without a texture for this
    // frame; its passes are skipped.
    try {
        frameTarget_ = pool_->Allocate(size);
    } catch (const std::bad_alloc&) {
        frameTarget_.Reset();
    }
    // A null pointer or one of another type casts to null, which GeneratorPass::Render takes as a
    // reason to skip the pass.
    texture_ = dynamic_cast<GPU_OLD::Texture2D*>(frameTarget_.Get());
}

void GeneratorRenderTarget::EndFrame()
{
    // A private target keeps its texture between frames, so it is not let go here.
    if (private_) {
        return;
    }
    frameTarget_.Reset();
    texture_ = nullptr;
}
