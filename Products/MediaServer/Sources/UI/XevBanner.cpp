/*
 * Shows a small frame with a message in the middle of the screen while a page waits for an input.
 * The constructor remembers the focused window, shows the frame and then disables the other
 * top-level windows; the destructor undoes this. If the frame is deactivated meanwhile, the page
 * is sent a cancel event.
 */
#include "UI/XevBanner.h"

#include <algorithm>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "UI/XevSimpleModeShowSettingsMappingPage.h"

XevBanner::XevBanner(const wxString& message, wxWindow* page)
    : page_(page)
    , focus_(wxWindow::FindFocus())
{
    // Owned by the page, its parent.
    frame_ = new wxFrame(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                         wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW, "frame");
    frame_->Bind(wxEVT_ACTIVATE, &XevBanner::OnActivate, this);
    auto* panel = new wxPanel(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL); // the panel owns it
    sizer->AddStretchSpacer(1);
    auto* text = new XevFocusableStaticText(panel, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0,
                                            "staticText");
    sizer->Add(text, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    sizer->AddStretchSpacer(1);
    panel->SetSizer(sizer);
    const wxSize best = panel->GetBestSize();
    frame_->SetClientSize(wxSize(std::max(best.GetWidth(), 400), std::max(best.GetHeight(), 80)));
    frame_->Layout();
    frame_->Centre(wxBOTH);
    frame_->Show();
    text->SetFocus();
    disabler_ = std::make_unique<wxWindowDisabler>(frame_);
}

// The activation handler goes first, as hiding the frame deactivates it and would otherwise report
// a cancel. The other windows are enabled again before one of them gets the focus.
XevBanner::~XevBanner()
{
    frame_->Unbind(wxEVT_ACTIVATE, &XevBanner::OnActivate, this);
    frame_->Hide();
    frame_->Close(false);
    disabler_.reset();
    if (focus_) {
        focus_->SetFocus();
    }
}

void XevBanner::OnActivate(wxActivateEvent& event)
{
    if (!event.GetActive()) {
        // Queued, so the page acts only after this handler has returned.
        wxQueueEvent(page_, new wxCommandEvent(EVT_SNIFFING_CANCELLED));
    }
    event.Skip();
}
