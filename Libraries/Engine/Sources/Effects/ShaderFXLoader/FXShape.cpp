#include "Effects/ShaderFXLoader/FXShape.h"

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXAnimationShape.h"
#include "Effects/ShaderFXLoader/FXPresetShape.h"
#include "Renderer/GraphicalObject.h"

FXShape::FXShape(std::wstring name, int kind)
    : name_(std::move(name))
    , kind_(kind)
{
}

FXShape::~FXShape() = default;

FXShapeList::FXShapeList() { shapes_.push_back(std::make_unique<FXPresetShape>(L"none", FXPresetShape::kFullTarget)); }

FXShapeList::FXShapeList(const FXShapeList& other)
{
    for (const std::unique_ptr<FXShape>& shape : other.shapes_) {
        shapes_.push_back(shape->Clone());
    }
}

FXShapeList::~FXShapeList() = default;

std::unique_ptr<FXShapeList> FXShapeList::Parse(const TiXmlElement& element)
{
    auto list = std::make_unique<FXShapeList>();
    for (const TiXmlElement* child = element.FirstChildElement("preset_shape"); child != nullptr;
         child = child->NextSiblingElement("preset_shape")) {
        std::unique_ptr<FXPresetShape> shape = FXPresetShape::Parse(*child);
        if (shape == nullptr) {
            return nullptr;
        }
        list->shapes_.push_back(std::move(shape));
    }
    for (const TiXmlElement* child = element.FirstChildElement("animation_shape"); child != nullptr;
         child = child->NextSiblingElement("animation_shape")) {
        std::unique_ptr<FXAnimationShape> shape = FXAnimationShape::Parse(*child);
        if (shape == nullptr) {
            return nullptr;
        }
        list->shapes_.push_back(std::move(shape));
    }
    return list;
}

std::unique_ptr<FXShapeList> FXShapeList::CreateDefault() { return std::make_unique<FXShapeList>(); }

FXShape* FXShapeList::Find(std::wstring_view name) const
{
    for (const std::unique_ptr<FXShape>& shape : shapes_) {
        if (shape->GetName() == name) {
            return shape.get();
        }
    }
    return nullptr;
}
