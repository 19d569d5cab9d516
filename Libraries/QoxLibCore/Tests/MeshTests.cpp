/*
 * Draws quad, sprite, line, grid and triangle meshes into a small pixel target and checks them at
 * two levels: the vertices and indices a mesh holds, and the pixels it leaves behind. A test
 * creates a mesh with the renderer, fills it, puts a shader in use, renders, and reads the target
 * back, mostly as strings of '#' and '.' that Row builds. Lines pass through EndLineDrawing and
 * sprites through UpdateSpriteData between being written and being drawn. Pixels stay in the
 * target from one draw to the next, so a draw that must be judged alone is preceded by a Clear.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "AweSomeTestSupport.h"
#include "ZelTest/CapturedLog.h"

namespace {

using Rgba = std::array<int, 4>;
// Channels run red, green, blue, alpha as bytes, so the shader colour {0, 1, 0, 1} reads back as
// kGreen. kNone is a pixel no draw has touched.
constexpr Rgba kNone{0, 0, 0, 0};
constexpr Rgba kGreen{0, 255, 0, 255};

class MeshTest : public AweSomeTest::AweSomePoolTest {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, which therefore runs only because it is called
        // here.
        AweSomePoolTest::SetUp();
        // Eight pixels span clip space from -1 to 1, so each is 0.25 wide and pixel i starts at -1
        // + 0.25 * i. The shapes below mostly have edges at multiples of 0.25, which fall between
        // pixel centres and leave no doubt about which pixels are covered.
        BindTarget(8, 8);
    }
    void Colour(const Zel::Vector4D<float>& colour)
    {
        // A failed assertion returns from this helper alone: the shader is not put in use, but the
        // calling test carries on.
        ASSERT_TRUE(pool_.shader_coloredarg->SetFloat4(GPU::shaderParameterHash("g_vColor"), colour));
        Use(pool_.shader_coloredarg);
    }
    // Pixels drawn in a column, bottom row first.
    std::string Column(const std::vector<uint8_t>& pixels, uint32_t x) const
    {
        std::string column;
        for (uint32_t y = 0; y < height_; ++y) {
            // Coverage is judged by alpha alone, so a shape drawn with alpha 0 would count as
            // absent.
            column += Pixel(pixels, x, y)[3] != 0 ? '#' : '.';
        }
        return column;
    }
    std::string Row(const std::vector<uint8_t>& pixels, uint32_t y) const
    {
        std::string row;
        for (uint32_t x = 0; x < width_; ++x) {
            row += Pixel(pixels, x, y)[3] != 0 ? '#' : '.';
        }
        return row;
    }
};

// The cast is unchecked: Vertex must be the layout the mesh was created with, or the fields are
// read from the wrong offsets.
template <typename Vertex>
const Vertex* VerticesOf(const std::shared_ptr<GPU::GPUMesh>& mesh)
{
    return reinterpret_cast<const Vertex*>(mesh->GetVertexBuffer()->GetData());
}

std::vector<uint16_t> IndicesOf(const std::shared_ptr<GPU::GPUMesh>& mesh)
{
    const auto* data = reinterpret_cast<const uint16_t*>(mesh->GetIndexBuffer()->GetData());
    // The two pointers select the range constructor, so the result is a copy that does not depend
    // on the mesh's buffer afterwards. The count is in indices, not bytes, and the indices must be
    // 16 bits wide.
    return {data, data + mesh->GetIndexBuffer()->GetIndexCount()};
}

TEST_F(MeshTest, TheUnitQuadHoldsItsSixVerticesAndCoversTheTarget)
{
    AweSome::MeshQuad quad;
    ASSERT_EQ(quad.Create(Renderer()), 0);
    ASSERT_EQ(quad.GetMesh()->GetVertexBuffer()->GetVertexCount(), 6u);
    // Position x, y, z, then u, v. The v axis runs against y: the bottom edge at y -1 has v 1.
    // Both triangles share the diagonal from (-1, -1) to (1, 1).
    const std::array<GPU::VERTEX_3P2T, 6> expected = {{
        {-1, -1, 0, 0, 1}, {1, 1, 0, 1, 0}, {-1, 1, 0, 0, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {1, 1, 0, 1, 0}}};
    const auto* vertices = VerticesOf<GPU::VERTEX_3P2T>(quad.GetMesh());
    for (size_t i = 0; i < expected.size(); ++i) {
        // A bytewise comparison is stricter than ==: a vertex holding -0.0 where 0.0 is expected
        // would fail.
        EXPECT_EQ(std::memcmp(&vertices[i], &expected[i], sizeof(GPU::VERTEX_3P2T)), 0) << i;
    }
    Colour({0, 1, 0, 1});
    ASSERT_EQ(quad.Render(Renderer()), 0);
    const auto pixels = ReadPixels();
    for (uint32_t y = 0; y < 8; ++y) {
        EXPECT_EQ(Row(pixels, y), "########") << y;
    }
    EXPECT_EQ(Pixel(pixels, 3, 3), kGreen);
}

TEST_F(MeshTest, TheWindowQuadMapsItsFirstCoordinatesToTheWindowAndKeepsTheSecond)
{
    AweSome::MeshQuadGrid quad;
    ASSERT_EQ(quad.Create(Renderer()), 0);
    // The arguments are the window's origin and its size, not two corners: u = 0.25 + 0.5 * unit u
    // and v = 0.5 + 0.25 * unit v. Unit (0, 1) thus gives (0.25, 0.75).
    ASSERT_EQ(quad.UpdateTextureCoords({0.25f, 0.5f}, {0.5f, 0.25f}), 0);
    const auto* vertices = VerticesOf<GPU::VERTEX_3P2T2T>(quad.GetMesh());
    // Vertex 0: unit (0, 1); vertex 1: unit (1, 0).
    EXPECT_FLOAT_EQ(vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(vertices[0].v, 0.75f);
    EXPECT_FLOAT_EQ(vertices[0].u2, 0.0f);
    EXPECT_FLOAT_EQ(vertices[0].v2, 1.0f);
    EXPECT_FLOAT_EQ(vertices[1].u, 0.75f);
    EXPECT_FLOAT_EQ(vertices[1].v, 0.5f);
    EXPECT_FLOAT_EQ(vertices[1].u2, 1.0f);
    EXPECT_FLOAT_EQ(vertices[1].v2, 0.0f);
    EXPECT_FLOAT_EQ(vertices[4].x, 1.0f);
    EXPECT_FLOAT_EQ(vertices[4].y, -1.0f);
    Colour({0, 1, 0, 1});
    ASSERT_EQ(quad.Render(Renderer()), 0);
    EXPECT_EQ(Pixel(ReadPixels(), 7, 0), kGreen);
}

TEST_F(MeshTest, SpritesAreIndexedAndCorneredAndDrawOnlyTheCountAsked)
{
    AweSome::MeshSprites sprites;
    ASSERT_EQ(sprites.Create(Renderer(), 3, true), 0);
    const auto indices = IndicesOf(sprites.GetMesh());
    ASSERT_EQ(indices.size(), 18u);
    // Each sprite has four corners and six indices, so sprite 1 starts at corner 4 and repeats the
    // pattern 0, 1, 3, 1, 2, 3 with 4 added.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.begin() + 12),
              (std::vector<uint16_t>{4, 5, 7, 5, 6, 7}));
    // Three columns of the target: x from -1 to -0.5, -0.5 to 0 and 0 to 0.5.
    for (uint64_t i = 0; i < 4; ++i) {
        // The loop writes one sprite more than Create made room for. Sprite 3 would span x 0.5 to
        // 1, the last two pixels, which stay empty in every case below.
        const float left = -1.0f + 0.5f * static_cast<float>(i);
        sprites.SetSprite(i, {left, -1, 0, 0, 1, 0, 1, 0.1f, 0.2f}, {left + 0.5f, 1, 1, 1, 0, 0, 0, 0.3f, 0.4f});
    }
    // Entries 4 to 7 belong to sprite 1, whose left edge is -1 + 0.5 = -0.5 and whose right edge
    // is 0.
    const GPU::VERTEX_3P4C2T* data = sprites.GetSpriteDataColored();
    ASSERT_NE(data, nullptr);
    // Corner 1: A's x and colour, B's y, the middle depth, A's u and B's v.
    EXPECT_FLOAT_EQ(data[5].x, -0.5f);
    EXPECT_FLOAT_EQ(data[5].y, 1.0f);
    EXPECT_FLOAT_EQ(data[5].z, 0.5f);
    EXPECT_FLOAT_EQ(data[5].g, 1.0f);
    EXPECT_FLOAT_EQ(data[5].u, 0.1f);
    EXPECT_FLOAT_EQ(data[5].v, 0.4f);
    // Corner 3: B's x, A's y and colour, B's u and A's v.
    EXPECT_FLOAT_EQ(data[7].x, 0.0f);
    EXPECT_FLOAT_EQ(data[7].y, -1.0f);
    EXPECT_FLOAT_EQ(data[7].a, 1.0f);
    EXPECT_FLOAT_EQ(data[7].u, 0.3f);
    EXPECT_FLOAT_EQ(data[7].v, 0.2f);
    sprites.UpdateSpriteData();

    struct Case {
        int64_t n;
        const char* row;
    };
    // A sprite is 0.5 wide, or two pixels. A count of -1 draws all three sprites, and 7 is cut
    // down to the three that exist.
    for (const Case& c : {Case{0, "........"}, Case{1, "##......"}, Case{2, "####...."}, Case{-1, "######.."},
                          Case{7, "######.."}}) {
        renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
        Use(pool_.shader_ide_colored);
        ASSERT_EQ(sprites.Render(Renderer(), c.n), 0);
        EXPECT_EQ(Row(ReadPixels(), 4), c.row) << c.n;
    }
}

TEST_F(MeshTest, ALineIsARectangleAcrossItsDirectionAndRendersOnlyWhatItHolds)
{
    AweSome::MeshLineSimple lines;
    EXPECT_FLOAT_EQ(lines.halfWidth.x, 5.5f);
    EXPECT_FLOAT_EQ(lines.color.w, 0.0f);
    // Any result from 0 up counts as success here, unlike the other meshes' Create, which must
    // return 0.
    ASSERT_GE(lines.Create(Renderer(), 2), 0);
    EXPECT_FLOAT_EQ(lines.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(lines.color.x, 0.5f);
    lines.AddLine({0, 0, 0}, {10, 0, 0});
    const auto* v = lines.GetVertexData();
    // The line runs along x with its normal along z, so the offset is along y: 5.5 to either side,
    // 11 across in total. The corners are already in place after AddLine, without EndLineDrawing.
    const std::array<std::array<float, 2>, 6> corners = {
        {{0, 5.5f}, {10, -5.5f}, {0, -5.5f}, {10, 5.5f}, {10, -5.5f}, {0, 5.5f}}};
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].r, 0.5f);
        EXPECT_FLOAT_EQ(v[i].a, 1.0f);
    }
    EXPECT_EQ(lines.GetLineCount(), 1u);

    // Two lines in clip space: a horizontal band of half width 0.25 and a vertical one.
    lines.BeginLineDrawing();
    // BeginLineDrawing has dropped the earlier line, or the two below would not both fit in a
    // capacity of 2. The half width goes into the corners during AddLine, so it must be set
    // before.
    lines.halfWidth = {0.25f, 0.25f, 0.25f};
    lines.AddLine({-1, 0, 0}, {0, 1, 0, 1}, {1, 0, 0}, {0, 1, 0, 1});
    lines.AddLine({-0.5f, -1, 0}, {0, 1, 0, 1}, {-0.5f, 1, 0}, {0, 1, 0, 1});
    {
        ZelTest::CapturedLog log;
        // The third line exceeds the capacity: it is logged and dropped, and the count stays at 2.
        lines.AddLine({0, 0, 0}, {1, 1, 0});
        EXPECT_NE(log.Text().find("MeshLineSimple: Line Buffer is full!"), std::string::npos);
    }
    EXPECT_EQ(lines.GetLineCount(), 2u);
    ASSERT_EQ(lines.EndLineDrawing(), 0);
    Use(pool_.shader_line_pass);
    ASSERT_EQ(lines.Render(Renderer(), 1), 0);
    auto pixels = ReadPixels();
    // Column 6 lies clear of the vertical line, so it shows just the horizontal band from y -0.25
    // to 0.25, rows 3 and 4.
    EXPECT_EQ(Column(pixels, 6), "...##...");
    EXPECT_EQ(Row(pixels, 0), "........");
    EXPECT_EQ(Pixel(pixels, 6, 4), kGreen);
    // Without a count both lines are drawn. The vertical one spans x -0.75 to -0.25, columns 1 and
    // 2, and is the one that reaches row 0.
    ASSERT_EQ(lines.Render(Renderer()), 0);
    EXPECT_EQ(Row(ReadPixels(), 0), ".##.....");
    lines.BeginLineDrawing();
    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    // An emptied batch renders successfully and draws nothing, even without EndLineDrawing.
    ASSERT_EQ(lines.Render(Renderer()), 0);
    EXPECT_EQ(Row(ReadPixels(), 4), "........");
}

// Lines and sprites written again as they stand are not sent again; any
// change, however written, is: what is drawn is always what was written last.
TEST_F(MeshTest, LinesAndSpritesWrittenAgainDrawWhatWasWrittenLast)
{
    AweSome::MeshLineSimple lines;
    ASSERT_GE(lines.Create(Renderer(), 2), 0);
    lines.halfWidth = {0.25f, 0.25f, 0.25f};
    const Zel::Vector4D<float> green{0, 1, 0, 1};
    // An assertion that fails in here leaves the lambda, not the test, so the pixel checks after
    // the call still run.
    const auto drawLines = [&](float x) {
        lines.BeginLineDrawing();
        lines.AddLine({x, -1, 0}, green, {x, 1, 0}, green);
        lines.AddLine({-1, -0.5f, 0}, green, {1, -0.5f, 0}, green);
        ASSERT_EQ(lines.EndLineDrawing(), 0);
        renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
        Use(pool_.shader_line_pass);
        ASSERT_EQ(lines.Render(Renderer()), 0);
    };
    struct LineCase {
        float x;
        const char* row;
    };
    // The same lines twice, then the first moved, then back.
    for (const LineCase& c : {LineCase{-0.5f, ".##....."}, LineCase{-0.5f, ".##....."}, LineCase{0.5f, ".....##."},
                              LineCase{-0.5f, ".##....."}}) {
        drawLines(c.x);
        const auto pixels = ReadPixels();
        // Row 6 is crossed by the movable line alone. Row 2 lies inside the fixed band from y
        // -0.75 to -0.25, so it shows that the second line survives each pass.
        EXPECT_EQ(Row(pixels, 6), c.row) << c.x;
        EXPECT_EQ(Row(pixels, 2), "########") << c.x;
    }
    // Fewer lines than before: only those are drawn.
    lines.BeginLineDrawing();
    lines.AddLine({-0.5f, -1, 0}, green, {-0.5f, 1, 0}, green);
    ASSERT_EQ(lines.EndLineDrawing(), 0);
    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
    ASSERT_EQ(lines.Render(Renderer()), 0);
    // The remaining line equals the first one of the last pass, so the count is what changed: with
    // a stale count of 2, row 2 would still be full.
    EXPECT_EQ(Row(ReadPixels(), 2), ".##.....");

    AweSome::MeshSprites sprites;
    ASSERT_EQ(sprites.Create(Renderer(), 1, true), 0);
    const auto drawSprite = [&] {
        sprites.UpdateSpriteData();
        renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
        Use(pool_.shader_ide_colored);
        ASSERT_EQ(sprites.Render(Renderer()), 0);
    };
    const auto setSprite = [&](float left) {
        sprites.SetSprite(0, {left, -1, 0, 0, 1, 0, 1, 0, 0}, {left + 0.5f, 1, 0, 0, 1, 0, 1, 1, 1});
    };
    for (const LineCase& c : {LineCase{-1.0f, "##......"}, LineCase{-1.0f, "##......"}, LineCase{0.0f, "....##.."}}) {
        setSprite(c.x);
        drawSprite();
        EXPECT_EQ(Row(ReadPixels(), 4), c.row) << c.x;
    }
    // Written in place, as the fonts write their glyphs, batch after batch
    // through the same pointer: the whole sprite one column on, then one more.
    GPU::VERTEX_3P4C2T* corners = sprites.GetSpriteDataColored();
    ASSERT_NE(corners, nullptr);
    for (const char* row : {".....##.", "......##"}) {
        for (int i = 0; i < 4; ++i) {
            // No SetSprite call announces these writes, so change tracking tied to that method
            // alone would leave the sprite at columns 4 and 5.
            corners[i].x += 0.25f;
        }
        drawSprite();
        EXPECT_EQ(Row(ReadPixels(), 4), row);
    }
}

TEST_F(MeshTest, AGridIndexesItsCellsAndRefusesFewerThanTwoColumnsOrRows)
{
    AweSome::MeshGrid grid;
    // Updating before any successful Create is refused with the same code as a grid that is too
    // small.
    EXPECT_EQ(grid.UpdateVertexBuffer({}), -3);
    EXPECT_EQ(grid.Create(Renderer(), {1, 5}, false), -3);
    EXPECT_EQ(grid.Create(Renderer(), {5, 1}, false), -3);
    EXPECT_FALSE(grid.GetMesh());
    ASSERT_EQ(grid.Create(Renderer(), {2, 2}, false), 0);
    EXPECT_EQ(grid.GetMesh()->GetVertexBuffer()->GetVertexCount(), 4u);
    EXPECT_EQ(IndicesOf(grid.GetMesh()), (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));

    ASSERT_EQ(grid.Create(Renderer(), {3, 2}, true), 0);
    // Vertices are numbered row by row. With 3 columns, the cell starting at vertex 1 has 4 and 5
    // below it and 2 beside it, giving 1, 4, 5 and 1, 5, 2.
    EXPECT_EQ(IndicesOf(grid.GetMesh()), (std::vector<uint16_t>{0, 3, 4, 0, 4, 1, 1, 4, 5, 1, 5, 2}));
    // The left half of the target: columns at x -1, -0.5, 0; rows at y 1 and -1.
    std::vector<GPU::VERTEX_3P2T2T> vertices;
    for (float y : {1.0f, -1.0f}) {
        for (float x : {-1.0f, -0.5f, 0.0f}) {
            vertices.push_back({x, y, 0, 0, 0, 0, 0});
        }
    }
    // A seventh vertex for a grid of 3 x 2 = 6: the update still succeeds and takes the first six.
    vertices.push_back({9, 9, 9, 9, 9, 9, 9});
    ASSERT_EQ(grid.UpdateVertexBuffer(vertices), 0);
    EXPECT_FLOAT_EQ(grid.GetVertexData()[5].x, 0.0f);
    Colour({0, 1, 0, 1});
    ASSERT_EQ(grid.Render(Renderer()), 0);
    EXPECT_EQ(Row(ReadPixels(), 2), "####....");
    // A shorter list changes only its own vertices.
    ASSERT_EQ(grid.UpdateVertexBuffer({{1, 1, 0, 0, 0, 0, 0}}), 0);
    EXPECT_FLOAT_EQ(grid.GetVertexData()[0].x, 1.0f);
    EXPECT_FLOAT_EQ(grid.GetVertexData()[1].x, -0.5f);
}

TEST_F(MeshTest, TrianglesNeedOneAndDrawTheirVertices)
{
    AweSome::MeshTriangles triangles;
    EXPECT_EQ(triangles.Create(Renderer(), 0, false), -3);
    EXPECT_EQ(triangles.GetVertexData(), nullptr);
    ASSERT_EQ(triangles.Create(Renderer(), 1, true), 0);
    // Three separate vertices per triangle and no index buffer, so corners are not shared between
    // triangles.
    EXPECT_EQ(triangles.GetMesh()->GetVertexBuffer()->GetVertexCount(), 3u);
    EXPECT_FALSE(triangles.GetMesh()->GetIndexBuffer());
    ASSERT_EQ(triangles.UpdateVertexBuffer({{-1, -1, 0, 0, 0, 0, 0}, {1, -1, 0, 0, 0, 0, 0}, {-1, 1, 0, 0, 0, 0, 0}}),
              0);
    Colour({0, 1, 0, 1});
    ASSERT_EQ(triangles.Render(Renderer()), 0);
    const auto pixels = ReadPixels();
    // The slanted edge runs along x + y = 0: the bottom left pixel is inside the triangle, the top
    // right one outside.
    EXPECT_EQ(Pixel(pixels, 0, 0), kGreen);
    EXPECT_EQ(Pixel(pixels, 7, 7), kNone);
    triangles.Destroy();
    EXPECT_FALSE(triangles.GetMesh());
}

} // namespace
