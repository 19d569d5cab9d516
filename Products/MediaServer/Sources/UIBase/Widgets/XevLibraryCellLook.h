#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/window.h>

// What the library browser's slot cells and folder rows share in drawing.

// The whole cell: light grey while the library dialog is busy, blue when
// selected, else white.
inline void DrawLibraryCellBackground(wxDC& dc, int width, int height, bool enabledLook, bool selected)
{
    dc.SetPen(*wxBLACK_PEN);
    if (!enabledLook) {
        dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    } else if (selected) {
        dc.SetBrush(*wxBLUE_BRUSH);
    } else {
        dc.SetBrush(*wxWHITE_BRUSH);
    }
    dc.DrawRectangle(0, 0, width, height);
}

// Paints the back buffer; redraws it first when the dialog's enabled state
// (which the window follows) changed since the last paint.
template <typename Redraw>
void PaintLibraryCell(wxWindow& window, bool& enabledLook, const wxBitmap& buffer, Redraw redraw)
{
    wxPaintDC dc(&window);
    if (window.IsEnabled() != enabledLook) {
        enabledLook = window.IsEnabled();
        redraw();
    }
    dc.DrawBitmap(buffer, 0, 0);
}
