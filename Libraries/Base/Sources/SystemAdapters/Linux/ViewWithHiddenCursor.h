#pragma once

#include <wx/window.h>

class wxMouseEvent;

// The content of a shielding window that hides the pointer: always with a
// single screen, and with more screens while the pointer is over it. Each
// hide is undone by this view before it goes.
class ViewWithHiddenCursor final : public wxWindow {
public:
    ViewWithHiddenCursor(wxWindow* parent, const wxRect& rect, unsigned screenCount);
    ~ViewWithHiddenCursor() override;

    bool AcceptsFocus() const override { return true; }

    bool IsCursorHidden() const { return cursorhidden_; }

private:
    void OnMouseEntered(wxMouseEvent& event);
    void OnMouseExited(wxMouseEvent& event);
    void HidePointer();
    void UnhidePointer();

    bool cursorhidden_ = false;
};
