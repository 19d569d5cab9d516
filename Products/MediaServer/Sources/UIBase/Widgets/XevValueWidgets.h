#pragma once

#include <cstdint>
#include <string>

#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

#include "Services/Controllers/Channel.h"
#include "UIBase/Widgets/XevBackBufferWidget.h"

class wxCommandEvent;
class wxSpinEvent;

// A level meter of six band pictures ("res:bitmaps/vumeter/1.png" ... "6.png",
// band 0 to 5) and a disabled picture, set as a channel 0..1. Display only.
class XevVUMeter : public XevBackBufferWidget, public Channel {
public:
    static constexpr int kBandCount = 6;

    XevVUMeter();
    ~XevVUMeter() override = default;

    void SetValue(bool notify, float value) override;
    bool Enable(bool enable = true) override;
    bool IsControlEnabled() const { return IsEnabled(); }
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;
    bool AcceptsFocus() const override { return false; }

    float GetLevel() const noexcept { return level_; }
    // The band picture of a level 0..255.
    static int BandOf(float level) noexcept;

    using wxPanel::GetId;
    using wxPanel::SetId;

private:
    float level_ = 0.0f;

    wxDECLARE_DYNAMIC_CLASS(XevVUMeter);
};

// A knob of 256 steps drawn from 22 frame pictures
// ("res:bitmaps/rotary_transp/1.png" ... "22.png") and a disabled picture.
// A vertical drag turns it a step a pixel (up raises it); its context menu
// opens a dialog for an exact value. Its value is its channel's.
class XevRotaryButton : public XevBackBufferWidget, public Channel {
public:
    static constexpr int kFrameCount = 22;
    static constexpr int kEditValueCommand = 2511;

    XevRotaryButton();
    ~XevRotaryButton() override = default;

    void SetValue(bool notify, float value) override;
    // Also the value dialog's label; null is the empty text.
    void SetToolTipText(const wchar_t* text);
    bool Enable(bool enable = true) override;
    bool IsControlEnabled() const { return IsEnabled(); }
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;
    bool AcceptsFocus() const override { return false; }

    float GetPosition() const noexcept { return position_; }
    bool IsDragging() const noexcept { return dragging_; }
    // The frame picture of a step 0..255.
    static int FrameOf(float position) noexcept;

    using wxPanel::GetId;
    using wxPanel::SetId;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEditValue(wxCommandEvent& event);

    float position_ = 0.0f;
    bool dragging_ = false;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
    std::wstring toolTipText_;

    wxDECLARE_DYNAMIC_CLASS(XevRotaryButton);
    wxDECLARE_EVENT_TABLE();
};

// The toolkit's number field with arrows, 0..255, as a channel 0..1.
class XevSpinButton : public wxSpinCtrl, public Channel {
public:
    XevSpinButton();
    ~XevSpinButton() override = default;

    // Always notifies the channel; the field follows without an event.
    void SetValue(bool notify, float value) override;
    using wxSpinCtrl::SetValue;
    // Sets the field without an event, keeping the text caret where it was
    // (0 selects the whole text).
    void SetValueKeepCaret(int value);
    // A typed text: its leading decimal number (0 without one), clamped to
    // the range, and the channel set from it.
    void OnText(wxCommandEvent& event);

    // The leading decimal number of a text; more digits than 32 bits hold
    // give the largest (or smallest) 32-bit number.
    static int64_t ParseLeadingNumber(const wxString& text) noexcept;

    using wxSpinCtrl::GetId;
    using wxSpinCtrl::SetId;
    using wxSpinCtrl::GetName;
    using wxSpinCtrl::SetName;

private:
    void OnSpin(wxSpinEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    wxDECLARE_DYNAMIC_CLASS(XevSpinButton);
    wxDECLARE_EVENT_TABLE();
};

// A bare pair of spin arrows drawn by the widget itself: the toolkit here
// draws its spin button as two wide buttons side by side, which would take
// the room of the field beside it. Vertical (the default): the up arrow over
// the down arrow; horizontal: down on the left, up on the right. A click on
// an arrow, a held arrow, and with wxSP_ARROW_KEYS the up/right and
// down/left keys step the value by one within its range (or round it with
// wxSP_WRAP), sending wxEVT_SPIN_UP or wxEVT_SPIN_DOWN with the new position
// (a veto keeps the old value), then wxEVT_SPIN.
class XevSpinSingleButton : public wxSpinButtonBase {
public:
    // Each arrow's room across and along the pair.
    static constexpr int kArrowWidth = 15;
    static constexpr int kArrowLength = 11;

    XevSpinSingleButton() = default;
    ~XevSpinSingleButton() override = default;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxSP_VERTICAL | wxSP_ARROW_KEYS,
                const wxString& name = "wxSpinButton");

    int GetValue() const override { return value_; }
    void SetValue(int value) override;
    void SetRange(int minValue, int maxValue) override;
    bool AcceptsFocus() const override { return HasFlag(wxSP_ARROW_KEYS) && wxSpinButtonBase::AcceptsFocus(); }

    // The arrow pressed now: +1 up, -1 down, 0 none.
    int GetPressed() const noexcept { return pressed_; }

protected:
    wxSize DoGetBestSize() const override;

private:
    // The arrow under a point of the client area: +1 up, -1 down.
    int ArrowAt(const wxPoint& point) const;
    wxRect ArrowRect(int direction) const;
    // One step in a direction, with its events; false when the value stays.
    bool Step(int direction);
    void Release();

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnRepeat(wxTimerEvent& event);

    int value_ = 0;
    int pressed_ = 0;
    wxTimer repeat_{this};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(XevSpinSingleButton);
    wxDECLARE_EVENT_TABLE();
};
