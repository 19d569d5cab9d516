#pragma once

#include <cstdint>

#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/string.h>

#include "Engine/GPU/PreviewArrangement.h"

class XevFastLayerPreviewsPanelScroller;
class XevFrame;
class wxCommandEvent;
class wxEraseEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxPoint;
class wxSizeEvent;

// The panel the fast-preview displayer draws the layer previews into. It
// owns the grid arrangement: every size or display-setting change (and the
// displayer's ready event) lays the grid out again and hands a copy to the
// displayer. Until the displayer is ready it shows the background colour.
class XevFastLayerPreviewsPanel : public wxPanel {
public:
    XevFastLayerPreviewsPanel();
    ~XevFastLayerPreviewsPanel() override = default;

    // "0 %", "25 %", "50 %", "75 %", "100 %" for 0..4; empty otherwise.
    static wxString GetTextOpacityLabel(int index);

    // The main frame asked for the selected layer and told of clicks, and
    // the scroller that pages the grid (none: the page stays as set).
    void SetOwner(XevFrame* owner, XevFastLayerPreviewsPanelScroller* scroller = nullptr) noexcept
    {
        owner_ = owner;
        scroller_ = scroller;
    }
    void SetDisplaySettings(int32_t textOpacity, bool bold, bool outline, bool playCursor, bool playbackTiming,
                            bool overlayTiming, int32_t preferredArrangement);
    // Each setter lays the grid out again when the value changed.
    void SetTextOpacity(int32_t index);
    void SetTextBold(bool on);
    void SetTextOutline(bool on);
    void SetShowPlayCursor(bool on);
    void SetShowPlaybackTiming(bool on);
    void SetOverlayPlaybackTiming(bool on);
    void SetPreferredArrangement(int32_t index);
    // Marks the cell selected and hands the arrangement to the displayer.
    void SelectCell(int64_t cell);
    // Shows the page of the grid, leaving the scroller as it is.
    void SetPage(int32_t page);
    int32_t GetPage() const noexcept { return page_; }

    int32_t GetTextOpacity() const noexcept { return textOpacity_; }
    bool GetTextBold() const noexcept { return textBold_; }
    bool GetTextOutline() const noexcept { return textOutline_; }
    bool GetShowPlayCursor() const noexcept { return showPlayCursor_; }
    bool GetShowPlaybackTiming() const noexcept { return showPlaybackTiming_; }
    bool GetOverlayPlaybackTiming() const noexcept { return overlayPlaybackTiming_; }
    int32_t GetPreferredArrangement() const noexcept { return preferredArrangement_; }
    const PreviewArrangement& GetArrangement() const noexcept { return arrangement_; }

private:
    // Nothing until the fast-preview displayer is ready. With the scroller
    // the grid goes back to its first page.
    void Relayout(const wxSize& size, XevFastLayerPreviewsPanelScroller* scroller);
    void RelayoutNow() { Relayout(GetClientSize(), scroller_); }
    template <typename Value>
    void Change(Value& field, Value value)
    {
        if (field != value) {
            field = value;
            RelayoutNow();
        }
    }
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnPreviewReady(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    // The layer of the cell under the event's point, or -1 for no layer.
    int64_t LayerAt(const wxMouseEvent& event) const;
    // Tells the owner of the event's layer, when it has one.
    void Report(const wxMouseEvent& event, void (XevFrame::*operation)(int, const wxPoint&));

    PreviewArrangement arrangement_;
    XevFrame* owner_ = nullptr;
    XevFastLayerPreviewsPanelScroller* scroller_ = nullptr;
    bool leftPressed_ = false;
    bool rightPressed_ = false;
    int32_t textOpacity_ = 0;
    bool textBold_ = false;
    bool textOutline_ = false;
    int32_t page_ = 0;
    bool showPlayCursor_ = true;
    bool showPlaybackTiming_ = true;
    bool overlayPlaybackTiming_ = false;
    int32_t preferredArrangement_ = 0;

    wxDECLARE_DYNAMIC_CLASS(XevFastLayerPreviewsPanel);
};

// The scrolled window around the previews panel: its vertical bar pages the
// grid, one unit a page. The scroll events are its own; the toolkit never
// moves the panel.
class XevFastLayerPreviewsPanelScroller : public wxScrolled<wxPanel> {
public:
    XevFastLayerPreviewsPanelScroller();

    // Makes the panel, a child of this window, its scroll target filling it.
    void SetPanel(XevFastLayerPreviewsPanel* panel);
    XevFastLayerPreviewsPanel* GetPanel() const noexcept { return panel_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnScroll(wxScrollWinEvent& event);

    XevFastLayerPreviewsPanel* panel_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(XevFastLayerPreviewsPanelScroller);
};
