#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <tinyxml.h>

#include "Effects/Contrast/Contrast.h"
#include "Effects/Invert/Invert.h"
#include "Engine/Graph/XevPreviewElement.h"
#include "GraphRenderFixture.h"
#include "Model/CellEffectSlot.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/Preferences.h"

namespace {

using EngineTest::Colour;

// Library 1 of the fixture edition: preset 1 the contrast effect from the
// layer's FXPARAM1 and 2, preset 2 the invert effect.
bool LoadFoldPresets()
{
    TiXmlDocument document;
    document.Parse("<FIXTURE_EFFECT_LIBRARIES><FIXTURE_EFFECT_LIBRARY ID=\"1\" NAME=\"Fold\">"
                   "<PRESET ID=\"1\" NAME=\"Lifted\"><EFFECT NAME=\"Contrast\" />"
                   "<PARAMETER NAME=\"Brightness\" VALUE=\"LAYER:FXPARAM1\" />"
                   "<PARAMETER NAME=\"Contrast\" VALUE=\"LAYER:FXPARAM2\" /></PRESET>"
                   "<PRESET ID=\"2\" NAME=\"Negative\"><EFFECT NAME=\"Invert\" /></PRESET>"
                   "</FIXTURE_EFFECT_LIBRARY></FIXTURE_EFFECT_LIBRARIES>",
                   nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* libraries = document.FirstChildElement();
    return libraries != nullptr && FixtureEffectLibraryService::GetInstance()->Load(*libraries);
}

enum class Kind { kContrast, kInvert };

// Both editions' graphs with the per-pixel effects, at the GPU level of the
// parameter: at 2 a layer's effect is folded into its blend program when
// the blend reads the effect's picture pixel for pixel; a full layer
// preview shows the effect's own picture, so with it the effect draws its
// own pass. Level 0 has no blend programs and always draws the pass.
class XevPictureFoldTest : public GraphRenderTest, public testing::WithParamInterface<uint8_t> {
protected:
    XevPictureFoldTest() { level_ = GetParam(); }

    void SetUp() override
    {
        GraphRenderTest::SetUp();
        EffectLibrary& effects = *EffectLibrary::GetInstance();
        effects.AddEffect(std::make_unique<Contrast>(), L"Color");
        effects.AddEffect(std::make_unique<Invert>(), L"Color");
        ASSERT_TRUE(LoadFoldPresets());
        // Pictures of four colours, smoothed between them as they are scaled
        // up, some of which the contrast takes past white or black.
        below_.quarters = {{{20, 120, 240, 255}, {250, 10, 128, 255}, {0, 255, 60, 255}, {180, 90, 30, 255}}};
        above_.quarters = {{{200, 40, 90, 255}, {10, 230, 170, 255}, {128, 128, 255, 255}, {60, 0, 220, 255}}};
    }
    void TearDown() override
    {
        SetLayerPreviewStyle(0);
        GraphRenderTest::TearDown();
        delete FixtureEffectLibraryService::GetInstance();
    }

    static Layer& LayerAt(int index) { return *Project::Instance()->GetLayer(index); }
    static void SetLayerPreviewStyle(int32_t style)
    {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.layerPreviewStyle = style;
        Preferences::Instance()->SetSettings(record);
    }
    // The effect of the kind for the layer's edition; none when off.
    static void SelectEffect(Layer& layer, bool fixtureEdition, Kind kind, bool on)
    {
        const int number = on ? (kind == Kind::kContrast ? 1 : 2) : 0;
        if (fixtureEdition) {
            layer.GetVariable(Layer::kEffectLibrary).SetValue(1.0F / 255.0F);
            layer.GetVariable(Layer::kEffect).SetValue(static_cast<float>(number) / 255.0F);
        } else {
            layer.GetVariable(Layer::kEffect).SetValue(static_cast<float>(number) / 1000.0F);
        }
    }
};

// The largest difference of a colour channel between the two pictures.
int Difference(const ReadPicture& a, const ReadPicture& b)
{
    int most = 0;
    for (size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
        const Colour& p = a.pixels[i];
        const Colour& q = b.pixels[i];
        most = std::max({most, std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r), std::abs(p.a - q.a)});
    }
    return most;
}

struct FoldCase {
    const char* what;
    bool fixtureEdition;
    Kind kind;
    float copyMode; // of the top layer
    float transparency;
    float brightness;
    float contrast;
    // The top layer's red level: below 1 its masking tints the effect's
    // picture, which the blend then no longer reads unchanged.
    float red = 1.0F;
};

TEST_P(XevPictureFoldTest, AnEffectFoldedIntoTheBlendGivesThePixelsOfItsOwnPass)
{
    const FoldCase cases[] = {
        {"contrast over the layer below", true, Kind::kContrast, 0.0F, 1.0F, 0.6F, 0.4F},
        {"contrast, darker, faded", true, Kind::kContrast, 0.0F, 0.6F, 0.3F, 0.7F},
        {"contrast added", true, Kind::kContrast, 48.0F / 255.0F, 0.8F, 0.3F, 0.6F},
        {"contrast multiplied", true, Kind::kContrast, 112.0F / 255.0F, 1.0F, 0.7F, 0.5F},
        {"invert subtracted", true, Kind::kInvert, 80.0F / 255.0F, 0.7F, 0.0F, 0.0F},
        {"invert over the layer below", true, Kind::kInvert, 0.0F, 0.5F, 0.0F, 0.0F},
        {"simple mode: contrast", false, Kind::kContrast, 0.0F, 0.75F, 0.65F, 0.3F},
        {"simple mode: invert added", false, Kind::kInvert, 48.0F / 255.0F, 1.0F, 0.0F, 0.0F},
        {"contrast, tinted after", true, Kind::kContrast, 0.0F, 0.9F, 0.3F, 0.7F, 0.5F},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        Build(2, c.fixtureEdition);
        CellEffectSlot slots[2];
        for (int i = 0; i < 2; ++i) {
            Layer& layer = LayerAt(i);
            EngineTest::Show(layer, i == 0 ? kBelow : kAbove);
            if (!c.fixtureEdition) {
                layer.SetCellEffectSlot(&slots[i]);
            }
            SelectEffect(layer, c.fixtureEdition, c.kind, true);
            layer.GetVariable(Layer::kFxParam1).SetValue(c.brightness);
            layer.GetVariable(Layer::kFxParam2).SetValue(c.contrast);
        }
        LayerAt(1).GetVariable(Layer::kCopyMode).SetValue(c.copyMode);
        LayerAt(1).SetTransparency(c.transparency);
        LayerAt(1).GetVariable(Layer::kRed).SetValue(c.red);

        SetLayerPreviewStyle(XevPreviewElement::kStyleFull);
        const ReadPicture own = Frame();
        SetLayerPreviewStyle(0);
        const ReadPicture folded = Frame();
        ASSERT_EQ(own.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        ASSERT_EQ(folded.pixels.size(), own.pixels.size());
        // Where neighbouring texels differ widely, a channel may land a step
        // apart: the software renderer's fixed-function and programmed paths
        // filter with weights of their own, and the two-pass blend reads the
        // effect's picture at coordinates that agree with its pixel centres
        // only to the float's last bits.
        EXPECT_LE(Difference(own, folded), 1);
        // The effects show: without them the picture is another.
        for (int i = 0; i < 2; ++i) {
            SelectEffect(LayerAt(i), c.fixtureEdition, c.kind, false);
        }
        EXPECT_GT(Difference(own, Frame()), 40);
        for (int i = 0; i < 2; ++i) {
            LayerAt(i).SetCellEffectSlot(nullptr);
        }
        DropGraph();
    }
}

INSTANTIATE_TEST_SUITE_P(GpuLevels, XevPictureFoldTest, testing::Values(uint8_t{0}, uint8_t{2}),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                             return "Level" + std::to_string(info.param);
                         });

} // namespace
