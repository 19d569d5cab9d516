#include "SystemAdapters/Linux/ViewWithHiddenCursor.h"

#include <wx/cursor.h>
#include <wx/event.h>

ViewWithHiddenCursor::ViewWithHiddenCursor(wxWindow* parent, const wxRect& rect, unsigned screenCount)
    : wxWindow(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE)
{
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_ENTER_WINDOW, &ViewWithHiddenCursor::OnMouseEntered, this);
    Bind(wxEVT_LEAVE_WINDOW, &ViewWithHiddenCursor::OnMouseExited, this);
    if (screenCount == 1) {
        HidePointer();
    }
}

ViewWithHiddenCursor::~ViewWithHiddenCursor()
{
    UnhidePointer();
}

void ViewWithHiddenCursor::OnMouseEntered(wxMouseEvent& event)
{
    HidePointer();
    event.Skip();
}

void ViewWithHiddenCursor::OnMouseExited(wxMouseEvent& event)
{
    UnhidePointer();
    event.Skip();
}

// X shows a window's cursor only while the pointer is over that window, so a
// blank cursor here hides the pointer exactly over the view.
void ViewWithHiddenCursor::HidePointer()
{
    if (!cursorhidden_) {
        SetCursor(wxCursor(wxCURSOR_BLANK));
        cursorhidden_ = true;
    }
}

void ViewWithHiddenCursor::UnhidePointer()
{
    if (cursorhidden_) {
        SetCursor(wxNullCursor);
        cursorhidden_ = false;
    }
}
