#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/container/small_vector.hpp>

#include "GPU/Renderer/ShaderProgram.h"
#include "GPU/Renderer/Texture.h"

class TimeService;

namespace AweSome {

class AweSomeRenderer;
class FontBMFont;

struct CPerfMonitorEvent {
    std::string name;
    float start = 0;
    float end = 0;
    int32_t level = 0;
};

struct CPerfMonitorVariable {
    std::string name;
    float value = 0;
};

// Frame times and the renderer's GPU memory, written in the top-left corner
// of the first active swap chain.
class DebugPerfMonitor {
public:
    DebugPerfMonitor() = default;
    ~DebugPerfMonitor() { Destroy(); }
    DebugPerfMonitor(const DebugPerfMonitor&) = delete;
    DebugPerfMonitor& operator=(const DebugPerfMonitor&) = delete;

    // Seconds of the frame as the overlay writes them; a total of 0 becomes 0.000001.
    struct Times {
        float present;
        float frame;
        float total;
    };

    int32_t Init(AweSomeRenderer& facade, const GPU::RendererPtr& renderer, TimeService& timeService);
    void StartFrame();
    void EndFrame();
    int32_t Render(const GPU::RendererPtr& renderer);
    void Destroy();
    Times GetTimes() const;

    double frameStart = 0;
    double frameEnd = 0;
    double previousFrameStart = 0;
    double previousFrameEnd = 0;
    boost::container::small_vector<CPerfMonitorEvent, 16> events;
    boost::container::small_vector<CPerfMonitorVariable, 16> variables;
    bool enabled = true;

private:
    double Now() const;

    FontBMFont* font_ = nullptr;
    std::shared_ptr<GPU::ShaderProgram> program_;
    TimeService* timeService_ = nullptr;
    GPU::RendererPtr renderer_;
};

} // namespace AweSome
