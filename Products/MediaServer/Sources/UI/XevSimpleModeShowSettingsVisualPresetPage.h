#pragma once

#include <cstdint>
#include <memory>

#include "UI/XevSimpleModeShowSettingsMappingPage.h"

class wxBitmap;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxSpinCtrl;
class wxStaticBitmap;

// The show settings page of the controls every cell has: its trigger, its
// movie pause and three parameters, each aimed at a destination parameter
// of the cell. The user chooses one cell, every cell of a patch, one cell in
// every patch or all of them; bindings that differ between the chosen cells
// show as mixed and stay as they were unless edited. A small preview shows
// the chosen cell's visual.
class XevSimpleModeShowSettingsVisualPresetPage : public XevSimpleModeShowSettingsMappingPage {
public:
    static constexpr int kPreviewWidth = 48;
    static constexpr int kPreviewHeight = 36;
    static constexpr int32_t kPatchCount = 64;
    static constexpr int32_t kCellCount = 128;

    XevSimpleModeShowSettingsVisualPresetPage();
    ~XevSimpleModeShowSettingsVisualPresetPage() override;

    // patch and cell from 0, -1 for none: the page starts on them.
    bool InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy, int32_t patch, int32_t cell) override;
    void OnTemplateApplied() override { RefreshEditors(); }

    // The chosen patch and cell as indexes, -1 for all.
    int32_t GetPatchIndex() const;
    int32_t GetCellIndex() const;
    bool IsMultipleSelection() const;
    bool IsDestinationLocked() const noexcept { return destinationLocked_; }
    // The picture the preview shows now.
    const std::shared_ptr<wxBitmap>& GetShownPreview() const noexcept { return shownPreview_; }
    const std::shared_ptr<wxBitmap>& GetBlankPreview() const noexcept { return blank_; }
    const std::shared_ptr<wxBitmap>& GetNoVisualPreview() const noexcept { return noVisual_; }

protected:
    void PopulateControls() override;
    ControlMappingSelection BuildSelection() override;
    void ApplySelection(const ControlMappingSelection& selection) override;
    void OnSelectionShown(const ControlMappingSelection& selection) override;
    bool ShowsLockControls() override { return IsMultipleSelection(); }

private:
    void UpdatePreview();
    void ShowPreview(std::shared_ptr<wxBitmap> picture);
    void UpdateLockVisibility();
    // The cell mapping's target of rows 0 and 1.
    static std::string TargetOfRow(int32_t row);

    void OnCellSpin(wxSpinEvent& event);
    void OnSpinEnter(wxCommandEvent& event);
    void OnPreviousCell(wxCommandEvent& event);
    void OnNextCell(wxCommandEvent& event);
    void OnDestination(wxCommandEvent& event);
    void OnResetDestination(wxCommandEvent& event);
    void OnUnlockDestination(wxCommandEvent& event);
    void OnAllCells(wxCommandEvent& event);
    void OnAllPatches(wxCommandEvent& event);

    std::shared_ptr<wxBitmap> thumbnail_;
    std::shared_ptr<wxBitmap> blank_;
    std::shared_ptr<wxBitmap> noVisual_;
    std::shared_ptr<wxBitmap> shownPreview_;
    // Controls of the layout (not owned).
    wxStaticBitmap* preview_ = nullptr;
    wxSpinCtrl* cellSpin_ = nullptr;
    wxSpinCtrl* patchSpin_ = nullptr;
    wxComboBox* destination_ = nullptr;
    wxButton* previousCell_ = nullptr;
    wxButton* nextCell_ = nullptr;
    wxButton* resetDestination_ = nullptr;
    wxButton* lockDestination_ = nullptr;
    wxCheckBox* allCells_ = nullptr;
    wxCheckBox* allPatches_ = nullptr;
    wxWindow* parameterBox_ = nullptr;
    bool destinationLocked_ = false;
    int32_t initialPatch_ = 0;
    int32_t initialCell_ = 0;

    wxDECLARE_DYNAMIC_CLASS(XevSimpleModeShowSettingsVisualPresetPage);
};
