#include "Engine/GeometricCorrectionSettings.h"

#include <optional>
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "Engine/ProjectorGridFiles.h"
#include "System/ZelXml.h"

GeometricCorrectionSettings::GeometricCorrectionSettings()
    : overall_(std::make_unique<GeometricCorrectionOutput>(true))
{
}

bool GeometricCorrectionSettings::Load()
{
    const std::optional<std::wstring> path = ResolveProjectorGridFile(kFileName);
    TiXmlDocument document;
    if (!path) {
        return false;
    }
    if (const ZelXml::LoadResult loaded = ZelXml::LoadDocument(document, *path); loaded != ZelXml::LoadResult::kLoaded) {
        ZelXml::KeepUnreadable(*path, loaded);
        return false;
    }
    ClearOutputs();
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::string_view(root->Value()) != "GeometricSettings") {
        ++changeCounter_;
        return true;
    }
    for (const TiXmlElement* element = root->FirstChildElement("GeoCorrectionOverall"); element != nullptr;
         element = element->NextSiblingElement("GeoCorrectionOverall")) {
        ResetOverall();
        if (!overall_->ReadXml(*element)) {
            return false;
        }
    }
    for (const TiXmlElement* element = root->FirstChildElement("GeoCorrectionOutput"); element != nullptr;
         element = element->NextSiblingElement("GeoCorrectionOutput")) {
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
    return ZelXml::SaveDocument(document, *path);
}

void GeometricCorrectionSettings::SetOutputCount(int32_t count)
{
    if (count < 0) {
        return;
    }
    const auto size = static_cast<std::size_t>(count);
    if (outputs_.size() > size) {
        outputs_.resize(size);
    }
    while (outputs_.size() < size) {
        outputs_.push_back(std::make_unique<GeometricCorrectionOutput>(false));
    }
}

void GeometricCorrectionSettings::ResetOverall()
{
    overall_ = std::make_unique<GeometricCorrectionOutput>(true);
}

GeometricCorrectionOutput* GeometricCorrectionSettings::GetOutput(int32_t index) const noexcept
{
    if (index < 0 || static_cast<std::size_t>(index) >= outputs_.size()) {
        return nullptr;
    }
    return outputs_[static_cast<std::size_t>(index)].get();
}

void GeometricCorrectionSettings::SetShowGrid(bool show) noexcept
{
    if (show != showGrid_) {
        showGrid_ = show;
        ++changeCounter_;
    }
}
