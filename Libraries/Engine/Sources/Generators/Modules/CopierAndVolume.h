/*
 * Declares two processors that draw one generator texture, together with the module types that the
 * built-in list registers for them. Their parameters have defaults apart from the texture and, for
 * the solid, the camera, which must be found before Start succeeds. Both hold GPU objects only
 * between Start and Stop.
 */
#pragma once

#include <array>
#include <memory>

#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"
#include "Generators/Modules/GeneratorModuleOf.h"

namespace GPU_OLD {
// Forward declarations are enough for the unique_ptr members because the constructors and
// destructors are defined in the source file, where the types are complete.
class GPUSurface;
class GraphicalObject;
class Mapping;
} // namespace GPU_OLD

// Copies a texture onto a freely placed quadrilateral with a copy mode.
class CopierProcessor final : public GeneratorModuleProcessor {
public:
    CopierProcessor();
    ~CopierProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

private:
    void PlaceCorners();

    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
    GeneratorTexture* texture_ = nullptr;
    GeneratorValue factor_{1.0F};
    // Indexed by the parameter letter, A to D, which by default run top left, bottom left, bottom
    // right, top right.
    std::array<GeneratorVector2D, 4> corners_;
    int32_t copyMode_ = 0;
};

// One textured solid seen through a generator camera.
class VolumeProcessor final : public GeneratorModuleProcessor {
public:
    VolumeProcessor();
    ~VolumeProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

private:
    std::unique_ptr<GPU_OLD::GraphicalObject> solid_;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    GeneratorTexture* texture_ = nullptr;
    int32_t shape_ = 1;
    GeneratorValue size_{1.0F};
    GeneratorValue fieldOfView_{90.0F};
    GeneratorCamera* camera_ = nullptr;
    int32_t faceVisibility_ = 2;
    int32_t copyMode_ = 0;
};

using Copier = GeneratorModuleOf<CopierProcessor>;
using Volume = GeneratorModuleOf<VolumeProcessor>;
