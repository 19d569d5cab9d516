#include "Graph/SimpleElements/SubGraphElement.h"

#include <algorithm>
#include <cstdint>

#include "Graph/Base/GuardedCall.h"

namespace {

constexpr uintptr_t kCacheLine = 64;

// Appends the lines a pull of the element reads: the element's first lines
// (its table pointer, state and pin lists; the derived members follow), its
// pins and what they are connected to.
void ListLines(const GraphElement& element, std::vector<const void*>& lines)
{
    const auto* base = reinterpret_cast<const char*>(&element);
    for (uintptr_t offset = 0; offset < 4 * kCacheLine; offset += kCacheLine) {
        lines.push_back(base + offset);
    }
    lines.push_back(element.GetInputPins().data());
    lines.push_back(element.GetOutputPins().data());
    for (const auto& pin : element.GetInputPins()) {
        lines.push_back(pin.get());
        if (const OutputPin* source = pin->GetSource()) {
            lines.push_back(source);
            lines.push_back(source->GetOwner());
        }
    }
    for (const auto& pin : element.GetOutputPins()) {
        lines.push_back(pin.get());
    }
}

} // namespace

SubGraphElement::~SubGraphElement()
{
    for (auto& child : children_) {
        child.reset();
    }
}

bool SubGraphElement::Init(const EngineContext& context)
{
    bool ok = true;
    for (auto& child : children_) {
        ok = child->Init(context) && ok;
    }
    return ok;
}

void SubGraphElement::Uninit()
{
    DisconnectPins();
    for (auto& child : children_) {
        child->Uninit();
    }
}

void SubGraphElement::Prefetch() const noexcept
{
    for (const void* line : lines_) {
        __builtin_prefetch(line, 0, 2);
    }
}

bool SubGraphElement::Start(const double& startTime)
{
    lines_.clear();
    lines_.push_back(children_.data());
    for (const auto& child : children_) {
        ListLines(*child, lines_);
    }
    // Each line once, in address order.
    for (const void*& line : lines_) {
        line = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(line) & ~(kCacheLine - 1));
    }
    std::sort(lines_.begin(), lines_.end());
    lines_.erase(std::unique(lines_.begin(), lines_.end()), lines_.end());
    lines_.erase(std::remove(lines_.begin(), lines_.end(), nullptr), lines_.end());
    const double time = startTime;
    bool ok = true;
    for (auto& child : children_) {
        ok = child->Start(time) && ok;
    }
    return ok;
}

void SubGraphElement::Stop()
{
    for (auto& child : children_) {
        child->Stop();
    }
}

void SubGraphElement::BeforeFrame(double& elapsed)
{
    // The graph has loaded the children's lines while the element before
    // this one ran.
    double time = elapsed;
    RunPrefetched(children_.size(), [this](size_t i) { return children_[i].get(); },
                  [&time](GraphElement& child) {
                      child.ResetState();
                      child.BeforeFrame(time);
                  });
}

void SubGraphElement::ProcessElement()
{
    // Whoever pulls the sub-graphs loads their lines a step ahead.
    for (auto& child : children_) {
        if (child->IsOutput()) {
            GuardedCall("SubGraphElement", [&] { child->Process(); });
        }
    }
}

void SubGraphElement::AfterFrame()
{
    RunPrefetched(children_.size(), [this](size_t i) { return children_[i].get(); }, [](GraphElement& child) {
        child.ResetState();
        child.AfterFrame();
    });
}
