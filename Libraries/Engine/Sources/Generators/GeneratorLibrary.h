#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Generators/Cameras/GeneratorCamera.h"
#include "Generators/Generator.h"
#include "Generators/GeneratorModule.h"
#include "Graph/Base/EngineContext.h"
#include "System/T_Singleton.h"

// The generators offered as visuals: every file of the generator folder
// ("gen:") that loads, with the modules and camera modules they are built
// from. Filled once at start-up; its resources follow the engine's GPU.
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

    // Closes every generator, then deletes them.
    ~GeneratorLibrary() override;

    static GeneratorLibrary* GetInstance() { return Instance(); }

    // Reads every "*.xml" of "gen:"; true, also for an empty folder.
    bool Load();
    // False (the caller keeps it) above the machine's GPU level or for a
    // name the library has.
    bool AddGenerator(std::unique_ptr<Generator>& generator);
    std::unique_ptr<Iterator> GetIterator() const { return std::make_unique<Iterator>(generators_); }
    size_t GetCount() const noexcept { return generators_.size(); }
    Generator* Find(std::wstring_view name) const;

    // Per engine run, on the engine thread.
    bool CreateResources(const EngineContext& context);
    void ReleaseResources();

private:
    friend class T_Singleton<GeneratorLibrary>;
    GeneratorLibrary();

    std::vector<std::unique_ptr<Generator>> generators_;
};
