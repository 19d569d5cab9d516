/*
 * Draws the projector wall as rows of cells in a surrounding frame and turns clicks into output
 * indices. Painting, hit testing and GetCellOrigin all start from GetCellSize and use the same
 * offsets, so a change to one of them must be made in the others or clicks miss the drawn cells.
 * SetGrid and SetSelectedOutput only store their values, so a repaint is up to the caller. A click
 * stores the pick, repaints and hands the index to the parent dialog.
 */
#include "UI/SWScreenWarpOutputSelectionWidget.h"

#include <cmath>

#include <wx/dcclient.h>

#include "UI/SWScreenWarpDialog.h"

wxIMPLEMENT_DYNAMIC_CLASS(SWScreenWarpOutputSelectionWidget, wxPanel);

wxBEGIN_EVENT_TABLE(SWScreenWarpOutputSelectionWidget, wxPanel)
    EVT_PAINT(SWScreenWarpOutputSelectionWidget::OnPaint)
    EVT_LEFT_DOWN(SWScreenWarpOutputSelectionWidget::OnLeftDown)
    EVT_ERASE_BACKGROUND(SWScreenWarpOutputSelectionWidget::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {

constexpr float kCellAspect = 1.65F;
constexpr int kCellGap = 4;
constexpr int kFrameGrowth = 5;

} // namespace

SWScreenWarpOutputSelectionWidget::SWScreenWarpOutputSelectionWidget()
    : outputOutline_(wxColour(47, 123, 210), 1, wxPENSTYLE_SOLID),
      outputInner_(wxColour(42, 79, 169), 1, wxPENSTYLE_SOLID),
      outputOuter_(wxColour(171, 181, 203), 1, wxPENSTYLE_SOLID),
      overallOutline_(wxColour(255, 117, 31), 1, wxPENSTYLE_SOLID),
      overallInner_(wxColour(219, 101, 28), 1, wxPENSTYLE_SOLID),
      overallOuter_(wxColour(219, 146, 100), 1, wxPENSTYLE_SOLID)
{
}

// The tighter side decides the size. In a client area of 216 x 106 the margin leaves 200 x 90.
// Four columns by two rows compare 50 with 148 / 2 = 74, so the width rules: 50 x 30, less the gap
// 46 x 26. Two columns by three rows compare 100 with 49.3, so the height rules: 49 x 30, less the
// gap 45 x 26.
bool SWScreenWarpOutputSelectionWidget::GetCellSize(int& width, int& height) const
{
    if (columns_ <= 0 || rows_ <= 0) {
        return false;
    }
    wxRect inner = GetClientRect();
    inner.Deflate(kMargin);
    const int w = inner.GetWidth();
    const int h = inner.GetHeight();
    const auto limitedByHeight = static_cast<float>(std::trunc(kCellAspect * static_cast<float>(h)));
    if (static_cast<float>(w) / static_cast<float>(columns_) > limitedByHeight / static_cast<float>(rows_)) {
        height = h / rows_;
        width = static_cast<int>(static_cast<float>(height) * kCellAspect);
    } else {
        width = w / columns_;
        height = static_cast<int>(static_cast<float>(width) / kCellAspect);
    }
    width -= kCellGap;
    height -= kCellGap;
    return true;
}

// For four by two cells of 46 x 26 the rectangle is 200 x 60 at (8, 8). Growing it by 5 on each
// side gives 210 x 70 at (3, 3).
wxRect SWScreenWarpOutputSelectionWidget::GetFrame(int cellWidth, int cellHeight) const
{
    wxRect frame(kMargin, kMargin, (cellWidth + kCellGap) * columns_, (cellHeight + kCellGap) * rows_);
    frame.Inflate(kFrameGrowth);
    return frame;
}

wxPoint SWScreenWarpOutputSelectionWidget::GetCellOrigin(int32_t index) const
{
    int cw = 0;
    int ch = 0;
    if (!GetCellSize(cw, ch) || index < 0 || index >= columns_ * rows_) {
        return wxDefaultPosition;
    }
    // The extra 2 pixels are half the gap, which centres each cell in its slot. With four columns
    // of 46 x 26 cells, index 6 is column 2 of row 1 and starts at (110, 40). An index outside the
    // grid gives wxDefaultPosition.
    return {kMargin + 2 + (index % columns_) * (cw + kCellGap), kMargin + 2 + (index / columns_) * (ch + kCellGap)};
}

int32_t SWScreenWarpOutputSelectionWidget::HitTest(wxPoint point) const
{
    int cw = 0;
    int ch = 0;
    if (!GetCellSize(cw, ch)) {
        return -1;
    }
    for (int32_t i = 0; i < rows_; ++i) {
        for (int32_t j = 0; j < columns_; ++j) {
            const int x = kMargin + 2 + j * (cw + kCellGap);
            const int y = kMargin + 2 + i * (ch + kCellGap);
            // Both ends are inside.
            if (point.x >= x && point.x <= x + cw && point.y >= y && point.y <= y + ch) {
                return i * columns_ + j;
            }
        }
    }
    // The cells lie inside the frame, so the frame may be tested only after them. With cells 46
    // wide the first spans x 10 to 56 and the second starts at 60, so x 57 to 59 falls through to
    // the overall output.
    const wxRect frame = GetFrame(cw, ch);
    if (point.x >= frame.GetLeft() && point.x <= frame.GetLeft() + frame.GetWidth() && point.y >= frame.GetTop() &&
        point.y <= frame.GetTop() + frame.GetHeight()) {
        return kOverall;
    }
    return -1;
}

void SWScreenWarpOutputSelectionWidget::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    const wxColour background(233, 233, 233);
    dc.SetPen(wxPen(background));
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(GetClientRect());
    int cw = 0;
    int ch = 0;
    if (!GetCellSize(cw, ch)) {
        return;
    }
    const wxRect frame = GetFrame(cw, ch);
    // The frame is filled right across, so it must be painted before the cells or it would cover
    // them.
    DrawCell(dc, frame.GetPosition(), frame.GetSize(), true, selected_ == kOverall);
    for (int32_t i = 0; i < rows_; ++i) {
        for (int32_t j = 0; j < columns_; ++j) {
            DrawCell(dc, {kMargin + 2 + j * (cw + kCellGap), kMargin + 2 + i * (ch + kCellGap)}, {cw, ch}, false,
                     i * columns_ + j == selected_);
        }
    }
}

void SWScreenWarpOutputSelectionWidget::DrawCell(wxDC& dc, wxPoint position, wxSize size, bool overall,
                                                 bool selected) const
{
    wxRect rect(position, size);
    dc.SetPen(overall ? overallOutline_ : outputOutline_);
    if (overall) {
        dc.GradientFillLinear(rect, wxColour(239, 203, 182), wxColour(240, 113, 39), wxRIGHT);
    } else {
        dc.GradientFillLinear(rect, wxColour(237, 243, 254), wxColour(125, 164, 207), wxRIGHT);
    }
    // The transparent brush keeps the outlines from painting over the gradient. A selected cell
    // gets two more outlines, each a pixel further out, which still fit in the 4 pixel gap.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
    if (selected) {
        rect.Inflate(1);
        dc.SetPen(overall ? overallInner_ : outputInner_);
        dc.DrawRectangle(rect);
        rect.Inflate(1);
        dc.SetPen(overall ? overallOuter_ : outputOuter_);
        dc.DrawRectangle(rect);
    }
}

void SWScreenWarpOutputSelectionWidget::OnLeftDown(wxMouseEvent& event)
{
    const int32_t index = HitTest(event.GetPosition());
    // A click outside the frame keeps the present selection and tells nobody.
    if (index < 0) {
        return;
    }
    selected_ = index;
    Refresh(false);
    if (auto* dialog = dynamic_cast<SWScreenWarpDialog*>(GetParent())) {
        dialog->SelectOutput(index, true);
    }
}

void SWScreenWarpOutputSelectionWidget::OnEraseBackground(wxEraseEvent& /*event*/)
{
    // The paint handler covers the whole client area.
}
