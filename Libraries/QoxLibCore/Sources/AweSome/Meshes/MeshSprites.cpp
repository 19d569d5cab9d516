/*
 * Draws many rectangles from one indexed mesh. Create writes the indices once, so later changes
 * touch only vertices, through SetSprite or through the pointer from GetSpriteDataColored.
 * UpdateSpriteData then uploads them, and has to run before Render for the changes to show. Two
 * flags decide whether that upload can be skipped.
 */
#include "AweSome/Meshes/MeshSprites.h"

#include <cstring>

#include "GPU/Renderer/Renderer.h"

namespace AweSome {

int32_t MeshSprites::Create(const GPU::RendererPtr& renderer, uint64_t count, bool dynamic)
{
    Destroy();
    std::shared_ptr<GPU::GPUMesh> mesh;
    GPU::ZEL_GPU_DESC_INDEXBUFFER indexDesc;
    indexDesc.indexCount = 6 * count;
    indexDesc.dynamic = 0;
    indexDesc.indexFormat = 2;
    const int32_t result = renderer->CreateMesh(GPU::layoutColorTexCoord,
                                                {4 * count, static_cast<uint8_t>(dynamic ? 1 : 0)}, indexDesc, mesh);
    if (result < 0 || !mesh) {
        return result < 0 ? result : -80;
    }
    auto* indices = reinterpret_cast<uint16_t*>(mesh->GetIndexBuffer()->GetData());
    for (uint64_t i = 0; i < count; ++i) {
        const auto first = static_cast<uint16_t>(4 * i);
        uint16_t* six = indices + 6 * i;
        // Sprite 2 owns vertices 8 to 11 and gets the triangles 8, 9, 11 and 9, 10, 11. This
        // relies on SetSprite writing the corners in order around the rectangle.
        six[0] = first;
        six[1] = static_cast<uint16_t>(first + 1);
        six[2] = static_cast<uint16_t>(first + 3);
        six[3] = static_cast<uint16_t>(first + 1);
        six[4] = static_cast<uint16_t>(first + 2);
        six[5] = static_cast<uint16_t>(first + 3);
    }
    mesh->GetIndexBuffer()->UpdateBuffer();
    mesh_ = std::move(mesh);
    vertexBuffer_ = mesh_->GetVertexBuffer();
    spriteCount_ = count;
    changed_ = true;
    // Pointers handed out earlier belonged to the previous buffer, so the new one starts without
    // in-place writers.
    writtenInPlace_ = false;
    return 0;
}

void MeshSprites::SetSprite(uint64_t index, const GPU::VERTEX_3P4C2T& a, const GPU::VERTEX_3P4C2T& b)
{
    auto* vertices = vertexBuffer_ ? reinterpret_cast<GPU::VERTEX_3P4C2T*>(vertexBuffer_->GetData()) : nullptr;
    if (vertices == nullptr || index >= spriteCount_) {
        return;
    }
    const float middle = (a.z + b.z) / 2;
    // Corners a (0, 0) and b (10, 20) give (0, 20) and (10, 0) as the other two. Those lie at the
    // mean depth and take the colour of a, while b keeps its own.
    const GPU::VERTEX_3P4C2T sprite[4] = {
        a, {a.x, b.y, middle, a.r, a.g, a.b, a.a, a.u, b.v}, b, {b.x, a.y, middle, a.r, a.g, a.b, a.a, b.u, a.v}};
    GPU::VERTEX_3P4C2T* four = vertices + 4 * index;
    if (std::memcmp(four, sprite, sizeof(sprite)) != 0) {
        std::memcpy(four, sprite, sizeof(sprite));
        changed_ = true;
    }
}

GPU::VERTEX_3P4C2T* MeshSprites::GetSpriteDataColored() const
{
    // Set inside a const method, hence mutable. The caller may keep the pointer and write at a
    // later time that cannot be seen here.
    writtenInPlace_ = true;
    return vertexBuffer_ ? reinterpret_cast<GPU::VERTEX_3P4C2T*>(vertexBuffer_->GetData()) : nullptr;
}

void MeshSprites::UpdateSpriteData()
{
    // Only changed_ is cleared below; writtenInPlace_ stays set until the next Create.
    if (vertexBuffer_ && (changed_ || writtenInPlace_)) {
        changed_ = false;
        vertexBuffer_->UpdateBuffer();
    }
}

int32_t MeshSprites::Render(const GPU::RendererPtr& renderer, int64_t n)
{
    // With 10 sprites, -1 and 11 both become 10, while 4 stays 4.
    if (n < 0 || static_cast<uint64_t>(n) > spriteCount_) {
        n = static_cast<int64_t>(spriteCount_);
    }
    if (n == 0) {
        return 0;
    }
    return mesh_ ? renderer->DrawMesh(mesh_.get(), static_cast<int>(2 * n)) : -3;
}

void MeshSprites::Destroy()
{
    vertexBuffer_.reset();
    mesh_.reset();
    // With a count of zero, Render returns 0 after Destroy and does not reach the missing mesh.
    spriteCount_ = 0;
}

} // namespace AweSome
