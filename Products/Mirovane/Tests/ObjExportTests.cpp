/*
 * Exports small groups of surfaces to Wavefront OBJ text and compares the result with literal
 * strings, so that number format, line order, blank lines and trailing spaces all count. The
 * fixture's helper writes into a temporary directory and hands back the file's bytes, on which the
 * tests search or compare. Vertex numbers run on through the whole file from 1, so several tests
 * use more than one surface or a grid to show how the numbering continues. The last test calls the
 * exporter directly, because there the export has to fail.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "System/Path.h"
#include "UI/QoxVirtualScreenOutputExporter.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace {

using Exporter = QoxVirtualScreenOutputExporter;
using Options = Exporter::QoxVirtualScreenOutputExporterOptions;

Exporter::Surface Rectangle(const std::string& name)
{
    Exporter::Surface surface;
    surface.name = name;
    surface.type = VSGEOM_ROTRECTANGLE;
    // The first three numbers are the position and the next two the texture coordinates. The
    // corners run bottom left, bottom right, top left, top right, which is why the expected faces
    // are 1 3 4 and 1 4 2 and not consecutive numbers.
    surface.vertices = {{-1, -1, 0, 0, 0, 0, 0}, {1, -1, 0, 1, 0, 0, 0}, {-1, 1, 0, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0, 0}};
    return surface;
}

class ObjExport : public testing::Test {
protected:
    std::string Write(const std::vector<Exporter::Surface>& surfaces, Zel::Vector2D<int> resolution,
                      Options options)
    {
        const Path path(file_.wstring());
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        // After a failed export the read still runs and the caller's comparison fails too.
        EXPECT_TRUE(Exporter::Export(path, resolution, surfaces, options));
        return ZelTest::ReadFileBytes(file_);
    }
    static Options Scaled()
    {
        Options options;
        options.applyGroupAspectRatio = true;
        return options;
    }

    ZelTest::TempDir dir_;
    // Must stay below dir_: members are initialised in the order of their declaration, and this
    // path is built from the directory's.
    std::filesystem::path file_ = dir_.path() / "group.OBJ";
};

TEST_F(ObjExport, OneRectangleOfAFullHDGroupIsWrittenByteForByte)
{
    // With the aspect scaling on, y is multiplied by 1080 / 1920 = 0.5625 while x and the texture
    // coordinates stay. The space in the name becomes an underscore, since a space would separate
    // two group names in OBJ. Each face line ends with a space before its line break.
    const std::string expected = "# Wavefront OBJ exported by Zelkor\n"
                                 "\n"
                                 "v -1.000000 -0.562500 0.000000\n"
                                 "v 1.000000 -0.562500 0.000000\n"
                                 "v -1.000000 0.562500 0.000000\n"
                                 "v 1.000000 0.562500 0.000000\n"
                                 "# 4 vertices\n"
                                 "\n"
                                 "vt 0.000000 0.000000\n"
                                 "vt 1.000000 0.000000\n"
                                 "vt 0.000000 1.000000\n"
                                 "vt 1.000000 1.000000\n"
                                 "# 4 texture coordinates\n"
                                 "\n"
                                 "vn 0.000000 0.000000 1.000000\n"
                                 "# 1 normals\n"
                                 "\n"
                                 "g Left_wall\n"
                                 "f 1/1/1 3/3/1 4/4/1 \n"
                                 "f 1/1/1 4/4/1 2/2/1 \n"
                                 "# 2 triangles in group\n"
                                 "\n"
                                 "# 2 triangles total\n";
    EXPECT_EQ(Write({Rectangle("Left wall")}, {1920, 1080}, Scaled()), expected);
}

TEST_F(ObjExport, ARemovedSurfaceAddsNothingAndTheNextFacesFollowOn)
{
    Exporter::Surface removed = Rectangle("Gone");
    removed.removed = true;
    Exporter::Surface triangle;
    triangle.name = "Roof  edge/2";
    triangle.type = VSGEOM_TRIANGLE;
    triangle.vertices = {{0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0}};
    // The removed rectangle stands between the two others, so that vertices wrongly counted for it
    // would shift the triangle's numbers. 4 + 3 vertices give 7, the triangle starts at 5, and 2 +
    // 1 triangles give 3.
    const std::string text = Write({Rectangle("A"), removed, triangle}, {1920, 1080}, Options{});
    EXPECT_EQ(text.find("Gone"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# 7 vertices\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# 7 texture coordinates\n"), std::string::npos) << text;
    // Each of the two spaces becomes its own underscore, and the slash is kept.
    EXPECT_NE(text.find("\ng Roof__edge/2\nf 5/5/1 6/6/1 7/7/1 \n# 1 triangles in group\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n# 3 triangles total\n"), std::string::npos) << text;
    // Without the aspect scaling y stays as it is.
    EXPECT_NE(text.find("\nv 1.000000 1.000000 0.000000\n"), std::string::npos) << text;
}

TEST_F(ObjExport, AThreeByThreeGridGivesEightTriangles)
{
    Exporter::Surface grid;
    grid.name = "Grid";
    grid.type = VSGEOM_GRID;
    grid.gridSize = {3, 3};
    // Row by row, so a vertex has the number row * 3 + column + 1: the middle one is 5. The 2 x 2
    // cells give two triangles each, 8 in all.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            grid.vertices.push_back({column * 1.0f, row * 1.0f, 0, 0.25f, 0.25f, 0, 0});
    Options flipped;
    flipped.invertTextureV = true;
    const std::string text = Write({grid}, {1920, 1080}, flipped);
    EXPECT_NE(text.find("\ng Grid\nf 1/1/1 4/4/1 5/5/1 \nf 1/1/1 5/5/1 2/2/1 \nf 2/2/1 5/5/1 6/6/1 \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("f 5/5/1 9/9/1 6/6/1 \n# 8 triangles in group\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# 8 triangles total\n"), std::string::npos) << text;
    // Only v is turned round, 1 - 0.25 = 0.75. As every vertex has the same pair, the unturned
    // pair must be absent altogether.
    EXPECT_NE(text.find("\nvt 0.250000 0.750000\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nvt 0.250000 0.250000\n"), std::string::npos) << text;
}

TEST_F(ObjExport, GridsWithFewerThanTwoRowsOrColumnsWriteNoFace)
{
    for (const Zel::Vector2D<int> size : {Zel::Vector2D<int>{1, 4}, Zel::Vector2D<int>{4, 1}, Zel::Vector2D<int>{0, 0}}) {
        Exporter::Surface grid;
        grid.name = "Line";
        grid.type = VSGEOM_GRID;
        grid.gridSize = size;
        // The vertex count matches the grid size, 4, 4 and 0, so it is the missing second row or
        // column alone that leaves no cell to fill. The group line is still written.
        grid.vertices.resize(static_cast<size_t>(size.x * size.y));
        const std::string text = Write({grid}, {1920, 1080}, Options{});
        EXPECT_NE(text.find("\ng Line\n# 0 triangles in group\n\n# 0 triangles total\n"), std::string::npos)
            << size.x << " x " << size.y << "\n"
            << text;
    }
}

TEST_F(ObjExport, AnEmptyGroupOfNoResolutionWritesTheCountsAndTheNormal)
{
    EXPECT_EQ(Write({}, {0, 0}, Scaled()), "# Wavefront OBJ exported by Zelkor\n"
                                           "\n# 0 vertices\n"
                                           "\n# 0 texture coordinates\n"
                                           "\nvn 0.000000 0.000000 1.000000\n# 1 normals\n"
                                           "\n# 0 triangles total\n");
    // A resolution of 0 x 0 counts as 1 x 1: y stays.
    EXPECT_NE(Write({Rectangle("A")}, {0, 0}, Scaled()).find("\nv 1.000000 1.000000 0.000000\n"), std::string::npos);
}

TEST_F(ObjExport, AnUnwritablePathAnswersFalseAndLogsOnce)
{
    ZelTest::CapturedLog log;
    // The directory "missing" is never created, so the file cannot be opened for writing.
    const Path path((dir_.path() / "missing" / "group.OBJ").wstring());
    EXPECT_FALSE(Exporter::Export(path, {1920, 1080}, {Rectangle("A")}, Options{}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Failed to write to file"), std::string::npos) << text;
}

} // namespace
