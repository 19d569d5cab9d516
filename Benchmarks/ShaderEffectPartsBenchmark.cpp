// The per-frame work of the parts of a shader effect against the 16.7 ms
// frame period: an animation of 16 quads over 100 cues (its time walk alone,
// and walked and drawn into a 1920 x 1080 target on llvmpipe; run with
// GALLIUM_NOOP=1 for the CPU part), and the shared audio textures updated by
// eight users in one frame. After warm-up a frame should allocate nothing
// on the heap and make no OpenGL object.
#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchmarkGoals.h"
#include "Effects/Animation/Model/AnimationObject.h"
#include "Effects/ShaderFXLoader/FXTexture.h"
#include "GLObjectNames.h"
#include "HeapAllocations.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "StringService/ZelStringService.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"

namespace {

constexpr GPU_OLD::Int2 kSize{1920, 1080};
constexpr int kItems = 16;
constexpr int kCues = 100;

// Every item moves, turns and changes colour at every cue; every other cue
// blends and every tenth changes the blending text.
std::string AnimationText()
{
    std::string xml = "<Animation><Items>";
    for (int i = 0; i < kItems; ++i) {
        xml += "<Item name=\"q" + std::to_string(i) + "\" type=\"SimpleQuad\"/>";
    }
    xml += "</Items><Sequence>";
    for (int c = 0; c < kCues; ++c) {
        // Even cues are written with interpolate true and odd ones with false. At a length of 0.25
        // each, the 100 cues last 25 in all.
        xml += std::string("<Cue length=\"0.25\" interpolate=\"") + (c % 2 == 0 ? "true" : "false") + "\">";
        for (int i = 0; i < kItems; ++i) {
            const std::string item = "q" + std::to_string(i);
            // The remainder runs from 0 to 19, which gives x from -1.0 to 0.9 in steps of 0.1:
            // item 3 at cue 4 has 25 % 20 = 5, so -0.5.
            const float x = static_cast<float>((i * 7 + c) % 20) / 10.0F - 1.0F;
            xml += item + ".Pos=\"" + std::to_string(x) + ",0,0\" " + item + ".Size=\"0.4,0.4\" " + item +
                   ".Rotation=\"0,0," + std::to_string(c * 0.1) + "\" " + item + ".RGBA=\"1,1,1," +
                   std::to_string((c % 10) / 10.0) + "\" ";
            // Cues 0, 20, 40, 60 and 80 write the first text and cues 10, 30, 50, 70 and 90 the
            // second, so each one written differs from the one before it.
            if (c % 10 == 0) {
                xml += item + ".BlendingMode=\"" + (c % 20 == 0 ? "ADD,SRC_ALPHA,ONE_MINUS_SRC_ALPHA" : "ADD,ONE,ONE") +
                       "\" ";
            }
        }
        xml += "</Cue>";
    }
    return xml + "</Sequence></Animation>";
}

// Gives null when the text yields no root element or Animation::Parse does. The document dies on
// return, so the result has to stand without the XML.
std::unique_ptr<Animation> ParseAnimation()
{
    TiXmlDocument document;
    document.Parse(AnimationText().c_str(), nullptr, TIXML_ENCODING_UTF8);
    return document.RootElement() != nullptr ? Animation::Parse(*document.RootElement()) : nullptr;
}

// Declared first in each benchmark, so it is destroyed last, after the animation, the renderer and
// the objects built on them.
class ServicesScope {
public:
    ServicesScope() { Zel::Singleton<Zel::StringService>::Create(); }
    ~ServicesScope()
    {
        SingletonRegistry::GetInstance()->RemoveAll(true);
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }
};

// Warm-up runs the frames of one whole cycle of the animation, so every
// state the drawing meets has been met once.
constexpr int kWarmUpFrames = 420;

// Calls frame with a running number, first through the warm-up and then on from 420 in the timed
// loop, so a time derived from it does not jump back. Pass gl as false when no renderer was
// created, since glFinish needs a current context.
template <typename Frame>
void Measure(benchmark::State& state, Frame&& frame, bool gl)
{
    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame(i);
    }
    // Left empty without OpenGL; otherwise filled only after the warm-up, so objects made by those
    // first frames stay out of the count.
    std::optional<BenchmarkGL::MadeObjects> objects;
    if (gl) {
        glFinish();
        objects.emplace();
    }
    const int64_t heapBefore = BenchmarkHeap::OnThisThread();
    int frameNumber = kWarmUpFrames;
    for (auto _ : state) {
        frame(frameNumber++);
        if (gl) {
            glFinish();
        }
    }
    // At least 1, so a loop that ran no iteration does not divide by zero. As a double it keeps
    // rare allocations visible: 1 in 1000 frames gives 0.001, above the goal of 0.0.
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    BenchmarkGoals goals(state);
    goals.AtMost("heap_allocations_per_frame", static_cast<double>(BenchmarkHeap::OnThisThread() - heapBefore) / frames,
                 0.0);
    if (gl) {
        goals.AtMost("gl_objects_per_frame", objects->Made() / frames, 0.0);
    }
}

void BM_AnimationTimeWalk(benchmark::State& state)
{
    ServicesScope services;
    const std::unique_ptr<Animation> animation = ParseAnimation();
    if (animation == nullptr) {
        state.SkipWithError("animation did not parse");
        return;
    }
    AnimationObject object(nullptr, animation.get());
    object.CreateProcessors();
    // Each frame advances the time by 3.7 / 60, about 0.0617, or some four frames to a cue of
    // 0.25. The 420 warm-up frames thus reach about 25.8, just past the 25 of the whole sequence.
    Measure(
        state, [&](int frame) { object.SetTime(true, frame * (1.0 / 60.0) * 3.7); }, false);
}
BENCHMARK(BM_AnimationTimeWalk)->Unit(benchmark::kMicrosecond);

void BM_AnimationDraw1080p(benchmark::State& state)
{
    ServicesScope services;
    const std::unique_ptr<Animation> animation = ParseAnimation();
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = service.CreateRenderer(nullptr, kSize, GPU_OLD::RendererOptions{});
    if (animation == nullptr || renderer == nullptr || !renderer->IsValid()) {
        state.SkipWithError("no renderer");
        return;
    }
    renderer->BeginFrame();
    auto bitmap = PixelBuffer::Create(256, 256, 3, true);
    // The count is the pitch times the 256 rows, so padding at the row ends is filled as well.
    std::fill_n(bitmap->GetData(), bitmap->GetPitch() * 256, uint8_t{0x90});
    auto picture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer.get(), bitmap.get(), 0);
    auto target = GPU_OLD::RenderTarget2D::Create(renderer.get(), kSize, GPU_OLD::TEXTURE_BGRA8, "bench");
    {
        // The inner block destroys the object before its texture and target are released.
        AnimationObject object(renderer.get(), animation.get());
        object.CreateProcessors();
        Measure(
            state,
            [&](int frame) {
                object.SetTexture(picture.get());
                object.SetTime(true, frame * (1.0 / 60.0) * 3.7);
                renderer->BeginRenderToTexture(target.get());
                renderer->Clear({0, 0, 0, 1});
                renderer->Draw(&object);
                renderer->EndRender();
            },
            true);
    }
    // Released by hand so that they go before EndFrame; left to the end of the function they would
    // go after it.
    target.reset();
    picture.reset();
    renderer->EndFrame();
}
BENCHMARK(BM_AnimationDraw1080p)->Unit(benchmark::kMillisecond);

// The analyser's last block as the audio thread leaves it.
class FixedAnalyser : public AudioSpectrumSource {
public:
    bool GetSpectrum(std::vector<uint8_t>& points) const override
    {
        // assign reuses the caller's storage once it is large enough, so a caller that keeps its
        // vector causes no allocation here after the first call.
        points.assign(spectrum.begin(), spectrum.end());
        return true;
    }
    bool GetWaveform(std::vector<uint8_t>& bytes, int& bits) const override
    {
        bytes.assign(waveform.begin(), waveform.end());
        bits = 16;
        return true;
    }
    std::vector<uint8_t> waveform = std::vector<uint8_t>(4096, 0x40);
    std::vector<uint8_t> spectrum = std::vector<uint8_t>(256, 0x20);
};

void BM_AudioTexturesEightUsers(benchmark::State& state)
{
    ServicesScope services;
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = service.CreateRenderer(nullptr, {64, 64}, GPU_OLD::RendererOptions{});
    if (renderer == nullptr || !renderer->IsValid()) {
        state.SkipWithError("no renderer");
        return;
    }
    renderer->BeginFrame();
    // The source is in place before the textures are created and updated, and is released after
    // they are destroyed at the end of the block.
    AudioSpectrumSource::Install(std::make_shared<FixedAnalyser>());
    {
        std::vector<std::unique_ptr<FXTexture>> users;
        for (int i = 0; i < 8; ++i) {
            users.push_back(std::make_unique<FXTexture_WaveForm>());
            users.push_back(std::make_unique<FXTexture_Spectrum>());
        }
        for (const auto& user : users) {
            user->Create(renderer.get(), {64, 64});
        }
        Measure(
            state,
            [&](int frame) {
                const double time = frame / 60.0;
                // All eight rounds of a frame pass the same time, such as 7.0 for frame 420, so
                // only the first round brings a new one.
                for (int user = 0; user < 8; ++user) {
                    UpdateWaveformTexture(time);
                    UpdateSpectrumTexture(time);
                }
            },
            true);
    }
    AudioSpectrumSource::Release();
    renderer->EndFrame();
}
BENCHMARK(BM_AudioTexturesEightUsers)->Unit(benchmark::kMicrosecond);

} // namespace
