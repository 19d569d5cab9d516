#include "UI/XevSimpleModeShowSettingsTemplatePage.h"

#include <wx/link.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <wx/listbox.h>
#include <wx/xrc/xmlres.h>

#include "Model/ControlMappings.h"
#include "UI/XevLoadControllerTemplateDialog.h"
#include "UI/XevSimpleModeShowSettingsDialogNew.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevSimpleModeShowSettingsTemplatePage, FixedDPIFontPanel);
wxFORCE_LINK_THIS_MODULE(XevSimpleModeShowSettingsTemplatePage)

namespace {

// The ".jyrt" files of a folder on disk, by name.
std::vector<std::filesystem::path> TemplateFiles(const Path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(std::filesystem::path(folder.GetPath()), error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".jyrt" && it->is_regular_file(error)) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

XevSimpleModeShowSettingsTemplatePage::XevSimpleModeShowSettingsTemplatePage()
{
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsTemplatePage::OnLoad, this, XRCID("ID_BUTTON_TEMPLATE_LOAD"));
}

bool XevSimpleModeShowSettingsTemplatePage::InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy,
                                                            int32_t, int32_t)
{
    workingCopy_ = workingCopy;
    list_ = XRCCTRL(*this, "ID_LISTBOX_TEMPLATES", wxListBox);
    ListTemplates();
    return list_ != nullptr;
}

void XevSimpleModeShowSettingsTemplatePage::ListTemplates()
{
    templates_.clear();
    if (list_ != nullptr) {
        list_->Clear();
    }
    for (const Path& folder : {GetUserControllerTemplateFolder(), GetFactoryControllerTemplateFolder()}) {
        for (const std::filesystem::path& file : TemplateFiles(folder)) {
            templates_.emplace_back(file.wstring());
            if (list_ != nullptr) {
                list_->Append(wxString(file.stem().wstring()));
            }
        }
    }
}

void XevSimpleModeShowSettingsTemplatePage::OnLoad(wxCommandEvent& event)
{
    const int chosen = list_ != nullptr ? list_->GetSelection() : wxNOT_FOUND;
    if (chosen == wxNOT_FOUND || static_cast<size_t>(chosen) >= templates_.size() || !workingCopy_) {
        return;
    }
    XevLoadControllerTemplateDialog dialog(templates_[static_cast<size_t>(chosen)]);
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_LOADCONTROLLERTEMPLATE")) {
        return;
    }
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // The loaded set's controls, patches, description and range: the kinds
    // left unticked are gone, not kept from before.
    *workingCopy_ = dialog.GetControlMappings();
    event.Skip();
}
