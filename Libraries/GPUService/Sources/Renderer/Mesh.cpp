/*
 * Holds a drawable's vertex data in client memory and gives one way to write indices of either
 * width. The constructor sizes all arrays once from the counts and the format, zero-filled, so a
 * producer fills them through the getters or SetIndex and then calls the matching commit. An array
 * the format doesn't ask for stays empty, and that emptiness is the test the getters and
 * FillColours use.
 */
#include "Renderer/Mesh.h"

#include <stdexcept>

namespace GPU_OLD {

void VertexFormat::Set(bool color, bool normal, std::initializer_list<int32_t> sizes)
{
    // Checked before any field is written, so a throw leaves the format as it was.
    if (sizes.size() > kMaxTexCoordSets) {
        throw std::length_error("more than 8 texture-coordinate sets");
    }
    hasColor = color;
    hasNormal = normal;
    texCoordSizes = {};
    texCoordCount = 0;
    for (const int32_t size : sizes) {
        texCoordSizes[texCoordCount++] = size;
    }
}

VertexFormat VertexFormat::Make(bool color, bool normal, std::initializer_list<int32_t> sizes)
{
    VertexFormat format;
    format.Set(color, normal, sizes);
    return format;
}

Mesh::Mesh(Renderer* renderer, int32_t vertexCount, int32_t indexCount, int32_t primitive,
           const VertexFormat& format)
    : Object("Mesh")
    , renderer_(renderer)
    , indexed_(indexCount > 0)
    , texCoordSets_(static_cast<uint8_t>(format.texCoordCount))
    , vertexCount_(vertexCount > 0 ? vertexCount : 0)
    , indexCount_(indexCount > 0 ? indexCount : 0)
    , primitive_(primitive)
    , format_(format)
{
    const auto vertices = static_cast<size_t>(vertexCount_);
    positions_.assign(vertices * 3, 0.0F);
    if (format.hasNormal) {
        normals_.assign(vertices * 3, 0.0F);
    }
    if (format.hasColor) {
        colours_.assign(vertices * 4, 0.0F);
    }
    for (uint32_t set = 0; set < format.texCoordCount; ++set) {
        const int32_t size = format.texCoordSizes[set];
        // Only sizes 1 to 3 get an array, though other sets still count. With sizes {2, 4} and 10
        // vertices, set 0 gets 20 floats and GetTexCoords(1) returns null.
        if (size > 0 && size <= 3) {
            texCoords_[set].assign(vertices * static_cast<size_t>(size), 0.0F);
        }
    }
    if (indexed_) {
        // The width follows the number of indices: 65534 are stored in 16 bits, 65535 in 32.
        if (indexCount_ <= kMaxShortIndices) {
            indexWidth_ = 2;
            shortIndices_.assign(static_cast<size_t>(indexCount_), 0);
        } else {
            indexWidth_ = 4;
            longIndices_.assign(static_cast<size_t>(indexCount_), 0);
        }
    }
}

float* Mesh::GetTexCoords(int set) noexcept
{
    if (set < 0 || set >= static_cast<int>(VertexFormat::kMaxTexCoordSets) || texCoords_[static_cast<size_t>(set)].empty()) {
        return nullptr;
    }
    return texCoords_[static_cast<size_t>(set)].data();
}

void Mesh::SetIndex(int32_t i, uint32_t value) noexcept
{
    if (i < 0 || i >= indexCount_) {
        return;
    }
    if (indexWidth_ == 2) {
        shortIndices_[static_cast<size_t>(i)] = static_cast<uint16_t>(value);
    } else {
        longIndices_[static_cast<size_t>(i)] = value;
    }
}

uint32_t Mesh::GetIndex(int32_t i) const noexcept
{
    if (i < 0 || i >= indexCount_) {
        return 0;
    }
    return indexWidth_ == 2 ? shortIndices_[static_cast<size_t>(i)] : longIndices_[static_cast<size_t>(i)];
}

void Mesh::FillColours(const Float4& colour)
{
    if (colours_.empty()) {
        return;
    }
    for (size_t v = 0; v < colours_.size(); v += 4) {
        colours_[v] = colour.x;
        colours_[v + 1] = colour.y;
        colours_[v + 2] = colour.z;
        colours_[v + 3] = colour.w;
    }
    CommitColours();
}

} // namespace GPU_OLD
