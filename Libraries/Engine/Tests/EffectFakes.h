#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Effects/Effect.h"
#include "Effects/EffectLibrary.h"
#include "Effects/Processor.h"
#include "Transitions/TransitionLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "Services/Controllers/ControllerService.h"
#include "StringService/ZelStringService.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TempDir.h"

// What the processors of one FakeEffect saw, kept by the test while the
// library owns the effect.
struct ProcessorCalls {
    std::vector<std::vector<float>> values;   // one entry per Process or ProcessToTexture
    std::vector<GPU_OLD::Renderer*> renderers; // the renderer of each of those calls
    std::vector<double> frameTimes;            // SetFrameTime
    double createdAt = -1.0;
    GPU_OLD::Renderer* createdWith = nullptr;
    int released = 0;
    int afterFrames = 0;
    bool ownTexture = false;
    bool throwOnce = false;
    GPU_OLD::Texture* texture = nullptr; // what ProcessToTexture answers
};

class FakeProcessor : public Processor {
public:
    explicit FakeProcessor(ProcessorCalls& calls)
        : Processor(nullptr)
        , calls_(calls)
    {
    }

    bool RendersToOwnTexture() override { return calls_.ownTexture; }
    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override
    {
        calls_.createdWith = renderer;
        calls_.createdAt = frameTime;
        return true;
    }
    void ReleaseResources() override { ++calls_.released; }
    void SetFrameTime(const double& time) override { calls_.frameTimes.push_back(time); }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* /*target*/, GPU_OLD::Texture* /*input*/,
                 OutputSize /*size*/, EffectParameterValues values) override
    {
        Record(renderer, values);
        return true;
    }
    GPU_OLD::Texture* ProcessToTexture(GPU_OLD::Renderer* renderer, GPU_OLD::Texture* /*input*/, OutputSize /*size*/,
                                       EffectParameterValues values) override
    {
        Record(renderer, values);
        return calls_.texture;
    }
    void AfterFrame() override { ++calls_.afterFrames; }

private:
    void Record(GPU_OLD::Renderer* renderer, EffectParameterValues values)
    {
        if (calls_.throwOnce) {
            calls_.throwOnce = false;
            throw std::runtime_error("drawing failed");
        }
        calls_.renderers.push_back(renderer);
        calls_.values.emplace_back(values.begin(), values.end());
    }

    ProcessorCalls& calls_;
};

// An effect with named parameters whose processors record their calls.
class FakeEffect : public Effect {
public:
    FakeEffect(std::wstring_view name, std::vector<std::wstring> parameters, ProcessorCalls* calls = nullptr)
        : Effect(name)
        , parameters_(std::move(parameters))
        , calls_(calls)
    {
    }

    bool Initialize(GPU_OLD::Renderer* renderer, RenderTargetPool* /*pool*/) override
    {
        ++initialized;
        initializedWith = renderer;
        return !failInitialize;
    }
    void Uninitialize() override { ++uninitialized; }
    std::unique_ptr<Processor> CreateProcessor() override
    {
        return calls_ != nullptr ? std::make_unique<FakeProcessor>(*calls_) : nullptr;
    }
    int GetParameterCount() override { return static_cast<int>(parameters_.size()); }
    const wchar_t* GetParameterName(int index) override
    {
        return parameters_.at(static_cast<std::size_t>(index)).c_str();
    }
    float GetParameterDefault(int /*index*/) override { return 0.5f; }

    void RequireGpuLevel(int8_t level) { SetRequiredGpuLevel(level); }

    bool failInitialize = false;
    int initialized = 0;
    int uninitialized = 0;
    GPU_OLD::Renderer* initializedWith = nullptr;

private:
    std::vector<std::wstring> parameters_;
    ProcessorCalls* calls_;
};

class FakeTransition : public Transition {
public:
    explicit FakeTransition(std::wstring_view name)
        : Transition(name)
    {
    }
    bool Initialize(GPU_OLD::Renderer* /*renderer*/, RenderTargetPool* /*pool*/) override { return true; }
    void Uninitialize() override {}
    std::unique_ptr<Processor> CreateProcessor() override { return nullptr; }
    int GetParameterCount() override { return 0; }
    const wchar_t* GetParameterName(int /*index*/) override { return L""; }
    float GetParameterDefault(int /*index*/) override { return 0.0f; }
};

// Deletes a singleton when one exists, so fixtures of several layers may each
// name theirs.
template <typename S>
void DeleteSingleton()
{
    if (S* existing = S::Existing(); existing != nullptr) {
        SingletonRegistry::GetInstance()->Remove(existing);
    }
}

// The services effects find after boot (the string service, the file system
// and a log), and fresh effect, transition and controller singletons for
// every test.
class EffectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        log_.emplace();
    }

    void TearDown() override
    {
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<TransitionLibrary>();
        DeleteSingleton<ControllerService>();
        log_.reset();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // Everything logged so far; the log is closed to drain its queue and
    // opened again for the rest of the test.
    std::string LogText()
    {
        logged_ += log_->TakeNew();
        return logged_;
    }

    static EffectLibrary& Effects() { return *EffectLibrary::GetInstance(); }

    ZelTest::TempDir dir_;
    std::optional<ZelTest::CapturedLog> log_;
    std::string logged_;
};
