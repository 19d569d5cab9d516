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

// A cube of the given edge centred on the origin: six faces of four vertices,
// each face showing the whole texture upright as seen from outside, wound
// counter-clockwise from outside.
class Cube : public GraphicalObject {
public:
    Cube(Renderer* renderer, Mapping* mapping, const VertexFormat& format, float edge);

    float GetEdge() const noexcept { return edge_; }

private:
    float edge_;
};

// A surface of (columns + 1) x (rows + 1) vertices drawn as indexed
// triangles, its texture running from (0, 0) to (1, 1) across the grid.
class MeshPrimitive : public GraphicalObject {
public:
    MeshPrimitive(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Int2 segments);

    void SetVertexColor(const Float4& colour);
    Int2 GetSegments() const noexcept { return segments_; }

protected:
    // Builds the mesh from the point and normal at (u, v) in 0..1 each; u
    // gives the texture's first coordinate through across.
    void Build(void (*point)(const MeshPrimitive& self, float u, float v, float* position, float* normal),
               bool mirrored);

    Int2 segments_;
    VertexFormat format_;
};

// An upright elliptic tube (radii x and z) from y down to -y, open at both
// ends, its texture running down from the top.
class Cylinder : public MeshPrimitive {
public:
    Cylinder(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii, Int2 segments,
             bool mirrored = false);

    void SetColor(const Float4& colour) { SetVertexColor(colour); }
    Float3 GetRadii() const noexcept { return radii_; }

private:
    Float3 radii_;
};

// A cylinder whose texture runs once to the far side and back, mirrored.
class SymetricCylinder : public Cylinder {
public:
    SymetricCylinder(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii, Int2 segments);
};

// A torus around the z axis: a ring of radii (x, y) swept by a tube of
// radii (across, along z), the tube's height scaled by z.
class Donut : public MeshPrimitive {
public:
    Donut(Renderer* renderer, Mapping* mapping, const VertexFormat& format, Float3 radii, Float2 tubeRadii,
          Int2 segments);

    Float3 GetRadii() const noexcept { return radii_; }
    Float2 GetTubeRadii() const noexcept { return tubeRadii_; }

private:
    Float3 radii_;
    Float2 tubeRadii_;
};

} // namespace GPU_OLD
