/*
 * Draws flat shapes whose vertices are given in target pixels: a textured rectangle, and the bands
 * of a grid with an outline around one cell. Both put a pixel projection on the renderer's
 * model-view stack for the length of a draw. Vertices are written when the rectangle, layout or
 * selection changes, not while drawing. SetLayout has to come before SetSelection, because the
 * outline is computed from the stored layout and a new layout drops the selection.
 */
#include "Renderer/GPUScreenSurface.h"

#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Renderer/TransformationMatrix.h"

namespace GPU_OLD {

namespace {

// Model-view times a mapping of pixels (origin at the top left) onto the target.
class PixelMapping {
public:
    PixelMapping(Renderer& renderer, Int2 target)
        : matrix_(*renderer.GetModelViewMatrix())
    {
        // Pushed first, so that the destructor's Pop brings back the caller's matrix.
        matrix_.Push();
        // Bottom is target.y and top is 0, so y grows downwards: with a height of 200, y = 200 is
        // the lower edge.
        matrix_.Ortho(0.0F, static_cast<float>(target.x), static_cast<float>(target.y), 0.0F, 0.0F, 1.0F);
    }
    ~PixelMapping() { matrix_.Pop(); }
    PixelMapping(const PixelMapping&) = delete;
    PixelMapping& operator=(const PixelMapping&) = delete;

private:
    TransformationMatrix& matrix_;
};

} // namespace

GPUScreenSurface::GPUScreenSurface(Renderer* renderer, int unitCount, const VertexFormat& format)
    : MappedObject(renderer, unitCount, format, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0})
{
    if (!IsValid()) {
        return;
    }
    mesh_ = renderer_->CreateMesh(4, 0, PRIMITIVE_TRIANGLE_STRIP, format_);
    SetTexCoords({0.0F, 0.0F}, {1.0F, 1.0F});
    SetColor({1.0F, 1.0F, 1.0F, 1.0F});
}

// Writes the corners in strip order: top left, bottom left, top right, bottom right. SetTexCoords
// relies on the same order, so the two have to change together.
void GPUScreenSurface::SetRect(Int2 position, Int2 size, Int2 targetSize)
{
    if (!mesh_) {
        return;
    }
    targetSize_ = targetSize;
    const Float2 correction = renderer_->GetPixelCenterCorrection({1, 1});
    const float x = static_cast<float>(position.x) + correction.x / 2.0F;
    // Subtracted, where GPUSurface adds it, since y points down here.
    const float y = static_cast<float>(position.y) - correction.y / 2.0F;
    const auto width = static_cast<float>(size.x);
    const auto height = static_cast<float>(size.y);
    mesh_->SetPosition(0, x, y);
    mesh_->SetPosition(1, x, y + height);
    mesh_->SetPosition(2, x + width, y);
    mesh_->SetPosition(3, x + width, y + height);
    mesh_->CommitPositions();
}

void GPUScreenSurface::SetTexCoords(Float2 topLeft, Float2 bottomRight)
{
    if (!mesh_) {
        return;
    }
    SetTexCoordAllUnits(0, topLeft.x, topLeft.y);
    SetTexCoordAllUnits(1, topLeft.x, bottomRight.y);
    SetTexCoordAllUnits(2, bottomRight.x, topLeft.y);
    SetTexCoordAllUnits(3, bottomRight.x, bottomRight.y);
    for (uint32_t set = 0; set < format_.texCoordCount; ++set) {
        mesh_->CommitTexCoords(static_cast<int>(set));
    }
}

GPUResultCode GPUScreenSurface::Draw()
{
    // An empty target would give Ortho a range of no width or height.
    if (!IsValid() || targetSize_.x == 0 || targetSize_.y == 0) {
        return Result::kBadMesh;
    }
    const PixelMapping pixels(*renderer_, targetSize_);
    return GraphicalObject::Draw();
}

GPUScreenGrid::GPUScreenGrid(Renderer* renderer)
    : GraphicalObject(renderer, nullptr)
{
    if (renderer_ == nullptr) {
        SetStatus(Result::kEmptySize);
        return;
    }
    ownedMapping_ = Mapping::Create(renderer_, 1);
    SetMapping(ownedMapping_.get());
}

// Defined here because unique_ptr needs the complete Mapping type to delete it.
GPUScreenGrid::~GPUScreenGrid() = default;

// Writes two triangles and moves vertex on by six, so that consecutive calls fill the mesh without
// gaps.
void GPUScreenGrid::AddQuad(Mesh& mesh, int32_t& vertex, int32_t left, int32_t top, int32_t width, int32_t height)
{
    const auto x0 = static_cast<float>(left);
    const auto y0 = static_cast<float>(top);
    const auto x1 = static_cast<float>(left + width);
    const auto y1 = static_cast<float>(top + height);
    const float corners[6][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const auto& corner : corners) {
        mesh.SetPosition(vertex++, corner[0], corner[1]);
    }
}

void GPUScreenGrid::SetLayout(Int2 origin, Int2 size, int32_t rows, int32_t columns, int32_t bandWidth,
                              Int2 targetSize, const Float4& bandColour)
{
    if (targetSize.x == 0 || targetSize.y == 0 || rows < 1 || columns < 1) {
        return;
    }
    const bool same = mesh_ && origin.x == origin_.x && origin.y == origin_.y && size.x == size_.x &&
                      size.y == size_.y && rows == rows_ && columns == columns_ && bandWidth == bandWidth_ &&
                      targetSize.x == targetSize_.x && targetSize.y == targetSize_.y;
    if (same) {
        return;
    }
    origin_ = origin;
    size_ = size;
    rows_ = rows;
    columns_ = columns;
    bandWidth_ = bandWidth;
    targetSize_ = targetSize;
    // The outline depends on the layout; without this reset, selecting the same cell in the same
    // colour again would keep the old outline.
    selection_ = -1;
    highlightColour_ = {};
    // Each column takes one side band and rows + 1 cross bands, and a last side band closes the
    // grid: 2 rows and 3 columns give 13 quads, or 78 vertices.
    const int32_t vertices = columns * (rows + 2) * 6 + 6;
    if (!mesh_ || mesh_->GetVertexCount() != vertices) {
        mesh_ = renderer_->CreateMesh(vertices, 0, PRIMITIVE_TRIANGLES, VertexFormat::Make(true, false, {}));
    }
    // There is one band more than there are cells. A width of 98 with bands of 2 and 3 columns
    // gives (98 - 8) / 3 = 30, with side bands at 0, 32, 64 and 96. A remainder of the division
    // stays unused past the last band.
    const int32_t cellWidth = (size.x - bandWidth * (columns + 1)) / columns;
    const int32_t cellHeight = (size.y - bandWidth * (rows + 1)) / rows;
    int32_t vertex = 0;
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t bandLeft = origin.x + c * (cellWidth + bandWidth);
        // The band to the left of the column, over the whole height.
        AddQuad(*mesh_, vertex, bandLeft, origin.y, bandWidth, size.y);
        // The bands above each cell of the column and below the last.
        for (int32_t r = 0; r <= rows; ++r) {
            // Starts beside the side band and not on it: with blending on, a translucent colour
            // would look denser where quads overlap.
            AddQuad(*mesh_, vertex, bandLeft + bandWidth, origin.y + r * (cellHeight + bandWidth), cellWidth, bandWidth);
        }
    }
    AddQuad(*mesh_, vertex, origin.x + columns * (cellWidth + bandWidth), origin.y, bandWidth, size.y);
    mesh_->CommitPositions();
    mesh_->FillColours(bandColour);
}

void GPUScreenGrid::SetSelection(int32_t cell, const Float4& colour)
{
    const bool sameCell = cell == selection_;
    const bool sameColour = colour.x == highlightColour_.x && colour.y == highlightColour_.y &&
                            colour.z == highlightColour_.z && colour.w == highlightColour_.w;
    selection_ = cell;
    highlightColour_ = colour;
    // The new cell is stored before this return, so -1 hides the outline in Draw while its mesh is
    // kept for later use.
    if (cell < 0 || (sameCell && sameColour) || cell >= columns_ * rows_) {
        return;
    }
    // A change of colour alone keeps the vertices and only refills the colours.
    if (!sameCell || !highlight_) {
        BuildHighlight();
    }
    highlight_->FillColours(colour);
}

void GPUScreenGrid::BuildHighlight()
{
    if (!highlight_) {
        highlight_ = renderer_->CreateMesh(24, 0, PRIMITIVE_TRIANGLES, VertexFormat::Make(true, false, {}));
    }
    const int32_t cellWidth = (size_.x - bandWidth_ * (columns_ + 1)) / columns_;
    const int32_t cellHeight = (size_.y - bandWidth_ * (rows_ + 1)) / rows_;
    // Cells are numbered row by row: with 3 columns, cell 4 is column 1 of row 1.
    const int32_t column = selection_ % columns_;
    const int32_t row = selection_ / columns_;
    const int32_t left = origin_.x + column * (cellWidth + bandWidth_);
    const int32_t top = origin_.y + row * (cellHeight + bandWidth_);
    // The outline covers the bands around the cell. With cells 30 wide and bands of 2, column 1
    // spans 32 to 66.
    const int32_t outerWidth = cellWidth + 2 * bandWidth_;
    const int32_t outerHeight = cellHeight + 2 * bandWidth_;
    int32_t vertex = 0;
    AddQuad(*highlight_, vertex, left, top, outerWidth, bandWidth_);
    AddQuad(*highlight_, vertex, left, top + outerHeight - bandWidth_, outerWidth, bandWidth_);
    // The side bars are only as high as the cell, because the top and bottom bars already cover
    // the corners.
    AddQuad(*highlight_, vertex, left, top + bandWidth_, bandWidth_, cellHeight);
    AddQuad(*highlight_, vertex, left + outerWidth - bandWidth_, top + bandWidth_, bandWidth_, cellHeight);
    highlight_->CommitPositions();
}

GPUResultCode GPUScreenGrid::Draw()
{
    if (!IsValid() || !mesh_) {
        return Result::kBadMesh;
    }
    renderer_->SetRenderState(STATE_DEPTH_TEST, false);
    renderer_->SetRenderState(STATE_LIGHTING, false);
    renderer_->SetCullMode(2);
    renderer_->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA});
    // Stays in force for both draws below; the outline comes second and so lies over the bands.
    const PixelMapping pixels(*renderer_, targetSize_);
    GPUResultCode result = GraphicalObject::Draw();
    if (result == Result::kOK && selection_ >= 0 && highlight_) {
        // The mapping has no texture: the units stay off.
        result = renderer_->DrawMesh(highlight_.get());
    }
    return result;
}

} // namespace GPU_OLD
