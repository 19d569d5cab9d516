/*
 * Implements a meter and a knob drawn from numbered pictures, a number field, and a bare pair of
 * spin arrows. The first three are channels whose 0..1 value is shown on a 0..255 scale, while the
 * arrows keep a plain integer and report through spin events. When the user turns the knob or
 * enters a value for it, position and channel are updated before the scroll event goes out, so a
 * handler reads the new value. Meter and knob each share one picture set per kind, and their
 * SetValue repaints only when the picture index changes.
 */
#include "UIBase/Widgets/XevValueWidgets.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "System/T_Singleton.h"
#include "UI/EditInputValue.h"
#include "UIBase/Bitmaps/ZelMultiBitmap.h"
#include "UIBase/Widgets/XevValueEvent.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevVUMeter, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevRotaryButton, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevSpinButton, wxSpinCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(XevSpinSingleButton, wxControl);

wxBEGIN_EVENT_TABLE(XevRotaryButton, XevBackBufferWidget)
    EVT_LEFT_DOWN(XevRotaryButton::OnLeftDown)
    EVT_LEFT_UP(XevRotaryButton::OnLeftUp)
    EVT_RIGHT_UP(XevRotaryButton::OnRightUp)
    EVT_MOTION(XevRotaryButton::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(XevRotaryButton::OnCaptureLost)
    EVT_MENU(XevRotaryButton::kEditValueCommand, XevRotaryButton::OnEditValue)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(XevSpinButton, wxSpinCtrl)
    EVT_TEXT(wxID_ANY, XevSpinButton::OnText)
    EVT_SPINCTRL(wxID_ANY, XevSpinButton::OnSpin)
    EVT_ERASE_BACKGROUND(XevSpinButton::OnEraseBackground)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(XevSpinSingleButton, wxControl)
    EVT_PAINT(XevSpinSingleButton::OnPaint)
    EVT_ERASE_BACKGROUND(XevSpinSingleButton::OnEraseBackground)
    EVT_LEFT_DOWN(XevSpinSingleButton::OnLeftDown)
    EVT_LEFT_DCLICK(XevSpinSingleButton::OnLeftDown)
    EVT_LEFT_UP(XevSpinSingleButton::OnLeftUp)
    EVT_MOUSE_CAPTURE_LOST(XevSpinSingleButton::OnCaptureLost)
    EVT_KEY_DOWN(XevSpinSingleButton::OnKeyDown)
    EVT_TIMER(wxID_ANY, XevSpinSingleButton::OnRepeat)
wxEND_EVENT_TABLE()

namespace {

// A numbered series and a disabled picture of one folder, shared by every
// widget of a kind and loaded by the first one made; freed with the other
// singletons, before the toolkit goes.
template <int kCount, const wchar_t* kFolder>
class SeriesPictures : public T_Singleton<SeriesPictures<kCount, kFolder>> {
public:
    ZelMultiBitmap series;
    std::shared_ptr<wxBitmap> disabled;

    // An index outside the loaded series gives null, which DrawPicture takes as nothing to draw,
    // so only the background appears.
    const std::shared_ptr<wxBitmap>* Get(int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= series.GetCount()) {
            return nullptr;
        }
        return &series.GetBitmap(static_cast<size_t>(index));
    }

private:
    // Lets the singleton base reach the private constructor, so no other code can make a second
    // set.
    friend class T_Singleton<SeriesPictures<kCount, kFolder>>;
    SeriesPictures()
    {
        const Path folder(kFolder);
        series.Load(folder, L"", kCount, wxBITMAP_TYPE_PNG);
        Path file(folder);
        // When Append fails the pointer stays null, and a disabled widget shows just its
        // background.
        if (file.Append(L"0-disabled.png")) {
            disabled = BitmapResourceService::Instance()->GetBitmap(file);
        }
    }
};

// A string literal cannot be a template argument, but a named array with static storage can. The
// folder is thus part of the type, which gives each kind its own singleton.
constexpr wchar_t kMeterFolder[] = L"res:bitmaps/vumeter/";
constexpr wchar_t kKnobFolder[] = L"res:bitmaps/rotary_transp/";
using MeterPictures = SeriesPictures<XevVUMeter::kBandCount, kMeterFolder>;
using KnobPictures = SeriesPictures<XevRotaryButton::kFrameCount, kKnobFolder>;

void FillBackground(wxDC& dc, const wxWindow& window, const wxSize& size)
{
    dc.SetBrush(wxBrush(window.GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
}

void DrawPicture(wxDC& dc, const std::shared_ptr<wxBitmap>* picture)
{
    if (picture != nullptr && *picture && (*picture)->IsOk()) {
        dc.DrawBitmap(**picture, 0, 0, true);
    }
}

float ClampStep(float step) noexcept
{
    return std::clamp(step, 0.0f, 255.0f);
}

} // namespace

XevVUMeter::XevVUMeter()
{
    // The result is not needed; the call makes the first widget load the pictures now and not
    // during its first paint.
    MeterPictures::Instance();
}

void XevVUMeter::SetValue(bool notify, float value)
{
    const int band = BandOf(level_);
    level_ = ClampStep(std::trunc(value * 255.0f));
    Channel::SetValue(notify, value);
    // A level that stays within its band shows the same picture.
    if (BandOf(level_) != band) {
        Refresh(false);
    }
}

bool XevVUMeter::Enable(bool enable)
{
    // Refresh only queues the repaint, so asking before the base call still draws the new look.
    // The test has to come first, as it compares with the old state.
    if (enable != IsControlEnabled()) {
        Refresh(false);
    }
    return XevBackBufferWidget::Enable(enable);
}

// Bands 0, 3 and 5 belong to the single levels 0, 127 and 255; the ranges between are split among
// the others. Whole levels 1..63 give 1, 64..126 give 2 (2 * 64 / 127 + 1) and 128..254 give 4.
int XevVUMeter::BandOf(float level) noexcept
{
    level = ClampStep(level);
    if (level <= 0.0f) {
        return 0;
    }
    if (level >= 255.0f) {
        return 5;
    }
    if (level == 127.0f) {
        return 3;
    }
    if (level < 127.0f) {
        return 2 * static_cast<int>(level) / 127 + 1;
    }
    // The factor is 1/128, so even level 254 stays below 5: 127 / 128 + 4 is about 4.99, cut to 4.
    return static_cast<int>(std::trunc(level - 127.0f) * 0.0078125f + 4.0f);
}

void XevVUMeter::DrawContent(wxBitmap& backBuffer, bool)
{
    wxMemoryDC dc(backBuffer);
    FillBackground(dc, *this, GetClientSize());
    const MeterPictures& pictures = *MeterPictures::Instance();
    DrawPicture(dc, IsControlEnabled() ? pictures.Get(BandOf(level_)) : &pictures.disabled);
    dc.SelectObject(wxNullBitmap);
}

XevRotaryButton::XevRotaryButton()
{
    KnobPictures::Instance();
}

// Moves the knob from code without a scroll event; OnEditValue sends that itself. With 0.5 the
// position becomes 127, which is frame 11.
void XevRotaryButton::SetValue(bool notify, float value)
{
    const int frame = FrameOf(position_);
    position_ = ClampStep(std::trunc(255.0f * value));
    Channel::SetValue(notify, value);
    // A step that stays within its frame shows the same picture.
    if (FrameOf(position_) != frame) {
        Refresh(false);
    }
}

void XevRotaryButton::SetToolTipText(const wchar_t* text)
{
    toolTipText_ = text != nullptr ? text : L"";
    SetToolTip(toolTipText_);
}

bool XevRotaryButton::Enable(bool enable)
{
    if (enable != IsControlEnabled()) {
        Refresh(false);
    }
    return XevBackBufferWidget::Enable(enable);
}

// The two ends and the middle have frames of their own: 0, 11 and 21. Steps 1..126 spread over
// frames 1..10 (126 * 10 / 127 + 1 = 10) and 128..254 over 12..20 (127 * 9 / 128 + 12 = 20), so
// the result always fits the 22 pictures.
int XevRotaryButton::FrameOf(float position) noexcept
{
    position = ClampStep(position);
    if (position == 0.0f) {
        return 0;
    }
    if (position == 127.0f) {
        return 11;
    }
    if (position == 255.0f) {
        return 21;
    }
    const int step = static_cast<int>(position);
    if (position < 127.0f) {
        return step * 10 / 127 + 1;
    }
    return static_cast<int>(position - 127.0f) * 9 / 128 + 12;
}

void XevRotaryButton::DrawContent(wxBitmap& backBuffer, bool)
{
    wxMemoryDC dc(backBuffer);
    FillBackground(dc, *this, GetClientSize());
    const KnobPictures& pictures = *KnobPictures::Instance();
    DrawPicture(dc, IsControlEnabled() ? pictures.Get(FrameOf(position_)) : &pictures.disabled);
    dc.SelectObject(wxNullBitmap);
}

void XevRotaryButton::OnLeftDown(wxMouseEvent& event)
{
    // With the capture the drag goes on outside the small knob. The test avoids capturing twice,
    // which the toolkit does not allow.
    if (!HasCapture()) {
        CaptureMouse();
    }
    dragging_ = true;
    lastX_ = event.GetX();
    lastY_ = event.GetY();
}

void XevRotaryButton::OnLeftUp(wxMouseEvent&)
{
    // Releasing a capture that the window does not hold is an error in the toolkit, hence the
    // check.
    if (dragging_ && HasCapture()) {
        ReleaseMouse();
    }
    dragging_ = false;
}

void XevRotaryButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so only the flag is cleared; ReleaseMouse must not be
    // called.
    dragging_ = false;
}

void XevRotaryButton::OnMotion(wxMouseEvent& event)
{
    if (!dragging_) {
        return;
    }
    const int y = event.GetY();
    // Rows grow downwards, so moving from row 100 to row 97 adds 3 steps.
    position_ = static_cast<float>(static_cast<double>(position_) + (lastY_ - y));
    lastX_ = event.GetX();
    // Updated even when the position is stopped at an end, so turning back takes effect at once
    // and the overshoot need not be dragged back first.
    lastY_ = y;
    position_ = ClampStep(position_);
    // Goes straight to the channel, as position_ is already final; the knob's own SetValue would
    // compute it again from the quotient.
    Channel::SetValue(true, position_ / 255.0f);
    SendValueChanged(*this, static_cast<int>(position_));
    Refresh(false);
}

void XevRotaryButton::OnRightUp(wxMouseEvent& event)
{
    wxMenu menu;
    menu.Append(kEditValueCommand, wxGetTranslation("Edit Value..."), wxGetTranslation("Edit Value..."));
    // Blocks until the menu closes, so the local menu outlives its use. The chosen command arrives
    // at OnEditValue through the event table.
    PopupMenu(&menu, event.GetPosition());
}

void XevRotaryButton::OnEditValue(wxCommandEvent&)
{
    EditInputValue dialog;
    // Fills the local dialog from the resource; if that fails, the value stays as it was.
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_EDITINPUTVALUE")) {
        return;
    }
    // The dialog works in channel units, not steps: position 127 is offered as about 0.498.
    dialog.Init(toolTipText_, position_ / 255.0);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    const double value = dialog.GetValue();
    SetValue(true, static_cast<float>(value));
    // The event carries the step, cut the same way as in SetValue: 0.5 is sent as 127.
    SendValueChanged(*this, static_cast<int>(255.0 * value));
}

XevSpinButton::XevSpinButton()
{
    SetBase(10);
    // Sets the channel alone. The spin control has no window yet after its default constructor, so
    // its own value cannot be touched here.
    Channel::SetValue(true, 0.0f);
}

void XevSpinButton::SetValue(bool, float value)
{
    Channel::SetValue(true, value);
    // The field is rewritten only when it shows another number, which leaves the caret and
    // selection alone when the value matches. A value of 0.5 is compared as 127.
    if (wxSpinCtrl::GetValue() != static_cast<int>(value * 255.0f)) {
        wxSpinCtrl::SetValue(static_cast<int>(Channel::GetValue() * 255.0f));
        Refresh(false);
    }
}

void XevSpinButton::SetValueKeepCaret(int value)
{
    // The spin control's text field is a child on this platform.
    wxTextCtrl* field = nullptr;
    // A failed cast stores null again, so after the loop the pointer is set only if a text field
    // was found.
    for (wxWindow* child : GetChildren()) {
        field = dynamic_cast<wxTextCtrl*>(child);
        if (field != nullptr) {
            break;
        }
    }
    // Read before the value is set, because replacing the text moves the caret.
    const long caret = field != nullptr ? field->GetInsertionPoint() : 0;
    if (field != nullptr && caret == 0) {
        field->SetInsertionPointEnd();
    }
    wxSpinCtrl::SetValue(value);
    if (field == nullptr) {
        return;
    }
    if (value != 0) {
        field->SetInsertionPoint(caret);
    } else {
        field->SelectAll();
    }
}

// Blanks and one sign may come first, and reading stops at the first character that is not a
// digit: " -12ab" gives -12, while "ab" or a lone "-" gives 0.
int64_t XevSpinButton::ParseLeadingNumber(const wxString& text) noexcept
{
    size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.length() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t number = 0;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (static_cast<int>(text[i].GetValue()) - '0');
        // Checked after each digit, so the number is at most INT_MAX before the next
        // multiplication and cannot overflow 64 bits. "9999999999" stops at its tenth digit and
        // gives INT_MAX.
        if (number > INT_MAX) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    return negative ? -number : number;
}

void XevSpinButton::OnText(wxCommandEvent& event)
{
    int64_t number = ParseLeadingNumber(event.GetString());
    // With a range of 0..255, a typed 300 is replaced by 255 in the field and the channel becomes
    // 1.
    if (number < GetMin() || number > GetMax()) {
        number = std::clamp<int64_t>(number, GetMin(), GetMax());
        wxSpinCtrl::SetValue(static_cast<int>(number));
    }
    // The divisor is 255 whatever range the field has, so the channel reaches 1 only at the number
    // 255.
    Channel::SetValue(true, static_cast<float>(number) / 255.0f);
    event.Skip();
}

void XevSpinButton::OnSpin(wxSpinEvent& event)
{
    Channel::SetValue(true, static_cast<float>(event.GetPosition()) / 255.0f);
    event.Skip();
}

// Left empty, and without Skip, so the background is not wiped before each repaint, which would
// flicker.
void XevSpinButton::OnEraseBackground(wxEraseEvent&)
{
}

namespace {

// A held arrow steps first after this long, then at the shorter period.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatPeriodMs = 60;

} // namespace

bool XevSpinSingleButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
{
    // Without an orientation flag IsVertical would have nothing to go by, so vertical is filled in
    // before the window is created.
    if ((style & (wxSP_HORIZONTAL | wxSP_VERTICAL)) == 0) {
        style |= wxSP_VERTICAL;
    }
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
                           wxDefaultValidator, name)) {
        return false;
    }
    // wxAutoBufferedPaintDC in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Directions left at the default take the best size, 15 by 22 for a vertical pair.
    SetInitialSize(size);
    return true;
}

void XevSpinSingleButton::SetValue(int value)
{
    // std::clamp needs ordered bounds. With a reversed range such as 10..5 the upper bound becomes
    // 10 too, and the value is held at 10.
    value = std::clamp(value, m_min, std::max(m_min, m_max));
    if (value != value_) {
        value_ = value;
        Refresh();
    }
}

void XevSpinSingleButton::SetRange(int minValue, int maxValue)
{
    wxSpinButtonBase::SetRange(minValue, maxValue);
    // Brings the old value into the new range. The Refresh after it is still needed, because an
    // arrow may become live or grey although the value stays the same.
    SetValue(value_);
    Refresh();
}

wxSize XevSpinSingleButton::DoGetBestSize() const
{
    return IsVertical() ? wxSize(kArrowWidth, 2 * kArrowLength) : wxSize(2 * kArrowLength, kArrowWidth);
}

// The second half takes the odd pixel, so no gap is left: a height of 23 gives the up arrow 11
// rows and the down arrow 12.
wxRect XevSpinSingleButton::ArrowRect(int direction) const
{
    const wxSize size = GetClientSize();
    if (IsVertical()) {
        const int half = size.y / 2;
        return direction > 0 ? wxRect(0, 0, size.x, half) : wxRect(0, half, size.x, size.y - half);
    }
    const int half = size.x / 2;
    return direction > 0 ? wxRect(half, 0, size.x - half, size.y) : wxRect(0, 0, half, size.y);
}

// A point that is not on the up arrow counts as the down one, so there is no result for "neither".
int XevSpinSingleButton::ArrowAt(const wxPoint& point) const
{
    return ArrowRect(1).Contains(point) ? 1 : -1;
}

bool XevSpinSingleButton::Step(int direction)
{
    int next = value_ + direction;
    // In a range of 0..255, a step up from 255 is refused without wxSP_WRAP and goes to 0 with it.
    if (next > m_max || next < m_min) {
        if (!HasFlag(wxSP_WRAP)) {
            return false;
        }
        next = direction > 0 ? m_min : m_max;
    }
    // Happens when wrapping in a range of one value; no events are sent then.
    if (next == value_) {
        return false;
    }
    wxSpinEvent step(direction > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, GetId());
    step.SetPosition(next);
    step.SetEventObject(this);
    // value_ is still the old one while these handlers run; the proposed value is in the event's
    // position. Only a handled event that was vetoed stops the step.
    if (HandleWindowEvent(step) && !step.IsAllowed()) {
        return false;
    }
    value_ = next;
    Refresh();
    wxSpinEvent moved(wxEVT_SPIN, GetId());
    moved.SetPosition(value_);
    moved.SetEventObject(this);
    HandleWindowEvent(moved);
    return true;
}

// Ends the hold for both a release and a lost capture, so it leaves the mouse capture to the
// caller. Stopping the timer prevents a late repeat step.
void XevSpinSingleButton::Release()
{
    repeat_.Stop();
    if (pressed_ != 0) {
        pressed_ = 0;
        Refresh();
    }
}

void XevSpinSingleButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    // The parent's colour fills whatever the two arrow boxes do not cover, such as the whole area
    // when it is too small for them.
    dc.SetBackground(wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour() : face));
    dc.Clear();
    for (const int direction : {1, -1}) {
        const wxRect room = ArrowRect(direction);
        dc.SetPen(wxPen(shadow));
        dc.SetBrush(wxBrush(pressed_ == direction ? shadow : face));
        dc.DrawRectangle(room);
        // An arrow that cannot step further is drawn as disabled.
        const bool live = IsEnabled() && (HasFlag(wxSP_WRAP) || (direction > 0 ? value_ < m_max : value_ > m_min));
        const wxColour ink = wxSystemSettings::GetColour(live ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT);
        dc.SetPen(wxPen(ink));
        dc.SetBrush(wxBrush(ink));
        const wxPoint centre(room.x + room.width / 2, room.y + room.height / 2);
        // For a box of 15 by 11 at the origin, the centre is (7, 5) and the reach 3, so the up
        // arrow is the triangle (7, 4), (4, 6), (10, 6). The lower limit of 1 keeps a mark in tiny
        // boxes.
        const int reach = std::max(1, std::min(room.width, room.height) / 3);
        wxPoint tip[3];
        if (IsVertical()) {
            const int lean = direction > 0 ? -1 : 1;
            tip[0] = wxPoint(centre.x, centre.y + lean * reach / 2);
            tip[1] = wxPoint(centre.x - reach, centre.y - lean * reach / 2);
            tip[2] = wxPoint(centre.x + reach, centre.y - lean * reach / 2);
        } else {
            const int lean = direction > 0 ? 1 : -1;
            tip[0] = wxPoint(centre.x + lean * reach / 2, centre.y);
            tip[1] = wxPoint(centre.x - lean * reach / 2, centre.y - reach);
            tip[2] = wxPoint(centre.x - lean * reach / 2, centre.y + reach);
        }
        dc.DrawPolygon(3, tip);
    }
}

void XevSpinSingleButton::OnEraseBackground(wxEraseEvent&)
{
}

void XevSpinSingleButton::OnLeftDown(wxMouseEvent& event)
{
    if (!IsEnabled()) {
        return;
    }
    if (AcceptsFocus()) {
        SetFocus();
    }
    // Set and repainted before the step, so the arrow is already marked as pressed when the event
    // handlers run.
    pressed_ = ArrowAt(event.GetPosition());
    if (!HasCapture()) {
        CaptureMouse();
    }
    Refresh();
    Step(pressed_);
    // Started after the first step, so time spent in its handlers does not shorten the 400 ms
    // before the repeats.
    repeat_.StartOnce(kRepeatDelayMs);
}

void XevSpinSingleButton::OnLeftUp(wxMouseEvent&)
{
    // The capture goes first and only if held; Release then stops the timer and redraws the arrow.
    if (HasCapture()) {
        ReleaseMouse();
    }
    Release();
}

void XevSpinSingleButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    Release();
}

void XevSpinSingleButton::OnRepeat(wxTimerEvent&)
{
    // Only while the arrow is held under the pointer.
    if (pressed_ == 0 || ArrowAt(ScreenToClient(wxGetMousePosition())) != pressed_) {
        // Moving off the pressed arrow pauses the stepping but keeps the timer going, so returning
        // to it resumes without another click.
        if (pressed_ != 0) {
            repeat_.StartOnce(kRepeatPeriodMs);
        }
        return;
    }
    Step(pressed_);
    // The timer fires once per start, so each step has to arm the next one. It does so even when
    // the step was refused at the end of the range.
    repeat_.StartOnce(kRepeatPeriodMs);
}

void XevSpinSingleButton::OnKeyDown(wxKeyEvent& event)
{
    // Without the style the keys are passed on, so the usual key handling still gets them.
    if (!HasFlag(wxSP_ARROW_KEYS)) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        Step(1);
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        Step(-1);
        break;
    default:
        event.Skip();
        break;
    }
}
