/*
 * Turns line segments into thick rectangles, six vertices each, written straight into the memory
 * of a vertex buffer. After Create, a round runs BeginLineDrawing, AddLine for each line,
 * EndLineDrawing, then Render. Beginning a round only resets the count and leaves the old vertices
 * in place, so AddLine can compare each new line with the one last written at its position and
 * EndLineDrawing can skip the upload when nothing differs.
 */
#include "AweSome/Meshes/MeshLineSimple.h"

#include <cmath>
#include <cstring>

#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"

namespace AweSome {

// Seven floats without padding: AddLine compares and copies whole vertices as raw bytes.
static_assert(sizeof(MeshLineSimple::Vertex) == 28);

int32_t MeshLineSimple::Create(const GPU::RendererPtr& renderer, uint32_t capacity)
{
    Destroy();
    std::shared_ptr<GPU::GPUMesh> mesh;
    // Six vertices for each line. The 64-bit factor keeps the product from wrapping at large
    // capacities: 1,000,000,000 lines ask for 6,000,000,000 vertices.
    const int32_t result = renderer->CreateMesh(GPU::layoutColor, {6ull * capacity, 1}, mesh);
    if (result < 0 || !mesh) {
        return -3;
    }
    mesh_ = std::move(mesh);
    vertexBuffer_ = mesh_->GetVertexBuffer();
    vertices_ = reinterpret_cast<Vertex*>(vertexBuffer_->GetData());
    capacity_ = capacity;
    // Normal and colour go back to these defaults, so callers set their own after Create;
    // halfWidth keeps its value.
    normal = {0, 0, 1};
    color = {0.5f, 0.5f, 0.5f, 1};
    lineCount_ = 0;
    // Makes the first EndLineDrawing send the buffer even if no line differs from its initial
    // contents.
    changed_ = true;
    return result;
}

void MeshLineSimple::AddLine(const Zel::Vector3D<float>& p0, const Zel::Vector3D<float>& p1)
{
    AddLine(p0, color, p1, color);
}

void MeshLineSimple::AddLine(const Zel::Vector3D<float>& p0, const Zel::Vector4D<float>& c0,
                             const Zel::Vector3D<float>& p1, const Zel::Vector4D<float>& c1)
{
    // Without a mesh, count and capacity are both 0, so the call ends here as well.
    if (lineCount_ == capacity_) {
        ZEL_LOG_INFO("MeshLineSimple: Line Buffer is full!");
        return;
    }
    if (vertices_ == nullptr) {
        return;
    }
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float dz = p1.z - p0.z;
    // Cross product of the line's direction and the normal, giving the direction to widen in. A
    // line along x with dx = 10 and normal (0, 0, 1) gives (0, -10, 0), scaled to (0, -1, 0); a
    // half width of 5.5 then spans y from -5.5 to 5.5 around it.
    float sx = dy * normal.z - dz * normal.y;
    float sy = dz * normal.x - dx * normal.z;
    float sz = dx * normal.y - dy * normal.x;
    // A line without a direction across the normal is kept, drawn as nothing.
    const float length = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (length > 0) {
        sx /= length;
        sy /= length;
        sz /= length;
    }
    const float ox = sx * halfWidth.x;
    const float oy = sy * halfWidth.y;
    const float oz = sz * halfWidth.z;
    const auto vertex = [](const Zel::Vector3D<float>& p, float sign, float x, float y, float z,
                           const Zel::Vector4D<float>& c) {
        return Vertex{p.x + sign * x, p.y + sign * y, p.z + sign * z, c.x, c.y, c.z, c.w};
    };
    // The two triangles share the diagonal from p0's minus side to p1's plus side, so those two
    // corners appear twice.
    const Vertex line[6] = {vertex(p0, -1, ox, oy, oz, c0), vertex(p1, 1, ox, oy, oz, c1),
                            vertex(p0, 1, ox, oy, oz, c0),  vertex(p1, -1, ox, oy, oz, c1),
                            vertex(p1, 1, ox, oy, oz, c1),  vertex(p0, -1, ox, oy, oz, c0)};
    Vertex* six = vertices_ + 6 * static_cast<size_t>(lineCount_);
    // The comparison goes by position in the batch: adding the same lines in another order counts
    // as a change.
    if (std::memcmp(six, line, sizeof(line)) != 0) {
        std::memcpy(six, line, sizeof(line));
        changed_ = true;
    }
    ++lineCount_;
}

int32_t MeshLineSimple::EndLineDrawing()
{
    if (!vertexBuffer_ || !changed_) {
        return 0;
    }
    changed_ = false;
    return vertexBuffer_->UpdateBuffer();
}

int32_t MeshLineSimple::Render(const GPU::RendererPtr& renderer) { return Render(renderer, lineCount_); }

int32_t MeshLineSimple::Render(const GPU::RendererPtr& renderer, uint32_t n)
{
    // Lines beyond those added in this round may still hold vertices of an earlier one, so n is
    // limited to the count.
    const uint32_t lines = n < lineCount_ ? n : lineCount_;
    if (lines == 0 || !mesh_) {
        return 0;
    }
    // Two triangles for each line.
    return renderer->DrawMesh(mesh_.get(), static_cast<int>(2 * lines));
}

void MeshLineSimple::Destroy()
{
    // Points into the vertex buffer's data, so it must not outlive the buffer released next.
    vertices_ = nullptr;
    vertexBuffer_.reset();
    mesh_.reset();
    capacity_ = 0;
    lineCount_ = 0;
}

} // namespace AweSome
