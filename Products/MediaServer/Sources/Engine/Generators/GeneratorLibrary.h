#pragma once

#include "Graph/Base/EngineContext.h"
#include "System/T_Singleton.h"

// The generators (particles, text, shapes, inputs) offered as visuals. The
// descriptions in "gen:" join the library with the generators.
class GeneratorLibrary : public T_Singleton<GeneratorLibrary> {
public:
    ~GeneratorLibrary() override = default;

    static GeneratorLibrary* GetInstance() { return Instance(); }

    // Loads the generator descriptions. True.
    bool Init()
    {
        initialized_ = true;
        return true;
    }
    bool IsInitialized() const noexcept { return initialized_; }

    // Per engine run; the generators' GPU objects join them later. True.
    bool InitializeAll(const EngineContext& context)
    {
        context_ = context;
        return true;
    }
    void UninitializeAll() noexcept { context_ = EngineContext{}; }

private:
    friend class T_Singleton<GeneratorLibrary>;
    GeneratorLibrary() = default;

    bool initialized_ = false;
    EngineContext context_;
};
