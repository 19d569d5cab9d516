/*
 * Holds the blending values of each projector's four edges and carries them between memory, an XML
 * file and a second settings object. Projectors lie row by row in one list, so an index splits
 * into column and row by the column count. Load builds the list from the file, SetResolution grows
 * or trims it, and CopyFrom brings another object to the same shape before it copies values. The
 * mutex is recursive because Load and CopyFrom call other locking methods while they already hold
 * it.
 */
#include "Engine/CustomSoftEdgeSettings.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "Engine/ProjectorGridFiles.h"
#include "Model/ShowFile.h"

namespace {

// Fixed notation with twelve decimals. The largest float has 39 digits before the point, so sign,
// digits, point and decimals come to 53 characters and fit the buffer with the terminator.
std::string FormatFloat(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.12f", static_cast<double>(value));
    return text;
}

// Integers with C prefixes for other bases; nothing when missing.
std::optional<long> ReadInteger(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    if (text == nullptr) {
        return std::nullopt;
    }
    // Base 0 reads "0x10" as 16 and "010" as 8. Text without a number gives 0, not an empty
    // result, so callers' fallbacks apply only to a missing attribute.
    return std::strtol(text, nullptr, 0);
}

// A missing attribute leaves the value as it was; text that is not a number sets it to 0.
void ReadFloat(const TiXmlElement& element, const char* name, float& value)
{
    if (const char* text = element.Attribute(name)) {
        value = std::strtof(text, nullptr);
    }
}

void ReadFlag(const TiXmlElement& element, const char* name, bool& value)
{
    if (const std::optional<long> number = ReadInteger(element, name)) {
        // Here every non-zero number means true, while Load accepts only 1 for its own flags.
        value = *number != 0;
    }
}

} // namespace

void SoftEdgeFade::Reset(const SoftEdgeSettingsRecord* master)
{
    enabled = false;
    width = master != nullptr ? master->width : 0.0f;
    fadeCurve = master != nullptr ? master->curve : 1.0f;
    gamma = {2.2f, 2.2f, 2.2f};
    centreLum = 1.0f;
}

// The pointer leads into this object, so it must not outlive it.
float* SoftEdgeFade::GetParameter(int32_t number) noexcept
{
    switch (number) {
    case 0:
        return &width;
    case 1:
        return &fadeCurve;
    case 2:
        return &centreLum;
    case 3:
    case 4:
    case 5:
        // Number 4, for example, gives gamma[1], the green value.
        return &gamma[static_cast<std::size_t>(number - 3)];
    default:
        return nullptr;
    }
}

// Relies on GetParameter for the numbering, so a new parameter has to be added only there.
bool SoftEdgeFade::SetParameter(int32_t number, float value) noexcept
{
    float* parameter = GetParameter(number);
    if (parameter == nullptr) {
        return false;
    }
    *parameter = value;
    return true;
}

// Compares exactly, without tolerance; a NaN in one of the values makes a fade unequal even to
// itself.
bool SoftEdgeFade::FadeEquals(const SoftEdgeFade& other) const noexcept
{
    return enabled == other.enabled && width == other.width && fadeCurve == other.fadeCurve &&
        gamma == other.gamma && centreLum == other.centreLum;
}

// Has to cover the same fields as FadeEquals, or a fresh copy could still compare as different.
void SoftEdgeFade::CopyFadeFrom(const SoftEdgeFade& other) noexcept
{
    enabled = other.enabled;
    width = other.width;
    fadeCurve = other.fadeCurve;
    gamma = other.gamma;
    centreLum = other.centreLum;
}

// Attributes that are absent keep their current values, so an older or shorter element changes
// only what it names. The names must match those in WriteXml.
void SoftEdgeFade::ReadXml(const TiXmlElement& element)
{
    ReadFlag(element, "enabled", enabled);
    ReadFloat(element, "width", width);
    ReadFloat(element, "fadeCurve", fadeCurve);
    ReadFloat(element, "gammaR", gamma[0]);
    ReadFloat(element, "gammaG", gamma[1]);
    ReadFloat(element, "gammaB", gamma[2]);
    ReadFloat(element, "centreLum", centreLum);
    ReadFlag(element, "gammaLock", gammaLock);
}

void SoftEdgeFade::WriteXml(TiXmlElement& element) const
{
    element.SetAttribute("enabled", enabled ? 1 : 0);
    element.SetAttribute("width", FormatFloat(width).c_str());
    element.SetAttribute("fadeCurve", FormatFloat(fadeCurve).c_str());
    element.SetAttribute("gammaR", FormatFloat(gamma[0]).c_str());
    element.SetAttribute("gammaG", FormatFloat(gamma[1]).c_str());
    element.SetAttribute("gammaB", FormatFloat(gamma[2]).c_str());
    element.SetAttribute("centreLum", FormatFloat(centreLum).c_str());
    element.SetAttribute("gammaLock", gammaLock ? 1 : 0);
}

void SoftEdgeScreenOutput::Reset(int32_t column, int32_t row, int32_t columns, int32_t rows,
                                 const SoftEdgeSettingsRecord* master)
{
    for (SoftEdgeFade& edge : edges) {
        edge.Reset(master);
    }
    // Comes after the loop, since resetting an edge switches it off. In a 3 x 2 array, column 0 of
    // row 0 gets right and bottom, column 1 of row 1 gets left, top and right. A single projector
    // gets none.
    edges[kLeft].enabled = column > 0;
    edges[kTop].enabled = row > 0;
    edges[kRight].enabled = column < columns - 1;
    edges[kBottom].enabled = row < rows - 1;
}

bool CustomSoftEdgeSettings::Load(int32_t maxOutputs)
{
    const std::optional<std::wstring> path = ResolveProjectorGridFile(kFileName);
    TiXmlDocument document;
    // The file is parsed before the lock is taken, so a failure leaves the settings alone and
    // other threads do not wait for the disk.
    if (!path || ShowFile::Load(document, *path, nullptr) != ShowFile::ReadResult::kLoaded) {
        return false;
    }
    const auto lock = Lock();
    // The old list goes only now that the document is loaded. The symmetric flag and the global
    // fade are not reset here and keep their values when the file lacks them.
    ClearOutputs();
    useCustomSettings_ = false;
    resolutionX_ = 1;
    resolutionY_ = 1;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::string_view(root->Value()) != "CustomSoftEdge") {
        // A readable document with another root still counts as loaded and leaves no projectors
        // and a 1 x 1 resolution.
        return true;
    }
    if (const TiXmlElement* element = root->FirstChildElement("UseCustomSettings")) {
        useCustomSettings_ = ReadInteger(*element, "Enabled").value_or(0) == 1;
    }
    if (const TiXmlElement* element = root->FirstChildElement("UseSymetricValues")) {
        useSymetricValues_ = ReadInteger(*element, "Enabled").value_or(0) == 1;
    }
    if (const TiXmlElement* element = root->FirstChildElement("Resolution")) {
        resolutionX_ = static_cast<int32_t>(ReadInteger(*element, "ResolutionX").value_or(1));
        // Needs resolutionX_ to be set first: a file with only ResolutionX="3" is taken as 3 x 3.
        resolutionY_ = static_cast<int32_t>(ReadInteger(*element, "ResolutionY").value_or(resolutionX_));
    }
    for (const TiXmlElement* element = root->FirstChildElement("ScreenOutput"); element != nullptr;
         element = element->NextSiblingElement("ScreenOutput")) {
        // Tested before adding, so a limit of 0 reads no projector. The count follows the elements
        // in the file, not the resolution read above.
        if (GetOutputCount() >= maxOutputs) {
            break;
        }
        auto& output = outputs_.emplace_back(std::make_unique<SoftEdgeScreenOutput>());
        const TiXmlElement* fade = element->FirstChildElement("SoftEdgeFade");
        // Fades are matched to edges by position: left, top, right, bottom. When there are fewer
        // than four, the remaining edges keep their default values; further ones are ignored.
        for (SoftEdgeFade& edge : output->edges) {
            if (fade == nullptr) {
                break;
            }
            edge.ReadXml(*fade);
            fade = fade->NextSiblingElement("SoftEdgeFade");
        }
    }
    if (const TiXmlElement* element = root->FirstChildElement("GlobalSoftEdge")) {
        globalSoftEdge_.ReadXml(*element);
    }
    return true;
}

bool CustomSoftEdgeSettings::Save() const
{
    const std::optional<std::wstring> path = ResolveProjectorGridFile(kFileName);
    if (!path) {
        return false;
    }
    TiXmlDocument document;
    const auto lock = Lock();
    // LinkEndChild hands each element to its parent, so the document frees the whole tree and
    // nothing here is deleted by hand.
    auto* root = new TiXmlElement("CustomSoftEdge");
    document.LinkEndChild(root);
    auto* useCustom = new TiXmlElement("UseCustomSettings");
    root->LinkEndChild(useCustom);
    useCustom->SetAttribute("Enabled", useCustomSettings_ ? 1 : 0);
    auto* useSymetric = new TiXmlElement("UseSymetricValues");
    root->LinkEndChild(useSymetric);
    useSymetric->SetAttribute("Enabled", useSymetricValues_ ? 1 : 0);
    auto* resolution = new TiXmlElement("Resolution");
    root->LinkEndChild(resolution);
    resolution->SetAttribute("ResolutionX", resolutionX_);
    resolution->SetAttribute("ResolutionY", resolutionY_);
    for (const auto& output : outputs_) {
        auto* element = new TiXmlElement("ScreenOutput");
        root->LinkEndChild(element);
        // The order of the array is the only thing that tells the edges apart in the file, so it
        // must stay the one Load expects.
        for (const SoftEdgeFade& edge : output->edges) {
            auto* fade = new TiXmlElement("SoftEdgeFade");
            element->LinkEndChild(fade);
            edge.WriteXml(*fade);
        }
    }
    auto* global = new TiXmlElement("GlobalSoftEdge");
    root->LinkEndChild(global);
    globalSoftEdge_.WriteXml(*global);
    return ShowFile::Save(document, *path);
}

void CustomSoftEdgeSettings::SetResolution(int32_t columns, int32_t rows, const SoftEdgeSettingsRecord* master)
{
    const auto lock = Lock();
    resolutionX_ = columns;
    resolutionY_ = rows;
    // Multiplied in 64 bits, since two large 32-bit factors could overflow.
    const int64_t count = static_cast<int64_t>(columns) * rows;
    // The factors are tested as well as the product, because -2 x -3 would pass as 6.
    if (count < 0 || columns < 0 || rows < 0) {
        return;
    }
    while (static_cast<int64_t>(outputs_.size()) < count) {
        const auto index = static_cast<int32_t>(outputs_.size());
        auto& output = outputs_.emplace_back(std::make_unique<SoftEdgeScreenOutput>());
        // No division by zero: with 0 columns the count is 0 and the loop does not run. With 3
        // columns, index 4 becomes column 1, row 1.
        output->Reset(index % columns, index / columns, columns, rows, master);
    }
    while (static_cast<int64_t>(outputs_.size()) > count) {
        outputs_.pop_back();
    }
}

void CustomSoftEdgeSettings::Reset(int32_t columns, int32_t rows, const SoftEdgeSettingsRecord* master)
{
    const auto lock = Lock();
    resolutionX_ = columns;
    resolutionY_ = rows;
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        // Unlike in SetResolution, projectors may exist here while columns is 0, so the division
        // needs its own guard.
        const int32_t column = columns > 0 ? index % columns : 0;
        const int32_t row = columns > 0 ? index / columns : 0;
        outputs_[i]->Reset(column, row, columns, rows, master);
    }
}

SoftEdgeScreenOutput* CustomSoftEdgeSettings::GetOutput(int32_t index) const noexcept
{
    if (index < 0 || static_cast<std::size_t>(index) >= outputs_.size()) {
        return nullptr;
    }
    // Each projector is allocated on its own, so the pointer survives growth of the list, but not
    // the removal of that projector. No lock is taken here.
    return outputs_[static_cast<std::size_t>(index)].get();
}

void CustomSoftEdgeSettings::ClearOutputs()
{
    const auto lock = Lock();
    outputs_.clear();
}

void CustomSoftEdgeSettings::SetUseCustomSettings(bool use)
{
    const auto lock = Lock();
    useCustomSettings_ = use;
}

void CustomSoftEdgeSettings::CopyFrom(const CustomSoftEdgeSettings& other)
{
    if (&other == this) {
        return;
    }
    const auto lock = Lock();
    const auto otherLock = other.Lock();
    useCustomSettings_ = other.useCustomSettings_;
    // Runs before the copy so that the projectors to copy into exist. No master is needed, as the
    // loop below overwrites the fades of those shared by both.
    SetResolution(other.resolutionX_, other.resolutionY_, nullptr);
    // The other list may be shorter than its resolution suggests, for instance after loading a
    // file with fewer projectors. With 2 of 4 present, two are copied.
    const std::size_t shared = std::min(outputs_.size(), other.outputs_.size());
    for (std::size_t i = 0; i < shared; ++i) {
        for (std::size_t edge = 0; edge < 4; ++edge) {
            outputs_[i]->edges[edge].CopyFadeFrom(other.outputs_[i]->edges[edge]);
        }
    }
}

void CustomSoftEdgeSettings::TakeSnapshot(const CustomSoftEdgeSettings& master)
{
    CopyFrom(master);
}

bool CustomSoftEdgeSettings::HasChangedFrom(const CustomSoftEdgeSettings& other) const
{
    const auto lock = Lock();
    const auto otherLock = other.Lock();
    // A 2 x 3 and a 3 x 2 array with the same flag count as unchanged, and so do different fade
    // values.
    return outputs_.size() != other.outputs_.size() || useCustomSettings_ != other.useCustomSettings_;
}
