/*
 * Builds the line and sprite meshes that frame a rectangle or triangle surface for editing.
 * GenerateBorderLines fills up to three line meshes from the same edges, and GenerateControlBoxes
 * places a sprite on each handle. Both take the tick from TickEnd, so the tick's handle sits where
 * its line ends. The meshes live in slots the caller owns: they are reused between calls, and a
 * failed creation leaves the slot empty for the next call to try again.
 */
#include "Engine/GraphData/GraphVirtualScreen/GraphSurfaceAids.h"

#include <cmath>

#include "Engine/GraphData/GraphData.h"

namespace GraphSurfaceAids {

namespace {

using V3 = Zel::Vector3D<float>;
using V4 = Zel::Vector4D<float>;

// An index past the end gives a default vector, so a short vertex list is never read out of
// bounds.
V3 at(const std::vector<GPU::VERTEX_3P2T2T>& vertices, size_t i)
{
    return i < vertices.size() ? V3{vertices[i].x, vertices[i].y, vertices[i].z} : V3{};
}

V3 add(V3 a, V3 b, float k = 1.0f) { return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; }

// The slot's mesh of that capacity, made anew when it has another.
AweSome::MeshLineSimple* lineSlot(const GPU::RendererPtr& renderer, std::unique_ptr<AweSome::MeshLineSimple>* slot,
                                  uint32_t capacity, int& made)
{
    // A null slot means the caller does not want this mesh, and the drawing below then skips it.
    if (!slot)
        return nullptr;
    if (*slot && (*slot)->GetCapacity() == capacity)
        return slot->get();
    auto mesh = std::make_unique<AweSome::MeshLineSimple>();
    // Counted before Create, so a failed attempt is included in the number returned.
    ++made;
    if (mesh->Create(renderer, capacity) < 0) {
        slot->reset();
        return nullptr;
    }
    *slot = std::move(mesh);
    return slot->get();
}

void setWidth(AweSome::MeshLineSimple& mesh, Zel::Vector2D<float> a, float width)
{
    // Converts a full width in pixels to half extents: 5 pixels of size 0.002 give 0.005.
    mesh.halfWidth = {a.x * width / 2.0f, a.y * width / 2.0f, a.x * width / 2.0f};
}

std::vector<std::pair<size_t, size_t>> edgesOf(Shape shape)
{
    // Vertices lie in row order, so 0, 2, 3, 1 walks the perimeter in one direction. That keeps
    // the offset normal of each edge on the same side of the outline.
    if (shape == Shape::Rectangle)
        return {{0, 2}, {2, 3}, {3, 1}, {1, 0}};
    return {{0, 1}, {1, 2}, {2, 0}};
}

void addCross(AweSome::MeshLineSimple& mesh, V3 c, Zel::Vector2D<float> r)
{
    mesh.AddLine({c.x - r.x, c.y, c.z}, {c.x + r.x, c.y, c.z});
    mesh.AddLine({c.x, c.y - r.y, c.z}, {c.x, c.y + r.y, c.z});
}

} // namespace

bool TickEnd(const Lines& lines, V3& start, V3& end)
{
    const auto& vertices = *lines.vertices;
    const bool rectangle = lines.shape == Shape::Rectangle;
    const V3 first = at(vertices, rectangle ? 2 : 1);
    const V3 second = at(vertices, rectangle ? 3 : 2);
    start = {(first.x + second.x) * 0.5f, (first.y + second.y) * 0.5f, (first.z + second.z) * 0.5f};
    const float dx = first.x - second.x;
    const float dy = first.y - second.y;
    const float dz = first.z - second.z;
    // groupPixel is (1/W, 1/H), so this is W/H: for a 1920 x 1080 group about 1.78. It brings dx
    // to the scale of dy, which makes the tick perpendicular in pixels rather than in identity
    // units.
    const float g = lines.groupPixel.x != 0.0f ? lines.groupPixel.y / lines.groupPixel.x : 1.0f;
    const float ex = dx * g;
    const float len = std::sqrt(dy * dy + ex * ex + dz * dz);
    // Set before the early return, so a caller that ignores the result still gets a usable point,
    // the edge's midpoint.
    end = start;
    // An edge of no length has no direction to stand the tick on.
    if (!(len > 0.0f) || !std::isfinite(len))
        return false;
    const float L = rectangle ? 20.0f : 15.0f;
    // The edge direction turned by a quarter. For a rectangle edge from (-0.5, 0.5) to (0.5, 0.5)
    // in a square group, dx is -1 and dy 0, so the end lies 20 pixels above (0, 0.5).
    end = {start.x + L * lines.tickScale.x * dy / len, start.y - L * lines.tickScale.y * ex / len,
           rectangle ? start.z + dz / len : start.z - dz / len};
    return true;
}

int GenerateBorderLines(const GPU::RendererPtr& renderer, const Lines& lines, const Slots& meshes)
{
    int made = 0;
    if (!renderer || !lines.vertices)
        return made;
    const bool rectangle = lines.shape == Shape::Rectangle;
    // Capacities count the lines added below: a rectangle's border takes 4 edges, 2 cross lines
    // and 1 tick, a triangle's 3 + 2 + 1. The outline has no tick, hence 6 and 5.
    AweSome::MeshLineSimple* border = lineSlot(renderer, meshes.border, rectangle ? 7 : 6, made);
    AweSome::MeshLineSimple* edge = lineSlot(renderer, meshes.edge, rectangle ? 7 : 3, made);
    AweSome::MeshLineSimple* outline = lineSlot(renderer, meshes.outline, rectangle ? 6 : 5, made);
    const Zel::Vector2D<float> a = lines.lineScale;
    const float K1 = lines.thick ? 2.5f : 0.0f;
    // The direction t points back to the edge's start, so 5 ends a border band one band width
    // early, where the next band begins at a square corner. The -1 of K4 lengthens the edge line
    // by its own width to close the corner on the other side.
    const float K2 = lines.thick ? 5.0f : 0.0f;
    const float K3 = lines.thick ? 0.5f : 0.0f;
    const float K4 = lines.thick ? -1.0f : 0.0f;
    if (border) {
        setWidth(*border, a, lines.thick ? 5.0f : lines.borderWidth);
        border->color = {1.0f, 0.0f, 0.0f, 0.8f};
        border->BeginLineDrawing();
    }
    if (edge) {
        setWidth(*edge, a, 1.0f);
        edge->color = {1.0f, 1.0f, 1.0f, 1.0f};
        edge->BeginLineDrawing();
    }
    if (outline) {
        setWidth(*outline, a, lines.outlineWidth);
        outline->color = lines.outlineColour;
        outline->BeginLineDrawing();
    }
    for (auto [from, to] : edgesOf(lines.shape)) {
        const V3 s = at(*lines.vertices, from);
        const V3 e = at(*lines.vertices, to);
        V3 d{s.x - e.x, s.y - e.y, s.z - e.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // An edge of no length keeps a zero direction, which avoids a division by zero and makes
        // both offsets vanish.
        if (length > 0.0f)
            d = {d.x / length, d.y / length, d.z / length};
        const V3 n{-a.x * d.y, a.y * d.x, d.z};
        const V3 t{a.x * d.x, a.y * d.y, d.z};
        if (border)
            border->AddLine(add(s, n, K1), add(add(e, n, K1), t, K2));
        if (edge)
            edge->AddLine(add(s, n, -K3), add(add(e, n, -K3), t, K4));
        if (outline)
            outline->AddLine(s, e);
    }
    const float r = lines.thick ? 8.0f : 4.0f;
    if (border && (lines.crossOnBorder || !rectangle)) {
        addCross(*border, lines.centre, a * r);
        V3 start, end;
        if (TickEnd(lines, start, end))
            border->AddLine(start, end);
    }
    if (outline && lines.crossOnOutline)
        addCross(*outline, lines.centre, a * 4.0f);
    // Each mesh that was begun above must also be ended; null entries are slots not asked for or
    // not created.
    for (AweSome::MeshLineSimple* mesh : {border, edge, outline}) {
        if (mesh)
            mesh->EndLineDrawing();
    }
    return made;
}

bool GenerateControlBoxes(const GPU::RendererPtr& renderer, const Handles& handles,
                          std::unique_ptr<AweSome::MeshSprites>& slot)
{
    if (!renderer || !handles.vertices)
        return false;
    const bool rectangle = handles.shape == Shape::Rectangle;
    bool made = false;
    // The capacity is fixed for the shape given when the mesh is made, so a slot must be emptied
    // before it serves the other shape.
    if (!slot) {
        slot = std::make_unique<AweSome::MeshSprites>();
        made = true;
        if (slot->Create(renderer, rectangle ? 9 : 4, true) < 0) {
            slot.reset();
            return made;
        }
    }
    const auto& atlas = GraphData::kHandleAtlas;
    // The index doubles as the handle's number: the sprite whose index equals selectedBox takes
    // the selected atlas entry.
    auto sprite = [&](uint64_t index, V3 point, Zel::Vector2D<float> h, int normal, int selected) {
        const GraphData::AtlasEntry& e = atlas[int(index) == handles.selectedBox ? selected : normal];
        GPU::VERTEX_3P4C2T first{point.x + h.x, point.y + h.y, point.z, 1, 1, 1, 1, e.u0, e.v0};
        GPU::VERTEX_3P4C2T second{point.x - h.x, point.y - h.y, point.z, 1, 1, 1, 1, e.u1, e.v1};
        slot->SetSprite(index, first, second);
    };
    const auto& v = *handles.vertices;
    const Zel::Vector2D<float> a = handles.handleScale;
    V3 tickStart, tickEnd;
    // The result can be ignored: for an edge of no length the handle falls on the edge's midpoint.
    TickEnd(handles.tick, tickStart, tickEnd);
    if (rectangle) {
        const V3 p0 = at(v, 0), p1 = at(v, 1), p2 = at(v, 2), p3 = at(v, 3);
        auto mid = [](V3 x, V3 y) { return V3{(x.x + y.x) * 0.5f, (x.y + y.y) * 0.5f, (x.z + y.z) * 0.5f}; };
        // Walks round the rectangle, so even indices are corners and odd ones edge midpoints;
        // index 3, for example, lies between vertices 1 and 3. Index 8 is the tick.
        const V3 points[8] = {p0, mid(p0, p1), p1, mid(p1, p3), p3, mid(p3, p2), p2, mid(p2, p0)};
        for (uint64_t i = 0; i < 8; ++i)
            sprite(i, points[i], a * 16.0f, 6, 7);
        sprite(8, tickEnd, a * 8.0f, 4, 5);
    } else {
        sprite(0, at(v, 0), a * 8.0f, 0, 1);
        // Handle numbers and vertex numbers differ here: handle 2 is vertex 1 and handle 1 is
        // vertex 2.
        sprite(2, at(v, 1), a * 8.0f, 0, 1);
        sprite(1, at(v, 2), a * 8.0f, 0, 1);
        sprite(3, tickEnd, a * 8.0f, 4, 5);
    }
    slot->UpdateSpriteData();
    return made;
}

} // namespace GraphSurfaceAids
