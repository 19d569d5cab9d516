#pragma once

#include <cstdint>

#include <wx/panel.h>
#include <wx/string.h>

// The panel of the layer previews. The preview grid, its paging and its
// clicks join this class with the previews panel; so far it keeps the
// caption and arrangement options that the main frame's options menu sets.
class XevFastLayerPreviewsPanel : public wxPanel {
public:
    XevFastLayerPreviewsPanel() = default;
    ~XevFastLayerPreviewsPanel() override = default;

    // "0 %", "25 %", "50 %", "75 %", "100 %" for 0..4; empty otherwise.
    static wxString GetTextOpacityLabel(int index);

    void SetTextOpacity(int32_t index) noexcept { textOpacity_ = index; }
    void SetTextBold(bool on) noexcept { textBold_ = on; }
    void SetTextOutline(bool on) noexcept { textOutline_ = on; }
    void SetShowPlayCursor(bool on) noexcept { showPlayCursor_ = on; }
    void SetShowPlaybackTiming(bool on) noexcept { showPlaybackTiming_ = on; }
    void SetOverlayPlaybackTiming(bool on) noexcept { overlayPlaybackTiming_ = on; }
    void SetPreferredArrangement(int32_t index) noexcept { preferredArrangement_ = index; }

    int32_t GetTextOpacity() const noexcept { return textOpacity_; }
    bool GetTextBold() const noexcept { return textBold_; }
    bool GetTextOutline() const noexcept { return textOutline_; }
    bool GetShowPlayCursor() const noexcept { return showPlayCursor_; }
    bool GetShowPlaybackTiming() const noexcept { return showPlaybackTiming_; }
    bool GetOverlayPlaybackTiming() const noexcept { return overlayPlaybackTiming_; }
    int32_t GetPreferredArrangement() const noexcept { return preferredArrangement_; }

private:
    int32_t textOpacity_ = 0;
    bool textBold_ = false;
    bool textOutline_ = false;
    bool showPlayCursor_ = false;
    bool showPlaybackTiming_ = false;
    bool overlayPlaybackTiming_ = false;
    int32_t preferredArrangement_ = 0;

    wxDECLARE_DYNAMIC_CLASS(XevFastLayerPreviewsPanel);
};
