/*
 * Checks how layers, their effects and the master effect combine into one picture, first through a
 * built graph and then element by element. XevMixingTest runs at GPU levels 0 and 2: it sets up
 * project layers, renders a frame and compares the colour read back with one worked out
 * beforehand. Other tests wire single elements between a Feed and a Sink and step them through a
 * frame by hand. Layers, effects and master controls are reached through singletons, so effects
 * are added before Build, and a slot local to a test is detached from its layer before the test
 * ends.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EffectTestSupport.h"
#include "Effects/Contrast/Contrast.h"
#include "Effects/Invert/Invert.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevAspectRatioElement.h"
#include "Engine/Graph/XevBlenderElement.h"
#include "Engine/Graph/XevEffectElement.h"
#include "Engine/Graph/XevGlobalFXElement.h"
#include "Engine/Graph/XevLayerElement.h"
#include "Engine/Graph/XevSwitcher.h"
#include "Engine/Graph/XevTee.h"
#include "GraphRenderFixture.h"
#include "GraphTestElements.h"
#include "Model/CellEffectSlot.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"

namespace {

using EngineTest::Colour;

using GraphTest::Feed;
using GraphTest::Sink;

// The centre value of a band of DMX steps of 32/255.
float Band(int band)
{
    // Band(1) is 48/255, the middle of the steps 32 to 63, so a small rounding error cannot tip
    // the value into a neighbouring band.
    return static_cast<float>(32 * band + 16) / 255.0F;
}

// Colours only: the fixed-function blends leave another alpha.
bool Near(const Colour& a, const Colour& b, int tolerance)
{
    return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.r - b.r) <= tolerance;
}

// The GPU level is the parameter: 2 blends through the mode programs, 0
// through the fixed-function descriptions.
class XevMixingTest : public GraphRenderTest, public testing::WithParamInterface<uint8_t> {
protected:
    // Set in the constructor, which gtest runs before SetUp, so the level is already known when
    // the base class sets up.
    XevMixingTest() { level_ = GetParam(); }

    void SetUp() override
    {
        GraphRenderTest::SetUp();
        // The order fixes the library positions that SelectEffect is given: 0 is Invert, 1 is
        // Contrast, and an effect added later by a test gets 2. The count check below guards those
        // numbers.
        Effects().AddEffect(std::make_unique<Invert>(), L"Color");
        Effects().AddEffect(std::make_unique<Contrast>(), L"Color");
        ASSERT_EQ(Effects().GetEffectCount(), 2);
    }

    static EffectLibrary& Effects() { return *EffectLibrary::GetInstance(); }
    static Layer& LayerAt(int index) { return *Project::Instance()->GetLayer(index); }
    // Selects the effect at a library position for a layer (-1: none).
    static void SelectEffect(Layer& layer, int position)
    {
        // The parameter holds the position plus one in thousandths: position 0 becomes 0.001, and
        // -1 becomes 0, which selects nothing.
        layer.GetVariable(Layer::kEffect).SetValue(static_cast<float>(position + 1) / 1000.0F);
    }
};

// copyMode is the raw parameter value, not a mode number, so that a case can sit right at the end
// of a band.
struct MixCase {
    int below;
    int above;
    float copyMode;
    float transparency;
    Colour expected;
};

// The mode's colour is worked out and clamped first, then weighted against the one below. Add at
// 0.5: red 200 + 100 clamps to 255, and half of 200 plus half of 255 is 228; without the clamp it
// would be 250. Multiply in blue is 50 x 25 / 255 = 5. The values around 0.5 and 0.75 probe band
// ends: 0.5 x 255 = 127.5 is still in the multiply band that starts at 96, while 0.51 gives 130
// and falls in the next one.
TEST_P(XevMixingTest, LayersBlendIntoTheirRenderLayerWithTheirModeWeightedByTransparency)
{
    // Below (b 50, g 100, r 200), above (b 25, g 150, r 100).
    const MixCase cases[] = {
        {kBlue, kRed, 0.0F, 0.5F, {128, 0, 128, 255}}, // half red over blue
        {kBelow, kAbove, 0.0F, 1.0F, {25, 150, 100, 255}},
        {kBelow, kAbove, 0.0F, 0.25F, {44, 113, 175, 255}},
        {kBelow, kAbove, Band(1), 1.0F, {75, 250, 255, 255}}, // add saturates in red
        {kBelow, kAbove, Band(1), 0.5F, {62, 175, 228, 255}},
        {kBelow, kAbove, Band(2), 1.0F, {25, 0, 100, 255}}, // subtract
        {kBelow, kAbove, Band(3), 1.0F, {5, 59, 78, 255}},  // multiply
        {kBelow, kAbove, 0.5F, 1.0F, {5, 59, 78, 255}},     // still multiply
        {kBelow, kAbove, 0.51F, 1.0F, {25, 100, 100, 255}}, // minimum
        {kBelow, kAbove, 0.75F, 1.0F, {50, 150, 200, 255}}, // maximum
        {kBelow, kAbove, 0.76F, 1.0F, {25, 150, 100, 255}}, // back to B over A
    };
    Build(2);
    for (const MixCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "copy mode " << c.copyMode << ", transparency " << c.transparency);
        EngineTest::Show(LayerAt(0), c.below);
        EngineTest::Show(LayerAt(1), c.above);
        LayerAt(1).GetVariable(Layer::kCopyMode).SetValue(c.copyMode);
        LayerAt(1).SetTransparency(c.transparency);
        const Colour got = RunFrame();
        EXPECT_TRUE(Near(got, c.expected, 3)) << got << " instead of " << c.expected;
        // Read after the frame, this counts the layers that drew into the render layer. Both
        // count, even where the upper one covers the lower completely.
        EXPECT_EQ(graph_->FindLayerRenderLayer(GraphRenderLayers::kFullscreenDisplayId)->previousActiveLayers, 2);
    }
}

TEST_P(XevMixingTest, EveryLayerLandsTheWayUpItsPictureIs)
{
    // Both pictures have a black top half: a layer turned upside down on its
    // way to the mix shows its colour in the top rows (stored last).
    const Colour black{0, 0, 0, 255};
    below_.top = black;
    above_.top = black;
    Build(2);
    EngineTest::Show(LayerAt(0), kBelow);
    ReadPicture picture = Frame();
    // At looks a pixel up by its position, so a picture of the wrong size has to stop the test
    // first.
    ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    // Rows are stored from the bottom up: row kHeight - 3 is near the top edge, row 2 near the
    // bottom.
    EXPECT_TRUE(Near(picture.At(kWidth / 2, kHeight - 3), black, 3)) << picture.At(kWidth / 2, kHeight - 3);
    EXPECT_TRUE(Near(picture.At(kWidth / 2, 2), Colour{50, 100, 200, 255}, 3)) << picture.At(kWidth / 2, 2);

    EngineTest::Show(LayerAt(1), kAbove);
    // With add, a flipped upper layer would show in both halves. Upright, its black top adds
    // nothing, and at the bottom 50 + 25, 100 + 150 and 200 + 100 give 75, 250 and a clamped 255.
    LayerAt(1).GetVariable(Layer::kCopyMode).SetValue(Band(1));
    picture = Frame();
    ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_TRUE(Near(picture.At(kWidth / 2, kHeight - 3), black, 3)) << picture.At(kWidth / 2, kHeight - 3);
    EXPECT_TRUE(Near(picture.At(kWidth / 2, 2), Colour{75, 250, 255, 255}, 3)) << picture.At(kWidth / 2, 2);
}

TEST_P(XevMixingTest, ALayerWithoutAVisualShowsThePictureOfTheLayerBelow)
{
    Build(3);
    EngineTest::Show(LayerAt(0), kRed);
    // Nothing to show: inactive whatever its transparency.
    LayerAt(1).SetTransparency(1.0F);
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 255, 255}));
    EXPECT_TRUE(graph_->GetLayerElement(1)->GetBlenderElement()->IsInactive());
    // The third layer was given no visual either, so just the bottom one counts.
    EXPECT_EQ(graph_->FindLayerRenderLayer(GraphRenderLayers::kFullscreenDisplayId)->previousActiveLayers, 1);
    // The top layer's output is the bottom layer's result.
    GPU_OLD::Texture2D* result = graph_->FindLayerRenderLayer(GraphRenderLayers::kFullscreenDisplayId)->GetTexture();
    // With three layers, index 3 holds the element fed by the top layer. Its input has to be the
    // render layer's own texture, since the two inactive layers hand it on without a copy.
    EXPECT_EQ(graph_->GetElements()[3]->GetInputPins()[0]->GetSource(), graph_->GetLayerElement(2)->GetOutputPin().get());
    EXPECT_EQ(static_cast<InputTexturePin&>(*graph_->GetElements()[3]->GetInputPins()[0]).GetTexture(), result);
}

// An effect whose output has alpha that the blend must respect.
class AlphaEffect final : public FakeEffect {
public:
    explicit AlphaEffect(ProcessorCalls* calls)
        : FakeEffect(L"Alpha", {}, calls)
    {
    }
    bool GeneratesAlpha() override { return true; }
};

TEST_P(XevMixingTest, AVisualWithAlphaIsLaidOverByItsAlphaAndAnAlphaEffectStaysActiveAtTransparencyZero)
{
    ProcessorCalls calls;
    // With ownTexture set and no texture given, the fake hands back null and the picture stays as
    // it was. What matters in this test is its GeneratesAlpha.
    calls.ownTexture = true;
    Effects().AddEffect(std::make_unique<AlphaEffect>(&calls), L"Test");
    Build(2, false);
    EngineTest::Show(LayerAt(0), kBlue);
    EngineTest::Show(LayerAt(1), kTranslucent);
    Colour got = RunFrame();
    EXPECT_TRUE(Near(got, Colour{127, 0, 128, 255}, 3)) << got;

    // No visual, but its cell's effect makes alpha: the layer still draws,
    // with weight 0, so the picture below stays.
    CellEffectSlot slot;
    EngineTest::Show(LayerAt(1), 0);
    LayerAt(1).SetCellEffectSlot(&slot);
    SelectEffect(LayerAt(1), 2);
    got = RunFrame();
    EXPECT_TRUE(Near(got, Colour{255, 0, 0, 255}, 1)) << got;
    // Active with weight 0: the layer counts as one of two, yet the blue below comes through
    // unchanged.
    EXPECT_FALSE(graph_->GetLayerElement(1)->GetBlenderElement()->IsInactive());
    EXPECT_EQ(graph_->GetLayerElement(1)->GetBlenderElement()->GetTransparency(), 0.0F);
    EXPECT_EQ(graph_->FindLayerRenderLayer(GraphRenderLayers::kFullscreenDisplayId)->previousActiveLayers, 2);
    // The processor is released in a frame that finds the effect at 0, and the project layer
    // points to a slot that is local to this test. Hence the order: deselect, render once, then
    // detach the slot before it goes out of scope.
    SelectEffect(LayerAt(1), -1);
    RunFrame();
    EXPECT_EQ(slot.processor, nullptr);
    LayerAt(1).SetCellEffectSlot(nullptr);
}

TEST_P(XevMixingTest, AMoviePlayedOnceThatEndedHidesItsLayer)
{
    Build(2);
    EngineTest::Show(LayerAt(0), kBlue);
    Layer& top = LayerAt(1);
    EngineTest::Show(top, kMovie);
    top.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
    top.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    top.SetMovieLoopMode(2);
    EXPECT_EQ(RunFrame(), (Colour{0, 200, 0, 255}));
    // The 25 seconds carry the movie past its end. The first frame after the jump is not checked;
    // the layer has to be gone in the second.
    clock_->milliseconds += 25000;
    RunFrame();
    EXPECT_EQ(RunFrame(), (Colour{255, 0, 0, 255}));
    EXPECT_TRUE(graph_->GetLayerElement(1)->GetBlenderElement()->IsInactive());
    EXPECT_EQ(graph_->FindLayerRenderLayer(GraphRenderLayers::kFullscreenDisplayId)->previousActiveLayers, 1);
}

TEST_P(XevMixingTest, ACellEffectRunsFromItsSlotAndFollowsItsCellToAnotherLayer)
{
    Build(2, false);
    CellEffectSlot slot;
    EngineTest::Show(LayerAt(0), kRed);
    // The cell on the top layer has no visual: it inverts the picture below.
    LayerAt(1).SetCellEffectSlot(&slot);
    SelectEffect(LayerAt(1), 0);
    LayerAt(1).SetTransparency(1.0F);
    Colour got = RunFrame();
    EXPECT_TRUE(Near(got, Colour{255, 255, 0, 255}, 1)) << got;
    EXPECT_EQ(slot.effectName, L"Invert");
    // Kept to compare addresses; the slot goes on owning the processor.
    const Processor* processor = slot.processor.get();
    ASSERT_NE(processor, nullptr);

    // The cell moves down a layer: its processor goes with it.
    LayerAt(1).SetCellEffectSlot(nullptr);
    // Both layers are changed before the next frame is rendered. A frame that found the slot with
    // its effect at 0 would release the processor, as the end of this test shows, and the address
    // compared below would no longer hold.
    SelectEffect(LayerAt(1), -1);
    LayerAt(0).SetCellEffectSlot(&slot);
    SelectEffect(LayerAt(0), 0);
    got = RunFrame();
    EXPECT_TRUE(Near(got, Colour{255, 255, 0, 255}, 1)) << got;
    EXPECT_EQ(slot.processor.get(), processor);
    EXPECT_TRUE(graph_->GetLayerElement(1)->GetBlenderElement()->IsInactive());

    // Its effect goes to 0: the processor is released.
    SelectEffect(LayerAt(0), -1);
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 255, 255}));
    EXPECT_EQ(slot.processor, nullptr);
    EXPECT_TRUE(slot.effectName.empty());
    LayerAt(0).SetCellEffectSlot(nullptr);
}

TEST_P(XevMixingTest, ALayersEffectTakesItsOwnVisualOrWithoutOneThisFramesMixBelow)
{
    Build(3, false);
    // Two slots, because a slot holds one processor and both layers run Invert in the same frame.
    CellEffectSlot bottom;
    CellEffectSlot top;
    // The bottom layer inverts its own picture, blue is added over it, and
    // the top layer, without a visual, inverts the mix of both.
    EngineTest::Show(LayerAt(0), kBelow);
    LayerAt(0).SetCellEffectSlot(&bottom);
    SelectEffect(LayerAt(0), 0);
    EngineTest::Show(LayerAt(1), kBlue);
    LayerAt(1).GetVariable(Layer::kCopyMode).SetValue(Band(1));
    LayerAt(2).SetCellEffectSlot(&top);
    SelectEffect(LayerAt(2), 0);
    LayerAt(2).SetTransparency(1.0F);
    // (205, 155, 55) inverted, (255, 155, 55) with the blue, inverted again.
    Colour got = RunFrame();
    EXPECT_TRUE(Near(got, Colour{0, 100, 200, 255}, 3)) << got;
    // Another picture below: the top layer inverts this frame's mix.
    EngineTest::Show(LayerAt(0), kRed);
    // Red inverted is (255, 255, 0). The added blue changes nothing, as that channel is full
    // already, and the top layer turns the mix back into red. A mix kept from the frame before
    // would give (0, 100, 200) again.
    got = RunFrame();
    EXPECT_TRUE(Near(got, Colour{0, 0, 255, 255}, 3)) << got;
    LayerAt(0).SetCellEffectSlot(nullptr);
    LayerAt(2).SetCellEffectSlot(nullptr);
}

TEST_P(XevMixingTest, TheMasterContrastReplacesThePictureOfEveryActiveRenderLayer)
{
    Build(1);
    ControlVariable& brightness = *MasterControl::Instance()->GetVariable(MasterControl::kBrightness);
    ControlVariable& contrast = *MasterControl::Instance()->GetVariable(MasterControl::kContrast);
    // Brightness 0.5 with contrast 0 leaves the picture unchanged, so the texture noted in drawn
    // comes from an unaltered frame.
    brightness.SetValue(0.5F);
    contrast.SetValue(0.0F);
    EngineTest::Show(LayerAt(0), kRed);
    GPU_OLD::Texture2D* drawn = nullptr;
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 255, 255}));
    drawn = graph_->FindLayerRenderLayer(GraphRenderLayers::kFullscreenDisplayId)->GetTexture();
    // (input + 0.25) x 1, clamped.
    brightness.SetValue(0.75F);
    const Colour got = RunFrame();
    // Blue and green gain 0.25 x 255 = 64; red is at its limit already.
    EXPECT_TRUE(Near(got, Colour{64, 64, 255, 255}, 3)) << got;
    GraphRenderLayer* entry = graph_->FindLayerRenderLayer(GraphRenderLayers::kFullscreenDisplayId);
    EXPECT_NE(entry->GetTexture(), nullptr);
    EXPECT_NE(entry->GetTexture(), drawn);
    // Nothing drawn this frame: the render layer stays cleared.
    LayerAt(0).SetTransparency(0.0F);
    // Had the effect run on the cleared render layer, the brightness would have lifted black to
    // 64, so the zeros show that it was left out.
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 0, 0}));
}

// What a layer of one colour over one below gives, each channel stored at 8
// bits as its own pass stores it: the mode's colour over the one below,
// weighted by the transparency.
Colour Over(const Colour& below, const Colour& layer, bool multiply, float transparency)
{
    // Here a is the channel below and b that of the upper layer. Over nothing, 50 at transparency
    // 0.12 gives 6; then 25 at 0.14 gives 6 x 0.86 + 25 x 0.14 = 8.66, stored as 9.
    const auto channel = [&](int a, int b) {
        const double m = multiply ? a * b / 255.0 : b;
        return static_cast<uint8_t>(std::nearbyint(a * (1.0 - transparency) + m * transparency));
    };
    return {channel(below.b, layer.b), channel(below.g, layer.g), channel(below.r, layer.r), 255};
}

TEST_P(XevMixingTest, ManyLayersOfOneModeShowEachLayerInItsTurn)
{
    // Nine layers and more blend several to a pass where the GPU can: every
    // layer still shows once, in its order, with its own transparency, also
    // past a layer that shows nothing.
    const int slots[] = {kBelow, kAbove, kBlue, kRed};
    // Their colours, blue, green and red.
    const std::array<Colour, 4> colours{Colour{50, 100, 200, 255}, Colour{25, 150, 100, 255}, Colour{255, 0, 0, 255},
                                        Colour{0, 0, 255, 255}};
    constexpr int kLayers = 15;
    for (const bool multiply : {false, true}) {
        for (const int hidden : {-1, 5}) {
            SCOPED_TRACE(testing::Message() << (multiply ? "multiply" : "over") << ", hidden layer " << hidden);
            // Four graphs are built in turn, over and multiply, without and with a hidden layer.
            // Each is dropped at the end of its pass so that the next one starts afresh.
            Build(kLayers);
            Colour expected{0, 0, 0, 0};
            for (int i = 0; i < kLayers; ++i) {
                Layer& layer = LayerAt(i);
                EngineTest::Show(layer, slots[i % 4]);
                // The first layer lies over black, where multiply would give 0 and wipe out its
                // colour, so its mode is left alone. SetCopyMode takes a mode number, 2 for
                // multiply, unlike the raw parameter value Band(3) that selects it in the cases
                // above.
                if (multiply && i > 0) {
                    layer.SetCopyMode(2);
                }
                // The weights run from 0.12 for the first layer to 0.40 for the last and are
                // different for each, so that layers drawn with one another's weight can be told
                // apart.
                const float transparency = i == hidden ? 0.0F : 0.12F + 0.02F * static_cast<float>(i);
                layer.SetTransparency(transparency);
                const Colour& colour = colours[static_cast<size_t>(i % 4)];
                // The first over nothing: transparent black.
                if (i != hidden) {
                    expected = Over(expected, colour, multiply && i > 0, transparency);
                }
            }
            const Colour got = RunFrame();
            // A step a layer apart at most without blend programs, whose
            // fixed-function blends round twice.
            EXPECT_TRUE(Near(got, expected, level_ >= 2 ? 1 : kLayers)) << got << " instead of " << expected;
            DropGraph();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GpuLevels, XevMixingTest, testing::Values(uint8_t{0}, uint8_t{2}),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                             // std::to_string makes a number of the uint8_t, giving Level0 and
                             // Level2. gtest needs these names to be unique and free of spaces and
                             // punctuation.
                             return "Level" + std::to_string(info.param);
                         });

// Elements driven one by one beside a built graph, which set up the libraries.
class XevElementTest : public GraphRenderTest {
protected:
    EngineContext Context(uint8_t displayOutputMode = 0) const
    {
        return EngineContext{renderer_.get(), pool_.get(), service_.get(), displayOutputMode};
    }
};

TEST_F(XevElementTest, TheBlenderHandsOnItsLargestResultOrInVideoMappingThePictureSizedOne)
{
    Build(1);
    Layer layer(false);
    EngineTest::Show(layer, kRed);
    // 64 x 16 has the larger area, 32 x 24 is taller. That makes the test tell which of the two
    // measures picks the largest result.
    GraphRenderLayer wide(1, "wide", 3, {64, 16});
    GraphRenderLayer square(2, "square", 3, {32, 24});
    GraphOutputRecord record;
    record.size = {64, 32};
    record.Add(&wide);
    record.Add(&square);
    GraphOutputRecord* pointer = &record;
    renderer_->BeginFrame();
    GPU_OLD::Texture2D* picture = red_.GetTexture(renderer_.get());
    for (const uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(testing::Message() << "display output mode " << int(mode));
        Feed feed;
        Sink sink;
        XevBlenderElement blender(nullptr, &layer, 0, &pointer);
        ConnectPins(blender.GetInputPinB(), feed.output);
        ConnectPins(sink.input, blender.GetOutputPin());
        ASSERT_TRUE(blender.Init(Context(mode)));
        // Steps the blender through a frame by hand. The render layers drop their textures and are
        // prepared anew, with one layer marked active, before the blender looks at them. The
        // picture goes on the feed last, right before ProcessElement reads it.
        const auto frame = [&] {
            for (GraphRenderLayer* entry : {&wide, &square}) {
                entry->ReleaseTextures();
                entry->activeLayers = 1;
                entry->alternation = 0;
                entry->Prepare(*pool_);
            }
            EXPECT_FALSE(blender.UpdateVisibility());
            double time = 0.0;
            blender.BeforeFrame(time);
            feed.output->SetTexture(picture);
            blender.ProcessElement();
        };
        frame();
        if (mode == 0) {
            // The second entry is taller.
            EXPECT_EQ(sink.input->GetTexture(), square.GetTexture());
            // Now it is 8 rows against 16, and the choice moves to the other entry: height
            // decides, not area or the order of adding.
            square.SetSize({32, 8});
            frame();
            EXPECT_EQ(sink.input->GetTexture(), wide.GetTexture());
        } else {
            // The layer fills the zone: the zone's result goes on.
            EXPECT_EQ(sink.input->GetTexture(), wide.GetTexture());
            // The layer covers half the zone: its picture-sized composition goes on.
            wide.layerRect = {0.25F, 0.0F, 0.5F, 1.0F};
            // The rectangle is given in shares of the zone: it starts a quarter in from the side,
            // is half as wide and has the full height.
            frame();
            GPU_OLD::Texture2D* fit = sink.input->GetTexture();
            ASSERT_NE(fit, nullptr);
            EXPECT_NE(fit, wide.GetTexture());
            EXPECT_EQ(fit->GetWidth(), picture->GetWidth());
            EXPECT_EQ(fit->GetHeight(), picture->GetHeight());
            Colour pixel{};
            // glReadPixels reads from the bound render target, so the texture is made the target
            // for this one pixel. The bytes land straight in a Colour, which has the same order of
            // blue, green, red and alpha.
            renderer_->BeginRenderToTexture(fit);
            glReadPixels(4, 4, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
            renderer_->EndRender();
            EXPECT_EQ(pixel, (Colour{0, 0, 255, 255}));
        }
        // Blender and sink live for one pass of the loop. The sink lets go of the blender's pin
        // before the blender is shut down.
        sink.input->Disconnect();
        blender.Uninit();
    }
    // The render layers are locals that were prepared from the fixture's pool, so their textures
    // are released before they go out of scope.
    wide.ReleaseTextures();
    square.ReleaseTextures();
    renderer_->EndFrame();
}

TEST_F(XevElementTest, TheBlenderOfAMissingOutputHandsOnBlack)
{
    Build(1);
    Layer layer(false);
    GraphOutputRecord* none = nullptr;
    XevBlenderElement blender(nullptr, &layer, 3, &none);
    Sink sink;
    ConnectPins(sink.input, blender.GetOutputPin());
    ASSERT_TRUE(blender.Init(Context()));
    blender.ProcessElement();
    // The result is the shared black texture and not null, so the element behind still gets a
    // picture.
    EXPECT_EQ(sink.input->GetTexture(), GPUResourceService::Get()->GetBlackTexture());
    EXPECT_EQ(blender.GetName(), "XevBlenderElement 3");
    blender.Uninit();
}

TEST_F(XevElementTest, TheCellEffectIsReplacedWhenItChangesAndSkippedWhileNothingShowsIt)
{
    ProcessorCalls callsA;
    ProcessorCalls callsB;
    callsA.ownTexture = true;
    callsB.ownTexture = true;
    EffectLibrary& effects = *EffectLibrary::GetInstance();
    effects.AddEffect(std::make_unique<FakeEffect>(L"A", std::vector<std::wstring>{}, &callsA), L"Test");
    // This fixture adds no effects of its own, so A is at position 0 and B at 1, selected further
    // down by 0.001 and 0.002.
    effects.AddEffect(std::make_unique<FakeEffect>(L"B", std::vector<std::wstring>{}, &callsB), L"Test");
    Build(1, false);
    renderer_->BeginFrame();
    GPU_OLD::Texture2D* input = red_.GetTexture(renderer_.get());
    GPU_OLD::Texture2D* own = picture_.GetTexture(renderer_.get());
    // B hands on this texture while A's stays null, so the texture at the sink tells whether B
    // drew or the input passed.
    callsB.texture = own;

    Layer layer(false);
    CellEffectSlot slot;
    layer.SetCellEffectSlot(&slot);
    GraphOutputRecord record;
    record.size = {16, 16};
    GraphOutputRecord* pointer = &record;
    XevEffectElement element(&layer, 0, &pointer);
    Feed feed;
    Sink sink;
    ConnectPins(element.GetInputPin(), feed.output);
    ConnectPins(sink.input, element.GetOutputPin());
    ASSERT_TRUE(element.Init(Context()));
    ASSERT_TRUE(element.Start(0.0));
    const auto frame = [&](double t) {
        double time = t;
        element.BeforeFrame(time);
        feed.output->SetTexture(input);
        element.ProcessElement();
        element.AfterFrame();
    };
    layer.SetTransparency(1.0F);
    layer.GetVariable(Layer::kFxParam2).SetValue(0.25F);

    // No effect: the picture passes.
    frame(0.5);
    EXPECT_EQ(slot.processor, nullptr);
    EXPECT_EQ(sink.input->GetTexture(), input);

    layer.GetVariable(Layer::kEffect).SetValue(1.0F / 1000.0F);
    frame(1.0);
    EXPECT_EQ(slot.effectName, L"A");
    EXPECT_DOUBLE_EQ(callsA.createdAt, 1.0);
    ASSERT_EQ(callsA.values.size(), 1U);
    // The effect parameters reach the processor in their order; just the second one was set.
    EXPECT_EQ(callsA.values[0], (std::vector<float>{0.0F, 0.25F, 0.0F, 0.0F}));
    EXPECT_EQ(callsA.afterFrames, 1);
    // Its own texture is null: the input passes.
    EXPECT_EQ(sink.input->GetTexture(), input);

    layer.GetVariable(Layer::kEffect).SetValue(2.0F / 1000.0F);
    frame(2.0);
    // A is released in the same frame that creates B, so the slot holds one processor at a time.
    EXPECT_EQ(callsA.released, 1);
    EXPECT_EQ(slot.effectName, L"B");
    EXPECT_DOUBLE_EQ(callsB.createdAt, 2.0);
    EXPECT_EQ(sink.input->GetTexture(), own);

    // Invisible and no full layer preview: skipped; a full preview shows it.
    layer.SetTransparency(0.0F);
    frame(3.0);
    EXPECT_TRUE(element.IsPassThrough());
    // values grows by one entry with each drawing, so an unchanged size proves that the processor
    // was not called.
    EXPECT_EQ(callsB.values.size(), 1U);
    EXPECT_EQ(sink.input->GetTexture(), input);
    Preferences::Record settings = Preferences::Instance()->GetSettings();
    // The record is copied, changed and written back whole. Style 2 is the full preview, which
    // needs the effect even while the layer is at transparency 0.
    settings.layerPreviewStyle = 2;
    Preferences::Instance()->SetSettings(settings);
    frame(4.0);
    EXPECT_FALSE(element.IsPassThrough());
    EXPECT_EQ(callsB.values.size(), 2U);

    // A drawing that throws is logged with the effect's name; the output
    // keeps what it carried and the next frame draws again.
    callsB.throwOnce = true;
    // Emptied first, so that a texture found here afterwards could have come just from the failing
    // frame.
    sink.input->SetTexture(nullptr);
    frame(5.0);
    EXPECT_EQ(sink.input->GetTexture(), nullptr);
    EXPECT_NE(LogText().find("Exception [drawing failed] for effect B"), std::string::npos) << LogText();
    frame(6.0);
    EXPECT_EQ(sink.input->GetTexture(), own);

    // Stop releases the processor and clears the name in the slot, although the layer still has
    // the effect selected.
    element.Stop();
    EXPECT_EQ(callsB.released, 1);
    EXPECT_EQ(slot.processor, nullptr);
    EXPECT_TRUE(slot.effectName.empty());
    sink.input->Disconnect();
    element.Uninit();
    // Locals are destroyed in reverse order, the slot before the layer, so the layer has to drop
    // its pointer to the slot first.
    layer.SetCellEffectSlot(nullptr);
    renderer_->EndFrame();
}

TEST_F(XevElementTest, TheSwitcherAndTheTeeOnlyRouteTextures)
{
    Build(1);
    renderer_->BeginFrame();
    GPU_OLD::Texture2D* own = red_.GetTexture(renderer_.get());
    GPU_OLD::Texture2D* below = picture_.GetTexture(renderer_.get());
    // The switcher asks HasSource through the pointer whenever it processes, so flipping visual is
    // enough to switch. A plain struct without a base class will do as the source.
    struct Source {
        bool visual = false;
        bool HasSource() const { return visual; }
    } source;
    XevSwitcher switcher(4);
    EXPECT_EQ(switcher.GetName(), "XevSwitcher 4");
    switcher.SetSourceElement(&source);
    Feed feedA;
    Feed feedB;
    Sink switched;
    ConnectPins(switcher.GetInputPinA(), feedA.output);
    ConnectPins(switcher.GetInputPinB(), feedB.output);
    ConnectPins(switched.input, switcher.GetOutputPin());
    feedA.output->SetTexture(own);
    feedB.output->SetTexture(below);
    switcher.ProcessElement();
    EXPECT_EQ(switched.input->GetTexture(), below);
    source.visual = true;
    switcher.ProcessElement();
    EXPECT_EQ(switched.input->GetTexture(), own);
    source.visual = false;
    feedB.output->SetTexture(nullptr);
    switcher.ProcessElement();
    // A null on B is handed on as it is; the texture still waiting on A does not stand in for it.
    EXPECT_EQ(switched.input->GetTexture(), nullptr);

    XevTee tee(4);
    EXPECT_EQ(tee.GetName(), "XevTee 4");
    Feed in;
    Sink outA;
    Sink outB;
    ConnectPins(tee.GetInputPin(), in.output);
    ConnectPins(outA.input, tee.GetOutputPinA());
    ConnectPins(outB.input, tee.GetOutputPinB());
    in.output->SetTexture(own);
    tee.ProcessElement();
    EXPECT_EQ(outA.input->GetTexture(), own);
    EXPECT_EQ(outB.input->GetTexture(), own);
    in.output->SetTexture(nullptr);
    tee.ProcessElement();
    // A null input clears both outputs, so no picture from an earlier frame stays on a pin.
    EXPECT_EQ(outA.input->GetTexture(), nullptr);
    EXPECT_EQ(outB.input->GetTexture(), nullptr);
    renderer_->EndFrame();
}

TEST_F(XevElementTest, AMasterEffectThatFailsToInitialiseLeavesThePicturesAlone)
{
    auto failing = std::make_unique<FakeEffect>(L"Contrast", std::vector<std::wstring>{L"Brightness", L"Contrast"});
    // Set before the move, which hands the effect over to the library.
    failing->failInitialize = true;
    EffectLibrary::GetInstance()->AddEffect(std::move(failing), L"Color");
    // The library drops the effect at the engine start, after the graph took it.
    Build(1);
    EXPECT_EQ(EffectLibrary::GetInstance()->GetEffectCount(), 0);
    auto* global = dynamic_cast<XevGlobalFXElement*>(graph_->GetElements()[1].get());
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetEffect(), nullptr);
    EXPECT_EQ(global->GetProcessor(), nullptr);
    MasterControl::Instance()->GetVariable(MasterControl::kBrightness)->SetValue(0.75F);
    EngineTest::Show(*Project::Instance()->GetLayer(0), kRed);
    // If the effect ran, brightness 0.75 would raise blue and green to 64.
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 255, 255}));
}

struct AspectCase {
    int slot;
    int mode;
    // The picture's columns and rows in the 64 x 32 output, ends excluded.
    int left;
    int right;
    int top;
    int bottom;
};

class XevAspectRatioTest : public GraphRenderTest {};

TEST_F(XevAspectRatioTest, ThePictureKeepsItsProportionsInTheFrameShapeWithTransparentBands)
{
    // Taken as 4:3, the 64 columns give a square picture 64 x 3/4 = 48 of them, centred from 8 to
    // 56; taken as 16:9, 64 x 9/16 = 36, from 14 to 50. The 1:4 picture in 4:3 gets 64 x 3/16 =
    // 12. The 4:1 picture is wider than the 2:1 output and loses height instead: 16 of 32 rows,
    // from 8 to 24.
    const AspectCase cases[] = {
        {kRed, 0, 0, 64, 0, 32},   // stretched over the output
        {kRed, 1, 16, 48, 0, 32},  // square in the output's 2:1
        {kRed, 2, 8, 56, 0, 32},   // as if 4:3
        {kRed, 3, 14, 50, 0, 32},  // as if 16:9
        {kRed, 4, 12, 52, 0, 32},  // as if 16:10
        {kWide, 1, 0, 64, 8, 24},  // 4:1 letterboxed
        {kTall, 2, 26, 38, 0, 32}, // 1:4 in 4:3
    };
    Build(1);
    Layer& layer = *Project::Instance()->GetLayer(0);
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << ", mode " << c.mode);
        EngineTest::Show(layer, c.slot);
        layer.GetVariable(Layer::kAspectRatio).SetValue(c.mode == 0 ? 0.0F : Band(c.mode));
        // Confirms that the band gave the intended mode, so a wrong picture below is down to the
        // drawing and not to the parameter.
        ASSERT_EQ(layer.GetAspectRatio(), c.mode);
        const ReadPicture picture = Frame();
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                const Colour expected = inside ? Colour{0, 0, 255, 255} : Colour{0, 0, 0, 0};
                // The increment runs on each mismatch, so all wrong pixels are counted while the
                // first three are printed.
                if (!(picture.At(x, y) == expected) && wrong++ < 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << picture.At(x, y);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(XevAspectRatioTest, TheLowestBandAndAMissingOutputPassThePictureOn)
{
    Build(1);
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, kRed);
    const auto& children = graph_->GetLayerElement(0)->GetChildren();
    auto* aspect = dynamic_cast<XevAspectRatioElement*>(children[2].get());
    ASSERT_NE(aspect, nullptr);
    Sink sink;
    // Adds a second reader to the output of an element inside the built graph. It is disconnected
    // at the end because the fixture's graph outlives this local sink.
    ConnectPins(sink.input, aspect->GetOutputPin());
    RunFrame();
    EXPECT_TRUE(aspect->IsPassThrough());
    GPU_OLD::Texture2D* source = red_.GetTexture(renderer_.get());
    EXPECT_EQ(sink.input->GetTexture(), source);

    layer.GetVariable(Layer::kAspectRatio).SetValue(Band(2));
    Frame();
    EXPECT_FALSE(aspect->IsPassThrough());
    ASSERT_NE(sink.input->GetTexture(), nullptr);
    EXPECT_TRUE(sink.input->GetTexture()->IsPooled());
    EXPECT_EQ(sink.input->GetTexture()->GetWidth(), kWidth);

    // Without an output record the element draws nothing.
    GraphOutputRecord* none = nullptr;
    // The element holds the address of none, so pointing none at the empty record further down
    // takes effect without a new element.
    XevAspectRatioElement lone(&layer, 5, &none);
    Feed feed;
    Sink out;
    ConnectPins(lone.GetInputPin(), feed.output);
    ConnectPins(out.input, lone.GetOutputPin());
    const EngineContext context{renderer_.get(), pool_.get(), service_.get(), 0};
    renderer_->BeginFrame();
    ASSERT_TRUE(lone.Init(context));
    double time = 0.0;
    lone.BeforeFrame(time);
    feed.output->SetTexture(source);
    lone.ProcessElement();
    EXPECT_EQ(out.input->GetTexture(), source);
    // An output of no area gives an empty picture, never a division by zero.
    GraphOutputRecord empty;
    empty.size = {0, 0};
    none = &empty;
    lone.ProcessElement();
    // A missing record passes the input on, as checked above, whereas a record without area gives
    // null.
    EXPECT_EQ(out.input->GetTexture(), nullptr);
    out.input->Disconnect();
    sink.input->Disconnect();
    renderer_->EndFrame();
}

TEST(XevAspectRatioFitTest, TheScaleShrinksOneAxisToTheFrame)
{
    EXPECT_FLOAT_EQ(XevAspectRatioElement::FrameRatio(1, 1920, 1080), 0.5625F);
    // Ratios are height over width, and for modes 2 and 3 the size passed in plays no part. The
    // 16:9 picture in a 4:3 frame keeps the full width and gets 0.5625 / 0.75 = 0.75 of the
    // height.
    const auto fit = XevAspectRatioElement::Fit(0.5625F, XevAspectRatioElement::FrameRatio(2, 1, 1));
    EXPECT_FLOAT_EQ(fit.x, 1.0F);
    EXPECT_FLOAT_EQ(fit.y, 0.75F);
    const float tall = 1920.0F / 1080.0F;
    const auto portrait = XevAspectRatioElement::Fit(tall, XevAspectRatioElement::FrameRatio(3, 1, 1));
    // This picture is taller than its frame, so the width shrinks instead, to 0.5625 / 1.778,
    // about 0.316.
    EXPECT_FLOAT_EQ(portrait.x, 0.5625F / tall);
    EXPECT_FLOAT_EQ(portrait.y, 1.0F);
    const auto same = XevAspectRatioElement::Fit(0.5625F, XevAspectRatioElement::FrameRatio(1, 1920, 1080));
    EXPECT_FLOAT_EQ(same.x, 1.0F);
    EXPECT_FLOAT_EQ(same.y, 1.0F);
}

} // namespace
