/*
 * Runs on/off buttons that are a window and a control channel at once, built around one state flag
 * in the base class. Mouse presses and releases reach the base class handlers, which change the
 * flag, request a repaint and then send a command event; values from the channel side enter
 * through SetValue and send none. Painting is left to each subclass's DrawContent, which fills the
 * back buffer it is handed with a gradient, images or a label. Loading pictures or setting colours
 * requests no repaint, so the change shows at the next one.
 */
#include "UIBase/Widgets/XevToggleButtons.h"

#include <cmath>

#include <wx/dcmemory.h>
#include <wx/tglbtn.h>

#include "System/BitmapResourceService.h"

// The toolkit reports the second press of a quick pair as a double click instead of another press,
// so both go to OnMouseDown; otherwise fast clicking would lose every second toggle.
wxBEGIN_EVENT_TABLE(XevAbstractToggleButton, XevBackBufferWidget)
    EVT_LEFT_DOWN(XevAbstractToggleButton::OnMouseDown)
    EVT_LEFT_DCLICK(XevAbstractToggleButton::OnMouseDown)
    EVT_LEFT_UP(XevAbstractToggleButton::OnMouseUp)
wxEND_EVENT_TABLE()

wxIMPLEMENT_DYNAMIC_CLASS(XevGradientToggleButton, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevToggleButton, wxPanel);
// Its registered base is XevToggleButton, so the toolkit's run-time casts accept it as one; the
// other buttons are registered directly under wxPanel.
wxIMPLEMENT_DYNAMIC_CLASS(XevTCToggleButton, XevToggleButton);
wxIMPLEMENT_DYNAMIC_CLASS(XevTextToggleButton, wxPanel);

// Chains to the table inherited through XevToggleButton, so the press and release handlers keep
// working beside the enter handler.
wxBEGIN_EVENT_TABLE(XevTCToggleButton, XevToggleButton)
    EVT_ENTER_WINDOW(XevTCToggleButton::OnMouseEnter)
wxEND_EVENT_TABLE()

namespace {

// The picture of the file "<name><suffix>.<extension>" in the folder, when the file exists.
std::shared_ptr<wxBitmap> FindImage(const Path& folder, const std::wstring& name, const wchar_t* suffix,
                                    const wchar_t* extension, bool& present)
{
    Path file(folder);
    // The flag tells only what Append answered about the file; DrawImages still checks the bitmap
    // itself before drawing it.
    present = file.Append(name + suffix + L"." + extension);
    return present ? BitmapResourceService::Instance()->GetBitmap(file) : nullptr;
}

// Colours that were never set leave the face as it is.
void FillGradient(wxDC& dc, int width, int height, const wxColour& top, const wxColour& bottom)
{
    if (!top.IsOk() || !bottom.IsOk()) {
        return;
    }
    dc.GradientFillLinear(wxRect(0, 0, width, height), top, bottom, wxDOWN);
}

} // namespace

void XevAbstractToggleButton::SetState(bool on)
{
    if (on == state_) {
        return;
    }
    state_ = on;
    Refresh(false);
    SetChanged();
}

// Exactly 0.5 is off and 0.51 is on. Without notify the face still follows the value, but the
// changed flag stays down.
void XevAbstractToggleButton::SetValue(bool notify, float value)
{
    // NaN compares false: off.
    const bool on = value > 0.5f;
    if (on == state_) {
        return;
    }
    state_ = on;
    if (notify) {
        SetChanged();
    }
    Refresh(false);
}

void XevAbstractToggleButton::SendCommand(wxEventType type, int value, long extra)
{
    // The channel has an identifier of its own, so the window's is named explicitly. ProcessEvent
    // runs the handlers before it returns.
    wxCommandEvent event(type, wxPanel::GetId());
    event.SetEventObject(this);
    event.SetInt(value);
    event.SetExtraLong(extra);
    GetEventHandler()->ProcessEvent(event);
}

void XevAbstractToggleButton::OnMouseDown(wxMouseEvent&)
{
    if (!clickable_) {
        return;
    }
    // The flip comes before the event, so the event's integer is the new state: an off button that
    // toggles on click reports 1.
    if (toggleOnClick_) {
        SetState(!state_);
    }
    if (pushMode_) {
        if (!HasCapture()) {
            CaptureMouse();
        }
        SendCommand(wxEVT_BUTTON, state_ ? 1 : 0, 0);
    } else {
        SendCommand(wxEVT_TOGGLEBUTTON, state_ ? 1 : 0, 0);
    }
}

void XevAbstractToggleButton::OnMouseUp(wxMouseEvent& event)
{
    if (!pushMode_ || !clickable_) {
        return;
    }
    if (HasCapture()) {
        ReleaseMouse();
    }
    // The capture is already released here, so a double click that leaves the button on does not
    // also keep the mouse.
    if (event.GetClickCount() > 1) {
        return;
    }
    SetState(false);
    SendCommand(wxEVT_BUTTON, 0, event.AltDown() ? 1 : 0);
}

// With "-on" present but "-off" missing, the off image keeps what it held before. With neither
// "-on" nor the plain name, both stay unchanged.
void XevAbstractToggleButton::LoadImages(const Path& folder, const std::wstring& name, const wchar_t* extension,
                                         std::shared_ptr<wxBitmap>& on, std::shared_ptr<wxBitmap>& off,
                                         std::shared_ptr<wxBitmap>& disabled)
{
    bool present = false;
    std::shared_ptr<wxBitmap> image = FindImage(folder, name, L"-on", extension, present);
    if (present) {
        on = image;
        image = FindImage(folder, name, L"-off", extension, present);
        if (present) {
            off = image;
        }
    } else {
        image = FindImage(folder, name, L"", extension, present);
        if (present) {
            on = image;
            off = image;
        }
    }
    // Looked up last because the fallback is the off image, which must be settled by then.
    image = FindImage(folder, name, L"-disabled", extension, present);
    disabled = present ? image : off;
}

void XevAbstractToggleButton::DrawImages(wxDC& dc, const std::shared_ptr<wxBitmap>& on,
                                         const std::shared_ptr<wxBitmap>& off,
                                         const std::shared_ptr<wxBitmap>& disabled, bool useMask)
{
    // An enabled button without an on image draws nothing, even when an off image is set. A
    // missing or invalid bitmap leaves the face as the caller painted it.
    const std::shared_ptr<wxBitmap>* image = nullptr;
    if (!IsEnabled()) {
        image = &disabled;
    } else if (on) {
        image = GetValue() != 0.0f ? &on : &off;
    }
    if (image != nullptr && *image && (*image)->IsOk()) {
        dc.DrawBitmap(**image, 0, 0, useMask);
    }
}

void XevGradientToggleButton::LoadBitmaps(const Path& folder, const std::wstring& name, const wxColour& top,
                                          const wxColour& bottom)
{
    LoadImages(folder, name, L"png", onImage_, offImage_, disabledImage_);
    top_ = top;
    bottom_ = bottom;
}

void XevGradientToggleButton::DrawContent(wxBitmap& backBuffer, bool)
{
    wxMemoryDC dc(backBuffer);
    FillGradient(dc, backBuffer.GetWidth(), backBuffer.GetHeight(), top_, bottom_);
    // Drawn after the gradient and with its mask, so the gradient shows through the transparent
    // parts.
    DrawImages(dc, onImage_, offImage_, disabledImage_, true);
    // A bitmap can be selected into only one device context at a time, so it is let go before the
    // caller uses the buffer.
    dc.SelectObject(wxNullBitmap);
}

void XevToggleButton::LoadBitmaps(const Path& folder, const std::wstring& name, bool png)
{
    LoadImages(folder, name, png ? L"png" : L"jpg", onImage_, offImage_, disabledImage_);
    png_ = png;
}

void XevToggleButton::DrawContent(wxBitmap& backBuffer, bool)
{
    wxMemoryDC dc(backBuffer);
    // A PNG can have transparent parts, through which the previous face would show if the buffer
    // were not cleared. JPEG has no transparency, so that step is left out.
    if (png_) {
        dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
        dc.Clear();
    }
    DrawImages(dc, onImage_, offImage_, disabledImage_, false);
    dc.SelectObject(wxNullBitmap);
}

void XevTCToggleButton::OnMouseEnter(wxMouseEvent& event)
{
    // Installed at each entry, so a text changed through SetToolTipText appears the next time the
    // mouse comes in.
    SetToolTip(toolTipText_);
    event.Skip();
}

void XevTextToggleButton::SetColours(const wxColour& top, const wxColour& bottom, const wxColour& onText,
                                     const wxColour& offText)
{
    top_ = top;
    bottom_ = bottom;
    onText_ = onText;
    offText_ = offText;
}

// DoGetBestSize measures with this font and DrawContent draws with it; the two have to agree or
// the label would not fit its button.
wxFont XevTextToggleButton::LabelFont() const
{
    wxFont font = GetFont();
    font.MakeBold();
    font.SetPointSize(font.GetPointSize() + 1);
    return font;
}

wxSize XevTextToggleButton::DoGetBestSize() const
{
    const wxFont font = LabelFont();
    int width = 0;
    int height = 0;
    GetTextExtent(GetLabel(), &width, &height, nullptr, nullptr, &font);
    // A blank beside the text each side, so that it never touches the edge.
    return wxSize(width + 6, height);
}

void XevTextToggleButton::DrawContent(wxBitmap& backBuffer, bool)
{
    wxMemoryDC dc(backBuffer);
    dc.SetTextForeground(GetState() ? onText_ : offText_);
    dc.SetFont(LabelFont());
    const wxRect area(0, 0, backBuffer.GetWidth(), backBuffer.GetHeight());
    FillGradient(dc, area.width, area.height, top_, bottom_);
    dc.DrawLabel(GetLabel(), area, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    dc.SelectObject(wxNullBitmap);
}
