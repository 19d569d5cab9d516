#pragma once

#include <cstdint>
#include <memory>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"
#include "System/Path.h"

class ControlMappings;
class wxComboBox;
class wxCommandEvent;
class wxNotebook;
class wxCloseEvent;
class wxInitDialogEvent;

// The folders of the controller templates (".jyrt"): the user's own and the
// preinstalled ones.
Path GetUserControllerTemplateFolder();
Path GetPreinstalledControllerTemplateFolder();

// How controllers drive the simple-mode show. Every page edits one working
// copy of the show's bindings; OK puts the copy into the show and writes the
// show's bindings file, Cancel throws it away. Escape does not close it:
// during a learn it ends the learn.
class XevSimpleModeShowSettingsDialogNew : public FixedDPIFontDialog {
public:
    // The notebook page that opening for a cell shows first.
    static constexpr int32_t kVisualPresetPage = 2;

    XevSimpleModeShowSettingsDialogNew();
    // Opens on the visual-preset page for that patch and cell (from 0).
    XevSimpleModeShowSettingsDialogNew(int32_t patch, int32_t cell);
    ~XevSimpleModeShowSettingsDialogNew() override;

    // Null before the dialog is initialised.
    const std::shared_ptr<ControlMappings>& GetWorkingCopy() const noexcept { return workingCopy_; }
    wxNotebook* GetNotebook() const noexcept { return notebook_; }
    int32_t GetPatch() const noexcept { return patch_; }
    int32_t GetCell() const noexcept { return cell_; }

protected:
    bool IsEscapeKey(const wxKeyEvent& event) override;

private:
    void BindEvents();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTemplateChanged(wxCommandEvent& event);
    void OnPatchSelectorRangeChanged(wxCommandEvent& event);

    std::shared_ptr<ControlMappings> workingCopy_;
    // Children of the dialog: the toolkit owns them.
    wxNotebook* notebook_ = nullptr;
    wxComboBox* patchSelectorRange_ = nullptr;
    int32_t startPage_ = 0;
    // -1: opened for no cell.
    int32_t patch_ = -1;
    int32_t cell_ = -1;

    wxDECLARE_DYNAMIC_CLASS(XevSimpleModeShowSettingsDialogNew);
};
