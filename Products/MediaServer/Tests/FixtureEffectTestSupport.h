#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "EffectTestSupport.h"
#include "EngineTestSupport.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/Layer.h"
#include "Renderer/Renderer.h"
#include "ZelTest/Journal.h"

namespace FixtureEffectTest {

using EngineTest::Colour;

// What the test effects' processors did, in order.
class EffectJournal : public ZelTest::Journal {
public:
    // Counted apart from the lines: drawn on every frame.
    std::atomic<int> draws{0};
};

// How a test effect's processors answer.
struct ProcessorBehaviour {
    bool drawResult = true;
    bool ownOutput = false;
    std::atomic<bool> throwOnce{false};
};

// Paints its target in one colour; every call but the frame's drawing goes
// to the journal under the effect's name.
class PaintingProcessor final : public Processor {
public:
    PaintingProcessor(std::string name, Colour colour, EffectJournal& journal, ProcessorBehaviour& behaviour)
        : Processor(nullptr)
        , name_(std::move(name))
        , colour_(colour)
        , journal_(journal)
        , behaviour_(behaviour)
    {
    }
    ~PaintingProcessor() override { journal_.Add("delete " + name_); }

    bool RendersToOwnTexture() override
    {
        if (behaviour_.throwOnce.exchange(false)) {
            throw std::runtime_error("no output today");
        }
        return behaviour_.ownOutput;
    }
    bool CreateResources(GPU_OLD::Renderer* /*renderer*/, const double& /*frameTime*/) override
    {
        journal_.Add("start " + name_);
        return true;
    }
    void ReleaseResources() override { journal_.Add("stop " + name_); }
    void SetFrameTime(const double& /*time*/) override {}
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* /*input*/,
                 OutputSize /*size*/, EffectParameterValues /*values*/) override
    {
        ++journal_.draws;
        if (renderer != nullptr && renderer->BeginRenderToTexture(target) == 0) {
            renderer->Clear({colour_.r / 255.0F, colour_.g / 255.0F, colour_.b / 255.0F, colour_.a / 255.0F});
            renderer->EndRender();
        }
        return behaviour_.drawResult;
    }
    GPU_OLD::Texture* ProcessToTexture(GPU_OLD::Renderer* /*renderer*/, GPU_OLD::Texture* /*input*/,
                                       OutputSize /*size*/, EffectParameterValues /*values*/) override
    {
        ++journal_.draws;
        return nullptr;
    }
    void AfterFrame() override {}

private:
    std::string name_;
    Colour colour_;
    EffectJournal& journal_;
    ProcessorBehaviour& behaviour_;
};

class PaintingEffect final : public FakeEffect {
public:
    PaintingEffect(const std::wstring& name, Colour colour, EffectJournal& journal, ProcessorBehaviour& behaviour)
        : FakeEffect(name, {})
        , name_(name.begin(), name.end())
        , colour_(colour)
        , journal_(journal)
        , behaviour_(behaviour)
    {
    }
    std::unique_ptr<Processor> CreateProcessor() override
    {
        journal_.Add("make " + name_);
        return std::make_unique<PaintingProcessor>(name_, colour_, journal_, behaviour_);
    }

private:
    std::string name_;
    Colour colour_;
    EffectJournal& journal_;
    ProcessorBehaviour& behaviour_;
};

// Library 1 of the personality: preset 1 "Greening" paints green, preset 2
// "Bluing" paints blue.
inline constexpr const char* kLibraries =
    "<Xev_FIXTURE><FIXTURE_EFFECT_LIBRARIES><FIXTURE_EFFECT_LIBRARY ID=\"1\" NAME=\"Paint\">"
    "<PRESET ID=\"1\" NAME=\"Greening\"><EFFECT NAME=\"Green\" /></PRESET>"
    "<PRESET ID=\"2\" NAME=\"Bluing\"><EFFECT NAME=\"Blue\" /></PRESET>"
    "</FIXTURE_EFFECT_LIBRARY></FIXTURE_EFFECT_LIBRARIES></Xev_FIXTURE>";

// Loads the two painting presets into the fixture-effect libraries.
inline bool LoadPaintingPresets()
{
    TiXmlDocument document;
    document.Parse(kLibraries, nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.FirstChildElement("Xev_FIXTURE");
    const TiXmlElement* libraries = root != nullptr ? root->FirstChildElement() : nullptr;
    return libraries != nullptr && FixtureEffectLibraryService::GetInstance()->Load(*libraries);
}

// Selects preset `preset` of library 1 (a preset it lacks: none).
inline void SelectPreset(Layer& layer, int preset)
{
    layer.GetVariable(Layer::kEffectLibrary).SetValue(1.0F / 255.0F);
    layer.GetVariable(Layer::kEffect).SetValue(static_cast<float>(preset) / 255.0F);
}

} // namespace FixtureEffectTest
