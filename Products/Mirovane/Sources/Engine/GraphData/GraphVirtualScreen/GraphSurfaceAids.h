#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "GPU/Renderer/Renderer.h"
#include "GPU/Vertices.h"
#include "Math/ZelVector.h"

// The editing aids drawn around a rectangle or triangle surface: border,
// outline, centre cross, up tick and handles, sized in view pixels.
namespace GraphSurfaceAids {

enum class Shape { Rectangle, Triangle };

struct Lines {
    Shape shape = Shape::Rectangle;
    // The surface's vertices: 4 of a 2 x 2 grid in row order, or 3.
    const std::vector<GPU::VERTEX_3P2T2T>* vertices = nullptr;
    Zel::Vector3D<float> centre;
    // Pixel sizes of the lines and of the up tick, in identity units.
    Zel::Vector2D<float> lineScale;
    Zel::Vector2D<float> tickScale;
    // (1/W, 1/H) of the group: the tick runs square on the group's pixels.
    Zel::Vector2D<float> groupPixel{1.0f, 1.0f};
    float outlineWidth = 2.0f;
    float borderWidth = 2.0f;
    Zel::Vector4D<float> outlineColour;
    bool thick = false;
    // The cross and tick on the border (always on a triangle).
    bool crossOnBorder = false;
    // The cross on the outline.
    bool crossOnOutline = false;
};

struct Slots {
    std::unique_ptr<AweSome::MeshLineSimple>* border = nullptr;
    std::unique_ptr<AweSome::MeshLineSimple>* edge = nullptr;
    std::unique_ptr<AweSome::MeshLineSimple>* outline = nullptr;
};

// Where the up tick ends, from the midpoint of the edge it stands on; false
// for an edge of no length, whose tick is not drawn.
bool TickEnd(const Lines& lines, Zel::Vector3D<float>& start, Zel::Vector3D<float>& end);

// Returns the number of line meshes made anew.
int GenerateBorderLines(const GPU::RendererPtr& renderer, const Lines& lines, const Slots& meshes);

struct Handles {
    Shape shape = Shape::Rectangle;
    const std::vector<GPU::VERTEX_3P2T2T>* vertices = nullptr;
    Zel::Vector2D<float> handleScale;
    Lines tick;
    int selectedBox = -1;
};

// Returns whether the sprite mesh was made anew.
bool GenerateControlBoxes(const GPU::RendererPtr& renderer, const Handles& handles,
                          std::unique_ptr<AweSome::MeshSprites>& slot);

} // namespace GraphSurfaceAids
