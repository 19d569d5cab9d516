/*
 * Drives a fixture effect preset from outside: a fake effect is registered, a preset refers to it
 * by name, and the processor it creates for a layer is run frame by frame. The fake's processors
 * write what they receive into one shared record, which the tests read back and also use to choose
 * the fake's answers. An effect has to be registered before CreateProcessor is called, because the
 * preset looks it up by name and yields null when it finds none. Failures are checked through the
 * return value and the captured log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "Model/FixtureEffectPreset.h"
#include "Model/FixtureEffectProcessor.h"
#include "Model/Layer.h"

namespace {

// Made-up addresses that are only compared for identity. Nothing may dereference them, so they
// suit just those processors that pass the pointers on.
GPU_OLD::Renderer* const kRenderer = reinterpret_cast<GPU_OLD::Renderer*>(0x1000);
GPU_OLD::Texture* const kOwnTexture = reinterpret_cast<GPU_OLD::Texture*>(0x2000);
constexpr OutputSize kSize{640, 360};

class FixtureEffectProcessorTest : public ShowModelTest {
protected:
    // Registers an effect of that name and parameters whose processors report to calls_.
    void AddEffect(const wchar_t* name, std::vector<std::wstring> parameters)
    {
        Effects().AddEffect(std::make_unique<FakeEffect>(name, std::move(parameters), &calls_), L"Artistic");
    }

    // The mappings are added in the order given, which matters when two name the same parameter.
    // The name "Tinted" is quoted in the log messages that later tests search for. Whether the
    // effect exists is not checked here but in CreateProcessor.
    static std::unique_ptr<FixtureEffectPreset> Preset(const wchar_t* effect,
                                                       const std::vector<ParameterMapping>& mappings)
    {
        auto preset = std::make_unique<FixtureEffectPreset>(3, L"Tinted", effect);
        for (const ParameterMapping& mapping : mappings) {
            preset->AddParameterMapping(mapping);
        }
        return preset;
    }

    // Each effect made by AddEffect holds the address of this record, so a test can change the
    // fake's behaviour even after its processor has been created.
    ProcessorCalls calls_;
    Layer layer_{true};
};

TEST_F(FixtureEffectProcessorTest, EachParameterTakesTheValueOfTheLastMappingThatNamesIt)
{
    AddEffect(L"Contrast", {L"Amount", L"Strength", L"Unmapped"});
    layer_.GetVariable(Layer::kFxParam1).SetValue(0.5f);
    // The mappings are deliberately out of parameter order and name Strength twice. Values arrive
    // in the effect's order (Amount, Strength, Unmapped): Strength takes 0.75 from the later
    // mapping, and Unmapped falls back to 0.
    const std::unique_ptr<FixtureEffectPreset> preset = Preset(L"Contrast", {ParameterMapping(L"Strength", L"0.25"),
                                                            ParameterMapping(L"Amount", L"LAYER:FXPARAM1"),
                                                            ParameterMapping(L"Strength", L"0.75")});

    const std::unique_ptr<FixtureEffectProcessor> processor = preset->CreateProcessor(kRenderer, layer_);
    ASSERT_NE(processor, nullptr);
    EXPECT_TRUE(processor->ProcessFrame(nullptr, nullptr, kSize));

    ASSERT_EQ(calls_.values.size(), 1U);
    // A value read from the layer arrives 0.002 below what was set, here 0.5 as 0.498, while the
    // literal 0.75 arrives exactly.
    EXPECT_THAT(calls_.values[0], testing::ElementsAre(testing::FloatEq(0.498f), 0.75f, 0.0f));
    EXPECT_EQ(calls_.renderers[0], kRenderer);

    // Mapped layer parameters are read again on every frame.
    layer_.GetVariable(Layer::kFxParam1).SetValue(1.0f);
    EXPECT_TRUE(processor->ProcessFrame(nullptr, nullptr, kSize));
    EXPECT_FLOAT_EQ(calls_.values[1][0], 0.998f);
}

TEST_F(FixtureEffectProcessorTest, PresetWithoutMappingsPassesZeros)
{
    AddEffect(L"Invert", {L"A", L"B", L"C", L"D"});
    // The preset is a temporary that is destroyed at the end of this statement, so the processor
    // must not refer back to it when the frame is drawn.
    const std::unique_ptr<FixtureEffectProcessor> processor = Preset(L"Invert", {})->CreateProcessor(kRenderer, layer_);
    ASSERT_NE(processor, nullptr);
    processor->ProcessFrame(nullptr, nullptr, kSize);
    EXPECT_EQ(calls_.values.at(0), std::vector<float>(4, 0.0f));
}

TEST_F(FixtureEffectProcessorTest, ValuesBeyondTheInlineRoomStillReachTheProcessor)
{
    std::vector<std::wstring> parameters;
    // Creates P0 to P1024, so the one mapped parameter is the very last, at index 1024. Checking
    // that index 1023 is still 0 shows the value landed in its own slot.
    for (int index = 0; index < 1025; ++index) {
        parameters.push_back(L"P" + std::to_wstring(index));
    }
    AddEffect(L"Wide", parameters);
    const std::unique_ptr<FixtureEffectProcessor> processor =
        Preset(L"Wide", {ParameterMapping(L"P1024", L"0.5")})->CreateProcessor(kRenderer, layer_);
    ASSERT_NE(processor, nullptr);
    processor->ProcessFrame(nullptr, nullptr, kSize);
    ASSERT_EQ(calls_.values.at(0).size(), 1025U);
    EXPECT_EQ(calls_.values[0][1024], 0.5f);
    EXPECT_EQ(calls_.values[0][1023], 0.0f);
}

TEST_F(FixtureEffectProcessorTest, ForwardsTheFrameCallsToTheEffectsProcessor)
{
    AddEffect(L"Strobe", {L"Rate"});
    calls_.ownTexture = true;
    calls_.texture = kOwnTexture;
    const std::unique_ptr<FixtureEffectProcessor> processor =
        Preset(L"Strobe", {ParameterMapping(L"Rate", L"0.1")})->CreateProcessor(kRenderer, layer_);
    ASSERT_NE(processor, nullptr);

    const double time = 12.5;
    // CreateResources is given only the time, so a match in createdWith proves that the renderer
    // was kept from CreateProcessor.
    EXPECT_TRUE(processor->CreateResources(time));
    EXPECT_EQ(calls_.createdWith, kRenderer);
    EXPECT_EQ(calls_.createdAt, 12.5);
    processor->SetContext(time);
    EXPECT_TRUE(processor->RendersOwnTexture());
    EXPECT_EQ(processor->ProcessFrameToTexture(nullptr, kSize), kOwnTexture);
    processor->AfterFrame();
    processor->ReleaseResources();

    // SetContext is what hands the effect its frame time. The single entry shows that
    // CreateResources, given the same time, does not add another.
    EXPECT_EQ(calls_.frameTimes, std::vector<double>{12.5});
    EXPECT_FLOAT_EQ(calls_.values.at(0).at(0), 0.1f);
    EXPECT_EQ(calls_.afterFrames, 1);
    EXPECT_EQ(calls_.released, 1);
}

TEST_F(FixtureEffectProcessorTest, ExceptionInAFrameIsLoggedAndTheNextFrameDraws)
{
    AddEffect(L"Strobe", {L"Rate"});
    const std::unique_ptr<FixtureEffectProcessor> processor = Preset(L"Strobe", {})->CreateProcessor(kRenderer, layer_);
    ASSERT_NE(processor, nullptr);

    calls_.throwOnce = true;
    EXPECT_FALSE(processor->ProcessFrame(nullptr, nullptr, kSize));
    // The flag is spent by one throw and has to be set again for the second call. The texture is
    // set as well, so the null result can only come from the exception.
    calls_.throwOnce = true;
    calls_.texture = kOwnTexture;
    EXPECT_EQ(processor->ProcessFrameToTexture(nullptr, kSize), nullptr);
    EXPECT_TRUE(processor->ProcessFrame(nullptr, nullptr, kSize));

    const std::string log = LogText();
    // Both drawing calls log the same text, including the one that draws to a texture. Searching
    // again from first + 1 keeps the first entry from being counted twice.
    const std::size_t first = log.find("Catched exception in FixtureEffectProcessor::ProcessFrame");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("Catched exception in FixtureEffectProcessor::ProcessFrame", first + 1), std::string::npos);
}

TEST_F(FixtureEffectProcessorTest, MissingEffectGivesNoProcessor)
{
    const std::unique_ptr<FixtureEffectPreset> preset = Preset(L"Absent", {});
    EXPECT_EQ(preset->CreateProcessor(kRenderer, layer_), nullptr);
    EXPECT_EQ(preset->GetEffect(), nullptr);
    EXPECT_NE(LogText().find("Effect \"Absent\" referenced by fixture preset \"Tinted\" not found"),
              std::string::npos);
}

TEST_F(FixtureEffectProcessorTest, MappingThatCannotBeHonouredGivesNoProcessor)
{
    AddEffect(L"Contrast", {L"Amount"});
    AddEffect(L"Bare", {});
    // Each list holds one mapping that cannot be met. The first also holds a valid one, which
    // shows that a single bad mapping refuses the whole processor.
    const std::vector<std::vector<ParameterMapping>> refused = {
        {ParameterMapping(L"Amount", L"0.5"), ParameterMapping(L"Volume", L"0.5")}, // not a parameter
        {ParameterMapping(L"amount", L"0.5")},                                       // case matters
        {ParameterMapping(L"Amount", L"LAYER:NOTHING")},
        {ParameterMapping(L"Amount", L"dmx:0:1:1")}, // no DMX input
    };
    const std::string message =
        "Could not initialize processor for effect \"Contrast\" referenced by fixture preset \"Tinted\" not found.";
    for (const std::vector<ParameterMapping>& mappings : refused) {
        EXPECT_EQ(Preset(L"Contrast", mappings)->CreateProcessor(kRenderer, layer_), nullptr);
        const std::string log = LogText();
        EXPECT_NE(log.find(message), std::string::npos);
        // Without clearing, the message from the first round would satisfy the check in all later
        // rounds.
        logged_.clear();
    }
    // An effect without parameters honours no mapping.
    EXPECT_EQ(Preset(L"Bare", {ParameterMapping(L"Amount", L"0.5")})->CreateProcessor(kRenderer, layer_), nullptr);
    // The counterpart to the check above: the same effect works without mappings, so it was the
    // mapping that caused the refusal.
    EXPECT_NE(Preset(L"Bare", {})->CreateProcessor(kRenderer, layer_), nullptr);
}

TEST_F(FixtureEffectProcessorTest, RunningProcessorOutlivesTheLibraries)
{
    AddEffect(L"Contrast", {L"Amount"});
    std::unique_ptr<FixtureEffectProcessor> processor;
    {
        // The preset lives only in this block. The layer value is set after it is gone, so the
        // frame shows that the processor reads the layer by itself: 0.25 arrives as 0.248.
        const std::unique_ptr<FixtureEffectPreset> preset =
            Preset(L"Contrast", {ParameterMapping(L"Amount", L"LAYER:FXPARAM3")});
        processor = preset->CreateProcessor(kRenderer, layer_);
    }
    ASSERT_NE(processor, nullptr);
    layer_.GetVariable(Layer::kFxParam3).SetValue(0.25f);
    EXPECT_TRUE(processor->ProcessFrame(nullptr, nullptr, kSize));
    EXPECT_FLOAT_EQ(calls_.values.at(0).at(0), 0.248f);
}

} // namespace
