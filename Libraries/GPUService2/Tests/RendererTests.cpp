/*
 * Checks the renderer's own bookkeeping without drawing anything: how it refuses bad input, which
 * device calls it makes and in what order, and what it keeps in its current state. A recording
 * renderer stands in for a real device and appends the text of its device calls to a list named
 * calls, which the tests compare with an expected list, so a missing, extra or reordered call
 * fails. State goes in either through SetRenderState or by writing straight to the current render
 * state, which records nothing. Error texts are read back through a captured log that must be
 * created before the failing call.
 */
#include <gtest/gtest.h>

#include "GPU/Renderer/ShaderProgram.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/CapturedLog.h"

namespace {

using GPU2Test::MakeRecordingRenderer;
using Calls = std::vector<std::string>;

// Counts how often the renderer asks the program to apply its parameters instead of applying them,
// so it works with the API set to none and no compiled shader.
class CountingProgram final : public GPU::ShaderProgram {
public:
    CountingProgram() : ShaderProgram(GPU::kApiNone) {}
    void ApplyShaderParameters(GPU::Renderer*) override { ++applied; }
    int applied = 0;
};

TEST(RendererTest, TextureCreationWithoutAnOutputFailsAndMakesNothing)
{
    ZelTest::CapturedLog log;
    auto renderer = MakeRecordingRenderer();
    EXPECT_EQ(renderer->CreateTexture2D({}, nullptr, nullptr), -3);
    EXPECT_EQ(renderer->CreateRenderTarget({}, nullptr), -3);
    EXPECT_EQ(renderer->GetMemory().textures.count, 0u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Renderer: CreateTexture2D: Texture NULL pointer Passed"), std::string::npos);
    EXPECT_NE(text.find("Renderer: CreateRenderTarget: RenderTarget NULL pointer Passed"), std::string::npos);
}

TEST(RendererTest, AFailedCreationDestroysTheObjectAndLeavesTheOutput)
{
    ZelTest::CapturedLog log;
    auto renderer = MakeRecordingRenderer();
    // A non-null marker that is compared but never dereferenced. It tells an output left alone
    // from one that was reset to null, which a null start value could not do.
    auto* sentinel = reinterpret_cast<GPU::Texture2D*>(0x1);
    GPU::Texture2D* texture = sentinel;
    GPU::ZEL_GPU_DESC_TEXTURE zero; // 0 x 0
    EXPECT_EQ(renderer->CreateTexture2D(zero, nullptr, &texture), -3);
    EXPECT_EQ(texture, sentinel);
    std::shared_ptr<GPU::DepthBuffer> depth;
    EXPECT_EQ(renderer->CreateDepthBuffer(zero, depth), -3);
    EXPECT_FALSE(depth);
    // Every object made for the failed creations is gone again.
    EXPECT_EQ(renderer->GetMemory().textures.count, 0u);
    EXPECT_EQ(renderer->GetMemory().depthBuffers.count, 0u);
    // One reference is the test's own pointer, so none of the failed objects still holds on to the
    // renderer.
    EXPECT_EQ(renderer->GetRefCount(), 1);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Texture2D: Error: You have passed invalid parameters (width or height) (equal to 0)"),
              std::string::npos);
    EXPECT_NE(text.find("Renderer: CreateTexture2D: Failure!"), std::string::npos);
    EXPECT_NE(text.find("Renderer: CreateDepthBuffer: Failure!"), std::string::npos);
}

TEST(RendererTest, SetRenderStateAppliesGroupsInItsFixedOrder)
{
    auto renderer = MakeRecordingRenderer();
    auto program = std::make_shared<CountingProgram>();
    GPU::RenderState state;
    // Turns on all groups except the output binding, so no render target call belongs in the
    // expected list.
    state.flags = ~0ull & ~GPU::RenderState::kOutputBinding;
    state.shaderProgram = program;
    state.depthStencilState = GPU::DepthStencilState{1};
    state.blendState = GPU::BlendState{GPU::BlendState::kAlpha};
    state.rasterizerState = GPU::RasterizerState{0x100};
    state.viewport = {0, 0, 64, 32};
    // Slot 1 alone gets a value, to show that each slot receives its own state. 0x02020214 is
    // 33686036 in decimal, the form in which the recorded call prints it.
    state.samplerStates[1] = GPU::SamplerState{0x02020214};
    EXPECT_EQ(renderer->SetRenderState(&state), 0);
    Calls expected;
    // All eight resource slots are set although the state names no resource, since applying the
    // group also has to clear what an earlier state left there. The samplers follow as a second
    // full pass, not interleaved slot by slot.
    for (int slot = 0; slot < 8; ++slot) {
        expected.push_back("SetResource(" + std::to_string(slot) + ",none)");
    }
    for (int slot = 0; slot < 8; ++slot) {
        expected.push_back("SetSamplerState(" + std::to_string(slot) + "," + (slot == 1 ? "33686036" : "0") + ")");
    }
    expected.insert(expected.end(), {"SetShaderProgram", "SetDepthStencilState(1)",
                                     "SetBlendState(" + std::to_string(GPU::BlendState::kAlpha) + ")",
                                     "SetRasterizerState(256)", "SetViewport(64)"});
    EXPECT_EQ(renderer->calls, expected);
    // Setting the program also applies its parameters, and does so once per SetRenderState.
    EXPECT_EQ(program->applied, 1);
}

TEST(RendererTest, FlagsZeroChangeNothingAndMatricesOnlyCopyTheStacks)
{
    auto renderer = MakeRecordingRenderer();
    GPU::RenderState state;
    EXPECT_EQ(renderer->SetRenderState(&state), 0);
    EXPECT_TRUE(renderer->calls.empty());
    state.flags = GPU::RenderState::kMatrices;
    // Push raises the stack depth to 1 and SetMatrix then changes the top entry. Checking both
    // depth and value further down shows that the whole stack is copied, not just its current
    // matrix.
    state.viewMatrix.Push();
    Zel::Matrix4x4 m;
    m.m[12] = 3;
    state.viewMatrix.SetMatrix(m);
    EXPECT_EQ(renderer->SetRenderState(&state), 0);
    // Matrices reach a shader through its parameters, so this group changes the current state
    // without a device call.
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(renderer->GetCurrentRenderState()->viewMatrix.GetDepth(), 1u);
    EXPECT_EQ(renderer->GetCurrentRenderState()->viewMatrix.Current().m[12], 3.0f);
    ZelTest::CapturedLog log;
    EXPECT_EQ(renderer->SetRenderState(nullptr), -3);
    EXPECT_NE(log.Text().find("Renderer: SetRenderState: RenderState NULL pointer Passed"), std::string::npos);
}

TEST(RendererTest, FewerRenderTargetsThanBoundUnbindFirst)
{
    // Made on the test's stack, not through the renderer: no GL is needed.
    boost::intrusive_ptr<GPU::RenderTarget2D> targets[4];
    for (auto& target : targets) {
        // Passing false adopts the reference the new object starts with. Adding another would
        // leave the count one too high and the target would never be freed.
        target.reset(new GPU::RenderTarget2D(GPU::kApiNone), false);
    }
    // One change of binding: the number of targets bound before, the number the new state asks
    // for, and the calls that must result.
    struct Case {
        uint32_t bound;
        uint32_t count;
        Calls calls;
    };
    // Going from 2 to 1 would leave the second target bound, so everything is unbound first. With
    // 2 to 4 or 2 to 2 the new targets cover the old slots and a single call is enough.
    const Case cases[] = {
        {2, 4, {"SetRenderTarget(4)"}},
        {2, 1, {"UnBindRenderTargets", "SetRenderTarget(1)"}},
        {2, 2, {"SetRenderTarget(2)"}},
    };
    for (const Case& c : cases) {
        auto renderer = MakeRecordingRenderer();
        // Written straight into the current state, so that pretending two targets are bound adds
        // no call to the list.
        renderer->GetCurrentRenderState()->renderTargetCount = c.bound;
        GPU::RenderState state;
        state.flags = GPU::RenderState::kOutputBinding;
        state.renderTargetCount = c.count;
        for (uint32_t i = 0; i < c.count; ++i) {
            state.renderTargets[i] = targets[i];
        }
        renderer->SetRenderState(&state);
        EXPECT_EQ(renderer->calls, c.calls) << c.bound << " -> " << c.count;
    }
    auto renderer = MakeRecordingRenderer();
    GPU::RenderState chain;
    chain.flags = GPU::RenderState::kOutputBinding;
    // The state carries both a swap chain and a render target. The swap chain wins, and the target
    // is not bound as well.
    chain.swapChain = std::make_shared<GPU::SwapChain>();
    chain.renderTargetCount = 1;
    chain.renderTargets[0] = targets[0];
    renderer->SetRenderState(&chain);
    EXPECT_EQ(renderer->calls, Calls{"SetRenderTarget(swap chain)"});
}

TEST(RendererTest, CreateRenderStateCapturesTheCurrentStateButExcludedGroups)
{
    auto renderer = MakeRecordingRenderer();
    // One value in the group to be excluded and one in a group to be captured, so the result shows
    // that the exclusion removes the first and spares the second.
    renderer->GetCurrentRenderState()->renderTargetCount = 2;
    renderer->GetCurrentRenderState()->viewport = {0, 0, 10, 20};
    std::unique_ptr<GPU::RenderState> state;
    // The first mask selects groups and the second takes groups away from it. The new state's
    // flags hold the difference, so setting it later leaves the output binding alone.
    EXPECT_EQ(renderer->CreateRenderState(~0ull, GPU::RenderState::kOutputBinding, state), 0);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->flags, ~0ull & ~GPU::RenderState::kOutputBinding);
    EXPECT_EQ(state->renderTargetCount, 0u);
    EXPECT_EQ(state->viewport.height, 20);
}

TEST(RendererTest, UnBindAllResetsEverythingInOrder)
{
    auto renderer = MakeRecordingRenderer();
    // Outputs are released before resources.
    EXPECT_EQ(renderer->UnBindAll(), 0);
    Calls expected{"UnBindRenderTargets"};
    for (int slot = 0; slot < 8; ++slot) {
        expected.push_back("SetResource(" + std::to_string(slot) + ",none)");
    }
    for (int slot = 0; slot < 8; ++slot) {
        expected.push_back("SetSamplerState(" + std::to_string(slot) + ",0)");
    }
    expected.insert(expected.end(), {"SetShaderProgram(none)", "ResetDepthStencilState", "ResetBlendState",
                                     "ResetRasterizerState"});
    EXPECT_EQ(renderer->calls, expected);
}

TEST(RendererTest, BaseDefaultsAndShutdown)
{
    auto renderer = MakeRecordingRenderer();
    EXPECT_EQ(renderer->ResizeSwapChain(nullptr), 0);
    EXPECT_EQ(renderer->IsSwapchainReadyForDrawing(nullptr), 0);
    EXPECT_EQ(renderer->initializePools(), 0);
    // The three calls above together record just these two default states. The extra parentheses
    // are needed because the preprocessor would otherwise split the macro's arguments at the comma
    // inside the braces.
    EXPECT_EQ(renderer->calls, (Calls{"SetDepthStencilState(0)", "SetBlendState(" +
                                                                      std::to_string(GPU::BlendState::kOff) + ")"}));
    renderer->calls.clear();
    renderer->Shutdown();
    EXPECT_EQ(renderer->calls, Calls{"destroyPools"});
    // Shutdown gives up the current state, so code that runs afterwards must not dereference it.
    EXPECT_FALSE(renderer->GetCurrentRenderState());
}

} // namespace
