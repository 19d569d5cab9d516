#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "Effects/GPUEffect.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "Effects/Processor.h"
#include "Graph/Base/GuardedCall.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"

// A built-in effect of GPU level 0 whose parameters come from a table; an
// index outside the table answers the effect's own name and default.
class TableEffect : public GPUEffect {
public:
    struct Parameter {
        const wchar_t* name;
        float defaultValue;
    };

    TableEffect(std::wstring_view name, std::span<const Parameter> parameters, const wchar_t* otherName,
                float otherDefault)
        : GPUEffect(name)
        , parameters_(parameters)
        , otherName_(otherName)
        , otherDefault_(otherDefault)
    {
        SetRequiredGpuLevel(0);
    }

    int GetParameterCount() override { return static_cast<int>(parameters_.size()); }
    const wchar_t* GetParameterName(int index) override
    {
        return InTable(index) ? parameters_[static_cast<size_t>(index)].name : otherName_;
    }
    float GetParameterDefault(int index) override
    {
        return InTable(index) ? parameters_[static_cast<size_t>(index)].defaultValue : otherDefault_;
    }

private:
    bool InTable(int index) const noexcept { return index >= 0 && static_cast<size_t>(index) < parameters_.size(); }

    std::span<const Parameter> parameters_;
    const wchar_t* otherName_;
    float otherDefault_;
};

// A processor that turns each frame time into the time since the last one.
class TimedProcessor : public Processor {
public:
    using Processor::Processor;

    void SetFrameTime(const double& time) override
    {
        frameDelta_ = time - previousFrameTime_;
        previousFrameTime_ = time;
    }
    void AfterFrame() override {}

protected:
    double previousFrameTime_ = 0.0;
    double frameDelta_ = 0.0;
};

namespace BuiltIn {

// Quads of one cell over the whole target (2 x 2), drawn through one mapping
// that the caller owns; made once, moved by rewriting their vertices.
class QuadSet {
public:
    // False when a quad is not valid; the ones made before it stay.
    bool Create(GPU_OLD::Renderer* renderer, GPU_OLD::Mapping* mapping, size_t count, bool colours = false)
    {
        quads_.clear();
        quads_.reserve(count);
        const GPU_OLD::VertexFormat format = GPU_OLD::VertexFormat::Make(colours, false, {2});
        for (size_t i = 0; i < count; ++i) {
            auto quad = std::make_unique<GPU_OLD::Quad>(renderer, mapping, format, GPU_OLD::Int2{1, 1},
                                                        GPU_OLD::Float2{2.0F, 2.0F});
            if (!quad->IsValid()) {
                return false;
            }
            quads_.push_back(std::move(quad));
        }
        return true;
    }
    void Release() { quads_.clear(); }
    bool Complete(size_t count) const noexcept { return quads_.size() == count; }
    GPU_OLD::Quad* operator[](size_t index) const { return quads_[index].get(); }

private:
    std::vector<std::unique_ptr<GPU_OLD::Quad>> quads_;
};

// Quads of one cell in one mesh, drawn in one call: each quad has the four
// corners of a QuadSet's quad (top left, top right, bottom left, bottom
// right, with the whole texture on it) and the same two triangles. The quads
// are joined into one strip by repeating the last corner of one and the first
// of the next; the triangles so made have no area, and each quad's own two
// start on an even place in the strip, so they are the ones it has drawn
// alone, in the same order, and the pixels are too.
class QuadBatch {
public:
    static constexpr size_t kCorners = 4;

    // False when the mesh is not valid.
    bool Create(GPU_OLD::Renderer* renderer, size_t count, bool colours = false)
    {
        mesh_.reset();
        count_ = 0;
        if (renderer == nullptr || count == 0) {
            return false;
        }
        const auto vertices = static_cast<int32_t>(kCorners * count);
        const auto indices = static_cast<int32_t>(kCorners * count + 2 * (count - 1));
        mesh_ = renderer->CreateMesh(vertices, indices, GPU_OLD::PRIMITIVE_TRIANGLE_STRIP,
                                     GPU_OLD::VertexFormat::Make(colours, false, {2}));
        if (mesh_ == nullptr || !mesh_->IsValid()) {
            mesh_.reset();
            return false;
        }
        constexpr float kCoordinates[kCorners][2] = {{0.0F, 0.0F}, {1.0F, 0.0F}, {0.0F, 1.0F}, {1.0F, 1.0F}};
        int32_t index = 0;
        for (size_t q = 0; q < count; ++q) {
            const auto first = static_cast<uint32_t>(kCorners * q);
            for (size_t v = 0; v < kCorners; ++v) {
                mesh_->SetTexCoord(0, static_cast<int32_t>(first + v), kCoordinates[v][0], kCoordinates[v][1]);
            }
            if (q > 0) {
                mesh_->SetIndex(index++, first - 1);
                mesh_->SetIndex(index++, first);
            }
            // A quad's own strip: top left, bottom left, top right, bottom right.
            for (const uint32_t corner : {0U, 2U, 1U, 3U}) {
                mesh_->SetIndex(index++, first + corner);
            }
        }
        mesh_->CommitTexCoords(0);
        mesh_->CommitIndices();
        mesh_->FillColours({1.0F, 1.0F, 1.0F, 1.0F});
        count_ = count;
        return true;
    }
    void Release()
    {
        mesh_.reset();
        count_ = 0;
    }
    bool Complete(size_t count) const noexcept { return mesh_ != nullptr && count_ == count; }

    // Rewrites one quad's corners (x and y; z stays 0), in the order top
    // left, top right, bottom left, bottom right; CommitCorners after the
    // last.
    void PlaceCorners(size_t quad, const std::array<GPU_OLD::Float2, kCorners>& corners) noexcept
    {
        float* positions = mesh_->GetPositions() + 3 * kCorners * quad;
        for (size_t v = 0; v < kCorners; ++v) {
            positions[3 * v] = corners[v].x;
            positions[3 * v + 1] = corners[v].y;
        }
    }
    void CommitCorners() { mesh_->CommitPositions(); }
    // Every vertex's colour, when the batch has colours.
    void SetColor(const GPU_OLD::Float4& colour) { mesh_->FillColours(colour); }

    GPU_OLD::GPUResultCode Draw(GPU_OLD::Renderer* renderer, GPU_OLD::Mapping* mapping)
    {
        const GPU_OLD::GPUResultCode mapped = renderer->SetMapping(mapping);
        if (mapped != GPU_OLD::Result::kOK) {
            return mapped;
        }
        return renderer->DrawMesh(mesh_.get(), -1);
    }

private:
    std::unique_ptr<GPU_OLD::Mesh> mesh_;
    size_t count_ = 0;
};

// A parameter kept inside 0..1; NaN reads as 0.
inline float Clamped01(float value)
{
    if (value >= 1.0F) {
        return 1.0F;
    }
    return value > 0.0F ? value : 0.0F;
}

// 2^-31: rand() on this C library runs from 0 to 2^31 - 1.
constexpr float kRandScale = 4.656612873077393e-10F;

// Value i of a frame, 0 when the caller gave fewer.
inline float Value(EffectParameterValues values, size_t index)
{
    return index < values.size() ? values[index] : 0.0F;
}

// The input as a texture the effects can draw, or null.
inline GPU_OLD::Texture2D* UsableInput(GPU_OLD::Texture* input)
{
    auto* texture = dynamic_cast<GPU_OLD::Texture2D*>(input);
    return texture != nullptr && texture->IsValid() ? texture : nullptr;
}

// Draws into a target: a throwing step is logged under the processor's name,
// and the rendering still ends. False when the rendering could not begin.
template <typename Step>
bool RenderInto(GPU_OLD::Renderer* renderer, GPU_OLD::Texture2D* target, const char* logSource, Step&& step)
{
    if (renderer == nullptr || renderer->BeginRenderToTexture(target) != GPU_OLD::Result::kOK) {
        return false;
    }
    GuardedCall(logSource, step);
    renderer->EndRender();
    return true;
}

// A render target of the renderer's render size that keeps its picture
// between frames, or null when it cannot be made.
inline std::unique_ptr<GPU_OLD::RenderTarget2D> MakeAccumulator(GPU_OLD::Renderer* renderer, std::string_view name)
{
    if (renderer == nullptr) {
        return nullptr;
    }
    const GPUEnginePreferencesService::Size size = GPUEnginePreferencesService::GetRenderSize(*renderer);
    auto target = GPU_OLD::RenderTarget2D::Create(renderer, {size.width, size.height}, GPU_OLD::TEXTURE_BGRA8, name);
    return target != nullptr && target->IsValid() ? std::move(target) : nullptr;
}

// Rewrites the x and y of the first four vertices, keeping their z.
inline void PlaceCorners(GPU_OLD::Mesh* mesh, const std::array<GPU_OLD::Float2, 4>& corners)
{
    float* positions = mesh->GetPositions();
    for (size_t v = 0; v < corners.size(); ++v) {
        positions[3 * v] = corners[v].x;
        positions[3 * v + 1] = corners[v].y;
    }
    mesh->CommitPositions();
}

// Rewrites the first unit's coordinates of the first four vertices.
inline void MapCorners(GPU_OLD::Mesh* mesh, const std::array<GPU_OLD::Float2, 4>& coordinates)
{
    for (size_t v = 0; v < coordinates.size(); ++v) {
        mesh->SetTexCoord(0, static_cast<int32_t>(v), coordinates[v].x, coordinates[v].y);
    }
    mesh->CommitTexCoords(0);
}

} // namespace BuiltIn
