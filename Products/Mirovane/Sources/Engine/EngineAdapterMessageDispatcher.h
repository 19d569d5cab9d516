#pragma once

#include <cstdint>
#include <vector>

#include "Engine/ThreadMessage/ThreadMessage.h"
#include "GPU/DisplaySettings.h"
#include "GPU/Renderer/Renderer.h"

class ThreadMessageQueue;

// The engine adapter's own receiver of General messages: it collects the
// views and group outputs whose swap chains must be resized and resizes them
// at the start of the next frame.
class EngineAdapterMessageDispatcher : public ThreadMessageDispatcher {
public:
    void RegisterToMessageQueue(ThreadMessageQueue& queue);
    void UnregisterToMessageQueue(ThreadMessageQueue& queue);
    void DispatchMessage(ThreadMessage* message) override;

    bool HasDisplayOutputUpdates() const { return !viewUpdates_.empty(); }
    bool HasDisplayGroupOutputUpdates() const { return !groupOutputUpdates_.empty(); }
    // 0, or -10 at the first swap chain that cannot be resized; the list is
    // emptied either way.
    int32_t ProcessDisplayOutputUpdates(const GPU::RendererPtr& renderer);
    int32_t ProcessDisplayGroupOutputUpdates(const GPU::RendererPtr& renderer);
    void Destroy();

private:
    static int32_t resize(std::vector<GPU::DisplaySettingsOutputPtr>& list, const GPU::RendererPtr& renderer);

    std::vector<GPU::DisplaySettingsOutputPtr> viewUpdates_;
    std::vector<GPU::DisplaySettingsOutputPtr> groupOutputUpdates_;
};
