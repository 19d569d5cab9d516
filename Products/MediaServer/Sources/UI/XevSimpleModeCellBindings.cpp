#include "UI/XevSimpleModeCell.h"

#include <wx/event.h>

// The cell's controller bindings and parameter knobs. Until they are bound
// the intensity plays from its slider only and the knobs show nothing.

void XevSimpleModeCell::UnbindControls(int)
{
}

void XevSimpleModeCell::UpdateControlBindings(int)
{
}

void XevSimpleModeCell::UpdateLatchDisplay()
{
}

void XevSimpleModeCell::UpdateKnobKinds(bool)
{
}

void XevSimpleModeCell::RefreshKnobs(bool)
{
}

void XevSimpleModeCell::OnKnob(wxScrollEvent&)
{
}

void XevSimpleModeCell::OnKnobButton(wxCommandEvent&)
{
}
