/*
 * Keeps three lists of named parameter presets and moves them between XML and memory. Get fills a
 * list on first use, from the user's file or else from the default archive; both routes end in
 * ReadXml, which puts the defaults of the kind into a preset before the values from the file. An
 * effect is held in memory as a number but written to the file by name, with EffectValue and
 * EffectOfValue converting between the two. The loaded_ flags decide when a list is read again.
 */
#include "Application/SimpleModePresets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <tinyxml.h>
#include <wx/mstream.h>

#include "File/ZelFileName.h"
#include "Effects/EffectLibrary.h"
#include "Log/ZelLog.h"
#include "Model/ShowFile.h"
#include "Model/SimpleModeCell.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "Zip/ZelZip.h"

namespace {

constexpr const wchar_t* kArchive = L"res:SimpleModeShow.dat";

struct KindRow {
    const wchar_t* file;
    const wchar_t* defaultName;
};

// Indexed by the numeric value of SimpleModePresetKind, so the rows must stay in the order of the
// enum. The part of each path after the last slash is also the name of the entry looked up in the
// default archive.
constexpr KindRow kKinds[3] = {
    {L"SimpleModeShow/MixingPresets.xml", L"Replace"},
    {L"SimpleModeShow/EffectPresets.xml", L"No Effect"},
    {L"SimpleModeShow/PositionPresets.xml", L"Fullscreen"},
};

constexpr FourCharCode C(const char (&code)[5])
{
    return MakeFourCharCode(code);
}

struct KindDefault {
    FourCharCode code;
    float value;
};

// Every preset read from a file starts with these pairs of its kind.
constexpr KindDefault kMixingDefaults[] = {
    {C("FTPM"), 1}, {C("RED_"), 1}, {C("GREN"), 1}, {C("BLUE"), 1}, {C("HUE_"), 0},
    {C("SATU"), 0.5f}, {C("VALU"), 0.5f}, {C("CSOF"), 0}, {C("CPMD"), 0}, {C("MSKT"), 0},
    {C("MSKC"), 0}, {C("MSKW"), 1}, {C("TSPM"), 0}, {C("TILE"), 0},
};
constexpr KindDefault kEffectDefaults[] = {
    {C("EFCT"), 0}, {C("FXP1"), 0}, {C("FXP2"), 0}, {C("FXP3"), 0}, {C("FXP4"), 0},
};
constexpr KindDefault kPositionDefaults[] = {
    {C("SHAP"), 0}, {C("POSX"), 0}, {C("POSY"), 0}, {C("POSZ"), 0}, {C("SIZX"), 1}, {C("SIZY"), 1},
    {C("ROTX"), 0}, {C("ROTY"), 0}, {C("ROTZ"), 0}, {C("RTMX"), 0}, {C("RTMY"), 0}, {C("RTMZ"), 0},
};

template <std::size_t N>
void PutDefaults(SimpleModePreset& preset, const KindDefault (&defaults)[N])
{
    for (const KindDefault& pair : defaults) {
        preset.SetValue(pair.code, pair.value);
    }
}

// The switch has no default case, so a value outside the three kinds would leave the preset
// without defaults.
void PutKindDefaults(SimpleModePreset& preset, SimpleModePresetKind kind)
{
    switch (kind) {
    case SimpleModePresetKind::kMixing: PutDefaults(preset, kMixingDefaults); break;
    case SimpleModePresetKind::kEffect: PutDefaults(preset, kEffectDefaults); break;
    case SimpleModePresetKind::kPosition: PutDefaults(preset, kPositionDefaults); break;
    }
}

// Entry i of the effect library is stored as (i + 1) / 1000.
float EffectValue(std::wstring_view name)
{
    int32_t position = -1;
    // An empty or unknown name gives 0, which stands for no effect.
    if (name.empty() || EffectLibrary::GetInstance()->FindEffect(name, &position) == nullptr) {
        return 0.0f;
    }
    // Adding 1 keeps 0 free for no effect: index 0 is stored as 0.001 and index 11 as 0.012.
    return static_cast<float>(position + 1) / 1000.0f;
}

const Effect* EffectOfValue(float value)
{
    // The product can land slightly below the whole number, and the cast truncates, so 0.4 is
    // added first: 0.012 gives about 12.4, then 12, and so index 11. A value of 0 gives n = 0 and
    // a null effect.
    const auto n = static_cast<int32_t>(static_cast<double>(value * 1000.0f) + 0.4);
    return n != 0 ? EffectLibrary::GetInstance()->GetEffectAt(n - 1) : nullptr;
}

} // namespace

void SimpleModePreset::SetValue(FourCharCode code, float value)
{
    const auto found = std::find_if(values_.begin(), values_.end(), [code](const Value& pair) { return pair.first == code; });
    // Replacing a value keeps the pair in its place, so a RED_ value from a file stays second
    // among the mixing values, and ApplyTo and Save keep that order.
    if (found != values_.end()) {
        found->second = value;
    } else {
        values_.emplace_back(code, value);
    }
}

void SimpleModePreset::ApplyTo(SimpleModeCell& cell) const
{
    for (const Value& pair : values_) {
        cell.SetParameterByCode(pair.first, pair.second);
    }
}

SimpleModePresetList::SimpleModePresetList(std::wstring filePath, std::wstring defaultPresetName,
                                           SimpleModePresetKind kind)
    : filePath_(std::move(filePath))
    , defaultPresetName_(std::move(defaultPresetName))
    , kind_(kind)
{
}

void SimpleModePresetList::Add(const SimpleModePreset& preset)
{
    presets_.push_back(preset);
}

void SimpleModePresetList::Remove(std::wstring_view name)
{
    const int32_t index = IndexOf(name);
    if (index >= 0) {
        presets_.erase(presets_.begin() + index);
    }
}

// Gives the first match or -1. Names may repeat, and a later preset of the same name is then
// reached only by iterating.
int32_t SimpleModePresetList::IndexOf(std::wstring_view name) const
{
    for (std::size_t index = 0; index < presets_.size(); ++index) {
        if (presets_[index].GetName() == name) {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

// The pointer stays valid while presets are added, but not after its preset is removed or after
// Get assigns a fresh list following ReloadAll.
const SimpleModePreset* SimpleModePresetList::Find(std::wstring_view name) const
{
    const int32_t index = IndexOf(name);
    return index >= 0 ? &presets_[static_cast<std::size_t>(index)] : nullptr;
}

SimpleModePreset* SimpleModePresetList::Find(std::wstring_view name)
{
    const int32_t index = IndexOf(name);
    return index >= 0 ? &presets_[static_cast<std::size_t>(index)] : nullptr;
}

// Adds to the presets already held, because ReadXml appends; Get therefore calls it on a new list.
bool SimpleModePresetList::Load()
{
    if (filePath_.empty()) {
        return false;
    }
    TiXmlDocument document;
    if (ShowFile::Load(document, filePath_, nullptr) != ShowFile::ReadResult::kLoaded) {
        return false;
    }
    if (!ReadXml(document)) {
        // The file is put aside before returning false, because Get then turns to the archive,
        // whose presets are saved under this same path.
        ShowFile::KeepAside(filePath_, "the file has no Presets element");
        return false;
    }
    return true;
}

bool SimpleModePresetList::ReadXml(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.FirstChildElement("Presets");
    if (root == nullptr) {
        ZEL_LOG_INFO("Could not find settings master node");
        return false;
    }
    // A Presets element without any Preset is still a success, so a list the user emptied stays
    // empty instead of getting the default presets back.
    for (const TiXmlElement* element = root->FirstChildElement("Preset"); element != nullptr;
         element = element->NextSiblingElement("Preset")) {
        SimpleModePreset preset(Utf8ToWide(ShowFile::AttributeOr(*element, "NAME", "")));
        // Defaults go in first, so a parameter the file leaves out still has a value; those it
        // does name then overwrite them.
        PutKindDefaults(preset, kind_);
        for (const TiXmlElement* parameter = element->FirstChildElement("PARAMETER"); parameter != nullptr;
             parameter = parameter->NextSiblingElement("PARAMETER")) {
            const std::wstring name = Utf8ToWide(ShowFile::AttributeOr(*parameter, "NAME", ""));
            const char* value = parameter->Attribute("VALUE");
            float number = 0.0f;
            // Here VALUE is the name of an effect, not a number. For this and the other parameters
            // a missing VALUE gives 0.
            if (name == L"EFFECTID") {
                number = value != nullptr ? EffectValue(Utf8ToWide(value)) : 0.0f;
            } else if (value != nullptr) {
                number = static_cast<float>(std::strtod(value, nullptr));
            }
            preset.SetValue(SimpleModeCell::CodeFromName(name), number);
        }
        presets_.push_back(std::move(preset));
    }
    return true;
}

bool SimpleModePresetList::LoadFromResourceArchive()
{
    const Path archive(kArchive);
    if (!archive.IsFile()) {
        return false;
    }
    // The archive holds its entries without a folder: a path ending in "/MixingPresets.xml" looks
    // for "MixingPresets.xml". A path without a slash fails.
    const std::size_t slash = filePath_.rfind(L'/');
    if (slash == std::wstring::npos) {
        return false;
    }
    const std::string entryName = WideToUtf8(std::wstring_view(filePath_).substr(slash + 1));
    std::string bytes;
    try {
        Zel::ZipReader reader(Zel::FileNameBytes(archive.GetPath()));
        const std::vector<std::string> names = reader.GetFileNames();
        if (std::find(names.begin(), names.end(), entryName) == names.end() || !reader.ReadFile(entryName, bytes)) {
            return false;
        }
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Cannot open the default presets %s: %s", Zel::FileNameBytes(archive.GetPath()).c_str(),
                      error.what());
        return false;
    }
    // The stream reads straight from bytes without copying, so bytes must outlive it. The text is
    // decoded to wide characters and then encoded again, so that the parser is given UTF-8.
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    std::wstring text;
    ZelResourcesService::ReadWideTextFrom(text, &stream, false);
    TiXmlDocument document;
    document.Parse(WideToUtf8(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error() || !ReadXml(document)) {
        return false;
    }
    // The presets are already in memory, so the load counts as a success whether or not the file
    // could be written.
    Save();
    return true;
}

bool SimpleModePresetList::Save() const
{
    if (filePath_.empty()) {
        return false;
    }
    TiXmlDocument document;
    TiXmlElement root("Presets");
    for (const SimpleModePreset& preset : presets_) {
        TiXmlElement element("Preset");
        element.SetAttribute("NAME", WideToUtf8(preset.GetName()));
        for (auto pair = preset.GetValues(); pair != preset.GetValuesEnd(); ++pair) {
            TiXmlElement parameter("PARAMETER");
            parameter.SetAttribute("NAME", WideToUtf8(SimpleModeCell::GetParameterName(pair->first)));
            if (pair->first == MakeFourCharCode("EFCT")) {
                // When the value maps to no effect, VALUE is left out, and ReadXml reads that back
                // as 0.
                if (const Effect* effect = EffectOfValue(pair->second)) {
                    parameter.SetAttribute("VALUE", WideToUtf8(effect->GetName()));
                }
            } else {
                parameter.SetAttribute("VALUE", ShowFile::FormatReal(pair->second));
            }
            // InsertEndChild stores a copy, so the parameter must be complete by now; the same
            // holds for the element and the root below.
            element.InsertEndChild(parameter);
        }
        root.InsertEndChild(element);
    }
    document.InsertEndChild(root);
    return ShowFile::Save(document, filePath_);
}

// Only clears the flags. The old presets stay in place until the next Get replaces them, and
// changes not saved by then are lost.
void SimpleModePresetManager::ReloadAll()
{
    SimpleModePresetManager* manager = Instance();
    std::fill(std::begin(manager->loaded_), std::end(manager->loaded_), false);
}

const wchar_t* SimpleModePresetManager::GetDefaultPresetName(SimpleModePresetKind kind)
{
    return kKinds[static_cast<int>(kind)].defaultName;
}

SimpleModePresetList& SimpleModePresetManager::Get(SimpleModePresetKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    SimpleModePresetList& list = lists_[index];
    if (loaded_[index]) {
        return list;
    }
    // Set before loading, so when both sources fail the empty list is kept and the files are not
    // tried again on each call, until ReloadAll.
    loaded_[index] = true;
    // A fresh list drops the old presets, which ReadXml would otherwise add to. References to the
    // list itself stay valid, since it is assigned in place.
    list = SimpleModePresetList(ShowFile::InLibrary(kKinds[index].file), kKinds[index].defaultName, kind);
    if (!list.Load()) {
        list.LoadFromResourceArchive();
    }
    return list;
}
