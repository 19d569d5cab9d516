#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

namespace GPU_OLD {

class Renderer;

enum PrimitiveType : int32_t {
    PRIMITIVE_POINTS = 0,
    PRIMITIVE_LINES = 1,
    PRIMITIVE_LINE_STRIP = 2,
    PRIMITIVE_TRIANGLES = 3,
    PRIMITIVE_TRIANGLE_STRIP = 4,
    PRIMITIVE_TRIANGLE_FAN = 5,
};

// What each vertex carries besides its position.
struct VertexFormat {
    static constexpr size_t kMaxTexCoordSets = 8;

    bool hasColor = false;
    bool hasNormal = false;
    std::array<int32_t, kMaxTexCoordSets> texCoordSizes{};
    uint32_t texCoordCount = 0;

    // Throws std::length_error for more than 8 sets.
    void Set(bool color, bool normal, std::initializer_list<int32_t> sizes);
    static VertexFormat Make(bool color, bool normal, std::initializer_list<int32_t> sizes);
};

// Vertex arrays in client memory with an optional index list, drawn as one
// primitive. Producers write the arrays, then call the matching commit.
class Mesh : public Object {
public:
    // At most this many indices are kept 16 bits wide.
    static constexpr int32_t kMaxShortIndices = 65534;

    Mesh(Renderer* renderer, int32_t vertexCount, int32_t indexCount, int32_t primitive, const VertexFormat& format);
    ~Mesh() override = default;

    virtual void CommitPositions() {}
    virtual void CommitColours() {}
    virtual void CommitNormals() {}
    virtual void CommitIndices() {}
    virtual void CommitTexCoords(int) {}
    virtual void CommitVertexBuffer() {}
    // -1 draws every vertex.
    virtual GPUResultCode Draw(int32_t vertexCount) = 0;

    Renderer* GetRenderer() const noexcept { return renderer_; }
    bool IsIndexed() const noexcept { return indexed_; }
    uint8_t GetTexCoordSetCount() const noexcept { return texCoordSets_; }
    int32_t GetVertexCount() const noexcept { return vertexCount_; }
    int32_t GetIndexCount() const noexcept { return indexCount_; }
    int32_t GetPrimitiveType() const noexcept { return primitive_; }
    const VertexFormat& GetFormat() const noexcept { return format_; }
    // 2 or 4 bytes; 0 without indices.
    int32_t GetIndexWidth() const noexcept { return indexWidth_; }

    float* GetPositions() noexcept { return positions_.data(); }
    float* GetNormals() noexcept { return normals_.empty() ? nullptr : normals_.data(); }
    float* GetColours() noexcept { return colours_.empty() ? nullptr : colours_.data(); }
    // Null for a set without an array (more than 3 floats per vertex).
    float* GetTexCoords(int set) noexcept;
    uint16_t* GetShortIndices() noexcept { return shortIndices_.empty() ? nullptr : shortIndices_.data(); }
    uint32_t* GetLongIndices() noexcept { return longIndices_.empty() ? nullptr : longIndices_.data(); }
    // Writes index i whatever the width.
    void SetIndex(int32_t i, uint32_t value) noexcept;
    uint32_t GetIndex(int32_t i) const noexcept;
    // Gives every vertex the colour when the format has colours, and commits them.
    void FillColours(const Float4& colour);

protected:
    Renderer* renderer_;
    bool indexed_;
    uint8_t texCoordSets_;
    int32_t vertexCount_;
    int32_t indexCount_;
    int32_t primitive_;
    VertexFormat format_;
    int32_t indexWidth_ = 0;
    std::vector<float> positions_;
    std::vector<float> normals_;
    std::vector<float> colours_;
    std::array<std::vector<float>, VertexFormat::kMaxTexCoordSets> texCoords_;
    std::vector<uint16_t> shortIndices_;
    std::vector<uint32_t> longIndices_;
};

} // namespace GPU_OLD
