/*
 * Keeps one warp grid per projector and one overall grid in memory, and moves them to and from an
 * XML file. Load and Save walk the grid elements and leave the content of each to the grid's own
 * ReadXml or WriteXml. The mutex is recursive, so Load and CopyFrom can call ClearOutputs,
 * ResetOverall and SetOutputCount while they already hold it. TakeSnapshot builds on CopyFrom to
 * bring a second object level with a master, counter included.
 */
#include "Engine/GeometricCorrectionSettings.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "Engine/ProjectorGridFiles.h"
#include "Model/ShowFile.h"

GeometricCorrectionSettings::GeometricCorrectionSettings()
    : overall_(std::make_unique<GeometricCorrectionOutput>(true))
{
}

GeometricCorrectionSettings::~GeometricCorrectionSettings() = default;

bool GeometricCorrectionSettings::Load(int32_t maxOutputs)
{
    // The file is parsed into a local document before the lock is taken, so a failed read leaves
    // the grids alone and other threads do not wait for the disk.
    const std::optional<std::wstring> path = ResolveProjectorGridFile(kFileName);
    TiXmlDocument document;
    if (!path || ShowFile::Load(document, *path, nullptr) != ShowFile::ReadResult::kLoaded) {
        return false;
    }
    const auto lock = Lock();
    ClearOutputs();
    const TiXmlElement* root = document.RootElement();
    // Another root element still counts as a successful load: the per-projector grids are gone,
    // the overall grid stays as it was, and the counter moves.
    if (root == nullptr || std::string_view(root->Value()) != "GeometricSettings") {
        ++changeCounter_;
        return true;
    }
    for (const TiXmlElement* element = root->FirstChildElement("GeoCorrectionOverall"); element != nullptr;
         element = element->NextSiblingElement("GeoCorrectionOverall")) {
        // Each element starts from a new overall grid, so if there are several, the last one
        // decides and nothing of the earlier ones remains.
        ResetOverall();
        if (!overall_->ReadXml(*element)) {
            return false;
        }
    }
    for (const TiXmlElement* element = root->FirstChildElement("GeoCorrectionOutput"); element != nullptr;
         element = element->NextSiblingElement("GeoCorrectionOutput")) {
        if (GetOutputCount() >= maxOutputs) {
            break;
        }
        auto& grid = outputs_.emplace_back(std::make_unique<GeometricCorrectionOutput>(false));
        if (!grid->ReadXml(*element)) {
            return false;
        }
    }
    ++changeCounter_;
    return true;
}

bool GeometricCorrectionSettings::Save() const
{
    const std::optional<std::wstring> path = ResolveProjectorGridFile(kFileName);
    if (!path) {
        return false;
    }
    TiXmlDocument document;
    const auto lock = Lock();
    // LinkEndChild passes ownership to the parent node, so the document frees the whole tree on
    // the early returns as well.
    auto* root = new TiXmlElement("GeometricSettings");
    document.LinkEndChild(root);
    auto* overall = new TiXmlElement("GeoCorrectionOverall");
    root->LinkEndChild(overall);
    if (!overall_->WriteXml(*overall)) {
        return false;
    }
    for (const auto& grid : outputs_) {
        auto* element = new TiXmlElement("GeoCorrectionOutput");
        root->LinkEndChild(element);
        if (!grid->WriteXml(*element)) {
            return false;
        }
    }
    return ShowFile::Save(document, *path);
}

void GeometricCorrectionSettings::SetOutputCount(int32_t count)
{
    if (count < 0) {
        return;
    }
    const auto lock = Lock();
    const auto size = static_cast<std::size_t>(count);
    if (outputs_.size() > size) {
        outputs_.resize(size);
    }
    // Grids already in the list keep their settings: going from 2 to 4 leaves the first two alone
    // and appends two empty ones.
    while (outputs_.size() < size) {
        outputs_.push_back(std::make_unique<GeometricCorrectionOutput>(false));
    }
}

void GeometricCorrectionSettings::ClearOutputs()
{
    const auto lock = Lock();
    outputs_.clear();
}

void GeometricCorrectionSettings::ResetOverall()
{
    const auto lock = Lock();
    overall_ = std::make_unique<GeometricCorrectionOutput>(true);
}

GeometricCorrectionOutput* GeometricCorrectionSettings::GetOutput(int32_t index) const noexcept
{
    // No lock is taken here. The list owns the grid, and the pointer dies when the list is cleared
    // or cut below this index, so the caller keeps Lock() while using it.
    if (index < 0 || static_cast<std::size_t>(index) >= outputs_.size()) {
        return nullptr;
    }
    return outputs_[static_cast<std::size_t>(index)].get();
}

void GeometricCorrectionSettings::SetShowGrid(bool show)
{
    const auto lock = Lock();
    if (show != showGrid_) {
        showGrid_ = show;
        ++changeCounter_;
    }
}

void GeometricCorrectionSettings::MarkChanged()
{
    const auto lock = Lock();
    ++changeCounter_;
}

void GeometricCorrectionSettings::CopyFrom(const GeometricCorrectionSettings& other)
{
    if (&other == this) {
        return;
    }
    const auto lock = Lock();
    const auto otherLock = other.Lock();
    // With equal counts the existing grid objects are reused and only their content changes; with
    // different counts all of them are replaced by new ones first.
    if (outputs_.size() != other.outputs_.size()) {
        outputs_.clear();
        SetOutputCount(other.GetOutputCount());
    }
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        outputs_[i]->CopyFrom(*other.outputs_[i]);
    }
    overall_->CopyFrom(*other.overall_);
}

void GeometricCorrectionSettings::TakeSnapshot(const GeometricCorrectionSettings& master)
{
    // Held until the end, so the counter and the flag belong to the same state of the master as
    // the grids.
    const auto masterLock = master.Lock();
    CopyFrom(master);
    changeCounter_ = master.changeCounter_;
    showGrid_ = master.showGrid_;
}

std::pair<int32_t, int32_t> GeometricCorrectionSettings::GetMeshResolution(int32_t index, int32_t width,
    int32_t height) const
{
    const auto lock = Lock();
    const GeometricCorrectionOutput* grid = GetOutput(index);
    // An active grid on a 1920 x 1080 output gives 480 x 270 cells; a width of 3 would divide to 0
    // and is raised to 1.
    if (grid == nullptr || grid->GetControlPoints().empty() || grid->GetType() == GeometricCorrectionOutput::kNone) {
        return {1, 1};
    }
    // At least one cell, so a zero-size output still makes a mesh.
    return {std::max(width / 4, 1), std::max(height / 4, 1)};
}
