/*
 * Drives the undoable commands that edit grid surfaces and checks what they do to the output side
 * and to its sampling side. A test creates a command, fills in its inputs and hands it to the undo
 * service, whose Push() also carries it out; Stack() then undoes and redoes it. A command may
 * carry a partner that makes the same change on the other side. Whole geometries are compared
 * through their saved text, single points through the grid's core data.
 */
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "CommandModelFixture.h"
#include "Framework/T_CallbackObserver.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"

namespace {

using Vec2 = Zel::Vector2D<float>;
using Code = VirtScreenGridModCommand::EVSGRIDCOMMAND;

// Turns a side's geometry into the text it would be saved as, so that two states can be compared
// in one go. Only what Save() writes takes part in the comparison. The text belongs to the
// printer, so it is copied into the returned string before the printer goes.
std::string Shape(const QoxVirtualScreen& side)
{
    tinyxml2::XMLPrinter printer;
    side.GetGeometry()->Save(printer);
    return printer.CStr();
}

// To be called only while the side's geometry is a grid, since the cast yields null for any other
// kind. The reference leads into the live grid, so writing through it changes the surface.
SWGridObject& Grid(QoxVirtualScreen& side) { return dynamic_cast<QoxGeometryGrid*>(side.GetGeometry())->GetGrid(); }

// Packs the grid's size into a vector so that it can be compared at once: x is the number of rows,
// y the number of columns.
Vec2 Size(QoxVirtualScreen& side)
{
    int rows = 0;
    int columns = 0;
    Grid(side).GetCoreData().GetControlPointArraySize(rows, columns);
    return {static_cast<float>(rows), static_cast<float>(columns)};
}

// Counts the notifications of a group's surfaces: each rebuild sends one.
class SurfaceNotices : public T_CallbackObserver<SurfaceNotices> {
public:
    // Listens at the group, so notices about every surface of that group are counted together. The
    // count only grows, so a test compares it with an earlier value.
    explicit SurfaceNotices(QoxOutputGroup& group) { RegisterCallback(group.GetVSManagementNotifier(), &SurfaceNotices::Heard); }
    int count = 0;

private:
    void Heard(Observable&, ObservableData*) { ++count; }
};

class GridCommandTest : public CommandModelFixture {
protected:
    GridCommandTest()
    {
        // Both sides are made grids and enlarged alike, so a control point index that is valid on
        // one side is valid on the other, which commands with a partner rely on.
        surface = AddSurface(VSGEOM_GRID, VSGEOM_GRID);
        // Three by three points: the middle one has all four links.
        for (QoxVirtualScreen* side : {static_cast<QoxVirtualScreen*>(surface),
                                       static_cast<QoxVirtualScreen*>(surface->GetSampling())}) {
            Grid(*side).EvolveHorizontalControlPoints();
            Grid(*side).EvolveVerticalControlPoints();
            // The points were changed directly in the grid, so the side is rebuilt from them
            // before a test uses it.
            side->Reconstruct(true);
        }
    }
    // The surface under test, the output side. Its sampling side is reached through GetSampling().
    QoxVirtualScreenOutput* surface = nullptr;
};

TEST_F(GridCommandTest, EveryGridModificationIsDoneUndoneAndRedone)
{
    struct Case {
        const char* name;
        Code code;
        bool partner;
    };
    const std::vector<Case> cases = {
        {"reset", VirtScreenGridModCommand::kReset, true},
        {"add a column", VirtScreenGridModCommand::kAddColumn, true},
        {"remove a column", VirtScreenGridModCommand::kRemoveColumn, true},
        {"add a row", VirtScreenGridModCommand::kAddRow, true},
        {"remove a row", VirtScreenGridModCommand::kRemoveRow, true},
        {"add control points", VirtScreenGridModCommand::kAddControlPoints, true},
        {"delete control points", VirtScreenGridModCommand::kDeleteControlPoints, true},
        {"control-point type", VirtScreenGridModCommand::kSetControlPointType, true},
    };
    // Moves the middle point off its regular place, so that undoing has to bring back an edited
    // position and not just the number of rows and columns.
    Grid(*surface).GetCoreData().rows[1].points[1].position += Vec2{0.1f, 0.1f};
    surface->Reconstruct(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = Shape(*surface);
        const std::string sampling = Shape(*surface->GetSampling());
        auto* command = new VirtScreenGridModCommand(manager, selection, Output(*surface), c.code, false);
        // The partner already exists after construction, before any input is set. The inputs given
        // below to the command have to reach the other side as well.
        EXPECT_EQ(command->partner != nullptr, c.partner);
        // Every case gets the same full set of inputs, the middle point, a curve type and a new
        // point, and each modification uses those it needs. This keeps the loop free of special
        // cases.
        command->setControlPointIndexes({{1, 1, nullptr}});
        command->setCurveType(CONTROLPOINT_CURVED);
        SSWGRIDTEXCORESOLVE point;
        point.uvResult = {0.25f, 0.75f};
        command->setNewAnywhereControlPoints({point});
        QoxUndoService::Instance().Push(command);
        const std::string done = Shape(*surface);
        EXPECT_NE(done, output);
        EXPECT_NE(Shape(*surface->GetSampling()), sampling);
        Stack().undo();
        EXPECT_EQ(Shape(*surface), output);
        EXPECT_EQ(Shape(*surface->GetSampling()), sampling);
        // Redoing starts from the restored state and has to give exactly the text of the first
        // run, new points included.
        Stack().redo();
        EXPECT_EQ(Shape(*surface), done);
        // Leaves the grid as the case found it, so that the next one starts from the same three by
        // three points.
        Stack().undo();
    }
}

TEST_F(GridCommandTest, AddingAColumnWithAPartnerChangesBothSidesAndUndoRestoresBoth)
{
    const Vec2 output = Size(*surface);
    const Vec2 sampling = Size(*surface->GetSampling());
    // The command is made for the sampling side, yet the output side is checked first: it can only
    // have grown through the partner.
    QoxUndoService::Instance().Push(
        new VirtScreenGridModCommand(manager, selection, Sampling(*surface), VirtScreenGridModCommand::kAddColumn,
                                     false));
    // Columns are in y, so y grows while x, the rows, stays the same.
    EXPECT_GT(Size(*surface).y, output.y);
    EXPECT_EQ(Size(*surface).x, output.x);
    EXPECT_EQ(Size(*surface->GetSampling()), Size(*surface));
    Stack().undo();
    EXPECT_EQ(Size(*surface), output);
    EXPECT_EQ(Size(*surface->GetSampling()), sampling);
}

TEST_F(GridCommandTest, NewGridDataAndTurningBuildNoPartner)
{
    QoxVirtualScreenOutput* source = AddSurface(VSGEOM_GRID, VSGEOM_GRID);
    // Gives the source grid's first point a position that can be recognised, to show later that
    // its data arrived in the other surface.
    Grid(*source).GetCoreData().rows[0].points[0].position = {-0.75f, -0.5f};
    for (Code code : {VirtScreenGridModCommand::kSetGridData, VirtScreenGridModCommand::kTurn}) {
        SCOPED_TRACE(static_cast<int>(code));
        const std::string sampling = Shape(*surface->GetSampling());
        const std::string output = Shape(*surface);
        auto* command = new VirtScreenGridModCommand(manager, selection, Output(*surface), code, false);
        EXPECT_EQ(command->partner, nullptr);
        // The command gets a copy of its own, so it does not depend on the source surface's grid.
        // The old angle is read from the surface for undoing.
        command->newGridData = Grid(*source).GetCoreData().GetCopy();
        command->oldAngle = dynamic_cast<QoxGeometryGrid*>(surface->GetGeometry())->GetAngle();
        command->newAngle = 0.5f;
        QoxUndoService::Instance().Push(command);
        // Holds for turning as well: the previous round was undone, so the -0.75 found in the
        // second round was brought by the turn command's own grid data.
        EXPECT_FLOAT_EQ(Grid(*surface).GetCoreData().rows[0].points[0].position.x, -0.75f);
        if (code == VirtScreenGridModCommand::kTurn) {
            EXPECT_FLOAT_EQ(surface->GetGeometry()->GetAngle(), 0.5f);
        }
        // Without a partner the sampling side has to keep its saved text unchanged.
        EXPECT_EQ(Shape(*surface->GetSampling()), sampling);
        Stack().undo();
        EXPECT_EQ(Shape(*surface), output);
    }
}

TEST_F(GridCommandTest, SegmentTypesSetTheChosenLinksAndEveryListedPointsType)
{
    struct Case {
        const char* name;
        GRID_ELEMENT_CTRP element;
        ECONTROLPOINTTYPE types[4];
        ECONTROLPOINTTYPE expected[4];
    };
    // Marks a link whose type the command has to leave alone, whatever it is at that moment.
    const ECONTROLPOINTTYPE keep = kSegmentTypeUnchanged;
    const ECONTROLPOINTTYPE curved = CONTROLPOINT_CURVED;
    const ECONTROLPOINTTYPE straight = CONTROLPOINT_STRAIGHT;
    // In the first case links 0 and 2 become curved, while 1 and 3 keep the straight type they
    // had. In the second all four types ask for curved, but the chosen element lets only link 2
    // change.
    const std::vector<Case> cases = {
        {"every link, two left unchanged", GRID_ELEMENT_ALL_SEGMENTS, {curved, keep, curved, keep},
         {curved, straight, curved, straight}},
        {"link 2 only", GRID_ELEMENT_SEGMENT_2, {curved, curved, curved, curved}, {straight, straight, curved, straight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* command = new VirtScreenGridModCommand(manager, selection, Output(*surface),
                                                     VirtScreenGridModCommand::kSetSegmentTypes, false);
        // The corner point is listed along with the middle one to show that the type given by
        // setCurveType() reaches every listed point.
        command->setControlPointIndexes({{1, 1, nullptr}, {0, 0, nullptr}});
        command->setGridElType(c.element);
        command->setCurveType(CONTROLPOINT_CURVED);
        for (int i = 0; i < 4; ++i)
            command->setCurveSegType(c.types[i], i);
        QoxUndoService::Instance().Push(command);
        for (QoxVirtualScreen* side : {static_cast<QoxVirtualScreen*>(surface),
                                       static_cast<QoxVirtualScreen*>(surface->GetSampling())}) {
            const SWControlPoint& middle = Grid(*side).GetCoreData().rows[1].points[1];
            EXPECT_EQ(middle.type, CONTROLPOINT_CURVED);
            EXPECT_EQ(Grid(*side).GetCoreData().rows[0].points[0].type, CONTROLPOINT_CURVED);
            // The array follows the numbering of setCurveSegType(): 0 is the next row, 1 the next
            // column, 2 the previous row and 3 the previous column.
            const SWControlSegment* links[4] = {middle.nextRowSegment, middle.nextColumnSegment,
                                                middle.previousRowSegment, middle.previousColumnSegment};
            for (int i = 0; i < 4; ++i) {
                // Only a point with neighbours on all four sides has all of these links, which is
                // why the middle of the grid is used.
                ASSERT_NE(links[i], nullptr);
                EXPECT_EQ(links[i]->type, c.expected[i]) << "link " << i;
            }
        }
        // Undoing also gives the second case the straight links that its expected values start
        // from.
        Stack().undo();
        EXPECT_EQ(Grid(*surface).GetCoreData().rows[1].points[1].type, CONTROLPOINT_STRAIGHT);
    }
}

TEST_F(GridCommandTest, ARelativeMoveSkipsPointsOutsideTheGridAndStillRebuilds)
{
    const Vec2 start = Grid(*surface).GetCoreData().rows[1].points[2].position;
    const Vec2 partnerStart = Grid(*surface->GetSampling()).GetCoreData().rows[1].points[2].position;
    SurfaceNotices notices(*group);
    // The last argument asks for a partner: with true one is built, with false, as further down,
    // there is none.
    auto* move = new VirtScreenGridCtrpMoveCommand(manager, selection, Output(*surface), true);
    ASSERT_NE(move->partner, nullptr);
    // Rows run from 0 to 2, so row 5 does not exist. It comes first in the list to show that
    // skipping it does not stop the move of point (1, 2) behind it.
    move->setControlPointList({{5, 0, nullptr}, {1, 2, nullptr}});
    move->setDiffPosition({0.25f, -0.125f});
    QoxUndoService::Instance().Push(move);
    const Vec2 moved = Grid(*surface).GetCoreData().rows[1].points[2].position;
    EXPECT_FLOAT_EQ(moved.x, start.x + 0.25f);
    EXPECT_FLOAT_EQ(moved.y, start.y - 0.125f);
    // The partner adds the same difference to the sampling side's own start position; it does not
    // copy the position of the output side.
    EXPECT_FLOAT_EQ(Grid(*surface->GetSampling()).GetCoreData().rows[1].points[2].position.x, partnerStart.x + 0.25f);
    EXPECT_GT(notices.count, 0);
    Stack().undo();
    EXPECT_FLOAT_EQ(Grid(*surface).GetCoreData().rows[1].points[2].position.x, start.x);
    EXPECT_FLOAT_EQ(Grid(*surface->GetSampling()).GetCoreData().rows[1].points[2].position.x, partnerStart.x);

    // Only a point out of bounds: nothing moves, the surface is rebuilt.
    const std::string before = Shape(*surface);
    // The earlier move and its undo have already raised the count, so the rebuild is measured from
    // here.
    const int rebuilt = notices.count;
    auto* outside = new VirtScreenGridCtrpMoveCommand(manager, selection, Output(*surface), false);
    EXPECT_EQ(outside->partner, nullptr);
    outside->setControlPointList({{5, 0, nullptr}});
    outside->setDiffPosition({0.25f, 0.0f});
    QoxUndoService::Instance().Push(outside);
    EXPECT_EQ(Shape(*surface), before);
    EXPECT_GT(notices.count, rebuilt);
}

TEST_F(GridCommandTest, AnAbsoluteMoveSetsOneAxisAndUndoRestoresEachPoint)
{
    // The reference is kept through push, undo and redo, so the checks below read the grid's
    // current points each time.
    SWGridObjectCoreData& core = Grid(*surface).GetCoreData();
    const Vec2 first = core.rows[0].points[1].position;
    const Vec2 second = core.rows[2].points[2].position;
    auto* place = new VirtScreenGridCtrpAbsoluteMoveCommand(manager, selection, Output(*surface));
    // Axis 1 is y: both points get the y value 0.5, while x stays as it was.
    place->axis = 1;
    place->value = 0.5f;
    place->controlPoints = {{0, 1, nullptr}, {2, 2, nullptr}};
    // Copies of the points as they are before the move, in the order of controlPoints. They have
    // to be taken before Push(), as undoing puts each point back from its own copy.
    place->savedPoints = {core.rows[0].points[1], core.rows[2].points[2]};
    QoxUndoService::Instance().Push(place);
    EXPECT_FLOAT_EQ(core.rows[0].points[1].position.y, 0.5f);
    EXPECT_FLOAT_EQ(core.rows[0].points[1].position.x, first.x);
    EXPECT_FLOAT_EQ(core.rows[2].points[2].position.y, 0.5f);
    Stack().undo();
    EXPECT_EQ(core.rows[0].points[1].position, first);
    EXPECT_EQ(core.rows[2].points[2].position, second);
    Stack().redo();
    EXPECT_FLOAT_EQ(core.rows[2].points[2].position.y, 0.5f);
}

TEST_F(GridCommandTest, GridCommandsDoNothingOnceTheSurfaceIsNoGrid)
{
    // Both commands are made while the surface is still a grid. The geometry changes before they
    // are pushed, so they have to look at its kind when they run.
    auto* add = new VirtScreenGridModCommand(manager, selection, Output(*surface), VirtScreenGridModCommand::kAddRow,
                                             false);
    auto* move = new VirtScreenGridCtrpMoveCommand(manager, selection, Output(*surface), true);
    move->setControlPointList({{0, 0, nullptr}});
    move->setDiffPosition({0.5f, 0.5f});
    surface->ChangeGeometryModifier(VSGEOM_ROTRECTANGLE, true);
    const std::string output = Shape(*surface);
    const std::string sampling = Shape(*surface->GetSampling());
    QoxUndoService::Instance().Push(add);
    QoxUndoService::Instance().Push(move);
    EXPECT_EQ(Shape(*surface), output);
    EXPECT_EQ(Shape(*surface->GetSampling()), sampling);
    // One undo for each pushed command. These too have to leave the other kind of geometry alone.
    Stack().undo();
    Stack().undo();
    EXPECT_EQ(Shape(*surface->GetSampling()), sampling);

    // A resize made for a surface that is no grid keeps its defaults.
    auto* resize = new VirtScreenGridResizeCommand(manager, selection, Output(*surface));
    // With no grid to read from, the old rectangle keeps its default half size of 1 by 1.
    EXPECT_EQ(resize->oldRectangle.half, (Vec2{1.0f, 1.0f}));
    resize->newRectangle = {{0.5f, 0.5f}, {0.25f, 0.25f}};
    QoxUndoService::Instance().Push(resize);
    EXPECT_EQ(Shape(*surface), output);
}

TEST_F(GridCommandTest, AResizeSetsTheGridsRectangleAndUndoPutsTheOldOneBack)
{
    auto* resize = new VirtScreenGridResizeCommand(manager, selection, Output(*surface));
    // The constructor has already read the grid's present rectangle, and the rotation centre
    // starts at its centre. The test sets only the new values.
    const Zel::Rectangle old = resize->oldRectangle;
    EXPECT_EQ(resize->rotationCentre, old.centre);
    // The first pair is the centre and the second the half size, so this rectangle reaches from
    // -0.25 to 0.75 in x and from -0.5 to 0.5 in y.
    resize->newRectangle = {{0.25f, 0.0f}, {0.5f, 0.5f}};
    resize->newAngle = 0.25f;
    QoxUndoService::Instance().Push(resize);
    auto* grid = dynamic_cast<QoxGeometryGrid*>(surface->GetGeometry());
    EXPECT_NEAR(grid->GetBox().centre.x, 0.25f, 1e-5f);
    EXPECT_NEAR(grid->GetBox().centre.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(grid->GetAngle(), 0.25f);
    // The test never sets an old angle, so coming back to 0 shows that undoing restores the angle
    // the grid had before along with its rectangle.
    Stack().undo();
    EXPECT_NEAR(grid->GetBox().centre.x, old.centre.x, 1e-5f);
    EXPECT_NEAR(grid->GetAngle(), 0.0f, 1e-5f);
}

} // namespace
