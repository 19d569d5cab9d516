#pragma once

#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "UIBase/Widgets/XevBackBufferWidget.h"

// Looks like a drop-down list: a filled, framed text area with the label and
// an arrow image at the right. It has no list of its own: the owner binds its
// mouse events, shows its own pop-up menu and raises isOpen while the menu is
// shown. Without both images it draws nothing.
class XevChoice : public XevBackBufferWidget {
public:
    XevChoice() = default;
    ~XevChoice() override = default;

    // "bitmap:choice/<name>-on.png" (open) and "-off.png" (closed).
    void LoadBitmaps(const std::wstring& name);
    void SetLabel(const wxString& label) override;
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

    // The label as drawn in a text area of the available width: cut with
    // "..." when it does not fit.
    static wxString FitLabel(const wxString& label, int available, int labelWidth);

    // Owners assign these and refresh.
    wxColour fillColour;
    bool isOpen = false;

private:
    std::shared_ptr<wxBitmap> openImage_;
    std::shared_ptr<wxBitmap> closedImage_;

    wxDECLARE_DYNAMIC_CLASS(XevChoice);
};
