/*
 * Checks how the sampler and shader elements of a shader-effect description are parsed, listed and
 * copied, and how a shader is then compiled and drawn with. The parsing tests hand XML snippets to
 * the parsers through a fixture that also reads the log, so a refusal shows both as a null result
 * and as a log line. The GL tests build FXShader objects straight from wide strings, because there
 * the compiler is under test and not the XML. A shader has to pass Create before its compiled
 * object can go into a program.
 */
#include <gtest/gtest.h>

#include <string>

#include "EffectGLFixture.h"
#include "Effects/ShaderFXLoader/FXPassCondition.h"
#include "Effects/ShaderFXLoader/FXSampler.h"
#include "Effects/ShaderFXLoader/FXShader.h"
#include "FXTestSupport.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/platform_specific/OGL/ShaderCG.h"

namespace {

class FXSamplerTest : public FXParseTest {
protected:
    std::unique_ptr<FXSampler> Parse(const std::string& attributes)
    {
        // Element keeps its document until its next call, so the sampler is built from the
        // reference at once and the reference is not kept.
        return FXSampler::Parse(Element("<sampler " + attributes + "/>"));
    }
};

TEST_F(FXSamplerTest, ASamplerOfNameAndTextureIsTwoDimensionalClampedAndLinear)
{
    const auto sampler = Parse(R"(name="s" texture="t")");
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->name, L"s");
    EXPECT_EQ(sampler->texture, L"t");
    EXPECT_EQ(sampler->type, FXSampler::k2D);
    EXPECT_EQ(sampler->addressU, 1);
    EXPECT_EQ(sampler->addressV, 1);
    EXPECT_EQ(sampler->addressW, 1);
    EXPECT_EQ(sampler->minFilter, 1);
    EXPECT_EQ(sampler->magFilter, 1);
    // REPEAT and point read as 0, CLAMP_TO_EDGE and linear as 1, which are also the values left
    // when the attributes are absent.
    const auto set = Parse(R"(name="s" texture="t" type="cube" AddressU="REPEAT" AddressV="CLAMP_TO_EDGE" )"
                           R"(AddressW="REPEAT" MinFilter="point" MagFilter="linear")");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->type, FXSampler::kCube);
    EXPECT_EQ(set->addressU, 0);
    EXPECT_EQ(set->addressV, 1);
    EXPECT_EQ(set->addressW, 0);
    EXPECT_EQ(set->minFilter, 0);
    EXPECT_EQ(set->magFilter, 1);
}

// Values are matched with their case: "repeat" and "LINEAR" are refused here although "REPEAT" and
// "linear" pass above. An empty AddressW counts as given and is refused instead of falling back on
// the default.
TEST_F(FXSamplerTest, TheFirstBadAttributeIsLogged)
{
    struct Case {
        const char* attributes;
        const char* line;
    } cases[] = {
        {"", "Sampler name not defined"},
        {R"(texture="t")", "Sampler name not defined"},
        {R"(name="s")", "Sampler parameter texture name not defined"},
        {R"(name="s" texture="t" type="2d")", R"(Unknown sampler type: "2d")"},
        {R"(name="s" texture="t" AddressU="repeat")", R"(Sampler parameter "AddressU" unknown: "repeat")"},
        {R"(name="s" texture="t" AddressV="WRAP")", R"(Sampler parameter "AddressV" unknown: "WRAP")"},
        {R"(name="s" texture="t" AddressW="")", R"(Sampler parameter "AddressW" unknown: "")"},
        {R"(name="s" texture="t" MinFilter="LINEAR")", R"(Sampler parameter "MinFilter" unknown: "LINEAR")"},
        {R"(name="s" texture="t" MagFilter="nearest")", R"(Sampler parameter "MagFilter" unknown: "nearest")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The closing false marks an informational line: it has to vanish when ExpectLine repeats
        // the parse with errors only.
        EXPECT_FALSE(ExpectLine([&] { return Parse(c.attributes) != nullptr; }, c.line, "FXSampler", false));
    }
}

TEST_F(FXSamplerTest, ListsKeepFileOrderAndFindExactNames)
{
    // The unknown x element is skipped and both samplers called a are kept, which makes three
    // entries. A search for a stops at the first, whose texture is t.
    const auto list = ParseSamplerList(Element(R"(<samplers><sampler name="a" texture="t"/><x/>)"
                                               R"(<sampler name="b" texture="u"/><sampler name="a" texture="v"/></samplers>)"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3U);
    EXPECT_EQ(FindSampler(*list, L"a")->texture, L"t");
    EXPECT_EQ(FindSampler(*list, L"B"), nullptr);
    // The copied list is a temporary that lives to the end of this statement, long enough for the
    // returned pointer to be read.
    EXPECT_EQ(FindSampler(CopySamplerList(*list), L"b")->texture, L"u");
    EXPECT_TRUE(ParseSamplerList(Element("<samplers/>"))->empty());
    // One bad sampler fails the whole list with null, while an element without samplers gives an
    // empty list. Callers can tell the two apart.
    EXPECT_EQ(ParseSamplerList(Element(R"(<samplers><sampler name="a" texture="t"/><sampler/></samplers>)")), nullptr);
}

using FXShaderParseTest = FXParseTest;

TEST_F(FXShaderParseTest, TheCgCodeAndItsProfileAreRead)
{
    // A GLSL_code child does not count as code at all, while a CG_code child that is empty or
    // holds an element instead of text counts as code that could not be read.
    struct Case {
        const char* xml;
        const char* line;
    } cases[] = {
        {R"(<pixel_shader><CG_code profile="p">x</CG_code></pixel_shader>)", "Shader name not defined"},
        {R"(<pixel_shader name="ps"><GLSL_code profile="p">x</GLSL_code></pixel_shader>)",
         R"(Shader code not defined for shader "ps")"},
        {R"(<pixel_shader name="ps"><CG_code>x</CG_code></pixel_shader>)", R"(Shader profile not defined for shader "ps")"},
        {R"(<pixel_shader name="ps"><CG_code profile="p"></CG_code></pixel_shader>)",
         R"(Could not read the shader code for shader "ps")"},
        {R"(<pixel_shader name="ps"><CG_code profile="p"><b/></CG_code></pixel_shader>)",
         R"(Could not read the shader code for shader "ps")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_FALSE(ExpectLine([&] { return FXShader::Parse(Element(c.xml)) != nullptr; }, c.line, "FXShader", false));
    }
    // The HLSL_code child stands first and is passed over, so the child's name decides and not its
    // place. TinyXML decodes the escaped less-than sign, and the code arrives as plain Cg.
    const auto shader = FXShader::Parse(Element(R"(<vertex_shader name="vs"><HLSL_code profile="vs_2_0">h</HLSL_code>)"
                                                R"(<CG_code profile="CG_PROFILE_ARBVP1">c &lt; d</CG_code></vertex_shader>)"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetName(), L"vs");
    EXPECT_EQ(shader->GetProfile(), L"CG_PROFILE_ARBVP1");
    EXPECT_EQ(shader->GetCode(), L"c < d");
}

TEST_F(FXShaderParseTest, VertexShadersComeFirstAndBothRoundsReportTheirFailure)
{
    // The pixel shader is written first on purpose: the list must still put the vertex shader at
    // index 0.
    const auto list = ParseShaderList(Element(
        R"(<shaders><pixel_shader name="p"><CG_code profile="x">a</CG_code></pixel_shader>)"
        R"(<vertex_shader name="v"><CG_code profile="x">b</CG_code></vertex_shader></shaders>)"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2U);
    EXPECT_EQ((*list)[0]->GetName(), L"v");
    EXPECT_EQ((*list)[0]->GetKind(), FXShader::kVertex);
    EXPECT_EQ((*list)[1]->GetKind(), FXShader::kPixel);
    EXPECT_EQ(FindShader(*list, L"V"), nullptr);
    EXPECT_EQ(FindShader(CopyShaderList(*list), L"p")->GetCode(), L"a");
    EXPECT_TRUE(ParseShaderList(Element("<shaders/>"))->empty());

    TakeLog();
    // The vertex shader lacks a name and the pixel shader lacks code. Both lines must show, so
    // parsing has to go on to the pixel shaders after a vertex shader has failed.
    EXPECT_EQ(ParseShaderList(Element(R"(<shaders><vertex_shader/><pixel_shader name="p"/></shaders>)")), nullptr);
    const std::string log = TakeLog();
    EXPECT_TRUE(HasLine(log, "FXShader", "Shader name not defined")) << log;
    EXPECT_TRUE(HasLine(log, "FXShader", R"(Shader code not defined for shader "p")")) << log;
}

// The sampler and texture macros are not defined in this text, so it compiles only if Create puts
// their definitions in front. Keeping just the green channel makes the result differ from a plain
// copy of the picture.
constexpr const wchar_t* kGreen = L"float4 main(float2 uv : TEXCOORD0, SAMPLER_0_2D_POT) : COLOR\n"
                                  L"{\n"
                                  L"    return float4(0.0, TEX_0_2D_POT(uv).g, 0.0, 1.0);\n"
                                  L"}\n";

class FXShaderGLTest : public EffectGLTestOf<FXParseTest> {
};

TEST_F(FXShaderGLTest, APixelShaderCompilesBehindThePreludeAndDraws)
{
    FXShader shader(L"green", L"CG_PROFILE_ARBFP1", kGreen, FXShader::kPixel);
    ASSERT_TRUE(shader.Create(renderer_.get())) << LogText();
    GPU_OLD::Shader* compiled = shader.GetShader();
    ASSERT_NE(compiled, nullptr);
    // A second Create succeeds and leaves the compiled object where it was, so pointers to it stay
    // good. A copy of the shader gets a compiled object of its own.
    EXPECT_TRUE(shader.Create(renderer_.get()));
    EXPECT_EQ(shader.GetShader(), compiled);
    const FXShader copy(shader);
    ASSERT_NE(copy.GetShader(), nullptr);
    EXPECT_NE(copy.GetShader(), compiled);

    // The cast down is valid because the shader was made with kPixel.
    auto program = GPU_OLD::ShaderProgramCG::Create(static_cast<GPU_OLD::PixelShader*>(compiled));
    ASSERT_TRUE(program->IsValid());
    GPU_OLD::RenderTarget2D* target = Target();
    GPU_OLD::GPUSurface surface(renderer_.get(), 1, GPU_OLD::VertexFormat::Make(false, false, {2}));
    surface.SetTexture(0, Picture({1.0F, 0.5F, 1.0F, 1.0F}));
    renderer_->BeginRenderToTexture(target);
    ASSERT_EQ(renderer_->SetShaderProgram(program.get()), 0);
    renderer_->Draw(&surface);
    renderer_->EndRender();
    // Red and blue are 1 in the picture and must come out as 0. The tolerance of 0.01 is about two
    // and a half steps of an 8-bit channel.
    EXPECT_RGB_NEAR(Read(target), (Rgba{0.0F, Quantised({0, 0.5F, 0, 1}).g, 0.0F, 1.0F}), 0.01F);
    // The program was built on the compiled shader, so it goes before the shader is released.
    program.reset();
    shader.Release();
    EXPECT_EQ(shader.GetShader(), nullptr);
}

TEST_F(FXShaderGLTest, AShaderThatFailsLogsItsListingNameAndCodeAndCanBeTriedAgain)
{
    const std::wstring broken = L"float4 main() : COLOR { return undefined_thing; }\n";
    FXShader shader(L"broken", L"CG_PROFILE_ARBFP1", broken, FXShader::kPixel);
    // ExpectLine calls Create twice, and both calls must fail and log: a failure is not remembered
    // as a finished attempt.
    EXPECT_FALSE(ExpectLine([&] { return shader.Create(renderer_.get()); }, "Compiling shader: broken, Compilation message:",
                            "FXShader", true));
    TakeLog();
    EXPECT_FALSE(shader.Create(renderer_.get()));
    EXPECT_EQ(shader.GetShader(), nullptr);
    const std::string log = TakeLog();
    EXPECT_TRUE(HasLine(log, "FXShader", "shader name: broken")) << log;
    // The code spans several lines, which HasLine cannot match because it compares line by line,
    // so the raw log is searched.
    EXPECT_NE(log.find("] shader code:\nfloat4 main() : COLOR { return undefined_thing; }\n"), std::string::npos) << log;
    // The pattern is the end of a log prefix, its one space and two more, so it finds a message
    // that starts indented. That listing has to come before the shader's name.
    const size_t listing = log.find("]   ");
    EXPECT_NE(listing, std::string::npos) << log;
    EXPECT_LT(listing, log.find("shader name: broken"));

    // A second attempt compiles once the code is mended.
    shader.SetCode(kGreen);
    EXPECT_TRUE(shader.Create(renderer_.get()));
    // A profile no one knows makes nothing, so there is no listing.
    FXShader unknown(L"u", L"CG_PROFILE_PS_9_9", kGreen, FXShader::kVertex);
    EXPECT_FALSE(ExpectLine([&] { return unknown.Create(renderer_.get()); }, "Compiling shader: u, Compilation message:",
                            "FXShader", true));
    EXPECT_FALSE(HasLine(TakeLog(), "FXShader", "shader name: u"));
}

TEST_F(FXShaderGLTest, TheATITestsAnswerForMesa)
{
    EXPECT_FALSE(renderer_->IsATI());
    // With null for the first two arguments the answer can rest on the renderer alone, and the
    // exclamation mark must turn it round.
    EXPECT_FALSE(FXPassCondition::Parse(L"RequiresRGBInputOnATIMac")->Evaluate(nullptr, nullptr, renderer_.get()));
    EXPECT_TRUE(FXPassCondition::Parse(L"!RequiresRGBInputOnATIMac")->Evaluate(nullptr, nullptr, renderer_.get()));
}

} // namespace
