#pragma once

#include <cstdint>
#include <string>

#include "ScreenWarp/SWScreenWarpOverallGridWidget.h"
#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class CustomSoftEdgeSettings;
class GeometricCorrectionSettings;
class SWScreenWarpGeomCorrPanel;
class SWScreenWarpOutputSelectionWidget;
class SWScreenWarpSoftEdgePanel;
class XevToggleButton;
class wxBookCtrlEvent;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;
class wxNotebook;

// The modal dialog that lines up a projector wall: an output chooser, a page
// with the warp grid of the chosen output and a page with its soft edges.
// It owns no settings: it edits the master control's geometric-correction
// and custom soft-edge settings in place, under their locks, so the engine's
// next frame shows every edit, and saves both files when it closes.
//
// Outputs are row-major indices over the projector grid, 999 the overall
// output, -1 none. The opener loads "ID_GEOMETRICCORRECTIONDIALOG" into an
// empty dialog, calls Init, shows it modally and destroys it.
class SWScreenWarpDialog : public FixedDPIFontDialog, public SWGridEditorDialog {
public:
    static constexpr int32_t kOverall = 999;

    SWScreenWarpDialog();
    ~SWScreenWarpDialog() override = default;

    void Init();

    void SelectOutput(int32_t index, bool updateSoftEdge) override;
    void RefreshGeomCorrControls() override { UpdateGeomCorrButtons(); }
    void UpdateGeomCorrButtons();
    // After every accepted soft-edge edit: the custom soft edges are in use.
    void MarkCustomSoftEdgeUsed();

    int32_t GetSelectedOutput() const noexcept { return selected_; }
    int32_t GetColumns() const noexcept { return columns_; }
    int32_t GetRows() const noexcept { return rows_; }
    // "Geometric Correction: Overall Output" or "... Output B3".
    static std::wstring TitleOf(int32_t index, int32_t columns);
    // The chooser's height for so many rows: 48 below three, else
    // min(rows x 17 + 14, 200).
    static int ChooserHeight(int32_t rows) noexcept;

private:
    void OnClose(wxCloseEvent& event);
    void OnShowFullScreenGrid(wxCommandEvent& event);
    void OnShowTestScreen(wxCommandEvent& event);
    void OnUseCustomSoftEdge(wxCommandEvent& event);
    void OnSymmetricValues(wxCommandEvent& event);
    void OnResetCustomSoftEdge(wxCommandEvent& event);
    void OnNotebookPageChanging(wxBookCtrlEvent& event);
    void LoadButtonBitmaps();
    void UpdateMasterControlPanel();
    // Writes both files; a failure is told with the file and the reason.
    void SaveSettings();

    SWScreenWarpOutputSelectionWidget* chooser_ = nullptr;
    SWScreenWarpGeomCorrPanel* geomCorrPanel_ = nullptr;
    SWScreenWarpSoftEdgePanel* softEdgePanel_ = nullptr;
    XevToggleButton* testScreenToggle_ = nullptr;
    XevToggleButton* fullScreenGridToggle_ = nullptr;
    wxCheckBox* customSoftEdgeBox_ = nullptr;
    wxCheckBox* symmetricBox_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    int32_t selected_ = -1;
    int32_t columns_ = 1;
    int32_t rows_ = 1;
    GeometricCorrectionSettings* geometric_ = nullptr;
    CustomSoftEdgeSettings* softEdges_ = nullptr;
    bool softEdgePageNotYetShown_ = true;

    wxDECLARE_DYNAMIC_CLASS(SWScreenWarpDialog);
    wxDECLARE_EVENT_TABLE();
};
