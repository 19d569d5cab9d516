#pragma once

#include <memory>
#include <vector>

#include "SystemAdapters/WXW/FixedDPIFontPanel.h"
#include "System/Path.h"
#include "UI/XevSimpleModeShowSettingsPage.h"

class ControlMappings;
class wxCommandEvent;
class wxListBox;

// The show settings page of the controller templates: the ".jyrt" files of
// the user's and the built-in template folders. Load takes the chosen kinds
// of one template in place of the working copy's bindings and lets its click
// travel on to the dialog, which refreshes its pages.
class XevSimpleModeShowSettingsTemplatePage : public FixedDPIFontPanel, public XevSimpleModeShowSettingsPage {
public:
    XevSimpleModeShowSettingsTemplatePage();

    bool InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy, int32_t patch, int32_t cell) override;

    // The listed templates, in the list's order.
    const std::vector<Path>& GetTemplates() const noexcept { return templates_; }

private:
    void ListTemplates();
    void OnLoad(wxCommandEvent& event);

    std::shared_ptr<ControlMappings> workingCopy_;
    std::vector<Path> templates_;
    // A child of the page: the toolkit owns it.
    wxListBox* list_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(XevSimpleModeShowSettingsTemplatePage);
};
