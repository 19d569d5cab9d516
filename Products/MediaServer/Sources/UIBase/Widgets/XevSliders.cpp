/*
 * Draws two vertical picture sliders and converts between mouse rows and values from 0 to 1. In
 * both, a press hands the thumb's centre to the drag helper, and press and motion then go through
 * SetFromMouse, which clamps the value and sends it to the owner. The simple slider leaves its own
 * value untouched there and waits for SetValue, while the other one writes its channel first. That
 * second slider also caches its background, and building this cache is what sets the travel used
 * for painting and for the mouse.
 */
#include "UIBase/Widgets/XevSliders.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <wx/dcmemory.h>

#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "UIBase/Widgets/XevValueEvent.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevSimpleSlider, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevSlider, wxPanel);

wxBEGIN_EVENT_TABLE(XevSimpleSlider, XevBackBufferWidget)
    EVT_LEFT_DOWN(XevSimpleSlider::OnLeftDown)
    EVT_LEFT_UP(XevSimpleSlider::OnLeftUp)
    EVT_MOTION(XevSimpleSlider::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(XevSimpleSlider::OnCaptureLost)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(XevSlider, XevBackBufferWidget)
    EVT_LEFT_DOWN(XevSlider::OnLeftDown)
    EVT_LEFT_UP(XevSlider::OnLeftUp)
    EVT_MOTION(XevSlider::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(XevSlider::OnCaptureLost)
    EVT_SIZE(XevSlider::OnSize)
wxEND_EVENT_TABLE()

namespace {

// Compared with the stored value, so small steps add up: from 0.5, a call with 0.502 is dropped,
// but a later one with 0.504 is taken.
constexpr float kValueTolerance = 0.003f;

// The name must not be null, since it is appended to a string. The returned bitmap is shared, so
// it must not be drawn on.
std::shared_ptr<wxBitmap> SliderPicture(const wchar_t* name)
{
    return BitmapResourceService::Instance()->GetBitmap(Path((std::wstring(L"bitmap:sliders/") + name).c_str()));
}

bool Valid(const std::shared_ptr<wxBitmap>& bitmap)
{
    return bitmap && bitmap->IsOk();
}

// Cuts off the fraction: 0.756 is reported as 75.
int Position(float value)
{
    return static_cast<int>(value * 100.0f);
}

} // namespace

void XevSimpleSlider::SetBitmaps(const wchar_t* track, const wchar_t* thumb)
{
    track_ = SliderPicture(track);
    thumb_ = SliderPicture(thumb);
}

void XevSimpleSlider::SetValue(float value)
{
    if (std::fabs(value - value_) <= kValueTolerance) {
        return;
    }
    value_ = value;
    Refresh(false);
}

bool XevSimpleSlider::HasPictures() const
{
    // The track's height must be positive because SetFromMouse divides by it.
    return Valid(track_) && Valid(thumb_) && track_->GetHeight() > 0;
}

float XevSimpleSlider::TrackTop() const
{
    // Halves in whole pixels before the conversion, as DrawContent does, so the mouse and the
    // picture agree on odd heights.
    return static_cast<float>((GetClientSize().y - track_->GetHeight()) / 2);
}

void XevSimpleSlider::DrawContent(wxBitmap& backBuffer, bool)
{
    if (!Valid(thumb_) || !Valid(track_)) {
        return;
    }
    const int width = backBuffer.GetWidth();
    const int height = backBuffer.GetHeight();
    const int th = track_->GetHeight();
    wxMemoryDC dc(backBuffer);
    dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.DrawBitmap(*track_, (width - track_->GetWidth()) / 2, (height - th) / 2, false);
    const int x = static_cast<int>(static_cast<float>(width - thumb_->GetWidth()) * 0.5f);
    // Centres the thumb on the value's row. With a height of 200, a track of 100, a thumb of 20
    // and value 0.25, this is 75 + 50 - 10 = 115, which puts the centre at 125.
    const int y = static_cast<int>(static_cast<float>(th) * (1.0f - value_) +
                                   static_cast<float>((height - th) / 2 - thumb_->GetHeight() / 2));
    dc.DrawBitmap(*thumb_, x, y, true);
    dc.SelectObject(wxNullBitmap);
}

void XevSimpleSlider::SetFromMouse(int y)
{
    // Taking off the grab offset gives the thumb's centre instead of the mouse row. With the
    // track's top at 50 and its height at 100, a centre at row 75 gives 0.75.
    const float v = 1.0f - (static_cast<float>(y - drag_.GetGrabOffset()) - TrackTop()) / static_cast<float>(track_->GetHeight());
    SendValueChanged(*this, Position(std::clamp(v, 0.0f, 1.0f)));
    Refresh(false);
}

void XevSimpleSlider::OnLeftDown(wxMouseEvent& event)
{
    if (!HasPictures()) {
        return;
    }
    const int y = event.GetY();
    const int centre = static_cast<int>(static_cast<float>(track_->GetHeight()) * (1.0f - value_) + TrackTop());
    if (drag_.Press(*this, y, centre, thumb_->GetHeight() / 2)) {
        SetFromMouse(y);
    }
}

void XevSimpleSlider::OnLeftUp(wxMouseEvent&)
{
    drag_.Release(*this);
}

void XevSimpleSlider::OnMotion(wxMouseEvent& event)
{
    if (drag_.IsDragging()) {
        SetFromMouse(event.GetY());
    }
}

void XevSimpleSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    drag_.CaptureLost();
}

void XevSlider::SetBitmaps(const wchar_t* body, const wchar_t* top, const wchar_t* bottom, const wchar_t* caret,
                           const wchar_t* activeCaret)
{
    body_ = SliderPicture(body);
    topCap_ = SliderPicture(top);
    bottomCap_ = SliderPicture(bottom);
    caret_ = SliderPicture(caret);
    // SliderPicture cannot take a null name, so the optional picture is looked up only when one is
    // given.
    if (activeCaret != nullptr) {
        activeCaret_ = SliderPicture(activeCaret);
    }
}

void XevSlider::SetValue(bool, float value)
{
    if (std::fabs(GetValue() - value) <= kValueTolerance) {
        return;
    }
    Channel::SetValue(true, value);
    Refresh(false);
}

bool XevSlider::HasPictures() const
{
    // A body tile without height would keep the tiling loop in PrepareBackground from ever ending.
    return Valid(body_) && Valid(topCap_) && Valid(bottomCap_) && Valid(caret_) && body_->GetHeight() > 0;
}

// Also sets trackTop_ and trackBottom_, so it has to run before CaretTop or a conversion of mouse
// rows. On failure background_ stays empty, which the callers check.
void XevSlider::PrepareBackground()
{
    const wxSize size = GetClientSize();
    if (background_ && background_->GetWidth() == size.x && background_->GetHeight() == size.y) {
        return;
    }
    background_.reset();
    if (size.x <= 0 || size.y <= 0 || !HasPictures()) {
        return;
    }
    background_ = std::make_unique<wxBitmap>(size.x, size.y);
    wxMemoryDC dc(*background_);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    const int x = (size.x - topCap_->GetWidth()) / 2;
    const double caretHeight = caret_->GetHeight();
    // Half a caret is left free above the top cap, and the loop below reserves the same at the
    // bottom.
    trackTop_ = static_cast<int>(caretHeight * 0.5);
    dc.DrawBitmap(*topCap_, x, trackTop_, false);
    trackTop_ += topCap_->GetHeight();
    trackBottom_ = trackTop_;
    const int bodyHeight = body_->GetHeight();
    // Adds whole tiles only while the bottom cap still fits. With a height of 200, a caret of 20,
    // caps of 10 and tiles of 30, the travel starts at 20, five tiles fit and it ends at 170.
    while (size.y - caretHeight * 0.5 > trackBottom_ + bodyHeight + bottomCap_->GetHeight()) {
        dc.DrawBitmap(*body_, x, trackBottom_, false);
        trackBottom_ += bodyHeight;
    }
    dc.DrawBitmap(*bottomCap_, x, trackBottom_, false);
    dc.SelectObject(wxNullBitmap);
}

int XevSlider::CaretTop() const
{
    const double travel = trackBottom_ - trackTop_;
    // The value's row is the caret's centre: with a travel from 20 to 170 and a caret of 20, value
    // 0.5 gives 75 - 10 + 20 = 85.
    return static_cast<int>(travel * (1.0 - GetValue()) - caret_->GetHeight() / 2) + trackTop_;
}

void XevSlider::DrawContent(wxBitmap& backBuffer, bool)
{
    if (!Valid(caret_)) {
        return;
    }
    PrepareBackground();
    if (!background_) {
        return;
    }
    wxMemoryDC dc(backBuffer);
    dc.DrawBitmap(*background_, 0, 0, false);
    const int x = static_cast<int>(static_cast<float>(backBuffer.GetWidth() - caret_->GetWidth()) * 0.5f);
    dc.DrawBitmap(*caret_, x, CaretTop(), true);
    dc.SelectObject(wxNullBitmap);
}

void XevSlider::SetFromMouse(int y)
{
    // The division relies on OnLeftDown, which starts a drag only when the travel is positive.
    const float v = 1.0f - static_cast<float>(y - drag_.GetGrabOffset() - trackTop_) / static_cast<float>(trackBottom_ - trackTop_);
    // Calls the channel directly because SetValue would drop drag steps of 0.003 or less.
    Channel::SetValue(true, std::clamp(v, 0.0f, 1.0f));
    SendValueChanged(*this, Position(GetValue()));
    Refresh(false);
}

void XevSlider::OnLeftDown(wxMouseEvent& event)
{
    // A press can come before the first paint or right after a resize, when the travel is not yet
    // known for this size.
    PrepareBackground();
    // Without pictures or travel there is no value under the mouse.
    if (!background_ || trackBottom_ <= trackTop_) {
        return;
    }
    const int y = event.GetY();
    const int centre = static_cast<int>((trackBottom_ - trackTop_) * (1.0 - GetValue())) + trackTop_;
    if (drag_.Press(*this, y, centre, caret_->GetHeight() / 2)) {
        SetFromMouse(y);
    }
}

void XevSlider::OnLeftUp(wxMouseEvent&)
{
    drag_.Release(*this);
}

void XevSlider::OnMotion(wxMouseEvent& event)
{
    if (drag_.IsDragging()) {
        SetFromMouse(event.GetY());
    }
}

void XevSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    drag_.CaptureLost();
}

void XevSlider::OnSize(wxSizeEvent& event)
{
    // Only drops the cache; the next paint or press builds it again for the new size.
    background_.reset();
    Refresh(true);
    // The base keeps its OpenGL view at the widget's size.
    event.Skip();
}
