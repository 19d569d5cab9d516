#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Graph/Base/EngineContext.h"
#include "Graph/Base/GraphPins.h"

// A node of the render graph. Each frame the graph resets it, lets it see the
// time, pulls it (once, after everything upstream) and lets it finish.
class GraphElement {
public:
    enum State : int32_t { kIdle = 0, kProcessing = 1, kProcessed = 2 };
    static constexpr size_t kNameSize = 64;

    // At most 64 characters of the name are kept.
    explicit GraphElement(std::string_view name);
    // "name number", cut to 63 characters and a terminator.
    GraphElement(std::string_view name, int number);
    virtual ~GraphElement();

    GraphElement(const GraphElement&) = delete;
    GraphElement& operator=(const GraphElement&) = delete;

    virtual void ResetState() { state_ = kIdle; }
    // Processes the connected upstream elements, then this one, once a frame.
    virtual void Process();
    virtual bool Init(const EngineContext& context) = 0;
    virtual void Uninit() = 0;
    virtual void DisconnectPins();
    virtual bool Start(const double& startTime) = 0;
    virtual void Stop() = 0;
    // A child of a sub-graph may move the time on for the children after it.
    virtual void BeforeFrame(double& elapsed) = 0;
    virtual void ProcessElement() = 0;
    virtual void AfterFrame() = 0;
    virtual bool IsOutput() const { return false; }

    int32_t GetState() const noexcept { return state_; }
    std::string_view GetName() const noexcept;
    const std::vector<std::shared_ptr<InputPin>>& GetInputPins() const noexcept { return inputPins_; }
    const std::vector<std::shared_ptr<OutputPin>>& GetOutputPins() const noexcept { return outputPins_; }

protected:
    void AddInputPin(std::shared_ptr<InputPin> pin) { inputPins_.push_back(std::move(pin)); }
    void AddOutputPin(std::shared_ptr<OutputPin> pin) { outputPins_.push_back(std::move(pin)); }

private:
    int32_t state_ = kIdle;
    std::vector<std::shared_ptr<InputPin>> inputPins_;
    std::vector<std::shared_ptr<OutputPin>> outputPins_;
    std::array<char, kNameSize> name_{};
    // Measured once: every frame's trace scopes ask for the name.
    size_t nameLength_ = 0;
};
