#pragma once

#include <array>
#include <memory>

#include <wx/bitmap.h>

#include "UIBase/Widgets/XevBackBufferWidget.h"

// The layer's place editor: a white rectangle over a background that stands
// for three outputs each way. Dragging the rectangle moves the layer,
// dragging the sizer at its lower right corner resizes it; each drag step
// reports a thumb-track scroll event and the owner reads the values back.
// Without its pictures it draws its background and ignores the mouse.
// User-interface thread only.
class XevPositionControl : public XevBackBufferWidget {
public:
    XevPositionControl() = default;
    ~XevPositionControl() override = default;

    // Pictures from "bitmap:positionsizecontrol", each a copy of its own;
    // then position (0.75, 0.75) and size (1, 1).
    void Init(const wchar_t* background, const wchar_t* sizer, const wchar_t* grid);
    void SetLayerPosition(float x, float y);
    void SetLayerSize(float x, float y);
    wxRealPoint GetLayerPosition() const { return {position_[0], position_[1]}; }
    wxRealPoint GetLayerSize() const { return {size_[0], size_[1]}; }
    // The rectangles of the last layout.
    wxRect GetLayerRect() const;
    wxRect GetSizerRect() const;
    int GetDragMode() const noexcept { return dragMode_; }

    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

private:
    bool HasPictures() const;
    void ComputeLayout();
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    std::array<float, 2> position_{0.75f, 0.75f};
    std::array<float, 2> size_{1.0f, 1.0f};
    std::array<int, 4> layerRect_{};
    std::array<int, 4> sizerRect_{};
    std::unique_ptr<wxBitmap> background_;
    std::unique_ptr<wxBitmap> sizer_;
    std::unique_ptr<wxBitmap> grid_;
    int dragMode_ = 0;
    wxPoint lastMouse_{0, 0};

    wxDECLARE_DYNAMIC_CLASS(XevPositionControl);
    wxDECLARE_EVENT_TABLE();
};

// The layer's four-corner crop: the corners over a canvas of three by three
// cells whose centre cell is the output; the cropped area is filled inside
// that cell. A corner's parameter pair is 0 one cell outside the frame and 1
// on the frame's opposite edge. Each drag step reports a thumb-track scroll
// event; leaving the window ends a drag. Without its canvas it draws its
// background and ignores the mouse. User-interface thread only.
class ZelCroppingControl : public XevBackBufferWidget {
public:
    ZelCroppingControl() = default;
    ~ZelCroppingControl() override = default;

    // The canvas from "bitmap:skin"; no repaint.
    void Init(const wchar_t* canvas);
    // Corners 0 to 3: top left, top right, bottom right, bottom left.
    wxRealPoint GetCornerValue(int corner) const;
    void SetCornerValue(int corner, const wxRealPoint& value);
    // The corner's place on the canvas in frame units (the canvas spans -1 to 2).
    wxRealPoint GetCornerPosition(int corner) const;
    // The corner's point on the canvas, in pixels.
    wxPoint GetCanvasPoint(int corner) const;
    bool IsDragging() const noexcept { return dragging_; }
    int GetDraggedCorner() const noexcept { return dragged_; }

    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

private:
    bool HasCanvas() const;
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    std::unique_ptr<wxBitmap> canvas_;
    std::array<std::array<float, 2>, 4> corners_{{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}};
    bool dragging_ = false;
    int dragged_ = 0;
    wxPoint grab_{0, 0};
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    float cellWidth_ = 0.0f;
    float cellHeight_ = 0.0f;

    wxDECLARE_DYNAMIC_CLASS(ZelCroppingControl);
    wxDECLARE_EVENT_TABLE();
};
