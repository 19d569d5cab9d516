#pragma once

#include <array>

#include <wx/bitmap.h>

#include "UIBase/Widgets/XevBackBufferWidget.h"

// The movie-range editor of the layer parameter panel: a bar from 0 to 1
// with the loop begin and end markers below it and the start point above
// it. The loop is painted white (in two parts when it wraps), a thin line
// marks the play position. Unless the fixture routing drives the start
// point, dragging keeps it inside the loop. Each drag step reports a
// thumb-track scroll event and the owner reads the values back. The
// geometry is fixed in Init; without the pictures, or with a bar of no
// width, the control draws its background and ignores the mouse.
// User-interface thread only.
class XevPlaybackControl : public XevBackBufferWidget {
public:
    XevPlaybackControl() = default;
    ~XevPlaybackControl() override = default;

    // Pictures from "bitmap:playbackcontrol"; loop [0, 1], play position 0.
    void Init(const wchar_t* background, const wchar_t* startMarker, const wchar_t* beginMarker,
              const wchar_t* endMarker);

    float GetStartPoint() const noexcept { return startPoint_; }
    float GetLoopBegin() const noexcept { return loopBegin_; }
    float GetLoopEnd() const noexcept { return loopEnd_; }
    float GetPlayPosition() const noexcept { return playPosition_; }
    // A value that is not a number counts as a change.
    void SetStartPoint(float value);
    void SetLoopBegin(float value);
    void SetLoopEnd(float value);
    void SetPlayPosition(float value);

    // The bar's origin and size, and the markers' rectangles (begin, end,
    // start) for the current values.
    wxRect GetBarRect() const;
    wxRect GetHandleRect(int handle);
    int GetDragMode() const noexcept { return dragMode_; }
    // How often the face was drawn: a tick without change draws nothing.
    int GetDrawCount() const noexcept { return drawCount_; }

    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

private:
    bool IsUsable() const noexcept;
    void Store(float& field, float value);
    void PlaceHandles();
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    float startPoint_ = 0.0f;
    float loopBegin_ = 0.0f;
    float loopEnd_ = 1.0f;
    float playPosition_ = 0.0f;
    // x, y, width, height: begin, end and start handle.
    std::array<std::array<int, 4>, 3> handles_{};
    std::array<int, 4> frame_{};
    wxPoint barInset_{0, 0};
    bool dirty_ = true;
    wxBitmap background_;
    wxBitmap beginMarker_;
    wxBitmap endMarker_;
    wxBitmap startMarker_;
    int dragMode_ = 0;
    int grabOffset_ = 0;
    wxSize barSize_{0, 0};
    int drawCount_ = 0;

    wxDECLARE_DYNAMIC_CLASS(XevPlaybackControl);
    wxDECLARE_EVENT_TABLE();
};
