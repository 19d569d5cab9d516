/*
 * Builds and searches the ordered list of shapes that an effect can name. The constructor puts the
 * built-in quad in first, Parse appends the file's children to that same vector, and Find stops at
 * the first match, so a shape in the file that is also called "none" is never found by name.
 */
#include "Effects/ShaderFXLoader/FXShape.h"

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXAnimationShape.h"
#include "Effects/ShaderFXLoader/FXParsing.h"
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
    // Starts from an empty vector, not from the default constructor's, so "none" arrives once, as
    // the clone of the other list's first entry.
    for (const std::unique_ptr<FXShape>& shape : other.shapes_) {
        shapes_.push_back(shape->Clone());
    }
}

FXShapeList::~FXShapeList() = default;

std::unique_ptr<FXShapeList> FXShapeList::Parse(const TiXmlElement& element)
{
    auto list = std::make_unique<FXShapeList>();
    if (!FXParsing::ParseChildren(element, "preset_shape", FXPresetShape::Parse, list->shapes_) ||
        !FXParsing::ParseChildren(element, "animation_shape", FXAnimationShape::Parse, list->shapes_)) {
        return nullptr;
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
