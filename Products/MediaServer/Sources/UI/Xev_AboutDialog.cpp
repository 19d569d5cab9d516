/*
 * Fills the about box by turning short marked-up strings into rows of labels and links. Init sets
 * the picture, creates the vertical sizer and passes each block to AddText, which cuts it at
 * breaks, links and line feeds and adds a control for each piece. Without that sizer AddText does
 * nothing, so Init has to come first.
 */
#include "UI/Xev_AboutDialog.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/xrc/xmlres.h>

#include "About/ZelComponents.h"
#include "System/Path.h"
#include "System/ZelResourcesService.h"
#include "UI/BuildInfo.h"
#include "UI/XevApplication.h"

wxIMPLEMENT_DYNAMIC_CLASS(Xev_AboutDialog, FixedDPIFontDialog);

namespace {

wxString VersionTitle()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr ? wxString(application->GetVersionTitle(true)) : wxString();
}

// The pieces between line feeds, empty ones dropped.
wxArrayString Pieces(const wxString& text)
{
    // AddText puts line feeds around tags, so feeds often meet: two breaks in a row yield two
    // "<br/>" pieces and no empty label between them.
    return wxStringTokenize(text, "\n", wxTOKEN_STRTOK);
}

} // namespace

wxString Xev_AboutDialog::BuildLine()
{
    // The line feed does not end the row: the revision and ", built ..." become two labels side by
    // side.
    return wxString("Revision ") + GetSourceRevision() + "\n" + ", built " + wxString(GetBuildDate());
}

wxString Xev_AboutDialog::CreditsText()
{
    wxString credits = "Copyright (c) Zel. All rights reserved.<br><br>"
                       "Credits<br>"
                       "The Pravion team: design, engine, user interface, shows and tests.";
    // Must run before the next replacement, after which "Credits<br>" would no longer be found.
    // That one produces "<br/>", the only break AddText knows.
    credits.Replace("Credits<br>", "<b>Credits</b><br>");
    credits.Replace("<br>", "<br/>");
    return credits;
}

wxString Xev_AboutDialog::NoticesText()
{
    // Every outside component the program links, with its licence (the
    // build's list, which a test holds against the program's link).
    wxString notices = "<b>Notices</b><br/><br/>";
    for (const Zel::Component& component : Zel::LinkedComponents("Pravion")) {
        notices += wxString::FromUTF8(component.name) + ", under the " + wxString::FromUTF8(component.licence) +
                   ".\n<a>" + wxString::FromUTF8(component.address) + "</a><br/>";
    }
    return notices;
}

void Xev_AboutDialog::Init()
{
    SetSize(500, 400);
    SetTitle(wxString::Format("About %s...", VersionTitle()));
    if (ZelResourcesService* resources = ZelResourcesService::Get()) {
        Path picture(L"bitmap:skin/");
        picture.Append(L"zel_sidebar.jpg");
        std::unique_ptr<wxImage> image = resources->LoadImage(picture, wxBITMAP_TYPE_ANY);
        auto* icon = XRCCTRL(*this, "wxID_ABOUT_ICON", wxStaticBitmap);
        // The picture is optional: if it cannot be loaded, the layout's own stays.
        if (image && image->IsOk() && icon != nullptr) {
            icon->SetBitmap(wxBitmap(*image));
        }
    }
    panel_ = XRCCTRL(*this, "ID_TEXT", wxPanel);
    if (panel_ != nullptr) {
        sizer_ = new wxBoxSizer(wxVERTICAL); // the panel owns its sizer
        panel_->SetSizer(sizer_);
        AddText("<b>" + VersionTitle() + "</b>" + "<br/><br/>" + BuildLine());
        AddText("<br/>");
        AddText(CreditsText());
        AddText("<br/>");
        AddText(NoticesText());
    }
    XevApplication::ApplyDefaultFont(this);
    // Fitted after the font is applied, since the font decides the text sizes. This replaces the
    // 500 by 400 above; a fitted width of 480 then ends as 500.
    Fit();
    const wxSize fitted = GetSize();
    SetSize(fitted.x + 20, fitted.y);
    if (wxWindow* ok = FindWindow(wxID_OK)) {
        ok->SetFocus();
    }
}

void Xev_AboutDialog::StartRow()
{
    // Needs sizer_, which AddText has checked.
    row_ = new wxBoxSizer(wxHORIZONTAL); // owned by the panel's sizer
    sizer_->Add(row_);
}

void Xev_AboutDialog::AddText(const wxString& text)
{
    if (sizer_ == nullptr) {
        return;
    }
    wxString marked = text;
    marked.Replace("<br/>", "\n<br/>\n");
    StartRow();
    for (wxString piece : Pieces(marked)) {
        // A link is recognised only at the start of a part. "<a>x</a>" becomes a feed, "<a>x" and
        // a feed, so the part is "<a>x" and Mid(3) leaves "x".
        piece.Replace("<a>", "\n<a>");
        piece.Replace("</a>", "\n");
        for (const wxString& part : Pieces(piece)) {
            if (part == "<br/>") {
                // The empty label gives the row something to hold. "A<br/><br/>B" makes three
                // rows: A, an empty label alone, then B.
                row_->Add(new wxStaticText(panel_, wxID_ANY, wxString())); // owned by the panel
                StartRow();
            } else if (part.StartsWith("<a>")) {
                const wxString address = part.Mid(3);
                // Links and labels share one counter that runs on across calls, giving 6000, 6001
                // and so on; the empty labels of breaks take no number.
                auto* link = new wxHyperlinkCtrl(panel_, kFirstControlId + controls_++, address, address,
                                                 wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
                link->SetFont(XevApplication::GetDefaultFont());
                // A blank's room from the sentence before it: set right at
                // its full stop, the address reads as part of the sentence.
                const int blank = row_->IsEmpty() ? 0 : link->GetTextExtent(" ").x;
                row_->Add(link, 0, wxLEFT, blank);
            } else {
                auto* label = new wxStaticText(panel_, kFirstControlId + controls_++, wxString(), wxDefaultPosition,
                                               wxDefaultSize, 0, "staticText");
                // Set after creation because the constructor takes plain text. Each part is parsed
                // alone, so a "<b>" must be closed before the next break or line feed.
                label->SetLabelMarkup(part);
                label->SetFont(XevApplication::GetDefaultFont());
                row_->Add(label);
            }
        }
    }
}
