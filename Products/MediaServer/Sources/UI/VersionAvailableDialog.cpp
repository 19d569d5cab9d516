/*
 * Builds the notice about a newer release from a record fetched over the network: a headline made
 * from the version numbers, the release notes, and a link when the address passes
 * IsDownloadAddress. BuildContents does the whole layout from one record, and MakeHeadline relies
 * on MakeVersionText for the number. An accepted address is kept in url_, which OnLink hands to
 * the system when the link is clicked.
 */
#include "UI/VersionAvailableDialog.h"

#include <cwchar>
#include <cwctype>

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Log/ZelLog.h"
#include "System/System.h"

namespace {

// The notice's formatting buffers: longer texts are cut.
constexpr std::size_t kTextBuffer = 255;

} // namespace

VersionAvailableDialog::VersionAvailableDialog()
    : FixedDPIFontDialog(nullptr, wxID_ANY, wxGetTranslation("New Version Available"))
{
}

VersionAvailableDialog::~VersionAvailableDialog() = default;

// A sub number of 0 is left out, and a non-empty extra text follows after a blank: 5, 4, 0 gives
// "5.4", and 7, 1, 2 with "rc" gives "7.1.2 rc".
std::wstring VersionAvailableDialog::MakeVersionText(const LatestVersionInfo& latest)
{
    wchar_t text[kTextBuffer] = {};
    const bool extra = !latest.extraParam.empty();
    if (latest.sub != 0) {
        if (extra) {
            std::swprintf(text, kTextBuffer, L"%d.%d.%d %ls", latest.major, latest.minor, latest.sub,
                          latest.extraParam.c_str());
        } else {
            std::swprintf(text, kTextBuffer, L"%d.%d.%d", latest.major, latest.minor, latest.sub);
        }
    } else if (extra) {
        std::swprintf(text, kTextBuffer, L"%d.%d %ls", latest.major, latest.minor, latest.extraParam.c_str());
    } else {
        std::swprintf(text, kTextBuffer, L"%d.%d", latest.major, latest.minor);
    }
    return text;
}

std::wstring VersionAvailableDialog::MakeHeadline(const LatestVersionInfo& latest)
{
    wchar_t text[kTextBuffer] = {};
    std::swprintf(text, kTextBuffer, L"Pravion %ls is now available", MakeVersionText(latest).c_str());
    return text;
}

bool VersionAvailableDialog::IsDownloadAddress(const std::wstring& url)
{
    constexpr std::wstring_view kScheme = L"https://";
    // The bare scheme names no host and is refused; the length test also keeps url[i] in range in
    // the loop below.
    if (url.size() <= kScheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(url[i])) != static_cast<wint_t>(kScheme[i])) {
            return false;
        }
    }
    return true;
}

void VersionAvailableDialog::BuildContents(const LatestVersionInfo& latest)
{
    const std::wstring message = MakeHeadline(latest) + L"\n\n" + latest.description + L"\n";
    auto* sizer = new wxBoxSizer(wxVERTICAL); // owned by the dialog once set
    auto* text = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL,
                                  "staticText"); // children: the toolkit owns them
    // As written: an "&" of the notes is no mnemonic.
    text->SetLabelText(wxString(message));
    sizer->Add(text, 0, wxALIGN_CENTRE);
    if (IsDownloadAddress(latest.url)) {
        url_ = latest.url;
        auto* link = new wxHyperlinkCtrl(this, wxID_ANY, wxGetTranslation("Download latest version"), wxString(url_),
                                         wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
        // OnLink does not skip the event, which keeps the control from launching a browser itself.
        link->Bind(wxEVT_HYPERLINK, &VersionAvailableDialog::OnLink, this);
        sizer->Add(link, 0, wxALIGN_CENTRE);
    } else if (!latest.url.empty()) {
        ZEL_LOG_INFO("The new version's address is not a secure web address; no link shown");
    }
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
               wxALIGN_CENTRE);
    auto* ok = new wxButton(this, wxID_OK, wxGetTranslation("OK"));
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_CENTRE);
    // Measured after the label is set, because the dialog takes its size from the text: a 300 by
    // 80 label gives a 350 by 180 dialog, the extra leaving room for the link and the button.
    const wxSize textSize = text->GetBestSize();
    SetSize(textSize.GetWidth() + 50, textSize.GetHeight() + 100);
    SetSizer(sizer);
    Layout();
    CentreOnScreen(wxBOTH);
    ok->SetFocus();
}

void VersionAvailableDialog::OnLink(wxHyperlinkEvent&)
{
    // Not the toolkit's browser launch: the address goes to the opener as one
    // argument, never through a shell.
    if (System* system = System::Get()) {
        system->OpenURL(url_);
    }
}
