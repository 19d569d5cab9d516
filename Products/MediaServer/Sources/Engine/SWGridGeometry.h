#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A float pair of the warp grids: a texture coordinate (u, v) or a position
// (x, y), a scale or an offset.
struct SWVector2 {
    float x = 0.0f;
    float y = 0.0f;

    friend SWVector2 operator+(SWVector2 a, SWVector2 b) noexcept { return {a.x + b.x, a.y + b.y}; }
    friend SWVector2 operator-(SWVector2 a, SWVector2 b) noexcept { return {a.x - b.x, a.y - b.y}; }
    friend SWVector2 operator*(float s, SWVector2 a) noexcept { return {s * a.x, s * a.y}; }
    bool operator==(const SWVector2&) const = default;
};

// Red, green, blue, alpha.
using SWColour = std::array<float, 4>;

// The vertex positions of an output mesh of columns x rows cells:
// (columns + 1) x (rows + 1) vertices of x, y, z, row by row. The first
// stored row holds texture row v = 1 and vertex column i holds u = i /
// columns. A new mesh is flat, x from -1 to 1 and y from 1 down to -1, as the
// engine's quad of size 2 x 2 is; the engine uploads the positions as they
// stand.
class SWWarpMesh {
public:
    // Counts below 1 are taken as 1.
    SWWarpMesh(int32_t columns, int32_t rows);

    int32_t GetColumns() const noexcept { return columns_; }
    int32_t GetRows() const noexcept { return rows_; }
    int32_t GetVertexCount() const noexcept { return (columns_ + 1) * (rows_ + 1); }
    const std::vector<float>& GetPositions() const noexcept { return positions_; }

    // Stores a position of the unit square as the vertex (2x - 1, 2y - 1, 0).
    void Store(int32_t column, int32_t storageRow, SWVector2 position) noexcept
    {
        float* vertex = &positions_[3 * (static_cast<std::size_t>(storageRow) * (columns_ + 1) + column)];
        vertex[0] = 2.0f * position.x - 1.0f;
        vertex[1] = 2.0f * position.y - 1.0f;
        vertex[2] = 0.0f;
    }
    // The vertex as stored (clip units).
    SWVector2 GetVertex(int32_t column, int32_t storageRow) const noexcept
    {
        const float* vertex = &positions_[3 * (static_cast<std::size_t>(storageRow) * (columns_ + 1) + column)];
        return {vertex[0], vertex[1]};
    }

private:
    int32_t columns_;
    int32_t rows_;
    std::vector<float> positions_;
};

// Separate line segments, each vertex a position of three floats and a colour
// of four, drawn untextured over an output while its grid is adjusted.
class SWGridLineMesh {
public:
    explicit SWGridLineMesh(int32_t vertexCount);

    int32_t GetVertexCount() const noexcept { return vertexCount_; }
    const std::vector<float>& GetPositions() const noexcept { return positions_; }
    const std::vector<float>& GetColours() const noexcept { return colours_; }

    void SetColour(const SWColour& colour) noexcept;
    // Stores a position of the unit square as (2x - 1, 2y - 1, 0).
    void Store(int32_t vertex, SWVector2 position) noexcept
    {
        float* out = &positions_[3 * static_cast<std::size_t>(vertex)];
        out[0] = 2.0f * position.x - 1.0f;
        out[1] = 2.0f * position.y - 1.0f;
        out[2] = 0.0f;
    }
    SWVector2 GetVertex(int32_t vertex) const noexcept
    {
        const float* in = &positions_[3 * static_cast<std::size_t>(vertex)];
        return {in[0], in[1]};
    }

private:
    int32_t vertexCount_;
    std::vector<float> positions_;
    std::vector<float> colours_;
};
