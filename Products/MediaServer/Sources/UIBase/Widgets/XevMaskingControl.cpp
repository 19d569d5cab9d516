/*
 * Shows a hue or grey strip between four draggable handles, and edits a key centre, width and
 * softness with them. Init loads the pictures, fixes the geometry and builds one-row colour ramps.
 * Every later change goes through Changed, which only marks the cached bitmap stale; OnPaint then
 * places the handles, redraws the cache and copies it to the screen. Mouse presses choose a drag
 * mode, and DragTo turns pointer steps into values and notifies listeners.
 */
#include "UIBase/Widgets/XevMaskingControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "System/BitmapResourceService.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "UIBase/Widgets/XevValueEvent.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevMaskingControl, wxPanel);

wxBEGIN_EVENT_TABLE(XevMaskingControl, wxPanel)
    EVT_PAINT(XevMaskingControl::OnPaint)
    EVT_LEFT_DOWN(XevMaskingControl::OnLeftDown)
    EVT_LEFT_UP(XevMaskingControl::OnLeftUp)
    EVT_MOTION(XevMaskingControl::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(XevMaskingControl::OnCaptureLost)
wxEND_EVENT_TABLE()

namespace {

constexpr int32_t kFormatBGRA = 3;

std::shared_ptr<wxBitmap> LoadHandle(const wchar_t* name)
{
    // A null name adds nothing to the path, since appending a null pointer to a wstring is
    // undefined.
    const std::wstring path = std::wstring(L"bitmap:maskingcontrol/") + (name != nullptr ? name : L"");
    return BitmapResourceService::Instance()->GetBitmap(Path(path.c_str()));
}

void SetPixel(PixelBuffer& buffer, int32_t x, uint32_t value)
{
    // Writes into the first row only, at four bytes per pixel. memcpy avoids any demand on the
    // buffer's alignment.
    std::memcpy(buffer.GetData() + static_cast<size_t>(x) * 4, &value, sizeof value);
}

uint32_t Rgb(float red, float green, float blue)
{
    const auto byte = [](float component) { return static_cast<uint32_t>(static_cast<int>(component * 255.0f)) & 0xFF; };
    return (byte(red) << 16) | (byte(green) << 8) | byte(blue);
}

// Hue around the circle, in sixths.
void BuildChromaRamp(PixelBuffer& ramp)
{
    const int32_t width = ramp.GetWidth();
    for (int32_t i = 0; i < width; ++i) {
        // In a ramp 600 wide, pixel 150 gives 90 degrees and a = 1.5: sixth 1 with f = 0.5, so red
        // has fallen to 127 while green is full. As i stays below width, a stays below 6 and the
        // default case is the last sixth.
        const float a = static_cast<float>(i * 360) / static_cast<float>(width) / 60.0f;
        const float s = std::floor(a);
        const float f = a - s;
        uint32_t value = 0;
        switch (static_cast<int>(s)) {
        case 0: value = Rgb(1.0f, f, 0.0f); break;
        case 1: value = Rgb(1.0f - f, 1.0f, 0.0f); break;
        case 2: value = Rgb(0.0f, 1.0f, f); break;
        case 3: value = Rgb(0.0f, 1.0f - f, 1.0f); break;
        case 4: value = Rgb(f, 0.0f, 1.0f); break;
        default: value = Rgb(1.0f, 0.0f, 1.0f - f); break;
        }
        SetPixel(ramp, i, value);
    }
}

// A grey triangle: black at both ends, white in the middle.
void BuildLumaRamp(PixelBuffer& ramp)
{
    const int32_t width = ramp.GetWidth();
    const float half = static_cast<float>(width) * 0.5f;
    for (int32_t i = 0; i < width; ++i) {
        // At width 100, pixel 25 gives 0.5 and grey 127, pixel 50 gives 1.0 and 255, and pixel 75
        // is back at 127. The multiplication below copies the grey into all three colour bytes.
        const float v = i < width / 2 ? static_cast<float>(i) / half
                                      : static_cast<float>(i - width / 2) / -half + 1.0f;
        const uint32_t grey = static_cast<uint32_t>(static_cast<int>(v * 255.0f)) & 0xFF;
        SetPixel(ramp, i, grey * 0x010101u);
    }
}

} // namespace

XevMaskingControl::XevMaskingControl() = default;

XevMaskingControl::~XevMaskingControl() = default;

void XevMaskingControl::Init(const wchar_t* topLeft, const wchar_t* topRight, const wchar_t* bottomLeft,
                             const wchar_t* bottomRight, const wchar_t*, const wchar_t*)
{
    pictures_ = {LoadHandle(topLeft), LoadHandle(topRight), LoadHandle(bottomLeft), LoadHandle(bottomRight)};
    maskType_ = 2;
    dragMode_ = 0;
    // The size is taken once here and drawing keeps using it, so a resized control needs another
    // Init.
    clientSize_ = GetClientSize();
    const std::shared_ptr<wxBitmap>& first = pictures_[kTopLeft];
    // The top left picture sets the handle size for all four corners, in layout as well as in hit
    // tests.
    handleSize_ = first && first->IsOk() ? wxSize(first->GetWidth(), first->GetHeight()) : wxSize(0, 0);
    stripOrigin_ = wxPoint(handleSize_.x, handleSize_.y);
    // The strip leaves a handle's width and height free on every side: a 300 by 100 client area
    // with 16-pixel handles gives 268 by 68.
    stripSize_ = wxSize(clientSize_.x - 2 * handleSize_.x, clientSize_.y - 2 * handleSize_.y);
    chromaRamp_.reset();
    lumaRamp_.reset();
    if (stripSize_.x > 0 && stripSize_.y > 0) {
        chromaImage_.Create(stripSize_.x, stripSize_.y, true);
        lumaImage_.Create(stripSize_.x, stripSize_.y, true);
        chromaRamp_ = PixelBuffer::Create(stripSize_.x, 1, kFormatBGRA, true);
        lumaRamp_ = PixelBuffer::Create(stripSize_.x, 1, kFormatBGRA, true);
    }
    if (chromaRamp_ && lumaRamp_) {
        BuildChromaRamp(*chromaRamp_);
        BuildLumaRamp(*lumaRamp_);
    } else {
        // Without room for a strip the control is drawn as its background.
        stripSize_ = wxSize(0, 0);
    }
    centre_ = 0.0f;
    width_ = 0.5f;
    softness_ = 0.2f;
    initialised_ = true;
    Changed();
}

void XevMaskingControl::Changed()
{
    dirty_ = true;
    Refresh(false);
}

void XevMaskingControl::SetKeyCentre(float value)
{
    // Programmatic changes send no value event, only drags do, so an owner can set values without
    // hearing an echo. The value is stored unclamped.
    if (value != centre_) {
        centre_ = value;
        Changed();
    }
}

void XevMaskingControl::SetKeyWidth(float value)
{
    if (value != width_) {
        width_ = value;
        Changed();
    }
}

void XevMaskingControl::SetKeySoftness(float value)
{
    if (value != softness_) {
        softness_ = value;
        Changed();
    }
}

void XevMaskingControl::SetMaskType(int type)
{
    if (type != maskType_) {
        maskType_ = type;
        Changed();
    }
}

void XevMaskingControl::PlaceHandles()
{
    const int w = stripSize_.x;
    const float half = static_cast<float>(w - 1) * 0.5f;
    // With a strip 201 wide, half is 100; width 0.5 and softness 0.2 give c = 50 and e = 20. With
    // 16-pixel handles the upper ones go to x = 50 and 166, so their inner edges mark strip pixels
    // 50 and 150, and the lower ones lie 20 further out.
    const float c = width_ * half;
    const int e = static_cast<int>(softness_ * half);
    const int left = static_cast<int>(half - c);
    const int right = static_cast<int>(static_cast<float>(handleSize_.x) + c + half);
    const int bottom = clientSize_.y - handleSize_.y;
    handles_[kTopLeft] = wxPoint(left, 0);
    handles_[kTopRight] = wxPoint(right, 0);
    handles_[kBottomLeft] = wxPoint(left - e, bottom);
    handles_[kBottomRight] = wxPoint(right + e, bottom);
    // The grey ramp runs from black to white and back, so for types below 2 the centre covers only
    // its first half: 0 is black and 1 is white. The hue ramp is used over its full length.
    const float k = maskType_ >= 2 ? centre_ : centre_ * 0.5f;
    stripShift_ = static_cast<int>(static_cast<float>(w - 1) * (1.0f - k));
}

void XevMaskingControl::RedrawIfDirty()
{
    if (!dirty_) {
        return;
    }
    // This must come before the redraw, which reads the handle places and the strip shift.
    if (IsUsable()) {
        PlaceHandles();
    }
    RedrawCached();
    dirty_ = false;
}

void XevMaskingControl::RedrawCached()
{
    const wxSize size = initialised_ ? clientSize_ : GetClientSize();
    if (size.x <= 0 || size.y <= 0) {
        return;
    }
    if (!cached_ || cached_->GetWidth() != size.x || cached_->GetHeight() != size.y) {
        cached_ = std::make_unique<wxBitmap>(size.x, size.y);
    }
    wxMemoryDC dc(*cached_);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);

    const PixelBuffer* ramp = nullptr;
    wxImage* image = nullptr;
    if (maskType_ == 0 || maskType_ == 1) {
        ramp = lumaRamp_.get();
        image = &lumaImage_;
    } else if (maskType_ == 2 || maskType_ == 3) {
        ramp = chromaRamp_.get();
        image = &chromaImage_;
    }
    BlitterService* blitter = BlitterService::Get();
    // Without a strip, or for a mask type other than 0 to 3, the cache holds the plain background
    // and no handles.
    if (!IsUsable() || ramp == nullptr || blitter == nullptr) {
        dc.SelectObject(wxNullBitmap);
        return;
    }
    const int32_t w = stripSize_.x;
    auto rotated = PixelBuffer::Create(w, 1, kFormatBGRA, true);
    if (rotated) {
        // The ramp's first pixel lands at l, which brings the centre value to the strip's middle.
        // For w = 201 and centre 0 the shift is 200, and (100 + 200) % 201 = 99. The second modulo
        // keeps l in range for negative sums: an unclamped hue centre of 2 gives -100, which
        // becomes 101.
        const int32_t l = (((w / 2 + stripShift_) % w) + w) % w;
        // Rotates in two pieces: the first w - l pixels move right to l, and the l pixels cut off
        // at the end wrap round to the start. With l = 0 the second piece would be empty.
        blitter->BlitRect(*ramp, 0, 0, w - l, 1, *rotated, l, 0, w - l, 1);
        if (l != 0) {
            blitter->BlitRect(*ramp, w - l, 0, l, 1, *rotated, 0, 0, l, 1);
        }
        blitter->ToImage(*rotated, *image);
        dc.DrawBitmap(wxBitmap(*image), stripOrigin_.x, stripOrigin_.y, false);
    }
    for (size_t i = 0; i < pictures_.size(); ++i) {
        if (pictures_[i] && pictures_[i]->IsOk()) {
            dc.DrawBitmap(*pictures_[i], handles_[i].x, handles_[i].y, true);
        }
    }
    dc.SelectObject(wxNullBitmap);
}

void XevMaskingControl::OnPaint(wxPaintEvent&)
{
    // The paint DC is created even if nothing gets drawn, because Windows keeps sending paint
    // events until the region is validated.
    wxPaintDC dc(this);
    RedrawIfDirty();
    if (cached_) {
        dc.DrawBitmap(*cached_, 0, 0, false);
    }
}

void XevMaskingControl::OnLeftDown(wxMouseEvent& event)
{
    dragMode_ = 0;
    if (!IsUsable()) {
        return;
    }
    // Values may have changed since the last paint, so the hit test needs fresh handle places.
    // dirty_ stays set, as the picture still has to be redrawn.
    if (dirty_) {
        PlaceHandles();
    }
    const wxPoint at = event.GetPosition();
    for (size_t i = 0; i < handles_.size() && dragMode_ == 0; ++i) {
        const wxPoint& corner = handles_[i];
        if (corner.x <= at.x && at.x <= corner.x + handleSize_.x && corner.y <= at.y &&
            at.y <= corner.y + handleSize_.y) {
            // Modes 1 to 4 are the handles in array order, 5 is the strip and 0 means no drag.
            // Where handles overlap, the lower index wins.
            dragMode_ = static_cast<int>(i) + 1;
        }
    }
    if (dragMode_ == 0 && stripOrigin_.x <= at.x && at.x <= stripOrigin_.x + stripSize_.x &&
        stripOrigin_.y <= at.y && at.y <= stripOrigin_.y + stripSize_.y) {
        dragMode_ = 5;
    }
    if (dragMode_ != 0) {
        lastMouse_ = at;
        if (!HasCapture()) {
            // Capturing the mouse lets the drag go on outside the control.
            CaptureMouse();
        }
    }
}

void XevMaskingControl::OnLeftUp(wxMouseEvent&)
{
    if (dragMode_ != 0) {
        dragMode_ = 0;
        if (HasCapture()) {
            ReleaseMouse();
        }
    }
}

void XevMaskingControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone, so only the mode is reset. wxWidgets expects every window that
    // captures the mouse to handle this event.
    dragMode_ = 0;
}

void XevMaskingControl::OnMotion(wxMouseEvent& event)
{
    if (dragMode_ != 0) {
        DragTo(event.GetPosition());
    }
}

void XevMaskingControl::DragTo(const wxPoint& at)
{
    // Turns the pointer step into a fraction of the strip, times 1.5. On a strip 300 wide, 10
    // pixels give fx = 0.05, so a handle changes its value by 0.1 and the strip changes the centre
    // by 0.05.
    const float fx = static_cast<float>(at.x - lastMouse_.x) / static_cast<float>(stripSize_.x) * 3.0f * 0.5f;
    const float fy = static_cast<float>(at.y - lastMouse_.y) / 1.0f * 3.0f * 0.5f;
    if (fx == 0.0f && fy == 0.0f) {
        return;
    }
    switch (dragMode_) {
    case 1: width_ = std::clamp(width_ - 2.0f * fx, 0.0f, 1.0f); break;
    case 2: width_ += 2.0f * fx; break;
    case 3: softness_ -= 2.0f * fx; break;
    case 4: softness_ += 2.0f * fx; break;
    case 5: centre_ -= fx; break;
    default: break;
    }
    width_ = std::clamp(width_, 0.0f, 1.0f);
    // Width takes precedence and softness gets what is left: width 0.9 cuts a softness of 0.2 to
    // 0.1. A sum of at most 1 keeps the lower handles inside the control.
    if (softness_ < 0.0f) {
        softness_ = 0.0f;
    } else if (width_ + softness_ > 1.0f) {
        softness_ = 1.0f - width_;
    }
    centre_ = std::clamp(centre_, 0.0f, 1.0f);
    // Sent after clamping, so a listener that reads the values back gets them within limits.
    SendValueChanged(*this, 0);
    // The next step is measured from here, so pointer travel beyond a limit is not stored up and
    // turning back takes effect at once.
    lastMouse_ = at;
    Changed();
}
