#pragma once

#include <array>

#include "Effects/ShaderFXLoader/FXShape.h"

// A primitive of a size and resolution: the full-target quad of "none", a
// plane, a cube, a sphere, a cylinder or a torus.
class FXPresetShape final : public FXShape {
public:
    enum Type : int { kFullTarget = 0, kPlane = 1, kCube = 2, kSphere = 3, kCylinder = 4, kTorus = 5 };

    FXPresetShape(std::wstring name, int type);

    // One "preset_shape" element; null after the first error.
    static std::unique_ptr<FXPresetShape> Parse(const TiXmlElement& element);

    std::unique_ptr<FXShape> Clone() const override;
    std::unique_ptr<GPU_OLD::GraphicalObject> CreateGraphicalObject(GPU_OLD::Renderer* renderer,
                                                                    GPU_OLD::Mapping* mapping) override;

    int GetType() const noexcept { return type_; }
    const std::array<float, 3>& GetSize() const noexcept { return size_; }
    const std::array<int, 3>& GetResolution() const noexcept { return resolution_; }

private:
    FXPresetShape(const FXPresetShape& other) = default;

    int type_;
    std::array<float, 3> size_{1.0F, 1.0F, 1.0F};
    std::array<int, 3> resolution_{20, 20, 20};
};
