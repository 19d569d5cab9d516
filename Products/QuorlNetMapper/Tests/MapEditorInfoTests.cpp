// The map editor's view state: zoom steps and presets, and the grid flag in
// the settings.
#include <gtest/gtest.h>

#include <QSettings>

#include "Editor/MapEditorInfo.h"
#include "ZelTest/TempDir.h"

namespace {

// The factor starts at 1 and a step multiplies or divides it by 1.15 held as a float: in gives
// 1.1499..., out returns to 1, out again gives its reciprocal.
TEST(MapEditorInfoTest, ZoomStepsAndPresets)
{
    MapEditorInfo info;
    EXPECT_DOUBLE_EQ(info.ZoomIn(), 1.149999976158142);
    EXPECT_DOUBLE_EQ(info.ZoomOut(), 1.0);
    EXPECT_DOUBLE_EQ(info.ZoomOut(), 1.0 / 1.149999976158142);
    EXPECT_DOUBLE_EQ(info.SetZoomFactor(3.0), 3.0);
    struct Case {
        int index;
        double preset;
    };
    // Float presets are widened here too, as 0.66F differs from the double 0.66 by more than the
    // comparison allows. The indexes 25 and -1 fall back to 1.
    const std::vector<Case> cases = {{0, 32}, {11, 1}, {12, static_cast<double>(0.66F)}, {13, 0.5}, {15, 0.25},
                                     {24, static_cast<double>(0.01F)}, {25, 1.0}, {-1, 1.0}};
    for (const Case& test : cases) {
        EXPECT_DOUBLE_EQ(info.GetZoomFactorItem(test.index), test.preset) << test.index;
    }
}

TEST(MapEditorInfoTest, TheGridFlagIsKeptInTheSettings)
{
    ZelTest::TempDir dir;
    QSettings settings(QString::fromStdString((dir.path() / "editor.ini").string()), QSettings::IniFormat);
    MapEditorInfo info;
    info.ReadSettings(&settings);
    EXPECT_TRUE(info.showGrid_) << "shown by default";
    info.showGrid_ = false;
    info.WriteSettings(&settings);
    // A fresh object starts with the grid shown, so false can come just from the settings.
    MapEditorInfo again;
    again.ReadSettings(&settings);
    EXPECT_FALSE(again.showGrid_);
}

} // namespace
