#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/panel.h>

#include "Engine/SWGridGeometry.h"
#include "Renderer/GPUTypes.h"

class DisplayProperties;
class GeometricCorrectionOutput;
class GeometricCorrectionSettings;

namespace GPU_OLD {
class BitmapTexture2D;
class GPUSurface;
class Mapping;
class Mesh;
class Quad;
class Renderer;
} // namespace GPU_OLD

// What the grid editor asks of the screen-warp dialog that holds it.
class SWGridEditorDialog {
public:
    virtual ~SWGridEditorDialog() = default;
    // index: an output, or 999 for the overall grid; the dialog hands it back
    // through SetEditedOutput.
    virtual void SelectOutput(int32_t index, bool update) = 0;
    // The panel's buttons follow the edited grid's kind and point counts.
    virtual void RefreshGeomCorrControls() = 0;
};

// The interactive editor of the warp grids: draws the projector wall as it
// will be warped, either the whole wall with the overall grid (edited index
// 999) or one output with its own grid (0 to N - 1), with its own renderer
// on its own view, and lets the user pick, drag and nudge control points,
// add and remove rows and columns, change a grid's kind, reset, pan and
// zoom. Edits go into the settings in place under their lock, each grid
// marked changed, so the engine's next frame copies whole grids and follows.
//
// User-interface thread only.
class SWScreenWarpOverallGridWidget : public wxPanel {
public:
    static constexpr int32_t kOverall = 999;
    static constexpr int32_t kNoGrid = -1;
    static constexpr float kZoomIn = 1.1764705F;
    static constexpr float kZoomOut = 0.85F;

    // The view's wall bounds in clip units.
    struct Bounds {
        float left = -1.0F;
        float right = 1.0F;
        float bottom = -1.0F;
        float top = 1.0F;
    };

    SWScreenWarpOverallGridWidget();
    SWScreenWarpOverallGridWidget(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                                  const wxSize& size = wxDefaultSize);
    ~SWScreenWarpOverallGridWidget() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE,
                const wxString& name = wxASCII_STR(wxPanelNameStr));

    void Init(SWGridEditorDialog* dialog, int32_t columns, int32_t rows, int32_t wallWidth, int32_t wallHeight,
              GeometricCorrectionSettings* settings);
    void CreateView();
    void ReleaseView();
    void SetEditedOutput(int32_t index);
    // After points were added or removed, a kind changed or a grid reset.
    void UpdateGrid();
    void ClearSelection();
    void SetMagneticBorder(bool magnetic) noexcept { magneticBorder_ = magnetic; }

    int32_t GetEditedOutput() const noexcept { return edited_; }
    float GetZoom() const noexcept { return zoom_; }
    SWVector2 GetPan() const noexcept { return pan_; }
    SWVector2 GetNudgeStep() const noexcept { return nudge_; }
    wxSize GetFittedViewSize() const noexcept { return {viewWidth_, viewHeight_}; }
    const std::vector<bool>& GetSelection() const noexcept { return selection_; }
    bool IsRubberBandShown() const noexcept { return rubberBand_; }
    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_.get(); }
    // Cells across and down of an output's preview mesh; (0, 0) without one.
    GPU_OLD::Int2 GetPreviewMeshCells(int32_t output) const;
    // Cells of a preview mesh for a grid of so many points in its first row
    // and so many rows: max(b, 2a) + 1 cells an interval, b = (40 - a) / (a - 1);
    // a grid without an interval counts as two points.
    static GPU_OLD::Int2 PreviewMeshCells(int32_t pointsInRow, int32_t rows);

    Bounds GetViewBounds() const;
    // Client pixels (origin at the top left) to grid space and back.
    SWVector2 MouseToGrid(wxPoint mouse) const;
    wxRealPoint GridToMouse(SWVector2 grid) const;
    // An output's cell: origin and size in grid space.
    SWVector2 GetCellOrigin(int32_t output) const;
    SWVector2 GetCellSize(int32_t output) const;

private:
    struct OutputGridView;

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMiddleDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    GeometricCorrectionOutput* EditedGrid() const;
    bool IsOverallMode() const noexcept { return edited_ == kOverall; }
    bool IsShown(int32_t output) const noexcept { return IsOverallMode() || output == edited_; }
    // Output grids and the output views agree on the edited index.
    bool IsEditedOutputValid() const;

    void LayOut(wxSize client);
    void MakeOutputViews();
    void MakeViewObjects(OutputGridView& view, int32_t index);
    void MakePreviewMesh(OutputGridView& view, const GeometricCorrectionOutput* grid);
    void ReleaseViewObjects(OutputGridView& view);
    void RecomputeMeshes(bool force, bool all);
    void RecomputeMappedPoints();
    void RecomputeMappedPoints(int32_t output);
    void MarkEditedChanged();

    void DrawFrame();
    void DrawControlPoints(const GeometricCorrectionOutput& grid, const OutputGridView* view);
    void DrawIcon(GPU_OLD::BitmapTexture2D* picture, SWVector2 pixel, float scaleX, float scaleY);
    void DrawRubberBand();

    void SelectPoint(int32_t index, bool add);
    void SelectInBand();
    void Drag(SWVector2 mouse);
    void MoveSelected(float dx, float dy);
    void StepSelection(bool forward, bool extend);
    void CycleKind();
    void Reset();
    void ChangeStructure(int key);
    void SwitchTo(int32_t index);

    GeometricCorrectionSettings* settings_ = nullptr;
    int32_t columns_ = 1;
    int32_t rows_ = 1;
    int32_t wallWidth_ = 0;
    int32_t wallHeight_ = 0;
    int32_t viewWidth_ = 1;
    int32_t viewHeight_ = 1;
    std::vector<std::unique_ptr<OutputGridView>> views_;
    std::unique_ptr<GPU_OLD::Mesh> overallLines_;
    int32_t overallCounter_ = -1;
    int32_t edited_ = 2;
    std::vector<bool> selection_;
    SWVector2 lastMouse_;
    SWVector2 bandStart_;
    SWVector2 bandEnd_;
    bool rubberBand_ = false;
    bool magneticBorder_ = true;
    SWVector2 nudge_{0.01F, 0.01F};
    std::unique_ptr<DisplayProperties> display_;
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    // The client size the renderer's surface was made for.
    wxSize surfaceSize_;
    GPU_OLD::Float4 clearColour_{229.0F / 255.0F, 229.0F / 255.0F, 229.0F / 255.0F, 0.0F};
    std::unique_ptr<GPU_OLD::BitmapTexture2D> checkerA_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> checkerB_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> label_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> smallLabel_;
    std::unique_ptr<GPU_OLD::Mesh> bandOutline_;
    std::unique_ptr<GPU_OLD::Mapping> bandMapping_;
    std::unique_ptr<GPU_OLD::Quad> bandFill_;
    // Normal, spare and selected.
    std::array<std::unique_ptr<GPU_OLD::BitmapTexture2D>, 3> overallSprites_;
    std::array<std::unique_ptr<GPU_OLD::BitmapTexture2D>, 3> outputSprites_;
    std::unique_ptr<GPU_OLD::GPUSurface> iconSurface_;
    float zoom_ = 1.0F;
    SWVector2 pan_;
    SWVector2 savedPan_;
    SWVector2 panStart_;
    SWGridEditorDialog* dialog_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(SWScreenWarpOverallGridWidget);
    wxDECLARE_EVENT_TABLE();
};
