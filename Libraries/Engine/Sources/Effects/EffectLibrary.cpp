/*
 * Keeps the registered effects and their categories, and settles which effect wins when two share
 * a name. Callers find effects by name or by list position; positions go through an index that is
 * rebuilt on demand after the list changes. InitializeAll drops effects that fail, so positions
 * taken before it may no longer hold.
 */
#include "Effects/EffectLibrary.h"

#include <cstdlib>
#include <ctime>

#include "Log/ZelLog.h"
#include "Service/GPULevelService.h"

// The seed is process-wide and counts whole seconds: a second library made within the same second
// restarts the same random sequence.
EffectLibrary::EffectLibrary()
{
    // The random-driven effects draw from the C library's generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

EffectLibrary::~EffectLibrary()
{
    // The index holds bare pointers into effects_, so it is emptied before them.
    index_.clear();
    categories_.RemoveAll(false);
    effects_.RemoveAll(false);
}

const EffectCategory* EffectLibrary::FindOrAddCategory(std::wstring_view name)
{
    for (auto it = categories_.CreateIterator(); !it->IsDone(); it->Next()) {
        if (it->Current()->GetName() == name) {
            return it->Current();
        }
    }
    auto category = std::make_unique<EffectCategory>(name);
    const EffectCategory* added = category.get();
    categories_.Add(category.release());
    return added;
}

void EffectLibrary::AddEffect(std::unique_ptr<Effect> effect, std::wstring_view category)
{
    if (effect == nullptr) {
        return;
    }
    const auto machineLevel = static_cast<int8_t>(GPULevelService::Instance()->GetLevel());
    if (effect->GetRequiredGpuLevel() > machineLevel) {
        return; // this GPU cannot run it; no category is made for it
    }
    effect->SetCategory(FindOrAddCategory(category));

    Effect* registered = FindEffect(effect->GetName());
    if (registered != nullptr) {
        // The higher requirement wins: a registered effect of level 0 gives way to a newcomer of
        // level 2, while equal levels keep the first one registered.
        if (effect->GetRequiredGpuLevel() <= registered->GetRequiredGpuLevel()) {
            return; // the registered one stays; the new one goes with its owner
        }
        effects_.Remove(registered);
        indexDirty_ = true;
    }
    effects_.Add(effect.release());
    indexDirty_ = true;
}

Effect* EffectLibrary::FindEffect(std::wstring_view name, int32_t* position)
{
    int32_t index = 0;
    for (auto it = effects_.CreateIterator(); !it->IsDone(); it->Next(), ++index) {
        if (it->Current()->GetName() == name) {
            if (position != nullptr) {
                *position = index;
            }
            return it->Current();
        }
    }
    if (position != nullptr) {
        *position = -1;
    }
    return nullptr;
}

Effect* EffectLibrary::GetEffectAt(int32_t position)
{
    if (position < 0 || position >= effects_.GetCount()) {
        return nullptr;
    }
    if (indexDirty_) {
        // Clearing is essential, as emplace leaves an existing key alone and would keep pointers
        // to removed effects.
        index_.clear();
        int32_t index = 0;
        for (auto it = effects_.CreateIterator(); !it->IsDone(); it->Next()) {
            index_.emplace(index++, it->Current());
        }
        indexDirty_ = false;
    }
    const auto found = index_.find(position);
    return found != index_.end() ? found->second : nullptr;
}

std::unique_ptr<I_Iterator<Effect>> EffectLibrary::CreateIterator(bool fromTail)
{
    return std::make_unique<T_SimpleListIterator<Effect>>(effects_, fromTail);
}

// A failing effect costs only itself: it is logged while its name still exists, then removed, and
// the result stays true.
bool EffectLibrary::InitializeAll(const EngineContext& context)
{
    context_ = context;
    for (auto it = effects_.CreateIterator(); !it->IsDone(); it->Next()) {
        Effect* effect = it->Current();
        if (!effect->InitializeAndRecord(context.renderer, context.renderTargetPool)) {
            // Positions after it move: the name tells which effect went.
            ZEL_LOG_ERROR("Effect %ls failed to initialize and is removed", effect->GetName());
            effects_.Remove(effect);
            indexDirty_ = true;
        }
    }
    return true;
}

void EffectLibrary::UninitializeAll()
{
    for (auto it = effects_.CreateIterator(); !it->IsDone(); it->Next()) {
        it->Current()->Uninitialize();
    }
    // The effects stay registered; only the context is dropped, after the last of them has been
    // uninitialized.
    context_ = EngineContext{};
}
