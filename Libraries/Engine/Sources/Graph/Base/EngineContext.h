#pragma once

#include <cstdint>

namespace GPU_OLD {
class Renderer;
}
class RenderTargetPool;
class SourceControllerService;

// What one engine run hands to the graph, its elements and the libraries;
// nothing in it is owned by the receiver.
struct EngineContext {
    GPU_OLD::Renderer* renderer = nullptr;
    RenderTargetPool* renderTargetPool = nullptr;
    SourceControllerService* sourceControllerService = nullptr;
    // DISPLAYOUTPUTMODE as the engine started: 0 normal, 1 video mapping.
    uint8_t displayOutputMode = 0;
};
