#pragma once

#include <cstdint>
#include <memory>

#include "GPU/Renderer/Mesh.h"
#include "GPU/Renderer/Texture.h"
#include "GPU/Vertices.h"

namespace AweSome {

// A batch of textured, coloured rectangles, four vertices each, drawn in one call.
class MeshSprites {
public:
    MeshSprites() = default;
    ~MeshSprites() { Destroy(); }
    MeshSprites(const MeshSprites&) = delete;
    MeshSprites& operator=(const MeshSprites&) = delete;

    int32_t Create(const GPU::RendererPtr& renderer, uint64_t count, bool dynamic);
    // From two opposite corners; ignored beyond the sprite count.
    void SetSprite(uint64_t index, const GPU::VERTEX_3P4C2T& a, const GPU::VERTEX_3P4C2T& b);
    // For writing the vertices in place, at any time while the mesh lasts:
    // from then on every update sends them all.
    GPU::VERTEX_3P4C2T* GetSpriteDataColored() const;
    // Sends the sprites to the GPU, unless they are set only through
    // SetSprite and none differs from what the GPU holds: the editor rewrites
    // every surface's handles at each resynchronisation, mostly unchanged.
    void UpdateSpriteData();
    // The first n sprites; all when n is negative or beyond the count.
    int32_t Render(const GPU::RendererPtr& renderer, int64_t n = -1);
    void Destroy();

    uint64_t GetSpriteCount() const { return spriteCount_; }
    const std::shared_ptr<GPU::GPUMesh>& GetMesh() const { return mesh_; }

private:
    std::shared_ptr<GPU::GPUMesh> mesh_;
    std::shared_ptr<GPU::VertexBuffer> vertexBuffer_;
    uint64_t spriteCount_ = 0;
    // Whether the vertices may differ from the buffer's on the GPU; whether
    // they may be written in place.
    bool changed_ = true;
    mutable bool writtenInPlace_ = false;
};

} // namespace AweSome
