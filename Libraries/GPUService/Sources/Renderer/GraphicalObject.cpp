/*
 * Builds the vertex and index data of simple shapes (flat grid, ellipsoid, cube, tube, torus) and
 * draws them through a renderer. Each shape's constructor checks its arguments, asks the renderer
 * for a mesh, fills its arrays and commits them; refused arguments set a status and leave the mesh
 * null, which the later colour and coordinate setters test for. Grid shapes keep their vertices
 * row by row, so index and coordinate code must use the same row stride as the position code. The
 * tube and torus share one grid builder and supply just a function from (u, v) to a point and
 * normal. Drawing binds the mapping first, then submits the mesh.
 */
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
    // The mapping must be bound before the mesh is submitted; if binding fails, nothing is drawn
    // and the caller gets that error code.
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
    // At least one cell each way is needed, because the subdivisions are divisors in the grid
    // code. A refused quad keeps a null mesh. The size is not checked.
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
    // A grid has one more vertex than cells each way, and the strip takes two indices per column
    // of vertices in each row of cells. With 2 x 1 cells that is 3 * 2 = 6 vertices and 3 * 1 * 2
    // = 6 indices.
    mesh_ = renderer_->CreateMesh((columns + 1) * (rows + 1), (columns + 1) * rows * 2, PRIMITIVE_TRIANGLE_STRIP,
                                  format_);
    float* positions = mesh_->GetPositions();
    for (int32_t j = 0; j <= rows; ++j) {
        for (int32_t k = 0; k <= columns; ++k) {
            float* p = positions + 3 * (j * (columns + 1) + k);
            // The casts come before the division, as integer division would give 0 for every
            // column but the last. Width 4 in 2 columns gives x = -2, 0, 2; y starts at half the
            // height and falls, so row 0 is the top.
            p[0] = static_cast<float>(k) / static_cast<float>(columns) * size_.x - size_.x / 2.0F;
            p[1] = size_.y / 2.0F - static_cast<float>(j) / static_cast<float>(rows) * size_.y;
            p[2] = 0.0F;
        }
    }
    mesh_->CommitPositions();
    // The normals pointer is null when the mesh carries none; otherwise the whole quad faces +z.
    if (float* normals = mesh_->GetNormals()) {
        for (int32_t v = 0; v < mesh_->GetVertexCount(); ++v) {
            normals[3 * v] = 0.0F;
            normals[3 * v + 1] = 0.0F;
            normals[3 * v + 2] = 1.0F;
        }
        mesh_->CommitNormals();
    }
    // Each set first spans the full texture. When run from the constructor, this virtual call
    // reaches Quad's own version even for a derived class.
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        SetTextureCoordinates(static_cast<int>(set), {1.0F, 1.0F}, {0.0F, 0.0F});
    }
    int32_t index = 0;
    for (int32_t f = 0; f < rows; ++f) {
        for (int32_t k = 0; k <= columns; ++k) {
            // Upper and lower vertices alternate along the strip. With 2 x 1 cells the indices are
            // 0, 3, 1, 4, 2, 5, which matches the count given to CreateMesh.
            mesh_->SetIndex(index++, static_cast<uint32_t>(f * (columns + 1) + k));
            mesh_->SetIndex(index++, static_cast<uint32_t>((f + 1) * (columns + 1) + k));
        }
    }
    mesh_->CommitIndices();
    SetColor({1.0F, 1.0F, 1.0F, 1.0F});
}

void Quad::SetTextureCoordinates(int set, Float2 end, Float2 start)
{
    // The sign is tested before the cast, since a negative set would become a huge unsigned
    // number. Sets with more than 3 components are ignored without an error.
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
            // Interpolates from start at column 0 to end at the last column. Start 1 and end 0
            // flip the picture: 2 columns give 1, 0.5, 0. A one-component set gets just this
            // value, and a third component is left as it was.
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
    // n is a divisor for both angles, so less than 1 is refused and the mesh stays null.
    if (renderer_ == nullptr || n_ < 1) {
        SetStatus(Result::kEmptySize);
        return;
    }
    // The last column repeats the positions of the first, so that the seam can hold both ends of
    // the texture's range. With n = 4 there are 5 * 5 = 25 vertices and 2 * 4 * 5 = 40 indices.
    const int32_t side = n_ + 1;
    mesh_ = renderer_->CreateMesh(side * side, 2 * n_ * side, PRIMITIVE_TRIANGLE_STRIP, format_);
    float* positions = mesh_->GetPositions();
    float* normals = mesh_->GetNormals();
    for (int32_t g = 0; g <= n_; ++g) {
        const float t = 2.0F * kPi * static_cast<float>(g) / static_cast<float>(n_);
        for (int32_t i = 0; i <= n_; ++i) {
            const float p = kPi * static_cast<float>(i) / static_cast<float>(n_);
            // Row i runs from the +z pole to the -z pole and column g runs around the z axis. The
            // loops are nested the other way round, but storage is still row by row.
            float* position = positions + 3 * (i * side + g);
            position[0] = radii_.x * std::cos(t) * std::sin(p);
            position[1] = radii_.y * std::sin(t) * std::sin(p);
            position[2] = radii_.z * std::cos(p);
            if (normals != nullptr) {
                // The normal is the direction from the centre to the vertex, scaled to length 1.
                // If all radii are 0 the length is 0, and the test avoids dividing by it.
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
    // One strip covers all rows without restarts. With n = 4 it begins 0, 5, 1, 6 and passes from
    // 4, 9 to 5, 10 at the row's end. Vertices 9 and 5 share the seam position, so the joining
    // triangles have practically no area; this relies on the repeated column.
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
    // The lambda captures nothing, which lets it convert to the plain function pointer that the
    // fill routine takes. Here u grows evenly with the column.
    FillTextureCoordinates(set, end, start, [](int32_t j, int32_t n) {
        return static_cast<float>(j) / static_cast<float>(n);
    });
}

// Shared by both sphere classes: only the first coordinate depends on the across function, while
// the second runs evenly from start at the +z pole to end at the -z pole. Bad sets are ignored
// without an error.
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
    // The base constructor has already filled the coordinates with its plain version, as the
    // override is not reachable from there. They are written again here, unless the base refused
    // its arguments and there is no mesh.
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
        // The fraction climbs at double speed, then is folded back past the middle column. With n
        // = 4 the columns give 0, 0.5, 1, 0.5, 0, so both sides of the seam show the same texel
        // column.
        const float f = 2.0F * static_cast<float>(j) / static_cast<float>(n);
        return j > (n + 1) / 2 ? 2.0F - f : f;
    });
}

Cube::Cube(Renderer* renderer, Mapping* mapping, const VertexFormat& format, float edge)
    : GraphicalObject(renderer, mapping)
    , edge_(edge)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative edges.
    if (renderer_ == nullptr || !(edge > 0.0F)) {
        SetStatus(Result::kEmptySize);
        return;
    }
    // Per face: outward normal, then the right and up directions seen from outside.
    static constexpr float kFaces[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    // Top-left, bottom-left, bottom-right, top-right.
    static constexpr float kCorners[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    // Same corner order as kCorners, with v = 0 at the top; the two tables must change together.
    static constexpr float kTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Corners are not shared between faces, since each face needs its own normal and texture
    // coordinates: 6 * 4 vertices, and 6 faces * 2 triangles * 3 indices.
    mesh_ = renderer_->CreateMesh(24, 36, PRIMITIVE_TRIANGLES, format);
    const float half = edge * 0.5F;
    float* normals = mesh_->GetNormals();
    int32_t index = 0;
    for (int32_t face = 0; face < 6; ++face) {
        const auto& [n, r, u] = kFaces[face];
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t vertex = face * 4 + k;
            float p[3];
            for (int c = 0; c < 3; ++c) {
                // Starts at the face's centre and steps along its right and up directions. For
                // edge 2, the first face's top-left corner is (0,0,1) - (1,0,0) + (0,1,0) = (-1,
                // 1, 1).
                p[c] = half * (n[c] + kCorners[k][0] * r[c] + kCorners[k][1] * u[c]);
            }
            mesh_->SetPosition(vertex, p[0], p[1], p[2]);
            if (normals != nullptr) {
                for (int c = 0; c < 3; ++c) {
                    normals[3 * vertex + c] = n[c];
                }
            }
            for (uint32_t set = 0; set < format.texCoordCount; ++set) {
                mesh_->SetTexCoord(static_cast<int>(set), vertex, kTexCoords[k][0], kTexCoords[k][1]);
            }
        }
        // Both triangles turn counter-clockwise seen from outside. That holds as long as right
        // cross up equals the normal in each kFaces row. The last face yields 20, 21, 22, 20, 22,
        // 23.
        for (const int32_t k : {0, 1, 2, 0, 2, 3}) {
            mesh_->SetIndex(index++, static_cast<uint32_t>(face * 4 + k));
        }
    }
    mesh_->CommitPositions();
    mesh_->CommitNormals();
    for (uint32_t set = 0; set < format.texCoordCount; ++set) {
        mesh_->CommitTexCoords(static_cast<int>(set));
    }
    mesh_->CommitIndices();
    mesh_->FillColours({1.0F, 1.0F, 1.0F, 1.0F});
}

// Just stores the grid. The derived constructor calls Build itself once its radii are set, because
// the point function reads them.
MeshPrimitive::MeshPrimitive(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Int2 segments)
    : GraphicalObject(renderer, mapping)
    , segments_(segments)
    , format_(format)
{
}

void MeshPrimitive::Build(void (*point)(const MeshPrimitive& self, float u, float v, float* position, float* normal),
                          bool mirrored)
{
    // Past these a mesh would not fit its 32-bit counts.
    constexpr int32_t kMaxSegments = 4096;
    // At the limit there are 4097 * 4097 = 16,785,409 vertices and 6 * 4096 * 4096 = 100,663,296
    // indices, both within int32_t.
    if (renderer_ == nullptr || segments_.x < 1 || segments_.y < 1 || segments_.x > kMaxSegments ||
        segments_.y > kMaxSegments) {
        SetStatus(Result::kEmptySize);
        return;
    }
    const int32_t columns = segments_.x + 1;
    const int32_t rows = segments_.y + 1;
    mesh_ = renderer_->CreateMesh(columns * rows, 6 * segments_.x * segments_.y, PRIMITIVE_TRIANGLES, format_);
    float* positions = mesh_->GetPositions();
    float* normals = mesh_->GetNormals();
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t vertex = r * columns + c;
            const float u = static_cast<float>(c) / static_cast<float>(segments_.x);
            const float v = static_cast<float>(r) / static_cast<float>(segments_.y);
            // The point function writes its normal to a local array, as the mesh may have no
            // normals to write into. Positions go straight into the mesh.
            float normal[3] = {0.0F, 0.0F, 1.0F};
            point(*this, u, v, positions + 3 * vertex, normal);
            if (normals != nullptr) {
                // Point functions may return normals of any length; a zero normal stays zero
                // instead of being divided by 0.
                const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
                for (int k = 0; k < 3; ++k) {
                    normals[3 * vertex + k] = length > 0.0F ? normal[k] / length : 0.0F;
                }
            }
            // Mirroring folds u at the middle: 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives 0.5
            // again. Positions still use the unfolded u.
            const float across = mirrored ? (u <= 0.5F ? 2.0F * u : 2.0F - 2.0F * u) : u;
            for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
                mesh_->SetTexCoord(static_cast<int>(set), vertex, across, v);
            }
        }
    }
    int32_t index = 0;
    for (int32_t r = 0; r < segments_.y; ++r) {
        for (int32_t c = 0; c < segments_.x; ++c) {
            // a and b are neighbours in one row, d and e the vertices below them. With 2 x 1
            // segments the first cell gives 0, 3, 1, 1, 3, 4 and the second 1, 4, 2, 2, 4, 5.
            const auto a = static_cast<uint32_t>(r * columns + c);
            const auto b = a + 1;
            const auto d = a + static_cast<uint32_t>(columns);
            const auto e = d + 1;
            for (uint32_t i : {a, d, b, b, d, e}) {
                mesh_->SetIndex(index++, i);
            }
        }
    }
    mesh_->CommitPositions();
    if (normals != nullptr) {
        mesh_->CommitNormals();
    }
    mesh_->CommitIndices();
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        mesh_->CommitTexCoords(static_cast<int>(set));
    }
    SetVertexColor({1.0F, 1.0F, 1.0F, 1.0F});
}

void MeshPrimitive::SetVertexColor(const Float4& colour)
{
    if (mesh_) {
        mesh_->FillColours(colour);
    }
}

Cylinder::Cylinder(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii, Int2 segments,
                   bool mirrored)
    : MeshPrimitive(renderer, mapping, format, segments)
    , radii_(radii)
{
    Build(
        [](const MeshPrimitive& self, float u, float v, float* position, float* normal) {
            // The downcast is valid because Build is called from Cylinder's constructor body,
            // after radii_ has been initialised.
            const Float3 r = static_cast<const Cylinder&>(self).radii_;
            const float angle = 2.0F * kPi * u;
            position[0] = r.x * std::cos(angle);
            // v = 0 is the top at +r.y and v = 1 the bottom at -r.y, so the full height is twice
            // r.y.
            position[1] = r.y * (1.0F - 2.0F * v);
            position[2] = r.z * std::sin(angle);
            // Dividing by the radius gives the true normal of an ellipse, not the direction from
            // the axis. With r.x = 2 and r.z = 1 at 45 degrees it is about (0.35, 0.71) before
            // Build scales it. A zero radius gives 0 instead of a division by zero.
            normal[0] = r.x != 0.0F ? std::cos(angle) / r.x : 0.0F;
            normal[1] = 0.0F;
            normal[2] = r.z != 0.0F ? std::sin(angle) / r.z : 0.0F;
        },
        mirrored);
}

// Same geometry as the plain cylinder; only the mirrored flag passed on differs.
SymetricCylinder::SymetricCylinder(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii,
                                   Int2 segments)
    : Cylinder(renderer, mapping, format, radii, segments, true)
{
}

Donut::Donut(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii, Float2 tubeRadii,
             Int2 segments)
    : MeshPrimitive(renderer, mapping, format, segments)
    , radii_(radii)
    , tubeRadii_(tubeRadii)
{
    Build(
        [](const MeshPrimitive& self, float u, float v, float* position, float* normal) {
            const auto& donut = static_cast<const Donut&>(self);
            const float around = 2.0F * kPi * u;
            const float tube = 2.0F * kPi * v;
            // Offset of the tube's surface from the ring's centre line: positive on the outside,
            // negative towards the hole. With ring radius 3 and tube radius 1, x at u = 0 runs
            // between 4 and 2.
            const float ring = std::cos(tube) * donut.tubeRadii_.x;
            position[0] = (donut.radii_.x + ring) * std::cos(around);
            position[1] = (donut.radii_.y + ring) * std::sin(around);
            // The two factors multiply, so a zero in either one flattens the torus.
            position[2] = donut.radii_.z * donut.tubeRadii_.y * std::sin(tube);
            // This is the normal of a round tube and already has length 1; the radii do not enter
            // into it.
            normal[0] = std::cos(tube) * std::cos(around);
            normal[1] = std::cos(tube) * std::sin(around);
            normal[2] = std::sin(tube);
        },
        false);
}

} // namespace GPU_OLD
