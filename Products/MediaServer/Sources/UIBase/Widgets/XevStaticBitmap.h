#pragma once

#include <memory>

#include <wx/bitmap.h>

#include "UIBase/Widgets/XevBackBufferWidget.h"

class PixelBuffer;

// One picture framed by a one-pixel line, or a filled, framed empty box.
class XevStaticBitmap : public XevBackBufferWidget {
public:
    XevStaticBitmap() = default;
    ~XevStaticBitmap() override = default;

    // An empty pointer shows the empty box.
    void SetBitmap(std::shared_ptr<wxBitmap> bitmap);
    // A borrowed pixel buffer (not owned); null clears the picture. The
    // platform blitter draws nothing into windows, so owners only clear.
    void SetBitmapPointer(const PixelBuffer* pixels);
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

private:
    const PixelBuffer* pixels_ = nullptr;
    std::shared_ptr<wxBitmap> bitmap_;

    wxDECLARE_DYNAMIC_CLASS(XevStaticBitmap);
};
