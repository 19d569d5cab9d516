#pragma once

#include <wx/splitter.h>

// The splitter of the main windows: two minimum pane sizes, a sash that can
// be locked, a flat grey sash without borders, and a resize rule that keeps
// the second pane's size while the window grows or shrinks.
class XevMainSplitterWindow : public wxSplitterWindow {
public:
    XevMainSplitterWindow() = default;
    ~XevMainSplitterWindow() override = default;

    int OnSashPositionChanging(int newSashPosition) override;
    void DrawSash(wxDC& dc) override;
    void SizeWindows() override;

    // Set directly by the owner. Minimum sizes are measured along the split
    // and count only while positive.
    bool sashMovable = true;
    int firstMinimumSize = -1;
    int secondMinimumSize = -1;

protected:
    void OnEnterSash() override;
    void OnLeaveSash() override;

private:
    void OnMouse(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    // The client extent along the split.
    int GetSplitExtent() const;

    wxDECLARE_DYNAMIC_CLASS(XevMainSplitterWindow);
    wxDECLARE_EVENT_TABLE();
};
