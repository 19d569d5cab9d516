/*
 * Lays out the layer-preview grid, passes it to the displayer and turns mouse input into
 * operations on layers. Relayout is the centre: size changes, settings and the ready event reach
 * it, and it builds a fresh arrangement, updates the scroller and hands the result on. Mouse
 * releases and double clicks go through LayerAt, which reads that same arrangement, so hits match
 * the grid last laid out. The scroller works the other way round, turning its bar position into a
 * page number for SetPage.
 */
#include "UI/XevFastLayerPreviewsPanel.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "Engine/GPU/DisplayerService.h"
#include "Model/Project.h"
#include "UI/XevApplication.h"
#include "UI/XevFrame.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevFastLayerPreviewsPanel, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevFastLayerPreviewsPanelScroller, wxPanel);

namespace {

// Folds three cases into one null: no service, no displayer, or a displayer not yet initialised.
FastPreviewDisplayer* ReadyDisplayer()
{
    DisplayerService* displays = DisplayerService::Get();
    FastPreviewDisplayer* previews = displays != nullptr ? displays->GetFastPreviewDisplayer() : nullptr;
    return previews != nullptr && previews->IsInitialised() ? previews : nullptr;
}

bool IsBrisaEdition()
{
    const XevApplication* application = XevApplication::GetInstance();
    return application != nullptr && application->GetApplicationMode() == 1;
}

} // namespace

XevFastLayerPreviewsPanel::XevFastLayerPreviewsPanel()
{
    // The default wxPanel constructor makes no native window, so the handlers are in place before
    // Create runs.
    Bind(wxEVT_PAINT, &XevFastLayerPreviewsPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &XevFastLayerPreviewsPanel::OnSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &XevFastLayerPreviewsPanel::OnEraseBackground, this);
    Bind(EVT_FAST_PREVIEW_READY, &XevFastLayerPreviewsPanel::OnPreviewReady, this);
    Bind(wxEVT_LEFT_DOWN, &XevFastLayerPreviewsPanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &XevFastLayerPreviewsPanel::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &XevFastLayerPreviewsPanel::OnLeftDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &XevFastLayerPreviewsPanel::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &XevFastLayerPreviewsPanel::OnRightUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &XevFastLayerPreviewsPanel::OnLeaveWindow, this);
}

wxString XevFastLayerPreviewsPanel::GetTextOpacityLabel(int index)
{
    static const wchar_t* const kLabels[] = {L"0 %", L"25 %", L"50 %", L"75 %", L"100 %"};
    if (index < 0 || index >= 5) {
        return wxString();
    }
    return kLabels[index];
}

void XevFastLayerPreviewsPanel::SetDisplaySettings(int32_t textOpacity, bool bold, bool outline, bool playCursor,
                                                   bool playbackTiming, bool overlayTiming,
                                                   int32_t preferredArrangement)
{
    // The fields are set directly, not through Change, so seven values cost one layout instead of
    // up to seven. That layout runs even when nothing differs.
    textOpacity_ = textOpacity;
    textBold_ = bold;
    textOutline_ = outline;
    showPlayCursor_ = playCursor;
    showPlaybackTiming_ = playbackTiming;
    overlayPlaybackTiming_ = overlayTiming;
    preferredArrangement_ = preferredArrangement;
    RelayoutNow();
}

void XevFastLayerPreviewsPanel::SetTextOpacity(int32_t index)
{
    Change(textOpacity_, index);
}

void XevFastLayerPreviewsPanel::SetTextBold(bool on)
{
    Change(textBold_, on);
}

void XevFastLayerPreviewsPanel::SetTextOutline(bool on)
{
    Change(textOutline_, on);
}

void XevFastLayerPreviewsPanel::SetShowPlayCursor(bool on)
{
    Change(showPlayCursor_, on);
}

void XevFastLayerPreviewsPanel::SetShowPlaybackTiming(bool on)
{
    Change(showPlaybackTiming_, on);
}

void XevFastLayerPreviewsPanel::SetOverlayPlaybackTiming(bool on)
{
    Change(overlayPlaybackTiming_, on);
}

void XevFastLayerPreviewsPanel::SetPreferredArrangement(int32_t index)
{
    Change(preferredArrangement_, index);
}

void XevFastLayerPreviewsPanel::SelectCell(int64_t cell)
{
    // The mark lasts until the next Relayout, which replaces the arrangement and asks the owner
    // for the selection again, except in application mode 1 or without an owner.
    arrangement_.SetSelectedCell(cell);
    if (FastPreviewDisplayer* previews = ReadyDisplayer()) {
        previews->SetArrangement(arrangement_);
    }
}

void XevFastLayerPreviewsPanel::SetPage(int32_t page)
{
    if (page_ != page) {
        page_ = page;
        // The null scroller matters: passing scroller_ would put page_ back to 0 and undo the
        // change just made.
        Relayout(GetClientSize(), nullptr);
    }
}

void XevFastLayerPreviewsPanel::Relayout(const wxSize& size, XevFastLayerPreviewsPanelScroller* scroller)
{
    FastPreviewDisplayer* previews = ReadyDisplayer();
    if (previews == nullptr) {
        return;
    }
    const Project* project = Project::Existing();
    // Clamped before the cast, since a negative count would wrap to a huge unsigned number.
    const uint64_t layers = project != nullptr ? static_cast<uint64_t>(std::max(project->GetLayerCount(), 0)) : 0;
    const bool brisa = IsBrisaEdition();
    PreviewArrangement arrangement;
    // The opacity index becomes a fraction in quarters: 3 gives 0.75.
    arrangement.Setup(size.GetWidth(), size.GetHeight(), layers, textBold_, textOutline_, brisa,
                      static_cast<float>(textOpacity_) * 0.25F, showPlayCursor_, showPlaybackTiming_,
                      overlayPlaybackTiming_, preferredArrangement_);
    arrangement.Arrange();
    arrangement_ = arrangement;
    if (!brisa && owner_ != nullptr) {
        arrangement_.SetSelectedCell(owner_->GetSelectedPreviewIndex());
    }
    const uint64_t cellsPerPage = arrangement_.rows * arrangement_.columns;
    // Guards the division below. arrangement_ is already replaced by now, so LayerAt sees the
    // empty grid too and reports no layer.
    if (cellsPerPage == 0) {
        return;
    }
    if (scroller != nullptr) {
        // Rounded up, so the layers of a last, partly filled page stay reachable.
        const auto pages = static_cast<int>((layers + cellsPerPage - 1) / cellsPerPage);
        // One scroll unit stands for one page. With 25 layers and 12 cells a page the count is (25
        // + 11) / 12 = 3. The unit height is kept at 1 or more because wxWidgets takes 0 as no
        // scrolling in that direction.
        scroller->SetScrollbars(0, std::max(size.GetHeight(), 1), 0, pages, 0, 0, true);
        // SetScrollbars has just put the bar at position 0, and the page has to agree with it.
        page_ = 0;
    }
    arrangement_.page = static_cast<uint64_t>(std::max(page_, 0));
    previews->SetArrangement(arrangement_);
    // No background erase, which would flicker over the rendered previews.
    Refresh(false);
}

void XevFastLayerPreviewsPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Once the displayer is ready nothing is painted here, as the picture is the displayer's; the
    // DC above is still needed to complete the paint event.
    if (ReadyDisplayer() == nullptr) {
        dc.SetBackground(wxBrush(XevApplication::GetBackgroundColour()));
        dc.Clear();
    }
}

void XevFastLayerPreviewsPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
    Relayout(event.GetSize(), scroller_);
}

void XevFastLayerPreviewsPanel::OnEraseBackground(wxEraseEvent&)
{
}

void XevFastLayerPreviewsPanel::OnPreviewReady(wxCommandEvent&)
{
    RelayoutNow();
}

int64_t XevFastLayerPreviewsPanel::LayerAt(const wxMouseEvent& event) const
{
    const auto cellsPerPage = static_cast<int64_t>(arrangement_.rows * arrangement_.columns);
    const int64_t cell = arrangement_.HitTest({event.GetX(), event.GetY()});
    // A cell number beyond the page would otherwise be counted as a layer of the next page.
    if (cell < 0 || cell >= cellsPerPage) {
        return -1;
    }
    // On page 2 with 12 cells a page, cell 0 is layer 24 and cell 1 is layer 25; with 25 layers
    // the latter does not exist and gives -1.
    const int64_t layer = cell + cellsPerPage * static_cast<int64_t>(arrangement_.page);
    // A cell past the last layer shows no layer: no frame operation for it.
    return layer < static_cast<int64_t>(arrangement_.layerCount) ? layer : -1;
}

void XevFastLayerPreviewsPanel::Report(const wxMouseEvent& event, void (XevFrame::*operation)(int, const wxPoint&))
{
    // The position is converted to screen coordinates because the owner is another window with its
    // own origin.
    if (const int64_t layer = LayerAt(event); owner_ != nullptr && layer >= 0) {
        (owner_->*operation)(static_cast<int>(layer), ClientToScreen(event.GetPosition()));
    }
}

void XevFastLayerPreviewsPanel::OnLeftDown(wxMouseEvent& event)
{
    // Skipping lets the toolkit's default handling of the press continue, which includes taking
    // the keyboard focus.
    event.Skip();
    leftPressed_ = true;
}

void XevFastLayerPreviewsPanel::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    // A release counts as a click only when the press also happened here and the pointer has not
    // left since.
    if (!leftPressed_) {
        return;
    }
    leftPressed_ = false;
    Report(event, &XevFrame::OnPreviewClicked);
}

void XevFastLayerPreviewsPanel::OnLeftDoubleClick(wxMouseEvent& event)
{
    event.Skip();
    // wxWidgets sends the second press as this event instead of a left-down, so leftPressed_ stays
    // false and the release that follows reports no second click.
    Report(event, &XevFrame::OnPreviewDoubleClicked);
}

void XevFastLayerPreviewsPanel::OnRightDown(wxMouseEvent& event)
{
    event.Skip();
    rightPressed_ = true;
}

void XevFastLayerPreviewsPanel::OnRightUp(wxMouseEvent& event)
{
    event.Skip();
    if (!rightPressed_) {
        return;
    }
    rightPressed_ = false;
    Report(event, &XevFrame::OnPreviewContextMenu);
}

void XevFastLayerPreviewsPanel::OnLeaveWindow(wxMouseEvent& event)
{
    event.Skip();
    // Forgets both presses, so dragging out, returning and releasing does nothing.
    leftPressed_ = false;
    rightPressed_ = false;
}

XevFastLayerPreviewsPanelScroller::XevFastLayerPreviewsPanelScroller()
{
    Bind(wxEVT_PAINT, &XevFastLayerPreviewsPanelScroller::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &XevFastLayerPreviewsPanelScroller::OnEraseBackground, this);
    for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                                   wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                                   wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
        Bind(type, &XevFastLayerPreviewsPanelScroller::OnScroll, this);
    }
}

void XevFastLayerPreviewsPanelScroller::SetPanel(XevFastLayerPreviewsPanel* panel)
{
    // The panel must not be null, and this is meant to be called once: each call binds another key
    // handler and creates another sizer.
    panel_ = panel;
    SetTargetWindow(panel);
    // The bar stays, so showing or hiding it never changes the grid's size.
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_ALWAYS);
    // The panel takes the keyboard focus; its paging keys scroll here.
    panel->Bind(wxEVT_CHAR, [this](wxKeyEvent& event) { HandleOnChar(event); });
    auto* sizer = new wxBoxSizer(wxVERTICAL); // the window owns its sizer
    sizer->Add(panel, 1, wxEXPAND);
    SetSizer(sizer);
}

void XevFastLayerPreviewsPanelScroller::OnPaint(wxPaintEvent&)
{
    // Draws nothing, but constructing the DC completes the paint event.
    wxPaintDC dc(this);
}

void XevFastLayerPreviewsPanelScroller::OnEraseBackground(wxEraseEvent&)
{
}

void XevFastLayerPreviewsPanelScroller::OnScroll(wxScrollWinEvent& event)
{
    const int position = GetScrollPos(wxVERTICAL);
    const int last = std::max(GetScrollRange(wxVERTICAL) - 1, 0);
    const wxEventType type = event.GetEventType();
    int wanted = event.GetPosition();
    // Top and bottom move by a single page, like the line and page events. Only the thumb events
    // use the position they carry.
    if (type == wxEVT_SCROLLWIN_TOP || type == wxEVT_SCROLLWIN_LINEUP || type == wxEVT_SCROLLWIN_PAGEUP) {
        wanted = position - 1;
    } else if (type == wxEVT_SCROLLWIN_BOTTOM || type == wxEVT_SCROLLWIN_LINEDOWN ||
               type == wxEVT_SCROLLWIN_PAGEDOWN) {
        wanted = position + 1;
    }
    // last is never below 0, so an empty range gives page 0. With three pages, paging down from 2
    // asks for 3 and stays at 2.
    wanted = std::max(std::min(wanted, last), 0);
    // SetPage does not touch the scroller, so the bar has to be moved here.
    SetScrollPos(wxVERTICAL, wanted, false);
    if (panel_ != nullptr) {
        // Repeated thumb events on the same page cost no layout, because SetPage ignores an
        // unchanged number.
        panel_->SetPage(wanted);
    }
}
