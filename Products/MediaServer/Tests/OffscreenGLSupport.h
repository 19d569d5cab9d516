#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "System/SysTime.h"
#include "ZelTest/BgraPixels.h"

namespace OffscreenGL {

// A render target's pixels, top row first; empty when it cannot be bound.
// Inside a frame, outside any pass.
inline std::vector<ZelTest::Bgra> ReadTopFirst(GPU_OLD::Renderer& renderer, GPU_OLD::Texture2D* target)
{
    std::vector<ZelTest::Bgra> pixels;
    if (target == nullptr || renderer.BeginRenderToTexture(target) != 0) {
        return pixels;
    }
    const int width = target->GetWidth();
    const int height = target->GetHeight();
    std::vector<ZelTest::Bgra> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    renderer.EndRender();
    // The target's top row is the last one read.
    for (int y = height - 1; y >= 0; --y) {
        pixels.insert(pixels.end(), rows.begin() + y * width, rows.begin() + (y + 1) * width);
    }
    return pixels;
}

// A clock that stands still.
class FixedClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return 5000; }
};

} // namespace OffscreenGL
