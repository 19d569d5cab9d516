#include "Engine/GeometricCorrectionOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <tinyxml.h>

namespace {

std::string FormatFloat(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.12f", static_cast<double>(value));
    return text;
}

// Text that does not parse reads as 0.
float ParseFloat(const char* text)
{
    return text != nullptr ? std::strtof(text, nullptr) : 0.0f;
}

std::vector<GeometricCorrectionOutput::Row> DefaultPoints(std::initializer_list<float> steps)
{
    std::vector<GeometricCorrectionOutput::Row> rows;
    for (float v : steps) {
        GeometricCorrectionOutput::Row row;
        for (float u : steps) {
            row.push_back({u, v, u, v});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

void GeometricCorrectionOutput::SetType(int32_t type, bool resetPoints)
{
    const Type next = type >= kNone && type <= kBezier ? static_cast<Type>(type) : kNone;
    const bool keepsPoints = (type_ == kLinear || type_ == kCurve) && (next == kLinear || next == kCurve);
    const bool resetDue = next != type_ && !keepsPoints;
    type_ = next;
    if (resetPoints && resetDue) {
        ResetControlPoints();
    }
    MarkChanged();
}

void GeometricCorrectionOutput::ResetControlPoints()
{
    switch (type_) {
    case kLinear:
    case kCurve:
        rows_ = DefaultPoints({0.0f, 1.0f});
        break;
    case kBezier:
        rows_ = DefaultPoints({0.0f, 0.25f, 0.75f, 1.0f});
        break;
    default:
        rows_.clear();
        break;
    }
}

bool GeometricCorrectionOutput::ReadXml(const TiXmlElement& element)
{
    const TiXmlElement* type = element.FirstChildElement("Type");
    if (type == nullptr) {
        return false;
    }
    int32_t value = -1;
    if (const char* text = type->Attribute("TYPE")) {
        char* end = nullptr;
        const long parsed = std::strtol(text, &end, 10);
        if (end != text) {
            value = static_cast<int32_t>(parsed);
        }
    }
    type_ = kNone;
    SetType(value, false);

    rows_.clear();
    for (const TiXmlElement* rowElement = element.FirstChildElement("ControlPoints"); rowElement != nullptr;
         rowElement = rowElement->NextSiblingElement("ControlPoints")) {
        Row& row = rows_.emplace_back();
        // Cleared once per row: a point without an attribute keeps the
        // previous point's value for it.
        ControlPoint point;
        for (const TiXmlElement* pointElement = rowElement->FirstChildElement("ControlPoint");
             pointElement != nullptr; pointElement = pointElement->NextSiblingElement("ControlPoint")) {
            for (const TiXmlAttribute* attribute = pointElement->FirstAttribute(); attribute != nullptr;
                 attribute = attribute->Next()) {
                const char* name = attribute->Name();
                if (std::strcmp(name, "pos_x") == 0) {
                    point.pos_x = ParseFloat(attribute->Value());
                } else if (std::strcmp(name, "pos_y") == 0) {
                    point.pos_y = ParseFloat(attribute->Value());
                } else if (std::strcmp(name, "tex_u") == 0) {
                    point.tex_u = ParseFloat(attribute->Value());
                } else if (std::strcmp(name, "tex_v") == 0) {
                    point.tex_v = ParseFloat(attribute->Value());
                }
            }
            row.push_back(point);
        }
    }
    MarkChanged();
    return true;
}

bool GeometricCorrectionOutput::WriteXml(TiXmlElement& element) const
{
    auto* type = new TiXmlElement("Type");
    element.LinkEndChild(type);
    type->SetAttribute("TYPE", static_cast<int>(type_));
    for (const Row& row : rows_) {
        auto* rowElement = new TiXmlElement("ControlPoints");
        element.LinkEndChild(rowElement);
        for (const ControlPoint& point : row) {
            auto* pointElement = new TiXmlElement("ControlPoint");
            rowElement->LinkEndChild(pointElement);
            pointElement->SetAttribute("pos_x", FormatFloat(point.pos_x).c_str());
            pointElement->SetAttribute("pos_y", FormatFloat(point.pos_y).c_str());
            pointElement->SetAttribute("tex_u", FormatFloat(point.tex_u).c_str());
            pointElement->SetAttribute("tex_v", FormatFloat(point.tex_v).c_str());
        }
    }
    return true;
}
