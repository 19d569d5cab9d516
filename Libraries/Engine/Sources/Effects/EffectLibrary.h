#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "Effects/Effect.h"
#include "Effects/EffectCategory.h"
#include "Graph/Base/EngineContext.h"
#include "System/T_SimpleList.h"
#include "System/T_Singleton.h"

// The one registry of the effects the media server offers. It owns every
// registered effect and names each by its position: layers and cells select
// an effect by position plus one, so registration order fixes the numbers.
//
// No lock: effects are registered on the user-interface thread before the
// engine starts; afterwards the list only changes when the engine removes an
// effect that failed to initialise.
class EffectLibrary : public T_Singleton<EffectLibrary> {
public:
    ~EffectLibrary() override;

    static EffectLibrary* GetInstance() { return Instance(); }

    // Takes the effect over under the category. An effect needing a higher
    // GPU level than the machine's (both signed: an unsupported GPU is -1) is
    // dropped. Of two effects with one name
    // the one requiring the higher GPU level stays (the first on a tie); a
    // replacement takes the last position.
    void AddEffect(std::unique_ptr<Effect> effect, std::wstring_view category);

    // The first effect, in list order, whose whole name equals name (case
    // matters); position receives its index, or -1.
    Effect* FindEffect(std::wstring_view name, int32_t* position = nullptr);
    // Null outside 0 .. count - 1.
    Effect* GetEffectAt(int32_t position);
    int32_t GetEffectCount() const { return effects_.GetCount(); }
    std::unique_ptr<I_Iterator<Effect>> CreateIterator(bool fromTail);

    // Per engine run, on the engine thread: initialises every effect with the
    // context's renderer and pool; one that fails is logged by name, removed
    // and deleted, and the later ones move up. True.
    bool InitializeAll(const EngineContext& context);
    void UninitializeAll();
    const EngineContext& GetEngineContext() const noexcept { return context_; }

protected:
    friend class T_Singleton<EffectLibrary>;
    EffectLibrary();

private:
    const EffectCategory* FindOrAddCategory(std::wstring_view name);

    T_SimpleList<Effect> effects_{true, false};
    T_SimpleList<EffectCategory> categories_{true, false};
    bool indexDirty_ = true;
    std::map<int32_t, Effect*> index_;
    EngineContext context_;
};
