/*
 * Fills the per-unit tables once, at construction, and owns the shader context from then until
 * destruction.
 */
#include "Renderer/platform_specific/OGL/CgSamplerTables.h"

#include "Renderer/platform_specific/OGL/GLHeaders.h"

namespace GPU_OLD {

CgSamplerTables::CgSamplerTables()
    : context(cgCreateContext())
{
    for (int unit = 0; unit < kUnits; ++unit) {
        // The GL_TEXTURE enumerants are consecutive, so unit 3 gives GL_TEXTURE3, beside
        // "texture_3", "texture_matrix_3" and "MAX_TEX_COORDS_3".
        unitEnums[static_cast<size_t>(unit)] = GL_TEXTURE0 + static_cast<uint32_t>(unit);
        samplerNames[static_cast<size_t>(unit)] = "texture_" + std::to_string(unit);
        matrixNames[static_cast<size_t>(unit)] = "texture_matrix_" + std::to_string(unit);
        extentNames[static_cast<size_t>(unit)] = "MAX_TEX_COORDS_" + std::to_string(unit);
    }
}

CgSamplerTables::~CgSamplerTables()
{
    cgDestroyContext(context);
}

} // namespace GPU_OLD
