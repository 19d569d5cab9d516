/*
 * Moves the bindings of one cell between XML and two short lists, edits them, and answers which
 * inputs they use. Controls are keyed by target name and parameters by index; the reading and
 * setting methods sort a list again after adding to it, while lookups scan from the front and take
 * the first match. An entry may exist without a binding, so HasAnyMapping and Write apply the same
 * test for what is worth keeping. Edited selections arrive through ApplySelection and
 * SetParameterFromSelection, which also remove an entry they have emptied.
 */
#include "Model/CellMapping.h"

#include <algorithm>
#include <optional>

#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "Model/ControlMappingSelection.h"
#include "Model/MappingXml.h"

namespace {

// The "Index" child of a cell or parameter element, or nothing after
// logging why not.
std::optional<int> ReadIndexText(const tinyxml2::XMLElement& element)
{
    int value = 0;
    switch (MappingXml::QueryIndex(element, value)) {
    case MappingXml::IndexText::kRead:
        return value;
    case MappingXml::IndexText::kMissing:
        ZEL_LOG_ERROR("Tag %s at line %d has no index child", MappingXml::NameOf(element), element.GetLineNum());
        break;
    case MappingXml::IndexText::kNotInteger:
        ZEL_LOG_ERROR("Tag %s at line %d has wrong or missing index value", "Index", element.GetLineNum());
        break;
    }
    return std::nullopt;
}

void LogIndexOutOfRange(const tinyxml2::XMLElement& element)
{
    ZEL_LOG_ERROR("Tag %s at line %d has index value out of range", "Index", element.GetLineNum());
}

} // namespace

// ---- CellParameterMapping ----

bool CellParameterMapping::Read(const tinyxml2::XMLElement& element)
{
    const std::optional<int> value = ReadIndexText(element);
    if (!value) {
        return false;
    }
    // Only the low eight bits count.
    const auto parameter = static_cast<uint8_t>(*value);
    // Tested after the narrowing: 258 becomes 2 and is accepted, while 259 becomes 3 and -1
    // becomes 255, both refused.
    if (parameter >= kCount) {
        LogIndexOutOfRange(element);
        return false;
    }
    if (const tinyxml2::XMLElement* control = element.FirstChildElement("Control")) {
        entry.Read(*control);
    }
    index = parameter;
    return true;
}

void CellParameterMapping::Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parameters) const
{
    tinyxml2::XMLElement* parameter = MappingXml::AppendElement(document, parameters, "Parameter");
    MappingXml::AppendInteger(document, *parameter, "Index", index);
    entry.Write(document, *parameter);
}

// ---- CellMapping ----

bool CellMapping::Read(const tinyxml2::XMLElement& element)
{
    const std::optional<int> value = ReadIndexText(element);
    if (!value) {
        return false;
    }
    // As unsigned, -1 becomes 4294967295, so one comparison refuses negative numbers as well as
    // 128 and above.
    if (static_cast<uint32_t>(*value) >= static_cast<uint32_t>(kCellCount)) {
        LogIndexOutOfRange(element);
        return false;
    }
    cellIndex_ = *value;

    // Entries are added to whatever the cell already holds, since nothing is cleared first. They
    // are kept even without a target or a binding; Write leaves those out.
    for (const tinyxml2::XMLElement* control = element.FirstChildElement("Control"); control != nullptr;
         control = control->NextSiblingElement("Control")) {
        ControlMappingEntry entry;
        entry.Read(*control);
        controls_.push_back(std::move(entry));
    }
    SortControls();

    if (const tinyxml2::XMLElement* parameters = element.FirstChildElement("Parameters")) {
        for (const tinyxml2::XMLElement* parameter = parameters->FirstChildElement("Parameter"); parameter != nullptr;
             parameter = parameter->NextSiblingElement("Parameter")) {
            // A parameter that cannot be read is skipped and the loop goes on, so one bad element
            // does not cost the cell its other bindings.
            CellParameterMapping mapping;
            if (!mapping.Read(*parameter)) {
                continue;
            }
            // The limit counts entries, not distinct indexes: with indexes 0, 1, 1, 2 in the file,
            // the second 1 takes the last place and 2 is ignored.
            if (!AddParameter(mapping)) {
                ZEL_LOG_ERROR("Tag %s at line %d is one parameter too many for cell %d: ignored",
                              MappingXml::NameOf(*parameter), parameter->GetLineNum(), cellIndex_);
            }
        }
        SortParameters();
    }
    return true;
}

void CellMapping::Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& patch) const
{
    tinyxml2::XMLElement* cell = MappingXml::AppendElement(document, patch, "Cell");
    MappingXml::AppendInteger(document, *cell, "Index", cellIndex_);
    for (const ControlMappingEntry& control : controls_) {
        if (control.HasTarget() && control.IsMapped()) {
            control.Write(document, *cell);
        }
    }
    // Tested before the element is created, so that a cell without parameter content gets no empty
    // "Parameters" element.
    if (std::none_of(parameters_.begin(), parameters_.end(),
                     [](const CellParameterMapping& parameter) { return parameter.HasContent(); })) {
        return;
    }
    tinyxml2::XMLElement* parameters = MappingXml::AppendElement(document, *cell, "Parameters");
    for (const CellParameterMapping& parameter : parameters_) {
        if (parameter.HasContent()) {
            parameter.Write(document, *parameters);
        }
    }
}

const ControlMappingEntry* CellMapping::FindTarget(std::string_view name) const
{
    const auto found = std::find_if(controls_.begin(), controls_.end(),
                                    [name](const ControlMappingEntry& control) { return control.target == name; });
    return found != controls_.end() ? &*found : nullptr;
}

const CellParameterMapping* CellMapping::FindParameter(uint8_t index) const
{
    if (index >= CellParameterMapping::kCount) {
        ZEL_LOG_ERROR("Parameter index is out of range %d", index);
        return nullptr;
    }
    const auto found = std::find_if(parameters_.begin(), parameters_.end(),
                                    [index](const CellParameterMapping& parameter) { return parameter.index == index; });
    return found != parameters_.end() ? &*found : nullptr;
}

// Goes through FindParameter, so an index of 3 or more is logged here too. The pointer leads into
// this cell's own list and must not be kept once parameters are added, removed or sorted.
const ControlMappingEntry* CellMapping::GetParameterMapping(uint8_t index) const
{
    const CellParameterMapping* parameter = FindParameter(index);
    return parameter != nullptr ? &parameter->entry : nullptr;
}

// Mirrors the conditions in Write: a control needs both a target and a binding, a parameter needs
// just one of them. A cell for which this is false would be written with nothing but its "Index".
bool CellMapping::HasAnyMapping() const
{
    return std::any_of(controls_.begin(), controls_.end(),
                       [](const ControlMappingEntry& control) { return control.HasTarget() && control.IsMapped(); }) ||
        std::any_of(parameters_.begin(), parameters_.end(),
                    [](const CellParameterMapping& parameter) { return parameter.HasContent(); });
}

// Runs the test on the controls and then on the parameter entries until one passes. It asks for no
// target itself, so a binding counts even on an entry without one.
template <typename Has>
bool CellMapping::AnyEntry(Has has) const
{
    return std::any_of(controls_.begin(), controls_.end(), has) ||
        std::any_of(parameters_.begin(), parameters_.end(),
                    [&has](const CellParameterMapping& parameter) { return has(parameter.entry); });
}

bool CellMapping::HasMidiBindings() const
{
    return AnyEntry([](const ControlMappingEntry& entry) { return entry.HasMidiBinding(); });
}

bool CellMapping::HasKeyboardBindings() const
{
    return AnyEntry([](const ControlMappingEntry& entry) { return entry.HasKeyboardBinding(); });
}

bool CellMapping::HasDmxBindings() const
{
    return AnyEntry([](const ControlMappingEntry& entry) { return entry.HasDmxBinding(); });
}

bool CellMapping::HasNamedParameters() const
{
    return std::any_of(parameters_.begin(), parameters_.end(),
                       [](const CellParameterMapping& parameter) { return parameter.entry.HasTarget(); });
}

// Hands out entries for change in place and does not sort afterwards, so change must leave the
// target of a control alone, or the name order breaks.
template <typename Change>
void CellMapping::ForEachEntry(Change change)
{
    for (ControlMappingEntry& control : controls_) {
        change(control);
    }
    for (CellParameterMapping& parameter : parameters_) {
        change(parameter.entry);
    }
}

void CellMapping::ClearMidiBindings()
{
    ForEachEntry([](ControlMappingEntry& entry) { entry.ResetMidiMapping(); });
}

void CellMapping::ClearKeyboardBindings()
{
    ForEachEntry([](ControlMappingEntry& entry) { entry.ResetKeyboardMapping(); });
}

void CellMapping::ClearDmxBindings()
{
    ForEachEntry([](ControlMappingEntry& entry) { entry.ResetDmxMapping(); });
}

// Leaves the controls out, because their target is the key by which they are found; a parameter is
// found by its index and can do without one.
void CellMapping::ClearParameterTargets()
{
    for (CellParameterMapping& parameter : parameters_) {
        parameter.entry.ClearTarget();
    }
}

// Gathers names and indexes in list order, copied so that the result does not depend on the cell
// afterwards. The cell index is filled in even without a match, so IsEmpty looks at the two lists
// alone.
template <typename Match>
CellBindingMatches CellMapping::Collect(Match uses) const
{
    CellBindingMatches matches;
    matches.cellIndex = cellIndex_;
    for (const ControlMappingEntry& control : controls_) {
        if (uses(control)) {
            matches.targets.push_back(control.target);
        }
    }
    for (const CellParameterMapping& parameter : parameters_) {
        if (uses(parameter.entry)) {
            matches.parameters.push_back(parameter.index);
        }
    }
    return matches;
}

CellBindingMatches CellMapping::MatchKeyboardBinding(const KeyboardMapping& binding) const
{
    return Collect([&binding](const ControlMappingEntry& entry) { return entry.UsesKeyboardBinding(binding); });
}

CellBindingMatches CellMapping::MatchMidiBinding(const MidiMapping& binding) const
{
    return Collect([&binding](const ControlMappingEntry& entry) { return entry.UsesMidiBinding(binding); });
}

CellBindingMatches CellMapping::MatchDmxBinding(const DmxMapping& binding) const
{
    return Collect([&binding](const ControlMappingEntry& entry) { return entry.UsesDmxBinding(binding); });
}

void CellMapping::SetControl(const ControlMappingEntry& entry)
{
    for (ControlMappingEntry& control : controls_) {
        if (control.target == entry.target) {
            control = entry;
            return;
        }
    }
    controls_.push_back(entry);
    SortControls();
}

void CellMapping::SetParameterEntry(uint8_t index, const ControlMappingEntry& entry)
{
    if (index >= CellParameterMapping::kCount) {
        return;
    }
    for (CellParameterMapping& parameter : parameters_) {
        if (parameter.index == index) {
            parameter.entry = entry;
            return;
        }
    }
    parameters_.emplace_back(index, entry);
    SortParameters();
}

void CellMapping::ApplySelection(const ControlMappingSelection& selection)
{
    const auto found = std::find_if(controls_.begin(), controls_.end(), [&](const ControlMappingEntry& control) {
        return control.target == selection.GetTarget();
    });
    if (found != controls_.end()) {
        selection.ApplyTo(*found);
        if (!found->HasTarget() || !found->IsMapped()) {
            controls_.erase(found);
        }
        return;
    }
    // Built aside first, so a selection that binds nothing adds no entry.
    ControlMappingEntry entry;
    selection.ApplyTo(entry);
    if (entry.HasTarget() && entry.IsMapped()) {
        controls_.push_back(entry);
        SortControls();
    }
}

void CellMapping::SetTargetFromSelection(std::string_view name, const ControlMappingSelection& selection)
{
    // The copy gets the name before ApplySelection, which searches by the selection's target. The
    // caller's selection keeps its own.
    ControlMappingSelection named = selection;
    named.SetTarget(name);
    ApplySelection(named);
}

void CellMapping::SetParameterFromSelection(uint8_t index, const ControlMappingSelection& selection)
{
    // A cell has three parameters; another index would be stored but never written.
    if (index >= CellParameterMapping::kCount) {
        return;
    }
    const auto found = std::find_if(parameters_.begin(), parameters_.end(),
                                    [index](const CellParameterMapping& parameter) { return parameter.index == index; });
    if (found == parameters_.end()) {
        ControlMappingEntry entry;
        selection.ApplyTo(entry);
        // Either a destination or a binding is enough here, whereas ApplySelection asks for both.
        // AddParameter comes last in the condition, so it runs just for an entry worth storing;
        // when the cell is full, nothing is added.
        if ((entry.HasTarget() || entry.IsMapped()) && AddParameter(CellParameterMapping(index, entry))) {
            SortParameters();
        }
        return;
    }
    ControlMappingEntry entry = found->GetEntry();
    selection.ApplyTo(entry);
    if (entry.HasTarget() || entry.IsMapped()) {
        found->SetEntry(entry);
    } else {
        EraseParameter(&*found);
    }
}

bool CellMapping::AddParameter(const CellParameterMapping& parameter)
{
    // The capacity of the static_vector is fixed at kCount, so equal size and capacity means that
    // three are held. Sorting is left to the caller.
    if (parameters_.size() == parameters_.capacity()) {
        return false;
    }
    parameters_.push_back(parameter);
    return true;
}

void CellMapping::EraseParameter(const CellParameterMapping* parameter)
{
    // Compares addresses, not contents: a pointer to an equal mapping held elsewhere, or null,
    // removes nothing. The pointer passed in must not be used afterwards, as the later mappings
    // move up into the gap.
    const auto found = std::find_if(parameters_.begin(), parameters_.end(),
                                    [parameter](const CellParameterMapping& held) { return &held == parameter; });
    if (found != parameters_.end()) {
        parameters_.erase(found);
    }
}

// Stable, so entries with the same target keep their order and FindTarget goes on returning the
// one that was read first.
void CellMapping::SortControls()
{
    std::stable_sort(controls_.begin(), controls_.end(),
                     [](const ControlMappingEntry& a, const ControlMappingEntry& b) { return a.target < b.target; });
}

void CellMapping::SortParameters()
{
    // Equal indexes, which Read lets in, keep their order, so FindParameter still finds the
    // earlier one.
    std::stable_sort(parameters_.begin(), parameters_.end(),
                     [](const CellParameterMapping& a, const CellParameterMapping& b) { return a.index < b.index; });
}
