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
