/*
 * Runs shader effects end to end: description text is parsed into an FXCore, wrapped in an effect
 * that compiles its programs, and drawn by a processor into a target whose pixels are read back.
 * The shaders compute simple colours, so each expected pixel can be worked out by hand. The same
 * fixture also serves the loader, which registers effects from folders of description files. One
 * test instead drives an FXProcessor directly to see what an exception in a pass does. Renderer,
 * pool, effect and processor depend on each other in that order and are released in reverse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <tuple>
#include <string>

#include "EffectGLFixture.h"
#include "Effects/ShaderFXLoader/FXCore.h"
#include "Effects/ShaderFXLoader/FXProcessor.h"
#include "Effects/ShaderFXLoader/ShaderFXLoader.h"
#include "Effects/ShaderFXLoader/ShaderFXProcessor.h"
#include "FXTestSupport.h"
#include "GPU/RenderTargetPool.h"
#include "Services/Tempo/TempoService.h"
#include "Services/Tempo/TempoSource.h"

namespace {

// A pixel shader of the effect files' Cg dialect returning the expression.
std::string PixelShader(const std::string& name, const std::string& uniforms, const std::string& colour,
                        const std::string& profile = "CG_PROFILE_ARBFP1")
{
    // The uniforms are placed ahead of main at file scope, and the colour is pasted in as a single
    // expression, so it has to evaluate to a float4.
    return R"(<pixel_shader name=")" + name + R"("><CG_code profile=")" + profile + R"(">)" + uniforms +
           "\nfloat4 main(float2 uv : TEXCOORD0, SAMPLER_0_2D_POT) : COLOR\n{\n    return " + colour +
           ";\n}\n</CG_code></pixel_shader>";
}

// The name "Test" is fixed here and expected again further down, in the compile error line and in
// GetName.
std::string EffectXml(const std::string& children)
{
    return R"(<shader_fx id="TEST" name="Test" category="Color" icon="t.png">)" + children + "</shader_fx>";
}

// Shader effects made from description snippets and run like a layer's
// effect: initialised with the engine's renderer and pool, one processor,
// frames of SetFrameTime, Process and AfterFrame.
class FXProcessorTest : public EffectGLTestOf<FXParseTest> {
protected:
    void SetUp() override
    {
        // The base comes first because the pool is built on its renderer.
        EffectGLTestOf<FXParseTest>::SetUp();
        pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), GPU_OLD::Int2{2048, 2048});
    }

    // Releases in the reverse order of creation: the processor came from the effect, and the
    // effect was initialised with the pool. The null check covers a test whose description did not
    // parse, where Make stops before there is an effect.
    void ReleaseGPUObjects() override
    {
        processor_.reset();
        if (effect_ != nullptr) {
            effect_->Uninitialize();
        }
        effect_.reset();
        pool_.reset();
    }

    // False when the description does not parse or its programs fail.
    bool Make(const std::string& xml)
    {
        // The core is shared with the effect, which keeps it after this function returns.
        auto core = std::make_shared<FXCore>();
        if (!core->Parse(Element(xml))) {
            return false;
        }
        effect_ = std::make_unique<ShaderFXEffect>(core);
        // On failure the effect stays in place without a processor, which ReleaseGPUObjects can
        // handle.
        if (!effect_->Initialize(renderer_.get(), pool_.get())) {
            return false;
        }
        processor_ = effect_->CreateProcessor();
        // 10.0 is the start time. It matches the default time of Frame, so a frame at 12.5 has an
        // elapsed time of 2.5.
        return processor_->CreateResources(renderer_.get(), 10.0);
    }

    // Runs one frame in the order the processor expects and returns what Process answered.
    // AfterFrame follows even when nothing was drawn. Make must have succeeded, since processor_
    // is used without a check.
    bool Frame(GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input, double time = 10.0,
               std::vector<float> values = {0.0F, 0.0F, 0.0F, 0.0F})
    {
        processor_->SetFrameTime(time);
        const bool drawn = processor_->Process(renderer_.get(), target, input, {kSide, kSide}, values);
        processor_->AfterFrame();
        return drawn;
    }

    // The cast holds because Make creates a ShaderFXEffect and processor_ comes from it. The
    // reference is good only until processor_ is reset.
    FXProcessor& Inner() const { return static_cast<ShaderFXProcessor&>(*processor_).GetFXProcessor(); }
    float BuiltIn(int which) const { return Inner().GetBuiltIns()[static_cast<size_t>(which)].GetValue(); }

    // Members are destroyed in reverse order of declaration, so processor, effect and pool would
    // go in the right order even without ReleaseGPUObjects.
    std::unique_ptr<RenderTargetPool> pool_;
    std::unique_ptr<ShaderFXEffect> effect_;
    std::unique_ptr<Processor> processor_;
};

TEST_F(FXProcessorTest, AOnePassEffectDrawsTheLayerImageThroughItsShader)
{
    // A fatal assertion is needed because Frame would go on to use a null processor. The streamed
    // TakeLog() is evaluated only when the assertion fails, and then shows why.
    ASSERT_TRUE(Make(EffectXml("<shaders>" + PixelShader("invert", "", "float4(1.0 - TEX_0_2D_POT(uv).rgb, 1.0)") +
                            R"(</shaders><passes><pass pixel_shader="invert" texture_sampler_0="input_visual"/></passes>)")))
        << TakeLog();
    GPU_OLD::RenderTarget2D* target = Target();
    const Rgba in{0.2F, 0.6F, 1.0F, 1.0F};
    ASSERT_TRUE(Frame(target, Picture(in)));
    // The expectation starts from the colour as the picture stores it, not from the exact floats.
    // For this input the result is about 0.8, 0.4 and 0.
    const Rgba q = Quantised(in);
    EXPECT_RGB_NEAR(Read(target), (Rgba{1.0F - q.r, 1.0F - q.g, 1.0F - q.b}), 0.01F);
}

TEST_F(FXProcessorTest, AFrameWithoutInputDrawsNothingButUpdatesTheVariables)
{
    ASSERT_TRUE(Make(EffectXml(R"(<variables><ui_variable display_name="A" variable_name="amount"/></variables>
                               <passes><pass/></passes>)")));
    // The target starts blue so that anything drawn by mistake would be visible.
    GPU_OLD::RenderTarget2D* target = Target({0.0F, 0.0F, 1.0F, 1.0F});
    EXPECT_FALSE(Frame(target, nullptr, 12.5, {0.75F}));
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.0F, 0.0F, 1.0F}), 0.01F);
    EXPECT_FLOAT_EQ(Inner().GetCore().GetVariables()[0].GetValue(), 0.75F);
    // The processor started at 10, so time 12.5 gives 2.5 elapsed, while the timer below holds the
    // frame time itself.
    EXPECT_FLOAT_EQ(BuiltIn(FXProcessor::kElapsedTime), 2.5F);
    EXPECT_FLOAT_EQ(BuiltIn(FXProcessor::kTimer), 12.5F);
}

// Run in file order, the copy pass would sample the render target before the fill pass had written
// it, and the fill colour would not reach the output in the first frame.
TEST_F(FXProcessorTest, RenderTargetPassesRunBeforeTheOutputPasses)
{
    // The output pass comes first in the file and reads what the second writes.
    ASSERT_TRUE(Make(EffectXml("<textures><render_target name=\"rt\"/></textures><shaders>" +
                            PixelShader("copy", "", "TEX_0_2D_POT(uv)") +
                            PixelShader("fill", "", "float4(0.25, 0.5, 0.75, 1.0)") + R"(</shaders><passes>
            <pass pixel_shader="copy" texture_sampler_0="rt"/>
            <pass pixel_shader="fill" texture_sampler_0="input_visual" render_target="rt"/></passes>)")))
        << TakeLog();
    GPU_OLD::RenderTarget2D* target = Target();
    ASSERT_TRUE(Frame(target, Picture({})));
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.25F, 0.5F, 0.75F}), 0.01F);
}

// The add pass reads and writes the same double buffered target, so its input is the result of the
// frame before. Blending is off for it, which makes the stored colour exactly the sum the shader
// returns.
TEST_F(FXProcessorTest, ADoubleBufferedPassReadsWhatThePreviousFrameWrote)
{
    ASSERT_TRUE(Make(EffectXml("<textures><render_target name=\"db\" double_buffered=\"true\"/></textures><shaders>" +
                            PixelShader("add", "", "TEX_0_2D_POT(uv) + float4(0.25, 0.25, 0.25, 1.0)") +
                            PixelShader("copy", "", "TEX_0_2D_POT(uv)") + R"(</shaders><passes>
            <pass pixel_shader="add" texture_sampler_0="db" render_target="db" alpha_blend_enable="false"/>
            <pass pixel_shader="copy" texture_sampler_0="db"/></passes>)")))
        << TakeLog();
    GPU_OLD::RenderTarget2D* target = Target();
    GPU_OLD::Texture2D* input = Picture({});
    ASSERT_TRUE(Frame(target, input));
    // The buffer starts black, so the first frame gives 0 + 0.25. The copy pass already sees this
    // value, so it reads what was written in the same frame. The second frame gives 0.25 + 0.25 =
    // 0.5.
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.25F, 0.25F, 0.25F}), 0.01F);
    ASSERT_TRUE(Frame(target, input));
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.5F, 0.5F, 0.5F}), 0.01F);
}

TEST_F(FXProcessorTest, AFalseConditionSkipsItsPass)
{
    ASSERT_TRUE(Make(EffectXml(R"(<variables><ui_variable display_name="A" variable_name="amount"/></variables><shaders>)" +
                            PixelShader("red", "", "float4(1.0, 0.0, 0.0, 1.0)") + R"(</shaders><passes>
            <pass pixel_shader="red" texture_sampler_0="input_visual" condition="amount > 0.5"/></passes>)")))
        << TakeLog();
    GPU_OLD::RenderTarget2D* target = Target({0.0F, 1.0F, 0.0F, 1.0F});
    GPU_OLD::Texture2D* input = Picture({});
    // 0.25 > 0.5 is false, so the only pass is skipped and the target stays green. Process still
    // answers true: a skipped pass is not a failure.
    ASSERT_TRUE(Frame(target, input, 10.0, {0.25F}));
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.0F, 1.0F, 0.0F}), 0.01F);
    // The same processor draws now, which shows that the condition is evaluated anew for each
    // frame.
    ASSERT_TRUE(Frame(target, input, 10.0, {0.75F}));
    EXPECT_RGB_NEAR(Read(target), (Rgba{1.0F, 0.0F, 0.0F}), 0.01F);
}

TEST_F(FXProcessorTest, TheShadersReceiveTheBuiltIns)
{
    auto tempo = std::make_shared<TempoService>(false);
    // 90 is half of the 180 the shader divides by, so the blue channel should read 0.5.
    tempo->GetSource(TempoService::kManualSlot)->SetTempo(90);
    TempoService::Install(tempo);
    // Each colour channel carries its own built-ins, because pixels are the one thing that can be
    // read back from a shader. Blending is off so that the values arrive unchanged.
    ASSERT_TRUE(Make(EffectXml("<shaders>" +
                            PixelShader("builtins",
                                        "uniform float render_count; uniform float trans_level;\n"
                                        "uniform float saturation_adjustment; uniform float tempo;",
                                        "float4(render_count, trans_level + saturation_adjustment * 0.5, tempo / 180.0, 1.0)") +
                            R"(</shaders><passes><pass pixel_shader="builtins" texture_sampler_0="input_visual"
                                   alpha_blend_enable="false"/></passes>)")))
        << TakeLog();
    GPU_OLD::RenderTarget2D* target = Target();
    GPU_OLD::Texture2D* input = Picture({});
    ASSERT_TRUE(Frame(target, input));
    // Red is render_count, which is 0 in the first frame and 1 in the second. The other two
    // channels stay the same.
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.0F, 0.5F, 0.5F}), 0.01F);
    ASSERT_TRUE(Frame(target, input));
    EXPECT_RGB_NEAR(Read(target), (Rgba{1.0F, 0.5F, 0.5F}), 0.01F);
    EXPECT_FLOAT_EQ(BuiltIn(FXProcessor::kTempo), 90.0F);
    // The random value differs from run to run, so only its range is checked: 0 is allowed, 1 is
    // not.
    const float random = BuiltIn(FXProcessor::kRandom);
    EXPECT_GE(random, 0.0F);
    EXPECT_LT(random, 1.0F);
    // Ends the installation made at the top, so that the manual tempo does not carry over into
    // later tests.
    TempoService::Release();
}

TEST_F(FXProcessorTest, TheInputExtentIsItsSizeInTexels)
{
    // Dividing by 1000 brings the size into the range a colour channel can hold: 640 by 480 texels
    // become 0.64 and 0.48.
    ASSERT_TRUE(Make(EffectXml("<shaders>" + PixelShader("extent", "", "float4(MAX_TEX_COORDS_0 / 1000.0, 0.0, 1.0)") +
                            R"(</shaders><passes><pass pixel_shader="extent" texture_sampler_0="input_visual"/></passes>)")))
        << TakeLog();
    // Width and height differ, so swapped axes would show in the result.
    auto input = GPU_OLD::RenderTarget2D::Create(renderer_.get(), {640, 480}, GPU_OLD::TEXTURE_BGRA8, "input");
    GPU_OLD::RenderTarget2D* target = Target();
    ASSERT_TRUE(Frame(target, input.get()));
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.64F, 0.48F, 0.0F}), 0.01F);
}

TEST_F(FXProcessorTest, TheColourAdjustmentIsAddedOnlyWhereCalledWithoutItsUniforms)
{
    const std::string calls = "apply_color_adjustment(TEX_0_2D_POT(uv))";
    // The first shader calls the function without declaring its uniforms, and the second declares
    // the uniforms without calling it. The second pass draws into rt and so leaves the output
    // alone. The textures element follows the passes here, so their order in the description does
    // not matter.
    ASSERT_TRUE(Make(EffectXml("<shaders>" + PixelShader("adjusted", "", calls) +
                            PixelShader("declared", "uniform float red_adjustment; uniform float green_adjustment; "
                                        "uniform float blue_adjustment;", "TEX_0_2D_POT(uv)") +
                            R"(</shaders><passes><pass pixel_shader="adjusted" texture_sampler_0="input_visual"/>
                               <pass pixel_shader="declared" texture_sampler_0="input_visual" render_target="rt"/>
                               </passes><textures><render_target name="rt"/></textures>)")))
        << TakeLog();
    const FXCore& core = effect_->GetCore();
    // rfind from position 0 returns 0 only when the code starts with this text. The added part has
    // to come first, because the shader's own code calls the function.
    EXPECT_EQ(core.GetPassPixelShader(0)->GetCode().rfind(L"uniform float red_adjustment;\n"
                                                          L"uniform float green_adjustment;\n"
                                                          L"uniform float blue_adjustment;\n"
                                                          L"float4 apply_color_adjustment(float4 color)\n{\n\treturn ",
                                                          0),
              0U);
    EXPECT_EQ(core.GetPassPixelShader(1)->GetCode().find(L"apply_color_adjustment"), std::wstring::npos);
    GPU_OLD::RenderTarget2D* target = Target();
    const Rgba in{0.2F, 0.4F, 0.8F, 1.0F};
    ASSERT_TRUE(Frame(target, Picture(in)));
    // The adjustments have neutral values here, so the added function hands the colour through
    // unchanged.
    EXPECT_RGB_NEAR(Read(target), Quantised(in), 0.01F);
}

TEST_F(FXProcessorTest, AnEffectWhoseShaderDoesNotCompileFailsItsInitialisation)
{
    const std::string xml = EffectXml("<shaders>" + PixelShader("broken", "", "undefined_thing") +
                                   R"(</shaders><passes><pass pixel_shader="broken"/></passes>)");
    // Parsing succeeds and the failure comes from the effect's Initialize. The log line names both
    // the effect and the shader, which is what identifies the faulty description.
    EXPECT_FALSE(ExpectLine([&] { return Make(xml); }, R"(Compiling pixel shader, effect "Test", shader "broken")",
                            "FXCore", true));
}

TEST_F(FXProcessorTest, AProcessorWhoseTextureCannotBeMadeAnswersFalse)
{
    // A render target far beyond any GPU's limit cannot be made.
    ASSERT_TRUE(Make(EffectXml(R"(<textures><render_target name="huge" size="1000000,1000000"/></textures>
                               <passes><pass texture_sampler_0="huge"/></passes>)")))
        << TakeLog();
    // Make has succeeded all the same: a texture that cannot be made leaves a processor that
    // exists but is not usable. A caller learns of it from Process answering false.
    EXPECT_FALSE(Inner().IsUsable());
    GPU_OLD::RenderTarget2D* target = Target({0.0F, 0.0F, 1.0F, 1.0F});
    // The input is white and the target blue, so any drawing would change the pixels checked next.
    EXPECT_FALSE(Frame(target, Picture({1.0F, 1.0F, 1.0F, 1.0F})));
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.0F, 0.0F, 1.0F}), 0.01F);
}

TEST_F(FXProcessorTest, TheEffectAnswersFromItsDescription)
{
    // There are six variables, two more than the four values passed to the frame below. Their
    // defaults are all different, so a value that lands in the wrong variable is noticed.
    ASSERT_TRUE(Make(EffectXml(R"(<variables>
        <ui_variable display_name="V1" variable_name="v1" default="0.1"/>
        <ui_variable display_name="V2" variable_name="v2" default="0.2"/>
        <ui_variable display_name="V3" variable_name="v3" default="0.3"/>
        <ui_variable display_name="V4" variable_name="v4" default="0.4"/>
        <ui_variable display_name="V5" variable_name="v5" default="0.5"/>
        <ui_variable display_name="V6" variable_name="v6" default="0.6"/></variables><passes><pass/></passes>)")));
    EXPECT_EQ(effect_->GetParameterCount(), 6);
    EXPECT_STREQ(effect_->GetParameterName(5), L"V6");
    EXPECT_FLOAT_EQ(effect_->GetParameterDefault(4), 0.5F);
    EXPECT_FALSE(effect_->GeneratesAlpha());
    EXPECT_STREQ(effect_->GetName(), L"Test");
    // Four values from the engine; the last two variables follow their defaults.
    Frame(Target(), Picture({}), 10.0, {0.9F, 0.9F, 0.9F, 0.9F});
    const FXVariableList& variables = Inner().GetCore().GetVariables();
    // Index 3 is the last variable that receives a value from the frame. Indexes 4 and 5 keep 0.5
    // and 0.6 from the description.
    EXPECT_FLOAT_EQ(variables[3].GetValue(), 0.9F);
    EXPECT_FLOAT_EQ(variables[4].GetValue(), 0.5F);
    EXPECT_FLOAT_EQ(variables[5].GetValue(), 0.6F);
}

} // namespace

namespace {

// The loader as start-up runs it, over the program's own description files
// (or a folder of the test's) and an empty user folder.
class ShaderFXLoaderTest : public FXProcessorTest {
protected:
    void SetUp() override
    {
        // The base must come first, since the renderer, the pool and the test folder are used from
        // here on.
        FXProcessorTest::SetUp();
        std::filesystem::create_directories(dir_.path() / "user" / "FXFiles");
        Path::SetAlias(L"userres", (dir_.path() / "user").wstring());
        // The shipped descriptions are the default source. A test that wants its own files sets
        // this alias again before it loads.
        Path::SetAlias(L"fx", Utf8ToWide(std::string(ZEL_SHADERS_DIR) + "/../../FXFiles"));
    }

    void TearDown() override
    {
        // The loader is a single instance shared between tests. Its effects are unloaded before
        // the base takes down the renderer and the pool they were initialised with.
        if (ShaderFXLoader* loader = ShaderFXLoader::Existing()) {
            loader->Unload();
        }
        FXProcessorTest::TearDown();
    }

    // Gives the names in the order of registration, so a caller that expects several has to sort
    // them.
    static std::vector<std::wstring> EffectNames()
    {
        std::vector<std::wstring> names;
        for (int32_t i = 0; i < Effects().GetEffectCount(); ++i) {
            names.emplace_back(Effects().GetEffectAt(i)->GetName());
        }
        return names;
    }
};

TEST_F(ShaderFXLoaderTest, TheShippedEffectsLoadUnderTheirCategoriesAndCompile)
{
    // The level has to be set before loading, because it decides which effects are registered.
    SetLevel(3);
    EXPECT_EQ(ShaderFXLoader::GetInstance()->LoadEffects(&Effects()), 0);
    // The log is taken once and kept, so that the search and the failure message use the same
    // text.
    const std::string log = TakeLog();
    EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
    std::vector<std::wstring> names = EffectNames();
    std::sort(names.begin(), names.end());
    // The list is compared as a whole, so adding, renaming or removing a description file means
    // changing it here as well.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Channel Swap", L"Freeze Trail", L"Spinning Card", L"Waveform Tint"}));
    EXPECT_EQ(Effects().FindEffect(L"Freeze Trail")->GetCategory()->GetName(), L"Artistic");
    // Each effect goes through its whole life before the next one starts, so a failure belongs to
    // the effect at hand.
    for (int32_t i = 0; i < Effects().GetEffectCount(); ++i) {
        Effect* effect = Effects().GetEffectAt(i);
        EXPECT_TRUE(effect->Initialize(renderer_.get(), pool_.get())) << WideToUtf8(effect->GetName()) << TakeLog();
        auto processor = effect->CreateProcessor();
        ASSERT_TRUE(processor->CreateResources(renderer_.get(), 0.0));
        processor->SetFrameTime(0.5);
        EXPECT_TRUE(processor->Process(renderer_.get(), Target(), Picture({0.5F, 0.5F, 0.5F, 1.0F}), {kSide, kSide},
                                       std::vector<float>{0.5F, 0.0F, 0.0F, 0.0F}));
        processor->AfterFrame();
        // The processor has to go before its effect is uninitialised, the same order
        // ReleaseGPUObjects keeps.
        processor.reset();
        effect->Uninitialize();
    }
}

TEST_F(ShaderFXLoaderTest, AnEffectNeedingAHigherLevelThanTheMachinesIsLeftOut)
{
    const std::filesystem::path folder = dir_.path() / "FXFiles";
    std::filesystem::create_directories(folder);
    // The two files differ only in id, name and shader profile, so the profile alone can explain
    // why one effect is registered and the other is not.
    for (const auto& [file, id, profile] : {std::tuple{"a.xml", "LOW3", "CG_PROFILE_ARBFP1"},
                                           std::tuple{"b.xml", "HIG4", "CG_PROFILE_FP40"}}) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before the loader reads it.
        std::ofstream(folder / file) << std::string(R"(<shader_fx id=")") + id + R"(" name=")" + id +
                                            R"(" category="Color"><shaders>)" +
                                            PixelShader("p", "", "TEX_0_2D_POT(uv)", profile) +
                                            R"(</shaders><passes><pass pixel_shader="p"/></passes></shader_fx>)";
    }
    // Replaces the folder chosen in SetUp, so the shipped effects do not appear in this test.
    Path::SetAlias(L"fx", folder.wstring());
    SetLevel(3);
    ShaderFXLoader::GetInstance()->LoadEffects(&Effects());
    // Both descriptions are in the loader's own list. The level of 3 keeps the FP40 effect out of
    // the registry, which therefore holds one name.
    ASSERT_EQ(ShaderFXLoader::GetInstance()->GetList().GetCount(), 2) << TakeLog();
    EXPECT_EQ(EffectNames(), std::vector<std::wstring>{L"LOW3"});
}

} // namespace

namespace {

// Throws from the pass it is told, as a failing draw would.
class ThrowingFXProcessor final : public FXProcessor {
public:
    ThrowingFXProcessor(GPU_OLD::Renderer* renderer, const FXCore& core, int throwing)
        : FXProcessor(renderer, core)
        , throwing_(throwing)
    {
    }
    // Throws before calling the base, so the chosen pass draws nothing, while the others are drawn
    // as usual.
    void RenderPass(int pass, GPU_OLD::Texture* input, GPU_OLD::Texture* second) override
    {
        if (pass == throwing_) {
            throw std::runtime_error("pass failed");
        }
        FXProcessor::RenderPass(pass, input, second);
    }

private:
    // Zero-based index of the pass that throws. An index the effect does not have lets every pass
    // draw.
    int throwing_;
};

// Blending is off in the three passes, so each one that runs replaces the colour before it. A red
// target at the end proves that neither green nor blue was drawn.
TEST_F(FXProcessorTest, AnExceptionInAnOutputPassLeavesTheLaterOnesUndrawn)
{
    const std::string xml = EffectXml("<shaders>" + PixelShader("red", "", "float4(1.0, 0.0, 0.0, 1.0)") +
                                      PixelShader("green", "", "float4(0.0, 1.0, 0.0, 1.0)") +
                                      PixelShader("blue", "", "float4(0.0, 0.0, 1.0, 1.0)") + R"(</shaders><passes>
        <pass pixel_shader="red" texture_sampler_0="input_visual" alpha_blend_enable="false"/>
        <pass pixel_shader="green" texture_sampler_0="input_visual" alpha_blend_enable="false"/>
        <pass pixel_shader="blue" texture_sampler_0="input_visual" alpha_blend_enable="false"/></passes>)");
    // No effect object is involved here, so the test compiles the programs itself and has to
    // release them itself at the end. The core is declared before the processor, which is built on
    // it, and is therefore destroyed after it.
    FXCore core;
    ASSERT_TRUE(core.Parse(Element(xml)));
    ASSERT_TRUE(core.CreateShaderPrograms(renderer_.get())) << TakeLog();
    // Pass 1 is the green one.
    ThrowingFXProcessor processor(renderer_.get(), core, 1);
    processor.Reset(0.0);
    GPU_OLD::RenderTarget2D* target = Target();
    // Empties the log, so that the line looked for below can only come from Process.
    TakeLog();
    // The exception does not leave Process. It is logged, and the frame still counts as drawn.
    EXPECT_TRUE(processor.Process(target, Picture({}), {kSide, kSide}, pool_.get(), 0, nullptr));
    // The first pass drew; the third never ran.
    EXPECT_RGB_NEAR(Read(target), (Rgba{1.0F, 0.0F, 0.0F}), 0.01F);
    EXPECT_TRUE(HasLine(TakeLog(), "ShaderFXProcessor", "Exception [pass failed]"));
    // Done inside the test body, while the fixture's renderer still exists.
    core.ReleaseShaderPrograms();
}

} // namespace

namespace {

TEST_F(FXProcessorTest, ProcessorsOfOneEffectShareTheAudioTexturesUntilTheLastGoes)
{
    ASSERT_TRUE(Make(EffectXml("<shaders>" +
                               PixelShader("wave", "", "TEX_0_2D_POT(uv)") + R"(</shaders><passes>
            <pass pixel_shader="wave" texture_sampler_0="input_waveform"/></passes>)")))
        << TakeLog();
    // Together with the processor from Make, four processors of one effect are alive at the same
    // time.
    std::vector<std::unique_ptr<Processor>> more;
    for (int i = 0; i < 3; ++i) {
        more.push_back(effect_->CreateProcessor());
        ASSERT_TRUE(more.back()->CreateResources(renderer_.get(), 0.0));
    }
    GPU_OLD::Texture2D* input = Picture({});
    // Two frames, so that each processor draws once more after the others have already used the
    // shared textures.
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_TRUE(Frame(Target(), input, frame / 60.0));
        for (const std::unique_ptr<Processor>& processor : more) {
            processor->SetFrameTime(frame / 60.0);
            // The effect has no variables, so an empty list of values is enough.
            EXPECT_TRUE(processor->Process(renderer_.get(), Target(), input, {kSide, kSide}, std::vector<float>{}));
            processor->AfterFrame();
        }
    }
    // The first ones go while the last still draws with the shared textures.
    processor_.reset();
    // Two of the three go here and processor_ went just before, so a single processor is left.
    more.erase(more.begin(), more.begin() + 2);
    // Three holders are gone, and the textures must still be there for this one. If the first
    // release freed them, this draw would lack its input.
    EXPECT_TRUE(more.back()->Process(renderer_.get(), Target(), input, {kSide, kSide}, std::vector<float>{}));
    // The last holder goes here, before the fixture uninitialises the effect. ReleaseGPUObjects
    // knows only processor_, not the processors in this vector.
    more.clear();
}

} // namespace

namespace {

TEST_F(FXProcessorTest, AColourThroughTheTwoConversionCubesComesBackWithinOneStep)
{
    SetLevel(3);
    // Has to stay in scope until the last frame is drawn, because the two reserved cubes are used
    // in every frame.
    GPUResourceServiceScope resources(renderer_.get());
    // The cubes are laid out blue, green, red (and value, saturation, hue)
    // from the innermost axis: both lookups take their colour reversed, and
    // scaled so that level k of 31 falls on the centre of texel k of 32.
    const std::string shader = R"(<pixel_shader name="round"><CG_code profile="CG_PROFILE_ARBFP1">
float4 main(float2 uv : TEXCOORD0, SAMPLER_0_2D_POT, SAMPLER_1_3D, SAMPLER_2_3D) : COLOR
{
    float4 colour = TEX_0_2D_POT(uv);
    float3 hsv = TEX_1_3D((colour.bgr * 31.0 + 0.5) / 32.0).rgb;
    return float4(TEX_2_3D((hsv.bgr * 31.0 + 0.5) / 32.0).rgb, 1.0);
}
</CG_code></pixel_shader>)";
    // The picture is sampler 0 and the cubes are samplers 1 and 2, in the order the shader looks
    // them up. With its scaling, a channel of 0 reads at 0.5 / 32 = 0.016 and a channel of 1 at
    // 31.5 / 32 = 0.984, the centres of the first and last texels.
    ASSERT_TRUE(Make(EffectXml("<shaders>" + shader +
                               R"(</shaders><passes><pass pixel_shader="round" texture_sampler_0="input_visual"
                                  texture_sampler_1="reserved_rgb_2_hsv" texture_sampler_2="reserved_hsv_2_rgb"
                                  alpha_blend_enable="false"/></passes>)")))
        << TakeLog();
    // The distance between two neighbouring levels of a cube, about 0.032. It serves as the
    // tolerance, since a colour between two levels need not come back exactly.
    constexpr float kStep = 1.0F / 31.0F;
    // Red, green and blue each lead in one colour, which covers different parts of the hue range.
    // The grey has no saturation, so its hue carries no meaning and must not tint the result.
    for (const Rgba& colour : {Rgba{0.8F, 0.4F, 0.2F, 1.0F}, Rgba{0.1F, 0.7F, 0.3F, 1.0F}, Rgba{0.5F, 0.5F, 0.5F, 1.0F},
                               Rgba{0.2F, 0.3F, 0.9F, 1.0F}}) {
        GPU_OLD::RenderTarget2D* target = Target();
        ASSERT_TRUE(Frame(target, Picture(colour)));
        EXPECT_RGB_NEAR(Read(target), Quantised(colour), kStep);
    }
}

} // namespace
