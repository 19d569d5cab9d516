/*
 * Copies warp and grid-line geometry into renderer meshes and then commits it. The warp path fills
 * a mesh the caller already has, while the line path may create, replace or drop the mesh in its
 * slot.
 */
#include "Engine/SWGridUpload.h"

#include <algorithm>

#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"

void UploadWarpMesh(const SWWarpMesh& mesh, GPU_OLD::Mesh& target, GPU_OLD::Float2 offset)
{
    const std::vector<float>& positions = mesh.GetPositions();
    float* out = target.GetPositions();
    // Three floats per vertex; the smaller size bounds the copy, so surplus target vertices keep
    // their old positions.
    const size_t count = std::min(positions.size(), static_cast<size_t>(3 * target.GetVertexCount()));
    for (size_t i = 0; i + 2 < count; i += 3) {
        out[i] = positions[i] + offset.x;
        out[i + 1] = positions[i + 1] + offset.y;
        out[i + 2] = positions[i + 2];
    }
    target.CommitPositions();
}

void UploadGridLines(GPU_OLD::Renderer& renderer, const SWGridLineMesh* lines, std::unique_ptr<GPU_OLD::Mesh>& slot)
{
    if (lines == nullptr) {
        slot.reset();
        return;
    }
    if (!slot || slot->GetVertexCount() != lines->GetVertexCount()) {
        slot = renderer.CreateMesh(lines->GetVertexCount(), 0, GPU_OLD::PRIMITIVE_LINES,
                                   GPU_OLD::VertexFormat::Make(true, false, {}));
    }
    // A mesh without a colour buffer is dropped too, because the copy below writes through that
    // pointer.
    if (!slot || slot->GetColours() == nullptr) {
        slot.reset();
        return;
    }
    // These copies check no bounds; the vertex count matched above is what makes them fit.
    std::copy(lines->GetPositions().begin(), lines->GetPositions().end(), slot->GetPositions());
    std::copy(lines->GetColours().begin(), lines->GetColours().end(), slot->GetColours());
    slot->CommitPositions();
    slot->CommitColours();
}
