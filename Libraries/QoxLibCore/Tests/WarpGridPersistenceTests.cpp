/*
 * Saves warp grids as XML text, restores them and checks that damaged text is refused with a
 * matching log message. GridText() builds a small valid document from exchangeable parts,
 * RestoreText() parses it into a grid, and SaveText() turns a grid back into text for comparison.
 * The refusal cases are a parameter table run by one test body, which also rebuilds the grid after
 * the failed restore, because a refusal must leave it in a state that UpdateGrid() can handle.
 */
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <tinyxml2.h>

#include "ModelTestSupport.h"
#include "ZelTest/CapturedLog.h"

using QoxTest::GridFixture;
using QoxTest::SaveText;

namespace {

// A 2 x 2 "GEOMGRID" text with parts to replace.
std::string GridText(const std::string& core = "dimx=\"2\" dimy=\"2\" defcvtype=\"0\" ivs=\"10\" iac=\"0\"",
                     const std::string& row0 = "ch_count=\"2\"><CTRPT uvx=\"0\" uvy=\"1\" px=\"-1\" py=\"-1\" type=\"0\"/>"
                                               "<CTRPT uvx=\"1\" uvy=\"1\" px=\"1\" py=\"-1\" type=\"0\"/>",
                     const std::string& line = "addi=\"0\" count=\"1\"><SEG type=\"0\"/>")
{
    // The second row is fixed. The replaceable parts begin in the middle of a tag, because the
    // opening "<CTRPOINTSV " and "<SEG " are added here; an argument therefore starts with
    // attributes and closes the tag with its own ">".
    const std::string row1 = "ch_count=\"2\"><CTRPT uvx=\"0\" uvy=\"0\" px=\"-1\" py=\"1\" type=\"0\"/>"
                             "<CTRPT uvx=\"1\" uvy=\"0\" px=\"1\" py=\"1\" type=\"0\"/>";
    // Just the first of the two lines is replaceable. The pair is used for both "SEGH" and "SEGV",
    // so a bad line turns up in both directions.
    const std::string lines = "<SEG " + line + "</SEG><SEG addi=\"0\" count=\"1\"><SEG type=\"0\"/></SEG>";
    return "<GEOMGRID tepol0=\"2\" tepol1=\"3\"><GRIDCORE " + core + "><CTRPOINTS><CTRPOINTSV " + row0 +
           "</CTRPOINTSV><CTRPOINTSV " + row1 + "</CTRPOINTSV></CTRPOINTS><SEGH>" + lines + "</SEGH><SEGV>" + lines +
           "</SEGV></GRIDCORE></GEOMGRID>";
}

bool RestoreText(SWGridObject& grid, const std::string& text)
{
    // The document ends with this call, while the callers go on using the grid.
    tinyxml2::XMLDocument document;
    return QoxTest::RestoreFrom(grid, document, text);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // Replaces the first match only. A missing pattern is reported as a failure and the text is
    // returned unchanged, since a fatal assertion cannot be used in a function that returns a
    // value.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

TEST_F(GridFixture, SavedRestoredAndSavedAgainGivesTheSameText)
{
    Curve3x3();
    // Adds a row and a column, which makes the 3 x 3 grid 4 x 4.
    grid.AddControlPoint({0.2f, 0.9f});
    // One segment is set by hand, so its type has to be stored for the segment itself and cannot
    // be derived again from the points.
    grid.GetCoreData().horizontalSegments[0].segments[1].type = CONTROLPOINT_STRAIGHT;
    grid.UpdateGrid();
    const std::string first = SaveText(grid);
    EXPECT_NE(first.find("<GEOMGRID tepol0=\"2\" tepol1=\"3\">"), std::string::npos);
    // The pattern stops before the value of "iac", which is left open.
    EXPECT_TRUE(std::regex_search(first, std::regex("<GRIDCORE dimx=\"4\" dimy=\"4\" defcvtype=\"0\" ivs=\"10\" iac=\"")));

    // The second grid gets a vertex array of its own; sharing one would make the comparison below
    // compare the mesh with itself.
    std::vector<GPU::VERTEX_3P2T2T> otherVertices;
    SWGridObject other(GRIDTEXCOORD_FROM_POSITION, GRIDTEXCOORD_FROM_GRID, otherVertices, aspect);
    ASSERT_TRUE(RestoreText(other, first));
    // Compared before UpdateGrid(), so the saved text must not depend on a mesh having been built.
    EXPECT_EQ(SaveText(other), first);
    other.UpdateGrid();
    // Fatal on a mismatch, because the loop indexes both arrays with the same counter.
    ASSERT_EQ(otherVertices.size(), vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        ASSERT_NEAR(otherVertices[i].x, vertices[i].x, 1e-5f) << i;
        ASSERT_NEAR(otherVertices[i].y, vertices[i].y, 1e-5f) << i;
    }
}

TEST_F(GridFixture, RestoreTolerancesOfTheStoredForm)
{
    // Extra rows beyond "dimy" are ignored; other children of "GEOMGRID" are skipped.
    std::string text = Replace(GridText(), "</CTRPOINTS>", "<CTRPOINTSV ch_count=\"1\"><CTRPT/></CTRPOINTSV></CTRPOINTS>");
    // Matches the opening tag only, as the closing one has a slash after the bracket.
    text = Replace(text, "<GRIDCORE", "<NOTE/><GRIDCORE");
    ASSERT_TRUE(RestoreText(grid, text));
    grid.UpdateGrid();
    EXPECT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(2, 2));
    // Two control points and ten vertices between them make 12 per side, and 12 * 12 = 144. Index
    // 143 is therefore the last corner, at x = 1.
    EXPECT_EQ(vertices.size(), 144u);
    EXPECT_EQ(vertices[143].x, 1.0f);
}

// One row of the table. "name" becomes part of the test's name, so it has to be unique and made of
// letters and digits; "message" is a piece of the expected log text, not the whole line.
struct HostileCase {
    const char* name;
    std::string text;
    const char* message;
};

class HostileGridDocument : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileGridDocument, IsRefusedWithItsLogLine)
{
    const HostileCase& c = GetParam();
    // Has to exist before the restore, or the message would be missed.
    ZelTest::CapturedLog log;
    // Declared before the grid and so destroyed after it, since the grid writes its mesh into this
    // vector.
    std::vector<GPU::VERTEX_3P2T2T> vertices;
    const Zel::Vector2D<float> aspect{1.0f, 1.0f};
    SWGridObject grid(GRIDTEXCOORD_EXTERNAL, GRIDTEXCOORD_FROM_GRID, vertices, aspect);
    EXPECT_FALSE(RestoreText(grid, c.text));
    // Whatever was read, rebuilding the discarded grid must stay inside its arrays.
    grid.UpdateGrid();
    const std::string text = log.Text();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
}

// Repeats the default arguments of GridText(), because a caller who wants to change a later part
// has to pass the earlier ones too. Keep the two in step, or a case could be refused for a reason
// other than the one it names.
const std::string kDefaultCore = "dimx=\"2\" dimy=\"2\" defcvtype=\"0\" ivs=\"10\" iac=\"0\"";
const std::string kRow0 = "ch_count=\"2\"><CTRPT uvx=\"0\" uvy=\"1\" px=\"-1\" py=\"-1\" type=\"0\"/>"
                          "<CTRPT uvx=\"1\" uvy=\"1\" px=\"1\" py=\"-1\" type=\"0\"/>";

// Two kinds of check are covered. A value can be out of range by itself, such as 65 points or -1
// segments, or in range but at odds with the rest: "dimx" 3 with two points in a row, or 0
// segments where two points need one. Text, "nan" and "inf" are reported as a wrong type, not as a
// range error. "MismatchedDimension" has no "defcvtype" and still gets as far as the shape check,
// so that attribute may be absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileGridDocument,
    testing::Values(
        HostileCase{"HugeDimension", GridText("dimx=\"100000\" dimy=\"2\" ivs=\"10\" iac=\"0\""),
                    "Node name 'GRIDCORE' attribute 'dimx' out of range: 100000"},
        HostileCase{"OneRow", GridText("dimx=\"2\" dimy=\"1\" ivs=\"10\" iac=\"0\""),
                    "Node name 'GRIDCORE' attribute 'dimy' out of range: 1"},
        HostileCase{"NegativeDimension", GridText("dimx=\"-3\" dimy=\"2\" ivs=\"10\" iac=\"0\""),
                    "attribute 'dimx' out of range: -3"},
        HostileCase{"MismatchedDimension", GridText("dimx=\"3\" dimy=\"2\" ivs=\"10\" iac=\"0\""),
                    "does not match 'dimx' 3 and 'dimy' 2"},
        HostileCase{"ShortRow", GridText(kDefaultCore, "ch_count=\"1\"><CTRPT uvx=\"0\" uvy=\"1\" px=\"-1\" py=\"-1\" type=\"0\"/>"),
                    "does not match 'dimx' 2 and 'dimy' 2"},
        HostileCase{"NegativePointCount", GridText(kDefaultCore, "ch_count=\"-2\"><CTRPT/>"),
                    "Node name 'CTRPOINTSV' attribute 'ch_count' out of range: -2"},
        HostileCase{"HugePointCount", GridText(kDefaultCore, "ch_count=\"65\"><CTRPT/>"),
                    "attribute 'ch_count' out of range: 65"},
        HostileCase{"NegativeSegmentCount", GridText(kDefaultCore, kRow0, "addi=\"0\" count=\"-1\"><SEG type=\"0\"/>"),
                    "Node name 'SEG' attribute 'count' out of range: -1"},
        HostileCase{"HugeSegmentCount", GridText(kDefaultCore, kRow0, "addi=\"0\" count=\"1000\"><SEG type=\"0\"/>"),
                    "attribute 'count' out of range: 1000"},
        HostileCase{"TooFewSegments", GridText(kDefaultCore, kRow0, "addi=\"0\" count=\"0\"><SEG type=\"0\"/>"),
                    "does not match"},
        HostileCase{"NaNPosition",
                    GridText(kDefaultCore, "ch_count=\"2\"><CTRPT uvx=\"0\" uvy=\"1\" px=\"nan\" py=\"-1\" type=\"0\"/>"
                                           "<CTRPT uvx=\"1\" uvy=\"1\" px=\"1\" py=\"-1\" type=\"0\"/>"),
                    "Node name 'CTRPT' expected attribute 'px' of type float, but attribute has wrong type"},
        HostileCase{"InfiniteParameter",
                    GridText(kDefaultCore, "ch_count=\"2\"><CTRPT uvx=\"inf\" uvy=\"1\" px=\"0\" py=\"-1\" type=\"0\"/>"),
                    "expected attribute 'uvx' of type float, but attribute has wrong type"},
        HostileCase{"TextDimension", GridText("dimx=\"two\" dimy=\"2\" ivs=\"10\" iac=\"0\""),
                    "Node name 'GRIDCORE' expected attribute 'dimx' of type int, but attribute has wrong type"},
        HostileCase{"MissingType", GridText(kDefaultCore, "ch_count=\"2\"><CTRPT uvx=\"0\" uvy=\"1\" px=\"0\" py=\"-1\"/>"),
                    "Node name 'CTRPT' expected attribute 'type' of type int"},
        HostileCase{"MissingPolicy", "<GEOMGRID tepol0=\"2\"><GRIDCORE/></GEOMGRID>",
                    "Node name 'GEOMGRID' expected attribute 'tepol1' of type int"},
        HostileCase{"NoChildren", "<GEOMGRID tepol0=\"2\" tepol1=\"3\"/>", "empty node"},
        HostileCase{"EmptyCore", "<GEOMGRID tepol0=\"2\" tepol1=\"3\"><GRIDCORE dimx=\"2\" dimy=\"2\" ivs=\"1\" iac=\"0\"/></GEOMGRID>",
                    "empty node"},
        HostileCase{"NoRows",
                    "<GEOMGRID tepol0=\"2\" tepol1=\"3\"><GRIDCORE dimx=\"2\" dimy=\"2\" ivs=\"1\" iac=\"0\"><SEGH/></GRIDCORE></GEOMGRID>",
                    "does not match"},
        HostileCase{"WrongName", "<GEOMGRIDX tepol0=\"2\" tepol1=\"3\"/>", "Node name 'GEOMGRID' expected but 'GEOMGRIDX' found"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });
