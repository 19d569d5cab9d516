#include "UI/VersionAvailableDialog.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

VersionAvailableDialog::VersionAvailableDialog(wxWindow* parent, const LatestVersionInfo& latest)
    : wxDialog(parent, wxID_ANY, "Pravion")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL); // owned by the dialog once set
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString(MakeHeadline(latest))), 0, wxALL, 10);
    if (!latest.description.empty()) {
        sizer->Add(new wxStaticText(this, wxID_ANY, wxString(latest.description)), 0, wxLEFT | wxRIGHT, 10);
    }
    if (!latest.url.empty()) {
        sizer->Add(new wxHyperlinkCtrl(this, wxID_ANY, wxString(latest.url), wxString(latest.url)), 0, wxALL, 10);
    }
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    CentreOnScreen();
}

std::wstring VersionAvailableDialog::MakeHeadline(const LatestVersionInfo& latest)
{
    std::wstring version = std::to_wstring(latest.major) + L"." + std::to_wstring(latest.minor);
    if (latest.sub != 0) {
        version += L"." + std::to_wstring(latest.sub);
    }
    if (!latest.extraParam.empty()) {
        version += L" " + latest.extraParam;
    }
    return L"Pravion " + version + L" is now available";
}
