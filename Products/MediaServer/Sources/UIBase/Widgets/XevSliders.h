#pragma once

#include <memory>

#include <wx/bitmap.h>

#include "Services/Controllers/Channel.h"
#include "UIBase/Widgets/XevBackBufferWidget.h"
#include "UIBase/Widgets/XevValueEvent.h"

// Vertical picture sliders, value 1 at the top and 0 at the bottom. A press
// on the thumb grabs it where it was pressed; a press elsewhere jumps to the
// mouse. Every motion of a drag reports the value under the mouse to the
// owner (position = value x 100); values set from code report nothing. A
// slider without its pictures or without travel ignores presses, and a lost
// mouse capture ends the drag. They take no keyboard focus.

// A track and a thumb picture. It only shows its value: a drag reports the
// value under the mouse, and the thumb moves when the owner sets it back.
class XevSimpleSlider : public XevBackBufferWidget {
public:
    XevSimpleSlider() = default;
    ~XevSimpleSlider() override = default;

    // Pictures from "bitmap:sliders"; no repaint.
    void SetBitmaps(const wchar_t* track, const wchar_t* thumb);
    // Changes of 0.003 or less are ignored.
    void SetValue(float value);
    float GetValue() const noexcept { return value_; }
    bool IsDragging() const noexcept { return drag_.IsDragging(); }
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;
    bool AcceptsFocus() const override { return false; }

private:
    bool HasPictures() const;
    float TrackTop() const;
    void SetFromMouse(int y);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    std::shared_ptr<wxBitmap> track_;
    std::shared_ptr<wxBitmap> thumb_;
    float value_ = 0.0f;
    ValueDrag drag_;

    wxDECLARE_DYNAMIC_CLASS(XevSimpleSlider);
    wxDECLARE_EVENT_TABLE();
};

// A track built from a top cap, repeated body tiles and a bottom cap, with a
// caret. Its value is its channel's: a binding, a controller or a panel
// writes it through the channel, and a drag stores it with notification.
class XevSlider : public XevBackBufferWidget, public Channel {
public:
    XevSlider() = default;
    ~XevSlider() override = default;

    // Pictures from "bitmap:sliders"; a null active caret keeps the one
    // loaded before. No repaint, the cached background stays.
    void SetBitmaps(const wchar_t* body, const wchar_t* top, const wchar_t* bottom, const wchar_t* caret,
                    const wchar_t* activeCaret = nullptr);
    // Changes of 0.003 or less are ignored; others always notify.
    void SetValue(bool notify, float value) override;
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;
    bool AcceptsFocus() const override { return false; }

    // The travel's ends (pixel rows of values 1 and 0) of the last background.
    int GetTrackTop() const noexcept { return trackTop_; }
    int GetTrackBottom() const noexcept { return trackBottom_; }
    bool IsDragging() const noexcept { return drag_.IsDragging(); }
    // The caret's top row for the value on the current travel.
    int CaretTop() const;

    // The window identifier (the channel has its own).
    using wxPanel::GetId;
    using wxPanel::SetId;

private:
    bool HasPictures() const;
    // Builds the cached background when it is missing or of another size.
    void PrepareBackground();
    void SetFromMouse(int y);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSize(wxSizeEvent& event);

    int trackTop_ = 0;
    int trackBottom_ = 0;
    std::unique_ptr<wxBitmap> background_;
    std::shared_ptr<wxBitmap> body_;
    std::shared_ptr<wxBitmap> topCap_;
    std::shared_ptr<wxBitmap> bottomCap_;
    std::shared_ptr<wxBitmap> caret_;
    std::shared_ptr<wxBitmap> activeCaret_;
    ValueDrag drag_;

    wxDECLARE_DYNAMIC_CLASS(XevSlider);
    wxDECLARE_EVENT_TABLE();
};
