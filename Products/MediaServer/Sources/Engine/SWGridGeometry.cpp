/*
 * Allocates the vertex buffers of output meshes and adjustment lines and sets their starting
 * contents.
 */
#include "Engine/SWGridGeometry.h"

#include <algorithm>

// The buffer size relies on columns_ and rows_ being declared, and so initialised, before
// positions_.
SWWarpMesh::SWWarpMesh(int32_t columns, int32_t rows)
    : columns_(std::max(columns, 1))
    , rows_(std::max(rows, 1))
    , positions_(3 * static_cast<std::size_t>(columns_ + 1) * static_cast<std::size_t>(rows_ + 1))
{
    for (int32_t k = 0; k <= rows_; ++k) {
        for (int32_t i = 0; i <= columns_; ++i) {
            Store(i, k, {static_cast<float>(i) / static_cast<float>(columns_),
                         1.0f - static_cast<float>(k) / static_cast<float>(rows_)});
        }
    }
}

SWGridLineMesh::SWGridLineMesh(int32_t vertexCount)
    : vertexCount_(std::max(vertexCount, 0))
    , positions_(3 * static_cast<std::size_t>(vertexCount_))
    , colours_(4 * static_cast<std::size_t>(vertexCount_))
{
}

void SWGridLineMesh::SetColour(const SWColour& colour) noexcept
{
    // Steps by 4 floats, one colour per vertex; with no vertices nothing is written.
    for (std::size_t i = 0; i < colours_.size(); i += 4) {
        std::copy(colour.begin(), colour.end(), colours_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
