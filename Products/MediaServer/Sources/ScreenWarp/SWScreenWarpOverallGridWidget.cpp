/*
 * Draws the warp grids of a wall of outputs and lets the user edit their control points with mouse
 * and keys, either on the overall grid or on one output. Input is turned into wall coordinates,
 * changes the control points under the settings' lock and marks the grids changed; the next frame
 * polls those marks and uploads only the meshes that moved. Three coordinate systems meet here:
 * window pixels with y down, grid coordinates from 0 to 1 with y up, and clip coordinates from -1
 * to 1. GPU objects belong to the widget's own renderer and are released and rebuilt with it on a
 * resize, while the layout and mapped points of each output survive.
 */
#include "ScreenWarp/SWScreenWarpOverallGridWidget.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/SWGridUpload.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "GPU/GPUResourceService.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"
#include "Service/GPUService.h"
#include "System/DisplayProperties.h"
#include "System/MonitorService.h"
#include "System/Path.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

namespace {

using GPU_OLD::Float4;

// Pixels left free in total along each side length, so about half of it on either side of the
// centred wall.
constexpr int kMargin = 40;
// Upper limit for the F1 and F3 keys, tested before points are inserted.
constexpr int32_t kMaxPoints = 20;

constexpr Float4 Colour(int r, int g, int b, float a = 1.0F)
{
    return {static_cast<float>(r) / 255.0F, static_cast<float>(g) / 255.0F, static_cast<float>(b) / 255.0F, a};
}
SWColour LineColour(int r, int g, int b) { return {r / 255.0F, g / 255.0F, b / 255.0F, 1.0F}; }

constexpr Float4 kFrameColour = Colour(153, 189, 239);
constexpr Float4 kEvenCell = Colour(213, 226, 244);
constexpr Float4 kOddCell = Colour(222, 231, 242);
constexpr Float4 kBandColour = Colour(142, 142, 142);
constexpr Float4 kBandFill = Colour(142, 142, 142, 0.5F);
const SWColour kOutputLinesActive = LineColour(47, 123, 210);
const SWColour kOutputLinesInactive = LineColour(143, 164, 188);
const SWColour kOverallLinesActive = LineColour(239, 113, 40);
const SWColour kOverallLinesInactive = LineColour(216, 163, 132);

GPU_OLD::VertexFormat ColouredFormat() { return GPU_OLD::VertexFormat::Make(true, false, {}); }
GPU_OLD::VertexFormat TexturedFormat() { return GPU_OLD::VertexFormat::Make(false, false, {2}); }

// A coloured line strip through five points.
std::unique_ptr<GPU_OLD::Mesh> MakeOutline(GPU_OLD::Renderer& renderer, const Float4& colour)
{
    auto mesh = renderer.CreateMesh(5, 0, GPU_OLD::PRIMITIVE_LINE_STRIP, ColouredFormat());
    if (mesh) {
        mesh->FillColours(colour);
    }
    return mesh;
}

// The fifth point repeats the first, which closes the strip into a rectangle.
void SetOutline(GPU_OLD::Mesh& mesh, float left, float right, float bottom, float top)
{
    mesh.SetPosition(0, left, top);
    mesh.SetPosition(1, right, top);
    mesh.SetPosition(2, right, bottom);
    mesh.SetPosition(3, left, bottom);
    mesh.SetPosition(4, left, top);
    mesh.CommitPositions();
}

// The largest size of the aspect within (width, height).
std::pair<int32_t, int32_t> FitAspect(int32_t width, int32_t height, float aspect)
{
    // Starts from the full area and shortens one side: 800 x 600 gives 800 x 400 for aspect 2 and
    // 600 x 600 for aspect 1. Neither side drops below 1, so callers can divide by the result.
    int32_t w = width;
    int32_t h = height;
    if (static_cast<float>(w) > static_cast<float>(h) * aspect) {
        w = static_cast<int32_t>(static_cast<float>(h) * aspect);
    } else {
        h = static_cast<int32_t>(static_cast<float>(w) / aspect);
    }
    return {std::max(w, 1), std::max(h, 1)};
}

// May give null when there is no resource service; DrawIcon skips a null picture.
std::unique_ptr<GPU_OLD::BitmapTexture2D> LoadPicture(GPU_OLD::Renderer* renderer, const wchar_t* name)
{
    GPUResourceService* resources = GPUResourceService::Get();
    if (resources == nullptr) {
        return nullptr;
    }
    return resources->LoadTexture(Path(std::wstring(L"res:bitmaps/geocorr/") + name, true), renderer);
}

} // namespace

// One output's part of the view; GPU objects made with the widget's renderer.
struct SWScreenWarpOverallGridWidget::OutputGridView {
    // Quads hold a raw pointer to their mapping, so a mapping has to outlive the quad made with
    // it.
    std::unique_ptr<GPU_OLD::Mapping> previewMapping;
    std::unique_ptr<GPU_OLD::Quad> previewMesh;
    // The computed vertices in main memory, with the same cell counts as previewMesh, into which
    // they are uploaded.
    std::unique_ptr<SWWarpMesh> warpMesh;
    std::unique_ptr<GPU_OLD::Mesh> gridLines;
    std::unique_ptr<GPU_OLD::Mesh> frame;
    std::unique_ptr<GPU_OLD::Mapping> backgroundMapping;
    std::unique_ptr<GPU_OLD::Quad> background;
    // The output's share of the wall in wall pixels; LayOut derives the cell fields below from it.
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    // Lower left corner of the cell in grid coordinates, 0 to 1 over the whole wall.
    SWVector2 cellOrigin;
    // Centre of the cell in clip coordinates, -1 to 1 over the whole wall, unlike cellOrigin.
    SWVector2 cellCentre;
    // Fraction of the wall that the cell covers. It is also the cell's half extent in clip
    // coordinates, which is why it serves directly as a drawing scale.
    SWVector2 cellSize{1.0F, 1.0F};
    // Window size divided by the size of this cell when fitted alone into the window;
    // GetViewBounds widens the view by it.
    SWVector2 scale{1.0F, 1.0F};
    // The output's control points after the overall warp, by row and column, in the cell's own 0
    // to 1 coordinates. Drawing and hit tests in output mode use these, not the raw positions.
    std::vector<std::vector<SWVector2>> mappedPoints;
    // The state of the grid last seen by PollChange, one for the lines and one for the mesh; -1
    // stands for nothing uploaded yet.
    int32_t linesCounter = -1;
    int32_t meshCounter = -1;
};

// Creation by class name uses the default constructor, so the window itself exists only after
// Create.
wxIMPLEMENT_DYNAMIC_CLASS(SWScreenWarpOverallGridWidget, wxPanel);

wxBEGIN_EVENT_TABLE(SWScreenWarpOverallGridWidget, wxPanel)
    EVT_PAINT(SWScreenWarpOverallGridWidget::OnPaint)
    EVT_LEFT_DOWN(SWScreenWarpOverallGridWidget::OnLeftDown)
    EVT_LEFT_DCLICK(SWScreenWarpOverallGridWidget::OnLeftDoubleClick)
    EVT_LEFT_UP(SWScreenWarpOverallGridWidget::OnLeftUp)
    EVT_MIDDLE_DOWN(SWScreenWarpOverallGridWidget::OnMiddleDown)
    EVT_MOTION(SWScreenWarpOverallGridWidget::OnMotion)
    EVT_KEY_DOWN(SWScreenWarpOverallGridWidget::OnKeyDown)
    EVT_MOUSEWHEEL(SWScreenWarpOverallGridWidget::OnMouseWheel)
    EVT_SIZE(SWScreenWarpOverallGridWidget::OnSize)
    EVT_ERASE_BACKGROUND(SWScreenWarpOverallGridWidget::OnEraseBackground)
    EVT_MOUSE_CAPTURE_LOST(SWScreenWarpOverallGridWidget::OnCaptureLost)
wxEND_EVENT_TABLE()

SWScreenWarpOverallGridWidget::SWScreenWarpOverallGridWidget() = default;

SWScreenWarpOverallGridWidget::SWScreenWarpOverallGridWidget(wxWindow* parent, wxWindowID id,
                                                             const wxPoint& position, const wxSize& size)
{
    Create(parent, id, position, size);
}

SWScreenWarpOverallGridWidget::~SWScreenWarpOverallGridWidget()
{
    // Releases the GPU objects inside a frame of their renderer, before the members are destroyed
    // in plain reverse order.
    ReleaseView();
}

bool SWScreenWarpOverallGridWidget::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                           const wxSize& size, long style, const wxString& name)
{
    // Tab and the arrows are the editor's own keys, not focus moves.
    return wxPanel::Create(parent, id, position, size, style | wxWANTS_CHARS, name);
}

// Gives every span between two control points the same whole number of cells, so each control
// point falls on a mesh vertex. 2 points give 1 * (38 + 1) = 39 cells; 5 points give 4 * (10 + 1)
// = 44, where twice the point count exceeds the 8 from the division; 20 points give 19 * 41 = 779.
GPU_OLD::Int2 SWScreenWarpOverallGridWidget::PreviewMeshCells(int32_t pointsInRow, int32_t rows)
{
    const auto cells = [](int32_t points) {
        // At least two points, or the division below would be by zero.
        points = std::max(points, 2);
        const int32_t b = (40 - points) / (points - 1);
        return (points - 1) * (std::max(b, 2 * points) + 1);
    };
    // No rows means a grid without points, which is previewed like a 2 x 2 grid with 39 x 39
    // cells.
    if (rows == 0) {
        pointsInRow = 2;
        rows = 2;
    }
    return {cells(pointsInRow), cells(rows)};
}

// The order matters: CreateView does nothing without settings, the views need the column count for
// their colours, LayOut needs the pixel sizes, and the meshes need the cells that LayOut computes.
void SWScreenWarpOverallGridWidget::Init(SWGridEditorDialog* dialog, int32_t columns, int32_t rows,
                                         int32_t wallWidth, int32_t wallHeight, GeometricCorrectionSettings* settings)
{
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    settings_ = settings;
    dialog_ = dialog;
    CreateView();
    wallWidth_ = wallWidth;
    wallHeight_ = wallHeight;
    MakeOutputViews();
    for (auto& view : views_) {
        // Integer division: a wall of 1000 pixels in 3 columns gives cells of 333, and the last
        // pixel belongs to none.
        view->pixelWidth = wallWidth_ / columns_;
        view->pixelHeight = wallHeight_ / rows_;
    }
    LayOut(GetClientSize());
    RecomputeMappedPoints();
    RecomputeMeshes(true, true);
    ClearSelection();
}

void SWScreenWarpOverallGridWidget::MakeOutputViews()
{
    if (settings_ == nullptr) {
        views_.clear();
        return;
    }
    const int32_t count = settings_->GetOutputCount();
    // With an unchanged count the views are kept; CreateView has already rebuilt their GPU
    // objects.
    if (static_cast<int32_t>(views_.size()) == count) {
        return;
    }
    // GPU objects are made and released between BeginFrame and EndFrame. Without a renderer the
    // views are still created, and a later CreateView fills in their objects.
    if (renderer_) {
        renderer_->BeginFrame();
    }
    for (auto& view : views_) {
        ReleaseViewObjects(*view);
    }
    views_.clear();
    for (int32_t i = 0; i < count; ++i) {
        views_.push_back(std::make_unique<OutputGridView>());
        MakeViewObjects(*views_.back(), i);
    }
    if (renderer_) {
        renderer_->EndFrame();
    }
}

void SWScreenWarpOverallGridWidget::CreateView()
{
    // The old objects go first, while the renderer that made them still exists.
    ReleaseView();
    if (settings_ == nullptr) {
        return;
    }
    GPU_OLD::Service* service = GPU_OLD::Service::Get();
    if (service == nullptr) {
        return;
    }
    const wxSize client = GetClientSize();
    MonitorService* monitors = MonitorService::Get();
    display_ = monitors != nullptr ? monitors->GetDisplayProperties(this) : nullptr;
    // The monitor's properties serve only if they describe this very window; otherwise a set of
    // its own is made for it.
    auto* surface = dynamic_cast<LinuxDisplayProperties*>(display_.get());
    if (surface == nullptr || surface->nativeView != this) {
        display_ = std::make_unique<LinuxDisplayProperties>(
            this, DisplayRect{0, 0, static_cast<int16_t>(client.y), static_cast<int16_t>(client.x)}, 60);
    }
    // The back-buffer widgets draw through the toolkit's own GL canvas, whose
    // objects ours cannot share: the editor loads its own pictures.
    renderer_ = service->CreateRenderer(display_.get(), {std::max(client.x, 1), std::max(client.y, 1)},
                                        GPU_OLD::RendererOptions{}, nullptr);
    // A failure leaves both pointers empty, and OnPaint then fills the window with a plain colour.
    if (!renderer_ || !renderer_->IsValid()) {
        renderer_.reset();
        display_.reset();
        return;
    }
    const GPUEnginePreferencesService::Size largest =
        GPUEnginePreferencesService::Instance()->LimitVisualSize({99999, 99999});
    // Half a pixel of the largest visual size, as a fraction of the grid: a width of 4096 would
    // give about 0.000122. The arrow keys move points by this much.
    nudge_ = {0.5F / static_cast<float>(std::max(largest.width, 1)),
              0.5F / static_cast<float>(std::max(largest.height, 1))};

    renderer_->BeginFrame();
    bandOutline_ = MakeOutline(*renderer_, kBandColour);
    bandMapping_ = GPU_OLD::Mapping::Create(renderer_.get(), 0);
    // The quad is two units wide and high, so scaling it by half the band's width and height makes
    // it fit.
    bandFill_ = std::make_unique<GPU_OLD::Quad>(renderer_.get(), bandMapping_.get(), ColouredFormat(),
                                                GPU_OLD::Int2{1, 1}, GPU_OLD::Float2{2.0F, 2.0F});
    bandFill_->SetColor(kBandFill);
    // On a resize the views already exist and only their GPU objects are made again; on the first
    // Init this list is still empty.
    for (size_t i = 0; i < views_.size(); ++i) {
        MakeViewObjects(*views_[i], static_cast<int32_t>(i));
    }
    // The overall lines went with the old renderer, so the state last uploaded is forgotten.
    overallCounter_ = -1;
    // The index is the one DrawControlPoints picks: 0 for an unselected point, 1 for a point
    // beyond the selection list, 2 for a selected one.
    static constexpr std::array<const wchar_t*, 3> kOverallSprites{
        L"controlpoint_overall.png", L"controlpoint_overall.png", L"controlpoint_overall_sel.png"};
    static constexpr std::array<const wchar_t*, 3> kOutputSprites{
        L"controlpoint_output.png", L"controlpoint_output.png", L"controlpoint_output_sel.png"};
    for (size_t i = 0; i < 3; ++i) {
        overallSprites_[i] = LoadPicture(renderer_.get(), kOverallSprites[i]);
        outputSprites_[i] = LoadPicture(renderer_.get(), kOutputSprites[i]);
    }
    checkerA_ = LoadPicture(renderer_.get(), L"gridtedxture.png");
    checkerB_ = LoadPicture(renderer_.get(), L"gridtedxture2.png");
    label_ = LoadPicture(renderer_.get(), L"nocorrection.png");
    smallLabel_ = LoadPicture(renderer_.get(), L"nocorrection1.png");
    iconSurface_ = std::make_unique<GPU_OLD::GPUSurface>(renderer_.get(), 1, TexturedFormat());
    if (GPU_OLD::Mapping* mapping = iconSurface_->GetMapping()) {
        mapping->SetAlphaOperation(0, {0, 0, 0, 0});
    }
    renderer_->SetViewport({0, 0}, {client.x, client.y});
    renderer_->EndFrame();
    // OnPaint compares this with the window to notice a resize that happened while the widget was
    // hidden.
    surfaceSize_ = client;
    rubberBand_ = false;
}

// Drops what the renderer made but keeps the views, with their layout and mapped points. Calling
// it without a renderer does nothing, so it may run before the first creation and again in the
// destructor.
void SWScreenWarpOverallGridWidget::ReleaseView()
{
    if (!renderer_) {
        return;
    }
    renderer_->BeginFrame();
    for (auto& view : views_) {
        ReleaseViewObjects(*view);
    }
    overallLines_.reset();
    for (auto& sprite : overallSprites_) {
        sprite.reset();
    }
    for (auto& sprite : outputSprites_) {
        sprite.reset();
    }
    checkerA_.reset();
    checkerB_.reset();
    label_.reset();
    smallLabel_.reset();
    iconSurface_.reset();
    // The fill goes before the mapping that it points to.
    bandFill_.reset();
    bandMapping_.reset();
    bandOutline_.reset();
    renderer_->EndFrame();
    // The renderer was created with a pointer to the display properties, so it has to go first.
    renderer_.reset();
    display_.reset();
}

void SWScreenWarpOverallGridWidget::MakeViewObjects(OutputGridView& view, int32_t index)
{
    // The counters are reset even when no object can be made, so a later upload is not skipped as
    // already done.
    view.linesCounter = -1;
    view.meshCounter = -1;
    if (!renderer_ || settings_ == nullptr) {
        return;
    }
    view.frame = MakeOutline(*renderer_, kFrameColour);
    if (view.frame) {
        // The frame is set once at -1 to 1; drawing scales and moves it into the cell.
        SetOutline(*view.frame, -1.0F, 1.0F, -1.0F, 1.0F);
    }
    view.backgroundMapping = GPU_OLD::Mapping::Create(renderer_.get(), 0);
    view.background = std::make_unique<GPU_OLD::Quad>(renderer_.get(), view.backgroundMapping.get(),
                                                      ColouredFormat(), GPU_OLD::Int2{1, 1},
                                                      GPU_OLD::Float2{2.0F, 2.0F});
    const int32_t c = index % columns_;
    const int32_t r = index / columns_;
    // A chequerboard: with 3 columns, output 4 is column 1, row 1 and even, while output 3 is
    // column 0, row 1 and odd.
    view.background->SetColor((c + r) % 2 == 0 ? kEvenCell : kOddCell);
    MakePreviewMesh(view, settings_->GetOutput(index));
}

// The cell counts depend on the number of control points, so this must run again when rows or
// columns change. It expects an open frame and does nothing without a renderer.
void SWScreenWarpOverallGridWidget::MakePreviewMesh(OutputGridView& view, const GeometricCorrectionOutput* grid)
{
    if (!renderer_) {
        return;
    }
    const GPU_OLD::Int2 cells =
        grid != nullptr ? PreviewMeshCells(grid->GetColumnCount(), grid->GetRowCount()) : PreviewMeshCells(2, 2);
    // The old quad goes before its mapping is replaced on the next line.
    view.previewMesh.reset();
    view.previewMapping = GPU_OLD::Mapping::Create(renderer_.get(), 1);
    view.previewMesh = std::make_unique<GPU_OLD::Quad>(renderer_.get(), view.previewMapping.get(), TexturedFormat(),
                                                       cells, GPU_OLD::Float2{2.0F, 2.0F});
    view.warpMesh = std::make_unique<SWWarpMesh>(cells.x, cells.y);
    // The new mesh is still flat, so the warp has to be uploaded again.
    view.meshCounter = -1;
}

// Must run inside a frame, with each quad released before its mapping. The warp mesh stays, as it
// holds no GPU data.
void SWScreenWarpOverallGridWidget::ReleaseViewObjects(OutputGridView& view)
{
    view.previewMesh.reset();
    view.previewMapping.reset();
    view.gridLines.reset();
    view.frame.reset();
    view.background.reset();
    view.backgroundMapping.reset();
}

GPU_OLD::Int2 SWScreenWarpOverallGridWidget::GetPreviewMeshCells(int32_t output) const
{
    if (output < 0 || output >= static_cast<int32_t>(views_.size()) || !views_[static_cast<size_t>(output)]->previewMesh) {
        return {0, 0};
    }
    return views_[static_cast<size_t>(output)]->previewMesh->GetSubdivisions();
}

// Fits the wall into the window and places each output's cell in it. It reads only wall, output
// and window sizes, so zoom and pan do not call for it. For a wall of 2000 x 1000 in a window of
// 840 x 640, 800 x 600 is available and the wall is shown at 800 x 400.
void SWScreenWarpOverallGridWidget::LayOut(wxSize client)
{
    int32_t available[2] = {client.x, client.y};
    for (int32_t& side : available) {
        // A side no longer than the margin keeps its length, so the available size does not become
        // negative.
        if (side > kMargin) {
            side -= kMargin;
        }
        side = std::max(side, 1);
    }
    const int32_t j = available[0];
    const int32_t l = available[1];
    const float aspect =
        wallHeight_ == 0 ? 1.0F : static_cast<float>(wallWidth_) / static_cast<float>(wallHeight_);
    std::tie(viewWidth_, viewHeight_) = FitAspect(j, l, aspect);

    const float wallW = static_cast<float>(std::max(wallWidth_, 1));
    const float wallH = static_cast<float>(std::max(wallHeight_, 1));
    // Rows are numbered from the top while y counts upward, so the first row starts at the wall's
    // full height.
    float y = static_cast<float>(wallHeight_);
    for (int32_t r = 0; r < rows_; ++r) {
        float x = 0.0F;
        int32_t tallest = 0;
        for (int32_t c = 0; c < columns_; ++c) {
            const size_t index = static_cast<size_t>(r * columns_ + c);
            // The last row may be short when there are fewer outputs than cells.
            if (index >= views_.size()) {
                break;
            }
            OutputGridView& view = *views_[index];
            const int32_t w = view.pixelWidth;
            const int32_t h = view.pixelHeight;
            // Wall pixels to clip coordinates: with two columns on a wall 2000 wide, the first
            // centre is (0 + 500) * 2 / 2000 - 1 = -0.5 and the second 0.5.
            view.cellCentre = {(x + static_cast<float>(w / 2)) * 2.0F / wallW - 1.0F,
                               (y - static_cast<float>(h / 2)) * 2.0F / wallH - 1.0F};
            x += static_cast<float>(w);
            tallest = std::max(tallest, h);
            view.cellSize = {static_cast<float>(w) / wallW, static_cast<float>(h) / wallH};
            // The row is flipped here as well: with two rows, row 0 starts at y = 0.5 and row 1 at
            // 0.
            view.cellOrigin = {static_cast<float>(c) * view.cellSize.x,
                               static_cast<float>(rows_ - 1 - r) * view.cellSize.y};
            const float cellAspect = h == 0 ? 1.0F : static_cast<float>(w) / static_cast<float>(h);
            const auto [k, m] = FitAspect(j, l, cellAspect);
            // For a square cell in the 840 x 640 window, the fit is 600 x 600 and the scale 1.4 by
            // about 1.07.
            view.scale = {static_cast<float>(j + kMargin) / static_cast<float>(k),
                          static_cast<float>(l + kMargin) / static_cast<float>(m)};
        }
        y -= static_cast<float>(tallest);
    }
}

// The part of clip space that the window shows. Drawing, MouseToGrid and GridToMouse all use it,
// which keeps points under the mouse where they are drawn. It relies on LayOut for viewWidth_,
// viewHeight_ and the scales.
SWScreenWarpOverallGridWidget::Bounds SWScreenWarpOverallGridWidget::GetViewBounds() const
{
    const wxSize client = GetClientSize();
    const float w = static_cast<float>(client.x);
    const float h = static_cast<float>(client.y);
    Bounds b;
    if (IsOverallMode() || !IsEditedOutputValid()) {
        // The wall fills -1 to 1 and the rest is margin: 840 / 800 shows -1.05 to 1.05.
        b = {-w / static_cast<float>(viewWidth_), w / static_cast<float>(viewWidth_),
             -h / static_cast<float>(viewHeight_), h / static_cast<float>(viewHeight_)};
    } else {
        const OutputGridView& view = *views_[static_cast<size_t>(edited_)];
        const float c = static_cast<float>(edited_ % columns_);
        const float r = static_cast<float>(edited_ / columns_);
        const float cw = 2.0F / static_cast<float>(columns_);
        const float rh = 2.0F / static_cast<float>(rows_);
        // The edited cell plus a margin on either side. With two columns, output 0, a scale of 1.4
        // and a cell size of 0.5, this gives -1.2 to 0.2: the cell is 1 of 1.4 units wide, or 600
        // of 840 pixels.
        b.left = c * cw - 1.0F - (view.scale.x - 1.0F) * view.cellSize.x;
        b.right = c * cw - 1.0F + cw + (view.scale.x - 1.0F) * view.cellSize.x;
        b.bottom = (static_cast<float>(rows_) - r - 1.0F) * rh - 1.0F - (view.scale.y - 1.0F) * view.cellSize.y;
        b.top = (static_cast<float>(rows_) - r - 1.0F) * rh - 1.0F + rh + (view.scale.y - 1.0F) * view.cellSize.y;
    }
    // Shifting the window left moves the picture right, so the pan is subtracted.
    b.left -= pan_.x;
    b.right -= pan_.x;
    b.bottom -= pan_.y;
    b.top -= pan_.y;
    // Zoom works about the middle of the panned view: a zoom of 2 turns -1.05 to 1.05 into -0.525
    // to 0.525.
    const float mx = (b.left + b.right) / 2.0F;
    const float my = (b.bottom + b.top) / 2.0F;
    b.left = (b.left - mx) / zoom_ + mx;
    b.right = (b.right - mx) / zoom_ + mx;
    b.bottom = (b.bottom - my) / zoom_ + my;
    b.top = (b.top - my) / zoom_ + my;
    return b;
}

// Returns grid coordinates over the whole wall, also in output mode; callers convert to the cell
// themselves. Points beside the wall give values below 0 or above 1.
SWVector2 SWScreenWarpOverallGridWidget::MouseToGrid(wxPoint mouse) const
{
    const wxSize client = GetClientSize();
    const Bounds b = GetViewBounds();
    const float w = static_cast<float>(std::max(client.x, 1));
    const float h = static_cast<float>(std::max(client.y, 1));
    const float x = b.left + (b.right - b.left) * static_cast<float>(mouse.x) / w;
    // The mouse counts y from the top and the grid from the bottom.
    const float y = b.bottom + (b.top - b.bottom) * (h - static_cast<float>(mouse.y)) / h;
    return {(x + 1.0F) / 2.0F, (y + 1.0F) / 2.0F};
}

// The inverse of MouseToGrid, kept in fractions of a pixel. The result counts y from the top, so
// callers that hand it to DrawIcon flip it back.
wxRealPoint SWScreenWarpOverallGridWidget::GridToMouse(SWVector2 grid) const
{
    const wxSize client = GetClientSize();
    const Bounds b = GetViewBounds();
    const double x = 2.0 * grid.x - 1.0;
    const double y = 2.0 * grid.y - 1.0;
    const double px = client.x * (x - b.left) / (b.right - b.left);
    const double py = client.y * (y - b.bottom) / (b.top - b.bottom);
    return {px, client.y - py};
}

SWVector2 SWScreenWarpOverallGridWidget::GetCellOrigin(int32_t output) const
{
    return output >= 0 && output < static_cast<int32_t>(views_.size()) ? views_[static_cast<size_t>(output)]->cellOrigin
                                                                       : SWVector2{};
}

// An output without a view gets the unit size, so dividing by it stays defined.
SWVector2 SWScreenWarpOverallGridWidget::GetCellSize(int32_t output) const
{
    return output >= 0 && output < static_cast<int32_t>(views_.size()) ? views_[static_cast<size_t>(output)]->cellSize
                                                                       : SWVector2{1.0F, 1.0F};
}

// Null without settings, with no grid chosen, or for an index out of range. A result in output
// mode also means that the view at edited_ exists, which the mouse handlers rely on when they
// index views_.
GeometricCorrectionOutput* SWScreenWarpOverallGridWidget::EditedGrid() const
{
    if (settings_ == nullptr) {
        return nullptr;
    }
    if (IsOverallMode()) {
        return &settings_->GetOverall();
    }
    return IsEditedOutputValid() ? settings_->GetOutput(edited_) : nullptr;
}

// Both counts are tested, because the views are made in Init and do not follow a later change in
// the number of outputs.
bool SWScreenWarpOverallGridWidget::IsEditedOutputValid() const
{
    return settings_ != nullptr && edited_ >= 0 && edited_ < settings_->GetOutputCount() &&
           edited_ < static_cast<int32_t>(views_.size());
}

// The index is set first: ClearSelection sizes itself by the edited grid, and UpdateGrid rebuilds
// that grid's mesh and recolours the lines for the mode.
void SWScreenWarpOverallGridWidget::SetEditedOutput(int32_t index)
{
    if (index == edited_) {
        return;
    }
    edited_ = index;
    ClearSelection();
    UpdateGrid();
    rubberBand_ = false;
    Refresh(false);
}

// To be called when the edited grid or its number of points has changed. The base data of the
// overall grid is refreshed before the points are mapped through it.
void SWScreenWarpOverallGridWidget::UpdateGrid()
{
    if (settings_ == nullptr) {
        return;
    }
    if (renderer_) {
        renderer_->BeginFrame();
    }
    if (IsEditedOutputValid()) {
        // Made anew because the cell counts follow the number of rows and columns.
        MakePreviewMesh(*views_[static_cast<size_t>(edited_)], settings_->GetOutput(edited_));
    }
    if (renderer_) {
        renderer_->EndFrame();
    }
    {
        // Held for this block only; RecomputeMeshes takes the lock itself.
        const auto lock = settings_->Lock();
        settings_->GetOverall().UpdateBaseData();
    }
    RecomputeMappedPoints();
    RecomputeMeshes(true, false);
}

// Sizes the list to one flag per control point, or to none without a grid. It has to follow each
// change of grid or structure, since the flags are addressed by point index.
void SWScreenWarpOverallGridWidget::ClearSelection()
{
    const GeometricCorrectionOutput* grid = EditedGrid();
    const size_t count =
        grid != nullptr ? static_cast<size_t>(grid->GetRowCount()) * static_cast<size_t>(grid->GetColumnCount()) : 0;
    selection_.assign(count, false);
}

void SWScreenWarpOverallGridWidget::RecomputeMappedPoints()
{
    for (size_t i = 0; i < views_.size(); ++i) {
        RecomputeMappedPoints(static_cast<int32_t>(i));
    }
}

void SWScreenWarpOverallGridWidget::RecomputeMappedPoints(int32_t output)
{
    if (settings_ == nullptr || output < 0 || output >= static_cast<int32_t>(views_.size())) {
        return;
    }
    OutputGridView& view = *views_[static_cast<size_t>(output)];
    // Cleared before the grid is looked up, so an output without a grid keeps no stale points.
    view.mappedPoints.clear();
    const GeometricCorrectionOutput* grid = settings_->GetOutput(output);
    if (grid == nullptr) {
        return;
    }
    const SWVector2 size{1.0F / static_cast<float>(columns_), 1.0F / static_cast<float>(rows_)};
    // Lower left corner of the cell: in a wall of 2 x 2, output 1 starts at (0.5, 0.5) and output
    // 2 at (0, 0).
    const SWVector2 origin{static_cast<float>(output % columns_) / static_cast<float>(columns_),
                           static_cast<float>(rows_ - output / columns_ - 1) / static_cast<float>(rows_)};
    for (const GeometricCorrectionOutput::Row& row : grid->GetControlPoints()) {
        std::vector<SWVector2>& mapped = view.mappedPoints.emplace_back();
        for (const GeometricCorrectionOutput::ControlPoint& point : row) {
            // The point goes through the overall grid as part of this cell and comes back in the
            // cell's own coordinates.
            mapped.push_back(settings_->GetOverall().MapPoint({point.pos_x, point.pos_y}, &size, &origin));
        }
    }
}

// Uploads what has changed since the last call. With force, unchanged grids are uploaded too, as
// needed after new GPU objects or a change of colours; with all, hidden outputs are included. It
// opens its own frame, so callers must not hold one.
void SWScreenWarpOverallGridWidget::RecomputeMeshes(bool force, bool all)
{
    if (settings_ == nullptr || !renderer_) {
        return;
    }
    renderer_->BeginFrame();
    GeometricCorrectionOutput& overall = settings_->GetOverall();
    // The overall grid's lines show in both modes, in the colour of the mode.
    if (overall.PollChange(overallCounter_) || force) {
        std::unique_ptr<SWGridLineMesh> lines;
        {
            const auto lock = settings_->Lock();
            overall.UpdateBaseData();
        }
        // The poll stands before force, so the counter moves on even when the upload is forced.
        overall.ComputeGridLines(lines, nullptr, nullptr, nullptr,
                                 IsOverallMode() ? kOverallLinesActive : kOverallLinesInactive);
        UploadGridLines(*renderer_, lines.get(), overallLines_);
    }
    for (size_t i = 0; i < views_.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        // A hidden output is skipped before it is polled, so its change is still pending when it
        // is shown.
        if (!all && !IsShown(index)) {
            continue;
        }
        const GeometricCorrectionOutput* grid = settings_->GetOutput(index);
        OutputGridView& view = *views_[i];
        if (grid == nullptr) {
            continue;
        }
        // Both polls run before the test; joined by ||, the first could hide the second and leave
        // its counter behind for another upload.
        const bool meshMoved = grid->PollChange(view.meshCounter);
        const bool linesMoved = grid->PollChange(view.linesCounter);
        if (!meshMoved && !linesMoved && !force) {
            continue;
        }
        if (view.previewMesh && view.warpMesh) {
            *view.warpMesh = SWWarpMesh(view.warpMesh->GetColumns(), view.warpMesh->GetRows());
            // The output's warp is combined with the overall one, so this mesh depends on both
            // grids.
            grid->ComputeMesh(*view.warpMesh, &overall, &view.cellSize, &view.cellOrigin);
            if (GPU_OLD::Mesh* mesh = view.previewMesh->GetMesh()) {
                UploadWarpMesh(*view.warpMesh, *mesh);
            }
        }
        std::unique_ptr<SWGridLineMesh> lines;
        grid->ComputeGridLines(lines, &overall, &view.cellSize, &view.cellOrigin,
                               IsOverallMode() ? kOutputLinesInactive : kOutputLinesActive);
        UploadGridLines(*renderer_, lines.get(), view.gridLines);
    }
    renderer_->EndFrame();
}

// Needs settings to be set, and callers let go of the lock first, since it is taken here.
void SWScreenWarpOverallGridWidget::MarkEditedChanged()
{
    const auto lock = settings_->Lock();
    if (IsOverallMode()) {
        // Each output's mesh is bent by the overall grid but polls only its own state, so an
        // overall edit has to mark all outputs.
        for (int32_t i = 0; i < settings_->GetOutputCount(); ++i) {
            settings_->GetOutput(i)->MarkChanged();
        }
        settings_->GetOverall().MarkChanged();
    } else if (GeometricCorrectionOutput* grid = EditedGrid()) {
        grid->MarkChanged();
    }
}

// --- Drawing ---

void SWScreenWarpOverallGridWidget::OnPaint(wxPaintEvent& /*event*/)
{
    // A paint handler must create this even when the renderer does the drawing, or the window
    // stays invalid and is asked to paint again.
    wxPaintDC dc(this);
    if (settings_ == nullptr || !renderer_ || edited_ == kNoGrid) {
        const wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU);
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(wxPen(colour, 1));
        dc.DrawRectangle(GetClientRect());
        return;
    }
    // The index may name an output that is gone; nothing is drawn then.
    if (!IsOverallMode() && !IsEditedOutputValid()) {
        return;
    }
    // A resize while the view was off the screen made no new surface: the old
    // one would leave the rest of the view black.
    if (surfaceSize_ != GetClientSize()) {
        // New objects first, then the layout for the new size, then the uploads into those
        // objects. The mapped points do not depend on the window and are kept.
        CreateView();
        LayOut(GetClientSize());
        RecomputeMeshes(true, true);
        // The rebuild can fail and leave no renderer to draw with.
        if (!renderer_) {
            return;
        }
    }
    DrawFrame();
}

void SWScreenWarpOverallGridWidget::DrawFrame()
{
    // Comes before this method's own BeginFrame, as it opens and closes a frame itself.
    RecomputeMeshes(false, false);
    const wxSize client = GetClientSize();
    const float w = static_cast<float>(client.x);
    const float h = static_cast<float>(client.y);
    GPU_OLD::Renderer& renderer = *renderer_;
    GPU_OLD::TransformationMatrix& projection = *renderer.GetProjectionMatrix();
    GPU_OLD::TransformationMatrix& modelView = *renderer.GetModelViewMatrix();
    if (renderer.BeginFrame() != 0) {
        return;
    }
    if (renderer.BeginRender(-1) != 0) {
        // The frame was begun, so it must be closed even though nothing is rendered.
        renderer.EndFrame();
        return;
    }
    renderer.SetViewport({0, 0}, {client.x, client.y});
    renderer.SetCullMode(0);
    // Without a depth test the order of drawing decides what lies on top: backgrounds, meshes and
    // lines, frames, overall lines, overall points, then the rubber band and the label.
    renderer.SetRenderState(GPU_OLD::STATE_DEPTH_TEST, false);
    renderer.SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer.SetBlendMode({GPU_OLD::BLEND_ADD, GPU_OLD::BLEND_SRC_ALPHA, GPU_OLD::BLEND_ONE_MINUS_SRC_ALPHA});
    renderer.Clear(clearColour_);
    const Bounds b = GetViewBounds();
    projection.LoadIdentity();
    projection.Ortho(b.left, b.right, b.bottom, b.top, 0.0F, 1.0F);
    modelView.LoadIdentity();

    // Maps an object that spans -1 to 1 onto the output's cell. It leaves a matrix pushed, so each
    // use needs a Pop after drawing.
    const auto place = [&](const OutputGridView& view) {
        modelView.Push();
        modelView.Translate(view.cellCentre.x, view.cellCentre.y, 0.0F);
        modelView.Scale(view.cellSize.x, view.cellSize.y, 1.0F);
    };
    for (size_t i = 0; i < views_.size(); ++i) {
        if (IsShown(static_cast<int32_t>(i)) && views_[i]->background) {
            place(*views_[i]);
            renderer.Draw(views_[i]->background.get());
            modelView.Pop();
        }
    }
    for (size_t i = 0; i < views_.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        const GeometricCorrectionOutput* grid = settings_->GetOutput(index);
        OutputGridView& view = *views_[i];
        if (!IsShown(index) || grid == nullptr) {
            continue;
        }
        if (grid->GetType() != GeometricCorrectionOutput::kNone) {
            place(view);
            if (view.previewMesh) {
                const int32_t parity = index % columns_ + index / columns_;
                view.previewMapping->SetTexture(0, parity % 2 == 0 ? checkerA_.get() : checkerB_.get());
                renderer.Draw(view.previewMesh.get());
            }
            if (view.gridLines) {
                // The lines carry colours and no texture, so the picture of the mesh is unbound
                // first.
                renderer.UnbindMapping();
                renderer.DrawMesh(view.gridLines.get());
            }
            modelView.Pop();
            if (!IsOverallMode()) {
                DrawControlPoints(*grid, &view);
                // DrawControlPoints leaves a projection in pixels behind; without this reset the
                // next output and the frames would be drawn at the wrong scale.
                projection.LoadIdentity();
                projection.Ortho(b.left, b.right, b.bottom, b.top, 0.0F, 1.0F);
                modelView.LoadIdentity();
            }
        } else {
            // An output without correction shows a label at its centre. The clip centre is turned
            // into 0 to 1 for GridToMouse, and y is flipped for DrawIcon.
            const wxRealPoint centre = GridToMouse({(view.cellCentre.x + 1.0F) / 2.0F, (view.cellCentre.y + 1.0F) / 2.0F});
            DrawIcon(smallLabel_.get(), {static_cast<float>(centre.x), h - static_cast<float>(centre.y)}, 68.0F, 8.5F);
            projection.LoadIdentity();
            projection.Ortho(b.left, b.right, b.bottom, b.top, 0.0F, 1.0F);
            modelView.LoadIdentity();
        }
    }
    renderer.UnbindMapping();
    for (size_t i = 0; i < views_.size(); ++i) {
        if (IsShown(static_cast<int32_t>(i)) && views_[i]->frame) {
            place(*views_[i]);
            renderer.DrawMesh(views_[i]->frame.get());
            modelView.Pop();
        }
    }
    const GeometricCorrectionOutput& overall = settings_->GetOverall();
    if (overall.GetType() != GeometricCorrectionOutput::kNone && overallLines_) {
        renderer.UnbindMapping();
        // The overall lines are in clip coordinates of the whole wall already, so they need no
        // placing.
        renderer.DrawMesh(overallLines_.get());
    }
    if (IsOverallMode()) {
        // Leaves the matrices in pixels. The rubber band and the label set their own, so nothing
        // is restored here.
        DrawControlPoints(overall, nullptr);
    }
    if (rubberBand_) {
        DrawRubberBand();
    }
    const GeometricCorrectionOutput* edited = EditedGrid();
    if (edited != nullptr && edited->GetType() == GeometricCorrectionOutput::kNone) {
        // y counts upward in DrawIcon, so this is near the upper right corner.
        DrawIcon(label_.get(), {w - 140.0F, h - 15.0F}, 68.0F, 14.0F);
    }
    renderer.EndRender();
    renderer.Present();
    renderer.EndFrame();
}

// Draws in window pixels counted from the lower left, so icons keep their size at any zoom. It
// replaces both matrices, and the caller has to restore them before drawing in clip coordinates
// again; with no picture they stay untouched.
void SWScreenWarpOverallGridWidget::DrawIcon(GPU_OLD::BitmapTexture2D* picture, SWVector2 pixel, float scaleX,
                                             float scaleY)
{
    if (picture == nullptr || !iconSurface_) {
        return;
    }
    const wxSize client = GetClientSize();
    GPU_OLD::TransformationMatrix& projection = *renderer_->GetProjectionMatrix();
    GPU_OLD::TransformationMatrix& modelView = *renderer_->GetModelViewMatrix();
    projection.LoadIdentity();
    projection.Ortho(0.0F, static_cast<float>(client.x), 0.0F, static_cast<float>(client.y), 0.0F, 1.0F);
    modelView.LoadIdentity();
    modelView.Translate(pixel.x, pixel.y, 0.0F);
    modelView.Scale(scaleX, scaleY, 1.0F);
    iconSurface_->SetTexture(0, picture);
    renderer_->Draw(iconSurface_.get());
}

// A null view means the overall grid, whose raw positions are drawn; for an output the mapped
// points are used.
void SWScreenWarpOverallGridWidget::DrawControlPoints(const GeometricCorrectionOutput& grid,
                                                      const OutputGridView* view)
{
    const auto& sprites = view == nullptr ? overallSprites_ : outputSprites_;
    const wxSize client = GetClientSize();
    const float h = static_cast<float>(client.y);
    size_t bit = 0;
    const auto& rows = grid.GetControlPoints();
    for (size_t r = 0; r < rows.size(); ++r) {
        // The flag index advances in the loop header, so skipping a point still keeps it in step.
        // It counts row by row and has to agree with CellToIndex, which the selection code uses.
        for (size_t c = 0; c < rows[r].size(); ++c, ++bit) {
            SWVector2 clip;
            if (view == nullptr) {
                clip = {2.0F * rows[r][c].pos_x - 1.0F, 2.0F * rows[r][c].pos_y - 1.0F};
            } else {
                if (r >= view->mappedPoints.size() || c >= view->mappedPoints[r].size()) {
                    continue;
                }
                const SWVector2 p = view->mappedPoints[r][c];
                // From the cell's 0 to 1 to clip coordinates of the wall: with a centre of -0.5
                // and a size of 0.5, x = 0 lands at -1 and x = 1 at 0.
                clip = {(2.0F * p.x - 1.0F) * view->cellSize.x + view->cellCentre.x,
                        (2.0F * p.y - 1.0F) * view->cellSize.y + view->cellCentre.y};
            }
            const wxRealPoint mouse = GridToMouse({(clip.x + 1.0F) / 2.0F, (clip.y + 1.0F) / 2.0F});
            const size_t sprite = bit >= selection_.size() ? 1 : (selection_[bit] ? 2 : 0);
            DrawIcon(sprites[sprite].get(), {static_cast<float>(mouse.x), h - static_cast<float>(mouse.y)}, 10.0F,
                     10.0F);
        }
    }
}

void SWScreenWarpOverallGridWidget::DrawRubberBand()
{
    if (!bandOutline_ || !bandFill_) {
        return;
    }
    // The band may be pulled in any direction, so the corners are sorted. They are kept in grid
    // coordinates, which become clip coordinates here: 0.25 to 0.75 gives -0.5 to 0.5.
    const float left = 2.0F * std::min(bandStart_.x, bandEnd_.x) - 1.0F;
    const float right = 2.0F * std::max(bandStart_.x, bandEnd_.x) - 1.0F;
    const float bottom = 2.0F * std::min(bandStart_.y, bandEnd_.y) - 1.0F;
    const float top = 2.0F * std::max(bandStart_.y, bandEnd_.y) - 1.0F;
    SetOutline(*bandOutline_, left, right, bottom, top);
    const Bounds b = GetViewBounds();
    GPU_OLD::TransformationMatrix& projection = *renderer_->GetProjectionMatrix();
    GPU_OLD::TransformationMatrix& modelView = *renderer_->GetModelViewMatrix();
    // Control points or icons drawn before this may have left a projection in pixels.
    projection.LoadIdentity();
    projection.Ortho(b.left, b.right, b.bottom, b.top, 0.0F, 1.0F);
    modelView.LoadIdentity();
    renderer_->SetCullMode(-1);
    renderer_->UnbindMapping();
    modelView.Push();
    modelView.Translate((left + right) / 2.0F, (bottom + top) / 2.0F, 0.0F);
    // Half the band's size, as the quad spans -1 to 1: a band from -0.5 to 0.5 is scaled by 0.5.
    modelView.Scale((right - left) / 2.0F, (top - bottom) / 2.0F, 1.0F);
    renderer_->Draw(bandFill_.get());
    modelView.Pop();
    renderer_->UnbindMapping();
    renderer_->DrawMesh(bandOutline_.get());
}

// --- Mouse ---

void SWScreenWarpOverallGridWidget::SelectPoint(int32_t index, bool add)
{
    const auto bit = static_cast<size_t>(index);
    // Clicking a point that is already selected keeps the others, so that a group can be dragged
    // by one of its points. The index must lie inside the list, which the caller checks.
    if (!add && !selection_[bit]) {
        std::fill(selection_.begin(), selection_.end(), false);
    }
    selection_[bit] = true;
}

void SWScreenWarpOverallGridWidget::OnLeftDown(wxMouseEvent& event)
{
    const SWVector2 m = MouseToGrid(event.GetPosition());
    if (GeometricCorrectionOutput* grid = EditedGrid()) {
        // Twelve pixels on the overall view at zoom 1: 12 / 800 = 0.015 of the wall. Dividing by
        // the zoom keeps the reach the same on the screen. In output mode the same fraction
        // applies to the cell instead of the wall.
        const float tx = 12.0F / static_cast<float>(viewWidth_) / zoom_;
        const float ty = 12.0F / static_cast<float>(viewHeight_) / zoom_;
        int32_t hit = -1;
        if (IsOverallMode()) {
            SWVector2 tolerance{tx, ty};
            const auto [c, r] = grid->FindNearestControlPoint(m.x, m.y, &tolerance);
            hit = c < 0 ? -1 : grid->CellToIndex(c, r);
        } else {
            const OutputGridView& view = *views_[static_cast<size_t>(edited_)];
            // The mapped points are in cell coordinates, so the mouse is brought there too.
            const SWVector2 local{(m.x - view.cellOrigin.x) / view.cellSize.x,
                                  (m.y - view.cellOrigin.y) / view.cellSize.y};
            float best = 0.0F;
            for (size_t r = 0; r < view.mappedPoints.size(); ++r) {
                for (size_t c = 0; c < view.mappedPoints[r].size(); ++c) {
                    const SWVector2 d = view.mappedPoints[r][c] - local;
                    if (std::fabs(d.x) > tx || std::fabs(d.y) > ty) {
                        continue;
                    }
                    const float distance = d.x * d.x + d.y * d.y;
                    // Of the points within reach the nearest wins; on a tie the one found first
                    // stays.
                    if (hit < 0 || distance < best) {
                        best = distance;
                        hit = grid->CellToIndex(static_cast<int32_t>(c), static_cast<int32_t>(r));
                    }
                }
            }
        }
        if (hit >= 0 && static_cast<size_t>(hit) < selection_.size()) {
            SelectPoint(hit, event.ControlDown());
        } else {
            // A click beside the points clears the selection, even with Control held, and starts a
            // band of no size.
            std::fill(selection_.begin(), selection_.end(), false);
            rubberBand_ = true;
            bandStart_ = m;
            bandEnd_ = m;
        }
    }
    // Drag measures its first step from here.
    lastMouse_ = m;
    SetFocus();
    // Capture keeps motion and the button release coming when the mouse leaves the window.
    if (!HasCapture()) {
        CaptureMouse();
    }
    Refresh(false);
}

void SWScreenWarpOverallGridWidget::OnLeftUp(wxMouseEvent& /*event*/)
{
    rubberBand_ = false;
    if (HasCapture()) {
        ReleaseMouse();
    }
    Refresh(false);
}

void SWScreenWarpOverallGridWidget::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // The capture is already gone, so it is not released here. The toolkit requires a window that
    // captures the mouse to handle this event.
    rubberBand_ = false;
}

void SWScreenWarpOverallGridWidget::OnMiddleDown(wxMouseEvent& event)
{
    const wxSize client = GetClientSize();
    const wxPoint mouse = event.GetPosition();
    // The negated mouse position, measured from the centre with y up; OnMotion adds the current
    // position to get the distance moved.
    panStart_ = {-(static_cast<float>(mouse.x) - static_cast<float>(client.x) / 2.0F),
                 -(static_cast<float>(client.y) / 2.0F - static_cast<float>(mouse.y))};
    savedPan_ = pan_;
    rubberBand_ = false;
}

// Builds the selection anew at each move of the band, so points drop out again when it shrinks.
// Points on the edge count as inside.
void SWScreenWarpOverallGridWidget::SelectInBand()
{
    const GeometricCorrectionOutput* grid = EditedGrid();
    if (grid == nullptr) {
        return;
    }
    SWVector2 low{std::min(bandStart_.x, bandEnd_.x), std::min(bandStart_.y, bandEnd_.y)};
    SWVector2 high{std::max(bandStart_.x, bandEnd_.x), std::max(bandStart_.y, bandEnd_.y)};
    const OutputGridView* view = IsOverallMode() ? nullptr : views_[static_cast<size_t>(edited_)].get();
    if (view != nullptr) {
        // The band is in wall coordinates, while an output's points are in those of its cell.
        low = {(low.x - view->cellOrigin.x) / view->cellSize.x, (low.y - view->cellOrigin.y) / view->cellSize.y};
        high = {(high.x - view->cellOrigin.x) / view->cellSize.x, (high.y - view->cellOrigin.y) / view->cellSize.y};
    }
    std::fill(selection_.begin(), selection_.end(), false);
    const auto& rows = grid->GetControlPoints();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            SWVector2 p{rows[r][c].pos_x, rows[r][c].pos_y};
            if (view != nullptr) {
                if (r >= view->mappedPoints.size() || c >= view->mappedPoints[r].size()) {
                    continue;
                }
                p = view->mappedPoints[r][c];
            }
            const int32_t index = grid->CellToIndex(static_cast<int32_t>(c), static_cast<int32_t>(r));
            if (index >= 0 && static_cast<size_t>(index) < selection_.size() && p.x >= low.x && p.x <= high.x &&
                p.y >= low.y && p.y <= high.y) {
                selection_[static_cast<size_t>(index)] = true;
            }
        }
    }
}

void SWScreenWarpOverallGridWidget::OnMotion(wxMouseEvent& event)
{
    const wxPoint mouse = event.GetPosition();
    // A band in progress takes the left button; without one the same motion drags the selected
    // points.
    if (event.LeftIsDown() && rubberBand_) {
        bandEnd_ = MouseToGrid(mouse);
        SelectInBand();
    } else if (event.LeftIsDown()) {
        Drag(MouseToGrid(mouse));
    } else if (event.MiddleIsDown()) {
        const wxSize client = GetClientSize();
        const float halfW = static_cast<float>(client.x) / 2.0F;
        const float halfH = static_cast<float>(client.y) / 2.0F;
        SWVector2 d{(static_cast<float>(mouse.x) - halfW + panStart_.x) / halfW,
                    (halfH - static_cast<float>(mouse.y) + panStart_.y) / halfH};
        if (IsOverallMode() || !IsEditedOutputValid()) {
            // Converts a fraction of half the window into clip units. In a window 840 wide with
            // the wall at 800, 42 pixels are 0.1 * 1.05 = 0.105 at zoom 1, so the picture follows
            // the mouse.
            d.x *= static_cast<float>(client.x) / static_cast<float>(viewWidth_) / zoom_;
            d.y *= static_cast<float>(client.y) / static_cast<float>(viewHeight_) / zoom_;
        } else {
            const OutputGridView& view = *views_[static_cast<size_t>(edited_)];
            d.x *= view.scale.x / zoom_ * view.cellSize.x;
            d.y *= view.scale.y / zoom_ * view.cellSize.y;
        }
        // Added to the pan saved at the button press, not to the last one, so the steps do not add
        // up rounding errors.
        pan_ = savedPan_ + d;
    }
    Refresh(false);
}

// Moves all selected points by one common amount, so their arrangement is kept. The step is old
// minus new position and is therefore subtracted from the points.
void SWScreenWarpOverallGridWidget::Drag(SWVector2 mouse)
{
    GeometricCorrectionOutput* grid = EditedGrid();
    if (grid == nullptr) {
        return;
    }
    SWVector2 d = lastMouse_ - mouse;
    const OutputGridView* view = IsOverallMode() ? nullptr : views_[static_cast<size_t>(edited_)].get();
    if (view != nullptr) {
        d = {d.x / view->cellSize.x, d.y / view->cellSize.y};
    }
    {
        const auto lock = settings_->Lock();
        if (magneticBorder_) {
            const wxSize client = GetClientSize();
            // The snapping distance in grid units, about 0.0048 for a window 840 wide at zoom 1.
            float tx = 4.0F / static_cast<float>(std::max(client.x, 1)) / zoom_;
            float ty = 4.0F / static_cast<float>(std::max(client.y, 1)) / zoom_;
            if (view != nullptr) {
                tx /= 2.0F;
                ty /= 2.0F;
            }
            for (size_t bit = 0; bit < selection_.size(); ++bit) {
                if (!selection_[bit]) {
                    continue;
                }
                const auto [c, r] = grid->IndexToCell(static_cast<int32_t>(bit));
                const GeometricCorrectionOutput::ControlPoint* point = grid->GetControlPoint(c, r);
                if (point == nullptr) {
                    continue;
                }
                const float px = point->pos_x;
                const float py = point->pos_y;
                // Snaps a point to the lower border by changing the common step: with a position
                // of 0.003, a step of 0.001 and a reach of 0.004, the target 0.002 is close
                // enough, so the step becomes 0.003 and the point lands on 0. The tests against 1
                // below do the same at the upper border.
                if (std::fabs(px - d.x) < tx) {
                    d.x = px;
                }
                if (std::fabs(py - d.y) < ty) {
                    d.y = py;
                }
                if (std::fabs(px - d.x - 1.0F) < tx) {
                    d.x = px - 1.0F;
                }
                if (std::fabs(py - d.y - 1.0F) < ty) {
                    d.y = py - 1.0F;
                }
                // Only when there is no movement along this axis: the point is then pulled to its
                // undistorted position if that is near.
                if (d.x == 0.0F && std::fabs(px - point->tex_u) < tx) {
                    d.x = px - point->tex_u;
                }
                if (d.y == 0.0F && std::fabs(py - point->tex_v) < ty) {
                    d.y = py - point->tex_v;
                }
                // A step well beyond the reach ends the search, and the remaining selected points
                // are not tested.
                if (std::fabs(d.x) > 2.0F * tx || std::fabs(d.y) > 2.0F * ty) {
                    break;
                }
            }
        }
        for (size_t bit = 0; bit < selection_.size(); ++bit) {
            if (!selection_[bit]) {
                continue;
            }
            const auto [c, r] = grid->IndexToCell(static_cast<int32_t>(bit));
            if (GeometricCorrectionOutput::ControlPoint* point = grid->GetControlPoint(c, r)) {
                point->pos_x -= d.x;
                point->pos_y -= d.y;
            }
        }
    }
    // In overall mode the outputs' mapped points are not drawn; SetEditedOutput recomputes them
    // through UpdateGrid when an output is chosen.
    if (view != nullptr) {
        RecomputeMappedPoints(edited_);
    }
    lastMouse_ = mouse;
    MarkEditedChanged();
    Refresh(false);
}

// Asks the dialog to switch and leaves edited_ alone; without a dialog nothing happens.
void SWScreenWarpOverallGridWidget::SwitchTo(int32_t index)
{
    if (dialog_ != nullptr) {
        dialog_->SelectOutput(index, true);
    }
}

void SWScreenWarpOverallGridWidget::OnLeftDoubleClick(wxMouseEvent& event)
{
    // Taken before zoom and pan are reset, because the click refers to the view as it was shown.
    const SWVector2 m = MouseToGrid(event.GetPosition());
    zoom_ = 1.0F;
    pan_ = {};
    const bool inside = m.x >= 0.0F && m.x <= 1.0F && m.y >= 0.0F && m.y <= 1.0F;
    if (!inside) {
        if (!IsOverallMode()) {
            SwitchTo(kOverall);
        }
        Refresh(false);
        return;
    }
    if (EditedGrid() == nullptr) {
        Refresh(false);
        return;
    }
    const auto contains = [&](const OutputGridView& view) {
        return m.x >= view.cellOrigin.x && m.x <= view.cellOrigin.x + view.cellSize.x && m.y >= view.cellOrigin.y &&
               m.y <= view.cellOrigin.y + view.cellSize.y;
    };
    if (IsOverallMode()) {
        // Cell borders count as inside, so on a shared border the output with the lower index is
        // chosen.
        for (size_t i = 0; i < views_.size(); ++i) {
            if (contains(*views_[i])) {
                SwitchTo(static_cast<int32_t>(i));
                break;
            }
        }
    } else if (!contains(*views_[static_cast<size_t>(edited_)])) {
        // A click on another output leads back to the overall view, not straight to that output.
        SwitchTo(kOverall);
    }
    Refresh(false);
}

void SWScreenWarpOverallGridWidget::OnMouseWheel(wxMouseEvent& event)
{
    // The zoom only enters through GetViewBounds, so no mesh has to be computed again.
    zoom_ *= event.GetWheelRotation() > 0 ? kZoomIn : kZoomOut;
    rubberBand_ = false;
    Refresh(false);
}

void SWScreenWarpOverallGridWidget::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A hidden window gets no new surface now; OnPaint catches up when it finds that the size
    // differs.
    if (!IsShownOnScreen()) {
        return;
    }
    CreateView();
    LayOut(event.GetSize());
    RecomputeMeshes(true, true);
}

// The whole client area is drawn in OnPaint, and erasing it first would flicker.
void SWScreenWarpOverallGridWidget::OnEraseBackground(wxEraseEvent& /*event*/) {}

// --- Keys ---

void SWScreenWarpOverallGridWidget::MoveSelected(float dx, float dy)
{
    // Not tested for null here: OnKeyDown returns early when no grid is edited.
    GeometricCorrectionOutput* grid = EditedGrid();
    bool moved = false;
    {
        const auto lock = settings_->Lock();
        for (size_t bit = 0; bit < selection_.size(); ++bit) {
            if (!selection_[bit]) {
                continue;
            }
            const auto [c, r] = grid->IndexToCell(static_cast<int32_t>(bit));
            if (GeometricCorrectionOutput::ControlPoint* point = grid->GetControlPoint(c, r)) {
                point->pos_x += dx;
                point->pos_y += dy;
                moved = true;
            }
        }
    }
    // With nothing selected the grids are not marked, so no mesh is uploaded for nothing. The lock
    // has been released by now, as MarkEditedChanged takes it.
    if (moved) {
        if (!IsOverallMode()) {
            RecomputeMappedPoints(edited_);
        }
        MarkEditedChanged();
    }
}

// Moves on from the last selected point or back from the first, wrapping at the ends. With 4
// points and 1 and 2 selected, forward gives 3 and back gives 0. With none selected, forward
// starts at 0 and back at 3. With extend, the old selection is kept.
void SWScreenWarpOverallGridWidget::StepSelection(bool forward, bool extend)
{
    const auto n = static_cast<int32_t>(selection_.size());
    if (n == 0) {
        return;
    }
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (selection_[static_cast<size_t>(i)]) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    int32_t next = 0;
    if (forward) {
        next = last < 0 || last == n - 1 ? 0 : last + 1;
    } else {
        next = first <= 0 ? n - 1 : first - 1;
    }
    if (!extend) {
        std::fill(selection_.begin(), selection_.end(), false);
    }
    selection_[static_cast<size_t>(next)] = true;
}

void SWScreenWarpOverallGridWidget::CycleKind()
{
    GeometricCorrectionOutput* grid = EditedGrid();
    int32_t kind = GeometricCorrectionOutput::kLinear;
    switch (grid->GetType()) {
    case GeometricCorrectionOutput::kLinear:
        kind = GeometricCorrectionOutput::kCurve;
        break;
    case GeometricCorrectionOutput::kCurve:
        kind = GeometricCorrectionOutput::kBezier;
        break;
    // Bezier goes back to linear, and a grid without correction starts there.
    default:
        kind = GeometricCorrectionOutput::kLinear;
        break;
    }
    {
        const auto lock = settings_->Lock();
        grid->SetType(kind, true);
        if (IsOverallMode()) {
            for (int32_t i = 0; i < settings_->GetOutputCount(); ++i) {
                GeometricCorrectionOutput* output = settings_->GetOutput(i);
                // Outputs of type kNone show no mesh in this view, so in overall mode they are
                // given the new kind as well; outputs that already have a kind keep theirs.
                if (output->GetType() == GeometricCorrectionOutput::kNone) {
                    output->SetType(kind, true);
                    output->MarkChanged();
                }
            }
        }
        settings_->MarkChanged();
    }
    if (dialog_ != nullptr) {
        dialog_->RefreshGeomCorrControls();
    }
}

// In overall mode the points of all outputs are reset along with the overall grid. Marking the
// change is left to OnKeyDown.
void SWScreenWarpOverallGridWidget::Reset()
{
    const auto lock = settings_->Lock();
    EditedGrid()->ResetControlPoints();
    if (IsOverallMode()) {
        for (int32_t i = 0; i < settings_->GetOutputCount(); ++i) {
            settings_->GetOutput(i)->ResetControlPoints();
        }
    }
}

// F1 and F2 insert and remove columns, F3 and, through the default branch, F4 do so for rows.
// Point indices change with this, so the caller must clear the selection afterwards.
void SWScreenWarpOverallGridWidget::ChangeStructure(int key)
{
    GeometricCorrectionOutput* grid = EditedGrid();
    const auto lock = settings_->Lock();
    switch (key) {
    case WXK_F1:
        if (grid->GetColumnCount() < kMaxPoints) {
            grid->InsertColumns();
        }
        break;
    case WXK_F2:
        grid->RemoveColumns();
        break;
    case WXK_F3:
        if (grid->GetRowCount() < kMaxPoints) {
            grid->InsertRows();
        }
        break;
    default:
        grid->RemoveRows();
        break;
    }
}

void SWScreenWarpOverallGridWidget::OnKeyDown(wxKeyEvent& event)
{
    if (EditedGrid() == nullptr) {
        return;
    }
    const bool control = event.ControlDown();
    // Control makes the step a fifth as large.
    const float stepX = control ? nudge_.x / 5.0F : nudge_.x;
    const float stepY = control ? nudge_.y / 5.0F : nudge_.y;
    bool structural = false;
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        MoveSelected(-stepX, 0.0F);
        break;
    case WXK_RIGHT:
        MoveSelected(stepX, 0.0F);
        break;
    case WXK_UP:
        // Grid y counts upward, so the up key adds.
        MoveSelected(0.0F, stepY);
        break;
    case WXK_DOWN:
        MoveSelected(0.0F, -stepY);
        break;
    case WXK_TAB:
        StepSelection(!event.ShiftDown(), control);
        break;
    case WXK_NUMPAD_ADD:
        StepSelection(false, control);
        break;
    case WXK_NUMPAD_SUBTRACT:
        StepSelection(true, control);
        break;
    case 'A':
        if (control) {
            std::fill(selection_.begin(), selection_.end(), true);
        }
        break;
    case 'M':
        CycleKind();
        structural = true;
        break;
    case 'R':
        Reset();
        structural = true;
        break;
    case WXK_F1:
    case WXK_F2:
    case WXK_F3:
    case WXK_F4:
        ChangeStructure(event.GetKeyCode());
        structural = true;
        break;
    default:
        // Keys not used here are passed on to the toolkit's default handling.
        event.Skip();
        break;
    }
    // The helpers have released the lock by now. The marks make hidden outputs catch up later, the
    // selection is resized to the new point count, and UpdateGrid then rebuilds the preview mesh
    // to match.
    if (structural) {
        MarkEditedChanged();
        ClearSelection();
        UpdateGrid();
    }
    Refresh(false);
}
