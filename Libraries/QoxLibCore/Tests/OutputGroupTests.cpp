/*
 * Checks one output group from end to end: how displays become a wall, how overlaps shrink the
 * shared picture, and how outputs, spans and surfaces are added, changed, detached and restored.
 * The fixture scripts two displays, builds a layout from them and hands pointers into that layout
 * to the group's outputs. Most tests then change the group and compare its state with the payloads
 * that recorders collected from its notifiers. Payload kinds are raw numbers whose meaning depends
 * on the notifier, and recorders are cleared or attached late to leave setup traffic out.
 */
#include <cmath>
#include <set>
#include <string>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include "GPU/GPUService.h"
#include "GroupTestSupport.h"
#include "ModelTestSupport.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/GPU2Mesa.h"

namespace {

using QoxTest::DisplayRecorder;
using QoxTest::OutputRecorder;
using QoxTest::SurfaceRecorder;

// The default id, expected in a payload where a surface has no sampling change to report.
constexpr Qoxuid kNone;

// Two 1920 x 1080 displays side by side, announced by the scripted provider,
// and a mapping with one group.
class WallTest : public GPU2Test::ScriptedDisplaysTest {
protected:
    void SetUp() override
    {
        // The base class comes first because provider_ and scripted_, used below, are its members.
        ScriptedDisplaysTest::SetUp();
        std::vector<GPU::ProvidedDisplay> displays;
        for (uint32_t id : {1u, 2u}) {
            GPU::ProvidedDisplay display;
            display.identifier = id;
            // Places the displays edge to edge: id 1 starts at 0 and id 2 at 1920.
            display.x = (id - 1) * 1920;
            display.width = 1920;
            display.height = 1080;
            display.refreshRate = 60;
            display.name = id == 1 ? "Left Panel" : "Right Panel";
            displays.push_back(display);
            // The modes are listed out of size order on purpose of the later check: the group's
            // own list is expected sorted, with 1280 x 720 first.
            provider_->SetModes(id, {{1920, 1080, 60}, {1280, 720, 60}, {1920, 1200, 60}});
        }
        provider_->SetDisplays(displays);
        // Displays and modes have to be scripted before this point, since the layout and then its
        // mode lists are built from what the provider reports.
        ASSERT_EQ(scripted_->CreateGPULayout(layout_), 0);
        ASSERT_EQ(scripted_->GenerateAvailableDisplayModes(layout_), 0);
        ASSERT_EQ(layout_->adapters[0]->outputs.size(), 2u);
        // The counter behind names such as "X1" is static and outlives a test, so without this
        // reset the names would depend on which tests ran before.
        QoxOutput::ResetDisconnectedOutputIndex();
    }

    void TearDown() override
    {
        // Outputs were given pointers into the layout, so the manager that owns them goes first,
        // then the layout, then the base class. group_ dangles from here on.
        manager_.reset();
        layout_.reset();
        ScriptedDisplaysTest::TearDown();
    }

    // The index is not checked; SetUp has asserted that there are two outputs, so 0 and 1 are
    // valid.
    GPU::GPUAdapterOutput& Display(int index) { return *layout_->adapters[0]->outputs[static_cast<size_t>(index)]; }

    QoxOutput* AddDisplay(int index)
    {
        GPU::GPUAdapterOutput& display = Display(index);
        // The display and its mode list are passed as pointers into layout_. The two numbers
        // between them are the adapter and output index, from which the short name is made: 0 and
        // 1 give "A2".
        const Qoxuid id = group_->CreateNewOutput("Out " + std::to_string(index),
                                                  display.GenerateAdapterOutputDisplaySettings(), &display, 0, index,
                                                  &display.displayModes);
        return group_->GetOutput(id);
    }

    // The two displays in one row, soft edges switched on.
    void Wall()
    {
        AddDisplay(0);
        AddDisplay(1);
        EnableSoftEdges();
    }

    void EnableSoftEdges()
    {
        QoxSoftEdgeMatrix matrix;
        // Reads the current matrix before changing the flag, because a matrix whose size does not
        // fit the arrangement would be replaced by the default one and the flag would be lost.
        group_->GetSEMatrix(matrix);
        matrix.softEdgesEnabled = true;
        group_->SetSEMatrix(matrix, true);
    }

    // The index is a position in the wall, counted row by row, and not the order of creation. It
    // is not checked against the number of cells.
    QoxOutput* Cell(int index) const { return group_->GetOutput(group_->GetScreenArrangement().cells[index]); }

    GPU::GPULayoutPtr layout_;
    std::unique_ptr<QoxOutputManager> manager_ = std::make_unique<QoxOutputManager>();
    // Members are initialised in the order they are declared, so this has to stay below manager_.
    // Both exist before SetUp runs.
    QoxOutputGroup* group_ = manager_->CreateOutputGroup(false);
};

TEST_F(WallTest, TwoDisplaysMakeAWallWithTheirModesAndDefaultSoftEdges)
{
    OutputRecorder outputs(group_->GetOutputManagementNotifier());
    DisplayRecorder display(group_->GetGroupDisplaySettingsNotifier());
    QoxOutput* left = AddDisplay(0);
    EXPECT_EQ(group_->GetScreenArrangement().columns, 1);
    QoxOutput* right = AddDisplay(1);

    // Both displays offer the same three modes, so six entries collapse into three, sorted by
    // size. The current mode, 1920 x 1080, therefore has index 1 although each display listed it
    // first.
    const auto& list = group_->GetDisplayInfo().supportedResolutions;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (QoxResolution{1280, 720, 60}));
    EXPECT_EQ(list[1], (QoxResolution{1920, 1080, 60}));
    EXPECT_EQ(list[2], (QoxResolution{1920, 1200, 60}));
    EXPECT_EQ(group_->GetDisplayInfo().currentResolution, (QoxResolution{1920, 1080, 60}));
    EXPECT_EQ(group_->GetDisplayInfo().currentIndex, 1);

    const ScreenArrangement& arrangement = group_->GetScreenArrangement();
    EXPECT_EQ(arrangement.columns, 2);
    EXPECT_EQ(arrangement.rows, 1);
    // The automatic row puts the output with the lower id on the left.
    EXPECT_TRUE(arrangement.cells[0] < arrangement.cells[1]);
    EXPECT_EQ(left->GetGPUName(), "A1");
    EXPECT_EQ(right->GetGPUName(), "A2");
    EXPECT_TRUE(group_->AreAllOutputsConnectedToDisplays());
    EXPECT_EQ(group_->GetOutputSpanCount(), 2);

    QoxSoftEdgeMatrix matrix;
    group_->GetSEMatrix(matrix);
    // The matrix stores boundaries rather than cells, one more than there are cells in each
    // direction: 2 x 1 cells give three columns and two rows. Outer boundaries have no overlap;
    // the single inner one starts at 400.
    ASSERT_EQ(matrix.columns.size(), 3u);
    ASSERT_EQ(matrix.rows.size(), 2u);
    EXPECT_EQ(matrix.columns[0].width, 0u);
    EXPECT_EQ(matrix.columns[1].width, 400u);
    EXPECT_EQ(matrix.columns[2].width, 0u);
    EXPECT_EQ(matrix.rows[0].width + matrix.rows[1].width, 0u);
    EXPECT_FALSE(matrix.softEdgesEnabled);

    group_->Update(true);
    EXPECT_EQ(group_->GetName(), "A1 A2 Group");
    const std::vector<uint8_t> kinds = outputs.Kinds();
    // Only the number of kind 1 payloads, one for each added output, and the presence of kind 4
    // are fixed here. The rest of the sequence is left open.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 1), 2);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 4), kinds.end());
    group_->SetEnable(true, true);
    ASSERT_FALSE(display.payloads.empty());
    EXPECT_EQ(display.payloads.back().outputs.size(), 2u);
    EXPECT_TRUE(left->GetDisplaySettingsOutput()->enabled_);
    // The payload carries a pointer to the group's own display info, so a receiver sees the live
    // data and must not keep it beyond the life of the group.
    EXPECT_EQ(display.payloads.back().displayInfo, &group_->GetDisplayInfo());
}

TEST_F(WallTest, SizesWithOverlapAndPlacementOfEachOutput)
{
    AddDisplay(0);
    AddDisplay(1);
    EXPECT_EQ(group_->GetGroupResolutionWithOverlap(), Zel::Vector2D<int>(3840, 1080));
    EnableSoftEdges();
    EXPECT_EQ(group_->GetGroupResolution(), Zel::Vector2D<int>(3840, 1080));
    // Overlap counts only while soft edges are enabled, and then once for the shared boundary:
    // 3840 - 400 = 3440. The plain resolution above stays at 3840.
    EXPECT_EQ(group_->GetGroupResolutionWithOverlap(), Zel::Vector2D<int>(3440, 1080));
    QoxTest::ExpectNear(group_->GetGroupAspectRatioWithOverlap(), {3440.0f / 1080.0f, 1080.0f / 3440.0f});
    QoxOutput::Overlaps overlaps;
    group_->GetGroupInsideOverlapColumns(overlaps);
    EXPECT_EQ(std::vector<int>(overlaps.begin(), overlaps.end()), std::vector<int>{400});

    Zel::Vector2D<float> offset;
    Zel::Vector2D<float> extent;
    Cell(0)->GetSpanElements()[0]->GetSamplingCoords(offset, extent);
    QoxTest::ExpectNear(offset, {0.0f, 0.0f});
    // Sampling coordinates are fractions of the picture after overlap, so one display covers 1920
    // / 3440, or about 0.558, and not half.
    QoxTest::ExpectNear(extent, {1920.0f / 3440.0f, 1.0f});
    Cell(1)->GetSpanElements()[0]->GetSamplingCoords(offset, extent);
    // The second display starts 400 pixels before the first one ends: 1520 / 3440 is about 0.4419.
    // Offset and extent then add up to 1, the right border of the picture.
    QoxTest::ExpectNear(offset, {1920.0f / 3440.0f - 400.0f / 3440.0f, 0.0f});
    EXPECT_NEAR(offset.x, 0.4419f, 1e-4f);
    // The correction's picture is that rectangle of the group picture.
    const QoxGeometricCorrection* correction = Cell(1)->GetSpanElements()[0]->GetGeometricCorrection();
    // u2 runs over the display's own picture and u over the group's. For u2 = 0 the result is
    // about 0.4419, and for u2 = 1 it is 1.
    for (const auto& v : correction->GetVertices()) {
        EXPECT_NEAR(v.u, offset.x + extent.x * v.u2, 1e-4f);
    }
    // A one-display output answers its edges from the group.
    EXPECT_EQ(Cell(0)->GetSpanElements()[0]->GetSEWidth(QoxSpanElement::EdgeRight), 400u);
    EXPECT_EQ(Cell(1)->GetSpanElements()[0]->GetSEWidth(QoxSpanElement::EdgeLeft), 400u);
    EXPECT_EQ(Cell(1)->GetSpanElements()[0]->GetDefaultSEWidth(QoxSpanElement::EdgeLeft), 400u);
    // The right edge of the last cell is an outer boundary, so its default width is 0.
    EXPECT_EQ(Cell(1)->GetSpanElements()[0]->GetDefaultSEWidth(QoxSpanElement::EdgeRight), 0u);
    EXPECT_TRUE(Cell(0)->GetSpanElements()[0]->IsSoftEdgeProcessingEnabled());
}

TEST_F(WallTest, OverlapsWiderThanThePictureStillLeaveAPicture)
{
    Wall();
    for (QoxSpanElement::EdgeIndex edge : {QoxSpanElement::EdgeRight}) {
        group_->SetSEWidth(Cell(0)->GetId(), edge, 10000);
    }
    const Zel::Vector2D<int> size = group_->GetGroupResolutionWithOverlap();
    // 3840 - 10000 would be negative. The width stops at 1, which keeps the divisions behind the
    // sampling coordinates finite.
    EXPECT_EQ(size, Zel::Vector2D<int>(1, 1080));
    Zel::Vector2D<float> offset;
    Zel::Vector2D<float> extent;
    Cell(1)->GetSpanElements()[0]->GetSamplingCoords(offset, extent);
    EXPECT_TRUE(std::isfinite(extent.x));
    // Without a limit the start of the second display, 1920 - 10000, would lie left of the
    // picture.
    EXPECT_GE(offset.x, 0.0f);

    // The same inside one output spanning two displays.
    QoxOutputGroup* single = manager_->CreateOutputGroup(false);
    QoxOutput* output = single->GetOutput(single->CreateNewOutput("Wide", QoxTest::Settings(), nullptr, 0, 0, nullptr));
    output->SetDisplaySpan({2, 1});
    QoxSoftEdgeMatrix matrix;
    // An output has a matrix of its own for the boundaries between its spans. A span of 2 x 1
    // gives three columns, and index 1 is the inner one.
    output->GetSEMatrix(matrix);
    matrix.softEdgesEnabled = true;
    matrix.columns[1].width = 10000;
    output->SetSEMatrix(matrix, true);
    EXPECT_EQ(output->GetOutputResolutionWithOverlap(), Zel::Vector2D<int>(1, 600));
    output->GetSpanElements()[1]->GetSamplingCoords(offset, extent);
    EXPECT_TRUE(std::isfinite(extent.x));
    EXPECT_GE(offset.x, 0.0f);
}

TEST_F(WallTest, ResolutionsAreClampedToTheAdapterAndRefusedOutsideTheList)
{
    Wall();
    const GPU::GPUAdapterCapabilities& caps = *layout_->adapters[0]->capabilities;
    // The limit is cast to unsigned below, so a missing or negative value has to stop the test
    // here.
    ASSERT_GT(caps.maxTextureWidth, 0);
    // Each dimension is limited separately: the width drops to the adapter's maximum while the
    // height of 200 is kept. The flag set to true selects the custom size, and the index plays no
    // part.
    group_->SetGroupResolution(100000, 200, true, 0);
    EXPECT_EQ(group_->GetDisplayInfo().customWidth, static_cast<uint32_t>(caps.maxTextureWidth));
    EXPECT_EQ(group_->GetDisplayInfo().currentResolution.width, static_cast<uint32_t>(caps.maxTextureWidth));
    EXPECT_EQ(group_->GetDisplayInfo().currentResolution.height, 200u);
    EXPECT_EQ(group_->GetDisplayInfo().useCustomResolution, 1);

    // This overload looks the resolution up in the list. It is the third entry, hence index 2, and
    // the new height reaches the outputs as well.
    group_->SetGroupResolution(QoxResolution{1920, 1200, 60});
    EXPECT_EQ(group_->GetDisplayInfo().currentIndex, 2);
    EXPECT_EQ(Cell(0)->GetDisplaySettingsOutput()->height_, 1200);
    // A resolution that is not in the list becomes a custom one, and the index keeps its last
    // value, 2. The size applies to each output, so two of them make 2000 x 700.
    group_->SetGroupResolution(QoxResolution{1000, 700, 60});
    EXPECT_EQ(group_->GetDisplayInfo().useCustomResolution, 1);
    EXPECT_EQ(group_->GetDisplayInfo().currentIndex, 2);
    EXPECT_EQ(group_->GetGroupResolution(), Zel::Vector2D<int>(2000, 700));

    ZelTest::CapturedLog log;
    DisplayRecorder display(group_->GetGroupDisplaySettingsNotifier());
    // With the flag false the index decides, and 3 lies just past a list of three. The call
    // changes nothing, sends nothing and logs the refusal, so the width stays at 1000.
    group_->SetGroupResolution(640, 480, false, 3);
    EXPECT_TRUE(display.payloads.empty());
    EXPECT_EQ(group_->GetDisplayInfo().currentResolution.width, 1000u);
    EXPECT_NE(log.Text().find("resolution index 3 outside the list"), std::string::npos);
}

TEST_F(WallTest, DefaultResolutionAndCanvasSize)
{
    QoxOutputGroup* empty = manager_->CreateOutputGroup(false);
    // A group without outputs has no display modes to choose from and falls back to 800 x 600 at
    // 60.
    empty->UpdateDefaultResolution(false);
    EXPECT_EQ(empty->GetDisplayInfo().currentResolution, (QoxResolution{800, 600, 60}));
    EXPECT_EQ(empty->GetDisplayInfo().currentIndex, 1);
    // An empty group counts as not connected, so callers can't read this as "no output lacks a
    // display".
    EXPECT_FALSE(empty->AreAllOutputsConnectedToDisplays());

    Wall();
    EXPECT_EQ(group_->GetGroupCanvasResolution(), Zel::Vector2D<int>(3440, 1080));
    // One negative dimension is enough to discard the canvas size as a whole, the valid 500
    // included. The canvas then follows the group's size after overlap, as it does when no canvas
    // size is set.
    group_->SetCanvasSize(-1, 500);
    EXPECT_EQ(group_->GetGroupCanvasResolution(), Zel::Vector2D<int>(3440, 1080));
    group_->SetCanvasSize(1000, 500);
    QoxTest::ExpectNear(group_->GetGroupCanvasAspectRatio(), {2.0f, 0.5f});
    group_->ClearCanvasSize();
    EXPECT_EQ(group_->GetGroupCanvasResolution(), Zel::Vector2D<int>(3440, 1080));
    // This ratio ignores both the canvas and the overlap, so it still uses the full 3840.
    QoxTest::ExpectNear(group_->GetGroupAspectRatio(), {3840.0f / 1080.0f, 1080.0f / 3840.0f});
}

TEST_F(WallTest, EdgeChangesAnnounceTheCellsSharingTheBoundary)
{
    Wall();
    // Two more outputs without displays make a 2 x 2 wall.
    group_->CreateNewOutput("Low left", QoxTest::Settings(), nullptr, 0, 0, nullptr);
    group_->CreateNewOutput("Low right", QoxTest::Settings(), nullptr, 0, 0, nullptr);
    ScreenArrangement square;
    square.Init(2, 2);
    int cell = 0;
    // Fills the cells in the order of the group's map, row by row: 0 and 1 on top, 2 and 3 below.
    for (auto it = group_->GetOutputIteratorBegin(); it != group_->GetOutputIteratorEnd(); ++it) {
        square.cells[static_cast<size_t>(cell++)] = it->first;
    }
    OutputRecorder outputs(group_->GetOutputManagementNotifier());
    group_->SetScreenArrangement(square);
    // Sets the same arrangement again. The checks fix just the first two payloads, the arrangement
    // (3) followed by the soft edges (4), and leave open what the repeat sends.
    group_->SetScreenArrangement(square);
    ASSERT_GE(outputs.payloads.size(), 2u);
    EXPECT_EQ(outputs.payloads[0].kind, 3);
    EXPECT_EQ(outputs.payloads[1].kind, 4);
    QoxSoftEdgeMatrix matrix;
    group_->GetSEMatrix(matrix);
    EXPECT_EQ(matrix.columns.size(), 3u);
    EXPECT_EQ(matrix.rows.size(), 3u);
    // With two rows there is now an inner horizontal boundary, and its default width is 200 where
    // columns use 400.
    EXPECT_EQ(matrix.rows[1].width, 200u);

    outputs.payloads.clear();
    // The right edge of cell 0 is column boundary 1, which runs through both rows. Setting it
    // through one cell therefore changes it for the whole column.
    group_->SetSECurve(square.cells[0], QoxSpanElement::EdgeRight, 0.0);
    group_->GetSEMatrix(matrix);
    EXPECT_EQ(matrix.columns[1].curve, 0.0);
    ASSERT_EQ(outputs.payloads.size(), 1u);
    EXPECT_EQ(outputs.payloads[0].kind, 4);
    // The payload lists the cells whose right edge this is, 0 and 2, and not their neighbours 1
    // and 3.
    EXPECT_EQ(std::vector<Qoxuid>(outputs.payloads[0].outputIds.begin(), outputs.payloads[0].outputIds.end()),
              (std::vector<Qoxuid>{square.cells[0], square.cells[2]}));
    // Enabled and active are separate states: with a curve of 0.0 the edge stays enabled but no
    // longer counts as active.
    EXPECT_TRUE(group_->IsEdgeEnabled(square.cells[0], QoxSpanElement::EdgeRight));
    EXPECT_FALSE(group_->IsEdgeActive(square.cells[0], QoxSpanElement::EdgeRight));
    EXPECT_TRUE(group_->HasEnabledEdges(square.cells[3]));

    outputs.payloads.clear();
    // An edge index of 4 matches no boundary. The width is not stored and reads back as 0, yet a
    // payload is still sent, with an empty list of outputs.
    group_->SetSEWidth(square.cells[3], static_cast<QoxSpanElement::EdgeIndex>(4), 5);
    ASSERT_EQ(outputs.payloads.size(), 1u);
    EXPECT_TRUE(outputs.payloads[0].outputIds.empty());
    EXPECT_EQ(group_->GetSEWidth(square.cells[3], static_cast<QoxSpanElement::EdgeIndex>(4)), 0u);
    // An id that is not in the arrangement reads as width 0 and raises nothing.
    EXPECT_EQ(group_->GetSEWidth(Qoxuid(12345), QoxSpanElement::EdgeLeft), 0u);
}

TEST_F(WallTest, MatricesThatDoNotFitAreReplacedWithoutRaising)
{
    Wall();
    // None of these sizes fits the 3 x 2 boundaries of this wall: no entries, too few and too
    // many.
    for (size_t columns : {size_t{0}, size_t{1}, size_t{7}}) {
        // A new capture for each pass, so a message from an earlier size can't satisfy the check
        // for this one.
        ZelTest::CapturedLog log;
        QoxSoftEdgeMatrix wrong;
        wrong.columns.resize(columns);
        wrong.rows.resize(columns);
        wrong.softEdgesEnabled = true;
        group_->SetSEMatrix(wrong, true);
        QoxSoftEdgeMatrix matrix;
        group_->GetSEMatrix(matrix);
        EXPECT_EQ(matrix.columns.size(), 3u);
        EXPECT_EQ(matrix.rows.size(), 2u);
        EXPECT_EQ(matrix.columns[1].width, 400u);
        // The replacement is the default matrix as a whole, so the enabled flag set in the
        // unsuitable one is dropped too.
        EXPECT_FALSE(matrix.softEdgesEnabled);
        EXPECT_NE(log.Text().find("replaced by the default one"), std::string::npos);
        // The edge queries index into the stored matrix, so they would show it if one of the wrong
        // size had been kept.
        EXPECT_NO_THROW(group_->HasEnabledEdges(Cell(1)->GetId()));
        EXPECT_EQ(group_->GetSEWidth(Cell(1)->GetId(), QoxSpanElement::EdgeLeft), 400u);
    }
}

// Only a given matrix that is replaced is told: a new group and the outputs
// that join it just get their first one.
TEST_F(WallTest, OnlyAStoredMatrixThatIsReplacedIsLogged)
{
    // Capturing starts before the group is created, because building the first matrix is one of
    // the steps that must stay quiet.
    ZelTest::CapturedLog log;
    QoxOutputGroup* another = manager_->CreateOutputGroup(false);
    ASSERT_NE(another, nullptr);
    Wall();
    EXPECT_EQ(log.Text().find("replaced by the default one"), std::string::npos) << log.Text();
    // A second capture separates the message expected now from the silence checked above.
    ZelTest::CapturedLog stored;
    QoxSoftEdgeMatrix wrong;
    wrong.columns.resize(5);
    wrong.rows.resize(4);
    group_->SetSEMatrix(wrong, true);
    EXPECT_NE(stored.Text().find("QoxOutputGroup: soft-edge matrix of 5 x 4 entries replaced by the default one"),
              std::string::npos)
        << stored.Text();
}

TEST_F(WallTest, DetachingAnOutputRebuildsTheArrangement)
{
    Wall();
    const Qoxuid id = Cell(1)->GetId();
    OutputRecorder outputs(group_->GetOutputManagementNotifier());
    EXPECT_EQ(group_->DetachOutput(Qoxuid(1), true), nullptr);
    // Detaching hands the output to the caller, who has to delete it or attach it again; the
    // unique_ptr covers an early return by an assertion.
    std::unique_ptr<QoxOutput> detached(group_->DetachOutput(id, true));
    ASSERT_NE(detached, nullptr);
    ASSERT_GE(outputs.payloads.size(), 2u);
    // Two payloads tell the story in order: kind 6 still carries the old arrangement of two
    // columns, and kind 2 follows with the rebuilt one.
    EXPECT_EQ(outputs.payloads[0].kind, 6);
    EXPECT_EQ(outputs.payloads[0].arrangement.columns, 2);
    EXPECT_EQ(outputs.payloads[1].kind, 2);
    EXPECT_EQ(outputs.payloads[1].arrangement.columns, 1);
    EXPECT_EQ(group_->GetOutputCount(), 1);

    // Back in, as the second output it takes the group's resolution.
    detached->GetDisplaySettingsOutput()->width_ = 1024;
    outputs.payloads.clear();
    // release() gives ownership back to the group. The group already has an output at 1920 x 1080,
    // so the width of 1024 set above is overwritten on joining.
    group_->AttachOutput(detached.release(), true);
    EXPECT_EQ(Cell(1)->GetDisplaySettingsOutput()->width_, 1920);
    EXPECT_EQ(outputs.payloads.back().kind, 5);
    EXPECT_EQ(group_->GetScreenArrangement().columns, 2);

    outputs.payloads.clear();
    group_->NotifyOutputConnectionState(id);
    ASSERT_EQ(outputs.payloads.size(), 1u);
    EXPECT_EQ(outputs.payloads[0].kind, 7);
    // A change of connection state sends no arrangement, so receivers must not read zero columns
    // as an empty wall.
    EXPECT_EQ(outputs.payloads[0].arrangement.columns, 0);
}

TEST_F(WallTest, UpdatePutsAllOutputsInOneRow)
{
    Wall();
    ScreenArrangement column;
    // The arguments are columns, then rows, so this stacks the two outputs.
    column.Init(1, 2);
    column.cells = {Cell(0)->GetId(), Cell(1)->GetId()};
    group_->SetScreenArrangement(column);
    EXPECT_EQ(group_->GetScreenArrangement().rows, 2);
    // Update builds the row anew, so an arrangement set by hand does not survive it. The matrix
    // has to follow, from 2 x 3 boundaries back to 3 x 2.
    group_->Update(false);
    EXPECT_EQ(group_->GetScreenArrangement().columns, 2);
    EXPECT_EQ(group_->GetScreenArrangement().rows, 1);
    QoxSoftEdgeMatrix matrix;
    group_->GetSEMatrix(matrix);
    EXPECT_EQ(matrix.columns.size(), 3u);
    EXPECT_EQ(matrix.rows.size(), 2u);
}

TEST_F(WallTest, NamesFollowTheOutputs)
{
    QoxOutputGroup* single = manager_->CreateOutputGroup(false);
    single->CreateNewOutput("Left", QoxTest::Settings(), nullptr, 0, 0, nullptr);
    single->Update(false);
    EXPECT_EQ(single->GetName(), "Left");
    // The flag makes a group whose names do not follow its outputs: Update gives "Unknown" here,
    // where the group above took the name "Left" from its only output.
    QoxOutputGroup* draft = manager_->CreateOutputGroup(true);
    const Qoxuid draftOutput = draft->CreateNewOutput("Left", QoxTest::Settings(), nullptr, 0, 0, nullptr);
    draft->Update(false);
    EXPECT_EQ(draft->GetName(), "Unknown");
    draft->GetOutput(draftOutput)->SetGPUAdapterOutput(&Display(0), 0, 0);
    // Even with a display the output keeps a name from the disconnected series. Only the letter is
    // compared, since the number depends on how far the shared counter has run.
    EXPECT_EQ(draft->GetOutput(draftOutput)->GetGPUName().front(), 'X');

    QoxOutput* connected = AddDisplay(1);
    group_->Update(false);
    // A single connected output lends the group the name of its display, not its own name "Out 1".
    EXPECT_EQ(group_->GetName(), "Right Panel");
    // The letter comes from the adapter index and the number from the output index plus one: 1 and
    // 1 give "B2".
    connected->SetGPUAdapterOutput(&Display(1), 1, 1);
    EXPECT_EQ(connected->GetGPUName(), "B2");
    // Restarts the shared counter, so the next two outputs without a display become "X1" and "X2"
    // whatever was counted above.
    QoxOutput::ResetDisconnectedOutputIndex();
    Cell(0)->SetGPUAdapterOutput(nullptr, 0, 0);
    EXPECT_EQ(Cell(0)->GetGPUName(), "X1");
    group_->CreateNewOutput("Other", QoxTest::Settings(), nullptr, 0, 0, nullptr);
    group_->Update(false);
    EXPECT_EQ(group_->GetName(), "X1 X2 Group");
}

TEST_F(WallTest, SurfacesKeepTheirDrawingOrder)
{
    Wall();
    Qoxuid ids[3];
    for (Qoxuid& id : ids) {
        id = group_->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    }
    // A new surface takes its aspect ratio from the group's picture after overlap, 3440 x 1080.
    QoxTest::ExpectNear(group_->GetVirtualScreenOutput(ids[0])->GetAspectRatio(),
                        {3440.0f / 1080.0f, 1080.0f / 3440.0f});
    SurfaceRecorder surfaces(group_->GetVSManagementNotifier());
    // Positions past the end are limited to the last one. With three surfaces, 99 means index 2,
    // where ids[2] already is; the last call takes ids[0] there and ids[1] slides down to 0.
    group_->MoveVirtualScreenOutputZOrder(ids[2], 99, true);
    group_->MoveVirtualScreenOutputZOrder(ids[0], 0, true);
    group_->MoveVirtualScreenOutputZOrder(ids[0], 99, true);
    EXPECT_EQ(group_->GetVirtualScreenOutputZOrderIdx(ids[0]), 2);
    EXPECT_EQ(group_->GetVirtualScreenOutputZOrderIdx(ids[1]), 0);
    EXPECT_EQ(surfaces.Kinds(), (std::vector<uint8_t>{7, 7}));

    surfaces.payloads.clear();
    group_->RemoveVirtualScreen(true, ids[1]);
    // Removing the same surface twice is allowed and announced both times, but the second payload
    // has no sampling id because nothing changed.
    group_->RemoveVirtualScreen(true, ids[1]);
    ASSERT_EQ(surfaces.Kinds(), (std::vector<uint8_t>{5, 5}));
    EXPECT_EQ(surfaces.payloads[0].samplingIds[0], group_->GetVirtualScreenOutput(ids[1])->GetSampling()->GetId());
    EXPECT_EQ(surfaces.payloads[1].samplingIds[0], kNone);
    // Removal only marks the surface. The object stays in the group and can be brought back.
    EXPECT_TRUE(group_->GetVirtualScreenOutput(ids[1])->GetSampling()->IsRemoved());
    std::string name;
    manager_->GenerateVirtualScreenName(name);
    // The three surfaces were numbered 1 to 3 on creation, so removing the middle one frees 2.
    EXPECT_EQ(name, "Surface 2");

    surfaces.payloads.clear();
    {
        ZelTest::CapturedLog log;
        // With false the call restores surfaces. ids[1] comes back, the unknown id 9 is logged and
        // left out, and ids[2], which was never removed, is listed without a sampling id.
        group_->RemoveVirtualScreens(false, {ids[1], Qoxuid(9), ids[2]});
        EXPECT_NE(log.Text().find("Surface doesn't exist"), std::string::npos);
    }
    ASSERT_EQ(surfaces.Kinds(), std::vector<uint8_t>{4});
    EXPECT_EQ(surfaces.payloads[0].outputIds.size(), 2u);
    EXPECT_EQ(surfaces.payloads[0].samplingIds[0], group_->GetVirtualScreenOutput(ids[1])->GetSampling()->GetId());
    EXPECT_EQ(surfaces.payloads[0].samplingIds[1], kNone);
    EXPECT_FALSE(group_->GetVirtualScreenOutput(ids[1])->IsRemoved());

    surfaces.payloads.clear();
    ZelTest::CapturedLog log;
    QoxVirtualScreenOutput* output = nullptr;
    QoxVirtualScreenSampling* sampling = nullptr;
    // An unknown id is logged and leaves both pointers untouched, so a caller has to start them at
    // null to notice the failure.
    group_->DetachVirtualScreen(Qoxuid(42), &output, &sampling, true, true);
    EXPECT_NE(log.Text().find("Wrong surfaceID in Detach function"), std::string::npos);
    EXPECT_TRUE(surfaces.payloads.empty());
    EXPECT_EQ(output, nullptr);

    // Detached into another group and attached there.
    group_->DetachVirtualScreen(ids[0], &output, &sampling, true, true);
    EXPECT_EQ(surfaces.Kinds().back(), 6);
    QoxOutputGroup* other = manager_->CreateOutputGroup(false);
    // Only the output is passed; its sampling comes along and takes the new group's id as well.
    other->AttachVirtualScreen(output, true);
    EXPECT_EQ(output->GetGroupId(), other->GetId());
    EXPECT_EQ(sampling->GetGroupId(), other->GetId());
    // The maps of the new group took over the references the caller received.
    EXPECT_EQ(other->GetVirtualScreenSampling(sampling->GetId()), sampling);

    // Unlike the marking above, this deletes the surfaces and clears the drawing order with them,
    // so pointers to them are invalid afterwards.
    group_->RemoveAndDestroyAllVirtualScreens();
    EXPECT_TRUE(group_->GetVirtualScreenOutputs().empty());
    EXPECT_TRUE(group_->GetDrawingOrder().empty());
}

TEST_F(WallTest, ChosenSurfaceIdsAreKept)
{
    QoxVirtualScreenOutput* output = nullptr;
    QoxVirtualScreenSampling* sampling = nullptr;
    // Ids given here are used as they are. That includes 0, which is an ordinary id and not a
    // request to generate one.
    group_->CreateVirtualScreen(VSGEOM_GRID, VSGEOM_GRID, &output, &sampling, Qoxuid(5), Qoxuid(0));
    EXPECT_EQ(output->GetId(), Qoxuid(5));
    EXPECT_EQ(sampling->GetId(), Qoxuid(0));
    // Creating alone does not put the surface into the group; attaching it hands over the raw
    // pointers held here.
    group_->AttachVirtualScreen(output, true);
}

TEST_F(WallTest, TestScreenAndCorrectionOutputSettingsAreAnnounced)
{
    using Property = QoxTest::PayloadRecorder<QoxOutputGroup::QoxOutputGroupPropertyNotifier::Data>;
    Property property(group_->GetPropertyNotifier());
    DisplayRecorder display(group_->GetGroupDisplaySettingsNotifier());
    group_->SetGroupOutputTestScreenMode(static_cast<EGROUPTESTPATTERNMODE>(0));
    group_->SetGroupOutputTestScreenMode(static_cast<EGROUPTESTPATTERNMODE>(2));
    group_->SetGroupOutputTestScreenSource(nullptr);
    // Of the three calls just one counts as a change, so the revision and the number of payloads
    // both stand at 1.
    EXPECT_EQ(group_->GetTestScreenRevision(), 1);
    ASSERT_EQ(property.payloads.size(), 1u);
    EXPECT_EQ(property.payloads[0].groupId, group_->GetId());
    group_->SetGridDensityGeometricCorrectionOutput(4);
    group_->SetGeometricCorrectionOutputAnimation(true);
    group_->SetGeometricCorrectionOutputPatternType(static_cast<ProceduralPattern>(3));
    group_->SetGroupScreenMode(1);
    group_->SetEnable(true, true);
    group_->SetEnable(false, false);
    // The three correction settings each send kind 5, the screen mode 2 and enabling 3. The last
    // call passes false for its second argument and is therefore silent.
    EXPECT_EQ(display.Kinds(), (std::vector<uint8_t>{5, 5, 5, 2, 3}));
    // Each payload of kind 5 carries the full set of correction settings, so the third one holds
    // the values from all three calls.
    EXPECT_EQ(display.payloads[2].gridDensity, 4);
    EXPECT_TRUE(display.payloads[2].animation);
    EXPECT_EQ(display.payloads[2].pattern, 3);
    QoxOutput* output = AddDisplay(0);
    display.payloads.clear();
    group_->SetGroupResolution(QoxResolution{1280, 720, 60});
    output->SetDisplaySpan({2, 1});
    // Both changes arrive at the group's notifier although the span was set on the output: 1 for
    // the resolution, 4 for the span.
    EXPECT_EQ(display.Kinds(), (std::vector<uint8_t>{1, 4}));

    using Description = QoxTest::PayloadRecorder<QoxOutputGroup::QoxOutputGroupDescriptionNotifier::Data>;
    Description description(group_->GetDescriptionNotifier());
    group_->SetName("Stage", true);
    group_->SetName("Stage", false);
    // The second SetName passes false and sends nothing.
    ASSERT_EQ(description.payloads.size(), 1u);
    EXPECT_EQ(description.payloads[0].name, "Stage");
}

TEST_F(WallTest, OutputsAnnounceTheirDisplaySettings)
{
    QoxOutput* output = AddDisplay(0);
    using Settings = QoxTest::PayloadRecorder<QoxOutput::DisplaySettingsNotifier::Data>;
    Settings settings(output->GetDisplaySettingsNotifier());
    output->SetResolution(1280, 720, 50);
    output->SetScreenMode(1);
    output->SetEnable(true);
    output->SetGPUAdapterOutput(&Display(1), 0, 1);
    EXPECT_EQ(settings.Kinds(), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(settings.payloads[0].displaySettingsOutput->refreshRate_, 50u);
    // Screen mode 1 is stored as the fullscreen desktop usage.
    EXPECT_EQ(settings.payloads[1].displaySettingsOutput->usageType_,
              GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode);
    EXPECT_EQ(settings.payloads[3].output, output);
    EXPECT_EQ(settings.payloads[3].groupId, group_->GetId());
    // With a single span the viewport equals the output's resolution, and switching to another
    // display has not altered it.
    EXPECT_EQ(output->GetSpanElements()[0]->GetViewportSize(), Zel::Vector2D<int>(1280, 720));
    output->ClearGPUAdapterOutput();
    EXPECT_FALSE(output->IsConnected());
    // Clearing leaves the name empty, whereas setting a null display gives a name of the "X1"
    // kind. It also sends nothing, so the count stays at 4.
    EXPECT_TRUE(output->GetGPUName().empty());
    EXPECT_EQ(settings.payloads.size(), 4u);
}

// Observers that leave while a payload is being delivered, as editors do.
class LeavingObserver : public T_CallbackObserver<LeavingObserver> {
public:
    // Keeps a reference to the observable for leaving later, so the observable has to outlive this
    // object.
    explicit LeavingObserver(Observable& observable) : observable_(observable)
    {
        RegisterCallback(observable, &LeavingObserver::Received);
    }
    void Received(Observable&, ObservableData*)
    {
        ++calls;
        // Leaves from inside its own callback, while the notifier is still going through its
        // observers.
        UnregisterCallback(observable_);
    }
    int calls = 0;

private:
    Observable& observable_;
};

TEST_F(WallTest, ObserversMayLeaveDuringANotification)
{
    Wall();
    LeavingObserver first(group_->GetVSManagementNotifier());
    // Sits between two observers that leave, so it would miss a payload if a removal made the
    // notifier skip the next entry.
    SurfaceRecorder recorder(group_->GetVSManagementNotifier());
    LeavingObserver last(group_->GetVSManagementNotifier());
    group_->CreateAndInitVirtualScreen(VSGEOM_TRIANGLE, VSGEOM_TRIANGLE, true);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(last.calls, 1);
    // The recorder gets all three payloads of one creation, while the two leaving observers see
    // just the first.
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{9, 9, 4}));
}

// ---- outputs

TEST_F(WallTest, SpansAreCutAndArrangedByTheirLayout)
{
    QoxOutput* output = AddDisplay(0);
    output->SetDisplaySpan({1, 2});
    // The span is one column by two rows, but the arrangement puts its parts in a single row, so
    // position in the arrangement and place on the display differ.
    EXPECT_EQ(output->GetDisplaySpanArrangement(), Zel::Vector2D<int>(2, 1));
    ASSERT_EQ(output->GetSpanElements().size(), 2u);
    EXPECT_EQ(output->GetSpanElements()[0]->GetViewportOrigin(), Zel::Vector2D<int>(0, 0));
    // The viewports follow the span itself: the 1080 lines are halved, and the second part starts
    // at 540.
    EXPECT_EQ(output->GetSpanElements()[1]->GetViewportOrigin(), Zel::Vector2D<int>(0, 540));

    output->SetDisplaySpan({2, 2});
    EXPECT_EQ(output->GetDisplaySpanArrangement(), Zel::Vector2D<int>(4, 1));
    // The row of four is read off the 2 x 2 span line by line: position 2 is column 2 % 2 = 0 in
    // row 2 / 2 = 1.
    const Zel::Vector2D<int> positions[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(output->spanArrangementToSpanDisplay({c, 0}), positions[c]);
    }
    output->SetDisplaySpanLayout(QoxOutput::Vertical);
    EXPECT_EQ(output->GetDisplaySpanArrangement(), Zel::Vector2D<int>(1, 4));
    EXPECT_EQ(group_->GetOutputSpanCount(), 4);
}

TEST_F(WallTest, OneSpanningOutputKeepsTheSoftEdges)
{
    QoxOutput* output = AddDisplay(0);
    // Sets a custom size of 3840 x 1080, so that each half is as large as one real display.
    group_->SetGroupResolution(3840, 1080, true, 0);
    OutputRecorder outputs(group_->GetOutputManagementNotifier());
    output->SetDisplaySpan({2, 1});
    EXPECT_EQ(output->GetSpanResolution(), Zel::Vector2D<int>(1920, 1080));
    EXPECT_EQ(output->GetOutputResolutionWithOverlap(), Zel::Vector2D<int>(3840, 1080));
    QoxSoftEdgeMatrix matrix;
    group_->GetSEMatrix(matrix);
    // With one output the group's matrix describes the boundaries between its spans, with the same
    // default of 400 as for two displays.
    ASSERT_EQ(matrix.columns.size(), 3u);
    EXPECT_EQ(matrix.columns[1].width, 400u);
    matrix.softEdgesEnabled = true;
    group_->SetSEMatrix(matrix, true);
    EXPECT_EQ(group_->GetGroupResolutionWithOverlap(), Zel::Vector2D<int>(3440, 1080));
    ASSERT_FALSE(outputs.payloads.empty());
    EXPECT_EQ(outputs.payloads.back().kind, 4);
    EXPECT_EQ(outputs.payloads.back().outputIds[0], output->GetId());

    Zel::Vector2D<float> offset;
    Zel::Vector2D<float> extent;
    output->GetSpanElements()[1]->GetSamplingCoords(offset, extent);
    // The same figures as for two separate displays: (1920 - 400) / 3440.
    EXPECT_NEAR(offset.x, (1920.0f - 400.0f) / 3440.0f, 1e-5f);
    QoxSpanElement* second = output->GetSpanElements()[1];
    EXPECT_EQ(second->GetSEWidth(QoxSpanElement::EdgeLeft), 400u);
    EXPECT_EQ(second->GetDefaultSEWidth(QoxSpanElement::EdgeLeft), 400u);
    EXPECT_EQ(second->GetDefaultSEWidth(QoxSpanElement::EdgeRight), 0u);
    second->SetSECurve(QoxSpanElement::EdgeLeft, 0.0);
    EXPECT_TRUE(second->IsEdgeEnabled(QoxSpanElement::EdgeLeft));
    EXPECT_FALSE(second->IsEdgeActive(QoxSpanElement::EdgeLeft));
    outputs.payloads.clear();
    second->SetSEWidth(static_cast<QoxSpanElement::EdgeIndex>(4), 7);
    // An invalid edge still sends one payload when set through a span, just as it does through the
    // group.
    EXPECT_EQ(outputs.payloads.size(), 1u);

    matrix.softEdgesEnabled = false;
    group_->SetSEMatrix(matrix, false);
    // The matrix was set with false, so the corrections are updated explicitly before the
    // coordinates are read. Without overlap the second half starts at 1920 / 3840 = 0.5.
    output->UpdateGeometryCorrection();
    output->GetSpanElements()[1]->GetSamplingCoords(offset, extent);
    EXPECT_NEAR(offset.x, 0.5f, 1e-5f);
}

TEST_F(WallTest, SpanElementsAndCorrectionsMadeAtOnceNeverShareAnId)
{
    QoxOutput* left = AddDisplay(0);
    QoxOutput* right = AddDisplay(1);
    std::set<uint32_t> ids;
    for (QoxOutput* output : {left, right}) {
        // A span of 16 x 16 makes 256 elements in one go, which would expose ids that depend on
        // the time of creation.
        output->SetDisplaySpan({16, 16});
        for (const QoxSpanElement* span : output->GetSpanElements()) {
            ids.insert(span->GetId().value);
            ids.insert(span->GetGeometricCorrection()->GetId().value);
        }
    }
    // Two outputs with 256 spans, each with an id of its own and one for its correction, give
    // 1024. A single shared id would make the set smaller.
    EXPECT_EQ(ids.size(), 4u * 256u);
}

TEST_F(WallTest, HostileSpansAreRefused)
{
    QoxOutput* output = AddDisplay(0);
    // Covers zero, negative and very large counts, and 17 as the first value past the 16 accepted
    // in the test above.
    for (const Zel::Vector2D<int> span : {Zel::Vector2D<int>(0, 1), Zel::Vector2D<int>(-1, 2),
                                          Zel::Vector2D<int>(10000, 1), Zel::Vector2D<int>(2, 17)}) {
        ZelTest::CapturedLog log;
        output->SetDisplaySpan(span);
        EXPECT_EQ(output->GetDisplaySpan(), Zel::Vector2D<int>(1, 1));
        EXPECT_NE(log.Text().find("refused"), std::string::npos);

        tinyxml2::XMLDocument document;
        const std::string text = "<OUTPUT><SPAN_ELEMENTS x=\"" + std::to_string(span.x) + "\" y=\"" +
                                 std::to_string(span.y) + "\" layout=\"1\"/></OUTPUT>";
        // The same numbers arriving through a saved document are refused too, and the single span
        // remains.
        EXPECT_FALSE(QoxTest::RestoreFrom(*output, document, text));
        EXPECT_EQ(output->GetSpanElements().size(), 1u);
    }
}

TEST_F(WallTest, OutputsRoundTripTheirSpans)
{
    QoxOutput* output = AddDisplay(0);
    output->SetDisplaySpan({2, 1});
    // Marks the second element, so the restore below shows that settings return to the right span
    // and not just that the count is right.
    output->GetSpanElements()[1]->SetColorTransformEnabled(true);
    const std::string text = QoxTest::SaveText(*output);
    EXPECT_NE(text.find("GPUName=\"A1\""), std::string::npos) << text;
    EXPECT_NE(text.find("<SPAN_ELEMENTS x=\"2\" y=\"1\" layout=\"1\">"), std::string::npos);
    EXPECT_FALSE(output->GetUniqueIdentifier().empty());

    QoxOutput* copy = AddDisplay(1);
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(QoxTest::RestoreFrom(*copy, document, text));
    ASSERT_EQ(copy->GetSpanElements().size(), 2u);
    // Restoring takes over the saved ids, so the elements of both outputs now have the same ids.
    EXPECT_EQ(copy->GetSpanElements()[1]->GetId(), output->GetSpanElements()[1]->GetId());
    EXPECT_TRUE(copy->GetSpanElements()[1]->IsColorTransformEnabled());

    // Without spans the elements stay; with too few they are all rebuilt.
    tinyxml2::XMLDocument bare;
    EXPECT_TRUE(QoxTest::RestoreFrom(*copy, bare, "<OUTPUT/>"));
    EXPECT_EQ(copy->GetSpanElements().size(), 2u);
    std::string shortText = text;
    // Claims 3 x 2 spans while the text still holds two elements. The 11 is the length of the
    // replaced attributes, and both strings have that length.
    shortText.replace(shortText.find("x=\"2\" y=\"1\""), 11, "x=\"3\" y=\"2\"");
    tinyxml2::XMLDocument shorter;
    EXPECT_TRUE(QoxTest::RestoreFrom(*copy, shorter, shortText));
    EXPECT_EQ(copy->GetSpanElements().size(), 6u);
    // All six elements are new, so the flag saved for the second one is lost and not carried over.
    EXPECT_FALSE(copy->GetSpanElements()[1]->IsColorTransformEnabled());
    uint32_t row = 0;
    uint32_t column = 0;
    EXPECT_TRUE(copy->findSpanMatrixCoords(copy->GetSpanElements()[5]->GetId(), row, column));
    // The six spans lie in one row of the arrangement, so the last is column 5 of row 0, not
    // column 2 of row 1.
    EXPECT_EQ(column, 5u);
    // The last span uses the highest column boundary, so this would raise if the matrix had kept
    // the size for two spans.
    EXPECT_NO_THROW(copy->HasEnabledEdges(copy->GetSpanElements()[5]->GetId()));
}

} // namespace
