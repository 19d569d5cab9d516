#pragma once

#include <string>

#include <wx/dialog.h>

#include "System/WebWrapper.h"

// Tells the user that a newer release is available, with its link.
class VersionAvailableDialog final : public wxDialog {
public:
    VersionAvailableDialog(wxWindow* parent, const LatestVersionInfo& latest);

    // "Pravion 5.4 is now available", "Pravion 5.4.2 beta is now available".
    static std::wstring MakeHeadline(const LatestVersionInfo& latest);
};
