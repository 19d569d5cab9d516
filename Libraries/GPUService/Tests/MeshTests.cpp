/*
 * Checks the vertices, indices and texture coordinates that the shape classes generate, and that
 * what reaches the surface follows the mesh's arrays. The shape tests read the arrays without
 * drawing. The drawing tests mostly go through one helper that runs a whole frame and returns the
 * pixels, then probe a few of them: with the bottom row first, pixel 0 is the bottom left and
 * pixel kWidth - 1 the bottom right. Unlike a fixture that keeps a pass open, this one leaves each
 * test to open its own frame. The remaining tests cover refused meshes and the matrix stacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "GPUTestSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/TransformationMatrix.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/MeshOGL.h"
#include "Renderer/platform_specific/OGL/TransformationMatrixOGL.h"

namespace {

using namespace GPU_OLD;
using GPUTest::Bgra;

class MeshTest : public GPUTest::OffscreenRendererTest {
protected:
    void SetUp() override
    {
        OffscreenRendererTest::SetUp();
        // A mapping without units is valid and binds no texture, so the pixels show the vertex
        // colours alone.
        mapping_ = Mapping::Create(renderer_.get(), 0);
    }
    void TearDown() override
    {
        // Goes before the base class tears down, because it was created from that class's
        // renderer.
        mapping_.reset();
        OffscreenRendererTest::TearDown();
    }

    // Draws the mesh on a cleared surface; the pixels, bottom row first.
    std::vector<Bgra> DrawAndRead(Mesh& mesh, GPUResultCode* result = nullptr)
    {
        renderer_->BeginFrame();
        renderer_->BeginRender(-1);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        // Clearing alpha to 0 as well lets an untouched pixel be told from one drawn in opaque
        // black.
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->SetMapping(mapping_.get());
        const GPUResultCode drawn = renderer_->DrawMesh(&mesh);
        if (result != nullptr) {
            *result = drawn;
        }
        // Read while the pass is still open, before EndRender and EndFrame can change what is
        // bound.
        std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
        renderer_->EndRender();
        renderer_->EndFrame();
        return pixels;
    }

    std::unique_ptr<Mapping> mapping_;
};

TEST_F(MeshTest, AQuadOfOneCellIsOneStripOfFourVertices)
{
    Quad quad(renderer_.get(), mapping_.get(), VertexFormat::Make(true, true, {2}), {1, 1}, {2.0F, 2.0F});
    Mesh* mesh = quad.GetMesh();
    ASSERT_EQ(mesh->GetVertexCount(), 4);
    ASSERT_EQ(mesh->GetIndexCount(), 4);
    EXPECT_EQ(mesh->GetPrimitiveType(), PRIMITIVE_TRIANGLE_STRIP);
    // The strip zigzags between the rows: 0 is top left, 2 bottom left, 1 top right and 3 bottom
    // right. The first triangle, 0-2-1, is thus counter-clockwise seen from the front.
    EXPECT_EQ(mesh->GetIndex(0), 0u);
    EXPECT_EQ(mesh->GetIndex(1), 2u);
    EXPECT_EQ(mesh->GetIndex(2), 1u);
    EXPECT_EQ(mesh->GetIndex(3), 3u);
    // Element 2 is the z of the first normal. Colours take four floats, so element 15 is the alpha
    // of vertex 3, the last one.
    EXPECT_EQ(mesh->GetNormals()[2], 1.0F);
    EXPECT_EQ(mesh->GetColours()[15], 1.0F);
    // Texture coordinates run from the top left (0, 0) to the bottom right (1, 1).
    const float* uv = mesh->GetTexCoords(0);
    EXPECT_EQ(uv[0], 0.0F);
    EXPECT_EQ(uv[1], 0.0F);
    EXPECT_EQ(uv[6], 1.0F);
    EXPECT_EQ(uv[7], 1.0F);
}

TEST_F(MeshTest, AQuadIsCentredAndRowsRunFromTheTop)
{
    // Two cells in one row need 3 x 2 vertices. A size of 2 by 1 around the origin puts x between
    // -1 and 1 and y at 0.5 and -0.5.
    Quad quad(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {}), {2, 1}, {2.0F, 1.0F});
    const float* p = quad.GetMesh()->GetPositions();
    const float expected[6][2] = {{-1, 0.5F}, {0, 0.5F}, {1, 0.5F}, {-1, -0.5F}, {0, -0.5F}, {1, -0.5F}};
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(p[3 * v], expected[v][0]) << v;
        EXPECT_EQ(p[3 * v + 1], expected[v][1]) << v;
    }
    // Two indices for each of the three columns; a single row needs nothing to join it to another.
    EXPECT_EQ(quad.GetMesh()->GetIndexCount(), 6);
}

TEST_F(MeshTest, SpheresHaveTheirVerticesOnTheSurface)
{
    Sphere sphere(renderer_.get(), mapping_.get(), VertexFormat::Make(false, true, {2}), {1.0F, 2.0F, 3.0F}, 2);
    Mesh* mesh = sphere.GetMesh();
    // Two divisions give 3 x 3 vertices and two strip rows of 2 x 3 indices, 12 in all.
    EXPECT_EQ(mesh->GetVertexCount(), 9);
    EXPECT_EQ(mesh->GetIndexCount(), 12);
    EXPECT_EQ(mesh->GetPositions()[0], 0.0F);
    EXPECT_EQ(mesh->GetPositions()[1], 0.0F);
    // The first row lies at the pole on the z axis, so the third radius appears here unchanged.
    EXPECT_EQ(mesh->GetPositions()[2], 3.0F);
    EXPECT_EQ(mesh->GetNormals()[2], 1.0F);
    // Pairs join a vertex to the one a row further on: 0 and 3, 1 and 4, up to 5 and 8.
    EXPECT_EQ(mesh->GetIndex(0), 0u);
    EXPECT_EQ(mesh->GetIndex(1), 3u);
    EXPECT_EQ(mesh->GetIndex(11), 8u);

    SymetricSphere symmetric(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {2}),
                             {1.0F, 1.0F, 1.0F}, 4);
    const float* uv = symmetric.GetMesh()->GetTexCoords(0);
    // With four divisions u climbs to 1 halfway round and falls back to 0, so both ends of a row
    // carry the same value and meet without a jump.
    const float row[5] = {0.0F, 0.5F, 1.0F, 0.5F, 0.0F};
    for (int j = 0; j < 5; ++j) {
        EXPECT_FLOAT_EQ(uv[2 * j], row[j]) << j;
        // The second latitude row carries the same u.
        EXPECT_FLOAT_EQ(uv[2 * (5 + j)], row[j]) << j;
    }
    // Vertex 5 starts the second row, one of four steps down, hence a v of 1 / 4.
    EXPECT_FLOAT_EQ(uv[2 * 5 + 1], 0.25F);
}

TEST_F(MeshTest, CubesTurnEveryFaceOutwardsWithTheWholeTextureUpright)
{
    Cube cube(renderer_.get(), mapping_.get(), VertexFormat::Make(true, true, {2}), 1.5F);
    Mesh* mesh = cube.GetMesh();
    // Six faces of two triangles with three vertices each. Corners are not shared, since each face
    // has its own normal and texture coordinates there.
    ASSERT_EQ(mesh->GetVertexCount(), 36);
    EXPECT_FALSE(mesh->IsIndexed());
    EXPECT_EQ(mesh->GetPrimitiveType(), PRIMITIVE_TRIANGLES);
    const float* p = mesh->GetPositions();
    const float* n = mesh->GetNormals();
    const float* uv = mesh->GetTexCoords(0);
    // Front, right, back, left, top, bottom, each from its top-left corner.
    const float normals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Signs of each face's first corner; multiplied by half the edge, 0.75, they give its
    // position.
    const float firsts[6][3] = {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, -1}, {1, -1, -1}};
    // The six vertices of a face run top left, bottom left, bottom right, then bottom right, top
    // right, top left.
    const float texCoords[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const int v = face * 6;
        for (int k = 0; k < 6; ++k) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_FLOAT_EQ(std::abs(p[3 * (v + k) + c]), 0.75F);
                EXPECT_FLOAT_EQ(n[3 * (v + k) + c], normals[face][c]);
            }
            EXPECT_FLOAT_EQ(uv[2 * (v + k)], texCoords[k][0]);
            EXPECT_FLOAT_EQ(uv[2 * (v + k) + 1], texCoords[k][1]);
        }
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(p[3 * v + c], 0.75F * firsts[face][c]);
        }
        // Counter-clockwise from outside: the winding's normal is the face's.
        for (int t = 0; t < 2; ++t) {
            // Steps by three vertices of three floats, so t = 0 covers vertices 0 to 2 of the face
            // and t = 1 covers 3 to 5.
            const float* a = p + 3 * (v + t * 3);
            const float* b = a + 3;
            const float* c = a + 6;
            const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            // On the front face's first triangle e is (0, -1.5, 0) and f is (1.5, -1.5, 0), so the
            // cross product's z is 2.25. That points along the normal (0, 0, 1); a reversed
            // winding would make the sum negative.
            const float cross[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
            EXPECT_GT(cross[0] * normals[face][0] + cross[1] * normals[face][1] + cross[2] * normals[face][2], 0.0F);
        }
    }
    EXPECT_EQ(mesh->GetColours()[3], 1.0F);
    cube.SetColor({0.5F, 0.25F, 1.0F, 1.0F});
    // The green value of vertex 35, the last one, shows that the colour reached the whole array.
    EXPECT_EQ(mesh->GetColours()[4 * 35 + 1], 0.25F);
    // An edge of zero gives an object that reports itself invalid instead of throwing.
    EXPECT_FALSE(Cube(renderer_.get(), mapping_.get(), VertexFormat{}, 0.0F).IsValid());
}

TEST_F(MeshTest, ACubeOfEdgeTwoSpansMinusOneToOne)
{
    Cube cube(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {}), 2.0F);
    const float* p = cube.GetMesh()->GetPositions();
    for (int c = 0; c < 3; ++c) {
        // Zero lies inside the cube, so both bounds have to be moved outwards by real vertices to
        // pass.
        float low = 0.0F;
        float high = 0.0F;
        for (int v = 0; v < 36; ++v) {
            low = std::min(low, p[3 * v + c]);
            high = std::max(high, p[3 * v + c]);
        }
        EXPECT_EQ(low, -1.0F) << c;
        EXPECT_EQ(high, 1.0F) << c;
    }
}

TEST_F(MeshTest, CylindersHaveARowOfSidesPlusOneVerticesPerRowInOneStrip)
{
    struct Case {
        int32_t sides;
        int32_t rows;
    };
    // The cases include the smallest cylinder, one side and one row. For 8 sides and 3 rows the
    // formulas give 9 x 4 = 36 vertices and 2 x 9 x 3 = 54 indices.
    for (const Case c : {Case{4, 1}, Case{8, 3}, Case{1, 1}}) {
        Cylinder cylinder(renderer_.get(), mapping_.get(), VertexFormat::Make(false, true, {2}), {1.0F, 0.5F}, 2.0F,
                          c.sides, c.rows);
        Mesh* mesh = cylinder.GetMesh();
        SCOPED_TRACE(c.sides);
        ASSERT_EQ(mesh->GetVertexCount(), (c.sides + 1) * (c.rows + 1));
        ASSERT_EQ(mesh->GetIndexCount(), 2 * (c.sides + 1) * c.rows);
        EXPECT_EQ(mesh->GetPrimitiveType(), PRIMITIVE_TRIANGLE_STRIP);
        // Each pair is a vertex and the one directly above it. With 4 sides and 1 row the strip
        // reads 0, 5, 1, 6 and so on to 4, 9; further rows simply continue the same count.
        for (int32_t k = 0; k < (c.sides + 1) * c.rows; ++k) {
            EXPECT_EQ(mesh->GetIndex(2 * k), static_cast<uint32_t>(k));
            EXPECT_EQ(mesh->GetIndex(2 * k + 1), static_cast<uint32_t>(k + c.sides + 1));
        }
        const float* p = mesh->GetPositions();
        const float* uv = mesh->GetTexCoords(0);
        // Side 0: angle 0, so (rx, rx); the rows climb from -h / 2 to h / 2.
        EXPECT_FLOAT_EQ(p[0], 1.0F);
        EXPECT_FLOAT_EQ(p[1], 1.0F);
        EXPECT_FLOAT_EQ(p[2], -1.0F);
        EXPECT_FLOAT_EQ(p[3 * (c.rows * (c.sides + 1)) + 2], 1.0F);
        // The last side lies on the first, with u = 1.
        EXPECT_NEAR(p[3 * c.sides], p[0], 1e-5);
        EXPECT_NEAR(p[3 * c.sides + 1], p[1], 1e-5);
        EXPECT_FLOAT_EQ(uv[0], 0.0F);
        EXPECT_FLOAT_EQ(uv[2 * c.sides], 1.0F);
        EXPECT_FLOAT_EQ(uv[2 * (c.rows * (c.sides + 1)) + 1], 1.0F);
        const float* n = mesh->GetNormals();
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        EXPECT_FLOAT_EQ(n[0], p[0] / length);
    }
}

TEST_F(MeshTest, ASymmetricCylinderRunsItsTextureForwardAndBack)
{
    SymetricCylinder cylinder(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {2}), {1.0F, 1.0F},
                              1.0F, 8, 1);
    const float* uv = cylinder.GetMesh()->GetTexCoords(0);
    // Eight sides give nine vertices per row, with the peak at side 4 and steps of a quarter on
    // both slopes.
    const float row[9] = {0.0F, 0.25F, 0.5F, 0.75F, 1.0F, 0.75F, 0.5F, 0.25F, 0.0F};
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(uv[2 * i], row[i]) << i;
        EXPECT_FLOAT_EQ(uv[2 * (9 + i)], row[i]) << i;
    }
    // The first pair scales the coordinates: side 4 goes from 1 to 0.5 and side 6 from 0.5 to
    // 0.25. They change in place, so the pointer taken earlier shows the new values.
    cylinder.SetTexCoords(0, {0.5F, 1.0F}, {0.0F, 0.0F});
    EXPECT_FLOAT_EQ(uv[2 * 4], 0.5F);
    EXPECT_FLOAT_EQ(uv[2 * 6], 0.25F);
}

TEST_F(MeshTest, ADonutLiesAroundTheXAxis)
{
    Donut donut(renderer_.get(), mapping_.get(), VertexFormat::Make(false, true, {2}), {2.0F, 3.0F}, {0.5F, 0.25F},
                4, 4);
    Mesh* mesh = donut.GetMesh();
    // Four steps each way give 5 x 5 vertices, and four strip rows of 2 x 5 indices make 40.
    ASSERT_EQ(mesh->GetVertexCount(), 25);
    ASSERT_EQ(mesh->GetIndexCount(), 40);
    const float* p = mesh->GetPositions();
    // Major step 1 (t = 90 degrees) of tube step 0 (p = 0): (0, Ry + ra, 0).
    EXPECT_NEAR(p[3 * 1], 0.0F, 1e-6);
    EXPECT_NEAR(p[3 * 1 + 1], 3.5F, 1e-6);
    EXPECT_NEAR(p[3 * 1 + 2], 0.0F, 1e-5);
    // Tube step 1 (p = 90 degrees) of major step 0: (rb, 0, Rx).
    EXPECT_NEAR(p[3 * 5], 0.25F, 1e-6);
    EXPECT_NEAR(p[3 * 5 + 2], 2.0F, 1e-5);
    const float* uv = mesh->GetTexCoords(0);
    // Major steps run fastest in the arrays. Vertex 2 is major step 2 of 4, so its u is 0.5;
    // vertex 5 is tube step 1 of 4, so its v is 0.25.
    EXPECT_FLOAT_EQ(uv[2 * 2], 0.5F);
    EXPECT_FLOAT_EQ(uv[2 * 5 + 1], 0.25F);
    EXPECT_EQ(mesh->GetIndex(1), 5U);
}

TEST_F(MeshTest, CoordinateSetsOfMoreThanThreeFloatsAreLeftUnset)
{
    Quad quad(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {2, 4, 3}), {1, 1}, {2.0F, 2.0F});
    EXPECT_NE(quad.GetMesh()->GetTexCoords(0), nullptr);
    // The set of four floats yields null but keeps its place, so the set of three after it is
    // still found at index 2.
    EXPECT_EQ(quad.GetMesh()->GetTexCoords(1), nullptr);
    EXPECT_EQ(quad.GetMesh()->GetTexCoords(2)[3 * 3], 1.0F);
    // Writing to the unset set must do nothing rather than follow its null pointer.
    quad.SetTextureCoordinates(1, {1.0F, 1.0F}, {0.0F, 0.0F});
    EXPECT_THROW(VertexFormat::Make(false, false, {2, 2, 2, 2, 2, 2, 2, 2, 2}), std::length_error);
}

TEST_F(MeshTest, IndicesAreSixteenBitsUpTo65534)
{
    const VertexFormat format = VertexFormat::Make(false, false, {});
    // The width follows from the number of indices, not of vertices: both meshes hold four
    // vertices and differ by a single index.
    MeshOGL narrow(renderer_.get(), 4, 65534, PRIMITIVE_TRIANGLES, format);
    MeshOGL wide(renderer_.get(), 4, 65535, PRIMITIVE_TRIANGLES, format);
    EXPECT_EQ(narrow.GetIndexWidth(), 2);
    EXPECT_EQ(narrow.GetGLIndexType(), static_cast<uint32_t>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(wide.GetIndexWidth(), 4);
    EXPECT_EQ(wide.GetGLIndexType(), static_cast<uint32_t>(GL_UNSIGNED_INT));
    // Just one of the two accessors returns an array, so callers must pick it by width.
    EXPECT_NE(wide.GetLongIndices(), nullptr);
    EXPECT_EQ(wide.GetShortIndices(), nullptr);
}

TEST_F(MeshTest, BothIndexWidthsDrawTheTriangles)
{
    // The left half of the surface as two triangles, then repeats of the first.
    for (const int32_t count : {6, 65535 + 3}) {
        // The second count, 65538, is over the limit for short indices and still a multiple of
        // three, so it forms whole triangles.
        MeshOGL mesh(renderer_.get(), 4, count, PRIMITIVE_TRIANGLES, VertexFormat::Make(true, false, {}));
        const float corners[4][2] = {{-1, 1}, {0, 1}, {-1, -1}, {0, -1}};
        for (int v = 0; v < 4; ++v) {
            mesh.GetPositions()[3 * v] = corners[v][0];
            mesh.GetPositions()[3 * v + 1] = corners[v][1];
        }
        mesh.FillColours({0.0F, 1.0F, 0.0F, 1.0F});
        const uint32_t order[6] = {0, 2, 1, 1, 2, 3};
        for (int32_t i = 0; i < count; ++i) {
            // After the first six, i % 3 repeats 0, 2, 1, the first triangle, which adds no new
            // area.
            mesh.SetIndex(i, order[i < 6 ? i : i % 3]);
        }
        const std::vector<Bgra> pixels = DrawAndRead(mesh);
        EXPECT_EQ(pixels[0], (Bgra{0, 255, 0, 255})) << count;
        // This is the top row's last pixel left of the middle. The bottom right, probed next, must
        // stay clear.
        EXPECT_EQ(pixels[kWidth * kHeight - kWidth / 2 - 1], (Bgra{0, 255, 0, 255})) << count;
        EXPECT_EQ(pixels[kWidth - 1], (Bgra{0, 0, 0, 0})) << count;
    }
}

// A strip over the half of the surface from x0 to x0 + 1, in one colour.
void MakeHalf(Mesh& mesh, float x0, const Float4& colour)
{
    // In the order top left, bottom left, top right, bottom right, the vertices form a strip
    // without indices.
    const float corners[4][2] = {{x0, 1}, {x0, -1}, {x0 + 1, 1}, {x0 + 1, -1}};
    for (int v = 0; v < 4; ++v) {
        mesh.SetPosition(v, corners[v][0], corners[v][1]);
    }
    mesh.FillColours(colour);
}

TEST_F(MeshTest, ArraysWrittenBetweenFramesAreDrawnInTheNextWithoutACommit)
{
    constexpr Float4 kGreen{0.0F, 1.0F, 0.0F, 1.0F};
    constexpr Bgra kGreenPixel{0, 255, 0, 255};
    constexpr Bgra kNone{0, 0, 0, 0};
    // One change to the arrays, with the pixels then expected at the bottom left and bottom right.
    struct Case {
        const char* what;
        float x0;
        Float4 colour;
        Bgra left;
        Bgra right;
    };
    // One case changes only positions and the other only colours, so each array is tested by
    // itself. Bgra names blue first, which makes red {0, 0, 255, 255}.
    const Case cases[] = {
        {"moved to the right", 0.0F, kGreen, kNone, kGreenPixel},
        {"coloured red", -1.0F, {1.0F, 0.0F, 0.0F, 1.0F}, {0, 0, 255, 255}, kNone},
    };
    for (const Case& change : cases) {
        // With an index count of 0 the vertices are drawn in the order they are stored.
        MeshOGL mesh(renderer_.get(), 4, 0, PRIMITIVE_TRIANGLE_STRIP, VertexFormat::Make(true, false, {}));
        MakeHalf(mesh, -1.0F, kGreen);
        std::vector<Bgra> pixels = DrawAndRead(mesh);
        // The first draw has to succeed before the change, or a stale copy could not be recognised
        // afterwards.
        ASSERT_EQ(pixels[0], kGreenPixel) << change.what;
        ASSERT_EQ(pixels[kWidth - 1], kNone) << change.what;
        // Written straight into the arrays, as producers of moving meshes do.
        const float x0 = change.x0;
        const float corners[4][2] = {{x0, 1}, {x0, -1}, {x0 + 1, 1}, {x0 + 1, -1}};
        for (int v = 0; v < 4; ++v) {
            // Going through the pointers tells the mesh nothing, so it has to notice the new
            // contents by itself when drawn.
            mesh.GetPositions()[3 * v] = corners[v][0];
            mesh.GetPositions()[3 * v + 1] = corners[v][1];
            const float colour[4] = {change.colour.x, change.colour.y, change.colour.z, change.colour.w};
            std::copy(colour, colour + 4, mesh.GetColours() + 4 * v);
        }
        // The frame after the change and one after it with nothing changed.
        for (int frame = 0; frame < 2; ++frame) {
            pixels = DrawAndRead(mesh);
            EXPECT_EQ(pixels[0], change.left) << change.what << ", frame " << frame;
            EXPECT_EQ(pixels[kWidth - 1], change.right) << change.what << ", frame " << frame;
        }
    }
}

TEST_F(MeshTest, IndicesWrittenBetweenFramesOfEitherWidthAreDrawnInTheNext)
{
    // Vertices 0 to 3 on the left half, 4 to 7 on the right; the indices
    // move the two triangles from one half to the other.
    for (const int32_t count : {6, 65535 + 3}) {
        MeshOGL mesh(renderer_.get(), 8, count, PRIMITIVE_TRIANGLES, VertexFormat::Make(true, false, {}));
        const float corners[8][2] = {{-1, 1}, {-1, -1}, {0, 1}, {0, -1}, {0, 1}, {0, -1}, {1, 1}, {1, -1}};
        for (int v = 0; v < 8; ++v) {
            mesh.SetPosition(v, corners[v][0], corners[v][1]);
        }
        mesh.FillColours({0.0F, 1.0F, 0.0F, 1.0F});
        const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
        // The vertices stay as they are. The second round turns the indices into 4, 5, 6, 6, 5, 7,
        // so a stale index copy would still fill the left half.
        for (const uint32_t first : {0U, 4U}) {
            for (int32_t i = 0; i < count; ++i) {
                mesh.SetIndex(i, first + order[i < 6 ? i : i % 3]);
            }
            const std::vector<Bgra> pixels = DrawAndRead(mesh);
            const Bgra green{0, 255, 0, 255};
            const Bgra none{0, 0, 0, 0};
            EXPECT_EQ(pixels[0], first == 0 ? green : none) << count << " from " << first;
            EXPECT_EQ(pixels[kWidth - 1], first == 0 ? none : green) << count << " from " << first;
        }
    }
}

TEST_F(MeshTest, AMeshDrawnInAContextSharingNothingWithTheRenderersDrawsItsArrays)
{
    // The platform that creates bare contexts is reached through the OpenGL service class, so the
    // test stops if the service is of another kind.
    auto* service = dynamic_cast<ServiceOGL*>(service_);
    ASSERT_NE(service, nullptr);
    std::unique_ptr<GLContext> alone = service->GetPlatform()->CreateContext(nullptr, kWidth, kHeight, nullptr);
    ASSERT_NE(alone, nullptr);
    MeshOGL mesh(renderer_.get(), 4, 0, PRIMITIVE_TRIANGLE_STRIP, VertexFormat::Make(true, false, {}));
    MakeHalf(mesh, -1.0F, {0.0F, 1.0F, 0.0F, 1.0F});
    // Drawn first where the renderer keeps the mesh's objects.
    ASSERT_EQ(DrawAndRead(mesh)[0], (Bgra{0, 255, 0, 255}));
    // Changes both place and colour, so a leftover of the first draw would show as green on the
    // left.
    MakeHalf(mesh, 0.0F, {0.0F, 0.0F, 1.0F, 1.0F});
    std::vector<Bgra> pixels;
    {
        // The other context is current only inside this block, as the renderer draws again after
        // it. Viewport and clear are set by hand because each context has its own state.
        const ScopedCurrentContext current(alone.get());
        ASSERT_TRUE(current.IsCurrent());
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        // Calls the mesh directly, without the renderer's DrawMesh. Buffers made in the renderer's
        // context do not exist here, so the data must come from the arrays.
        EXPECT_EQ(mesh.Draw(-1), 0);
        pixels = GPUTest::ReadPixels(kWidth, kHeight);
    }
    EXPECT_EQ(pixels[kWidth - 1], (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(pixels[0], (Bgra{0, 0, 0, 0}));
    // And again where the renderer keeps them, with what was written since.
    pixels = DrawAndRead(mesh);
    EXPECT_EQ(pixels[kWidth - 1], (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(pixels[0], (Bgra{0, 0, 0, 0}));
}

// A mesh held past its renderer, as one of a library of generators that ends
// with the program's static objects: its objects went with the renderer's
// context, and its end must not reach for that context.
TEST_F(MeshTest, AMeshThatDrewFromItsBufferEndsAfterItsRenderer)
{
    auto other = service_->CreateRenderer(nullptr, {kWidth, kHeight}, RendererOptions{});
    ASSERT_NE(other, nullptr);
    auto mesh = std::make_unique<MeshOGL>(other.get(), 4, 4, PRIMITIVE_TRIANGLE_STRIP, VertexFormat::Make(true, false, {}));
    MakeHalf(*mesh, -1.0F, {0.0F, 1.0F, 0.0F, 1.0F});
    // Indices are filled in too, so the mesh is drawn as an indexed one before its renderer goes
    // away.
    for (int32_t i = 0; i < 4; ++i) {
        mesh->SetIndex(i, i);
    }
    {
        // Lives in an inner block so that it is gone before its renderer is reset.
        auto mapping = Mapping::Create(other.get(), 0);
        other->BeginFrame();
        other->BeginRender(-1);
        other->SetViewport({0, 0}, {kWidth, kHeight});
        other->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        other->SetMapping(mapping.get());
        EXPECT_EQ(other->DrawMesh(mesh.get()), 0);
        EXPECT_EQ(GPUTest::ReadPixels(kWidth, kHeight)[0], (Bgra{0, 255, 0, 255}));
        other->EndRender();
        other->EndFrame();
    }
    // The explicit resets fix the order under test: the renderer first, then the mesh.
    other.reset();
    mesh.reset();
    // The renderer of the test still draws.
    MeshOGL own(renderer_.get(), 4, 0, PRIMITIVE_TRIANGLE_STRIP, VertexFormat::Make(true, false, {}));
    MakeHalf(own, -1.0F, {0.0F, 1.0F, 0.0F, 1.0F});
    EXPECT_EQ(DrawAndRead(own)[0], (Bgra{0, 255, 0, 255}));
}

TEST_F(MeshTest, NothingIsDrawnIntoAnIncompleteFrameBuffer)
{
    Quad quad(renderer_.get(), mapping_.get(), VertexFormat::Make(true, false, {}), {1, 1}, {2.0F, 2.0F});
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    GLuint empty = 0;
    // A framebuffer with nothing attached is incomplete, and OpenGL reports an error for drawing
    // into one.
    glGenFramebuffers(1, &empty);
    glBindFramebuffer(GL_FRAMEBUFFER, empty);
    // Having nothing to draw into counts as success: the result is 0, not an error code.
    EXPECT_EQ(renderer_->DrawMesh(quad.GetMesh()), 0);
    // Bound back before the read, so the pixels come from the default framebuffer and not the
    // empty one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &empty);
    const std::vector<Bgra> pixels = GPUTest::ReadPixels(kWidth, kHeight);
    renderer_->EndRender();
    renderer_->EndFrame();
    EXPECT_EQ(pixels[0].a, 0);
}

TEST_F(MeshTest, MeshesAreCheckedBeforeTheyAreDrawn)
{
    auto other = service_->CreateRenderer(nullptr, {4, 4}, RendererOptions{});
    MeshOGL foreign(other.get(), 3, 0, PRIMITIVE_TRIANGLES, VertexFormat{});
    // Both refusals come without an open frame, so they do not depend on a pass being under way.
    EXPECT_EQ(renderer_->DrawMesh(nullptr), Result::kBadMesh);
    EXPECT_EQ(renderer_->DrawMesh(&foreign), Result::kOtherRenderer);
    MeshOGL own(renderer_.get(), 3, 0, PRIMITIVE_TRIANGLES, VertexFormat{});
    GPUResultCode result = -1;
    // More vertices than the mesh holds draws only what it holds.
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    // The mesh has three vertices, so a request for 1000 has to be cut down; reading on would run
    // past the end of its arrays.
    result = renderer_->DrawMesh(&own, 1000);
    renderer_->EndRender();
    renderer_->EndFrame();
    EXPECT_EQ(result, 0);
}

TEST_F(MeshTest, MatricesWorkOnTheirOwnStack)
{
    // A mode that names no matrix stack leaves the object with an error status.
    TransformationMatrixOGL wrong(renderer_.get(), 2);
    EXPECT_EQ(wrong.GetStatus(), Result::kBadMatrixMode);
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    TransformationMatrix* modelView = renderer_->GetModelViewMatrix();
    TransformationMatrix* projection = renderer_->GetProjectionMatrix();
    modelView->Translate(1.0F, 2.0F, 3.0F);
    // A range of 0 to 2 gives a scale of 2 / (2 - 0) = 1 and a shift of -(2 + 0) / (2 - 0) = -1.
    projection->Ortho(0.0F, 2.0F, 0.0F, 2.0F, -1.0F, 1.0F);
    // Matrices are column-major, so the translation sits in elements 12 to 14.
    EXPECT_EQ(modelView->Get()[12], 1.0F);
    EXPECT_EQ(modelView->Get()[14], 3.0F);
    EXPECT_EQ(projection->Get()[0], 1.0F);
    EXPECT_EQ(projection->Get()[12], -1.0F);
    // Projection x model-view: x 0 moves to 1, then to 0 in clip space.
    const auto product = renderer_->GetModelViewProjectionMatrix();
    EXPECT_FLOAT_EQ(product[12], 0.0F);
    // The model-view moves y from 0 to 2 and the projection then shifts it by -1, leaving 1.
    EXPECT_FLOAT_EQ(product[13], 1.0F);
    // The scale between Push and Pop must vanish with the Pop, bringing element 0 back to 1.
    modelView->Push();
    modelView->Scale(2.0F, 2.0F, 2.0F);
    EXPECT_EQ(modelView->Get()[0], 2.0F);
    modelView->Pop();
    EXPECT_EQ(modelView->Get()[0], 1.0F);
    // Perspective multiplies onto the current matrix, so the orthographic one has to be cleared
    // first.
    projection->LoadIdentity();
    projection->Perspective(90.0F, 2.0F, 1.0F, 3.0F);
    // A 90 degree field of view has a cotangent of 1 for its half angle; divided by the aspect of
    // 2 that is 0.5. With near 1 and far 3, element 10 is (3 + 1) / (1 - 3) = -2 and element 14 is
    // 2 x 3 x 1 / (1 - 3) = -3.
    EXPECT_FLOAT_EQ(projection->Get()[0], 0.5F);
    EXPECT_FLOAT_EQ(projection->Get()[5], 1.0F);
    EXPECT_FLOAT_EQ(projection->Get()[10], -2.0F);
    EXPECT_FLOAT_EQ(projection->Get()[14], -3.0F);
    modelView->LoadIdentity();
    // The axis comes first and the angle last, in degrees. A quarter turn about z takes the x axis
    // to the y axis, so element 1, the sine, is 1 up to rounding.
    modelView->Rotate(0.0F, 0.0F, 1.0F, 90.0F);
    EXPECT_NEAR(modelView->Get()[1], 1.0F, 1e-6);
    renderer_->EndRender();
    renderer_->EndFrame();
}

} // namespace
