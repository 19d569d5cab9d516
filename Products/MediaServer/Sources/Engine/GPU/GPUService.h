#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Pointers/T_Installable.h"

namespace GPU_OLD {

// The media server's GPU service: makes the renderers of the displays and of
// the GPU level test. The renderers join it with the GPU layer; so far it
// holds the names under which shaders find the texture units.
class Service : public T_Installable<Service> {
public:
    ~Service() override = default;

    // 0 when the service can make renderers.
    virtual int16_t GetStatus() const = 0;
    virtual const std::vector<std::string>& GetTextureUnitNames() const = 0;
    virtual const std::vector<std::string>& GetTextureMatrixNames() const = 0;
};

// The OpenGL implementation.
class ServiceOGL final : public Service {
public:
    static constexpr int kTextureUnitCount = 8;

    ServiceOGL();

    int16_t GetStatus() const override { return 0; }
    const std::vector<std::string>& GetTextureUnitNames() const override { return textureUnits_; }
    const std::vector<std::string>& GetTextureMatrixNames() const override { return textureMatrices_; }

private:
    std::vector<std::string> textureUnits_;
    std::vector<std::string> textureMatrices_;
};

} // namespace GPU_OLD

// Makes the OpenGL GPU service and installs it; the new service's status.
int16_t CreateGPUService();
