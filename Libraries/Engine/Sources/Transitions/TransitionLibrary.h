#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Transitions/Transition.h"
#include "Graph/Base/EngineContext.h"
#include "System/T_Singleton.h"

class EffectCategory;

// The registry of transitions, in registration order; positions index the
// list directly. The layers always blend with the first one.
class TransitionLibrary : public T_Singleton<TransitionLibrary> {
public:
    ~TransitionLibrary() override;

    static TransitionLibrary* GetInstance() { return Instance(); }

    // Takes the transition (emptying the caller's pointer) unless one of the
    // same name requiring at least its GPU level is registered; a refused
    // transition stays with the caller.
    void AddTransition(std::unique_ptr<Transition>& transition, std::wstring_view category);
    // Null outside 0 .. count - 1.
    Transition* GetTransitionAt(int32_t position) const;
    int32_t GetTransitionCount() const noexcept { return static_cast<int32_t>(transitions_.size()); }

    // Per engine run: the blending's shared GPU objects, then every
    // transition in order; false at the first that fails (the rest stay
    // uninitialised). Throws when a blend program cannot be made.
    bool InitializeAll(const EngineContext& context);
    void UninitializeAll();

protected:
    friend class T_Singleton<TransitionLibrary>;
    TransitionLibrary();

private:
    std::vector<std::unique_ptr<Transition>> transitions_;
    std::vector<std::unique_ptr<EffectCategory>> categories_;
    EngineContext context_;
};
