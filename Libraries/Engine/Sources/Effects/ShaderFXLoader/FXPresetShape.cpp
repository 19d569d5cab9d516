/*
 * Reads the name, type, size and resolution of a primitive from XML and later builds the matching
 * mesh object for a renderer. Parse fills a description that needs no renderer, Clone copies it,
 * and CreateGraphicalObject turns it into an object that the caller owns. The type code links the
 * two halves: Parse derives it from a keyword and the switch in CreateGraphicalObject picks the
 * mesh class by it.
 */
#include "Effects/ShaderFXLoader/FXPresetShape.h"

#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"

namespace {

// Finer shapes would take more memory than any pass needs.
constexpr int kMaxResolution = 1024;

// True for empty text and for text of spaces alone; a tab counts as content. A blank attribute is
// treated like a missing one, so the defaults stay.
bool IsBlank(const std::wstring& text) { return text.find_first_not_of(L' ') == std::wstring::npos; }

} // namespace

FXPresetShape::FXPresetShape(std::wstring name, int type)
    : FXShape(std::move(name), kPreset)
    , type_(type)
{
}

std::unique_ptr<FXPresetShape> FXPresetShape::Parse(const TiXmlElement& element)
{
    using FXParsing::Attribute;
    const std::optional<std::wstring> name = Attribute(element, "name");
    if (!name) {
        ZEL_LOG_INFO("Shape name not defined.");
        return nullptr;
    }
    const std::optional<std::wstring> type = Attribute(element, "type");
    if (!type) {
        ZEL_LOG_INFO("Shape type not defined.");
        return nullptr;
    }
    int code = -1;
    // The order must follow the Type enum, as the code is the index plus one: "plane" at 0 gives
    // kPlane (1), "torus" at 4 gives kTorus (5). No keyword yields kFullTarget (0).
    const wchar_t* names[] = {L"plane", L"cube", L"sphere", L"cylinder", L"torus"};
    for (int i = 0; i < 5; ++i) {
        if (*type == names[i]) {
            code = i + 1;
        }
    }
    if (code < 0) {
        ZEL_LOG_INFO("Unknown shape type: \"%ls\"", type->c_str());
        return nullptr;
    }
    auto shape = std::make_unique<FXPresetShape>(*name, code);
    if (const std::optional<std::wstring> size = Attribute(element, "size"); size && !IsBlank(*size)) {
        if (FXParsing::ReadFloats(*size, shape->size_.data(), 3) == 0) {
            ZEL_LOG_INFO("Shape size syntax error: \"%ls\"", size->c_str());
            return nullptr;
        }
    }
    if (const std::optional<std::wstring> resolution = Attribute(element, "resolution");
        resolution && !IsBlank(*resolution)) {
        if (FXParsing::ReadInts(*resolution, shape->resolution_.data(), 3) == 0) {
            ZEL_LOG_INFO("Shape resolution_str syntax error: \"%ls\"", resolution->c_str());
            return nullptr;
        }
    }
    return shape;
}

// The copy constructor is private, so std::make_unique could not reach it.
std::unique_ptr<FXShape> FXPresetShape::Clone() const { return std::unique_ptr<FXShape>(new FXPresetShape(*this)); }

std::unique_ptr<GPU_OLD::GraphicalObject> FXPresetShape::CreateGraphicalObject(GPU_OLD::Renderer* renderer,
                                                                               GPU_OLD::Mapping* mapping)
{
    // The third resolution is not checked because no primitive below uses it. A value of exactly
    // 1024 still passes.
    if (renderer == nullptr || resolution_[0] > kMaxResolution || resolution_[1] > kMaxResolution) {
        return nullptr;
    }
    const GPU_OLD::VertexFormat format = GPU_OLD::VertexFormat::Make(false, true, {2, 2});
    const GPU_OLD::Float3 size{size_[0], size_[1], size_[2]};
    std::unique_ptr<GPU_OLD::GraphicalObject> object;
    switch (type_) {
    case kFullTarget:
    case kPlane: {
        // The default size of 1 gives a quad of 2 by 2, the extent of clip space from -1 to 1.
        object = std::make_unique<GPU_OLD::Quad>(renderer, mapping, format, GPU_OLD::Int2{1, 1},
                                                 GPU_OLD::Float2{2.0F * size.x, 2.0F * size.y});
        if (type_ == kFullTarget && object->IsValid()) {
            const GPU_OLD::Float2 offset = renderer->GetPixelCenterCorrection(renderer->GetSize());
            GPU_OLD::Mesh* mesh = object->GetMesh();
            // One cell has four corners of three floats each, so corner 2 changes floats 6 and 7
            // and keeps its depth in float 8.
            for (int32_t v = 0; v < 4; ++v) {
                mesh->GetPositions()[3 * v] += offset.x;
                mesh->GetPositions()[3 * v + 1] += offset.y;
            }
            mesh->CommitPositions();
        }
        break;
    }
    case kCube:
        object = std::make_unique<GPU_OLD::Cube>(renderer, mapping, format, size.x);
        break;
    case kSphere:
        object = std::make_unique<GPU_OLD::SymetricSphere>(renderer, mapping, format, size, resolution_[0]);
        break;
    case kCylinder:
        // Radii across x and y, the height along z.
        object = std::make_unique<GPU_OLD::SymetricCylinder>(renderer, mapping, format,
                                                             GPU_OLD::Float2{size.x, size.y}, size.z,
                                                             resolution_[0], resolution_[1]);
        break;
    case kTorus:
        // The torus takes its first resolution for both directions, and its third size twice.
        object = std::make_unique<GPU_OLD::Donut>(renderer, mapping, format, GPU_OLD::Float2{size.x, size.y},
                                                  GPU_OLD::Float2{size.z, size.z}, resolution_[0], resolution_[0]);
        break;
    default:
        return nullptr;
    }
    if (!object->IsValid()) {
        return nullptr;
    }
    return object;
}
