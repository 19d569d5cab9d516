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
    // Starts loading what a phase of the element reads, a hint given while
    // the element before it runs: a frame finds each element cold.
    virtual void Prefetch() const noexcept {}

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

// Starts loading an element's first lines: its table pointer, state, pin
// lists and the first members of its class.
inline void PrefetchObject(const GraphElement* element) noexcept
{
    const auto* base = reinterpret_cast<const char*>(element);
    for (size_t offset = 0; offset < 256; offset += 64) {
        __builtin_prefetch(base + offset, 0, 2);
    }
}

// Calls phase on at(0) .. at(count - 1) in order. While one element runs,
// the next one's lines load and the object after it: the loads of a phase
// overlap the work instead of stalling it one miss after another.
template <typename At, typename Phase>
void RunPrefetched(size_t count, At at, Phase phase)
{
    if (count > 1) {
        PrefetchObject(at(1));
    }
    if (count > 0) {
        at(0)->Prefetch();
    }
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 < count) {
            PrefetchObject(at(i + 2));
        }
        if (i + 1 < count) {
            at(i + 1)->Prefetch();
        }
        phase(*at(i));
    }
}
