#include "UIBase/Widgets/XevValueWidgets.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include <wx/dcmemory.h>
#include <wx/menu.h>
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
wxIMPLEMENT_DYNAMIC_CLASS(XevSpinSingleButton, wxSpinButton);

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

wxBEGIN_EVENT_TABLE(XevSpinSingleButton, wxSpinButton)
    EVT_ERASE_BACKGROUND(XevSpinSingleButton::OnEraseBackground)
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

    const std::shared_ptr<wxBitmap>* Get(int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= series.GetCount()) {
            return nullptr;
        }
        return &series.GetBitmap(static_cast<size_t>(index));
    }

private:
    friend class T_Singleton<SeriesPictures<kCount, kFolder>>;
    SeriesPictures()
    {
        const Path folder(kFolder);
        series.Load(folder, L"", kCount, wxBITMAP_TYPE_PNG);
        Path file(folder);
        if (file.Append(L"0-disabled.png")) {
            disabled = BitmapResourceService::Instance()->GetBitmap(file);
        }
    }
};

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
    if (enable != IsControlEnabled()) {
        Refresh(false);
    }
    return XevBackBufferWidget::Enable(enable);
}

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
    if (!HasCapture()) {
        CaptureMouse();
    }
    dragging_ = true;
    lastX_ = event.GetX();
    lastY_ = event.GetY();
}

void XevRotaryButton::OnLeftUp(wxMouseEvent&)
{
    if (dragging_ && HasCapture()) {
        ReleaseMouse();
    }
    dragging_ = false;
}

void XevRotaryButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    dragging_ = false;
}

void XevRotaryButton::OnMotion(wxMouseEvent& event)
{
    if (!dragging_) {
        return;
    }
    const int y = event.GetY();
    position_ = static_cast<float>(static_cast<double>(position_) + (lastY_ - y));
    lastX_ = event.GetX();
    lastY_ = y;
    position_ = ClampStep(position_);
    Channel::SetValue(true, position_ / 255.0f);
    SendValueChanged(*this, static_cast<int>(position_));
    Refresh(false);
}

void XevRotaryButton::OnRightUp(wxMouseEvent& event)
{
    wxMenu menu;
    menu.Append(kEditValueCommand, wxGetTranslation("Edit Value..."), wxGetTranslation("Edit Value..."));
    PopupMenu(&menu, event.GetPosition());
}

void XevRotaryButton::OnEditValue(wxCommandEvent&)
{
    EditInputValue dialog;
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_EDITINPUTVALUE")) {
        return;
    }
    dialog.Init(toolTipText_, position_ / 255.0);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    const double value = dialog.GetValue();
    SetValue(true, static_cast<float>(value));
    SendValueChanged(*this, static_cast<int>(255.0 * value));
}

XevSpinButton::XevSpinButton()
{
    SetBase(10);
    Channel::SetValue(true, 0.0f);
}

void XevSpinButton::SetValue(bool, float value)
{
    Channel::SetValue(true, value);
    if (wxSpinCtrl::GetValue() != static_cast<int>(value * 255.0f)) {
        wxSpinCtrl::SetValue(static_cast<int>(Channel::GetValue() * 255.0f));
        Refresh(false);
    }
}

void XevSpinButton::SetValueKeepCaret(int value)
{
    // The spin control's text field is a child on this platform.
    wxTextCtrl* field = nullptr;
    for (wxWindow* child : GetChildren()) {
        field = dynamic_cast<wxTextCtrl*>(child);
        if (field != nullptr) {
            break;
        }
    }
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
        if (number > INT_MAX) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    return negative ? -number : number;
}

void XevSpinButton::OnText(wxCommandEvent& event)
{
    int64_t number = ParseLeadingNumber(event.GetString());
    if (number < GetMin() || number > GetMax()) {
        number = std::clamp<int64_t>(number, GetMin(), GetMax());
        wxSpinCtrl::SetValue(static_cast<int>(number));
    }
    Channel::SetValue(true, static_cast<float>(number) / 255.0f);
    event.Skip();
}

void XevSpinButton::OnSpin(wxSpinEvent& event)
{
    Channel::SetValue(true, static_cast<float>(event.GetPosition()) / 255.0f);
    event.Skip();
}

void XevSpinButton::OnEraseBackground(wxEraseEvent&)
{
}

void XevSpinSingleButton::OnEraseBackground(wxEraseEvent&)
{
}
