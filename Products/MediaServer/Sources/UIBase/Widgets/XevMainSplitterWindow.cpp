/*
 * Keeps two panes and the sash between them laid out under per-pane minimum sizes, with a sash
 * that can be locked. Mouse events reach wxSplitterWindow only when OnMouse skips them, and a drag
 * started there is limited by OnSashPositionChanging. A resize runs through OnSize, which picks
 * the sash position and ends in SizeWindows, where a pending sash request is settled, the panes
 * are sized and the bar is painted.
 */
#include "UIBase/Widgets/XevMainSplitterWindow.h"

#include <algorithm>
#include <climits>

#include <wx/dcclient.h>
#include <wx/toplevel.h>

wxIMPLEMENT_DYNAMIC_CLASS(XevMainSplitterWindow, wxSplitterWindow);

wxBEGIN_EVENT_TABLE(XevMainSplitterWindow, wxSplitterWindow)
    EVT_MOUSE_EVENTS(XevMainSplitterWindow::OnMouse)
    EVT_SIZE(XevMainSplitterWindow::OnSize)
wxEND_EVENT_TABLE()

int XevMainSplitterWindow::GetSplitExtent() const
{
    const wxSize client = GetClientSize();
    return GetSplitMode() == wxSPLIT_VERTICAL ? client.x : client.y;
}

void XevMainSplitterWindow::OnMouse(wxMouseEvent& event)
{
    // Returning without Skip keeps the event from the base class, so a locked sash cannot be
    // grabbed.
    if (!sashMovable) {
        return;
    }
    // When the two minimums use up the extent there is nothing to drag: a sash of 4 with minimums
    // of 300 and 200 needs 504, so at 500 the event is swallowed.
    if (firstMinimumSize > 0 && secondMinimumSize > 0 &&
        GetSashSize() + firstMinimumSize + secondMinimumSize >= GetSplitExtent()) {
        return;
    }
    event.Skip();
}

int XevMainSplitterWindow::OnSashPositionChanging(int newSashPosition)
{
    // The first pane's minimum is tested first and returned at once, so it wins when both cannot
    // be met.
    if (firstMinimumSize > 0 && firstMinimumSize > newSashPosition) {
        return firstMinimumSize;
    }
    if (secondMinimumSize <= 0) {
        return newSashPosition;
    }
    return std::min(newSashPosition, GetSplitExtent() - secondMinimumSize - GetSashSize());
}

void XevMainSplitterWindow::OnSize(wxSizeEvent& event)
{
    const wxTopLevelWindow* top = dynamic_cast<const wxTopLevelWindow*>(wxGetTopLevelParent(this));
    wxASSERT_MSG(top != nullptr, "a main splitter lies in a top-level window");
    if (top != nullptr && top->IsIconized()) {
        event.Skip();
        return;
    }
    const wxSize client = GetClientSize();
    if (GetWindow1() != nullptr && GetWindow2() != nullptr) {
        if (GetSplitMode() == wxSPLIT_VERTICAL) {
            // The second pane keeps its width and the first takes the change: at a new width of
            // 1000, with a second pane of 300 and a sash of 4, the sash goes to 696.
            int position = client.x - GetWindow2()->GetSize().x - GetSashSize();
            if (firstMinimumSize > 0) {
                position = std::max(position, firstMinimumSize);
            }
            // This limit is applied last, so in a window too narrow for both minimums the second
            // pane's wins, the reverse of a drag.
            if (secondMinimumSize > 0) {
                position = std::min(position, client.x - secondMinimumSize - GetSashSize());
            }
            SetSashPosition(position, true);
        } else if (GetSashPosition() >= client.y - 5) {
            // A stacked split moves its sash only when the bottom edge has come within 5 pixels of
            // it: at height 300 a sash at 296 goes back to 260.
            DoSetSashPosition(std::max(client.y - 40, 10));
        }
    }
    SizeWindows();
}

void XevMainSplitterWindow::SizeWindows()
{
    // INT_MAX means that no request is pending. A request that could not be met exactly stays
    // stored and is tried again at the next layout.
    if (m_requestedSashPosition != INT_MAX) {
        const int requested = ConvertSashPosition(m_requestedSashPosition);
        if (requested != m_sashPosition) {
            DoSetSashPosition(requested);
        }
        if (m_sashPosition == requested) {
            m_requestedSashPosition = INT_MAX;
        }
    }
    const wxSize client = GetClientSize();
    wxWindow* first = GetWindow1();
    wxWindow* second = GetWindow2();
    if (first != nullptr && second == nullptr) {
        first->SetSize(0, 0, client.x, client.y);
    } else if (first != nullptr) {
        const int position = m_sashPosition;
        const int sash = GetSashSize();
        if (GetSplitMode() == wxSPLIT_VERTICAL) {
            first->SetSize(0, 0, position, client.y);
            second->SetSize(position + sash, 0, std::max(0, client.x - position - sash), std::max(0, client.y));
        } else {
            first->SetSize(0, 0, std::max(0, client.x), position);
            second->SetSize(0, position + sash, client.x, std::max(0, client.y - position - sash));
        }
    }
    if (!IsFrozen() && IsShownOnScreen()) {
        wxClientDC dc(this);
        DrawSash(dc);
    }
}

void XevMainSplitterWindow::DrawSash(wxDC& dc)
{
    if (GetWindow1() == nullptr || GetWindow2() == nullptr) {
        return;
    }
    dc.SetBrush(wxBrush(wxColour(93, 93, 93), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const wxSize client = GetClientSize();
    if (GetSplitMode() == wxSPLIT_VERTICAL) {
        dc.DrawRectangle(GetSashPosition(), 0, 4, client.y);
    } else {
        dc.DrawRectangle(0, GetSashPosition(), client.x, 4);
    }
}

void XevMainSplitterWindow::OnEnterSash()
{
    // The base method sets the resize cursor, which would promise a drag that a locked sash
    // refuses.
    if (sashMovable) {
        wxSplitterWindow::OnEnterSash();
    }
}

void XevMainSplitterWindow::OnLeaveSash()
{
    if (sashMovable) {
        wxSplitterWindow::OnLeaveSash();
    }
}
