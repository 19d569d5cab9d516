/*
 * Keeps one transition per name, turning away those above the current GPU level, and files them
 * under categories made on demand. Starting and stopping a run handles the resources shared
 * through TransitionProcessor first, then walks the list in order.
 */
#include "Transitions/TransitionLibrary.h"

#include <algorithm>

#include "Effects/EffectCategory.h"
#include "Transitions/TransitionProcessor.h"
#include "Service/GPULevelService.h"

TransitionLibrary::TransitionLibrary() = default;

TransitionLibrary::~TransitionLibrary() = default;

void TransitionLibrary::AddTransition(std::unique_ptr<Transition>& transition, std::wstring_view category)
{
    if (transition == nullptr ||
        transition->GetRequiredGpuLevel() > static_cast<int8_t>(GPULevelService::Instance()->GetLevel())) {
        return;
    }
    auto entry = std::find_if(categories_.begin(), categories_.end(),
                              [category](const auto& known) { return known->GetName() == category; });
    if (entry == categories_.end()) {
        categories_.push_back(std::make_unique<EffectCategory>(category));
        entry = categories_.end() - 1;
    }
    // Categories are held by pointer, so this address survives growth of the list.
    transition->SetCategory(entry->get());

    const std::wstring_view name = transition->GetName();
    auto registered = std::find_if(transitions_.begin(), transitions_.end(),
                                   [name](const auto& known) { return known->GetName() == name; });
    if (registered != transitions_.end()) {
        // With level 1 registered, a newcomer of 0 or 1 is refused, while 2 replaces it.
        if (transition->GetRequiredGpuLevel() <= (*registered)->GetRequiredGpuLevel()) {
            return;
        }
        // The replacement goes to the end: a stronger A turns A, B, C into B, C, A, and earlier
        // pointers to the old A dangle.
        transitions_.erase(registered);
    }
    transitions_.push_back(std::move(transition));
}

Transition* TransitionLibrary::GetTransitionAt(int32_t position) const
{
    if (position < 0 || position >= GetTransitionCount()) {
        return nullptr;
    }
    return transitions_[static_cast<std::size_t>(position)].get();
}

bool TransitionLibrary::InitializeAll(const EngineContext& context)
{
    TransitionProcessor::InitializeShared(context.renderer);
    for (const auto& transition : transitions_) {
        if (!transition->InitializeAndRecord(context.renderer, context.renderTargetPool)) {
            return false;
        }
    }
    return true;
}

void TransitionLibrary::UninitializeAll()
{
    TransitionProcessor::ReleaseShared();
    // This includes transitions InitializeAll never reached after a failure, so Uninitialize must
    // cope with those.
    for (const auto& transition : transitions_) {
        transition->Uninitialize();
    }
}
