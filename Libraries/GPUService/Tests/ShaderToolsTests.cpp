/*
 * Checks the text of the generated pixel shader prelude, the string and resource helpers, and the
 * placement of overlay rectangles. The prelude and string tests work on plain values, and the
 * resource test installs and removes the services it reads through. The overlay test needs the
 * offscreen renderer, because it judges the result by the pixels drawn.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "GPUTestSupport.h"
#include "Renderer/Overlay.h"
#include "Renderer/ShaderPrelude.h"
#include "Service/LittleTools.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;

// The 80 defines are ten for each of the units 0 to 7. The eight groups are lookups in 1D, 2D and
// 3D, samplers in 1D, 2D and 3D, and scaling up and down; the 2D groups hold two lines per unit,
// NPOT and POT. With one "// " line per group that makes 88 lines.
TEST(ShaderPreludeTest, EightGroupsOfTenLinesPerUnit)
{
    const std::string prelude = GPU_OLD::BuildPixelShaderPrelude();
    EXPECT_EQ(ZelTest::CountOccurrences(prelude, "// \n"), 8);
    EXPECT_EQ(ZelTest::CountOccurrences(prelude, "#define "), 80);
    EXPECT_EQ(ZelTest::CountOccurrences(prelude, "\n"), 88);
    // Searching backwards from position 0 can match at the start alone, so this is a starts-with
    // check.
    EXPECT_EQ(prelude.rfind("// \n#define TEX_0_1D(texel) tex1D(texture_0,texel) \n#define TEX_1_1D", 0), 0u);
    // Several fragments run across line ends, which pins the order of lines and groups as well as
    // their wording, down to the space before each newline.
    for (const char* line : {
             "#define TEX_7_2D_NPOT(texel) texRECT(texture_7,(texel)) \n#define TEX_7_2D_POT(texel) "
             "tex2D(texture_7,texel) \n// \n#define TEX_0_3D(texel) tex3D(texture_0,texel) \n",
             "#define SAMPLER_3_2D_NPOT uniform float2 MAX_TEX_COORDS_3, uniform samplerRECT texture_3 \n"
             "#define SAMPLER_3_2D_POT uniform float2 MAX_TEX_COORDS_3, uniform sampler2D texture_3 \n",
             "#define SAMPLER_7_1D uniform sampler1D texture_7 \n// \n#define SAMPLER_0_2D_NPOT",
             "#define SAMPLER_5_3D uniform sampler3D texture_5 \n",
             "#define TEXEL_SCALE_UP_2(x) x*MAX_TEX_COORDS_2 \n",
         }) {
        EXPECT_NE(prelude.find(line), std::string::npos) << line;
    }
    const std::string end = "#define TEXEL_SCALE_DOWN_7(x) x/MAX_TEX_COORDS_7 \n";
    EXPECT_EQ(prelude.substr(prelude.size() - end.size()), end);
    EXPECT_STREQ(GPU_OLD::kDefaultPixelProfile, L"CG_PROFILE_ARBFP1");
}

TEST(LittleToolsTest, SplitTrimAndContainsFollowTheirRules)
{
    struct Case {
        std::wstring text;
        std::vector<std::wstring> pieces;
    };
    // An empty piece between separators is kept, but one after the last separator is dropped. So
    // "a,b," gives two pieces, "," gives a single empty one and "" gives none.
    for (const Case& c : {Case{L"a,b,,c", {L"a", L"b", L"", L"c"}}, Case{L"a,b,", {L"a", L"b"}},
                          Case{L"", {}}, Case{L",", {L""}}, Case{L"abc", {L"abc"}}}) {
        EXPECT_EQ(LittleTools::Split(c.text, L','), c.pieces);
    }
    EXPECT_EQ(LittleTools::Trim(L"  a b  ", L' '), L"a b");
    EXPECT_EQ(LittleTools::Trim(L"----", L'-'), L"");
    EXPECT_EQ(LittleTools::Trim(L"x", L' '), L"x");
    // The text looked for comes first and the text searched second; an empty one is found in
    // anything.
    EXPECT_TRUE(LittleTools::Contains(L"", L"abc"));
    EXPECT_TRUE(LittleTools::Contains(L"GL_ARB_texture_rectangle", L"GL_ARB_multitexture GL_ARB_texture_rectangle"));
    EXPECT_FALSE(LittleTools::Contains(L"abcd", L"abc"));
    EXPECT_FALSE(LittleTools::Contains(L"x", L""));
}

TEST(LittleToolsTest, ResourcesAreReadAsWideText)
{
    ZelTest::TempDir dir;
    const auto file = dir.path() / "shader.psh";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read. The bytes C3 A9 are UTF-8 for U+00E9, which shows that the text is
    // decoded and not widened byte by byte.
    std::ofstream(file) << "float4 main() : COLOR { return 1; } // \xC3\xA9";
    SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
    ZelResourcesService::Create();
    EXPECT_EQ(LittleTools::Instance()->ReadResourceText(Path(file.wstring())),
              L"float4 main() : COLOR { return 1; } // \u00E9");
    // A missing file reads as empty text, so the caller can't tell it from an empty file.
    EXPECT_EQ(LittleTools::Instance()->ReadResourceText(Path((dir.path() / "missing").wstring())), L"");
    // Taken down in the reverse order of setup, then the singleton registry is emptied so that
    // later tests don't inherit these services.
    ZelResourcesService::Release();
    SysFileSystem::Release();
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

class OverlayTest : public GPUTest::OffscreenRendererTest {};

TEST_F(OverlayTest, RectanglesAreDrawnWhereTheyArePlacedInOrder)
{
    std::unique_ptr<Overlay> overlay = OverlayService::CreateOverlay(renderer_.get());
    overlay->AddRect({0.0F, 0.0F}, {1.0F, 1.0F}, {1.0F, 0.0F, 0.0F, 1.0F});
    // The upper right quarter of the upper right quarter, from the bottom left.
    overlay->AddRect({0.5F, 0.5F}, {0.25F, 0.25F}, {0.0F, 1.0F, 0.0F, 1.0F});
    ASSERT_EQ(overlay->GetItems().size(), 2u);
    // Corners and sizes are given as fractions of the target, but the centre is kept in a -1 to 1
    // range: 0.5 + 0.25 / 2 = 0.625, and 0.625 * 2 - 1 = 0.25.
    EXPECT_FLOAT_EQ(overlay->GetItems()[1]->GetCentre().x, 0.25F);
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    renderer_->SetViewport({0, 0}, {kWidth, kHeight});
    renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
    overlay->Draw(*renderer_);
    const std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
    renderer_->EndRender();
    renderer_->EndFrame();
    // Here the row counts from the bottom, as the overlay's own coordinates do, so no flip is
    // needed.
    auto at = [&](int x, int row) { return pixels[static_cast<size_t>(row * kWidth + x)]; };
    const Bgra red{0, 0, 255, 255};
    const Bgra green{0, 255, 0, 255};
    EXPECT_EQ(at(0, 0), red);
    EXPECT_EQ(at(kWidth - 1, kHeight - 1), red);
    // Green covers 0.5 up to 0.75 of each axis, that is pixels kWidth / 2 to kWidth * 3 / 4 - 1.
    // The checks sit on both sides of these edges, and green over red shows that later rectangles
    // are drawn on top.
    EXPECT_EQ(at(kWidth / 2, kHeight / 2), green);
    EXPECT_EQ(at(kWidth * 3 / 4 - 1, kHeight * 3 / 4 - 1), green);
    EXPECT_EQ(at(kWidth * 3 / 4, kHeight * 3 / 4), red);
    EXPECT_EQ(at(kWidth / 2 - 1, kHeight / 2), red);
    overlay->Clear();
    EXPECT_TRUE(overlay->GetItems().empty());
}

} // namespace
