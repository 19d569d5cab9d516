/*
 * Checks the renderer's vertex layouts, buffers and meshes, first by their sizes and then by what
 * they draw. The size tests compare strides, byte counts and the renderer's memory totals, which
 * fall back to zero once the buffers are gone. The drawing tests share a fixture that fills a mesh
 * with two triangles, draws it and samples one pixel inside each. A program must be set and its
 * parameters applied before a draw whose pixels count.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "GPU/Renderer/Mesh.h"
#include "GPU/Renderer/OGL/OGLMesh.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/GPU2Draw.h"

namespace {

using GPU2Test::DoubleTexCoordVertex;

TEST(InputLayoutTest, TheFiveLayoutsHaveTheirStrides)
{
    struct Case {
        GPU::InputLayout layout;
        uint64_t stride;
    };
    const std::array<Case, 5> cases = {{
        {GPU::layoutNormalTexCoord, 32},
        {GPU::layoutTexCoord, 20},
        {GPU::layoutColor, 28},
        {GPU::layoutColorTexCoord, 36},
        {GPU::layoutDoubleTexCoord, 28},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(GPU::LayoutStride(c.layout), c.stride) << c.layout.size() << " elements";
    }
    // Offsets of the double texture coordinates: 0, 12, 20.
    EXPECT_EQ(GPU::ElementSize(GPU::layoutDoubleTexCoord[0]), 12u);
    EXPECT_EQ(GPU::ElementSize(GPU::layoutDoubleTexCoord[1]), 8u);
    // A format the size lookup does not know, here 42, gives 0 instead of an error.
    const GPU::INPUT_LAYOUT_DESC unknown{"X", 0, 42};
    EXPECT_EQ(GPU::ElementSize(unknown), 0u);
}

TEST(BufferTest, IndexBuffersSizeByFormatAndBuffersCountTheirBytes)
{
    auto renderer = GPU2Test::MakeRecordingRenderer();
    {
        std::shared_ptr<GPU::IndexBuffer> shorts;
        std::shared_ptr<GPU::IndexBuffer> ints;
        // The initialisers read as count, flags, format: format 2 takes 2 bytes per index and
        // format 1 takes 4, so ten indices need 20 and 40 bytes.
        ASSERT_EQ(renderer->CreateIndexBuffer({10, 0, 2}, shorts), 0);
        ASSERT_EQ(renderer->CreateIndexBuffer({10, 1, 1}, ints), 0);
        EXPECT_EQ(shorts->GetByteSize(), 20u);
        EXPECT_EQ(ints->GetByteSize(), 40u);
        EXPECT_TRUE(ints->IsDynamic());
        std::shared_ptr<GPU::VertexBuffer> vertices;
        ASSERT_EQ(renderer->CreateVertexBuffer(GPU::layoutColorTexCoord, {3, 2}, vertices), 0);
        EXPECT_EQ(vertices->GetStride(), 36u);
        EXPECT_FALSE(vertices->IsDynamic()); // only bit 0 counts
        EXPECT_EQ(renderer->GetMemory().indexBuffers.count, 2u);
        EXPECT_EQ(renderer->GetMemory().indexBuffers.bytes, 60u);
        EXPECT_EQ(renderer->GetMemory().vertexBuffers.bytes, 108u);
    }
    // The buffers ended with the block above, so the totals must be back at zero and the test must
    // hold the one remaining renderer reference.
    EXPECT_EQ(renderer->GetMemory().indexBuffers.count, 0u);
    EXPECT_EQ(renderer->GetMemory().indexBuffers.bytes, 0u);
    EXPECT_EQ(renderer->GetMemory().vertexBuffers.count, 0u);
    EXPECT_EQ(renderer->GetRefCount(), 1);
}

// The second texture coordinates as colour: a wrong offset or attribute name shows green.
constexpr const char* kVertex = R"(
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
attribute vec2 TEXCOORD1;
varying vec2 second;
void main() { second = TEXCOORD1 + TEXCOORD * 0.0; gl_Position = vec4(POSITION, 1.0); }
)";
// Writes the second coordinates to red and green. The vertices carry (0, 1) first and (1, 0)
// second, so a right read gives pure red.
constexpr const char* kPixel = R"(
varying vec2 second;
void main() { gl_FragColor = vec4(second, 0.0, 1.0); }
)";
// Without the first texture coordinates: the offsets after a missing attribute still count it.
constexpr const char* kVertexNoFirst = R"(
attribute vec3 POSITION;
attribute vec2 TEXCOORD1;
varying vec2 second;
void main() { second = TEXCOORD1; gl_Position = vec4(POSITION, 1.0); }
)";

class MesaMeshTest : public GPU2Test::MesaDrawTest {
protected:
    // Triangle 0 in the lower-left corner, triangle 1 in the upper-right one.
    static constexpr std::array<DoubleTexCoordVertex, 6> kTriangles = {{
        {-1, -1, 0, 0, 1, 1, 0},
        {0, -1, 0, 0, 1, 1, 0},
        {-1, 1, 0, 0, 1, 1, 0},
        {1, 1, 0, 0, 1, 1, 0},
        {0, 1, 0, 0, 1, 1, 0},
        {1, -1, 0, 0, 1, 1, 0},
    }};

    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failure the caller still gets the pointer.
    std::shared_ptr<GPU::ShaderProgram> Program(const char* vertex = kVertex)
    {
        std::shared_ptr<GPU::ShaderProgram> program;
        EXPECT_EQ(renderer_->CreateShaderProgram(vertex, kPixel, "", {}, program), 0);
        return program;
    }

    // Builds six vertices, with indices 0 to 5 if asked, so both kinds of mesh draw the same
    // triangles. The format is ignored without indices; 2 writes 16-bit indices and other values
    // 32-bit ones.
    std::shared_ptr<GPU::GPUMesh> Mesh(bool indexed, uint8_t indexFormat = 2)
    {
        std::shared_ptr<GPU::GPUMesh> mesh;
        if (indexed) {
            EXPECT_EQ(renderer_->CreateMesh(GPU::layoutDoubleTexCoord, {6, 0}, {6, 0, indexFormat}, mesh), 0);
            uint8_t* data = mesh->GetIndexBuffer()->GetData();
            for (uint32_t i = 0; i < 6; ++i) {
                if (indexFormat == 2) {
                    const auto index = static_cast<uint16_t>(i);
                    std::memcpy(data + i * 2, &index, 2);
                } else {
                    std::memcpy(data + i * 4, &i, 4);
                }
            }
            mesh->GetIndexBuffer()->UpdateBuffer();
        } else {
            EXPECT_EQ(renderer_->CreateMesh(GPU::layoutDoubleTexCoord, {6, 0}, mesh), 0);
        }
        std::memcpy(mesh->GetVertexBuffer()->GetData(), kTriangles.data(), sizeof(kTriangles));
        mesh->GetVertexBuffer()->UpdateBuffer();
        return mesh;
    }

    // Which of the two triangles show red.
    std::pair<bool, bool> Drawn()
    {
        const auto pixels = ReadPixels();
        const uint8_t* lower = Pixel(pixels, 1, 1);
        const uint8_t* upper = Pixel(pixels, 6, 6);
        // Green must be zero whether or not the triangle was drawn, so a wrong texture coordinate
        // fails here.
        EXPECT_EQ(lower[1], 0);
        EXPECT_EQ(upper[1], 0);
        // Wipes the target, so that the next call reports just the draws made after this one.
        glClear(GL_COLOR_BUFFER_BIT);
        return {lower[0] == 255, upper[0] == 255};
    }
};

TEST_F(MesaMeshTest, MeshesDrawIndexedAndNonIndexedWithFirstAndCount)
{
    auto program = Program();
    renderer_->SetShaderProgram(program);
    renderer_->ApplyShaderParameters();
    struct Case {
        int first;
        int count;
        std::pair<bool, bool> drawn;
    };
    // Counts are triangles; first is an index (or vertex) position.
    const std::array<Case, 5> cases = {{
        {0, -1, {true, true}},
        {0, 1, {true, false}},
        {0, 5, {true, true}},
        {3, 1, {false, true}},
        {0, 0, {false, false}},
    }};
    // Format 0 stands for a mesh without indices, so the same cases run over plain vertices,
    // 16-bit and 32-bit indices.
    for (const int indexFormat : {0, 2, 1}) {
        auto mesh = Mesh(indexFormat != 0, static_cast<uint8_t>(indexFormat));
        for (const Case& c : cases) {
            // Count -1 draws the whole mesh and 5 is cut to the two triangles there are. With
            // first 3 and count 1, positions 3 to 5 are used, which is triangle 1.
            ASSERT_EQ(renderer_->DrawMesh(mesh.get(), c.first, c.count), 0);
            EXPECT_EQ(Drawn(), c.drawn) << "index format " << indexFormat << ", first " << c.first << ", count "
                                        << c.count;
        }
        ASSERT_EQ(renderer_->DrawMesh(mesh.get(), 1), 0);
        EXPECT_EQ(Drawn(), std::make_pair(true, false));
    }
}

// The layout still lists TEXCOORD, so its 8 bytes must move TEXCOORD1 from offset 12 to 20.
// Reading at 12 would fetch (0, 1) and turn the pixels green.
TEST_F(MesaMeshTest, AnAttributeTheProgramLacksStillTakesItsPlace)
{
    auto program = Program(kVertexNoFirst);
    renderer_->SetShaderProgram(program);
    renderer_->ApplyShaderParameters();
    auto mesh = Mesh(true);
    ASSERT_EQ(renderer_->DrawMesh(mesh.get(), -1), 0);
    EXPECT_EQ(Drawn(), std::make_pair(true, true));
}

// A vertex array belongs to a mesh and a program together. Six draws alternate between two
// programs, and the count of 2 shows that later rounds reuse the arrays.
TEST_F(MesaMeshTest, OneMeshDrawnWithTwoProgramsMakesTwoVertexArrays)
{
    auto first = Program();
    auto second = Program(kVertexNoFirst);
    auto mesh = Mesh(true);
    for (int round = 0; round < 3; ++round) {
        for (const auto& program : {first, second}) {
            renderer_->SetShaderProgram(program);
            renderer_->ApplyShaderParameters();
            ASSERT_EQ(renderer_->DrawMesh(mesh.get(), -1), 0);
            EXPECT_EQ(Drawn(), std::make_pair(true, true));
        }
    }
    EXPECT_EQ(static_cast<GPU::OGLMesh&>(*mesh).GetVertexArrayCount(), 2u);
    // Starts at -1 so that a query that writes nothing cannot pass for the expected 0.
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

// A draw without a program returns 0 like a successful one, makes no vertex array and reports
// itself in the log.
TEST_F(MesaMeshTest, DrawingWithoutAProgramSaysSoEveryTime)
{
    auto mesh = Mesh(false);
    ZelTest::CapturedLog log;
    renderer_->SetShaderProgram(nullptr);
    EXPECT_EQ(renderer_->DrawMesh(mesh.get(), -1), 0);
    EXPECT_EQ(renderer_->DrawMesh(mesh.get(), -1), 0);
    EXPECT_EQ(static_cast<GPU::OGLMesh&>(*mesh).GetVertexArrayCount(), 0u);
    const std::string text = log.Text();
    const auto first = text.find("Mesh: No Shader bounded!!");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("Mesh: No Shader bounded!!", first + 1), std::string::npos);
}

TEST_F(MesaMeshTest, AMeshAndItsBuffersLeaveNoMemoryCountedBehind)
{
    {
        auto mesh = Mesh(true);
        EXPECT_EQ(renderer_->GetMemory().vertexBuffers.bytes, 6u * 28u);
        // Six 16-bit indices, as Mesh() picks format 2 by default.
        EXPECT_EQ(renderer_->GetMemory().indexBuffers.bytes, 12u);
    }
    EXPECT_EQ(renderer_->GetMemory().vertexBuffers.count, 0u);
    EXPECT_EQ(renderer_->GetMemory().indexBuffers.count, 0u);
}

} // namespace
