/*
 * Checks shader programs from source text to drawn pixels: hashing of parameter names, the defines
 * put before the source, the matrix product, compilation and linking, and the values that reach
 * the shader. The first tests are plain computations, while those on the Mesa fixture compile real
 * GLSL and some read the result back. Parameters are found by the hash of their name together with
 * their type, and setters write into a float store held by the implementation.
 * ApplyShaderParameters fills in values derived from the renderer's current state, so that state
 * must be complete before it is called.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "GPU/Renderer/OGL/OGLShaderProgramImpl.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/GPU2Draw.h"

namespace {

using GPU::shaderParameterHash;

// Supplies g_mWorldViewProjection, which the tests look up and which the pixel shader below does
// not declare.
constexpr const char* kVertex = GPU2Test::kTransformedPositionShader;

// Red with RED defined, else blue; the viewport's size in green and alpha.
constexpr const char* kPixel = R"(
uniform vec4 g_vViewportDim;
uniform vec4 Tint;
uniform sampler2D Tex0S;
uniform sampler2D Tex1S;
void main()
{
#ifdef RED
    float r = 1.0;
#else
    float r = 0.0;
#endif
    gl_FragColor = vec4(r, g_vViewportDim.x / 255.0, g_vViewportDim.w, Tint.a);
    if (Tint.r > 2.0) {
        gl_FragColor = texture2D(Tex0S, vec2(0.5)) * texture2D(Tex1S, vec2(0.5));
    }
}
)";

// Parameters are looked up by hash alone, so a literal in calling code and a name held in a string
// at run time must give the same number, or the lookup would miss.
TEST(ShaderParameterHashTest, CompileTimeAndRunTimeHashesAgree)
{
    EXPECT_EQ(shaderParameterHash("g_vViewportDim"), GPU::shaderParameterHash(std::string("g_vViewportDim")));
    EXPECT_EQ(shaderParameterHash("Tex0S"), GPU::shaderParameterHash(boost::string_ref("Tex0S")));
    EXPECT_NE(shaderParameterHash("Tex0S"), shaderParameterHash("Tex1S"));
}

TEST(ShaderSourceTest, DefinesComeFirstEachEndingInLineFeedAndCarriageReturn)
{
    // The defines keep the order of the list, and the source follows the last line ending
    // directly. With an empty list the source comes back unchanged.
    EXPECT_EQ(GPU::OGLShaderProgramImpl::loadShaderSrc("void main(){}", {"A", "B"}),
              "#define A\n\r#define B\n\rvoid main(){}");
    EXPECT_EQ(GPU::OGLShaderProgramImpl::loadShaderSrc("x", {}), "x");
}

TEST(ShaderProgramTest, MatrixProductTakesRowsOfTheLeftAndColumnsOfTheRight)
{
    Zel::Matrix4x4 a;
    Zel::Matrix4x4 b;
    // Elements are stored row by row, so index i is row i / 4, column i % 4, and the multiples of
    // 5 (0, 5, 10, 15) form the diagonal.
    for (int i = 0; i < 16; ++i) {
        a.m[i] = static_cast<float>(i);
        b.m[i] = i % 5 == 0 ? 1.0f : 0.0f; // identity
    }
    b.m[3] = 2.0f; // row 0, column 3
    const Zel::Matrix4x4 product = GPU::Multiply(a, b);
    // Column 3 of the product = column 3 of a + 2 * column 0 of a.
    EXPECT_FLOAT_EQ(product.m[3], 3.0f + 2.0f * 0.0f);
    // Row 1 gives 7 + 2 * 4 = 15. With the operands exchanged, m[7] would stay 7 and m[3] would be
    // 3 + 2 * 15 = 33 instead of 3, so these two elements pin down the order.
    EXPECT_FLOAT_EQ(product.m[7], 7.0f + 2.0f * 4.0f);
    EXPECT_FLOAT_EQ(product.m[5], 5.0f);
}

class MesaShaderProgramTest : public GPU2Test::MesaDrawTest {};

TEST_F(MesaShaderProgramTest, UniformsAreFoundByHashWithTheirTypesAndSamplerUnits)
{
    std::shared_ptr<GPU::ShaderProgram> program;
    // A driver may drop uniforms that do not affect the output. The branch on Tint.r in the pixel
    // shader keeps both samplers in use, while a draw with a small Tint.r never samples the
    // unbound textures.
    ASSERT_EQ(renderer_->CreateShaderProgram(kVertex, kPixel, "Test", {"RED"}, program), 0);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->GetName(), "Test");
    EXPECT_TRUE(program->HasTransformParameters());
    GPU::ShaderProgramImpl* impl = program->GetImpl();
    EXPECT_TRUE(impl->HasParameter(shaderParameterHash("Tint"), GPU::SHADER_PARAMETER_FLOAT4));
    EXPECT_TRUE(impl->HasParameter(shaderParameterHash("g_mWorldViewProjection"), GPU::SHADER_PARAMETER_MATRIX));
    // Hash and type must both match: Tint exists, but as four floats, so asking for two finds
    // nothing.
    EXPECT_FALSE(impl->HasParameter(shaderParameterHash("Tint"), GPU::SHADER_PARAMETER_FLOAT2));
    EXPECT_FALSE(impl->HasParameter(shaderParameterHash("Missing"), GPU::SHADER_PARAMETER_FLOAT4));
    // Samplers get units in the order the driver lists them.
    const int unit0 = program->GetTextureSlot(shaderParameterHash("Tex0S"), GPU::SHADER_PARAMETER_TEXTURE2D);
    const int unit1 = program->GetTextureSlot(shaderParameterHash("Tex1S"), GPU::SHADER_PARAMETER_TEXTURE2D);
    // Which sampler the driver lists first is not fixed, so the test accepts either order as long
    // as units 0 and 1 are both given out.
    EXPECT_EQ(std::min(unit0, unit1), 0);
    EXPECT_EQ(std::max(unit0, unit1), 1);
    // A sampler asked for with the wrong dimension and a parameter that is no sampler both give
    // -1, which cannot be mistaken for unit 0.
    EXPECT_EQ(program->GetTextureSlot(shaderParameterHash("Tex0S"), GPU::SHADER_PARAMETER_TEXTURE3D), -1);
    EXPECT_EQ(program->GetTextureSlot(shaderParameterHash("Tint"), GPU::SHADER_PARAMETER_TEXTURE2D), -1);
    // A setter of another type writes nothing.
    const std::vector<float> before(impl->GetStoreB().begin(), impl->GetStoreB().end());
    EXPECT_FALSE(program->SetFloat2(shaderParameterHash("Tint"), {1.0f, 1.0f}));
    EXPECT_FALSE(program->SetFloat4(shaderParameterHash("Missing"), {1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(impl->GetStoreB().begin(), impl->GetStoreB().end()), before);
    EXPECT_TRUE(program->SetFloat4(shaderParameterHash("Tint"), {0, 0, 0, 1}));
    EXPECT_NE(std::vector<float>(impl->GetStoreB().begin(), impl->GetStoreB().end()), before);
}

TEST_F(MesaShaderProgramTest, UnnamedProgramsAreNamedByTheirIdsWhichGoUpByOne)
{
    std::shared_ptr<GPU::ShaderProgram> first;
    std::shared_ptr<GPU::ShaderProgram> second;
    ASSERT_EQ(renderer_->CreateShaderProgram(kVertex, kPixel, "", {}, first), 0);
    ASSERT_EQ(renderer_->CreateShaderProgram(kVertex, kPixel, "", {}, second), 0);
    // This holds as long as no other program is created between the two. An empty name is replaced
    // by one built from the id, so id 7 would give "Shader 7".
    EXPECT_EQ(second->GetUniqueId(), first->GetUniqueId() + 1);
    EXPECT_EQ(second->GetName(), "Shader " + std::to_string(second->GetUniqueId()));
}

TEST_F(MesaShaderProgramTest, FailingStepsGiveTheirCodesAndTexts)
{
    constexpr const char* kBroken = "void main() { this is not glsl; }";
    // Valid on its own, so it compiles and fails only when the program is linked. That is why its
    // case expects -71 and not the pixel shader's -74.
    constexpr const char* kNoMain = "void helper() {}";
    struct Case {
        const char* vertex;
        const char* pixel;
        int32_t code;
        const char* text;
    };
    const std::array<Case, 3> cases = {{
        {kBroken, kPixel, -73, "Vertex Shader Compilation Error: "},
        {kVertex, kBroken, -74, "Pixel Shader Compilation Error: "},
        {kVertex, kNoMain, -71, "Shader Compilation Error: "},
    }};
    for (const Case& c : cases) {
        ZelTest::CapturedLog log;
        // Calling the implementation directly shows the code of the step that failed, which the
        // renderer folds into one value.
        GPU::OGLShaderProgramImpl impl;
        EXPECT_EQ(impl.createShader(renderer_.get(), c.vertex, c.pixel, {}), c.code) << c.text;
        // A program id of 0 means none, so a failed attempt leaves no GL program behind in the
        // object.
        EXPECT_EQ(impl.GetGLProgram(), 0u);
        // Through the renderer every failure is -71 and the output stays empty.
        std::shared_ptr<GPU::ShaderProgram> program;
        EXPECT_EQ(renderer_->CreateShaderProgram(c.vertex, c.pixel, "Bad", {}, program), -71);
        EXPECT_FALSE(program);
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_NE(text.find("Shader (Bad): Failure compiling shader"), std::string::npos);
        EXPECT_NE(text.find("Renderer: CreateShaderProgram: Failure!"), std::string::npos);
    }
}

TEST_F(MesaShaderProgramTest, DefinesMatricesAndViewportDimensionsReachTheShader)
{
    std::shared_ptr<GPU::ShaderProgram> program;
    ASSERT_EQ(renderer_->CreateShaderProgram(kVertex, kPixel, "Test", {"RED"}, program), 0);
    program->SetFloat4(shaderParameterHash("Tint"), {0, 0, 0, 1});
    auto mesh = FullQuad(program);
    auto& state = *renderer_->GetCurrentRenderState();
    // The shader sees world x view x projection, the translation in elements 12 to 14 as the
    // orthographic projection keeps it: the world's halving applies before the view's shift by a
    // half, x from -1..1 lands on 0..1 (the other order would give -0.25..0.75).
    Zel::Matrix4x4 world = GPU::TransformationMatrix::Identity();
    world.m[0] = 0.5f;
    Zel::Matrix4x4 view = GPU::TransformationMatrix::Identity();
    view.m[12] = 0.5f; // x translation
    state.worldMatrix.SetMatrix(world);
    state.viewMatrix.SetMatrix(view);
    // Half the real height, so that width and height give different values in the shader. The
    // glViewport call below still covers the whole target, because this state is read here only
    // for the parameters.
    state.viewport = {0, 0, kSize, kSize / 2};
    glViewport(0, 0, kSize, kSize);
    // The program has to be current before the renderer applies parameters, and the matrices and
    // viewport set above are read at that moment.
    renderer_->SetShaderProgram(program);
    renderer_->ApplyShaderParameters();
    ASSERT_EQ(renderer_->DrawMesh(mesh.get(), -1), 0);
    const auto pixels = ReadPixels();
    // Column centres at -1 + (i + 0.5) / 4.
    EXPECT_EQ(Pixel(pixels, 1, 4)[0], 0);
    EXPECT_EQ(Pixel(pixels, 3, 4)[0], 0);
    // Columns 3 and 7 have their centres at -0.125 and 0.875. The quad on 0..1 misses the first
    // and covers the second, while the other order would do the opposite, so these two pixels
    // decide between them.
    EXPECT_EQ(Pixel(pixels, 7, 4)[0], 255);
    const uint8_t* drawn = Pixel(pixels, 4, 4);
    EXPECT_EQ(drawn[0], 255); // RED defined
    EXPECT_EQ(drawn[1], kSize); // viewport width
    EXPECT_EQ(drawn[2], 64); // 1 / height of 4, times 255
}

// The last two components are the reciprocals of width and height. For a size of 0 they become 1,
// which keeps infinity out of the shader.
TEST_F(MesaShaderProgramTest, AZeroViewportGivesOneOverZeroAsOne)
{
    std::shared_ptr<GPU::ShaderProgram> program;
    ASSERT_EQ(renderer_->CreateShaderProgram(kVertex, kPixel, "", {}, program), 0);
    renderer_->GetCurrentRenderState()->viewport = {0, 0, 0, 0};
    program->ApplyShaderParameters(renderer_.get());
    const auto& store = program->GetImpl()->GetStoreB();
    // g_vViewportDim is one of the float parameters; find its four values.
    bool found = false;
    // offsetB is an index into the float store, so a four-float parameter occupies offsetB to
    // offsetB + 3.
    for (const auto& parameter : program->GetImpl()->GetParameters()) {
        if (parameter.hash == shaderParameterHash("g_vViewportDim")) {
            found = true;
            EXPECT_EQ(std::vector<float>(store.begin() + parameter.offsetB, store.begin() + parameter.offsetB + 4),
                      (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
        }
    }
    // Without this the test would pass with no comparison made if the uniform were not in the
    // list.
    EXPECT_TRUE(found);
}

} // namespace
