#pragma once

#include <memory>

#include <wx/object.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

class wxActivateEvent;
class wxFrame;
class wxWindowDisabler;

// A static text that can hold the keyboard focus, so that the keys pressed
// while a banner is up reach the program's key routing.
class XevFocusableStaticText : public wxStaticText {
public:
    using wxStaticText::wxStaticText;

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
};

// A small frame that asks for an input while a page learns it, holding the
// rest of the program off. When it loses its activation it tells the page
// (EVT_SNIFFING_CANCELLED). Gone, it gives the focus back.
class XevBanner : public wxObject {
public:
    XevBanner(const wxString& message, wxWindow* page);
    ~XevBanner() override;
    XevBanner(const XevBanner&) = delete;
    XevBanner& operator=(const XevBanner&) = delete;

    wxFrame* GetFrame() const noexcept { return frame_; }

private:
    void OnActivate(wxActivateEvent& event);

    wxWindow* page_;
    // A child of the page: the toolkit deletes it.
    wxFrame* frame_ = nullptr;
    std::unique_ptr<wxWindowDisabler> disabler_;
    wxWeakRef<wxWindow> focus_;
};
