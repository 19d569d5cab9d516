#pragma once

#include <memory>

#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Service/GPUService.h"

namespace GPU_OLD {

struct CgSamplerTables;

// The OpenGL service: owns the shared texture-unit tables, the shader
// context and the display connection every renderer's context lives on.
class ServiceOGL final : public Service {
public:
    // Status -100 when no display connection can be had.
    explicit ServiceOGL(const GLPlatformOptions& options = {});
    ~ServiceOGL() override;

    const std::shared_ptr<GLPlatform>& GetPlatform() const noexcept { return platform_; }
    const std::shared_ptr<CgSamplerTables>& GetTables() const noexcept { return tables_; }

protected:
    std::unique_ptr<Renderer> CreateRendererObject(DisplayProperties* display, Int2 size,
                                                   const RendererOptions& options, Renderer* share) override;

private:
    std::shared_ptr<CgSamplerTables> tables_;
    std::shared_ptr<GLPlatform> platform_;
};

} // namespace GPU_OLD
