#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Application/EngineAdapter.h"
#include "UI/XevEngineControl.h"

// Stands in for the render engine's thread: answers the state the test
// sets and records each start and stop, with the full-screen flag the
// engine would start with and what the window showed at that moment.
class FakeEngine final : public XevEngineControl {
public:
    struct Shared {
        int32_t state = EngineAdapter::kStarting;
        std::vector<std::string> calls;
        // Called at every stop, inside the tick.
        std::function<void()> onStop;
    };

    explicit FakeEngine(std::shared_ptr<Shared> shared)
        : shared_(std::move(shared))
    {
    }

    int32_t GetState() override { return shared_->state; }
    void StartEngine() override
    {
        shared_->calls.push_back(EngineAdapter::Instance()->IsFullscreen() ? "start fullscreen" : "start windowed");
    }
    void StopEngine() override
    {
        shared_->calls.push_back("stop");
        if (shared_->onStop) {
            shared_->onStop();
        }
    }

private:
    std::shared_ptr<Shared> shared_;
};
