/*
 * Draws small pictures through the Contrast and Invert effects and compares the pixels read back
 * with colours computed on the CPU. Each test forces its GPU level before it constructs the
 * effect, so whichever step picks the processor sees that level. The effect makes the processors,
 * the fixture owns them until teardown, and Process draws a picture into a target. For Contrast, a
 * marker colour also shows that a false return from Process leaves the target untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "EffectGLFixture.h"
#include "Effects/Contrast/Contrast.h"
#include "Effects/Invert/Invert.h"

namespace {

using EffectGLTest = EffectGLTestOf<EffectsTest>;

struct ContrastCase {
    float brightness;
    float contrast;
};

// (input + k) x (1 + c), k = (b - 0.5) - 0.5 c, the sum clamped first.
float Expected(float x, const ContrastCase& c)
{
    // For x 0.6, brightness 0.3 and contrast 0.5, k is -0.2 - 0.25 = -0.45, the sum is 0.15 and
    // the result 0.15 x 1.5 = 0.225. For x 0.2 the sum is negative and the result is 0.
    const float k = (c.brightness - 0.5F) - 0.5F * c.contrast;
    // With a contrast of 0 or more the outer clamp alone would give the same result. The inner one
    // matters for a negative contrast: at -0.5 a sum of 1.2 gives 0.5, not 0.6.
    return std::clamp(std::clamp(x + k, 0.0F, 1.0F) * (1.0F + c.contrast), 0.0F, 1.0F);
}

class ColourEffectTest : public EffectGLTest, public testing::WithParamInterface<uint8_t> {
protected:
    // The effect's processor on the test renderer, resources made.
    std::unique_ptr<Processor> Make(Effect& effect)
    {
        effect.Initialize(renderer_.get(), nullptr);
        auto processor = effect.CreateProcessor();
        EXPECT_TRUE(processor->CreateResources(renderer_.get(), 0.0));
        return processor;
    }

    // Teardown calls this while the renderer still exists. The effects are locals of the test
    // bodies and are already gone by then.
    void ReleaseGPUObjects() override { processors_.clear(); }

    std::vector<std::unique_ptr<Processor>> processors_;
    const Rgba input_ = Quantised({0.2F, 0.6F, 0.9F, 1.0F});
};

TEST_P(ColourEffectTest, ContrastGivesBrightnessAndGain)
{
    SetLevel(GetParam());
    Contrast contrast;
    EXPECT_EQ(contrast.GetRequiredGpuLevel(), GetParam() <= 1 ? 0 : 2);
    processors_.push_back(Make(contrast));
    Processor& processor = *processors_.back();
    EXPECT_EQ(dynamic_cast<ContrastProcessorGPULevel0*>(&processor) != nullptr, GetParam() == 0);
    GPU_OLD::Texture2D* picture = Picture(input_);

    const ContrastCase cases[] = {{1.0F, 0.0F}, {0.5F, 1.0F}, {0.3F, 0.5F}, {0.8F, 0.25F}, {0.0F, 0.0F}};
    for (const ContrastCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "brightness " << c.brightness << " contrast " << c.contrast);
        GPU_OLD::RenderTarget2D* target = Target();
        const float values[2] = {c.brightness, c.contrast};
        ASSERT_TRUE(processor.Process(renderer_.get(), target, picture, {kSide, kSide}, values));
        const Rgba got = Read(target);
        EXPECT_RGB_NEAR(got, (Rgba{Expected(input_.r, c), Expected(input_.g, c), Expected(input_.b, c)}),
                        3.5F / 255.0F);
        EXPECT_NEAR(got.a, 1.0F, 1.5F / 255.0F);
    }

    // One value: contrast 0.
    GPU_OLD::RenderTarget2D* target = Target();
    const float brighter[1] = {0.7F};
    ASSERT_TRUE(processor.Process(renderer_.get(), target, picture, {kSide, kSide}, brighter));
    // The missing contrast counts as 0, so k is 0.2 and an input of 0.6 becomes 0.8.
    const ContrastCase one{0.7F, 0.0F};
    EXPECT_RGB_NEAR(Read(target), (Rgba{Expected(input_.r, one), Expected(input_.g, one), Expected(input_.b, one)}),
                    3.5F / 255.0F);
}

TEST_P(ColourEffectTest, ContrastAtItsDefaultsOrWithoutAPictureDrawsNothing)
{
    SetLevel(GetParam());
    Contrast contrast;
    processors_.push_back(Make(contrast));
    Processor& processor = *processors_.back();
    const Rgba marker{0.0F, 1.0F, 0.0F, 1.0F};
    GPU_OLD::RenderTarget2D* target = Target(marker);
    // Brightness 0.5 and contrast 0 make k 0 and the gain 1, which would only copy the picture, so
    // Process declines.
    const float neutral[2] = {0.5F, 0.0F};
    EXPECT_FALSE(processor.Process(renderer_.get(), target, Picture(input_), {kSide, kSide}, neutral));
    // These values would change a picture, so here only the null picture can be the reason for the
    // refusal.
    const float strong[2] = {1.0F, 1.0F};
    EXPECT_FALSE(processor.Process(renderer_.get(), target, nullptr, {kSide, kSide}, strong));
    EXPECT_RGB_NEAR(Read(target), marker, 0.5F / 255.0F);
}

// The layers of a frame draw one after the other through processors of the
// one effect: each pass shows its own values, whatever the pass before set,
// and on a shader GPU they all draw with one program.
TEST_P(ColourEffectTest, ContrastProcessorsOfOneEffectShareOneProgramEachWithItsOwnValues)
{
    SetLevel(GetParam());
    Contrast contrast;
    processors_.push_back(Make(contrast));
    processors_.push_back(Make(contrast));
    GPU_OLD::Texture2D* picture = Picture(input_);
    // Processor 0 draws passes 0 and 2 with equal values while processor 1 draws others in
    // between. If it skipped setting values it had set before, pass 2 would show pass 1's: 0.225
    // instead of 0.969 for an input of 0.6.
    const ContrastCase passes[] = {{0.8F, 0.25F}, {0.3F, 0.5F}, {0.8F, 0.25F}, {0.5F, 1.0F}};
    std::vector<GPU_OLD::RenderTarget2D*> targets;
    std::vector<GLint> programs;
    for (size_t i = 0; i < std::size(passes); ++i) {
        targets.push_back(Target());
        const float values[2] = {passes[i].brightness, passes[i].contrast};
        ASSERT_TRUE(processors_[i % 2]->Process(renderer_.get(), targets.back(), picture, {kSide, kSide}, values));
        // The program stays in use after the pass, in the target's context.
        GLint program = 0;
        renderer_->BeginRenderToTexture(targets.back());
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        renderer_->EndRender();
        programs.push_back(program);
    }
    // The targets are read only after the last pass, so a pass that disturbed an earlier target
    // would show too.
    for (size_t i = 0; i < std::size(passes); ++i) {
        SCOPED_TRACE(testing::Message() << "pass " << i);
        const ContrastCase& c = passes[i];
        EXPECT_RGB_NEAR(Read(targets[i]), (Rgba{Expected(input_.r, c), Expected(input_.g, c), Expected(input_.b, c)}),
                        3.5F / 255.0F);
    }
    if (GetParam() >= 2) {
        EXPECT_NE(programs[0], 0);
        EXPECT_EQ(programs, std::vector<GLint>(std::size(passes), programs[0]));
    }
}

TEST_P(ColourEffectTest, InvertKeepsAlpha)
{
    SetLevel(GetParam());
    Invert invert;
    processors_.push_back(Make(invert));
    // The alpha of 0.6 shows that colour is inverted on its own: red 0.2 must give 0.8, not the
    // 0.4 that inverting against alpha would give.
    const Rgba half = Quantised({0.2F, 0.6F, 0.9F, 0.6F});
    GPU_OLD::RenderTarget2D* target = Target();
    ASSERT_TRUE(processors_.back()->Process(renderer_.get(), target, Picture(half), {kSide, kSide}, {}));
    const Rgba got = Read(target);
    EXPECT_RGB_NEAR(got, (Rgba{1 - half.r, 1 - half.g, 1 - half.b}), 1.5F / 255.0F);
    EXPECT_NEAR(got.a, half.a, 1.5F / 255.0F);
    EXPECT_FALSE(processors_.back()->Process(renderer_.get(), target, nullptr, {kSide, kSide}, {}));
}

INSTANTIATE_TEST_SUITE_P(GPULevels, ColourEffectTest, testing::Values(uint8_t{0}, uint8_t{2}));

} // namespace
