/*
 * Builds textured meshes in device coordinates: a quad, a quadrilateral cut out of a texture, and
 * a grid drawn as one strip. The shared base creates the mapping first and sets a failed status
 * when that does not work, and the derived constructors then return before they make a mesh. Each
 * constructor writes its vertices once. The quad and the quadrilateral compare the renderer's
 * pixel centre correction at each draw with the one they last used and rewrite their positions
 * only when it differs.
 */
#include "Renderer/GPUSurface.h"

#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"
#include "Renderer/Renderer.h"

namespace GPU_OLD {

namespace {
constexpr Float4 kWhite{1.0F, 1.0F, 1.0F, 1.0F};
}

MappedObject::MappedObject(Renderer* renderer, int unitCount, const VertexFormat& format, Int4 alphaOperation)
    : GraphicalObject(renderer, nullptr)
    , unitCount_(unitCount)
    , format_(format)
{
    if (renderer_ == nullptr) {
        SetStatus(Result::kEmptySize);
        return;
    }
    ownedMapping_ = Mapping::Create(renderer_, unitCount);
    SetMapping(ownedMapping_.get());
    if (!ownedMapping_->IsValid()) {
        SetStatus(Result::kEmptySize);
        return;
    }
    for (int unit = 0; unit < unitCount; ++unit) {
        ownedMapping_->SetAlphaOperation(unit, alphaOperation);
    }
}

MappedObject::~MappedObject() = default;

GPUResultCode MappedObject::SetTexture(int unit, Texture2D* texture)
{
    // Without a renderer the constructor leaves no mapping, which gives kBadMapping here.
    return ownedMapping_ ? ownedMapping_->SetTexture(unit, texture) : Result::kBadMapping;
}

void MappedObject::SetColor(const Float4& colour)
{
    if (mesh_) {
        mesh_->FillColours(colour);
    }
}

// Uses mesh_ unchecked, so a constructor has to create the mesh before calling this.
void MappedObject::SetTexCoordAllUnits(int32_t vertex, float u, float v, float w)
{
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        mesh_->SetTexCoord(static_cast<int>(set), vertex, u, v, w);
    }
}

GPUSurface::GPUSurface(Renderer* renderer, int unitCount, const VertexFormat& format, Float2 halfSize,
                       Float2 offsetFactor)
    : MappedObject(renderer, unitCount, format, {COMBINE_REPLACE, ALPHA_OPERAND_PREVIOUS_ALPHA, 0, 0})
    , halfSize_(halfSize)
    , offsetFactor_(offsetFactor)
{
    if (!IsValid()) {
        return;
    }
    mesh_ = renderer_->CreateMesh(4, 0, PRIMITIVE_TRIANGLE_STRIP, format_);
    WritePositions();
    static constexpr float kTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int32_t v = 0; v < 4; ++v) {
        if (float* normals = mesh_->GetNormals()) {
            // Normals take three floats a vertex, so 3 * v + 2 is the z of vertex v.
            normals[3 * v + 2] = 1.0F;
        }
        SetTexCoordAllUnits(v, kTexCoords[v][0], kTexCoords[v][1]);
    }
    mesh_->CommitNormals();
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        mesh_->CommitTexCoords(static_cast<int>(set));
    }
    SetColor(kWhite);
}

void GPUSurface::WritePositions()
{
    // The order matches kTexCoords: top left, bottom left, top right, bottom right. With a half
    // size of (1, 1) and an offset of (0.01, 0.01), vertex 0 lands on (-0.99, 1.01).
    static constexpr float kCorners[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int32_t v = 0; v < 4; ++v) {
        mesh_->SetPosition(v, kCorners[v][0] * halfSize_.x + offset_.x, kCorners[v][1] * halfSize_.y + offset_.y);
    }
    mesh_->CommitPositions();
}

// The correction is asked for at each draw because it can differ from the one used for the stored
// vertices.
void GPUSurface::Refresh()
{
    const Float2 correction = renderer_->GetPixelCenterCorrection({1, 1});
    const Float2 offset{correction.x * offsetFactor_.x, correction.y * offsetFactor_.y};
    if (offset.x != offset_.x || offset.y != offset_.y) {
        offset_ = offset;
        WritePositions();
    }
}

GPUResultCode GPUSurface::Draw()
{
    if (!IsValid()) {
        return Result::kBadMesh;
    }
    Refresh();
    return GraphicalObject::Draw();
}

GPUResultCode GPUSurface::DrawFitted()
{
    return Draw();
}

GPUCropSurface::GPUCropSurface(Renderer* renderer, int unitCount, const VertexFormat& format)
    : MappedObject(renderer, unitCount, format, {COMBINE_REPLACE, ALPHA_OPERAND_PREVIOUS_ALPHA, 0, 0})
{
    if (!IsValid()) {
        return;
    }
    // One centre, four corners, and the first corner again to close the fan.
    mesh_ = renderer_->CreateMesh(6, 0, PRIMITIVE_TRIANGLE_FAN, format_);
    if (float* normals = mesh_->GetNormals()) {
        for (int32_t v = 0; v < 6; ++v) {
            normals[3 * v + 2] = 1.0F;
        }
        mesh_->CommitNormals();
    }
    WriteVertices();
    SetColor(kWhite);
}

// Maps corners from 0..1 with y down to -1..1 with y up, while the texture coordinates keep the
// unmapped values. The centre is the average of the corners: for the full square both sums are 2,
// which puts it at (0, 0) with texture coordinate (0.5, 0.5), before the offset.
void GPUCropSurface::WriteVertices()
{
    float sumX = 0.0F;
    float sumY = 0.0F;
    for (const Float2& corner : corners_) {
        sumX += corner.x;
        sumY += corner.y;
    }
    // A depth of 2 gives the centre 0.5 and the rim 0; a depth of 0 or less gives every vertex 1.
    const float centreW = depth_ > 0.0F ? 1.0F / depth_ : 1.0F;
    const float rimW = depth_ > 0.0F ? 0.0F : 1.0F;
    mesh_->SetPosition(0, sumX * 0.5F - 1.0F + offset_.x, 1.0F - 0.5F * sumY + offset_.y);
    SetTexCoordAllUnits(0, sumX / 4.0F, sumY / 4.0F, centreW);
    for (int32_t k = 0; k < 5; ++k) {
        // k = 4 wraps round to corner 0 for the closing vertex.
        const Float2& corner = corners_[static_cast<size_t>(k % 4)];
        mesh_->SetPosition(k + 1, 2.0F * corner.x - 1.0F + offset_.x, 1.0F - 2.0F * corner.y + offset_.y);
        SetTexCoordAllUnits(k + 1, corner.x, corner.y, rimW);
    }
    mesh_->CommitPositions();
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        mesh_->CommitTexCoords(static_cast<int>(set));
    }
}

GPUResultCode GPUCropSurface::DrawFitted(const Corners& corners, float depth)
{
    if (!IsValid()) {
        return Result::kBadMesh;
    }
    const Float2 offset = renderer_->GetPixelCenterCorrection({1, 1});
    // Any difference in offset, depth or corners calls for new vertices; otherwise the mesh is
    // drawn as it stands.
    bool same = offset.x == offset_.x && offset.y == offset_.y && depth == depth_;
    for (size_t k = 0; k < 4 && same; ++k) {
        same = corners[k].x == corners_[k].x && corners[k].y == corners_[k].y;
    }
    if (!same) {
        offset_ = offset;
        // RenderSecond passes corners_ itself, in which case this assignment changes nothing.
        corners_ = corners;
        depth_ = depth;
        WriteVertices();
    }
    return GraphicalObject::Draw();
}

GPUGrid::GPUGrid(Renderer* renderer, int unitCount, const VertexFormat& format, Float2 halfSize, Int2 gridSize)
    : MappedObject(renderer, unitCount, format, {COMBINE_REPLACE, ALPHA_OPERAND_PREVIOUS_ALPHA, 0, 0})
    , columns_(gridSize.x)
    , rows_(gridSize.y)
    , halfSize_(halfSize)
{
    if (!IsValid()) {
        return;
    }
    // Has to come before the loops, which divide by both counts.
    if (columns_ < 1 || rows_ < 1) {
        SetStatus(Result::kEmptySize);
        return;
    }
    const int32_t across = columns_ + 1;
    // Each band of cells needs 2 * (columns_ + 1) indices for its vertices and 4 for the join,
    // hence 2 * columns_ + 6. A grid of 3 by 2 has 12 vertices and 24 indices.
    mesh_ = renderer_->CreateMesh(across * (rows_ + 1), (2 * columns_ + 6) * rows_, PRIMITIVE_TRIANGLE_STRIP,
                                  format_);
    for (int32_t r = 0; r <= rows_; ++r) {
        for (int32_t c = 0; c <= columns_; ++c) {
            const int32_t vertex = r * across + c;
            const float u = static_cast<float>(c) / static_cast<float>(columns_);
            const float v = static_cast<float>(r) / static_cast<float>(rows_);
            // Row 0 is the top edge. With 4 columns, c = 1 gives u = 0.25 and x = -0.5 *
            // halfSize_.x, before the offset.
            mesh_->SetPosition(vertex, u * 2.0F * halfSize_.x - halfSize_.x + offset_.x,
                               halfSize_.y - v * 2.0F * halfSize_.y + offset_.y);
            if (float* normals = mesh_->GetNormals()) {
                normals[3 * vertex + 2] = 1.0F;
            }
            SetTexCoordAllUnits(vertex, u, v);
        }
    }
    // One strip: each band of rows, then a degenerate join to the next band's start.
    int32_t index = 0;
    for (int32_t r = 0; r < rows_; ++r) {
        for (int32_t c = 0; c <= columns_; ++c) {
            mesh_->SetIndex(index++, static_cast<uint32_t>(r * across + c));
            mesh_->SetIndex(index++, static_cast<uint32_t>((r + 1) * across + c));
        }
        // Repeated indices make triangles without area, which draw nothing. With 3 columns the
        // first band is 0 4 1 5 2 6 3 7, its join is 7 7 4 4, and the next band begins with 4 8.
        // The even number of indices per band keeps the winding the same in all bands.
        const auto last = static_cast<uint32_t>((r + 1) * across + columns_);
        const auto next = static_cast<uint32_t>((r + 1) * across);
        mesh_->SetIndex(index++, last);
        mesh_->SetIndex(index++, last);
        mesh_->SetIndex(index++, next);
        mesh_->SetIndex(index++, next);
    }
    mesh_->CommitPositions();
    mesh_->CommitNormals();
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        mesh_->CommitTexCoords(static_cast<int>(set));
    }
    mesh_->CommitIndices();
    SetColor(kWhite);
}

GPUResultCode GPUGrid::Draw()
{
    if (!IsValid()) {
        return Result::kBadMesh;
    }
    offset_ = renderer_->GetPixelCenterCorrection({1, 1});
    return GraphicalObject::Draw();
}

} // namespace GPU_OLD
