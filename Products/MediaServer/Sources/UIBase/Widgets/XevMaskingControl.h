#pragma once

#include <array>
#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/panel.h>

class PixelBuffer;

// The colour-key editor of the layer parameter panel: a strip shows the luma
// or the chroma ramp turned so that the key's centre lies in its middle; the
// two handles above it mark the keyed band, the two below it the band and its
// soft edge. Dragging a handle changes the width or the softness, dragging
// the strip the centre; each drag step reports a thumb-track scroll event and
// the owner reads the values back. The layout is taken once, in Init, from
// the client size and the top-left handle picture. Before Init, or with a
// strip of no width, it shows its background only and ignores the mouse.
// User-interface thread only.
class XevMaskingControl : public wxPanel {
public:
    enum Handle { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

    XevMaskingControl();
    ~XevMaskingControl() override;

    // Handle pictures from "bitmap:maskingcontrol"; the ramp picture names
    // are accepted and not used: both ramps are computed.
    void Init(const wchar_t* topLeft, const wchar_t* topRight, const wchar_t* bottomLeft, const wchar_t* bottomRight,
              const wchar_t* chromaRamp = nullptr, const wchar_t* lumaRamp = nullptr);

    // No clamping here; the drag keeps its own values in range.
    void SetKeyCentre(float value);
    void SetKeyWidth(float value);
    void SetKeySoftness(float value);
    // 0 and 1 show the luma ramp, 2 and 3 the chroma ramp, others neither.
    void SetMaskType(int type);
    float GetKeyCentre() const noexcept { return centre_; }
    float GetKeyWidth() const noexcept { return width_; }
    float GetKeySoftness() const noexcept { return softness_; }
    int GetMaskType() const noexcept { return maskType_; }

    // The handle's top-left corner and the strip's turn, as last drawn.
    wxPoint GetHandlePosition(Handle handle) const { return handles_[handle]; }
    int GetStripShift() const noexcept { return stripShift_; }
    wxPoint GetStripOrigin() const noexcept { return stripOrigin_; }
    wxSize GetStripSize() const noexcept { return stripSize_; }
    wxSize GetHandleSize() const noexcept { return handleSize_; }
    int GetDragMode() const noexcept { return dragMode_; }
    // The cached face; null before the first paint.
    const wxBitmap* GetCachedBitmap() const noexcept { return cached_.get(); }
    // The ramps as computed in Init (0x00RRGGBB per pixel).
    const PixelBuffer* GetChromaRamp() const noexcept { return chromaRamp_.get(); }
    const PixelBuffer* GetLumaRamp() const noexcept { return lumaRamp_.get(); }

    // Places the handles and redraws the cached face when something changed.
    void RedrawIfDirty();

private:
    bool IsUsable() const noexcept { return initialised_ && stripSize_.x > 0; }
    void Changed();
    void PlaceHandles();
    void RedrawCached();
    void DragTo(const wxPoint& at);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    wxSize clientSize_{0, 0};
    wxPoint stripOrigin_{0, 0};
    wxSize stripSize_{0, 0};
    bool dirty_ = true;
    std::unique_ptr<wxBitmap> cached_;
    std::array<std::shared_ptr<wxBitmap>, 4> pictures_;
    wxImage chromaImage_;
    wxImage lumaImage_;
    std::unique_ptr<PixelBuffer> chromaRamp_;
    std::unique_ptr<PixelBuffer> lumaRamp_;
    std::array<wxPoint, 4> handles_{};
    int stripShift_ = 0;
    wxSize handleSize_{0, 0};
    int dragMode_ = 0;
    wxPoint lastMouse_{0, 0};
    float centre_ = 0.0f;
    float width_ = 0.5f;
    float softness_ = 0.2f;
    int maskType_ = 2;
    bool initialised_ = false;

    wxDECLARE_DYNAMIC_CLASS(XevMaskingControl);
    wxDECLARE_EVENT_TABLE();
};
