#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Model/FixtureEffectPreset.h"

class TiXmlElement;
class wxBitmap;

// One numbered group of fixture-effect presets of a personality. Read once
// and then only read, from any thread.
class FixtureEffectLibrary {
public:
    FixtureEffectLibrary(int32_t id, std::wstring name);
    ~FixtureEffectLibrary();

    FixtureEffectLibrary(const FixtureEffectLibrary&) = delete;
    FixtureEffectLibrary& operator=(const FixtureEffectLibrary&) = delete;

    // From a FIXTURE_EFFECT_LIBRARY element: ID, NAME and the PRESET list,
    // with the icon "effect-library<ID>.png" of the skin (the one of library 0
    // when there is none). Null, logged, when anything is missing or a preset
    // is rejected.
    static std::unique_ptr<FixtureEffectLibrary> Parse(const TiXmlElement& element);

    int32_t GetId() const noexcept { return id_; }
    const std::wstring& GetName() const noexcept { return name_; }
    // May be empty.
    const std::shared_ptr<wxBitmap>& GetIcon() const noexcept { return icon_; }

    void AddPreset(std::unique_ptr<FixtureEffectPreset> preset) { presets_.push_back(std::move(preset)); }
    int32_t GetPresetCount() const noexcept { return static_cast<int32_t>(presets_.size()); }
    // 0 <= index < count.
    const FixtureEffectPreset& GetPresetAt(int32_t index) const { return *presets_[static_cast<std::size_t>(index)]; }
    // The first preset with the id in document order, or null.
    const FixtureEffectPreset* FindPreset(int32_t id) const noexcept;

private:
    void LoadIcon();

    int32_t id_;
    std::wstring name_;
    std::shared_ptr<wxBitmap> icon_;
    std::vector<std::unique_ptr<FixtureEffectPreset>> presets_;
};
