#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Model/FixtureEffectLibrary.h"

// The fixture-effect libraries of one personality, in document order: a
// snapshot that is complete when published and never changed afterwards.
// Libraries are shared, so a set may take over the libraries of another.
class FixtureEffectLibrarySet {
public:
    FixtureEffectLibrarySet() = default;
    explicit FixtureEffectLibrarySet(std::vector<std::shared_ptr<const FixtureEffectLibrary>> libraries)
        : libraries_(std::move(libraries))
    {
    }

    int32_t GetCount() const noexcept { return static_cast<int32_t>(libraries_.size()); }
    // 0 <= index < count.
    const FixtureEffectLibrary& GetAt(int32_t index) const { return *libraries_[static_cast<std::size_t>(index)]; }
    const std::vector<std::shared_ptr<const FixtureEffectLibrary>>& GetLibraries() const noexcept
    {
        return libraries_;
    }

    // The first library with the id in document order, or null.
    const FixtureEffectLibrary* FindLibrary(int32_t id) const noexcept
    {
        for (const std::shared_ptr<const FixtureEffectLibrary>& library : libraries_) {
            if (library->GetId() == id) {
                return library.get();
            }
        }
        return nullptr;
    }

    // The first preset with presetId of the first library with libraryId.
    const FixtureEffectPreset* FindPreset(int32_t libraryId, int32_t presetId) const noexcept
    {
        const FixtureEffectLibrary* library = FindLibrary(libraryId);
        return library != nullptr ? library->FindPreset(presetId) : nullptr;
    }

private:
    std::vector<std::shared_ptr<const FixtureEffectLibrary>> libraries_;
};
