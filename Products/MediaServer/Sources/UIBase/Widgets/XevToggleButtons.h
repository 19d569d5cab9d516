#pragma once

#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "Services/Controllers/Channel.h"
#include "System/Path.h"
#include "UIBase/Widgets/XevBackBufferWidget.h"

// The on/off button of the panels and dialogs, and at the same time a control
// channel, so a controller or a mapping can drive it and a click marks the
// channel changed.
//
// Toggle mode: a press sends wxEVT_TOGGLEBUTTON. Push mode: a press sends
// wxEVT_BUTTON 1 and a release wxEVT_BUTTON 0 (extra long 1 with Alt held);
// a double click leaves the button on. With toggle on click a press flips the
// state first; without it only the owner sets the state. Setting the state
// from code never sends an event.
//
// The channel answers the button's state as its value (1 on, 0 off), so its
// observers read what the button shows.
class XevAbstractToggleButton : public XevBackBufferWidget, public Channel {
public:
    XevAbstractToggleButton() = default;
    ~XevAbstractToggleButton() override = default;

    // Raises the channel's changed flag when the state changes.
    void SetState(bool on);
    bool GetState() const noexcept { return state_; }
    // The channel entry point: on exactly when the value is above 0.5.
    void SetValue(bool notify, float value) override;
    float GetValue() const noexcept override { return state_ ? 1.0f : 0.0f; }
    virtual void SetClickable(bool clickable) { clickable_ = clickable; }
    void SetMode(bool push) noexcept { pushMode_ = push; }
    void SetToggleOnClick(bool toggle) noexcept { toggleOnClick_ = toggle; }

    bool AcceptsFocus() const override { return true; }

    // The window identifier (the channel has its own).
    using wxPanel::GetId;
    using wxPanel::SetId;

protected:
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    // The face of the button's images: the disabled image while disabled,
    // else the on or off image (with or without their masks).
    void DrawImages(wxDC& dc, const std::shared_ptr<wxBitmap>& on, const std::shared_ptr<wxBitmap>& off,
                    const std::shared_ptr<wxBitmap>& disabled, bool useMask);
    // Loads "<name>-on", "<name>-off" (or "<name>" for both) and
    // "<name>-disabled" with the extension from the folder.
    static void LoadImages(const Path& folder, const std::wstring& name, const wchar_t* extension,
                           std::shared_ptr<wxBitmap>& on, std::shared_ptr<wxBitmap>& off,
                           std::shared_ptr<wxBitmap>& disabled);

private:
    void SendCommand(wxEventType type, int value, long extra);

    bool pushMode_ = false;
    bool state_ = false;
    bool clickable_ = true;
    bool toggleOnClick_ = true;

    wxDECLARE_EVENT_TABLE();
};

// A two-colour gradient with an image on top.
class XevGradientToggleButton : public XevAbstractToggleButton {
public:
    XevGradientToggleButton() = default;
    ~XevGradientToggleButton() override = default;

    void LoadBitmaps(const Path& folder, const std::wstring& name, const wxColour& top, const wxColour& bottom);
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

private:
    std::shared_ptr<wxBitmap> onImage_;
    std::shared_ptr<wxBitmap> offImage_;
    std::shared_ptr<wxBitmap> disabledImage_;
    wxColour top_;
    wxColour bottom_;

    wxDECLARE_DYNAMIC_CLASS(XevGradientToggleButton);
};

// An on, off or disabled image from PNG or JPEG files.
class XevToggleButton : public XevAbstractToggleButton {
public:
    XevToggleButton() = default;
    ~XevToggleButton() override = default;

    void LoadBitmaps(const Path& folder, const std::wstring& name, bool png);
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

private:
    std::shared_ptr<wxBitmap> onImage_;
    std::shared_ptr<wxBitmap> offImage_;
    std::shared_ptr<wxBitmap> disabledImage_;
    bool png_ = false;

    wxDECLARE_DYNAMIC_CLASS(XevToggleButton);
};

// An image button that installs its tooltip text when the mouse enters.
class XevTCToggleButton : public XevToggleButton {
public:
    XevTCToggleButton() = default;
    ~XevTCToggleButton() override = default;

    void SetToolTipText(const std::wstring& text) { toolTipText_ = text; }

private:
    void OnMouseEnter(wxMouseEvent& event);

    std::wstring toolTipText_;

    wxDECLARE_DYNAMIC_CLASS(XevTCToggleButton);
    wxDECLARE_EVENT_TABLE();
};

// A two-colour gradient with the button's label centred on it.
class XevTextToggleButton : public XevAbstractToggleButton {
public:
    XevTextToggleButton() = default;
    ~XevTextToggleButton() override = default;

    void SetColours(const wxColour& top, const wxColour& bottom, const wxColour& onText, const wxColour& offText);
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

protected:
    // What the label needs in the font it is drawn in.
    wxSize DoGetBestSize() const override;

private:
    wxFont LabelFont() const;

    wxColour top_;
    wxColour bottom_;
    wxColour onText_;
    wxColour offText_;

    wxDECLARE_DYNAMIC_CLASS(XevTextToggleButton);
};
