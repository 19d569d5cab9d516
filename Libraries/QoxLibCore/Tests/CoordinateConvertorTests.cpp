/*
 * Checks the conversions between editor, pixel and identity space, and the animated change of zoom
 * and pan. Tests set both dimensions first, since the view rectangle and the scales are derived
 * from them. The view shows content reaching from -1 to 1 on its shorter side plus a margin of 20
 * editor units per axis. A smooth change is then advanced by Trigger, whose result tells whether
 * that call moved anything.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Model/QoxCoordinateConvertor.h"

namespace {

QoxCoordinateConvertor Square()
{
    QoxCoordinateConvertor convertor;
    convertor.SetEditorSpaceDimensions({120.0f, 120.0f});
    convertor.SetPixelSpaceDimensions({100.0f, 100.0f});
    return convertor;
}

TEST(CoordinateConvertor, FitsTheContentWithAMargin)
{
    QoxCoordinateConvertor convertor = Square();
    const auto& view = convertor.GetViewRectangle();
    // 120 units less the margin of 20 leave 100 for the content, so the view reaches 120 / 100 =
    // 1.2.
    EXPECT_FLOAT_EQ(view.left, -1.2f);
    EXPECT_FLOAT_EQ(view.bottom, -1.2f);
    EXPECT_FLOAT_EQ(view.right, 1.2f);
    EXPECT_FLOAT_EQ(view.top, 1.2f);
    Zel::Vector2D<float> out;
    convertor.ConvertEditorToIdentitySpace(out, {60.0f, 60.0f});
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    convertor.ConvertEditorToIdentitySpace(out, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(out.x, -1.2f);
    // Editor y grows downwards and identity y upwards, so the top left corner lands on positive y.
    EXPECT_FLOAT_EQ(out.y, 1.2f);
    EXPECT_FLOAT_EQ(convertor.GetEditorToIdentityScale().x, 2.4f / 120.0f);
    // Pixels map onto -1 to 1 without a margin: 2 / 100 = 0.02.
    EXPECT_FLOAT_EQ(convertor.GetPixelToIdentityScale().y, 0.02f);

    convertor.ConvertPixelToIdentitySpace(out, {0.0f, 0.0f});
    EXPECT_EQ(out, (Zel::Vector2D<float>{-1.0f, 1.0f}));
    convertor.ConvertIdentityToPixelSpace(out, {1.0f, -1.0f});
    EXPECT_EQ(out, (Zel::Vector2D<float>{100.0f, 100.0f}));
}

TEST(CoordinateConvertor, WideWidgetShowsMoreHorizontally)
{
    QoxCoordinateConvertor convertor;
    convertor.SetEditorSpaceDimensions({220.0f, 120.0f});
    convertor.SetPixelSpaceDimensions({100.0f, 100.0f});
    const auto& view = convertor.GetViewRectangle();
    EXPECT_FLOAT_EQ(view.top, 1.2f);
    // The content is 200 by 100, so it reaches 2 across, and the margin adds 20 / 200: 2 * 1.1 =
    // 2.2.
    EXPECT_FLOAT_EQ(view.right, 2.0f * (1.0f + 20.0f / 200.0f));
}

TEST(CoordinateConvertor, SizesNeverZeroOrBelowTheMargin)
{
    QoxCoordinateConvertor convertor;
    convertor.SetEditorSpaceDimensions({0.0f, 0.0f});
    convertor.SetPixelSpaceDimensions({0.0f, 0.0f});
    EXPECT_EQ(convertor.GetEditorSpaceDimensions(), (Zel::Vector2D<float>{1.0f, 1.0f}));
    EXPECT_EQ(convertor.GetPixelSpaceDimensions(), (Zel::Vector2D<float>{1.0f, 1.0f}));
    // A widget smaller than its margin keeps a finite view with its sides in order.
    convertor.SetEditorSpaceDimensions({15.0f, 8.0f});
    // 15 - 20 and 8 - 20 are negative; used as content sizes they would swap the sides.
    const auto& view = convertor.GetViewRectangle();
    EXPECT_TRUE(std::isfinite(view.left) && std::isfinite(view.top));
    EXPECT_LT(view.left, view.right);
    EXPECT_LT(view.bottom, view.top);
}

TEST(CoordinateConvertor, SmoothChangeEasesOverAQuarterSecond)
{
    QoxCoordinateConvertor convertor = Square();
    QoxEditorSpaceSettings zoomed;
    zoomed.zoom = 0.5f;
    zoomed.panX = 1.0f;
    convertor.SetEditorSpaceSettings(zoomed, true);
    // The scales belong to the new view at once.
    EXPECT_FLOAT_EQ(convertor.GetEditorToIdentityScale().x, 1.2f / 120.0f);

    EXPECT_TRUE(convertor.Trigger(0.125f));
    // Remaining is a fraction of the duration: 0.125 of 0.25 seconds leaves 0.5. Progress eases
    // out as 1 - 0.5 * 0.5 = 0.75, so the zoom is already at 0.625.
    EXPECT_FLOAT_EQ(convertor.GetRemaining(), 0.5f);
    EXPECT_FLOAT_EQ(convertor.GetProgress(), 0.75f);
    EXPECT_FLOAT_EQ(convertor.GetEditorSpaceSettings().zoom, 1.0f - 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(convertor.GetEditorSpaceSettings().panX, 0.75f);
    EXPECT_FLOAT_EQ(convertor.GetEditorToIdentityScale().x, 1.2f / 120.0f);

    // The call that reaches the end still returns true; the one after it finds nothing to move.
    EXPECT_TRUE(convertor.Trigger(0.125f));
    EXPECT_TRUE(convertor.GetEditorSpaceSettings() == zoomed);
    // Pan 1 shifts the centre and zoom 0.5 halves 1.2 to 0.6, so the left side is at 0.4.
    EXPECT_FLOAT_EQ(convertor.GetViewRectangle().left, 1.0f - 0.6f);
    EXPECT_FALSE(convertor.Trigger(0.125f));

    // A plain change stops an animation where it stands.
    convertor.SetEditorSpaceSettings(QoxEditorSpaceSettings{}, true);
    convertor.SetEditorSpaceSettings(zoomed, false);
    EXPECT_FALSE(convertor.Trigger(0.1f));
    EXPECT_TRUE(convertor.GetEditorSpaceSettings() == zoomed);
}

} // namespace
