#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Renderer/platform_specific/OGL/CgRuntime.h"

namespace GPU_OLD {

// The process-wide tables of the texture units, built once by the GPU
// service: unit enumerants, the sampler and texture-matrix parameter names of
// the shaders, the names of the texture sizes they read (made once, so a
// draw builds no text), the sampler parameters found in the bound programs, and the
// one shader context. They fix the limit of 8 texture units per draw.
struct CgSamplerTables {
    static constexpr int kUnits = kCgUnitCount;

    CgSamplerTables();
    ~CgSamplerTables();

    CgSamplerTables(const CgSamplerTables&) = delete;
    CgSamplerTables& operator=(const CgSamplerTables&) = delete;

    std::array<uint32_t, kUnits> unitEnums{};
    std::array<std::string, kUnits> samplerNames;
    std::array<std::string, kUnits> matrixNames;
    std::array<std::string, kUnits> extentNames;
    std::array<CGparameter, kUnits> vertexSamplers{};
    std::array<CGparameter, kUnits> pixelSamplers{};
    // A bit for each unit with a sampler above: forgetting them, twice a
    // draw, visits only those.
    uint32_t samplerUnits = 0;
    CGcontext context = nullptr;
};

} // namespace GPU_OLD
