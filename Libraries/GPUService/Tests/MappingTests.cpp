/*
 * Runs against a live OpenGL context and checks how a mapping's texture units and a shader program
 * turn into OpenGL state, comparing both result codes and the values OpenGL reports back. The
 * fixture opens a frame and a pass before each test and closes them afterwards, so a test can bind
 * at once. A test fills in a mapping, hands it to the renderer and reads the state back through
 * two helpers that look at the active unit. Tests that end the pass themselves begin it again,
 * because the teardown ends it once more.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "GPUTestSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/ShaderProgram.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/MappingImplOGL.h"

namespace {

using namespace GPU_OLD;

// Asks about the texture bound to the active unit, so the answer depends on which unit and which
// texture the preceding call left selected.
GLint TexParameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// The combiner environment belongs to the texture unit, not to the texture, so values set by one
// mapping stay readable after another is bound.
GLint TexEnv(GLenum name)
{
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

// A program that only counts its binds.
class CountingProgram final : public ShaderProgram {
public:
    // A nonzero status produces a program the renderer must turn down; the default of 0 is one it
    // accepts.
    explicit CountingProgram(Renderer* renderer, int16_t status = 0)
        : ShaderProgram(renderer)
    {
        SetStatus(status);
    }
    // Makes no OpenGL call, so the fixed-function state stays readable while this program counts
    // as bound.
    GPUResultCode Bind() override
    {
        ++binds;
        return 0;
    }
    GPUResultCode Unbind() override
    {
        ++unbinds;
        return 0;
    }
    int binds = 0;
    int unbinds = 0;
};

class MappingTest : public GPUTest::OffscreenRendererTest {
protected:
    // The base class goes first because the texture needs its renderer. A failed assertion here
    // skips the test body but still leads to TearDown.
    void SetUp() override
    {
        OffscreenRendererTest::SetUp();
        bitmap_ = PixelBuffer::Create(8, 8, 3, true);
        texture_ = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        ASSERT_NE(texture_, nullptr);
        ASSERT_EQ(renderer_->BeginFrame(), 0);
        ASSERT_EQ(renderer_->BeginRender(-1), 0);
    }
    void TearDown() override
    {
        // The renderer may be null here, since gtest runs TearDown even after a fatal failure in
        // SetUp.
        if (renderer_) {
            renderer_->EndRender();
            renderer_->EndFrame();
        }
        // Released before the base class tears down, so the texture does not outlast the set-up it
        // was created from.
        texture_.reset();
        OffscreenRendererTest::TearDown();
    }

    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<BitmapTexture2D> texture_;
};

TEST_F(MappingTest, UnitsOutsideTheMappingAreRefused)
{
    // Two units give the indices 0 and 1. Index 2 is the first one past the end for the filter,
    // address and operation setters.
    auto mapping = Mapping::Create(renderer_.get(), 2);
    ASSERT_EQ(mapping->GetStatus(), 0);
    EXPECT_EQ(mapping->GetName(), "Mapping");
    EXPECT_EQ(mapping->SetTexture(3, texture_.get()), Result::kUnitOutOfRange);
    EXPECT_EQ(mapping->SetTexture(-1, texture_.get()), Result::kUnitOutOfRange);
    EXPECT_EQ(mapping->SetFilter(2, {0, 0}), Result::kUnitOutOfRange);
    EXPECT_EQ(mapping->SetAddressModes(2, {0, 0, 0}), Result::kUnitOutOfRange);
    EXPECT_EQ(mapping->SetColorOperation(2, {}), Result::kUnitOutOfRange);
    EXPECT_EQ(mapping->SetAlphaOperation(2, {}), Result::kUnitOutOfRange);
    // The getter has no result code to return, so an index out of range shows as null.
    EXPECT_EQ(mapping->GetTexture(3), nullptr);
    EXPECT_EQ(mapping->SetTexture(1, texture_.get()), 0);
    EXPECT_EQ(mapping->GetTexture(1), texture_.get());
    // Every unit starts clamped, linear, replacing with the texture.
    const auto& unit = static_cast<MappingImplOGL*>(mapping->GetImplementation())->GetUnit(0);
    // Only unit 1 was given a texture above, so unit 0 still shows the values it was created with.
    EXPECT_EQ(unit.wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(unit.minFilter, GL_LINEAR);
    EXPECT_EQ(unit.magFilter, GL_LINEAR);
    EXPECT_EQ(unit.colorFunction, GL_REPLACE);
    EXPECT_EQ(unit.colorSources[0], GL_TEXTURE);
}

TEST_F(MappingTest, MappingsWithEightUnitsOrOfAnotherRendererAreRefused)
{
    // Creation hands back an object even when it fails, so the status has to be checked rather
    // than the pointer. Seven units still pass below.
    auto tooMany = Mapping::Create(renderer_.get(), 8);
    EXPECT_EQ(tooMany->GetStatus(), Result::kEmptySize);
    EXPECT_EQ(renderer_->SetMapping(tooMany.get()), Result::kBadMapping);
    EXPECT_EQ(renderer_->SetMapping(nullptr), Result::kBadMapping);
    auto seven = Mapping::Create(renderer_.get(), 7);
    EXPECT_EQ(seven->GetStatus(), 0);
    auto otherRenderer = service_->CreateRenderer(nullptr, {4, 4}, RendererOptions{});
    auto foreign = Mapping::Create(otherRenderer.get(), 1);
    EXPECT_EQ(renderer_->SetMapping(foreign.get()), Result::kOtherRenderer);
    // None of the refused calls may leave its mapping behind as the current one.
    EXPECT_EQ(renderer_->GetCurrentMapping(), nullptr);
}

TEST_F(MappingTest, AMappingWithoutUnitsBindsNothing)
{
    auto none = Mapping::Create(renderer_.get(), 0);
    ASSERT_EQ(none->GetStatus(), 0);
    EXPECT_EQ(renderer_->SetMapping(none.get()), 0);
    // glIsEnabled answers for the active unit where texture targets are concerned, so unit 0 is
    // selected first.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(renderer_->UnbindMapping(), 0);
}

TEST_F(MappingTest, AddressModesAndFiltersReachTheBoundTexture)
{
    auto mapping = Mapping::Create(renderer_.get(), 1);
    mapping->SetTexture(0, texture_.get());
    mapping->SetAddressModes(0, {ADDRESS_REPEAT, ADDRESS_CLAMP_TO_EDGE, ADDRESS_CLAMP_TO_EDGE});
    // The first value is the minifying filter, the second the magnifying one; 1 gives linear and 0
    // nearest. {1, 0} therefore reads back as GL_LINEAR and GL_NEAREST.
    mapping->SetFilter(0, {1, 0});
    ASSERT_EQ(renderer_->SetMapping(mapping.get()), 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // A two-dimensional texture gets no R mode: it keeps OpenGL's default.
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_R), GL_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    mapping->SetFilter(0, {0, 1});
    // Setting the mapping that is already current must apply its changed filters, not return
    // early.
    renderer_->SetMapping(mapping.get());
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // Ending the pass unbinds the mapping and switches the unit off.
    renderer_->EndRender();
    EXPECT_EQ(renderer_->GetCurrentMapping(), nullptr);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Gives the teardown an open pass to end.
    renderer_->BeginRender(-1);
}

TEST_F(MappingTest, CombineOperationsSetOnlyTheirOperands)
{
    auto multiply = Mapping::Create(renderer_.get(), 1);
    multiply->SetTexture(0, texture_.get());
    // A multiply takes two operands, so the last field is a filler. Each operand becomes a pair in
    // OpenGL: a source and the part of it that is read.
    multiply->SetColorOperation(0, {COMBINE_MULTIPLY, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0});
    multiply->SetAlphaOperation(0, {COMBINE_ADD, ALPHA_OPERAND_TEXTURE_ALPHA, ALPHA_OPERAND_PREVIOUS_ALPHA, 0});
    ASSERT_EQ(renderer_->SetMapping(multiply.get()), 0);
    EXPECT_EQ(TexEnv(GL_TEXTURE_ENV_MODE), GL_COMBINE);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_MODULATE);
    EXPECT_EQ(TexEnv(GL_SRC0_RGB), GL_TEXTURE);
    EXPECT_EQ(TexEnv(GL_OPERAND0_RGB), GL_SRC_COLOR);
    EXPECT_EQ(TexEnv(GL_SRC1_RGB), GL_PREVIOUS);
    EXPECT_EQ(TexEnv(GL_OPERAND1_RGB), GL_SRC_COLOR);
    EXPECT_EQ(TexEnv(GL_COMBINE_ALPHA), GL_ADD);
    EXPECT_EQ(TexEnv(GL_SRC1_ALPHA), GL_PREVIOUS);

    auto replace = Mapping::Create(renderer_.get(), 1);
    replace->SetTexture(0, texture_.get());
    // Puts texture alpha into operand 1, a value the replace below does not write, so a leftover
    // can be told from a fresh setting.
    multiply->SetColorOperation(0, {COMBINE_SUBTRACT, OPERAND_TEXTURE_ALPHA, OPERAND_TEXTURE_ALPHA, 0});
    ASSERT_EQ(renderer_->SetMapping(multiply.get()), 0);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_SUBTRACT);
    EXPECT_EQ(TexEnv(GL_SRC1_RGB), GL_TEXTURE);
    EXPECT_EQ(TexEnv(GL_OPERAND1_RGB), GL_SRC_ALPHA);
    replace->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_PREVIOUS_ALPHA, 0, 0});
    ASSERT_EQ(renderer_->SetMapping(replace.get()), 0);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB), GL_REPLACE);
    EXPECT_EQ(TexEnv(GL_SRC0_RGB), GL_PREVIOUS);
    EXPECT_EQ(TexEnv(GL_OPERAND0_RGB), GL_SRC_ALPHA);
    // Operand 1 is left as the last mapping set it.
    EXPECT_EQ(TexEnv(GL_SRC1_RGB), GL_TEXTURE);
    EXPECT_EQ(TexEnv(GL_OPERAND1_RGB), GL_SRC_ALPHA);
}

TEST_F(MappingTest, ATargetIsFlippedByTheTextureMatrix)
{
    auto target = RenderTarget2D::Create(renderer_.get(), {8, 8}, TEXTURE_BGRA8, "t");
    auto mapping = Mapping::Create(renderer_.get(), 2);
    mapping->SetTexture(0, texture_.get());
    mapping->SetTexture(1, target.get());
    ASSERT_EQ(renderer_->SetMapping(mapping.get()), 0);
    float matrix[16] = {};
    glActiveTexture(GL_TEXTURE0);
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    // The matrix is column-major: element 5 scales v and element 13 shifts it. On the target's
    // unit v becomes 1 - v, so 0.25 turns into 0.75.
    EXPECT_EQ(matrix[5], 1.0F);
    EXPECT_EQ(matrix[13], 0.0F);
    glActiveTexture(GL_TEXTURE1);
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_EQ(matrix[5], -1.0F);
    EXPECT_EQ(matrix[13], 1.0F);
    glActiveTexture(GL_TEXTURE0);
}

// The texture matrices are loaded as values; they must be, to the bit, what
// OpenGL makes of the identity, translated and scaled for a flipped target.
TEST_F(MappingTest, TextureMatricesAreThoseOpenGLBuildsToTheBit)
{
    auto target = RenderTarget2D::Create(renderer_.get(), {8, 8}, TEXTURE_BGRA8, "t");
    auto mapping = Mapping::Create(renderer_.get(), 2);
    mapping->SetTexture(0, texture_.get());
    mapping->SetTexture(1, target.get());
    ASSERT_EQ(renderer_->SetMapping(mapping.get()), 0);
    std::array<float, 16> upright{};
    std::array<float, 16> flipped{};
    glActiveTexture(GL_TEXTURE0);
    glGetFloatv(GL_TEXTURE_MATRIX, upright.data());
    glActiveTexture(GL_TEXTURE1);
    glGetFloatv(GL_TEXTURE_MATRIX, flipped.data());
    // Built by OpenGL on a unit the mapping does not use.
    std::array<float, 16> identity{};
    std::array<float, 16> built{};
    glActiveTexture(GL_TEXTURE2);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glGetFloatv(GL_TEXTURE_MATRIX, identity.data());
    // The scale is applied to a coordinate first and the shift second, giving 1 - v. The opposite
    // order of calls would give -v - 1.
    glTranslatef(0.0F, 1.0F, 0.0F);
    glScalef(1.0F, -1.0F, 1.0F);
    glGetFloatv(GL_TEXTURE_MATRIX, built.data());
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glActiveTexture(GL_TEXTURE0);
    // Compared as bytes because a float comparison takes -0.0 and 0.0 as equal, and scaling by -1
    // can produce negative zeros.
    EXPECT_EQ(std::memcmp(upright.data(), identity.data(), sizeof(identity)), 0);
    EXPECT_EQ(std::memcmp(flipped.data(), built.data(), sizeof(built)), 0);
}

TEST_F(MappingTest, ProgramsAreCheckedBeforeTheyAreBound)
{
    CountingProgram invalid(renderer_.get(), -2);
    EXPECT_EQ(renderer_->SetShaderProgram(&invalid), Result::kBadProgram);
    EXPECT_EQ(renderer_->SetShaderProgram(nullptr), Result::kBadProgram);
    auto otherRenderer = service_->CreateRenderer(nullptr, {4, 4}, RendererOptions{});
    CountingProgram foreign(otherRenderer.get());
    EXPECT_EQ(renderer_->SetShaderProgram(&foreign), Result::kOtherRenderer);
    EXPECT_EQ(foreign.binds, 0);
    // Confirms that the refusals above left no program bound.
    EXPECT_EQ(renderer_->UnbindShaderProgram(), Result::kNoProgram);
    // The second argument lets a program of another renderer through the ownership check.
    EXPECT_EQ(renderer_->SetShaderProgram(&foreign, true), 0);
    CountingProgram own(renderer_.get());
    // Replacing a bound program unbinds the old one first, which the foreign program's counter
    // shows.
    EXPECT_EQ(renderer_->SetShaderProgram(&own), 0);
    EXPECT_EQ(foreign.unbinds, 1);
    EXPECT_EQ(renderer_->GetCurrentShaderProgram(), &own);
    // With a program bound, textures go to its samplers, not to the combiners.
    auto mapping = Mapping::Create(renderer_.get(), 1);
    mapping->SetTexture(0, texture_.get());
    mapping->SetColorOperation(0, {COMBINE_ADD, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0});
    ASSERT_EQ(renderer_->SetMapping(mapping.get()), 0);
    EXPECT_NE(TexEnv(GL_COMBINE_RGB), GL_ADD);
    // Ending the pass drops the program, so the renderer keeps no pointer to this local object
    // once the test returns.
    renderer_->EndRender();
    EXPECT_EQ(own.unbinds, 1);
    EXPECT_EQ(renderer_->GetCurrentShaderProgram(), nullptr);
    renderer_->BeginRender(-1);
}

} // namespace
