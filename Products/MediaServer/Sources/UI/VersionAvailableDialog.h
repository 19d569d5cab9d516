#pragma once

#include <string>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"
#include "System/WebWrapper.h"

class wxHyperlinkEvent;

// Tells the user that a newer release can be downloaded: its version, its
// notes and a link to the download page. The answer comes from the network,
// so every text is shown as written and only an "https" address becomes a
// link, opened by the system's document opener.
class VersionAvailableDialog final : public FixedDPIFontDialog {
public:
    // Without parent, titled "New Version Available".
    VersionAvailableDialog();
    ~VersionAvailableDialog() override;

    // Builds the contents from the record, sizes and centres the dialog.
    void BuildContents(const LatestVersionInfo& latest);

    // "7.1 rc", "6.0.4", "5.2".
    static std::wstring MakeVersionText(const LatestVersionInfo& latest);
    // "Pravion 5.4 is now available".
    static std::wstring MakeHeadline(const LatestVersionInfo& latest);
    // The release's address is used only when it is a secure web address.
    static bool IsDownloadAddress(const std::wstring& url);

private:
    void OnLink(wxHyperlinkEvent& event);

    std::wstring url_;
};
