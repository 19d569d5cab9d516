#pragma once

#include <cstdint>

#include <wx/panel.h>
#include <wx/string.h>

#include "Engine/GPU/PreviewArrangement.h"

class XevFrame;
class wxCommandEvent;
class wxEraseEvent;
class wxPaintEvent;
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

    // The main frame asked for the selected layer and told of clicks.
    void SetOwner(XevFrame* owner) noexcept { owner_ = owner; }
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

    int32_t GetTextOpacity() const noexcept { return textOpacity_; }
    bool GetTextBold() const noexcept { return textBold_; }
    bool GetTextOutline() const noexcept { return textOutline_; }
    bool GetShowPlayCursor() const noexcept { return showPlayCursor_; }
    bool GetShowPlaybackTiming() const noexcept { return showPlaybackTiming_; }
    bool GetOverlayPlaybackTiming() const noexcept { return overlayPlaybackTiming_; }
    int32_t GetPreferredArrangement() const noexcept { return preferredArrangement_; }
    const PreviewArrangement& GetArrangement() const noexcept { return arrangement_; }

private:
    // Nothing until the fast-preview displayer is ready.
    void Relayout(const wxSize& size);
    void RelayoutNow() { Relayout(GetClientSize()); }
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

    PreviewArrangement arrangement_;
    XevFrame* owner_ = nullptr;
    int32_t textOpacity_ = 0;
    bool textBold_ = false;
    bool textOutline_ = false;
    bool showPlayCursor_ = false;
    bool showPlaybackTiming_ = false;
    bool overlayPlaybackTiming_ = false;
    int32_t preferredArrangement_ = 0;

    wxDECLARE_DYNAMIC_CLASS(XevFastLayerPreviewsPanel);
};
