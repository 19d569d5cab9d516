#pragma once

#include <cstdint>
#include <memory>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/Mesh.h"

namespace GPU_OLD {

class Mapping;
class Renderer;

// A mesh (owned) drawn with a mapping (not owned).
class GraphicalObject : public Object {
public:
    GraphicalObject(Renderer* renderer, Mapping* mapping);
    ~GraphicalObject() override;

    // Binds the mapping and draws the mesh.
    virtual GPUResultCode Draw();
    // The second way of drawing, for the surfaces that have one.
    virtual GPUResultCode RenderSecond() { return Draw(); }

    Mesh* GetMesh() const noexcept { return mesh_.get(); }
    Mapping* GetMapping() const noexcept { return mapping_; }
    void SetMapping(Mapping* mapping) noexcept { mapping_ = mapping; }
    Renderer* GetRenderer() const noexcept { return renderer_; }

protected:
    Renderer* renderer_;
    Mapping* mapping_;
    std::unique_ptr<Mesh> mesh_;
};

// A flat rectangle of columns x rows cells centred on the origin, drawn as
// one indexed triangle strip. Texture coordinates run from (0, 0) at the top
// left to (1, 1) at the bottom right.
class Quad : public GraphicalObject {
public:
    Quad(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Int2 subdivisions, Float2 size);

    virtual void SetTextureCoordinates(int set, Float2 end, Float2 start);
    virtual void SetColor(const Float4& colour);
    virtual void Build();

    Int2 GetSubdivisions() const noexcept { return subdivisions_; }
    Float2 GetSize() const noexcept { return size_; }

private:
    Float2 size_;
    Int2 subdivisions_;
    uint8_t unitCount_ = 0;
    VertexFormat format_;
};

// An ellipsoid of N x N cells, one indexed triangle strip.
class Sphere : public GraphicalObject {
public:
    Sphere(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii, int32_t n);

    virtual void SetTextureCoordinates(int set, Float2 end, Float2 start);
    void SetColor(const Float4& colour);

    int32_t GetTessellation() const noexcept { return n_; }

protected:
    // across gives the u fraction of a column of the n + 1.
    void FillTextureCoordinates(int set, Float2 end, Float2 start, float (*across)(int32_t column, int32_t n));

    Float3 radii_;
    int32_t n_;
    VertexFormat format_;
};

// A sphere whose texture runs once to the far side and back, mirrored.
class SymetricSphere : public Sphere {
public:
    SymetricSphere(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii, int32_t n);

    void SetTextureCoordinates(int set, Float2 end, Float2 start) override;
};

// A cube of the given edge centred on the origin: 36 vertices, the six faces
// front, right, back, left, top and bottom as two triangles each, wound
// counter-clockwise from outside; each face shows the whole texture upright
// as seen from outside.
class Cube : public GraphicalObject {
public:
    Cube(Renderer* renderer, Mapping* mapping, const VertexFormat& format, float edge);

    virtual void SetColor(const Float4& colour);
    virtual void Build();

    float GetEdge() const noexcept { return edge_; }

private:
    float edge_;
    VertexFormat format_;
};

// A tube of sides x rows cells around the z axis, h high and centred on the
// origin, one indexed triangle strip; the texture wraps once around it.
class Cylinder : public GraphicalObject {
public:
    Cylinder(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float2 radii, float height,
             int32_t sides, int32_t rows);

    virtual void SetTexCoords(int unit, Float2 end, Float2 start);
    void SetColor(const Float4& colour);

    int32_t GetSides() const noexcept { return sides_; }
    int32_t GetRows() const noexcept { return rows_; }

protected:
    // across gives the u fraction of a side of the sides + 1.
    void FillTexCoords(int unit, Float2 end, Float2 start, float (*across)(int32_t side, int32_t sides));

    Float2 radii_;
    float height_;
    int32_t sides_;
    int32_t rows_;
    VertexFormat format_;
};

// A cylinder whose texture runs forward over the first half of the
// circumference and back over the second, so it has no seam.
class SymetricCylinder : public Cylinder {
public:
    SymetricCylinder(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float2 radii, float height,
                     int32_t sides, int32_t rows);

    void SetTexCoords(int unit, Float2 end, Float2 start) override;
};

// A torus around the x axis: major radii (Rx, Ry), tube radii (ra, rb),
// major x tube segments, one indexed triangle strip.
class Donut : public GraphicalObject {
public:
    Donut(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float2 majorRadii, Float2 tubeRadii,
          int32_t majorSegments, int32_t tubeSegments);

    virtual void SetTexCoords(int unit, Float2 end, Float2 start);
    void SetColor(const Float4& colour);

private:
    Float2 majorRadii_;
    Float2 tubeRadii_;
    int32_t majorSegments_;
    int32_t tubeSegments_;
    VertexFormat format_;
};

} // namespace GPU_OLD
