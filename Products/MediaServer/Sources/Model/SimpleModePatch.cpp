/*
 * Fills, loads, saves and copies one page of cells and passes page-wide operations on to them.
 * Init or CopyFrom has to run first: they set the cells, the patch id and the file name that Load
 * and Save use. The file is matched to cells by position, while preset operations match by stored
 * preset name, through pointers to the cell's getters and setters. Apply, Rename and Replace save
 * once, after the last cell, and not at all when no name matched.
 */
#include "Model/SimpleModePatch.h"

#include <cwchar>

#include <tinyxml.h>

#include "Application/SimpleModePresets.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/ShowFile.h"
#include "System/WideText.h"

bool SimpleModePatch::Init(int32_t patchId, int32_t cellCount)
{
    patchId_ = patchId;
    cells_.clear();
    // Reserving first keeps the cells in place while they are added: a reallocation would copy
    // them, and a copied cell loses its observers and fader state.
    cells_.reserve(static_cast<std::size_t>(cellCount));
    for (int32_t index = 0; index < cellCount; ++index) {
        // A cell's index equals its position in the vector; CopyFrom keeps it so.
        cells_.emplace_back(patchId, index);
    }
    fileName_ = FileNameOf(patchId);
    return true;
}

std::wstring SimpleModePatch::FileNameOf(int32_t patchId)
{
    // Patch 3 gives "SimpleModeShow/Patch_3.xml"; 128 characters are enough for every int32_t id.
    wchar_t name[128];
    std::swprintf(name, 128, L"%ls%d%ls", L"SimpleModeShow/Patch_", patchId, L".xml");
    return name;
}

bool SimpleModePatch::Load()
{
    TiXmlDocument document;
    const std::wstring path = ShowFile::InLibrary(fileName_);
    // The walk below counts on kLoaded meaning that the requested Patch element is there.
    const bool read = !path.empty() && ShowFile::Load(document, path, "Patch") == ShowFile::ReadResult::kLoaded;
    if (read) {
        // Patch2 stands beside Patch at the top of the document, not inside it.
        const TiXmlElement* second = document.FirstChildElement("Patch2");
        const TiXmlElement* element = document.FirstChildElement("Patch")->FirstChildElement("Cell");
        const std::size_t count = std::min<std::size_t>(cells_.size(), kMaxCells);
        std::size_t position = 0;
        for (; position < count && element != nullptr; ++position) {
            if (!cells_[position].Load(*element)) {
                break;
            }
            // Once position 63 is read, 63 + 1 equals 64 and position 64 takes the first cell of
            // Patch2. If Patch holds fewer than 64 cells, the walk ends there and Patch2 is not
            // read.
            if (position + 1 == kCellsInFirstHalf) {
                if (element->NextSiblingElement("Cell") != nullptr) {
                    ZEL_LOG_INFO("%s holds more than %d cells in Patch: the rest are left out",
                                 Zel::FileNameBytes(path).c_str(), kCellsInFirstHalf);
                }
                element = second != nullptr ? second->FirstChildElement("Cell") : nullptr;
            } else {
                element = element->NextSiblingElement("Cell");
            }
        }
        // An element left over counts as surplus only when every position was filled, not when a
        // cell stopped the walk.
        if (element != nullptr && position == count) {
            ZEL_LOG_INFO("%s holds more cells than the patch's %d: the rest are left out", Zel::FileNameBytes(path).c_str(),
                         static_cast<int>(count));
        }
    }
    // Runs after the values are read, so that the presets a cell names are applied on top of them,
    // and also reaches cells the file had no element for.
    for (SimpleModeCell& cell : cells_) {
        cell.ApplyPresets();
    }
    return read;
}

bool SimpleModePatch::Save() const
{
    const std::wstring path = ShowFile::InLibrary(fileName_);
    if (path.empty()) {
        return false;
    }
    TiXmlElement first("Patch");
    TiXmlElement second("Patch2");
    for (std::size_t position = 0; position < cells_.size(); ++position) {
        TiXmlElement cell("Cell");
        // A cell that fails ends the save before the file is touched.
        if (!cells_[position].Save(cell)) {
            return false;
        }
        (position < kCellsInFirstHalf ? first : second).InsertEndChild(cell);
    }
    TiXmlDocument document;
    // InsertEndChild stores a copy, so both halves must be complete by now. Patch2 is written even
    // when it is empty.
    document.InsertEndChild(first);
    document.InsertEndChild(second);
    return ShowFile::Save(document, path);
}

SimpleModeCell* SimpleModePatch::FindCell(int32_t cellIndex)
{
    // The pointer returned holds until Init, or a CopyFrom from a patch of another size, rebuilds
    // the vector.
    for (SimpleModeCell& cell : cells_) {
        if (cell.GetCellIndex() == cellIndex) {
            return &cell;
        }
    }
    return nullptr;
}

bool SimpleModePatch::Contains(const SimpleModeCell* cell) const noexcept
{
    // Goes by address and does not read the cell, so a copy with the same ids is not contained and
    // null gives false.
    return !cells_.empty() && cell >= cells_.data() && cell < cells_.data() + cells_.size();
}

void SimpleModePatch::CopyFrom(const SimpleModePatch& other, int32_t patchId)
{
    patchId_ = patchId;
    // With equal sizes the cells stay where they are and only take new values, so pointers to them
    // and their observers survive; otherwise they are rebuilt.
    if (cells_.size() != other.cells_.size()) {
        cells_.clear();
        cells_.reserve(other.cells_.size());
        for (std::size_t index = 0; index < other.cells_.size(); ++index) {
            cells_.emplace_back(patchId, static_cast<int32_t>(index));
        }
    }
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        cells_[index].CopyFrom(other.cells_[index], patchId, static_cast<int32_t>(index));
    }
    fileName_ = FileNameOf(patchId);
}

void SimpleModePatch::FadeOutAll()
{
    for (SimpleModeCell& cell : cells_) {
        // Sets only the target; the intensity falls over the following UpdateFaders calls.
        cell.SetIntensity(true, 0.0f);
    }
}

void SimpleModePatch::ClearCellBindings()
{
    for (SimpleModeCell& cell : cells_) {
        // Reset covers more than the bindings: parameters return to their defaults and the presets
        // are applied again.
        cell.Reset();
    }
}

void SimpleModePatch::UpdateFadeTimes()
{
    for (SimpleModeCell& cell : cells_) {
        cell.UpdateFadeTime();
    }
}

void SimpleModePatch::UpdateFaders(LayerDispatcher& dispatcher, double now)
{
    for (SimpleModeCell& cell : cells_) {
        cell.UpdateFader(dispatcher, now);
    }
}

void SimpleModePatch::BuildControlMappings(ControlMappings& mappings, const SimpleModeShowSettings& settings) const
{
    for (const SimpleModeCell& cell : cells_) {
        cell.BuildControlMappings(mappings, settings);
    }
}

void SimpleModePatch::Apply(NameOf name, const SimpleModePreset& preset)
{
    bool matched = false;
    for (SimpleModeCell& cell : cells_) {
        // The preset finds its cells by its own current name, so a renamed preset needs Rename or
        // Replace first.
        if ((cell.*name)() == preset.GetName()) {
            preset.ApplyTo(cell);
            matched = true;
        }
    }
    if (matched) {
        Save();
    }
}

void SimpleModePatch::Rename(NameOf name, SetName setName, std::wstring_view oldName, std::wstring_view newName)
{
    bool matched = false;
    for (SimpleModeCell& cell : cells_) {
        // oldName must not view a cell's own stored name, which the first match overwrites.
        if ((cell.*name)() == oldName) {
            (cell.*setName)(std::wstring(newName));
            // The cell's widget shows the name: it refreshes on the next notification.
            cell.SetChanged();
            matched = true;
        }
    }
    if (matched) {
        Save();
    }
}

void SimpleModePatch::Replace(NameOf name, SetName setName, std::wstring_view oldName, const SimpleModePreset& preset)
{
    bool matched = false;
    for (SimpleModeCell& cell : cells_) {
        if ((cell.*name)() == oldName) {
            (cell.*setName)(preset.GetName());
            // The cell already carries the new preset's name when the values arrive.
            preset.ApplyTo(cell);
            matched = true;
        }
    }
    if (matched) {
        Save();
    }
}

void SimpleModePatch::ApplyMixingPreset(const SimpleModePreset& preset)
{
    Apply(&SimpleModeCell::GetMixingPresetName, preset);
}

void SimpleModePatch::RenameMixingPreset(std::wstring_view oldName, std::wstring_view newName)
{
    Rename(&SimpleModeCell::GetMixingPresetName, &SimpleModeCell::SetMixingPresetName, oldName, newName);
}

void SimpleModePatch::ReplaceMixingPreset(std::wstring_view oldName, const SimpleModePreset& preset)
{
    Replace(&SimpleModeCell::GetMixingPresetName, &SimpleModeCell::SetMixingPresetName, oldName, preset);
}

void SimpleModePatch::ApplyPositionPreset(const SimpleModePreset& preset)
{
    Apply(&SimpleModeCell::GetPositionPresetName, preset);
}

void SimpleModePatch::RenamePositionPreset(std::wstring_view oldName, std::wstring_view newName)
{
    Rename(&SimpleModeCell::GetPositionPresetName, &SimpleModeCell::SetPositionPresetName, oldName, newName);
}

void SimpleModePatch::ReplacePositionPreset(std::wstring_view oldName, const SimpleModePreset& preset)
{
    Replace(&SimpleModeCell::GetPositionPresetName, &SimpleModeCell::SetPositionPresetName, oldName, preset);
}

void SimpleModePatch::ApplyEffectPreset(const SimpleModePreset& preset)
{
    Apply(&SimpleModeCell::GetEffectPresetName, preset);
}

void SimpleModePatch::RenameEffectPreset(std::wstring_view oldName, std::wstring_view newName)
{
    Rename(&SimpleModeCell::GetEffectPresetName, &SimpleModeCell::SetEffectPresetName, oldName, newName);
}

void SimpleModePatch::ReplaceEffectPreset(std::wstring_view oldName, const SimpleModePreset& preset)
{
    Replace(&SimpleModeCell::GetEffectPresetName, &SimpleModeCell::SetEffectPresetName, oldName, preset);
}
