#include "Renderer/GraphicalObject.h"

#include <cmath>

#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"

namespace GPU_OLD {

namespace {
constexpr float kPi = 3.1415927F;
}

GraphicalObject::GraphicalObject(Renderer* renderer, Mapping* mapping)
    : Object("GraphicalObject")
    , renderer_(renderer)
    , mapping_(mapping)
{
}

GraphicalObject::~GraphicalObject() = default;

GPUResultCode GraphicalObject::Draw()
{
    const GPUResultCode mapped = renderer_->SetMapping(mapping_);
    if (mapped != Result::kOK) {
        return mapped;
    }
    return renderer_->DrawMesh(mesh_.get(), -1);
}

Quad::Quad(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Int2 subdivisions, Float2 size)
    : GraphicalObject(renderer, mapping)
    , size_(size)
    , subdivisions_(subdivisions)
    , unitCount_(mapping != nullptr ? mapping->GetUnitCount() : 0)
    , format_(format)
{
    if (renderer_ == nullptr || subdivisions_.x < 1 || subdivisions_.y < 1) {
        SetStatus(Result::kEmptySize);
        return;
    }
    Build();
}

void Quad::Build()
{
    const int32_t columns = subdivisions_.x;
    const int32_t rows = subdivisions_.y;
    mesh_ = renderer_->CreateMesh((columns + 1) * (rows + 1), (columns + 1) * rows * 2, PRIMITIVE_TRIANGLE_STRIP,
                                  format_);
    float* positions = mesh_->GetPositions();
    for (int32_t j = 0; j <= rows; ++j) {
        for (int32_t k = 0; k <= columns; ++k) {
            float* p = positions + 3 * (j * (columns + 1) + k);
            p[0] = static_cast<float>(k) / static_cast<float>(columns) * size_.x - size_.x / 2.0F;
            p[1] = size_.y / 2.0F - static_cast<float>(j) / static_cast<float>(rows) * size_.y;
            p[2] = 0.0F;
        }
    }
    mesh_->CommitPositions();
    if (float* normals = mesh_->GetNormals()) {
        for (int32_t v = 0; v < mesh_->GetVertexCount(); ++v) {
            normals[3 * v] = 0.0F;
            normals[3 * v + 1] = 0.0F;
            normals[3 * v + 2] = 1.0F;
        }
        mesh_->CommitNormals();
    }
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        SetTextureCoordinates(static_cast<int>(set), {1.0F, 1.0F}, {0.0F, 0.0F});
    }
    int32_t index = 0;
    for (int32_t f = 0; f < rows; ++f) {
        for (int32_t k = 0; k <= columns; ++k) {
            mesh_->SetIndex(index++, static_cast<uint32_t>(f * (columns + 1) + k));
            mesh_->SetIndex(index++, static_cast<uint32_t>((f + 1) * (columns + 1) + k));
        }
    }
    mesh_->CommitIndices();
    SetColor({1.0F, 1.0F, 1.0F, 1.0F});
}

void Quad::SetTextureCoordinates(int set, Float2 end, Float2 start)
{
    if (!mesh_ || set < 0 || static_cast<uint32_t>(set) >= format_.texCoordCount ||
        format_.texCoordSizes[static_cast<size_t>(set)] > 3) {
        return;
    }
    float* coordinates = mesh_->GetTexCoords(set);
    if (coordinates == nullptr) {
        return;
    }
    const int32_t size = format_.texCoordSizes[static_cast<size_t>(set)];
    const int32_t columns = subdivisions_.x;
    const int32_t rows = subdivisions_.y;
    for (int32_t j = 0; j <= rows; ++j) {
        for (int32_t k = 0; k <= columns; ++k) {
            float* uv = coordinates + size * (j * (columns + 1) + k);
            uv[0] = start.x + static_cast<float>(k) / static_cast<float>(columns) * (end.x - start.x);
            if (size > 1) {
                uv[1] = start.y + static_cast<float>(j) / static_cast<float>(rows) * (end.y - start.y);
            }
        }
    }
    mesh_->CommitTexCoords(set);
}

void Quad::SetColor(const Float4& colour)
{
    if (mesh_) {
        mesh_->FillColours(colour);
    }
}

Sphere::Sphere(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii, int32_t n)
    : GraphicalObject(renderer, mapping)
    , radii_(radii)
    , n_(n)
    , format_(format)
{
    if (renderer_ == nullptr || n_ < 1) {
        SetStatus(Result::kEmptySize);
        return;
    }
    const int32_t side = n_ + 1;
    mesh_ = renderer_->CreateMesh(side * side, 2 * n_ * side, PRIMITIVE_TRIANGLE_STRIP, format_);
    float* positions = mesh_->GetPositions();
    float* normals = mesh_->GetNormals();
    for (int32_t g = 0; g <= n_; ++g) {
        const float t = 2.0F * kPi * static_cast<float>(g) / static_cast<float>(n_);
        for (int32_t i = 0; i <= n_; ++i) {
            const float p = kPi * static_cast<float>(i) / static_cast<float>(n_);
            float* position = positions + 3 * (i * side + g);
            position[0] = radii_.x * std::cos(t) * std::sin(p);
            position[1] = radii_.y * std::sin(t) * std::sin(p);
            position[2] = radii_.z * std::cos(p);
            if (normals != nullptr) {
                const float length = std::sqrt(position[0] * position[0] + position[1] * position[1] +
                                               position[2] * position[2]);
                float* normal = normals + 3 * (i * side + g);
                for (int c = 0; c < 3; ++c) {
                    normal[c] = length > 0.0F ? position[c] / length : 0.0F;
                }
            }
        }
    }
    mesh_->CommitPositions();
    if (normals != nullptr) {
        mesh_->CommitNormals();
    }
    for (int32_t i = 0; i < n_ * side; ++i) {
        mesh_->SetIndex(2 * i, static_cast<uint32_t>(i));
        mesh_->SetIndex(2 * i + 1, static_cast<uint32_t>(i + side));
    }
    mesh_->CommitIndices();
    // Not virtual here: a sphere is built with its own coordinates.
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        Sphere::SetTextureCoordinates(static_cast<int>(set), {1.0F, 1.0F}, {0.0F, 0.0F});
    }
    SetColor({1.0F, 1.0F, 1.0F, 1.0F});
}

void Sphere::SetTextureCoordinates(int set, Float2 end, Float2 start)
{
    FillTextureCoordinates(set, end, start, [](int32_t j, int32_t n) {
        return static_cast<float>(j) / static_cast<float>(n);
    });
}

void Sphere::FillTextureCoordinates(int set, Float2 end, Float2 start, float (*across)(int32_t column, int32_t n))
{
    if (!mesh_ || set < 0 || static_cast<uint32_t>(set) >= format_.texCoordCount) {
        return;
    }
    const int32_t size = format_.texCoordSizes[static_cast<size_t>(set)];
    float* coordinates = mesh_->GetTexCoords(set);
    if (size > 3 || coordinates == nullptr) {
        return;
    }
    const int32_t side = n_ + 1;
    for (int32_t i = 0; i <= n_; ++i) {
        for (int32_t j = 0; j <= n_; ++j) {
            float* uv = coordinates + size * (i * side + j);
            uv[0] = start.x + across(j, n_) * (end.x - start.x);
            if (size > 1) {
                uv[1] = start.y + static_cast<float>(i) / static_cast<float>(n_) * (end.y - start.y);
            }
        }
    }
    mesh_->CommitTexCoords(set);
}

void Sphere::SetColor(const Float4& colour)
{
    if (mesh_) {
        mesh_->FillColours(colour);
    }
}

SymetricSphere::SymetricSphere(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii,
                               int32_t n)
    : Sphere(renderer, mapping, format, radii, n)
{
    if (!IsValid()) {
        return;
    }
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        SetTextureCoordinates(static_cast<int>(set), {1.0F, 1.0F}, {0.0F, 0.0F});
    }
}

void SymetricSphere::SetTextureCoordinates(int set, Float2 end, Float2 start)
{
    // Out to the far side and back.
    FillTextureCoordinates(set, end, start, [](int32_t j, int32_t n) {
        const float f = 2.0F * static_cast<float>(j) / static_cast<float>(n);
        return j > (n + 1) / 2 ? 2.0F - f : f;
    });
}

Cube::Cube(Renderer* renderer, Mapping* mapping, const VertexFormat& format, float edge)
    : GraphicalObject(renderer, mapping)
    , edge_(edge)
    , format_(format)
{
    if (renderer_ == nullptr || !(edge > 0.0F)) {
        SetStatus(Result::kEmptySize);
        return;
    }
    Build();
}

void Cube::Build()
{
    // Per face: outward normal, then the right and up directions seen from outside.
    static constexpr float kFaces[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   // front
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // right
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, // back
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // left
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  // top
        {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, // bottom
    };
    // (top-left, bottom-left, bottom-right) and (bottom-right, top-right, top-left).
    static constexpr float kCorners[6][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static constexpr float kTexCoords[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
    mesh_ = renderer_->CreateMesh(36, 0, PRIMITIVE_TRIANGLES, format_);
    const float half = edge_ * 0.5F;
    float* normals = mesh_->GetNormals();
    for (int32_t face = 0; face < 6; ++face) {
        const auto& [n, r, u] = kFaces[face];
        for (int32_t k = 0; k < 6; ++k) {
            const int32_t vertex = face * 6 + k;
            float p[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = half * (n[c] + kCorners[k][0] * r[c] + kCorners[k][1] * u[c]);
            }
            mesh_->SetPosition(vertex, p[0], p[1], p[2]);
            if (normals != nullptr) {
                for (int c = 0; c < 3; ++c) {
                    normals[3 * vertex + c] = n[c];
                }
            }
            for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
                mesh_->SetTexCoord(static_cast<int>(set), vertex, kTexCoords[k][0], kTexCoords[k][1]);
            }
        }
    }
    mesh_->CommitPositions();
    if (normals != nullptr) {
        mesh_->CommitNormals();
    }
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        mesh_->CommitTexCoords(static_cast<int>(set));
    }
    SetColor({1.0F, 1.0F, 1.0F, 1.0F});
}

void Cube::SetColor(const Float4& colour)
{
    if (mesh_) {
        mesh_->FillColours(colour);
    }
}

namespace {

// Normals along the positions, as the solids of the sphere family have them.
void NormalsFromPositions(Mesh& mesh)
{
    float* normals = mesh.GetNormals();
    if (normals == nullptr) {
        return;
    }
    const float* positions = mesh.GetPositions();
    for (int32_t v = 0; v < mesh.GetVertexCount(); ++v) {
        const float* p = positions + 3 * v;
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int c = 0; c < 3; ++c) {
            normals[3 * v + c] = length > 0.0F ? p[c] / length : 0.0F;
        }
    }
    mesh.CommitNormals();
}

// A strip through rows of columns + 1 vertices: pairs (k, k + columns + 1).
void StripIndices(Mesh& mesh, int32_t columns, int32_t rows)
{
    for (int32_t k = 0; k < (columns + 1) * rows; ++k) {
        mesh.SetIndex(2 * k, static_cast<uint32_t>(k));
        mesh.SetIndex(2 * k + 1, static_cast<uint32_t>(k + columns + 1));
    }
    mesh.CommitIndices();
}

// Coordinates of a grid of (columns + 1) x (rows + 1) vertices, vertex
// j x (columns + 1) + i; sets of more than 3 floats are left alone.
void FillGridTexCoords(Mesh& mesh, const VertexFormat& format, int unit, Float2 end, Float2 start, int32_t columns,
                       int32_t rows, float (*across)(int32_t column, int32_t columns))
{
    if (unit < 0 || static_cast<uint32_t>(unit) >= format.texCoordCount ||
        format.texCoordSizes[static_cast<size_t>(unit)] > 3 || mesh.GetTexCoords(unit) == nullptr) {
        return;
    }
    for (int32_t j = 0; j <= rows; ++j) {
        for (int32_t i = 0; i <= columns; ++i) {
            mesh.SetTexCoord(unit, j * (columns + 1) + i, start.x + across(i, columns) * (end.x - start.x),
                             start.y + static_cast<float>(j) / static_cast<float>(rows) * (end.y - start.y));
        }
    }
    mesh.CommitTexCoords(unit);
}

float Fraction(int32_t i, int32_t n)
{
    return static_cast<float>(i) / static_cast<float>(n);
}

} // namespace

Cylinder::Cylinder(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float2 radii, float height,
                   int32_t sides, int32_t rows)
    : GraphicalObject(renderer, mapping)
    , radii_(radii)
    , height_(height)
    , sides_(sides)
    , rows_(rows)
    , format_(format)
{
    if (renderer_ == nullptr || sides_ < 1 || rows_ < 1) {
        SetStatus(Result::kEmptySize);
        return;
    }
    mesh_ = renderer_->CreateMesh((sides_ + 1) * (rows_ + 1), 2 * (sides_ + 1) * rows_, PRIMITIVE_TRIANGLE_STRIP,
                                  format_);
    for (int32_t j = 0; j <= rows_; ++j) {
        for (int32_t i = 0; i <= sides_; ++i) {
            const float a = 2.0F * kPi * Fraction(i, sides_);
            mesh_->SetPosition(j * (sides_ + 1) + i, radii_.x * std::cos(a) + radii_.y * std::sin(a),
                               radii_.x * std::cos(a) - radii_.y * std::sin(a),
                               Fraction(j, rows_) * height_ - height_ / 2.0F);
        }
    }
    mesh_->CommitPositions();
    NormalsFromPositions(*mesh_);
    StripIndices(*mesh_, sides_, rows_);
    // Not virtual here: a cylinder is built with its own coordinates.
    for (uint32_t unit = 0; unit < format_.texCoordCount; ++unit) {
        Cylinder::SetTexCoords(static_cast<int>(unit), {1.0F, 1.0F}, {0.0F, 0.0F});
    }
    SetColor({1.0F, 1.0F, 1.0F, 1.0F});
}

void Cylinder::SetTexCoords(int unit, Float2 end, Float2 start)
{
    FillTexCoords(unit, end, start, Fraction);
}

void Cylinder::FillTexCoords(int unit, Float2 end, Float2 start, float (*across)(int32_t side, int32_t sides))
{
    if (mesh_) {
        FillGridTexCoords(*mesh_, format_, unit, end, start, sides_, rows_, across);
    }
}

void Cylinder::SetColor(const Float4& colour)
{
    if (mesh_) {
        mesh_->FillColours(colour);
    }
}

SymetricCylinder::SymetricCylinder(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float2 radii,
                                   float height, int32_t sides, int32_t rows)
    : Cylinder(renderer, mapping, format, radii, height, sides, rows)
{
    if (!IsValid()) {
        return;
    }
    for (uint32_t unit = 0; unit < format_.texCoordCount; ++unit) {
        SetTexCoords(static_cast<int>(unit), {1.0F, 1.0F}, {0.0F, 0.0F});
    }
}

void SymetricCylinder::SetTexCoords(int unit, Float2 end, Float2 start)
{
    FillTexCoords(unit, end, start, [](int32_t i, int32_t sides) {
        const float f = 2.0F * static_cast<float>(i) / static_cast<float>(sides);
        return i > (sides + 1) / 2 ? 2.0F - f : f;
    });
}

Donut::Donut(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float2 majorRadii, Float2 tubeRadii,
             int32_t majorSegments, int32_t tubeSegments)
    : GraphicalObject(renderer, mapping)
    , majorRadii_(majorRadii)
    , tubeRadii_(tubeRadii)
    , majorSegments_(majorSegments)
    , tubeSegments_(tubeSegments)
    , format_(format)
{
    if (renderer_ == nullptr || majorSegments_ < 1 || tubeSegments_ < 1) {
        SetStatus(Result::kEmptySize);
        return;
    }
    const int32_t m = majorSegments_;
    const int32_t t = tubeSegments_;
    mesh_ = renderer_->CreateMesh((m + 1) * (t + 1), 2 * (m + 1) * t, PRIMITIVE_TRIANGLE_STRIP, format_);
    for (int32_t j = 0; j <= t; ++j) {
        const float p = 2.0F * kPi * Fraction(j, t);
        for (int32_t i = 0; i <= m; ++i) {
            const float a = 2.0F * kPi * Fraction(i, m);
            mesh_->SetPosition(j * (m + 1) + i, tubeRadii_.y * std::sin(p),
                               (majorRadii_.y + tubeRadii_.x * std::cos(p)) * std::sin(a),
                               (majorRadii_.x + tubeRadii_.x * std::cos(p)) * std::cos(a));
        }
    }
    mesh_->CommitPositions();
    NormalsFromPositions(*mesh_);
    StripIndices(*mesh_, m, t);
    for (uint32_t unit = 0; unit < format_.texCoordCount; ++unit) {
        Donut::SetTexCoords(static_cast<int>(unit), {1.0F, 1.0F}, {0.0F, 0.0F});
    }
    SetColor({1.0F, 1.0F, 1.0F, 1.0F});
}

void Donut::SetTexCoords(int unit, Float2 end, Float2 start)
{
    if (mesh_) {
        FillGridTexCoords(*mesh_, format_, unit, end, start, majorSegments_, tubeSegments_, Fraction);
    }
}

void Donut::SetColor(const Float4& colour)
{
    if (mesh_) {
        mesh_->FillColours(colour);
    }
}

} // namespace GPU_OLD
