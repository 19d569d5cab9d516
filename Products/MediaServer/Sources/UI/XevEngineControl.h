#pragma once

#include <cstdint>

// The engine's state, starts and stops as the main frame drives them. The
// program's frame drives the render engine (`EngineAdapter`) through it; its
// full-screen flag and observers stay with the engine itself.
class XevEngineControl {
public:
    virtual ~XevEngineControl() = default;
    // EngineAdapter::State.
    virtual int32_t GetState() = 0;
    virtual void StartEngine() = 0;
    virtual void StopEngine() = 0;
};
