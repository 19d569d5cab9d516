// One frame of each built-in effect at 1920 x 1080 on llvmpipe, as a layer's
// effect element draws it: the frame time moves on 1/60 s, the processor
// draws into a full-size target. Goals: after warm-up no heap allocation and
// no OpenGL object per frame; with Mesa's no-op driver (GALLIUM_NOOP=1) the
// time is the CPU part, under a twentieth of the 16.7 ms frame period.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BenchmarkGoals.h"
#include "Effects/BuiltIn/BuiltInEffects.h"
#include "Effects/EffectLibrary.h"
#include "GLObjectNames.h"
#include "HeapAllocations.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/GPULevelService.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "StringService/ZelStringService.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "System/WideText.h"

namespace {

constexpr GPU_OLD::Int2 kSize{1920, 1080};
constexpr int kBuiltIns = 17;

void BM_BuiltInEffectFrame(benchmark::State& state)
{
    Zel::Singleton<Zel::StringService>::Create();
    GPULevelService::Instance()->ForceLevel(2);
    {
        GPU_OLD::ServiceOGL service;
        std::unique_ptr<GPU_OLD::Renderer> renderer = service.CreateRenderer(nullptr, kSize, GPU_OLD::RendererOptions{});
        if (renderer == nullptr || !renderer->IsValid()) {
            state.SkipWithError("no renderer");
            return;
        }
        renderer->BeginFrame();
        {
            EffectLibrary& library = *EffectLibrary::GetInstance();
            if (library.GetEffectCount() == 0) {
                AddBuiltInEffects(library);
            }
            Effect* effect = library.GetEffectAt(static_cast<int32_t>(state.range(0)));
            effect->Initialize(renderer.get(), nullptr);
            auto bitmap = PixelBuffer::Create(kSize.x, kSize.y, 3, true);
            for (int i = 0; i < kSize.x * kSize.y; ++i) {
                uint8_t* p = bitmap->GetData() + 4 * i;
                p[0] = static_cast<uint8_t>(i);
                p[1] = static_cast<uint8_t>(i / kSize.x);
                p[2] = 0x80;
                p[3] = 0xFF;
            }
            auto picture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer.get(), bitmap.get(), 0);
            auto target = GPU_OLD::RenderTarget2D::Create(renderer.get(), kSize, GPU_OLD::TEXTURE_BGRA8, "bench");
            std::unique_ptr<Processor> processor = effect->CreateProcessor();
            double time = 0.0;
            processor->CreateResources(renderer.get(), time);
            // Non-default values where the defaults draw nothing.
            const float values[4] = {0.7F, 0.6F, 0.4F, 0.0F};
            const auto frame = [&] {
                time += 1.0 / 60.0;
                processor->SetFrameTime(time);
                processor->Process(renderer.get(), target.get(), picture.get(), {kSize.x, kSize.y}, values);
                processor->AfterFrame();
            };
            for (int i = 0; i < 5; ++i) {
                frame();
            }
            glFinish();
            const int64_t allocations = BenchmarkHeap::OnThisThread();
            const BenchmarkGL::MadeObjects objects;
            const LoopTimer timer;
            for (auto _ : state) {
                frame();
                glFinish();
            }
            const double frameMs = timer.MeanMilliseconds(state);
            const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
            BenchmarkGoals goals(state);
            goals.Name(WideToUtf8(effect->GetName()));
            goals.AtMost("heap_per_frame", static_cast<double>(BenchmarkHeap::OnThisThread() - allocations) / frames,
                         0.0);
            goals.AtMost("gl_objects_per_frame", objects.Made() / frames, 0.0);
            // The time goal is the CPU part: it holds with the drawing taken out.
            goals.WithoutDrawing().Below("frame_ms", frameMs, 1000.0 / 60.0 / 20.0);
            processor->ReleaseResources();
            processor.reset();
            effect->Uninitialize();
            target.reset();
            picture.reset();
        }
        renderer->EndFrame();
    }
    GPULevelService::Instance()->ForceLevel(GPULevelService::kNotSupported);
    SingletonRegistry::GetInstance()->RemoveAll(true);
    Zel::Singleton<Zel::StringService>::instance_.reset();
}
BENCHMARK(BM_BuiltInEffectFrame)->DenseRange(0, kBuiltIns - 1)->Unit(benchmark::kMillisecond);

} // namespace
