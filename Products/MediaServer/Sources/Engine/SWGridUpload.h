#pragma once

#include <memory>

#include "Engine/SWGridGeometry.h"
#include "Renderer/GPUTypes.h"

namespace GPU_OLD {
class Mesh;
class Renderer;
} // namespace GPU_OLD

// Puts a warp mesh's positions into a GPU mesh of as many vertices (a quad of
// the same cells), each shifted by offset, and commits them.
void UploadWarpMesh(const SWWarpMesh& mesh, GPU_OLD::Mesh& target, GPU_OLD::Float2 offset = {});

// Makes the slot hold a coloured line mesh of the lines' vertex count (kept
// when it already has it) with the lines' positions and colours; none for no
// lines or when the renderer cannot make the mesh.
void UploadGridLines(GPU_OLD::Renderer& renderer, const SWGridLineMesh* lines, std::unique_ptr<GPU_OLD::Mesh>& slot);
