#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Effects/EffectLibrary.h"
#include "Effects/ShaderFXLoader/ShaderFXLoader.h"
#include "GraphRenderFixture.h"
#include "Model/CellEffectSlot.h"
#include "Model/Layer.h"
#include "System/WideText.h"
#include "ZelTest/TempDir.h"

namespace {

using EngineTest::Colour;

// The media-server graph with the program's shipped shader effects loaded as
// start-up loads them, on llvmpipe's level.
class XevShaderEffectTest : public GraphRenderTest {
protected:
    XevShaderEffectTest() { level_ = 3; }

    void SetUp() override
    {
        GraphRenderTest::SetUp();
        std::filesystem::create_directories(user_.path() / "FXFiles");
        Path::SetAlias(L"userres", user_.path().wstring());
        Path::SetAlias(L"fx", Utf8ToWide(std::string(ZEL_PRAVION_RESOURCES_DIR) + "/FXFiles"));
        ShaderFXLoader::GetInstance()->LoadEffects(EffectLibrary::GetInstance());
    }

    void TearDown() override
    {
        ShaderFXLoader::GetInstance()->Unload();
        GraphRenderTest::TearDown();
    }

    static void Select(Layer& layer, const wchar_t* name)
    {
        int32_t position = -1;
        ASSERT_NE(EffectLibrary::GetInstance()->FindEffect(name, &position), nullptr) << WideToUtf8(name);
        layer.GetVariable(Layer::kEffect).SetValue(static_cast<float>(position + 1) / 1000.0F);
    }

    ZelTest::TempDir user_;
};

TEST_F(XevShaderEffectTest, ALayerShowsItsShaderEffectsPixelsInTheMainOutput)
{
    // A simple-mode layer whose cell selects the effect.
    Build(1, false);
    Layer& layer = *Project::Instance()->GetLayer(0);
    CellEffectSlot slot;
    layer.SetCellEffectSlot(&slot);
    EngineTest::Show(layer, kRed);
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 255, 255}));

    // "Channel Swap" at full amount turns red into blue.
    Select(layer, L"Channel Swap");
    layer.GetVariable(Layer::kFxParam1).SetValue(1.0F);
    EXPECT_EQ(RunFrame(), (Colour{255, 0, 0, 255}));
    // At no amount the picture passes as it is.
    layer.GetVariable(Layer::kFxParam1).SetValue(0.0F);
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 255, 255}));
    EXPECT_EQ(slot.effectName, L"Channel Swap");
    layer.SetCellEffectSlot(nullptr);
}

} // namespace
