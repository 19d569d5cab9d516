#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Generators/Generator.h"
#include "Generators/GeneratorModule.h"
#include "Graph/Base/EngineContext.h"
#include "System/T_Singleton.h"

// The generators (particles, text, shapes, inputs) offered as visuals, each a
// visual source named after its description. The descriptions in "gen:" join
// the library with the generator modules; until then it holds the generators
// added to it.
class GeneratorLibrary : public T_Singleton<GeneratorLibrary> {
public:
    // Walks the generators in library order.
    class Iterator {
    public:
        explicit Iterator(const std::vector<std::unique_ptr<Generator>>& generators)
            : generators_(generators)
        {
        }
        bool IsDone() const noexcept { return index_ >= generators_.size(); }
        void Next() noexcept { ++index_; }
        Generator* Current() const noexcept { return IsDone() ? nullptr : generators_[index_].get(); }

    private:
        const std::vector<std::unique_ptr<Generator>>& generators_;
        std::size_t index_ = 0;
    };

    ~GeneratorLibrary() override = default;

    static GeneratorLibrary* GetInstance() { return Instance(); }

    // Loads the generator descriptions. True.
    bool Init()
    {
        initialized_ = true;
        return true;
    }
    bool IsInitialized() const noexcept { return initialized_; }

    // Appends a generator; the library owns it.
    void AddGenerator(std::unique_ptr<Generator> generator) { generators_.push_back(std::move(generator)); }
    std::unique_ptr<Iterator> GetIterator() const { return std::make_unique<Iterator>(generators_); }
    // Per engine run: the modules prepare their GPU objects. True.
    bool InitializeAll(const EngineContext& context)
    {
        context_ = context;
        return GeneratorModuleLibrary::GetInstance()->CreateResources(context);
    }
    void UninitializeAll()
    {
        if (GeneratorModuleLibrary* modules = GeneratorModuleLibrary::Existing()) {
            modules->ReleaseResources();
        }
        context_ = EngineContext{};
    }

private:
    friend class T_Singleton<GeneratorLibrary>;
    GeneratorLibrary() = default;

    bool initialized_ = false;
    std::vector<std::unique_ptr<Generator>> generators_;
    EngineContext context_;
};
