#pragma once

#include <cstdint>
#include <memory>

#include "Renderer/GraphicalObject.h"
#include "Renderer/Shader.h"

namespace GPU_OLD {

class Mapping;
class PixelShader;
class ShaderProgram;
class Texture2D;

// The glyph quads of one bitmap-font page, as triangles in pixels of the
// target (origin at the top left), drawn with the text program: an outline
// pass in the outline colour first when the outline is on, then the fill in
// the font colour. A second program draws a translucent background box over
// the same triangles. The caller lays the glyphs out, binds the page and
// draws at each page change and at the end of the text: Begin, AddVertex six
// times a glyph, DrawText.
//
// The two programs are shared by every text mesh, made on first need and
// kept until ReleaseTextPrograms.
class GPUTextMesh : public GraphicalObject {
public:
    // Only the low 8 bits of maxChars are kept.
    GPUTextMesh(Renderer* renderer, uint32_t maxChars, bool outline);
    ~GPUTextMesh() override;

    // Loads the programs when missing; only when they are there does the
    // vertex count start again.
    void Begin(Int2 targetSize);
    // Beyond the capacity the vertex is dropped.
    void AddVertex(float x, float y, float u, float v);
    void SetTexture(Texture2D* texture);
    void SetFontColor(const Float4& colour);
    void SetOutline(bool enabled, const Float4& colour);
    void SetBackgroundOpacity(float opacity);
    void DrawText();
    void DrawBackground();

    uint8_t GetMaxChars() const noexcept { return maxChars_; }
    uint16_t GetVertexCount() const noexcept { return vertexCount_; }

    // True when both shared programs exist.
    static bool LoadTextPrograms(Renderer* renderer);
    static void ReleaseTextPrograms();
    static ShaderProgram* GetTextProgram();
    static ShaderProgram* GetBackgroundProgram();

private:
    void DrawWithProgram(ShaderProgram* program);

    uint8_t maxChars_;
    uint16_t vertexCount_ = 0;
    Int2 targetSize_;
    ShaderParameter drawStep_;
    ShaderParameter drawOutline_;
    ShaderParameter fontColor_;
    ShaderParameter outlineColor_;
    ShaderParameter backOpacity_;
    std::unique_ptr<Mapping> ownedMapping_;
};

} // namespace GPU_OLD
