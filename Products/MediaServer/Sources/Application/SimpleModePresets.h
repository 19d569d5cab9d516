#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <boost/container/small_vector.hpp>
#include <boost/container/stable_vector.hpp>

#include "Model/FourCharCode.h"
#include "System/T_Singleton.h"

class SimpleModeCell;
class TiXmlDocument;

enum class SimpleModePresetKind : int16_t { kMixing = 0, kEffect = 1, kPosition = 2 };

// A named set of cell parameter values: (code, value) pairs in the order
// they were first set, each code at most once.
class SimpleModePreset {
public:
    using Value = std::pair<FourCharCode, float>;
    using Values = boost::container::small_vector<Value, 32>;

    explicit SimpleModePreset(std::wstring name = {})
        : name_(std::move(name))
    {
    }

    void Clear() { values_.clear(); }
    // Replaces the value of the code, or appends the pair.
    void SetValue(FourCharCode code, float value);
    // Sets every pair on the cell, in order.
    void ApplyTo(SimpleModeCell& cell) const;

    const std::wstring& GetName() const noexcept { return name_; }
    void SetName(std::wstring name) { name_ = std::move(name); }
    Values::const_iterator GetValues() const { return values_.begin(); }
    Values::const_iterator GetValuesEnd() const { return values_.end(); }

private:
    Values values_;
    std::wstring name_;
};

// The presets of one kind, stored as one XML file under the media library
// root. Presets never move while the list holds them.
class SimpleModePresetList {
public:
    using Presets = boost::container::stable_vector<SimpleModePreset>;

    SimpleModePresetList() = default;
    SimpleModePresetList(std::wstring filePath, std::wstring defaultPresetName, SimpleModePresetKind kind);

    // Appends a copy; names are not checked.
    void Add(const SimpleModePreset& preset);
    // Removes the first preset of that name; nothing when there is none.
    void Remove(std::wstring_view name);
    int32_t IndexOf(std::wstring_view name) const;
    const SimpleModePreset* Find(std::wstring_view name) const;
    SimpleModePreset* Find(std::wstring_view name);
    Presets::const_iterator Begin() const { return presets_.begin(); }
    Presets::const_iterator End() const { return presets_.end(); }
    int32_t GetCount() const { return static_cast<int32_t>(presets_.size()); }

    const std::wstring& GetDefaultPresetName() const noexcept { return defaultPresetName_; }
    const std::wstring& GetFilePath() const noexcept { return filePath_; }
    SimpleModePresetKind GetKind() const noexcept { return kind_; }

    // From the file; false when it is missing or unusable (a file that is
    // there but unusable is kept as ".bad").
    bool Load();
    // From the program's default archive "res:SimpleModeShow.dat"; on
    // success the list is also saved as the user's file.
    bool LoadFromResourceArchive();
    // Appends the presets of the document's "Presets" element; false (the
    // list unchanged) when there is none.
    bool ReadXml(const TiXmlDocument& document);
    // False (logged) when the file could not be written.
    bool Save() const;

private:
    std::wstring filePath_;
    Presets presets_;
    std::wstring defaultPresetName_;
    SimpleModePresetKind kind_ = SimpleModePresetKind::kMixing;
};

// The three preset lists of the simple-mode show, each loaded on first use
// from the library root (falling back to the default archive). Used on the
// user-interface thread only.
class SimpleModePresetManager : public T_Singleton<SimpleModePresetManager> {
public:
    ~SimpleModePresetManager() override = default;

    static SimpleModePresetList& GetMixingPresets() { return Instance()->Get(SimpleModePresetKind::kMixing); }
    static SimpleModePresetList& GetEffectPresets() { return Instance()->Get(SimpleModePresetKind::kEffect); }
    static SimpleModePresetList& GetPositionPresets() { return Instance()->Get(SimpleModePresetKind::kPosition); }
    // The lists load again at their next use.
    static void ReloadAll();
    // The preset a new or reset cell names ("Replace", "No Effect", "Fullscreen").
    static const wchar_t* GetDefaultPresetName(SimpleModePresetKind kind);

private:
    friend class T_Singleton<SimpleModePresetManager>;
    SimpleModePresetManager() = default;

    SimpleModePresetList& Get(SimpleModePresetKind kind);

    SimpleModePresetList lists_[3];
    bool loaded_[3] = {false, false, false};
};
