#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/font.h>

#include "SystemAdapters/WXW/FixedDPIFontPanel.h"
#include "UI/ControllerTemplateEntry.h"
#include "UI/XevSimpleModeShowSettingsPage.h"

class ControlMappings;
class wxButton;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxSizeEvent;
class wxStaticText;

// The show settings page of the controller templates: the ".jyrt" files of
// the preinstalled and the user's folders, listed in that order. Load and
// Reset change the dialog's working copy only and let their click travel on
// to the dialog, which refreshes its pages; Save, Import, Rename and Delete
// act on the template files at once. Export and Import exchange several
// templates as one ".jyrtl" archive.
class XevSimpleModeShowSettingsTemplatePage : public FixedDPIFontPanel, public XevSimpleModeShowSettingsPage {
public:
    static constexpr const wchar_t* kExtension = L".jyrt";
    // An archive entry larger than a fully bound show's template by far is
    // skipped; an import stops once it wrote this much in all.
    static constexpr std::uint64_t kImportEntryLimit = 64ULL << 20;
    static constexpr std::uint64_t kImportTotalLimit = 1ULL << 30;

    XevSimpleModeShowSettingsTemplatePage();
    ~XevSimpleModeShowSettingsTemplatePage() override;

    bool InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy, int32_t patch, int32_t cell) override;
    void Init(const std::shared_ptr<ControlMappings>& workingCopy);

    // Rebuilds the entries and the list from both folders.
    void RefreshTemplates();
    // The entry indexes of the selected items, topmost first.
    void GetSelectedTemplates(std::vector<std::size_t>& selected) const;

    // The listed templates, in the list's order.
    const std::vector<ControllerTemplateEntry>& GetTemplates() const noexcept { return entries_; }

private:
    void BindEvents();
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnTemplateSelected(wxListEvent& event);
    void OnSize(wxSizeEvent& event);
    void AddFolder(const Path& folder, bool preinstalled);
    // The last selected entry; null without a selection.
    const ControllerTemplateEntry* LastSelected() const;
    // How many entries it wrote.
    std::size_t ImportArchive(const std::wstring& archive);

    std::shared_ptr<ControlMappings> workingCopy_;
    std::vector<ControllerTemplateEntry> entries_;
    wxFont boldFont_;
    // Children of the page: the toolkit owns them.
    wxListCtrl* list_ = nullptr;
    wxStaticText* description_ = nullptr;
    wxButton* load_ = nullptr;
    wxButton* save_ = nullptr;
    wxButton* import_ = nullptr;
    wxButton* export_ = nullptr;
    wxButton* rename_ = nullptr;
    wxButton* reset_ = nullptr;
    wxButton* delete_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(XevSimpleModeShowSettingsTemplatePage);
};
