#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "GPUTestSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/TransformationMatrix.h"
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
        mapping_ = Mapping::Create(renderer_.get(), 0);
    }
    void TearDown() override
    {
        mapping_.reset();
        OffscreenRendererTest::TearDown();
    }

    // Draws the mesh on a cleared surface; the pixels, bottom row first.
    std::vector<Bgra> DrawAndRead(Mesh& mesh, GPUResultCode* result = nullptr)
    {
        renderer_->BeginFrame();
        renderer_->BeginRender(-1);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->SetMapping(mapping_.get());
        const GPUResultCode drawn = renderer_->DrawMesh(&mesh);
        if (result != nullptr) {
            *result = drawn;
        }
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
    EXPECT_EQ(mesh->GetIndex(0), 0u);
    EXPECT_EQ(mesh->GetIndex(1), 2u);
    EXPECT_EQ(mesh->GetIndex(2), 1u);
    EXPECT_EQ(mesh->GetIndex(3), 3u);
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
    Quad quad(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {}), {2, 1}, {2.0F, 1.0F});
    const float* p = quad.GetMesh()->GetPositions();
    const float expected[6][2] = {{-1, 0.5F}, {0, 0.5F}, {1, 0.5F}, {-1, -0.5F}, {0, -0.5F}, {1, -0.5F}};
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(p[3 * v], expected[v][0]) << v;
        EXPECT_EQ(p[3 * v + 1], expected[v][1]) << v;
    }
    EXPECT_EQ(quad.GetMesh()->GetIndexCount(), 6);
}

TEST_F(MeshTest, SpheresHaveTheirVerticesOnTheSurface)
{
    Sphere sphere(renderer_.get(), mapping_.get(), VertexFormat::Make(false, true, {2}), {1.0F, 2.0F, 3.0F}, 2);
    Mesh* mesh = sphere.GetMesh();
    EXPECT_EQ(mesh->GetVertexCount(), 9);
    EXPECT_EQ(mesh->GetIndexCount(), 12);
    EXPECT_EQ(mesh->GetPositions()[0], 0.0F);
    EXPECT_EQ(mesh->GetPositions()[1], 0.0F);
    EXPECT_EQ(mesh->GetPositions()[2], 3.0F);
    EXPECT_EQ(mesh->GetNormals()[2], 1.0F);
    EXPECT_EQ(mesh->GetIndex(0), 0u);
    EXPECT_EQ(mesh->GetIndex(1), 3u);
    EXPECT_EQ(mesh->GetIndex(11), 8u);

    SymetricSphere symmetric(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {2}),
                             {1.0F, 1.0F, 1.0F}, 4);
    const float* uv = symmetric.GetMesh()->GetTexCoords(0);
    const float row[5] = {0.0F, 0.5F, 1.0F, 0.5F, 0.0F};
    for (int j = 0; j < 5; ++j) {
        EXPECT_FLOAT_EQ(uv[2 * j], row[j]) << j;
        // The second latitude row carries the same u.
        EXPECT_FLOAT_EQ(uv[2 * (5 + j)], row[j]) << j;
    }
    EXPECT_FLOAT_EQ(uv[2 * 5 + 1], 0.25F);
}

TEST_F(MeshTest, CylindersAndToriHaveTheirVerticesOnTheirSurfaces)
{
    SymetricCylinder cylinder(renderer_.get(), mapping_.get(), VertexFormat::Make(true, true, {2}), {1.0F, 2.0F, 3.0F},
                              {4, 2});
    ASSERT_TRUE(cylinder.IsValid());
    Mesh* tube = cylinder.GetMesh();
    EXPECT_EQ(tube->GetVertexCount(), 15);
    EXPECT_EQ(tube->GetIndexCount(), 6 * 4 * 2);
    for (int32_t v = 0; v < tube->GetVertexCount(); ++v) {
        const float* p = tube->GetPositions() + 3 * v;
        // On the ellipse of radii 1 and 3, from y = 2 down to -2.
        EXPECT_NEAR(p[0] * p[0] + p[2] * p[2] / 9.0F, 1.0F, 1e-5) << v;
        EXPECT_NEAR(p[1], 2.0F - 2.0F * static_cast<float>(v / 5), 1e-5) << v;
    }
    // Mirrored across: 0, 0.5, 1, 0.5, 0.
    const float row[5] = {0.0F, 0.5F, 1.0F, 0.5F, 0.0F};
    for (int c = 0; c < 5; ++c) {
        EXPECT_FLOAT_EQ(tube->GetTexCoords(0)[2 * c], row[c]) << c;
    }
    EXPECT_FLOAT_EQ(tube->GetColours()[3], 1.0F);

    Donut donut(renderer_.get(), mapping_.get(), VertexFormat::Make(false, true, {2}), {2.0F, 2.0F, 1.0F},
                {0.5F, 0.5F}, {8, 8});
    ASSERT_TRUE(donut.IsValid());
    Mesh* ring = donut.GetMesh();
    EXPECT_EQ(ring->GetVertexCount(), 81);
    for (int32_t v = 0; v < ring->GetVertexCount(); ++v) {
        const float* p = ring->GetPositions() + 3 * v;
        // Half a unit from the circle of radius 2 in the z = 0 plane.
        const float fromCircle = std::hypot(std::hypot(p[0], p[1]) - 2.0F, p[2]);
        EXPECT_NEAR(fromCircle, 0.5F, 1e-5) << v;
    }
    EXPECT_FALSE(Donut(renderer_.get(), mapping_.get(), VertexFormat{}, {1, 1, 1}, {1, 1}, {0, 4}).IsValid());
    EXPECT_FALSE(Cylinder(renderer_.get(), mapping_.get(), VertexFormat{}, {1, 1, 1}, {4, -1}).IsValid());
}

TEST_F(MeshTest, CubesTurnEveryFaceOutwardsWithTheWholeTextureUpright)
{
    Cube cube(renderer_.get(), mapping_.get(), VertexFormat::Make(true, true, {2}), 1.5F);
    Mesh* mesh = cube.GetMesh();
    ASSERT_EQ(mesh->GetVertexCount(), 24);
    ASSERT_EQ(mesh->GetIndexCount(), 36);
    const float* p = mesh->GetPositions();
    const float* n = mesh->GetNormals();
    const float* uv = mesh->GetTexCoords(0);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const int v = face * 4;
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_FLOAT_EQ(std::abs(p[3 * (v + k) + c]), 0.75F);
                EXPECT_FLOAT_EQ(n[3 * (v + k) + c], n[3 * v + c]);
            }
        }
        // Counter-clockwise from outside: the winding's normal is the face's.
        for (int t = 0; t < 2; ++t) {
            const float* a = p + 3 * mesh->GetIndex(face * 6 + t * 3);
            const float* b = p + 3 * mesh->GetIndex(face * 6 + t * 3 + 1);
            const float* c = p + 3 * mesh->GetIndex(face * 6 + t * 3 + 2);
            const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const float cross[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
            EXPECT_GT(cross[0] * n[3 * v] + cross[1] * n[3 * v + 1] + cross[2] * n[3 * v + 2], 0.0F);
        }
        // The first vertex is the face's top-left, the texture's (0, 0).
        EXPECT_FLOAT_EQ(uv[2 * v], 0.0F);
        EXPECT_FLOAT_EQ(uv[2 * v + 1], 0.0F);
        EXPECT_FLOAT_EQ(uv[2 * (v + 2)], 1.0F);
        EXPECT_FLOAT_EQ(uv[2 * (v + 2) + 1], 1.0F);
    }
    // The front face's top-left corner is up and to the left.
    EXPECT_FLOAT_EQ(p[0], -0.75F);
    EXPECT_FLOAT_EQ(p[1], 0.75F);
    EXPECT_FLOAT_EQ(p[2], 0.75F);
    EXPECT_FALSE(Cube(renderer_.get(), mapping_.get(), VertexFormat{}, 0.0F).IsValid());
}

TEST_F(MeshTest, CoordinateSetsOfMoreThanThreeFloatsAreLeftUnset)
{
    Quad quad(renderer_.get(), mapping_.get(), VertexFormat::Make(false, false, {2, 4, 3}), {1, 1}, {2.0F, 2.0F});
    EXPECT_NE(quad.GetMesh()->GetTexCoords(0), nullptr);
    EXPECT_EQ(quad.GetMesh()->GetTexCoords(1), nullptr);
    EXPECT_EQ(quad.GetMesh()->GetTexCoords(2)[3 * 3], 1.0F);
    quad.SetTextureCoordinates(1, {1.0F, 1.0F}, {0.0F, 0.0F});
    EXPECT_THROW(VertexFormat::Make(false, false, {2, 2, 2, 2, 2, 2, 2, 2, 2}), std::length_error);
}

TEST_F(MeshTest, IndicesAreSixteenBitsUpTo65534)
{
    const VertexFormat format = VertexFormat::Make(false, false, {});
    MeshOGL narrow(renderer_.get(), 4, 65534, PRIMITIVE_TRIANGLES, format);
    MeshOGL wide(renderer_.get(), 4, 65535, PRIMITIVE_TRIANGLES, format);
    EXPECT_EQ(narrow.GetIndexWidth(), 2);
    EXPECT_EQ(narrow.GetGLIndexType(), static_cast<uint32_t>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(wide.GetIndexWidth(), 4);
    EXPECT_EQ(wide.GetGLIndexType(), static_cast<uint32_t>(GL_UNSIGNED_INT));
    EXPECT_NE(wide.GetLongIndices(), nullptr);
    EXPECT_EQ(wide.GetShortIndices(), nullptr);
}

TEST_F(MeshTest, BothIndexWidthsDrawTheTriangles)
{
    // The left half of the surface as two triangles, then repeats of the first.
    for (const int32_t count : {6, 65535 + 3}) {
        MeshOGL mesh(renderer_.get(), 4, count, PRIMITIVE_TRIANGLES, VertexFormat::Make(true, false, {}));
        const float corners[4][2] = {{-1, 1}, {0, 1}, {-1, -1}, {0, -1}};
        for (int v = 0; v < 4; ++v) {
            mesh.GetPositions()[3 * v] = corners[v][0];
            mesh.GetPositions()[3 * v + 1] = corners[v][1];
        }
        mesh.FillColours({0.0F, 1.0F, 0.0F, 1.0F});
        const uint32_t order[6] = {0, 2, 1, 1, 2, 3};
        for (int32_t i = 0; i < count; ++i) {
            mesh.SetIndex(i, order[i < 6 ? i : i % 3]);
        }
        const std::vector<Bgra> pixels = DrawAndRead(mesh);
        EXPECT_EQ(pixels[0], (Bgra{0, 255, 0, 255})) << count;
        EXPECT_EQ(pixels[kWidth * kHeight - kWidth / 2 - 1], (Bgra{0, 255, 0, 255})) << count;
        EXPECT_EQ(pixels[kWidth - 1], (Bgra{0, 0, 0, 0})) << count;
    }
}

TEST_F(MeshTest, NothingIsDrawnIntoAnIncompleteFrameBuffer)
{
    Quad quad(renderer_.get(), mapping_.get(), VertexFormat::Make(true, false, {}), {1, 1}, {2.0F, 2.0F});
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    GLuint empty = 0;
    glGenFramebuffers(1, &empty);
    glBindFramebuffer(GL_FRAMEBUFFER, empty);
    EXPECT_EQ(renderer_->DrawMesh(quad.GetMesh()), 0);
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
    EXPECT_EQ(renderer_->DrawMesh(nullptr), Result::kBadMesh);
    EXPECT_EQ(renderer_->DrawMesh(&foreign), Result::kOtherRenderer);
    MeshOGL own(renderer_.get(), 3, 0, PRIMITIVE_TRIANGLES, VertexFormat{});
    GPUResultCode result = -1;
    // More vertices than the mesh holds draws only what it holds.
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    result = renderer_->DrawMesh(&own, 1000);
    renderer_->EndRender();
    renderer_->EndFrame();
    EXPECT_EQ(result, 0);
}

TEST_F(MeshTest, MatricesWorkOnTheirOwnStack)
{
    TransformationMatrixOGL wrong(renderer_.get(), 2);
    EXPECT_EQ(wrong.GetStatus(), Result::kBadMatrixMode);
    renderer_->BeginFrame();
    renderer_->BeginRender(-1);
    TransformationMatrix* modelView = renderer_->GetModelViewMatrix();
    TransformationMatrix* projection = renderer_->GetProjectionMatrix();
    modelView->Translate(1.0F, 2.0F, 3.0F);
    projection->Ortho(0.0F, 2.0F, 0.0F, 2.0F, -1.0F, 1.0F);
    EXPECT_EQ(modelView->Get()[12], 1.0F);
    EXPECT_EQ(modelView->Get()[14], 3.0F);
    EXPECT_EQ(projection->Get()[0], 1.0F);
    EXPECT_EQ(projection->Get()[12], -1.0F);
    // Projection x model-view: x 0 moves to 1, then to 0 in clip space.
    const auto product = renderer_->GetModelViewProjectionMatrix();
    EXPECT_FLOAT_EQ(product[12], 0.0F);
    EXPECT_FLOAT_EQ(product[13], 1.0F);
    modelView->Push();
    modelView->Scale(2.0F, 2.0F, 2.0F);
    EXPECT_EQ(modelView->Get()[0], 2.0F);
    modelView->Pop();
    EXPECT_EQ(modelView->Get()[0], 1.0F);
    projection->LoadIdentity();
    projection->Perspective(90.0F, 2.0F, 1.0F, 3.0F);
    EXPECT_FLOAT_EQ(projection->Get()[0], 0.5F);
    EXPECT_FLOAT_EQ(projection->Get()[5], 1.0F);
    EXPECT_FLOAT_EQ(projection->Get()[10], -2.0F);
    EXPECT_FLOAT_EQ(projection->Get()[14], -3.0F);
    modelView->LoadIdentity();
    modelView->Rotate(0.0F, 0.0F, 1.0F, 90.0F);
    EXPECT_NEAR(modelView->Get()[1], 1.0F, 1e-6);
    renderer_->EndRender();
    renderer_->EndFrame();
}

} // namespace
