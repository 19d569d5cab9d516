/*
 * Drives the editor's sampling boxes and checks them against the geometry model in both
 * directions. A test adds a surface to the fixture's group, sets its sampling shape directly,
 * picks it and compares the boxes with pixel positions worked out separately. Then it types values
 * and reads back the shape, the undo count and the boxes. Shapes are compared as rounded XML text,
 * so an undo can be checked on the whole geometry. The fixture starts with top-left display on, so
 * tests that expect a rectangle's centre in the coordinate boxes switch it off first.
 */
#include <cmath>
#include <cstdio>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "SurfaceInspectorFixture.h"
#include "UI/QoxSamplingInspectorController.h"

// The common part of the surface inspector, seen on its sampling half in
// the running editor: the boxes show the picked surface's sampling side in
// canvas pixels and every typed value is one undo step.

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The angle in (-180, 180].
float ToDegrees(float radians)
{
    // fmod keeps the sign of its first argument and leaves less than one full turn, so a single
    // correction below is enough. For example, 765 becomes 45 at once, while 270 stays 270 and is
    // then brought to -90.
    float degrees = std::fmod(radians * 180.0f / kPi, 360.0f);
    // The two bounds are treated differently on purpose: 180 stays as it is and -180 becomes 180,
    // so a half turn has one spelling.
    if (degrees > 180.0f)
        degrees -= 360.0f;
    else if (degrees <= -180.0f)
        degrees += 360.0f;
    return degrees;
}

class SurfaceInspector : public SurfaceInspectorFixture {
protected:
    static QoxSamplingInspectorController& Inspector() { return *Window().GetSamplingInspectorController(); }
    // isHidden reads each widget's own hidden flag, so the answer doesn't depend on whether the
    // windows around it are on screen.
    static bool ContentShown() { return !Form().samplingActions->isHidden() && !Form().samplingInspectorCoordinatesContent->isHidden(); }
};

// The saved shape with its numbers to five places: undoing a grid copy
// rebuilds its frame to within float noise.
std::string Shape(const QoxVirtualScreen& side)
{
    tinyxml2::XMLPrinter printer;
    side.GetGeometry()->Save(printer);
    const std::string text = printer.CStr();
    // Matches any decimal number, with optional sign, fraction and exponent. Digits inside element
    // or attribute names would match too, which does no harm because both compared texts are
    // rewritten the same way. Being static, the expression is compiled once.
    static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?)");
    std::string rounded;
    // Marks the end of the text already copied. Each round appends the untouched stretch up to the
    // next number, then the rounded number, and moves this past the match.
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) {
        rounded.append(last, text.cbegin() + it->position());
        char digits[32];
        const double value = std::stod(it->str());
        // A tiny negative such as -0.000001 would print as -0.00000 and differ from 0.00000 as
        // text, so anything that would round to zero is made a plain zero first.
        std::snprintf(digits, sizeof digits, "%.5f", std::fabs(value) < 5e-6 ? 0.0 : value);
        rounded += digits;
        last = text.cbegin() + it->position() + it->length();
    }
    // The markup after the last number still has to be added; with no number at all this copies
    // the whole text.
    rounded.append(last, text.cend());
    return rounded;
}

} // namespace

TEST_F(SurfaceInspector, OnePickedSurfaceIsShownAGroupBesideItKeepsItAndNothingPickedHidesIt)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    // With top-left display left on, the boxes would show the corner and the centre checks below
    // would fail.
    Form().actionDisplay_Top_Left_Coordinates->setChecked(false);
    Place(sampling, {0.25f, -0.5f}, {0.125f, 0.25f}, 0.0f);
    Pick(*surface);
    ASSERT_TRUE(Inspector().IsShowingSurface());
    EXPECT_TRUE(ContentShown());
    // x is (0.25 + 1) / 2 = 0.625 of the canvas width, and y is (1 + 0.5) / 2 = 0.75 of its
    // height, since identity y points up and pixel y down.
    const Vec2 centre = CanvasPixels({0.25f, -0.5f});
    EXPECT_NEAR(Form().samplingCentreXBox->value(), centre.x, 0.01);
    EXPECT_NEAR(Form().samplingCentreYBox->value(), centre.y, 0.01);
    // A width of 0.25 identity units is an eighth of the canvas.
    EXPECT_NEAR(Form().samplingWidthBox->value(), Canvas().x * 0.125f, 0.01);
    EXPECT_NEAR(Form().samplingHeightBox->value(), Canvas().y * 0.25f, 0.01);
    EXPECT_FALSE(Form().samplingInspectorContentSize->isHidden());
    EXPECT_FALSE(Form().keyStoneCheckBox->isHidden());
    EXPECT_FALSE(Form().keyStoneCheckBox->isChecked());

    // The group and the sampling side together: the surface stays shown.
    const ItemIDInfo mixed[] = {GroupItem(Group()), SamplingItem(sampling)};
    // Here the sampling side arrives in the first list, next to a group, and the second list is
    // empty.
    Selection().GraphicalEditorSelectionChanged(mixed, {});
    Process();
    EXPECT_TRUE(Inspector().IsShowingSurface());
    EXPECT_TRUE(ContentShown());

    PickNothing();
    EXPECT_FALSE(Inspector().IsShowingSurface());
    EXPECT_FALSE(ContentShown());
    // Hidden, the surface's changes no longer reach the boxes.
    const double shown = Form().samplingCentreXBox->value();
    // The new centre lies at a quarter of the canvas width instead of 0.625, so a box that still
    // followed the surface would visibly change.
    Place(sampling, {-0.5f, -0.5f}, {0.125f, 0.25f}, 0.0f);
    EXPECT_EQ(Form().samplingCentreXBox->value(), shown);
}

TEST_F(SurfaceInspector, ABoxIsRewrittenOnlyForADifferenceAboveOneHundredthAndAnglesShowBetweenMinusAndPlus180)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    Form().actionDisplay_Top_Left_Coordinates->setChecked(false);
    Place(sampling, {0.0f, 0.0f}, {0.25f, 0.25f}, 0.0f);
    Pick(*surface);
    // The user left 12.34 in the box; the model's own value is half a
    // hundredth away from it, then more than a hundredth.
    {
        // Without the blocker, setValue would announce a change and could count as a user's edit
        // of the surface. It ends with this block, before the model moves again.
        const QSignalBlocker quiet(Form().samplingCentreXBox);
        Form().samplingCentreXBox->setValue(12.34);
    }
    // Identity units per pixel: the canvas spans 2 units. Pixel p therefore lies at p * pixel - 1,
    // the inverse of CanvasPixels.
    const float pixel = 2.0f / Canvas().x;
    Place(sampling, {(12.345f * pixel) - 1.0f, 0.0f}, {0.25f, 0.25f}, 0.0f);
    EXPECT_DOUBLE_EQ(Form().samplingCentreXBox->value(), 12.34);
    // 12.36 is 0.02 away from the 12.34 still in the box, so this time it is rewritten.
    Place(sampling, {(12.36f * pixel) - 1.0f, 0.0f}, {0.25f, 0.25f}, 0.0f);
    EXPECT_NEAR(Form().samplingCentreXBox->value(), 12.36, 0.005);

    struct Case {
        float degrees;
        double shown;
    };
    for (const Case& c : {Case{270.0f, -90.0}, Case{-270.0f, 90.0}, Case{45.0f + 720.0f, 45.0}, Case{-45.0f, -45.0},
                          Case{180.0f, 180.0}}) {
        SCOPED_TRACE(c.degrees);
        Place(sampling, {0.0f, 0.0f}, {0.25f, 0.25f}, c.degrees * kPi / 180.0f);
        EXPECT_NEAR(Form().samplingRotationBox->value(), c.shown, 0.01);
    }
    // Showing a value never made an undo step.
    EXPECT_EQ(Undo().count(), 0);
}

TEST_F(SurfaceInspector, ATypedWidthOrHeightBecomesTheIdentityExtentOfItsPixelPointInOneUndoStep)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    Place(sampling, {0.1f, 0.2f}, {0.25f, 0.25f}, 0.0f);
    Pick(*surface);
    const std::string before = Shape(sampling);

    // Identity width x + 1 of the pixel point (w, 0) is 2 w / W.
    const float width = std::round(Canvas().x * 0.3f);
    Type(Form().samplingWidthBox, width);
    EXPECT_EQ(Undo().count(), 1);
    // The model keeps half extents, so 2 w / W is halved to w / W. On a canvas 1920 wide, 576
    // pixels give 0.3.
    EXPECT_NEAR(RotRectangle(sampling).GetRectangle().half.x, width / Canvas().x, 1e-4f);
    EXPECT_NEAR(RotRectangle(sampling).GetRectangle().half.y, 0.25f, 1e-6f);
    // The width grows about the centre even though top-left display is on: the left edge goes from
    // -0.15 to about -0.2 and the centre stays at 0.1.
    EXPECT_NEAR(RotRectangle(sampling).GetRectangle().centre.x, 0.1f, 1e-6f);
    EXPECT_NEAR(Form().samplingWidthBox->value(), width, 0.01);

    // Identity height 1 - y of the pixel point (0, h) is 2 h / H.
    const float height = std::round(Canvas().y * 0.2f);
    Type(Form().samplingHeightBox, height);
    EXPECT_EQ(Undo().count(), 2);
    EXPECT_NEAR(RotRectangle(sampling).GetRectangle().half.y, height / Canvas().y, 1e-4f);

    // A typed angle turns the rectangle about its centre.
    Type(Form().samplingRotationBox, -30.0);
    EXPECT_EQ(Undo().count(), 3);
    EXPECT_NEAR(RotRectangle(sampling).GetAngle(), -30.0f * kPi / 180.0f, 1e-5f);
    EXPECT_NEAR(RotRectangle(sampling).GetRectangle().centre.x, 0.1f, 1e-6f);

    // One undo for each typed value: rotation, height, then width.
    for (int i = 0; i < 3; ++i)
        Undo().undo();
    EXPECT_EQ(Shape(sampling), before);
}

TEST_F(SurfaceInspector, WithTopLeftDisplayTheCoordinateBoxesShowAndMoveTheTopLeftCorner)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    Place(sampling, {0.2f, 0.1f}, {0.3f, 0.2f}, 0.0f);
    Pick(*surface);
    // The top edge is centre plus half height because identity y points up. The corner (-0.1, 0.3)
    // falls at 0.45 of the canvas width and 0.35 of its height.
    const Vec2 topLeft = CanvasPixels({0.2f - 0.3f, 0.1f + 0.2f});
    EXPECT_NEAR(Form().samplingCentreXBox->value(), topLeft.x, 0.01);
    EXPECT_NEAR(Form().samplingCentreYBox->value(), topLeft.y, 0.01);

    // The typed x is where the top-left corner goes; the size stays.
    const float x = std::round(topLeft.x) + 40.0f;
    Type(Form().samplingCentreXBox, x);
    EXPECT_EQ(Undo().count(), 1);
    const Zel::Rectangle moved = RotRectangle(sampling).GetRectangle();
    // Only x is read from this conversion, so the 0 passed for y has no effect.
    EXPECT_NEAR(CanvasPixels({moved.centre.x - moved.half.x, 0.0f}).x, x, 0.05f);
    EXPECT_NEAR(moved.half.x, 0.3f, 1e-5f);
    EXPECT_NEAR(moved.centre.y, 0.1f, 1e-5f);
    EXPECT_NEAR(Form().samplingCentreXBox->value(), x, 0.05);

    // The menu's switch shows the centre again, in both boxes.
    Form().actionDisplay_Top_Left_Coordinates->setChecked(false);
    Process();
    EXPECT_FALSE(Inspector().IsDisplayingTopLeft());
    // Read from the model after the typed move, so the expected centre includes the shift of about
    // 40 pixels.
    const Vec2 centre = CanvasPixels(RotRectangle(sampling).GetRectangle().centre);
    EXPECT_NEAR(Form().samplingCentreXBox->value(), centre.x, 0.05);
    EXPECT_NEAR(Form().samplingCentreYBox->value(), centre.y, 0.05);
    // Switching the display changes what the boxes show, not the surface, so the typed x remains
    // the only step.
    EXPECT_EQ(Undo().count(), 1);
}

TEST_F(SurfaceInspector, ATurnedRectanglesTopLeftIsItsTurnedCorner)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    // A quarter turn with unequal half sizes takes the corner well away from the unturned (-0.3,
    // 0.2), so boxes that ignored the angle would fail.
    Place(sampling, {0.0f, 0.0f}, {0.3f, 0.2f}, kPi / 2.0f);
    Pick(*surface);
    // The model's own corner box of that corner, drawn by the editor.
    const Vec2 corner = CanvasPixels(sampling.GetGeometry()->GetCornerBox(6));
    EXPECT_NEAR(Form().samplingCentreXBox->value(), corner.x, 0.05);
    EXPECT_NEAR(Form().samplingCentreYBox->value(), corner.y, 0.05);
}

TEST_F(SurfaceInspector, AWidthOrRotationTypedForATriangleDoesNothing)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_TRIANGLE, VSGEOM_TRIANGLE);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    Pick(*surface);
    ASSERT_TRUE(Inspector().IsShowingSurface());
    EXPECT_TRUE(Form().samplingInspectorContentSize->isHidden());
    EXPECT_TRUE(Form().samplingInspectorContentRotation->isHidden());
    EXPECT_TRUE(Form().keyStoneCheckBox->isHidden());
    // The centre boxes show the mean of the three corners.
    Vec2 mean{0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        mean = mean + Vec2{Triangle(sampling).GetCorner(i).x, Triangle(sampling).GetCorner(i).y} * (1.0f / 3.0f);
    // Top-left display is on here too, yet a triangle's coordinate boxes show its centre.
    EXPECT_NEAR(Form().samplingCentreXBox->value(), CanvasPixels(mean).x, 0.01);

    const std::string before = Shape(sampling);
    // These boxes are hidden and can't take keyboard focus, so the values are set directly, which
    // still signals a change.
    Form().samplingWidthBox->setValue(Form().samplingWidthBox->value() + 50.0);
    Form().samplingHeightBox->setValue(Form().samplingHeightBox->value() + 50.0);
    Form().samplingRotationBox->setValue(Form().samplingRotationBox->value() + 30.0);
    Process();
    EXPECT_EQ(Undo().count(), 0);
    EXPECT_EQ(Shape(sampling), before);

    // Its centre moves it whole.
    Type(Form().samplingCentreYBox, std::round(CanvasPixels(mean).y) + 20.0);
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_NE(Shape(sampling), before);
}

TEST_F(SurfaceInspector, CopyingTheGeometryOfThreeSurfacesIsOneUndoStepAndDifferentShapesCopyNothing)
{
    struct Case {
        const char* name;
        EVIRTSCREENTGEOMTYPE output;
        EVIRTSCREENTGEOMTYPE sampling;
        bool copies;
    };
    for (const Case& c : {Case{"rectangles", VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true},
                          Case{"triangles", VSGEOM_TRIANGLE, VSGEOM_TRIANGLE, true},
                          Case{"grids", VSGEOM_GRID, VSGEOM_GRID, true},
                          Case{"triangle onto rectangle", VSGEOM_TRIANGLE, VSGEOM_ROTRECTANGLE, false}}) {
        SCOPED_TRACE(c.name);
        // Each case counts from zero, whatever steps the previous one left.
        QoxUndoService::Instance().ClearStack();
        std::vector<QoxVirtualScreenOutput*> surfaces;
        std::vector<std::string> before;
        for (int i = 0; i < 3; ++i) {
            surfaces.push_back(AddSurface(c.output, c.sampling));
            // Each surface gets its own offset, 0.05, 0.10 and 0.15, and none gets zero, so every
            // copy has a difference to carry over and a mixed-up pair would show.
            surfaces.back()->Move({0.05f * static_cast<float>(i + 1), -0.1f}, true);
            before.push_back(Shape(*surfaces.back()->GetSampling()));
        }
        std::vector<ItemIDInfo> items;
        for (QoxVirtualScreenOutput* surface : surfaces)
            items.push_back(SurfaceItem(*surface));
        // Only the output sides are picked; the copy has to find each surface's sampling side
        // itself.
        Selection().GraphicalEditorSelectionChanged(items, {});
        Process();
        Form().samplingCopyFrom->click();
        Process();
        EXPECT_EQ(Undo().count(), c.copies ? 1 : 0);
        for (size_t i = 0; i < surfaces.size(); ++i) {
            if (c.copies)
                EXPECT_NE(Shape(*surfaces[i]->GetSampling()), before[i]);
            else
                EXPECT_EQ(Shape(*surfaces[i]->GetSampling()), before[i]);
        }
        if (!c.copies)
            continue;
        // A single undo must bring back all three sampling sides, each to its own earlier shape.
        Undo().undo();
        Process();
        for (size_t i = 0; i < surfaces.size(); ++i)
            EXPECT_EQ(Shape(*surfaces[i]->GetSampling()), before[i]);
        PickNothing();
    }
}

TEST_F(SurfaceInspector, AGridTakesATypedWidthAndRotationAsItsFrameEachInOneUndoStep)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_GRID, VSGEOM_GRID);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    Pick(*surface);
    ASSERT_FALSE(Form().samplingInspectorContentSize->isHidden());
    // Held by value, so the edits below don't change the reference it gives.
    const Zel::Rectangle before = Grid(sampling).GetBox();
    // The full width is 2 * half.x identity units at W / 2 pixels each, which comes to half.x * W.
    EXPECT_NEAR(Form().samplingWidthBox->value(), before.half.x * Canvas().x, 0.01);

    const float width = std::round(Canvas().x * 0.4f);
    Type(Form().samplingWidthBox, width);
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_NEAR(Grid(sampling).GetBox().half.x, width / Canvas().x, 1e-4f);
    EXPECT_NEAR(Grid(sampling).GetBox().half.y, before.half.y, 1e-5f);

    Type(Form().samplingRotationBox, 270.0);
    EXPECT_EQ(Undo().count(), 2);
    EXPECT_NEAR(Form().samplingRotationBox->value(), -90.0, 0.01);
    // The stored angle is normalised before comparing, so the check holds whether the grid keeps
    // 270 or -90 degrees.
    EXPECT_NEAR(ToDegrees(Grid(sampling).GetAngle()), -90.0f, 0.01f);

    // The first undo takes back the rotation, the second the width.
    Undo().undo();
    Undo().undo();
    Process();
    EXPECT_NEAR(Grid(sampling).GetBox().half.x, before.half.x, 1e-5f);
    EXPECT_NEAR(Form().samplingWidthBox->value(), before.half.x * Canvas().x, 0.01);
}
