#pragma once

#include <cstdint>
#include <map>

#include "Engine/GraphData/GraphDataObject.h"
#include "Engine/ThreadMessage/ThreadMessage.h"
#include "Model/IDService.h"

class GraphData;
class QoxInputSourcePool;
class QoxSourceController;
class ThreadMessageQueue;

// The engine's view of the current input source: its controller, whose
// picture every sampling surface shows each frame.
class GraphSourceData : public GraphDataObject, public ThreadMessageDispatcher {
public:
    GraphSourceData(GraphData& root, const GraphDataInitParams& params);
    ~GraphSourceData() override;

    int32_t Init(QoxInputSourcePool* pool);
    void Destroy() override { destroyAllSourceControllers(); }
    void RegisterToMessageQueue(ThreadMessageQueue& queue);
    void UnregisterToMessageQueue(ThreadMessageQueue& queue);
    void DispatchMessage(ThreadMessage*) override { ChangeVisualSource(); }
    void ChangeVisualSource();
    // Gives every sampling surface its controller's picture; true when one
    // of them shows a picture it did not show before.
    bool ProcessFrame(double now, double elapsed);
    bool IsConnectToZelkor() const { return sourceKind_ == 4; }
    int32_t GetSourceKind() const { return sourceKind_; }
    QoxSourceController* GetController() const { return controller_.get(); }
    // The live media-server source's controllers by surface id.
    const std::map<Qoxuid, ModelHold<QoxSourceController>>& GetSurfaceControllers() const
    {
        return surfaceControllers_;
    }

private:
    void destroyAllSourceControllers();

    int32_t sourceKind_ = 0;
    ModelHold<QoxSourceController> controller_;
    std::map<Qoxuid, ModelHold<QoxSourceController>> surfaceControllers_;
    QoxInputSourcePool* pool_ = nullptr;
    GraphData* root_;
    // The controllers' picture counts summed, as the last frame found them.
    uint64_t pictures_ = 0;
};
