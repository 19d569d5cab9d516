/*
 * Pushes surface commands onto the undo history and checks the geometry or mask settings after the
 * push, after undo and after redo. A test creates surfaces, fills a command with records of them
 * and with the old and new values, and hands it to the undo service, which runs redo as part of
 * the push. A command must therefore be complete before it is pushed, apart from the few fields
 * the tests set afterwards for the later undo. Geometry is compared either as saved XML text,
 * which catches any stored difference, or by coordinates with a small tolerance.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "CommandModelFixture.h"
#include "GPU/DisplaySettings.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "UI/Commands/VirtScreenCommands.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

// Turns the geometry into its saved XML, so two states can be compared as whole strings without
// knowing the shape.
std::string Shape(const QoxVirtualScreen& side)
{
    tinyxml2::XMLPrinter printer;
    side.GetGeometry()->Save(printer);
    return printer.CStr();
}

// The caller must pass a side that holds a rotated rectangle; for another shape the cast gives
// null and there is nothing to refer to.
QoxGeometryRotRectangle& RotRectangle(QoxVirtualScreen& side)
{
    return *dynamic_cast<QoxGeometryRotRectangle*>(side.GetGeometry());
}

// The tolerance allows for float rounding in scaled and rotated values. It is far smaller than the
// distances the tests move things by.
void ExpectNear(Vec2 actual, Vec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

class SurfaceCommandTest : public CommandModelFixture {
protected:
    // Pushes the command as an editor does and checks that undo and redo
    // bring back the states around it.
    void PushUndoRedo(QoxCommand* command, const std::function<std::string()>& state)
    {
        // The state is read through the callback each time, so the helper works for any side of a
        // surface.
        const std::string before = state();
        QoxUndoService::Instance().Push(command);
        const std::string after = state();
        // Without this check a command that does nothing would pass, as all the states would be
        // equal.
        EXPECT_NE(after, before);
        Stack().undo();
        EXPECT_EQ(state(), before);
        Stack().redo();
        EXPECT_EQ(state(), after);
    }
};

TEST_F(SurfaceCommandTest, AMoveBelowTheThresholdChangesNothing)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    struct Case {
        float dx;
        bool moves;
    };
    // The values lie on both sides of the threshold: 0.0000005 is ignored and 0.000002 moves. The
    // negative case shows that the size of the offset counts, not its sign.
    for (const Case& c : {Case{0.0000005f, false}, Case{0.000002f, true}, Case{-0.25f, true}}) {
        SCOPED_TRACE(c.dx);
        // Read anew for each case, because the redo at the end of a case leaves the surface moved.
        const Vec2 start = RotRectangle(*surface).GetRectangle().centre;
        auto* move = new VirtScreenMoveCommand(manager, selection, ITEM_VS_OUTPUT);
        move->records.push_back(Output(*surface));
        move->toOffset = {c.dx, 0.0f};
        QoxUndoService::Instance().Push(move);
        const Vec2 moved = RotRectangle(*surface).GetRectangle().centre;
        // Compared exactly: below the threshold the centre must not change at all, not merely stay
        // near.
        EXPECT_EQ(moved.x != start.x, c.moves);
        Stack().undo();
        // The tolerance of 1e-7 is smaller than the smallest real move of 2e-6, so an undo that
        // did nothing would be noticed.
        EXPECT_NEAR(RotRectangle(*surface).GetRectangle().centre.x, start.x, 1e-7f);
        // Undo cleared the pointer: redo finds the surface by its ids.
        EXPECT_EQ(move->records[0].object, nullptr);
        Stack().redo();
        EXPECT_NEAR(RotRectangle(*surface).GetRectangle().centre.x, moved.x, 1e-7f);
    }
}

TEST_F(SurfaceCommandTest, ADragRunsTheMoveItselfAndTheHistoryHoldsTheWholeTotal)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    const Vec2 start = RotRectangle(*surface).GetRectangle().centre;
    auto* move = new VirtScreenMoveCommand(manager, selection, ITEM_VS_OUTPUT);
    move->records.push_back(Output(*surface));
    // Two mouse moves, each from the previous total to the new one.
    for (float total : {0.1f, 0.3f}) {
        // Each run moves by the difference between the two offsets: 0.1 first, then 0.3 - 0.1 =
        // 0.2, which makes 0.3 in all.
        move->fromOffset = move->toOffset;
        move->toOffset = {total, 0.0f};
        move->redo();
    }
    // The push runs the last increment once more, then from is cleared.
    move->fromOffset = move->toOffset;
    QoxUndoService::Instance().Push(move);
    // Cleared after the push, so that undo takes back 0.3 - 0 = 0.3, the whole drag and not just
    // its last step.
    move->fromOffset = {0.0f, 0.0f};
    ExpectNear(RotRectangle(*surface).GetRectangle().centre, {start.x + 0.3f, start.y});
    Stack().undo();
    ExpectNear(RotRectangle(*surface).GetRectangle().centre, start);
}

TEST_F(SurfaceCommandTest, AGeometricCorrectionMovesByItsIdsAndMovesBack)
{
    GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
    settings->width_ = 800;
    settings->height_ = 600;
    const Qoxuid outputId = group->CreateNewOutput("Out", settings, nullptr, 0, 0, nullptr);
    QoxOutput* output = group->GetOutput(outputId);
    ASSERT_NE(output, nullptr);
    ASSERT_FALSE(output->GetSpanElements().empty());
    const Qoxuid span = output->GetSpanElements()[0]->GetId();
    QoxGeometricCorrection* correction = group->GetGeometricCorrection(outputId, span);
    ASSERT_NE(correction, nullptr);
    // The record is filled by hand with ids alone: the group as parent, the output, and the
    // display as sub id. The command has to find the correction through them.
    ItemIDInfo record;
    record.id = outputId;
    record.parentId = group->GetId();
    record.subId = span;
    record.type = ITEM_GEOMETRIC_CORRECTION;
    auto* move = new VirtScreenMoveCommand(manager, selection, ITEM_GEOMETRIC_CORRECTION);
    move->records.push_back(record);
    // Both offsets are exact in binary, which helps the undo meet the strict text comparison
    // without rounding differences.
    move->toOffset = {0.125f, -0.25f};
    PushUndoRedo(move, [&] { return Shape(*correction); });
}

TEST_F(SurfaceCommandTest, ABoxResizeScalesFromTheBoxesLowerEdgesAndAZeroWidthKeepsTheXScale)
{
    QoxVirtualScreenOutput* left = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenOutput* right = AddSurface(VSGEOM_ROTRECTANGLE);
    struct Case {
        const char* name;
        Zel::Rectangle oldBox;
        Zel::Rectangle newBox;
        Zel::Rectangle expectedLeft;
        Zel::Rectangle expectedRight;
    };
    // Rectangles are given as centre and half size, so the first spans 0 to 1 on both axes and the
    // second 1 to 2; together they fill the old box of the first case.
    const Zel::Rectangle a{{0.5f, 0.5f}, {0.5f, 0.5f}};
    const Zel::Rectangle b{{1.5f, 1.5f}, {0.5f, 0.5f}};
    // In the first case the box grows from 0..2 to 0..4 in x, so x doubles: the centres 0.5 and
    // 1.5 become 1 and 3. In the second the left edge goes from 1 to 1 - 2 = -1, and the offsets
    // -0.5 and 0.5 give the centres -1.5 and -0.5 with the widths kept.
    const std::vector<Case> cases = {
        {"twice as wide", {{1.0f, 1.0f}, {1.0f, 1.0f}}, {{2.0f, 1.0f}, {2.0f, 1.0f}}, {{1.0f, 0.5f}, {1.0f, 0.5f}},
         {{3.0f, 1.5f}, {1.0f, 0.5f}}},
        // The x offsets from the old left edge are kept unscaled.
        {"from a box of no width", {{1.0f, 1.0f}, {0.0f, 1.0f}}, {{1.0f, 1.0f}, {2.0f, 1.0f}},
         {{-1.5f, 0.5f}, {0.5f, 0.5f}}, {{-0.5f, 1.5f}, {0.5f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both surfaces are put back first, because the case before ends with its resize in force.
        left->Resize(a, true);
        right->Resize(b, true);
        auto* resize = new VirtScreenResizeCommand(manager, selection, ITEM_VS_OUTPUT);
        resize->records = {Output(*left), Output(*right)};
        resize->oldBox = c.oldBox;
        resize->newBox = c.newBox;
        // In the order of the records, since a rectangle is matched to its surface by position.
        resize->startRectangles = {a, b};
        resize->StartResize();
        QoxUndoService::Instance().Push(resize);
        // The end rectangles are read from the surfaces, so they can be filled only after the push
        // has resized them.
        resize->endRectangles = {left->GetAABB(), right->GetAABB()};
        ExpectNear(left->GetAABB().centre, c.expectedLeft.centre);
        ExpectNear(left->GetAABB().half, c.expectedLeft.half);
        ExpectNear(right->GetAABB().centre, c.expectedRight.centre);
        ExpectNear(right->GetAABB().half, c.expectedRight.half);
        // Undo maps back onto the old box: a box of no width has no way back.
        if (c.oldBox.half.x == 0.0f)
            continue;
        Stack().undo();
        ExpectNear(left->GetAABB().centre, a.centre);
        ExpectNear(right->GetAABB().half, b.half);
        Stack().redo();
        ExpectNear(right->GetAABB().centre, c.expectedRight.centre);
    }
}

TEST_F(SurfaceCommandTest, WidthAndHeightChangeRotatedRectanglesOnly)
{
    QoxVirtualScreenOutput* rectangle = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenOutput* triangle = AddSurface(VSGEOM_TRIANGLE);
    const std::string triangleBefore = Shape(*triangle);
    // The command works with full sizes while the rectangle stores halves, hence the doubling here
    // and the halving in the checks: 0.5 by 0.25 becomes halves of 0.25 by 0.125.
    const Vec2 old = RotRectangle(*rectangle).GetRectangle().half * 2.0f;
    auto* size = new VirtScreenSetWidthHeightCommand(manager, selection, ITEM_VS_OUTPUT);
    // The triangle is in the records on purpose: it must be passed over without disturbing the
    // rectangle beside it.
    size->records = {Output(*rectangle), Output(*triangle)};
    size->SetSize(old, {0.5f, 0.25f});
    QoxUndoService::Instance().Push(size);
    ExpectNear(RotRectangle(*rectangle).GetRectangle().half, {0.25f, 0.125f});
    EXPECT_EQ(Shape(*triangle), triangleBefore);
    Stack().undo();
    ExpectNear(RotRectangle(*rectangle).GetRectangle().half, old * 0.5f);
    Stack().redo();
    ExpectNear(RotRectangle(*rectangle).GetRectangle().half, {0.25f, 0.125f});
}

TEST_F(SurfaceCommandTest, TriangleCornersAndRotatedRectanglesAreSetAndTakenBack)
{
    QoxVirtualScreenOutput* triangle = AddSurface(VSGEOM_TRIANGLE, VSGEOM_TRIANGLE);
    auto& corners = *dynamic_cast<QoxGeometryTriangle*>(triangle->GetSampling()->GetGeometry());
    auto* modify = new VirtScreenTriangleModCommand(manager, selection);
    // The record names the sampling side, so the triangle changed is the one `corners` refers to
    // and not the output side.
    modify->record = Sampling(*triangle);
    for (int i = 0; i < 3; ++i) {
        // The test supplies the old corners itself, because undo writes them back. The new corner
        // 2 gets x = 0.1 * 2 = 0.2.
        modify->oldCorners[i] = corners.GetCorner(i);
        modify->newCorners[i] = {0.1f * static_cast<float>(i), 0.5f, 0.0f};
    }
    PushUndoRedo(modify, [&] { return Shape(*triangle->GetSampling()); });
    EXPECT_FLOAT_EQ(corners.GetCorner(2).x, 0.2f);

    QoxVirtualScreenOutput* rectangle = AddSurface(VSGEOM_ROTRECTANGLE);
    auto* turn = new VirtScreenRotRectangleModCommand(manager, selection);
    turn->record = Output(*rectangle);
    // The old angle and rectangle are stored before the push for the same reason: they are what
    // undo returns to.
    turn->oldAngle = RotRectangle(*rectangle).GetAngle();
    turn->oldRectangle = RotRectangle(*rectangle).GetRectangle();
    turn->newAngle = 0.5f;
    turn->newRectangle = {{0.25f, 0.0f}, {0.5f, 0.75f}};
    PushUndoRedo(turn, [&] { return Shape(*rectangle); });
    EXPECT_FLOAT_EQ(RotRectangle(*rectangle).GetAngle(), 0.5f);

    // A command for the other shape changes nothing.
    auto* wrong = new VirtScreenRotRectangleModCommand(manager, selection);
    wrong->record = Output(*triangle);
    const std::string before = Shape(*triangle);
    QoxUndoService::Instance().Push(wrong);
    EXPECT_EQ(Shape(*triangle), before);
}

TEST_F(SurfaceCommandTest, WarpingTurnsBothRotatedRectangleSidesIntoGridsAndUndoTurnsThemBack)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    // Angle and rectangle are moved away from their initial values, so an undo that merely built a
    // new rectangle would not match the saved text.
    RotRectangle(*surface).SetAngle(0.25f);
    RotRectangle(*surface).SetRectangle({{0.1f, 0.2f}, {0.3f, 0.4f}});
    surface->Reconstruct(true);
    const std::string output = Shape(*surface);
    const std::string sampling = Shape(*surface->GetSampling());

    auto* warp = new VirtScreenModGeometryModifierCommand(manager, selection, Output(*surface), VSGEOM_GRID, false);
    // The constructor itself decides whether the sampling side goes along: it makes a child
    // command when that side is a rotated rectangle too. One push then changes both sides, and one
    // undo brings both back.
    ASSERT_NE(warp->child, nullptr);
    QoxUndoService::Instance().Push(warp);
    EXPECT_EQ(surface->GetGeometryType(), VSGEOM_GRID);
    EXPECT_EQ(surface->GetSampling()->GetGeometryType(), VSGEOM_GRID);
    const std::string grid = Shape(*surface);
    Stack().undo();
    EXPECT_EQ(surface->GetGeometryType(), VSGEOM_ROTRECTANGLE);
    EXPECT_EQ(surface->GetSampling()->GetGeometryType(), VSGEOM_ROTRECTANGLE);
    EXPECT_EQ(Shape(*surface), output);
    EXPECT_EQ(Shape(*surface->GetSampling()), sampling);
    // Each redo builds a fresh grid from the rectangle.
    Stack().redo();
    EXPECT_EQ(Shape(*surface), grid);

    // A sampling side of another shape stays as it is.
    QoxVirtualScreenOutput* mixed = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_TRIANGLE);
    auto* alone = new VirtScreenModGeometryModifierCommand(manager, selection, Output(*mixed), VSGEOM_GRID, false);
    // The sampling side is a triangle, so there is no child and the push changes the output side
    // alone.
    EXPECT_EQ(alone->child, nullptr);
    QoxUndoService::Instance().Push(alone);
    EXPECT_EQ(mixed->GetGeometryType(), VSGEOM_GRID);
    EXPECT_EQ(mixed->GetSampling()->GetGeometryType(), VSGEOM_TRIANGLE);
}

TEST_F(SurfaceCommandTest, UnwarpingAndUndoingBringsTheGridBackWithItsControlPoints)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_GRID, VSGEOM_ROTRECTANGLE);
    auto* grid = dynamic_cast<QoxGeometryGrid*>(surface->GetGeometry());
    grid->GetGrid().EvolveHorizontalControlPoints();
    // One control point is moved by (0.05, 0.1), so the grid differs from a newly built one. An
    // undo that made a fresh grid instead of restoring this one would fail the comparison.
    grid->GetGrid().GetCoreData().rows[0].points[1].position += Vec2{0.05f, 0.1f};
    surface->Reconstruct(true);
    const std::string before = Shape(*surface);
    auto* unwarp =
        new VirtScreenModGeometryModifierCommand(manager, selection, Output(*surface), VSGEOM_ROTRECTANGLE, false);
    // The sampling side is already a rotated rectangle and needs no change, so no child is made.
    EXPECT_EQ(unwarp->child, nullptr);
    QoxUndoService::Instance().Push(unwarp);
    EXPECT_EQ(surface->GetGeometryType(), VSGEOM_ROTRECTANGLE);
    Stack().undo();
    EXPECT_EQ(surface->GetGeometryType(), VSGEOM_GRID);
    EXPECT_EQ(Shape(*surface), before);
}

TEST_F(SurfaceCommandTest, AMaskCommandOfOneSelectorChangesThatSettingAndUndoRestoresEachSurfacesOwn)
{
    QoxMaskSourcePool pool;
    QoxVirtualScreenOutput* first = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenOutput* second = AddSurface(VSGEOM_ROTRECTANGLE);
    // The two surfaces start with opposite settings, so an undo that wrote one common value to
    // both would be noticed.
    first->SetMaskInverted(true);
    second->SetMaskInverted(false);
    second->SetMaskMode(VSMASKMODE_BLACK);
    auto* mask = new VirtScreenMaskCommand(manager, selection, pool);
    // With this selector the command applies the inverted setting alone. The other new settings
    // are filled in too, to show that they are left out.
    mask->selector = VirtScreenMaskCommand::kInverted;
    mask->newSettings.inverted = false;
    mask->newSettings.enabled = true;
    mask->newSettings.maskMode = VSMASKMODE_TRANSPARENT;
    mask->records = {Output(*first), Output(*second, false)};
    // Remembers the present settings of the recorded surfaces, so it must come after the records
    // are set and before the push overwrites those settings.
    mask->storeCurrentMaskingOptions();
    QoxUndoService::Instance().Push(mask);
    EXPECT_FALSE(first->IsMaskInverted());
    EXPECT_FALSE(second->IsMaskInverted());
    EXPECT_FALSE(first->IsMaskEnabled());
    EXPECT_EQ(second->GetMaskMode(), VSMASKMODE_BLACK);
    Stack().undo();
    EXPECT_TRUE(first->IsMaskInverted());
    EXPECT_FALSE(second->IsMaskInverted());
    Stack().redo();
    EXPECT_FALSE(first->IsMaskInverted());

    // All four settings; a sampling side is no mask target.
    auto* all = new VirtScreenMaskCommand(manager, selection, pool);
    all->newSettings.enabled = true;
    all->newSettings.maskMode = VSMASKMODE_TRANSPARENT;
    all->records = {Output(*second), Sampling(*first, false)};
    all->storeCurrentMaskingOptions();
    QoxUndoService::Instance().Push(all);
    EXPECT_TRUE(second->IsMaskEnabled());
    EXPECT_EQ(second->GetMaskMode(), VSMASKMODE_TRANSPARENT);
    // The record names the sampling side of the first surface, so its mask must stay off.
    EXPECT_FALSE(first->IsMaskEnabled());
    Stack().undo();
    EXPECT_FALSE(second->IsMaskEnabled());
    EXPECT_EQ(second->GetMaskMode(), VSMASKMODE_BLACK);
}

TEST_F(SurfaceCommandTest, RotatingTwoRectanglesTurnsTheirCentresAroundTheCommonCentre)
{
    QoxVirtualScreenOutput* a = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenOutput* b = AddSurface(VSGEOM_ROTRECTANGLE);
    for (QoxVirtualScreenOutput* s : {a, b})
        s->AspectRatioHasChanged({1.0f, 1.0f}, false);
    RotRectangle(*a).SetRectangle({{-0.5f, 0.0f}, {0.1f, 0.1f}});
    RotRectangle(*a).SetAngle(0.0f);
    RotRectangle(*b).SetRectangle({{0.5f, 0.0f}, {0.1f, 0.1f}});
    RotRectangle(*b).SetAngle(0.5f);
    a->Reconstruct(true);
    b->Reconstruct(true);
    // Built once and used for both commands; the surfaces are the same ones throughout.
    const std::map<Qoxuid, ItemIDInfo> surfaces = {{a->GetId(), Output(*a)}, {b->GetId(), Output(*b)}};
    // Both selected in the output editor, whose box turns with them.
    manager.GetOutputEditor()->SetCurrentOutputGroup(group->GetId());
    selection.GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{Output(*a), Output(*b)}, {});
    // The constructor works out the common centre, so the rectangles have to be in place by now.
    // Centres at -0.5 and 0.5 give (0, 0).
    auto* rotate = new VirtScreenRotateCommand(manager, selection, surfaces, ITEM_VS_OUTPUT);
    ExpectNear(rotate->rotationCentre, {0.0f, 0.0f});
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    rotate->rotationAngle = quarter;
    QoxUndoService::Instance().Push(rotate);
    // A quarter turn takes (x, y) to (-y, x): (-0.5, 0) goes to (0, -0.5) and (0.5, 0) to (0,
    // 0.5). The rectangles turn as well, so the angle is added to the one they had.
    ExpectNear(RotRectangle(*a).GetRectangle().centre, {0.0f, -0.5f});
    ExpectNear(RotRectangle(*b).GetRectangle().centre, {0.0f, 0.5f});
    EXPECT_NEAR(RotRectangle(*a).GetAngle(), quarter, 1e-5f);
    EXPECT_NEAR(RotRectangle(*b).GetAngle(), 0.5f + quarter, 1e-5f);
    EXPECT_NEAR(manager.GetOutputEditor()->GetSelectionAABB().angle, quarter, 1e-5f);
    Stack().undo();
    ExpectNear(RotRectangle(*a).GetRectangle().centre, {-0.5f, 0.0f});
    EXPECT_NEAR(RotRectangle(*b).GetAngle(), 0.5f, 1e-5f);

    // In screen proportions: y is divided by the aspect ratio for the turn.
    for (QoxVirtualScreenOutput* s : {a, b})
        s->AspectRatioHasChanged({2.0f, 1.0f}, false);
    // Traced for the first rectangle: 0.5 / 2 = 0.25 in screen proportions, the quarter turn makes
    // (-0.25, 0), and multiplying y by 2 again leaves 0. Without the division the result would be
    // x = -0.5.
    RotRectangle(*a).SetRectangle({{0.0f, 0.5f}, {0.1f, 0.1f}});
    RotRectangle(*b).SetRectangle({{0.0f, -0.5f}, {0.1f, 0.1f}});
    a->Reconstruct(true);
    b->Reconstruct(true);
    auto* screen = new VirtScreenRotateCommand(manager, selection, surfaces, ITEM_VS_OUTPUT);
    screen->rotationAngle = quarter;
    QoxUndoService::Instance().Push(screen);
    ExpectNear(RotRectangle(*a).GetRectangle().centre, {-0.25f, 0.0f});
    ExpectNear(RotRectangle(*b).GetRectangle().centre, {0.25f, 0.0f});
}

// A command that notes its runs.
class NotingCommand : public VirtScreenCommand {
public:
    NotingCommand(QoxOutputManager& manager, QoxSelectionController& selection, std::vector<std::string>& notes,
                  std::string name)
        : VirtScreenCommand(manager, selection)
        , notes_(notes)
        , name_(std::move(name))
    {
    }
    void redo() override { notes_.push_back("redo " + name_); }
    void undo() override { notes_.push_back("undo " + name_); }

private:
    // Held by reference, so the commands of a test write into one common list in the order they
    // run. The list has to exist whenever one of them runs.
    std::vector<std::string>& notes_;
    std::string name_;
};

TEST_F(SurfaceCommandTest, ACopyGeometryCompositeUndoesInTheOrderItRedid)
{
    std::vector<std::string> notes;
    std::vector<VirtScreenCommand*> list;
    for (const char* name : {"1", "2", "3"})
        list.push_back(new NotingCommand(manager, selection, notes, name));
    QoxUndoService::Instance().Push(new VirtScreenCopyCommands(manager, selection, list));
    Stack().undo();
    // The undo runs 1, 2, 3 and not backwards, so a command in the list must not depend on a later
    // one being undone first.
    EXPECT_EQ(notes, (std::vector<std::string>{"redo 1", "redo 2", "redo 3", "undo 1", "undo 2", "undo 3"}));
    // The whole composite is one entry in the history, so a single undo reaches all three
    // commands.
    EXPECT_EQ(Stack().count(), 1);
}

} // namespace
