#include "SystemAdapters/Linux/LinuxShieldWindow.h"

#include "SystemAdapters/Linux/ViewWithHiddenCursor.h"

LinuxShieldWindow::LinuxShieldWindow(const wxRect& rect, bool hidePointer, unsigned screenCount)
{
    // Top-level windows belong to the toolkit's list until Destroy.
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxEmptyString, rect.GetPosition(), rect.GetSize(),
                              wxBORDER_NONE | wxSTAY_ON_TOP);
    frame_ = frame;
    frame->SetBackgroundColour(*wxBLACK);
    wxWindow* view = frame;
    if (hidePointer) {
        // The frame's only child fills its client area.
        view = new ViewWithHiddenCursor(frame, wxRect(wxPoint(0, 0), rect.GetSize()), screenCount);
    }
    view_ = view;
    // Shown above the others without taking the keyboard: the program's own
    // window keeps it, so its keys (leaving the full screen among them) work
    // on while the output covers it.
    frame->ShowWithoutActivating();
}

LinuxShieldWindow::~LinuxShieldWindow()
{
    if (wxFrame* frame = frame_.get()) {
        // Destroy may defer the deletion to idle time; the window must leave
        // the screen now.
        frame->Hide();
        frame->Destroy();
    }
}
