// Compiling the system's shader files, as the engine does when it starts:
// Cg source through the HLSL front end to SPIR-V, then to GLSL, then the
// OpenGL program linked on first bind. Runs on the software renderer, off screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BenchmarkRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/ShaderPrelude.h"
#include "Renderer/platform_specific/OGL/ShaderCreation.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/WideText.h"

namespace {

void BM_CompileSystemShaders(benchmark::State& state)
{
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return Utf8ToWide(text.str());
    };
    const std::filesystem::path folder(ZEL_SYSTEM_SHADERS_DIR);
    const std::wstring plainBlend = read(folder / "blender_none.psh");
    std::vector<std::wstring> sources;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The folder also holds the notes that write the blend formulas down.
        if (entry.path().extension() != ".psh") {
            continue;
        }
        // A fold is no program of its own: the engine puts it before a blend
        // program's text.
        const bool fold = entry.path().stem().string().ends_with("_fold");
        sources.push_back(fold ? read(entry.path()) + L"\n" + plainBlend : read(entry.path()));
    }
    GPU_OLD::ServiceOGL service;
    if (sources.empty()) {
        state.SkipWithError("no shaders");
        return;
    }
    std::unique_ptr<GPU_OLD::Renderer> renderer = CreateBenchmarkRenderer(service, state);
    if (!renderer) {
        return;
    }
    renderer->BeginFrame();
    renderer->BeginRender(-1);
    for (auto _ : state) {
        for (const std::wstring& source : sources) {
            auto pixel = GPU_OLD::CreatePixelShaderCG(renderer.get(), source, GPU_OLD::kDefaultPixelProfile);
            auto program = GPU_OLD::ShaderProgramCG::Create(pixel.get());
            if (!pixel || pixel->GetStatus() != 0 || renderer->SetShaderProgram(program.get()) != 0) {
                state.SkipWithError("a system shader does not compile");
                break;
            }
            renderer->UnbindShaderProgram();
        }
    }
    renderer->EndRender();
    renderer->EndFrame();
    state.counters["shaders"] = static_cast<double>(sources.size());
}
BENCHMARK(BM_CompileSystemShaders)->Unit(benchmark::kMillisecond);

} // namespace
