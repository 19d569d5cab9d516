/*
 * Checks the matrix stack, the copying of render states and the decoding of packed state values
 * into OpenGL settings. The first tests work on plain values without a fixture. The others pass a
 * value to GPU::apply and read the result back with OpenGL queries, so they run on the Mesa
 * fixture. OpenGL keeps its settings between calls, so within a test a later step may rest on what
 * an earlier one left.
 */
#include <gtest/gtest.h>

#include "GPU/Renderer/RenderState.h"
#include "GPU/Renderer/Texture.h"
#include "ZelTest/GPU2Mesa.h"

namespace {

using GPU::TransformationMatrix;

// Puts one value in all sixteen places, so a test can read any element to tell which matrix it
// got.
Zel::Matrix4x4 Filled(float value)
{
    Zel::Matrix4x4 matrix;
    for (float& element : matrix.m) {
        element = value;
    }
    return matrix;
}

bool IsIdentity(const Zel::Matrix4x4& matrix)
{
    for (int i = 0; i < 16; ++i) {
        if (matrix.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) {
            return false;
        }
    }
    return true;
}

TEST(TransformationMatrixTest, PopAtDepthZeroKeepsDepthAndEntry)
{
    TransformationMatrix stack;
    stack.SetMatrix(Filled(2));
    stack.Pop();
    EXPECT_EQ(stack.GetDepth(), 0u);
    EXPECT_EQ(stack.Current().m[7], 2.0f);
}

TEST(TransformationMatrixTest, PushesMakeIdentityEntriesAndAnEarlierEntryKeepsWhatWasWritten)
{
    TransformationMatrix stack;
    stack.SetMatrix(Filled(9));
    for (int i = 0; i < 5; ++i) {
        // A new entry begins as identity and not as a copy of the 9s below it.
        stack.Push();
    }
    EXPECT_EQ(stack.GetDepth(), 5u);
    EXPECT_TRUE(IsIdentity(stack.Current()));

    TransformationMatrix again;
    again.Push();
    again.SetMatrix(Filled(1)); // A
    again.Pop();
    again.SetMatrix(Filled(2)); // B
    // Comes back to depth 1, which was written before. Push leaves such an entry as it is, so the
    // current matrix shows A and not identity or B; code that needs identity here must set it.
    again.Push();
    EXPECT_EQ(again.Current().m[3], 1.0f);
}

TEST(TransformationMatrixTest, OrthographicHasThePositiveDepthScale)
{
    TransformationMatrix stack;
    // Left 0, right 1920, bottom 1080, top 0, near -1, far 1. The y scale is 2 / (0 - 1080),
    // negative, so y runs downwards; the depth scale is 2 / (1 - -1) = 1, where the usual OpenGL
    // matrix has -1.
    stack.Orthographic(0, 1920, 1080, 0, -1, 1);
    const float* m = stack.Current().m;
    EXPECT_FLOAT_EQ(m[0], 2.0f / 1920);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 1080);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f);
    EXPECT_FLOAT_EQ(m[14], 0.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    EXPECT_FLOAT_EQ(m[1], 0.0f);
}

TEST(TransformationMatrixTest, ACopyHasItsOwnEntriesAtTheSameDepth)
{
    TransformationMatrix source;
    source.Push();
    source.SetMatrix(Filled(4));
    TransformationMatrix copy = source;
    EXPECT_EQ(copy.GetDepth(), 1u);
    EXPECT_EQ(copy.Current().m[2], 4.0f);
    copy.SetMatrix(Filled(5));
    EXPECT_EQ(source.Current().m[2], 4.0f);
    // Assigning a stack to itself must not lose its entries.
    copy = copy;
    EXPECT_EQ(copy.Current().m[2], 5.0f);
}

TEST(RenderStateTest, CreateCopiesTheGroupsIncludedAndNotExcluded)
{
    GPU::RenderState source;
    source.renderTargetCount = 2;
    source.swapChain = std::make_shared<GPU::SwapChain>();
    source.samplerStates[3] = GPU::SamplerState{0x02020255};
    source.blendState = GPU::BlendState{GPU::BlendState::kAlpha};
    source.viewport = {1, 2, 3, 4};
    source.worldMatrix.SetMatrix(Filled(7));

    GPU::RenderState most;
    // The first mask includes groups, the second excludes them. 0x1FE lacks bit 0, so the render
    // target count and swap chain keep their defaults while the other groups set above are copied.
    EXPECT_EQ(most.create(0x1FE, 0, source), 0);
    EXPECT_EQ(most.flags, 0x1FEu);
    EXPECT_EQ(most.renderTargetCount, 0u);
    EXPECT_FALSE(most.swapChain);
    EXPECT_EQ(most.samplerStates[3].value, 0x02020255u);
    EXPECT_EQ(most.blendState.value, GPU::BlendState::kAlpha);
    EXPECT_EQ(most.viewport, (GPU::GPURect{1, 2, 3, 4}));
    EXPECT_EQ(most.worldMatrix.Current().m[0], 7.0f);
    EXPECT_EQ(source.swapChain.use_count(), 1);

    GPU::RenderState none;
    // Exclusion wins over inclusion: with both masks full no flag is left and the state keeps its
    // defaults.
    EXPECT_EQ(none.create(~0ull, ~0ull, source), 0);
    EXPECT_EQ(none.flags, 0u);
    EXPECT_EQ(none.blendState.value, GPU::BlendState::kOff);
    EXPECT_TRUE(IsIdentity(none.worldMatrix.Current()));

    GPU::RenderState all;
    all.create(~0ull, 0, source);
    EXPECT_EQ(all.renderTargetCount, 2u);
    // The copy shares ownership of the swap chain, so the source's pointer now counts two owners.
    EXPECT_EQ(source.swapChain.use_count(), 2);
}

class StateApplyTest : public GPU2Test::MesaTest {};

GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(StateApplyTest, BlendStatesDecodeIntoEquationAndFourFactors)
{
    struct Case {
        uint32_t value;
        GLint equation, sourceRgb, destinationRgb, sourceAlpha, destinationAlpha;
    };
    // The operation sits below bit 4, then come the source and destination colour factors at bits
    // 4 and 11 and the two alpha factors at 18 and 25. In the last case 5 selects GL_MAX and 2 <<
    // 4 gives GL_DST_COLOR.
    const Case cases[] = {
        // Operation 3, factors 1, 1, 1, 1.
        {3 | (1 << 4) | (1 << 11) | (1 << 18) | (1u << 25), GL_FUNC_REVERSE_SUBTRACT, GL_ONE, GL_ONE, GL_ONE, GL_ONE},
        {GPU::BlendState::kAlpha, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        // The colour codes name the other operand's colour.
        {5 | (2 << 4) | (3 << 11) | (6 << 18) | (7u << 25), GL_MAX, GL_DST_COLOR, GL_ONE_MINUS_SRC_COLOR,
         GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
    };
    for (const Case& c : cases) {
        GPU::apply(GPU::BlendState{c.value});
        EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), c.equation) << std::hex << c.value;
        EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), c.sourceRgb) << std::hex << c.value;
        EXPECT_EQ(Integer(GL_BLEND_DST_RGB), c.destinationRgb) << std::hex << c.value;
        EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), c.sourceAlpha) << std::hex << c.value;
        EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), c.destinationAlpha) << std::hex << c.value;
    }
    // Applying a state sets the equation and factors but does not turn blending on; that switch is
    // left to the caller.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(StateApplyTest, DepthAndRasterizerStatesSetTheirSwitches)
{
    GPU::apply(GPU::DepthStencilState{1});
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GPU::apply(GPU::DepthStencilState{2});
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    GPU::apply(GPU::RasterizerState{0x0101});
    // GL_POLYGON_MODE can return two values, front and back, so a single integer could be overrun.
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));

    GPU::apply(GPU::RasterizerState{0x0200});
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);

    // Unknown bytes leave both settings alone.
    GPU::apply(GPU::RasterizerState{0x0707});
    // Fill and GL_BACK are left over from the step before, so this check depends on the order.
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
}

TEST_F(StateApplyTest, SamplerStatesSetFiltersAnisotropyAndWrapOnTheBoundTexture)
{
    auto renderer = GPU2Test::MakeRecordingRenderer(true);
    struct Case {
        uint32_t value;
        bool mipmapped;
        GLint min, mag;
        float anisotropy;
        GLint wrapS, wrapT;
    };
    // In 0x01030205 the byte 02 gives clamping for S and 03 mirrored repeat for T; the low byte 05
    // asks for linear magnification and mip filtering with nearest minification. A texture without
    // mipmaps gets the plain GL_LINEAR, as a mip filter needs levels to read.
    const Case cases[] = {
        {0x02020255, false, GL_LINEAR, GL_LINEAR, 16, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {0x02020255, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 16, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {0x01030205, true, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, 1, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT},
        {0x00000010, false, GL_LINEAR, GL_NEAREST, 1, GL_REPEAT, GL_REPEAT},
    };
    for (const Case& c : cases) {
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        desc.width = 8;
        desc.height = 8;
        desc.mipmapped = c.mipmapped ? 1 : 0;
        // Each case gets a new texture, so that no parameter is carried over from the case before.
        GPU::Texture2D* texture = nullptr;
        ASSERT_EQ(renderer->CreateTexture2D(desc, nullptr, &texture), 0);
        // This also leaves the texture bound, which the queries on GL_TEXTURE_2D below rely on.
        GPU::apply(GPU::SamplerState{c.value}, texture, 0);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture->GetOGLImpl()->glTexture));
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, c.min) << std::hex << c.value;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, c.mag) << std::hex << c.value;
        GLfloat anisotropy = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, c.anisotropy) << std::hex << c.value;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, c.wrapS) << std::hex << c.value;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, c.wrapT) << std::hex << c.value;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        texture->Release();
    }
}

} // namespace
