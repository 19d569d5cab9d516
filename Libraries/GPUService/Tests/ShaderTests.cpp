/*
 * Draws a bitmap-textured surface offscreen through Cg shader programs and compares the pixels
 * read back with the bitmap the texture was made from. Source text is compiled into a shader,
 * ShaderProgramCG::Create builds a program from one or two shaders, and the renderer takes the
 * program before it draws. Programs are created from raw shader pointers and count as uses of
 * those shaders, so the tests declare a shader before its program and it outlives it. Pixels come
 * back bottom row first while bitmap rows count from the top, so the index arithmetic flips the
 * row.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "GPUTestSupport.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"
#include "Renderer/platform_specific/OGL/CgProfiles.h"
#include "Renderer/ShaderPrelude.h"
#include "Renderer/platform_specific/OGL/ShaderCreation.h"
#include "System/WideText.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;

// The product is taken per component, so a tint of (0, 1, 0, 1) keeps a texel's green and alpha
// and turns red and blue to 0. The names matter: tests look up "tint" by name, and texture_0
// receives the texture of unit 0 without being set by a test.
constexpr const wchar_t* kTint =
    L"float4 main(float2 uv : TEXCOORD0, uniform sampler2D texture_0, uniform float4 tint) : COLOR\n"
    L"{\n"
    L"    return tex2D(texture_0, uv) * tint;\n"
    L"}\n";

// Written with the prelude's macros: any-size lookups in texels.
constexpr const wchar_t* kThroughPrelude =
    L"float4 main(float2 uv : TEXCOORD0, SAMPLER_0_2D_NPOT) : COLOR\n"
    L"{\n"
    L"    half4 colour = TEX_0_2D_NPOT(TEXEL_SCALE_UP_0(uv));\n"
    L"    return colour;\n"
    L"}\n";

// The matrix stands on the left of mul, so position is treated as a column vector. The coordinates
// leave in TEXCOORD0, the semantic kTint reads its uv from; that is what joins the two stages when
// they are paired.
constexpr const wchar_t* kTransform =
    L"float4 main(float4 position : POSITION, float4 texel : TEXCOORD0, out float4 uv : TEXCOORD0,\n"
    L"            uniform float4x4 modelViewProjection) : POSITION\n"
    L"{\n"
    L"    uv = texel;\n"
    L"    return mul(modelViewProjection, position);\n"
    L"}\n";

// Keeps the source bitmap next to the texture and surface made from it, so a test can derive its
// expected pixels instead of hard-coding colours.
class ShaderTest : public GPUTest::OffscreenRendererTest {
protected:
    void SetUp() override
    {
        // The base has to run first: the texture and the surface below are both created with
        // renderer_.
        OffscreenRendererTest::SetUp();
        bitmap_ = GPUTest::QuadrantBitmap(kWidth, kHeight);
        texture_ = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        surface_ = std::make_unique<GPUSurface>(renderer_.get(), 1, VertexFormat::Make(false, false, {2}));
        surface_->SetTexture(0, texture_.get());
        surface_->GetMapping()->SetFilter(0, {0, 0});
    }
    void TearDown() override
    {
        // The surface was given a raw pointer to the texture, so it goes first, and both go before
        // the base takes down the renderer they were created with.
        surface_.reset();
        texture_.reset();
        OffscreenRendererTest::TearDown();
    }

    // Draws the surface through the program; the pixels, bottom row first.
    std::vector<Bgra> DrawWith(ShaderProgram* program, float scale = 1.0F)
    {
        // Results are checked with EXPECT, not ASSERT, because a fatal GoogleTest assertion
        // returns without a value and can't be used in a function that returns one. A failed draw
        // therefore still reaches EndRender and EndFrame.
        renderer_->BeginFrame();
        renderer_->BeginRender(-1);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        // The scale is applied before the program is set and the surface drawn, so a vertex
        // program fed with the state matrix sees it. At 0.5 the surface covers the middle half of
        // the target in each direction and the cleared black shows around it.
        renderer_->GetModelViewMatrix()->Scale(scale, scale, 1.0F);
        EXPECT_EQ(renderer_->SetShaderProgram(program), 0);
        EXPECT_EQ(renderer_->Draw(surface_.get()), 0);
        // Read inside the pass, before EndRender and EndFrame close it.
        std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
        renderer_->EndRender();
        renderer_->EndFrame();
        return pixels;
    }

    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<BitmapTexture2D> texture_;
    std::unique_ptr<GPUSurface> surface_;
};

// The same program is drawn with twice, with the parameter changed on the shader in between.
// DrawWith sets the program anew on each call, and the second image must show the second value.
TEST_F(ShaderTest, APixelProgramSamplesItsTextureAndTakesItsParameterOnEveryBind)
{
    auto pixel = CreatePixelShaderCG(renderer_.get(), kTint);
    ASSERT_EQ(pixel->GetStatus(), 0) << pixel->GetCompileListing();
    auto program = ShaderProgramCG::Create(pixel.get());
    ASSERT_EQ(program->GetStatus(), 0);
    EXPECT_EQ(program->GetRenderer(), renderer_.get());
    EXPECT_EQ(pixel->GetUseCount(), 1);
    ShaderParameter tint;
    tint.SetFloat4("tint", 1.0F, 1.0F, 1.0F, 1.0F);
    ASSERT_EQ(pixel->SetParameter(tint), 0);
    // A tint of all ones leaves the texels as they are, so the image must equal the bitmap.
    GPUTest::ExpectUpright(DrawWith(program.get()), *bitmap_);

    tint.SetFloat4("tint", 0.0F, 1.0F, 0.0F, 1.0F);
    ASSERT_EQ(pixel->SetParameter(tint), 0);
    const std::vector<Bgra> green = DrawWith(program.get());
    // Column kWidth - 1 of bitmap row 0 corresponds to the last element of the pixels read back,
    // since the bitmap's top row is the last row there.
    const Bgra topLeft = GPUTest::PixelOf(*bitmap_, kWidth - 1, 0);
    EXPECT_EQ(green[static_cast<size_t>((kHeight - 1) * kWidth + kWidth - 1)], (Bgra{0, topLeft.g, 0, 255}));
    // Setting "tint" a second time replaced the stored value and added no second entry.
    ASSERT_EQ(pixel->GetParameters().size(), 1u);
}

TEST_F(ShaderTest, ThePreludeGivesAnySizeLookupsInTexels)
{
    // With the prelude in front, SAMPLER_0_2D_NPOT declares a samplerRECT and a float2
    // MAX_TEX_COORDS_0, TEXEL_SCALE_UP_0 multiplies uv by that float2, and the lookup becomes
    // texRECT. For a texture 64 texels wide, a uv.x of 0.5 becomes texel 32. The test sets no
    // value for MAX_TEX_COORDS_0, so an upright image also shows that the size was supplied.
    auto pixel = CreatePixelShaderCG(renderer_.get(), kThroughPrelude, L"CG_PROFILE_ARBFP1");
    ASSERT_NE(pixel, nullptr);
    ASSERT_EQ(pixel->GetStatus(), 0) << pixel->GetCompileListing();
    auto program = ShaderProgramCG::Create(pixel.get());
    GPUTest::ExpectUpright(DrawWith(program.get()), *bitmap_);
    auto glsl = CreatePixelShaderCG(renderer_.get(), kThroughPrelude, L"CG_PROFILE_GLSLF");
    ASSERT_NE(glsl, nullptr);
    EXPECT_EQ(glsl->GetStatus(), 0);
    EXPECT_EQ(static_cast<ShaderImplCG*>(glsl->GetImplementation())->GetProfile(), 7008);
    // The stored source includes the prelude, so GetSource returns more than the text passed in.
    EXPECT_EQ(glsl->GetSource(), Utf8ToWide(BuildPixelShaderPrelude()) + kThroughPrelude);
    // A profile name that isn't matched exactly yields a null pointer, unlike a compile error,
    // which yields a shader with a failing status. One trailing space is enough to miss, and an
    // empty name does not fall back to a default.
    EXPECT_EQ(CreatePixelShaderCG(renderer_.get(), kThroughPrelude, L"CG_PROFILE_ARBFP1 "), nullptr);
    EXPECT_EQ(CreatePixelShaderCG(renderer_.get(), kThroughPrelude, L""), nullptr);
    EXPECT_EQ(CreateVertexShaderCG(renderer_.get(), kTransform, L"CG_PROFILE_NONE"), nullptr);
}

TEST_F(ShaderTest, AVertexProgramPlacesTheVerticesWithTheStateMatrix)
{
    auto vertex = CreateVertexShaderCG(renderer_.get(), kTransform, L"CG_PROFILE_ARBVP1");
    ASSERT_EQ(vertex->GetStatus(), 0) << vertex->GetCompileListing();
    auto pixel = CreatePixelShaderCG(renderer_.get(), kTint);
    ASSERT_EQ(pixel->GetStatus(), 0) << pixel->GetCompileListing();
    ShaderParameter matrix;
    // The parameter names a matrix of the renderer's state instead of carrying numbers, so the
    // scale DrawWith applies later still takes effect.
    matrix.SetStateMatrix("modelViewProjection", ShaderParameter::MODELVIEW_PROJECTION);
    ASSERT_EQ(vertex->SetParameter(matrix), 0);
    ShaderParameter tint;
    tint.SetFloat4("tint", 1.0F, 1.0F, 1.0F, 1.0F);
    pixel->SetParameter(tint);
    auto program = ShaderProgramCG::Create(vertex.get(), pixel.get());
    ASSERT_EQ(program->GetStatus(), 0);
    // Half the size: the middle of the target shows the whole texture shrunk.
    const std::vector<Bgra> pixels = DrawWith(program.get(), 0.5F);
    // Takes y from the top, as PixelOf does, and flips it to the bottom-first rows: y = 0 is row
    // kHeight - 1.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>((kHeight - 1 - y) * kWidth + x)]; };
    EXPECT_EQ(at(0, 0), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(at(kWidth - 1, kHeight - 1), (Bgra{0, 0, 0, 0}));
    // At half size one target pixel spans two texels. One pixel in from the quad's left edge, at
    // kWidth / 4, is therefore compared with texel 2, and its mirror image at kWidth * 3 / 4 - 2
    // with texel kWidth - 3.
    EXPECT_EQ(at(kWidth / 4 + 1, kHeight / 4 + 1), GPUTest::PixelOf(*bitmap_, 2, 2));
    EXPECT_EQ(at(kWidth * 3 / 4 - 2, kHeight * 3 / 4 - 2), GPUTest::PixelOf(*bitmap_, kWidth - 3, kHeight - 3));
}

// A compile failure still gives objects that can be asked for their status: the shader keeps the
// compiler's listing, and the program built from it reports its own error.
TEST_F(ShaderTest, ASourceThatDoesNotCompileGivesNoProgram)
{
    auto broken = CreatePixelShaderCG(renderer_.get(), L"float4 main() : COLOR { return undefinedThing; }");
    EXPECT_EQ(broken->GetStatus(), Result::kPlatform);
    EXPECT_NE(broken->GetCompileListing().find("undefinedThing"), std::string::npos) << broken->GetCompileListing();
    auto pixelOnly = ShaderProgramCG::Create(broken.get());
    EXPECT_EQ(pixelOnly->GetStatus(), Result::kBadPixelShader);
    auto fine = CreateVertexShaderCG(renderer_.get(), kTransform, L"CG_PROFILE_ARBVP1");
    auto pair = ShaderProgramCG::Create(fine.get(), broken.get());
    // The code depends on how the program was put together: the same broken pixel shader gives
    // kBadPixelShader alone and kEmptySize when paired with a working vertex shader.
    EXPECT_EQ(pair->GetStatus(), Result::kEmptySize);
    renderer_->BeginFrame();
    // The renderer refuses the failed program with an error code, so callers have to check the
    // result of SetShaderProgram.
    EXPECT_EQ(renderer_->SetShaderProgram(pixelOnly.get()), Result::kBadProgram);
    renderer_->EndFrame();
}

TEST_F(ShaderTest, ParametersAreCheckedAndCachedOncePerName)
{
    auto pixel = CreatePixelShaderCG(renderer_.get(), kTint);
    ShaderParameter missing;
    missing.SetFloat("contrast", 1.0F);
    // A name the source doesn't declare is refused and leaves nothing in the cache.
    EXPECT_EQ(pixel->SetParameter(missing), Result::kParameterNotDeclared);
    EXPECT_TRUE(pixel->GetParameters().empty());
    ShaderParameter tint;
    // The source declares tint as float4, yet one and two components are accepted. The later value
    // takes the place of the earlier under the same name, so one entry remains and its kind is
    // FLOAT2.
    tint.SetFloat("tint", 0.5F);
    EXPECT_EQ(pixel->SetParameter(tint), 0);
    tint.SetFloat2("tint", 0.5F, 0.25F);
    EXPECT_EQ(pixel->SetParameter(tint), 0);
    ASSERT_EQ(pixel->GetParameters().size(), 1u);
    EXPECT_EQ(pixel->GetParameters()[0].kind, ShaderParameter::FLOAT2);
}

TEST_F(ShaderTest, ProgramsHoldOneUseOfEachShader)
{
    auto pixel = CreatePixelShaderCG(renderer_.get(), kTint);
    {
        auto first = ShaderProgramCG::Create(pixel.get());
        auto second = ShaderProgramCG::Create(pixel.get());
        EXPECT_EQ(pixel->GetUseCount(), 2);
    }
    // Both programs went out of scope with the block and gave back their uses. At a count of 0 a
    // further Release has nothing to give back and reports kShaderUnused.
    EXPECT_EQ(pixel->GetUseCount(), 0);
    EXPECT_EQ(pixel->Release(), Result::kShaderUnused);
    auto again = ShaderProgramCG::Create(pixel.get());
    EXPECT_EQ(pixel->GetUseCount(), 1);
    auto clone = pixel->Clone();
    EXPECT_EQ(clone->GetStatus(), 0);
    // The clone starts with a count of 1 although no program is created from it here.
    EXPECT_EQ(clone->GetUseCount(), 1);
    EXPECT_EQ(clone->GetSource(), pixel->GetSource());
}

TEST_F(ShaderTest, ASamplerOfAUnitGetsTheTextureOfThatUnit)
{
    // Unit 2 is picked out by the sampler's name, texture_2, and by TEXCOORD2, so the surface
    // below needs three sets of coordinates although units 0 and 1 get no texture.
    auto pixel = CreatePixelShaderCG(
        renderer_.get(),
        L"float4 main(float2 uv : TEXCOORD2, uniform sampler2D texture_2) : COLOR { return tex2D(texture_2, uv); }");
    ASSERT_EQ(pixel->GetStatus(), 0) << pixel->GetCompileListing();
    auto program = ShaderProgramCG::Create(pixel.get());
    GPUSurface threeUnits(renderer_.get(), 3, VertexFormat::Make(false, false, {2, 2, 2}));
    threeUnits.SetTexture(2, texture_.get());
    threeUnits.GetMapping()->SetFilter(2, {0, 0});
    // COMBINE_ADD is a marker: if the fixed-function path set up unit 2, GL_COMBINE_RGB would read
    // back as GL_ADD.
    threeUnits.GetMapping()->SetColorOperation(2, {COMBINE_ADD, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0});
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    renderer_->SetViewport({0, 0}, {kWidth, kHeight});
    ASSERT_EQ(renderer_->SetShaderProgram(program.get()), 0);
    ASSERT_EQ(renderer_->Draw(&threeUnits), 0);
    // The program took the texture; no combiner was set for the unit.
    GLint combine = 0;
    // glGetTexEnviv reads the active unit, so unit 2 is selected for the query and unit 0 put back
    // before anything else runs.
    glActiveTexture(GL_TEXTURE2);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &combine);
    glActiveTexture(GL_TEXTURE0);
    const std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
    renderer_->EndRender();
    renderer_->EndFrame();
    EXPECT_NE(combine, GL_ADD);
    GPUTest::ExpectUpright(pixels, *bitmap_);
}

// Every context has a program in use of its own, and one context's program
// names are another's too: a program drawn with in one context, then in
// another, is put in use in each.
TEST_F(ShaderTest, AProgramDrawnInOneContextThenInAnotherIsInUseInEach)
{
    // Declared before the objects created with it, so it is destroyed after them at the end of the
    // test.
    auto other = service_->CreateRenderer(nullptr, {kWidth, kHeight}, RendererOptions{});
    ASSERT_NE(other, nullptr);
    auto otherTexture = BitmapTexture2D::CreateFromBitmap(other.get(), bitmap_.get(), 0);
    GPUSurface otherSurface(other.get(), 1, VertexFormat::Make(false, false, {2}));
    otherSurface.SetTexture(0, otherTexture.get());
    otherSurface.GetMapping()->SetFilter(0, {0, 0});
    ShaderParameter green;
    green.SetFloat4("tint", 0.0F, 1.0F, 0.0F, 1.0F);
    auto pixel = CreatePixelShaderCG(renderer_.get(), kTint);
    auto otherPixel = CreatePixelShaderCG(other.get(), kTint);
    ASSERT_EQ(pixel->SetParameter(green), 0);
    ASSERT_EQ(otherPixel->SetParameter(green), 0);
    auto program = ShaderProgramCG::Create(pixel.get());
    auto otherProgram = ShaderProgramCG::Create(otherPixel.get());
    ASSERT_EQ(otherProgram->GetStatus(), 0);
    const auto drawIn = [&](Renderer& renderer, GPUSurface& surface, ShaderProgram& used) {
        renderer.BeginFrame();
        renderer.BeginRender(-1);
        renderer.SetViewport({0, 0}, {kWidth, kHeight});
        renderer.Clear({0.0F, 0.0F, 0.0F, 0.0F});
        EXPECT_EQ(renderer.SetShaderProgram(&used), 0);
        EXPECT_EQ(renderer.Draw(&surface), 0);
        std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
        renderer.EndRender();
        renderer.EndFrame();
        return pixels;
    };
    // The bitmap through the tint: its green alone.
    std::vector<Bgra> expected(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            expected[static_cast<size_t>((kHeight - 1 - y) * kWidth + x)] =
                Bgra{0, GPUTest::PixelOf(*bitmap_, x, y).g, 0, 255};
        }
    }
    // The second round returns to each context after the other has drawn. Bookkeeping of the
    // program in use that was shared between contexts could pass the first round and skip a needed
    // bind here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_EQ(drawIn(*renderer_, *surface_, *program), expected);
        EXPECT_EQ(drawIn(*other, otherSurface, *otherProgram), expected);
    }
}

// A value set while its program is in use reaches the next draw of the
// pass, whichever of its components changed; set again unchanged, it stays.
TEST_F(ShaderTest, AValueSetBetweenTwoDrawsOfAPassReachesTheSecond)
{
    auto pixel = CreatePixelShaderCG(renderer_.get(), kTint);
    ASSERT_EQ(pixel->GetStatus(), 0) << pixel->GetCompileListing();
    auto program = ShaderProgramCG::Create(pixel.get());
    // The value is set straight through Cg on the program's own parameter, bypassing SetParameter
    // and its cache.
    CGparameter tint = cgGetNamedParameter(program->GetPixelProgram(), "tint");
    ASSERT_NE(tint, nullptr);
    struct Case {
        std::array<float, 4> tint;
        Bgra topRight;
    };
    const Bgra texel = GPUTest::PixelOf(*bitmap_, kWidth - 1, 0);
    // std::lround rounds halves away from zero: a channel of 255 scaled by 0.5 is 127.5 and
    // becomes 128.
    const auto scaled = [](uint8_t channel, float by) { return static_cast<uint8_t>(std::lround(channel * by)); };
    // Each step differs from the one before in a chosen way: nothing, blue, green, blue to a
    // fraction, then green and blue together. A check that compared just some components would
    // miss one of them.
    const Case cases[] = {
        {{1.0F, 1.0F, 1.0F, 1.0F}, texel},
        {{1.0F, 1.0F, 1.0F, 1.0F}, texel},
        {{1.0F, 1.0F, 0.0F, 1.0F}, Bgra{0, texel.g, texel.r, 255}},
        {{1.0F, 0.0F, 0.0F, 1.0F}, Bgra{0, 0, texel.r, 255}},
        {{1.0F, 0.0F, 0.5F, 1.0F}, Bgra{scaled(texel.b, 0.5F), 0, texel.r, 255}},
        {{1.0F, 1.0F, 1.0F, 1.0F}, texel},
    };
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    renderer_->SetViewport({0, 0}, {kWidth, kHeight});
    // There is no clear between the draws, so with blending off each one replaces the pixels of
    // the last.
    renderer_->SetRenderState(STATE_BLEND, false);
    // Set once, outside the loop, so a new value has to reach the GPU through Draw and not through
    // another bind.
    ASSERT_EQ(renderer_->SetShaderProgram(program.get()), 0);
    std::vector<Bgra> shown;
    for (const Case& c : cases) {
        cgGLSetParameter4f(tint, c.tint[0], c.tint[1], c.tint[2], c.tint[3]);
        EXPECT_EQ(renderer_->Draw(surface_.get()), 0);
        shown.push_back(GPUTest::ReadPixels(kWidth, kHeight)[static_cast<size_t>((kHeight - 1) * kWidth + kWidth - 1)]);
    }
    renderer_->EndRender();
    renderer_->EndFrame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shown[i], cases[i].topRight) << "draw " << i;
    }
}

TEST(CgProfileTest, ProfileNamesAreMatchedExactly)
{
    EXPECT_EQ(ParseCgProfile("CG_PROFILE_ARBFP1"), CG_PROFILE_ARBFP1);
    EXPECT_EQ(ParseCgProfile("CG_PROFILE_GLSLF"), CG_PROFILE_GLSLF);
    EXPECT_EQ(static_cast<int>(CG_PROFILE_GLSLF), 7008);
    // The name is compared as it stands, without trimming; a miss gives CG_PROFILE_UNKNOWN.
    EXPECT_EQ(ParseCgProfile("CG_PROFILE_ARBFP1 "), CG_PROFILE_UNKNOWN);
    EXPECT_EQ(ParseCgProfile(""), CG_PROFILE_UNKNOWN);
}

} // namespace
