#pragma once

#include <cstdint>

#include <wx/panel.h>

class GeometricCorrectionOutput;
class GeometricCorrectionSettings;
class SWScreenWarpDialog;
class SWScreenWarpOverallGridWidget;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxCommandEvent;

// Page 0 of the screen-warp dialog: the grid editor of the chosen output and
// its tools, the warp kind, doubling and halving the control points across
// and down, reset, and the magnetic border. Every tool edits the chosen grid
// in place under the settings' lock and marks it changed, so the outputs
// follow at once.
class SWScreenWarpGeomCorrPanel : public wxPanel {
public:
    enum Operation : int { kAddColumns = 0, kRemoveColumns = 1, kAddRows = 2, kRemoveRows = 3 };
    // Points a row and rows past which nothing more is added.
    static constexpr int32_t kMaxPoints = 20;

    SWScreenWarpGeomCorrPanel();
    ~SWScreenWarpGeomCorrPanel() override = default;

    void Init(SWScreenWarpDialog* dialog, int32_t columns, int32_t rows, GeometricCorrectionSettings* settings);
    void SetOutput(int32_t index);
    void UpdateButtons();
    // The preview's graphics live only while the page is shown.
    bool Show(bool show = true) override;

    int32_t GetCurrentOutput() const noexcept { return current_; }
    SWScreenWarpOverallGridWidget* GetGridWidget() const noexcept { return grid_; }
    // The wall's size in pixels that the editor shows.
    static wxSize PreviewResolution();

private:
    GeometricCorrectionOutput* GetCurrentEntry() const;
    void UpdateModeChoice();
    void ChangeControlPoints(Operation operation);
    void RedrawGrid();
    void OnAddColumns(wxCommandEvent& event);
    void OnRemoveColumns(wxCommandEvent& event);
    void OnAddRows(wxCommandEvent& event);
    void OnRemoveRows(wxCommandEvent& event);
    void OnResetControlPoints(wxCommandEvent& event);
    void OnWarpMode(wxCommandEvent& event);
    void OnMagneticBorder(wxCommandEvent& event);

    SWScreenWarpOverallGridWidget* grid_ = nullptr;
    wxCheckBox* magneticBorder_ = nullptr;
    wxComboBox* mode_ = nullptr;
    wxButton* addColumns_ = nullptr;
    wxButton* removeColumns_ = nullptr;
    wxButton* addRows_ = nullptr;
    wxButton* removeRows_ = nullptr;
    wxButton* reset_ = nullptr;
    GeometricCorrectionSettings* settings_ = nullptr;
    int32_t current_ = -1;

    wxDECLARE_DYNAMIC_CLASS(SWScreenWarpGeomCorrPanel);
};
