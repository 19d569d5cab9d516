#include "UI/XevPatchWindow.h"

#include <algorithm>

#include <wx/event.h>

#include "Model/SimpleModeShow.h"
#include "UI/XevSimpleModeCell.h"

// The patch window's controller bindings (latch, display offset, patch
// selector) and the idle-time application of their pending requests.

void XevPatchWindow::UnbindControls(int flags)
{
    controlBindings_.UnbindControls(flags);
}

void XevPatchWindow::UpdateControlBindings(int flags)
{
    controlBindings_.SetVisibleCount(visibleCount_);
    controlBindings_.UpdateControlBindings(flags);
}

void XevPatchWindow::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    const PatchWindowBindings::Requests requests = controlBindings_.TakeRequests();
    // Flips in the order they came; the latch may also have been set here.
    for (int32_t i = 0; i < requests.latchFlips; ++i) {
        latch = !latch;
    }
    controlBindings_.SetLatch(latch);
    if (requests.latchFlips > 0) {
        for (XevSimpleModeCell* widget : cells_) {
            widget->UpdateLatchDisplay();
        }
    }
    if (requests.scroll >= 0) {
        ScrollTo(requests.scroll, true);
        UpdatePageText(true);
    }
    if (requests.patch >= 0) {
        const int32_t index = std::clamp(requests.patch, 0, kPatchCount - 1);
        SimpleModeShow* show = SimpleModeShow::Existing();
        if (SimpleModePatch* patch = show != nullptr ? show->GetPatch(index) : nullptr) {
            ShowPatch(patch, false);
            RepaintShownCells();
            WritePatchNumber(index);
        }
    }
}
