#pragma once

#include <cstdint>

#include <wx/panel.h>
#include <wx/pen.h>

class wxDC;
class wxEraseEvent;
class wxMouseEvent;
class wxPaintEvent;

// The projector wall as a matrix of cells inside a frame that stands for the
// overall output: a click on a cell picks that output, a click on the frame
// the overall one (999). The screen-warp dialog, its parent, sets the grid
// and the selection and is told of each pick.
class SWScreenWarpOutputSelectionWidget : public wxPanel {
public:
    static constexpr int32_t kOverall = 999;
    static constexpr int kMargin = 8;

    SWScreenWarpOutputSelectionWidget();
    ~SWScreenWarpOutputSelectionWidget() override = default;

    void SetGrid(int32_t columns, int32_t rows) noexcept
    {
        columns_ = columns;
        rows_ = rows;
    }
    void SetSelectedOutput(int32_t index) noexcept { selected_ = index; }
    int32_t GetSelectedOutput() const noexcept { return selected_; }

    // Cells keep 1.65 : 1 inside the client area less the margin; both sides
    // less the 4 pixels between cells. False for a grid without cells.
    bool GetCellSize(int& width, int& height) const;
    // The output under a client point: a cell's index, 999 on the frame
    // (and between cells), -1 outside.
    int32_t HitTest(wxPoint point) const;
    // A cell's top left corner in client pixels.
    wxPoint GetCellOrigin(int32_t index) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void DrawCell(wxDC& dc, wxPoint position, wxSize size, bool overall, bool selected) const;
    // The overall frame: the cells' rectangle grown by 5 pixels.
    wxRect GetFrame(int cellWidth, int cellHeight) const;

    int32_t columns_ = 0;
    int32_t rows_ = 0;
    int32_t selected_ = -1;
    wxPen outputOutline_;
    wxPen outputInner_;
    wxPen outputOuter_;
    wxPen overallOutline_;
    wxPen overallInner_;
    wxPen overallOuter_;

    wxDECLARE_DYNAMIC_CLASS(SWScreenWarpOutputSelectionWidget);
    wxDECLARE_EVENT_TABLE();
};
