/*
 * Installs the OpenGL service as the shared one; its constructor names eight texture units and
 * their matrices, texture_0 to texture_7 and texture_matrix_0 to texture_matrix_7.
 */
#include "Engine/GPU/GPUService.h"

#include <memory>

namespace GPU_OLD {

ServiceOGL::ServiceOGL()
{
    for (int unit = 0; unit < kTextureUnitCount; ++unit) {
        textureUnits_.push_back("texture_" + std::to_string(unit));
        textureMatrices_.push_back("texture_matrix_" + std::to_string(unit));
    }
}

} // namespace GPU_OLD

int16_t CreateGPUService()
{
    auto service = std::make_shared<GPU_OLD::ServiceOGL>();
    GPU_OLD::Service::Install(service);
    return service->GetStatus();
}
