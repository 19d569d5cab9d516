/*
 * Reads a pass element into a module's processor, one render target and an optional clear colour,
 * then draws that processor into the target once per frame. A successful Load must come first, as
 * CreateResources, Start, Stop and ReleaseResources use processor_ unchecked. CreateResources
 * supplies the renderer that Render needs, and ReleaseResources takes it away, after which Render
 * does nothing.
 */
#include "Generators/GeneratorPass.h"

#include <exception>
#include <optional>

#include <tinyxml.h>

#include "Breakpad/Breakpad.h"
#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"

GeneratorPass::GeneratorPass()
    : clearColor_({0.0F, 0.0F, 0.0F, 1.0F})
{
}

GeneratorPass::~GeneratorPass() = default;

bool GeneratorPass::Load(const TiXmlElement& element, const GeneratorModuleProcessor::Pictures& pictures,
                         const GeneratorModuleProcessor::RenderTargets& renderTargets,
                         const GeneratorModuleProcessor::Cameras& cameras)
{
    const std::optional<std::wstring> name = FXParsing::Attribute(element, "module");
    if (!name) {
        ZEL_LOG_INFO("GENERATORS : no module attribute found");
        return false;
    }
    // Frame sharing of that kind does not exist on this system.
    if (name->find(L"Spout") != std::wstring::npos) {
        return false;
    }
    module_ = GeneratorModuleLibrary::GetInstance()->FindModule(*name);
    if (module_ == nullptr) {
        ZEL_LOG_INFO("GENERATORS : the module %ls doesn't exist", name->c_str());
        return false;
    }
    // Without a target attribute the pass draws into mainRenderTarget. Where names repeat, the
    // first target in the list wins; target_ only borrows it, so the target must outlive the pass.
    const std::wstring target = FXParsing::Attribute(element, "target").value_or(GeneratorRenderTarget::kMainName);
    target_ = nullptr;
    for (const std::unique_ptr<GeneratorRenderTarget>& each : renderTargets) {
        if (each->GetName() == target) {
            target_ = each.get();
            break;
        }
    }
    if (target_ == nullptr) {
        ZEL_LOG_INFO("GENERATORS : bad target");
        return false;
    }
    processor_ = module_->CreateProcessor();
    if (processor_ == nullptr) {
        return false;
    }
    // Comes before the parameters are read, because processors look up textures by name while
    // reading them.
    processor_->SetGeneratorResources(&pictures, &renderTargets, &cameras);
    if (!processor_->LoadRessources(element)) {
        return false;
    }
    clear_ = false;
    // A colour in "clean" turns clearing on with that colour; the word "true" clears with the
    // colour already held, opaque black from the constructor; other text leaves clearing off.
    if (const std::optional<std::wstring> clean = FXParsing::Attribute(element, "clean")) {
        if (clearColor_.SetFromText(*clean)) {
            clear_ = true;
        } else {
            clear_ = *clean == L"true";
        }
    }
    return true;
}

bool GeneratorPass::CreateResources(const EngineContext& context)
{
    renderer_ = context.renderer;
    return processor_->CreateResources(context);
}

void GeneratorPass::ReleaseResources()
{
    processor_->ReleaseResources();
    renderer_ = nullptr;
}

bool GeneratorPass::Start(double time) { return processor_->Start(time); }

void GeneratorPass::Stop() { processor_->Stop(); }

void GeneratorPass::Render(GPU_OLD::Int2 size, double time)
{
    GPU_OLD::Texture2D* target = target_->GetTexture();
    if (renderer_ == nullptr || target == nullptr) {
        return;
    }
    renderer_->BeginRenderToTexture(target);
    // An exception must not skip EndRender below, or the rendering just begun would stay open, so
    // failures are logged and reported instead of passed on.
    try {
        if (clear_) {
            const std::array<float, 4> colour = clearColor_.Evaluate();
            renderer_->Clear({colour[0], colour[1], colour[2], colour[3]});
        }
        renderer_->ClearDepth(1.0F);
        processor_->Process(target, size, time);
    } catch (const std::exception& exception) {
        ZEL_LOG_ERROR("Exception [%s]", exception.what());
        RequestCrashReport();
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
        RequestCrashReport();
    }
    renderer_->EndRender();
}
