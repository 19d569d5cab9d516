/*
 * Paints one picture from either of two sources, a shared bitmap or a borrowed pixel buffer, and
 * frames it. At most one source is held at a time, and DrawContent picks by which one is set.
 */
#include "UIBase/Widgets/XevStaticBitmap.h"

#include <utility>

#include <wx/dcmemory.h>

#include "System/BlitterService.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevStaticBitmap, wxPanel);

void XevStaticBitmap::SetBitmap(std::shared_ptr<wxBitmap> bitmap)
{
    pixels_ = nullptr;
    bitmap_ = std::move(bitmap);
    Refresh(false);
}

void XevStaticBitmap::SetBitmapPointer(const PixelBuffer* pixels)
{
    if (pixels == pixels_) {
        return;
    }
    bitmap_.reset();
    pixels_ = pixels;
    Refresh(false);
}

void XevStaticBitmap::DrawContent(wxBitmap& backBuffer, bool)
{
    const wxSize size = GetClientSize();
    wxMemoryDC dc(backBuffer);
    if (pixels_ != nullptr) {
        if (BlitterService* blitter = BlitterService::Get()) {
            blitter->BlitToWindow(*pixels_, this);
        }
    } else if (bitmap_ && bitmap_->IsOk()) {
        dc.DrawBitmap(*bitmap_, 0, 0, true);
    }
    dc.SetPen(wxPen(GetForegroundColour(), 1, wxPENSTYLE_SOLID));
    if (pixels_ != nullptr || bitmap_) {
        // The frame is drawn last, over the picture's edge, and the transparent brush keeps the
        // rectangle from covering what it frames.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
    } else {
        dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    }
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SelectObject(wxNullBitmap);
}
