#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Renderer/GPUTypes.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"

namespace GPU_OLD {
class GraphicalObject;
class Renderer;
class Texture2D;
} // namespace GPU_OLD

class GeneratorCamera;
class GeneratorModuleProcessor;
class GeneratorTexture;
class GeneratorValue;

// What the generator modules share: the copy modes, face visibilities and
// solids of their parameters, the tempo and control inputs they follow, and
// the texture-stage set-ups they draw with.
namespace GeneratorModules {

// "copy", "add", "subtract", "multiply", "minimum", "maximum": 0 to 5, else -1.
int32_t CopyModeOf(const std::wstring& text);
GPU_OLD::BlendMode BlendOf(int32_t copyMode);
// "front", "back", "front_and_back": 0 to 2, else -1.
int32_t FaceVisibilityOf(const std::wstring& text);
// "cube", "sphere", "plane", "cylinder", "donut": 0 to 4, else -1.
int32_t SolidShapeOf(const std::wstring& text);
enum Solid : int32_t { kCube = 0, kSphere = 1, kPlane = 2, kCylinder = 3, kDonut = 4 };
// A solid of the shape centred on the origin, all vertices white.
std::unique_ptr<GPU_OLD::GraphicalObject> MakeSolid(GPU_OLD::Renderer* renderer, GPU_OLD::Mapping* mapping,
                                                    const GPU_OLD::VertexFormat& format, int32_t shape, float size,
                                                    int32_t sphereSubdivisions, int32_t cylinderSegments,
                                                    int32_t donutSegments);

// The code of a keyword parameter into its field; false (the field kept)
// for a negative code, the answer to a word of no keyword.
inline bool TakeKeyword(int32_t code, int32_t& field)
{
    if (code < 0) {
        return false;
    }
    field = code;
    return true;
}

// What every solid seen through a generator camera reads: "texture",
// "camera", "size" and "fov". True when the name is one of them, with the
// parameter's answer in accepted.
struct SolidView {
    GeneratorTexture*& texture;
    GeneratorCamera*& camera;
    GeneratorValue& size;
    GeneratorValue& fieldOfView;
};
bool LoadSolidViewParameter(const GeneratorModuleProcessor& processor, const SolidView& view,
                            const std::wstring& name, const std::wstring& value, bool& accepted);

// Vertex colours and normals with one unit of two coordinates, or colours only.
GPU_OLD::VertexFormat ColourAndNormal();
GPU_OLD::VertexFormat ColourOnly();

// Unit 0: the texture's colour times the vertex colour, with the vertex
// alpha, the texture's alpha alone, or both multiplied.
enum AlphaFrom : int32_t { kVertexAlpha, kTextureAlpha, kTexturedAlpha };
void SetTexturedUnit(GPU_OLD::Mapping& mapping, AlphaFrom alpha);

// The entry's texture at this moment (null for none).
GPU_OLD::Texture2D* CurrentTexture(const GeneratorTexture* entry);

// rand() / 2^31, in [0, 1).
float RandomFraction();
bool IsBeat();
// Beats per minute, 120 without the tempo service.
float Tempo();
// A control channel's value; false when it does not exist.
bool ChannelValue(const wchar_t* address, float& value);

// Perspective projection and an identity model-view.
void SetPerspective(GPU_OLD::Renderer& renderer, float fieldOfView, float aspect);

} // namespace GeneratorModules
