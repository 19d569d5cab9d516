/*
 * Turns mouse drags into a layer's position, size and crop corners, and paints those values over
 * pictures loaded in Init. Both controls keep their state as floats in units of the picture and
 * derive pixels from it, for drawing as well as for hit tests. A press picks what is dragged, each
 * motion stores the new value before it sends the change event and requests a repaint, and a
 * release ends the drag. Values set from code are stored unclamped and send no event. The position
 * control holds the mouse capture during a drag; the cropping control works without it.
 */
#include "UIBase/Widgets/XevPositionControls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <wx/dcmemory.h>

#include "System/Path.h"
#include "System/ZelResourcesService.h"
#include "UIBase/Widgets/XevValueEvent.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevPositionControl, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(ZelCroppingControl, wxPanel);

wxBEGIN_EVENT_TABLE(XevPositionControl, XevBackBufferWidget)
    EVT_LEFT_DOWN(XevPositionControl::OnLeftDown)
    EVT_LEFT_UP(XevPositionControl::OnLeftUp)
    EVT_MOTION(XevPositionControl::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(XevPositionControl::OnCaptureLost)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(ZelCroppingControl, XevBackBufferWidget)
    EVT_LEFT_DOWN(ZelCroppingControl::OnLeftDown)
    EVT_LEFT_UP(ZelCroppingControl::OnLeftUp)
    EVT_LEAVE_WINDOW(ZelCroppingControl::OnLeave)
    EVT_MOTION(ZelCroppingControl::OnMotion)
wxEND_EVENT_TABLE()

namespace {

// Returns a bitmap owned by the caller, or null when there is no resource service, no name or no
// readable image. The controls test for that null before they draw or react to the mouse.
std::unique_ptr<wxBitmap> LoadPicture(const wchar_t* folder, const wchar_t* name)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    if (resources == nullptr || name == nullptr) {
        return nullptr;
    }
    const std::wstring path = std::wstring(folder) + L"/" + name;
    const std::unique_ptr<wxImage> image = resources->LoadImage(Path(path.c_str()), wxBITMAP_TYPE_ANY);
    if (!image || !image->IsOk()) {
        return nullptr;
    }
    return std::make_unique<wxBitmap>(*image);
}

// Both edges count as inside: a rectangle at x 10 with width 8 accepts x from 10 to 18.
bool Inside(const std::array<int, 4>& rect, const wxPoint& at)
{
    return rect[0] <= at.x && at.x <= rect[0] + rect[2] && rect[1] <= at.y && at.y <= rect[1] + rect[3];
}

void FillBackground(wxDC& dc, const wxColour& colour, const wxSize& size)
{
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
}

} // namespace

// --- XevPositionControl -------------------------------------------------------

void XevPositionControl::Init(const wchar_t* background, const wchar_t* sizer, const wchar_t* grid)
{
    background_ = LoadPicture(L"bitmap:positionsizecontrol", background);
    sizer_ = LoadPicture(L"bitmap:positionsizecontrol", sizer);
    grid_ = LoadPicture(L"bitmap:positionsizecontrol", grid);
    // The setters request a repaint only on a change, so a control that still has these values
    // gets none from here.
    SetLayerPosition(0.75f, 0.75f);
    SetLayerSize(1.0f, 1.0f);
    dragMode_ = 0;
}

bool XevPositionControl::HasPictures() const
{
    // The background's width and height must be positive because OnMotion divides by them, and the
    // sizer must exist because ComputeLayout reads its size.
    return background_ && background_->GetWidth() > 0 && background_->GetHeight() > 0 && sizer_ && grid_;
}

void XevPositionControl::SetLayerPosition(float x, float y)
{
    if (x != position_[0] || y != position_[1]) {
        position_ = {x, y};
        Refresh(false);
    }
}

void XevPositionControl::SetLayerSize(float x, float y)
{
    if (x != size_[0] || y != size_[1]) {
        size_ = {x, y};
        Refresh(false);
    }
}

wxRect XevPositionControl::GetLayerRect() const
{
    return {layerRect_[0], layerRect_[1], layerRect_[2], layerRect_[3]};
}

wxRect XevPositionControl::GetSizerRect() const
{
    return {sizerRect_[0], sizerRect_[1], sizerRect_[2], sizerRect_[3]};
}

// Needs HasPictures to be true. It runs before each drawing and again on a press, so the hit
// rectangles match the current values even if a setter ran since the last paint.
void XevPositionControl::ComputeLayout()
{
    const float bw = static_cast<float>(background_->GetWidth());
    const float bh = static_cast<float>(background_->GetHeight());
    int w = static_cast<int>(size_[0] * bw / 3.0f);
    int h = static_cast<int>(size_[1] * bh / 3.0f);
    // Keeps a very small layer visible and grabbable: the rectangle never gets below 8 by 6
    // pixels.
    w = w <= 7 ? 8 : w;
    h = h <= 5 ? 6 : h;
    constexpr float kTwoThirds = 2.0f / 3.0f;
    constexpr float kSixth = 1.0f / 6.0f;
    // Position 0 puts the centre at one sixth of the background and position 1 at five sixths, so
    // a layer of size 1 just touches the border at either end. On a background 300 wide, position
    // 0.75 and size 1 give a width of 100, a centre at 200 and a left edge at 150.
    const int column = static_cast<int>(bw * (position_[0] * kTwoThirds + kSixth) - static_cast<float>(w / 2));
    const int row = static_cast<int>(bh * (position_[1] * kTwoThirds + kSixth) - static_cast<float>(h / 2));
    layerRect_ = {column, row, w, h};
    sizerRect_ = {column + w, row + h, sizer_->GetWidth(), sizer_->GetHeight()};
}

void XevPositionControl::DrawContent(wxBitmap& backBuffer, bool)
{
    wxMemoryDC dc(backBuffer);
    FillBackground(dc, GetBackgroundColour(), GetClientSize());
    if (HasPictures()) {
        ComputeLayout();
        dc.DrawBitmap(*background_, 0, 0, false);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(layerRect_[0], layerRect_[1], layerRect_[2], layerRect_[3]);
        dc.DrawBitmap(*sizer_, sizerRect_[0], sizerRect_[1], false);
        // Drawn last and with its mask, so the grid lines stay visible across the white rectangle.
        dc.DrawBitmap(*grid_, 0, 0, true);
    }
    dc.SelectObject(wxNullBitmap);
}

void XevPositionControl::OnLeftDown(wxMouseEvent& event)
{
    dragMode_ = 0;
    if (!HasPictures()) {
        return;
    }
    ComputeLayout();
    const wxPoint at = event.GetPosition();
    // The sizer is tested first because its upper left corner is also the rectangle's lower right
    // one, which Inside accepts for both.
    if (Inside(sizerRect_, at)) {
        dragMode_ = 2;
    } else if (Inside(layerRect_, at)) {
        dragMode_ = 1;
    }
    if (dragMode_ != 0) {
        lastMouse_ = at;
        // The capture keeps motion and release events coming when the mouse leaves the window.
        if (!HasCapture()) {
            CaptureMouse();
        }
    }
}

void XevPositionControl::OnLeftUp(wxMouseEvent&)
{
    if (dragMode_ != 0) {
        // Cleared before the capture is released, so no drag is active any more while that
        // happens.
        dragMode_ = 0;
        if (HasCapture()) {
            ReleaseMouse();
        }
    }
}

void XevPositionControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so ReleaseMouse must not be called.
    dragMode_ = 0;
}

void XevPositionControl::OnMotion(wxMouseEvent& event)
{
    if (dragMode_ == 0) {
        return;
    }
    const wxPoint at = event.GetPosition();
    // Converts pixels to position units, the inverse of the two-thirds scale in ComputeLayout.
    // With a background 300 wide, 20 pixels give 0.1, which moves the rectangle by 300 x 0.1 x 2/3
    // = 20 pixels.
    const float gx = static_cast<float>(at.x - lastMouse_.x) / static_cast<float>(background_->GetWidth()) * 3.0f * 0.5f;
    const float gy = static_cast<float>(at.y - lastMouse_.y) / static_cast<float>(background_->GetHeight()) * 3.0f * 0.5f;
    if (gx == 0.0f && gy == 0.0f) {
        return;
    }
    if (dragMode_ == 1) {
        position_[0] += gx;
        position_[1] += gy;
    } else {
        // The position shift uses the change left after clamping. A size of 0.9 dragged by 0.3
        // grows by only 0.1, so the position moves by 0.025: half of the added width, in position
        // units.
        const std::array<float, 2> old = size_;
        size_[0] = std::clamp(size_[0] + gx, 0.0f, 1.0f);
        size_[1] = std::clamp(size_[1] + gy, 0.0f, 1.0f);
        // Keeps the rectangle's upper left corner in place.
        position_[0] += (size_[0] - old[0]) * 0.25f;
        position_[1] += (size_[1] - old[1]) * 0.25f;
    }
    position_[0] = std::clamp(position_[0], 0.0f, 1.0f);
    position_[1] = std::clamp(position_[1], 0.0f, 1.0f);
    SendValueChanged(*this, 0);
    Refresh(false);
    lastMouse_ = at;
}

// --- ZelCroppingControl -------------------------------------------------------

void ZelCroppingControl::Init(const wchar_t* canvas)
{
    canvas_ = LoadPicture(L"bitmap:skin", canvas);
    canvasWidth_ = canvas_ ? canvas_->GetWidth() : 0;
    canvasHeight_ = canvas_ ? canvas_->GetHeight() : 0;
    cellWidth_ = static_cast<float>(canvasWidth_) / 3.0f;
    cellHeight_ = static_cast<float>(canvasHeight_) / 3.0f;
}

bool ZelCroppingControl::HasCanvas() const
{
    // The truncated cell size must be at least one pixel, since DrawContent creates a bitmap of
    // that size and OnMotion divides by the cell size.
    return canvas_ && static_cast<int>(cellWidth_) > 0 && static_cast<int>(cellHeight_) > 0;
}

// Left and top corners map -1 to 0 and 1 to 1; right and bottom corners run the other way, 2 to 0
// and 0 to 1. An uncropped corner therefore reads 0.5 on both axes, which is also the answer for
// an index out of range.
wxRealPoint ZelCroppingControl::GetCornerValue(int corner) const
{
    if (corner < 0 || corner > 3) {
        return {0.5, 0.5};
    }
    const float x = corners_[static_cast<size_t>(corner)][0];
    const float y = corners_[static_cast<size_t>(corner)][1];
    const bool left = corner == 0 || corner == 3;
    const bool top = corner == 0 || corner == 1;
    return {left ? (x + 1.0f) * 0.5f : (x - 2.0f) * -0.5f, top ? (y + 1.0f) * 0.5f : (y - 2.0f) * -0.5f};
}

void ZelCroppingControl::SetCornerValue(int corner, const wxRealPoint& value)
{
    if (corner < 0 || corner > 3) {
        return;
    }
    const auto u = static_cast<float>(value.x);
    const auto v = static_cast<float>(value.y);
    const bool left = corner == 0 || corner == 3;
    const bool top = corner == 0 || corner == 1;
    // Inverse of GetCornerValue: 0.75 becomes 0.5 for a left corner (1.5 - 1) and also for a right
    // one (2 - 1.5).
    const std::array<float, 2> position{left ? 2.0f * u - 1.0f : 2.0f - 2.0f * u,
                                        top ? 2.0f * v - 1.0f : 2.0f - 2.0f * v};
    if (position != corners_[static_cast<size_t>(corner)]) {
        corners_[static_cast<size_t>(corner)] = position;
        Refresh(false);
    }
}

wxRealPoint ZelCroppingControl::GetCornerPosition(int corner) const
{
    // Unlike the value methods, an index out of range is moved to the nearest corner here.
    const auto& c = corners_[static_cast<size_t>(std::clamp(corner, 0, 3))];
    return {c[0], c[1]};
}

wxPoint ZelCroppingControl::GetCanvasPoint(int corner) const
{
    const auto& c = corners_[static_cast<size_t>(std::clamp(corner, 0, 3))];
    return {static_cast<int>((c[0] + 1.0f) * cellWidth_), static_cast<int>((c[1] + 1.0f) * cellHeight_)};
}

void ZelCroppingControl::DrawContent(wxBitmap& backBuffer, bool)
{
    wxMemoryDC dc(backBuffer);
    if (!HasCanvas()) {
        FillBackground(dc, GetBackgroundColour(), GetClientSize());
        dc.SelectObject(wxNullBitmap);
        return;
    }
    dc.DrawBitmap(*canvas_, 0, 0, false);
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    wxPoint canvasPoints[4];
    wxPoint cellPoints[4];
    for (int i = 0; i < 4; ++i) {
        const auto& c = corners_[static_cast<size_t>(i)];
        canvasPoints[i] = GetCanvasPoint(i);
        // These points are relative to the centre cell, so they lack the one-cell offset of
        // GetCanvasPoint.
        cellPoints[i] = wxPoint(static_cast<int>(std::ceil(c[0] * cellWidth_)),
                                static_cast<int>(std::ceil(c[1] * cellHeight_)));
    }
    const int cellW = static_cast<int>(cellWidth_);
    const int cellH = static_cast<int>(cellHeight_);
    // Filling a bitmap of the cell's size cuts off whatever part of the polygon lies outside the
    // frame.
    wxBitmap cell(cellW, cellH);
    {
        wxMemoryDC cellDc(cell);
        cellDc.SetPen(*wxTRANSPARENT_PEN);
        cellDc.SetBrush(wxBrush(wxColour(142, 180, 219), wxBRUSHSTYLE_SOLID));
        cellDc.DrawPolygon(4, cellPoints, 0, 0, wxODDEVEN_RULE);
        cellDc.SelectObject(wxNullBitmap);
    }
    {
        // A bitmap can be selected into only one memory context at a time, so the drawing context
        // above has to end before this one begins.
        wxMemoryDC cellDc(cell);
        dc.Blit(cellW, cellH, cellW, cellH, &cellDc, 0, 0, wxCOPY, false);
        cellDc.SelectObject(wxNullBitmap);
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawPolygon(4, canvasPoints, 0, 0, wxODDEVEN_RULE);
    // Works on a copy because the stock pen is shared and must not change its width.
    wxPen pen = *wxWHITE_PEN;
    pen.SetWidth(2);
    dc.SetPen(pen);
    for (const wxPoint& point : canvasPoints) {
        dc.DrawRectangle(point.x - 5, point.y - 5, 10, 10);
    }
    dc.SelectObject(wxNullBitmap);
}

void ZelCroppingControl::OnLeftDown(wxMouseEvent& event)
{
    dragging_ = false;
    if (!HasCanvas()) {
        return;
    }
    const wxPoint at = event.GetPosition();
    // Among corners on one spot the last in index order wins.
    for (int i = 0; i < 4; ++i) {
        const wxPoint point = GetCanvasPoint(i);
        // Accepts up to 6 pixels from the corner on each axis, a little more than the drawn
        // square's 5.
        if (point.x - 7 < at.x && at.x < point.x + 7 && point.y - 7 < at.y && at.y < point.y + 7) {
            dragged_ = i;
            // Remembers where the square was gripped, so the corner does not jump to the mouse on
            // the first motion.
            grab_ = wxPoint(at.x - point.x, at.y - point.y);
            dragging_ = true;
        }
    }
}

void ZelCroppingControl::OnLeftUp(wxMouseEvent&)
{
    dragging_ = false;
}

void ZelCroppingControl::OnLeave(wxMouseEvent& event)
{
    // Without a capture, a release outside the window would not arrive and the drag would still be
    // on when the mouse returns.
    dragging_ = false;
    event.Skip();
}

void ZelCroppingControl::OnMotion(wxMouseEvent& event)
{
    if (!dragging_) {
        return;
    }
    const wxPoint at = event.GetPosition();
    // Inverse of GetCanvasPoint: with cells 100 wide, a corner dragged to pixel 250 gets 2.5 - 1 =
    // 1.5, half a frame beyond the right edge.
    corners_[static_cast<size_t>(dragged_)] = {static_cast<float>(at.x - grab_.x) / cellWidth_ - 1.0f,
                                               static_cast<float>(at.y - grab_.y) / cellHeight_ - 1.0f};
    SendValueChanged(*this, 0);
    Refresh(false);
}
