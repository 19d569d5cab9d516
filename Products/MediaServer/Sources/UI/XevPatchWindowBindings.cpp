#include "UI/XevPatchWindow.h"

#include <wx/event.h>

// The patch window's controller bindings (latch, display offset, patch
// selector) and the idle-time application of their pending requests.

void XevPatchWindow::UnbindControls(int)
{
}

void XevPatchWindow::UpdateControlBindings(int)
{
}

void XevPatchWindow::OnIdle(wxIdleEvent& event)
{
    event.Skip();
}
