#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "Effects/BuiltIn/BuiltInEffects.h"
#include "Effects/EffectLibrary.h"
#include "GraphRenderFixture.h"
#include "Model/CellEffectSlot.h"
#include "Model/Layer.h"
#include "System/WideText.h"
#include "ZelTest/PngImage.h"

namespace {

using EngineTest::Colour;

// The quarters of the layer's picture: top left, top right, bottom left,
// bottom right.
constexpr std::array<Colour, 4> kQuarters = {Colour{0, 0, 255, 255}, Colour{0, 255, 0, 255},
                                             Colour{255, 0, 0, 255}, Colour{200, 100, 50, 255}};

constexpr Colour kBlack{0, 0, 0, 255};

bool Near(const Colour& a, const Colour& b, int tolerance = 4)
{
    return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.r - b.r) <= tolerance;
}

// The media-server graph with the built-in effects registered as start-up
// registers them; a layer shows the quartered picture through the effect at
// a library position.
class XevBuiltInEffectTest : public GraphRenderTest {
protected:
    void SetUp() override
    {
        GraphRenderTest::SetUp();
        picture_.quarters = kQuarters;
        AddBuiltInEffects(*EffectLibrary::GetInstance());
    }

    // x from the left and y from the top, in pixels.
    static Colour Seen(const ReadPicture& picture, int x, int y) { return picture.At(x, picture.height - 1 - y); }
    // The quarter at a place, as the plain picture shows it.
    static Colour QuarterAt(int x, int y) { return kQuarters[(y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1)]; }

    // Pixels of a colour, in the rectangle from the top left.
    static int Count(const ReadPicture& picture, const Colour& colour, int width = kWidth, int height = kHeight)
    {
        int count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                count += Near(Seen(picture, x, y), colour, 2) ? 1 : 0;
            }
        }
        return count;
    }

    void Select(int position, const std::array<float, 4>& values)
    {
        Layer& layer = *Project::Instance()->GetLayer(0);
        layer.GetVariable(Layer::kEffect).SetValue(static_cast<float>(position + 1) / 1000.0F);
        const Layer::Parameter parameters[] = {Layer::kFxParam1, Layer::kFxParam2, Layer::kFxParam3,
                                               Layer::kFxParam4};
        for (size_t i = 0; i < values.size(); ++i) {
            layer.GetVariable(parameters[i]).SetValue(values[i]);
        }
    }

    // Frames 40 ms apart; the last one.
    ReadPicture Frames(int count)
    {
        ReadPicture picture;
        for (int i = 0; i < count; ++i) {
            clock_->milliseconds += 40;
            picture = Frame();
        }
        return picture;
    }
};

struct BuiltInCase {
    int position;
    const wchar_t* name;
    std::array<float, 4> values;
    int frames;
    std::function<void(const ReadPicture&)> check;
};

TEST_F(XevBuiltInEffectTest, EachBuiltInEffectSelectedByItsPositionChangesThePicture)
{
    using Self = XevBuiltInEffectTest;
    const BuiltInCase cases[] = {
        // Level 1 and full burn: the trail plus itself plus a quarter of the input.
        {0, L"Motion Blur", {1.0F, 1.0F, 0, 0}, 3,
         [](const ReadPicture& out) {
             EXPECT_TRUE(Near(Self::Seen(out, 60, 28), Colour{255, 225, 112, 255})) << Self::Seen(out, 60, 28);
         }},
        // Strips as windows over black.
        {2, L"Strips", {0.2F, 0.0F, 0, 0}, 1, [](const ReadPicture& out) { EXPECT_GT(Self::Count(out, kBlack), 0); }},
        // Two tiles across: the left one shows its right half at the edge.
        {5, L"Tiling", {0.24253563F, 0, 0, 0}, 1,
         [](const ReadPicture& out) {
             EXPECT_TRUE(Near(Self::Seen(out, 2, 12), kQuarters[1])) << Self::Seen(out, 2, 12);
             EXPECT_TRUE(Near(Self::Seen(out, 20, 12), kQuarters[0])) << Self::Seen(out, 20, 12);
         }},
        // RGB Cycle at rest on the hard table's red: green turns black.
        {3, L"RGB Cycle", {0.0F, 0.5F, 0, 0}, 1,
         [](const ReadPicture& out) {
             EXPECT_TRUE(Near(Self::Seen(out, 60, 4), kBlack)) << Self::Seen(out, 60, 4);
             EXPECT_TRUE(Near(Self::Seen(out, 4, 4), kQuarters[0])) << Self::Seen(out, 4, 4);
         }},
        // A hard flash to white on the first frame.
        {4, L"Stroboscope", {0.0F, 0.5F, 0.0F, 0}, 1,
         [](const ReadPicture& out) { EXPECT_EQ(Self::Count(out, Colour{255, 255, 255, 255}), kWidth * kHeight); }},
        // Full blur: the trail over the picture brightens it by 1.187.
        {6, L"Twirl Feedback", {1.0F, 0.5F, 0, 0}, 2,
         [](const ReadPicture& out) {
             EXPECT_TRUE(Near(Self::Seen(out, 40, 24), Colour{237, 119, 59, 255}, 6)) << Self::Seen(out, 40, 24);
         }},
        // Small tiles: the top left quarter is no longer red.
        {7, L"RotoZoom", {0.5F, 0.8F, 0, 0}, 3,
         [](const ReadPicture& out) {
             EXPECT_LT(Self::Count(out, kQuarters[0], kWidth / 2, kHeight / 2), kWidth * kHeight / 16);
         }},
        // Four still wedges: half a turn shows the same.
        {8, L"Kaleido", {0.0F, 0.0F, 0, 0}, 1,
         [](const ReadPicture& out) {
             EXPECT_TRUE(Near(Self::Seen(out, 10, 5), Self::Seen(out, 53, 26), 2)) << Self::Seen(out, 10, 5);
             EXPECT_TRUE(Near(Self::Seen(out, 5, 12), Self::Seen(out, 58, 19), 2)) << Self::Seen(out, 5, 12);
         }},
        // The middle band's tiles are one unit long from -2.
        {9, L"Split Scrolling", {0.5F, 0.0F, 0, 0}, 1,
         [](const ReadPicture& out) {
             EXPECT_TRUE(Near(Self::Seen(out, 25, 12), kQuarters[1])) << Self::Seen(out, 25, 12);
         }},
        // Fish Eye's ring at radius 0.85 samples the picture's centre.
        {12, L"Fish Eye", {1.0F, 0.6F, 0, 0}, 1,
         [](const ReadPicture& out) {
             EXPECT_FALSE(Near(Self::Seen(out, 61, 3), kQuarters[1], 20)) << Self::Seen(out, 61, 3);
         }},
        // Mirror at x 0 and y 1: mirrored both ways.
        {11, L"Mirror", {0.0F, 1.0F, 0, 0}, 1,
         [](const ReadPicture& out) {
             for (const auto& [x, y] : {std::pair{4, 4}, std::pair{60, 4}, std::pair{4, 28}, std::pair{60, 28}}) {
                 EXPECT_TRUE(Near(Self::Seen(out, x, y), Self::QuarterAt(kWidth - 1 - x, kHeight - 1 - y)))
                     << x << ", " << y << ": " << Self::Seen(out, x, y);
             }
         }},
        // Red moved half a unit right and blue left: the left edge is black.
        {10, L"Irisation", {1.0F, 0.0F, 0, 0}, 1,
         [](const ReadPicture& out) { EXPECT_TRUE(Near(Self::Seen(out, 2, 4), kBlack)) << Self::Seen(out, 2, 4); }},
        // Amplitude 1, a shake every frame: the seeded shake leaves a black rim.
        {13, L"EarthQuake", {1.0F, 1.0F, 0, 0}, 1,
         [](const ReadPicture& out) {
             EXPECT_GT(Self::Count(out, kBlack), 0);
         }},
        // Larsen at rotation 0: the fed-back half-size copy turns a quarter.
        {14, L"Larsen", {0.5F, 0.0F, 0, 0}, 3,
         [](const ReadPicture& out) {
             EXPECT_TRUE(Near(Self::Seen(out, 20, 10), kQuarters[1])) << Self::Seen(out, 20, 10);
             EXPECT_TRUE(Near(Self::Seen(out, 2, 2), kQuarters[0])) << Self::Seen(out, 2, 2);
         }},
        // A black page with the picture in its panels.
        {15, L"Comic", {0.0F, 0.2F, 0, 0}, 1,
         [](const ReadPicture& out) {
             EXPECT_TRUE(Near(Self::Seen(out, 0, 0), kBlack)) << Self::Seen(out, 0, 0);
             EXPECT_FALSE(Near(Self::Seen(out, 12, 8), kBlack)) << Self::Seen(out, 12, 8);
         }},
    };
    // A simple-mode layer whose cell selects the effect.
    Build(1, false);
    Layer& layer = *Project::Instance()->GetLayer(0);
    CellEffectSlot slot;
    layer.SetCellEffectSlot(&slot);
    EngineTest::Show(layer, kBlue);
    const ReadPicture plain = Frame();
    ASSERT_EQ(plain.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(Seen(plain, 4, 4), kQuarters[0]);
    EXPECT_EQ(Seen(plain, 60, 28), kQuarters[3]);
    for (const BuiltInCase& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        Effect* effect = EffectLibrary::GetInstance()->GetEffectAt(c.position);
        ASSERT_NE(effect, nullptr);
        EXPECT_STREQ(effect->GetName(), c.name);
        // EarthQuake's shake: a seed whose first offset is more than a pixel.
        std::srand(3);
        Select(c.position, c.values);
        const ReadPicture out = Frames(c.frames);
        ASSERT_EQ(out.pixels.size(), plain.pixels.size());
        c.check(out);
        Select(-1, {});
        EXPECT_EQ(Frame().pixels, plain.pixels);
    }
    layer.SetCellEffectSlot(nullptr);
}

} // namespace

namespace {

// Every built-in at its defaults after ten frames, beside the plain picture:
// with ZEL_DOCS_SCREENSHOTS set, the contact sheet of docs/.
TEST_F(XevBuiltInEffectTest, EveryBuiltInAtItsDefaultsMakesTheContactSheet)
{
    Build(1, false);
    Layer& layer = *Project::Instance()->GetLayer(0);
    CellEffectSlot slot;
    layer.SetCellEffectSlot(&slot);
    EngineTest::Show(layer, kBlue);
    const ReadPicture plain = Frame();
    constexpr int kColumns = 6;
    constexpr int kScale = 2;
    EffectLibrary& effects = *EffectLibrary::GetInstance();
    ASSERT_EQ(effects.GetEffectCount(), 17);
    wxImage sheet(kColumns * kWidth * kScale, 3 * kHeight * kScale);
    for (int position = 0; position <= effects.GetEffectCount(); ++position) {
        ReadPicture out = plain;
        if (position < effects.GetEffectCount()) {
            Effect* effect = effects.GetEffectAt(position);
            ASSERT_NE(effect, nullptr);
            SCOPED_TRACE(WideToUtf8(effect->GetName()));
            std::array<float, 4> defaults{};
            for (int i = 0; i < 4; ++i) {
                defaults[static_cast<size_t>(i)] = effect->GetParameterDefault(i);
            }
            std::srand(11);
            Select(position, defaults);
            out = Frames(10);
            Select(-1, {});
            Frame();
            // At rest or with a still picture these draw what they are given.
            const std::wstring name = effect->GetName();
            if (name != L"Motion Blur" && name != L"Contrast" && name != L"EarthQuake") {
                EXPECT_NE(out.pixels, plain.pixels);
            }
        }
        const int left = (position % kColumns) * kWidth;
        const int top = (position / kColumns) * kHeight;
        for (int y = 0; y < kHeight * kScale; ++y) {
            for (int x = 0; x < kWidth * kScale; ++x) {
                const Colour c = Seen(out, x / kScale, y / kScale);
                sheet.SetRGB(left * kScale + x, top * kScale + y, c.r, c.g, c.b);
            }
        }
    }
    layer.SetCellEffectSlot(nullptr);
    if (const char* folder = std::getenv("ZEL_DOCS_SCREENSHOTS")) {
        ZelTest::AddPngHandler();
        EXPECT_TRUE(sheet.SaveFile(wxString(folder) + "/builtin-effects.png", wxBITMAP_TYPE_PNG));
    }
}

} // namespace
