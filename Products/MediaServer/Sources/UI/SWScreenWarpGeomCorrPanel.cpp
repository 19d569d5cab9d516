/*
 * Edits the control points and warp kind of one grid at a time, an output's own or the overall
 * one, from buttons and a mode box. Init looks the child controls up by id, so the layout must
 * have been loaded into the panel before it. SetOutput then stores the index, and GetCurrentEntry
 * turns it into the grid that the handlers change. The add and remove buttons all pass through
 * ChangeControlPoints, which works under the settings' lock. Every accepted edit ends in
 * RedrawGrid, which brings the editor and the enabled state of the tools back in step.
 */
#include "UI/SWScreenWarpGeomCorrPanel.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/xrc/xmlres.h>

#include "Engine/GeometricCorrectionOutput.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Model/Preferences.h"
#include "ScreenWarp/SWScreenWarpOverallGridWidget.h"
#include "System/MonitorService.h"
#include "UI/SWScreenWarpDialog.h"
#include "UIBase/LayoutEvents.h"

wxIMPLEMENT_DYNAMIC_CLASS(SWScreenWarpGeomCorrPanel, wxPanel);

SWScreenWarpGeomCorrPanel::SWScreenWarpGeomCorrPanel()
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_BUTTON, &SWScreenWarpGeomCorrPanel::OnAddColumns, this, XRCID("ID_GEOMCORR_ADDHORZCTRPTS"));
    Bind(wxEVT_BUTTON, &SWScreenWarpGeomCorrPanel::OnRemoveColumns, this, XRCID("ID_GEOMCORR_REMHORZCTRPTS"));
    Bind(wxEVT_BUTTON, &SWScreenWarpGeomCorrPanel::OnAddRows, this, XRCID("ID_GEOMCORR_ADDVERTCTRPTS"));
    Bind(wxEVT_BUTTON, &SWScreenWarpGeomCorrPanel::OnRemoveRows, this, XRCID("ID_GEOMCORR_REMVERTCTRPTS"));
    Bind(wxEVT_BUTTON, &SWScreenWarpGeomCorrPanel::OnResetControlPoints, this, XRCID("ID_GEOMCORR_RESETCTRPTS"));
    Bind(wxEVT_COMBOBOX, &SWScreenWarpGeomCorrPanel::OnWarpMode, this, XRCID("ID_GEOMCORR_SWMODE"));
    Bind(wxEVT_CHECKBOX, &SWScreenWarpGeomCorrPanel::OnMagneticBorder, this, XRCID("ID_GEOMCORR_MAGNETICBORDER"));
}

// The wall takes the size from the preferences only when the selected monitor is known to the
// monitor service. With either service absent or the monitor not found, a fixed 2400 x 600 keeps
// the editor's proportions usable.
wxSize SWScreenWarpGeomCorrPanel::PreviewResolution()
{
    Preferences* preferences = Preferences::Instance();
    MonitorService* monitors = MonitorService::Get();
    if (preferences == nullptr || monitors == nullptr ||
        monitors->FindMonitor(preferences->GetSelectedMonitor()) == nullptr) {
        return {2400, 600};
    }
    // The monitor service knows no display driven as several, so the wall
    // is the output size.
    return {preferences->GetWidth(), preferences->GetHeight()};
}

void SWScreenWarpGeomCorrPanel::Init(SWScreenWarpDialog* dialog, int32_t columns, int32_t rows,
                                     GeometricCorrectionSettings* settings)
{
    // The settings are borrowed, not owned. No output is chosen yet, so the handlers find nothing
    // to edit until SetOutput is called.
    settings_ = settings;
    current_ = -1;
    grid_ = XRCCTRL(*this, "ID_LENSCORRECTIONGRID", SWScreenWarpOverallGridWidget);
    if (grid_ != nullptr) {
        const wxSize wall = PreviewResolution();
        grid_->Init(dialog, columns, rows, wall.x, wall.y, settings);
    }
    magneticBorder_ = XRCCTRL(*this, "ID_GEOMCORR_MAGNETICBORDER", wxCheckBox);
    if (magneticBorder_ != nullptr) {
        magneticBorder_->SetValue(true);
    }
    if (grid_ != nullptr) {
        // Setting a check box from code raises no event, so OnMagneticBorder does not run here and
        // the grid has to be told separately that the border starts switched on.
        grid_->SetMagneticBorder(true);
    }
    addColumns_ = XRCCTRL(*this, "ID_GEOMCORR_ADDHORZCTRPTS", wxButton);
    removeColumns_ = XRCCTRL(*this, "ID_GEOMCORR_REMHORZCTRPTS", wxButton);
    addRows_ = XRCCTRL(*this, "ID_GEOMCORR_ADDVERTCTRPTS", wxButton);
    removeRows_ = XRCCTRL(*this, "ID_GEOMCORR_REMVERTCTRPTS", wxButton);
    reset_ = XRCCTRL(*this, "ID_GEOMCORR_RESETCTRPTS", wxButton);
    mode_ = XRCCTRL(*this, "ID_GEOMCORR_SWMODE", wxComboBox);
}

// The overall index 999 is no position in the output list, so it is taken out before the lookup.
// Callers test the result for null, which stands for no settings or no grid to edit.
GeometricCorrectionOutput* SWScreenWarpGeomCorrPanel::GetCurrentEntry() const
{
    if (settings_ == nullptr) {
        return nullptr;
    }
    if (current_ == SWScreenWarpDialog::kOverall) {
        return &settings_->GetOverall();
    }
    return settings_->GetOutput(current_);
}

void SWScreenWarpGeomCorrPanel::SetOutput(int32_t index)
{
    // The index has to be stored first: UpdateModeChoice and UpdateButtons both reach the grid
    // through GetCurrentEntry, which reads it. The selection is dropped before the editor moves
    // on, as it belongs to the former output's points.
    current_ = index;
    UpdateModeChoice();
    if (grid_ != nullptr) {
        grid_->ClearSelection();
        grid_->SetEditedOutput(index);
    }
    UpdateButtons();
}

void SWScreenWarpGeomCorrPanel::UpdateModeChoice()
{
    const GeometricCorrectionOutput* entry = GetCurrentEntry();
    if (entry == nullptr || mode_ == nullptr) {
        return;
    }
    const int32_t mode = entry->GetType();
    // The warp type doubles as the position in the mode box, 0 to 3. A type outside that range
    // leaves the box as it was. Selecting from code raises no combo event, so OnWarpMode is not
    // entered from here.
    if (mode >= 0 && mode <= 3) {
        mode_->SetSelection(mode);
    }
}

// Linear and curve grids get all the tools, a bezier grid only reset, and a grid of another type
// only the mode box, so that a warp can still be picked. Without a grid everything is greyed.
void SWScreenWarpGeomCorrPanel::UpdateButtons()
{
    const GeometricCorrectionOutput* entry = GetCurrentEntry();
    bool addColumns = false;
    bool removeColumns = false;
    bool addRows = false;
    bool removeRows = false;
    bool reset = false;
    bool mode = entry != nullptr;
    if (entry != nullptr) {
        switch (entry->GetType()) {
        case GeometricCorrectionOutput::kLinear:
        case GeometricCorrectionOutput::kCurve:
            // The limit is tested against the count before the insert: with 19 columns the button
            // is still live, with 20 it is grey. Removing has no such test here.
            addColumns = entry->GetColumnCount() < kMaxPoints;
            removeColumns = true;
            addRows = entry->GetRowCount() < kMaxPoints;
            removeRows = true;
            reset = true;
            break;
        case GeometricCorrectionOutput::kBezier:
            reset = true;
            break;
        default:
            break;
        }
    }
    const std::pair<wxWindow*, bool> states[] = {{addColumns_, addColumns}, {removeColumns_, removeColumns},
                                                 {addRows_, addRows},       {removeRows_, removeRows},
                                                 {reset_, reset},           {mode_, mode}};
    for (const auto& [control, enabled] : states) {
        if (control != nullptr) {
            control->Enable(enabled);
        }
    }
    for (wxWindow* control : {static_cast<wxWindow*>(addColumns_), static_cast<wxWindow*>(removeColumns_)}) {
        if (control != nullptr) {
            control->Refresh();
        }
    }
    UpdateModeChoice();
    Refresh();
}

// The selection goes first, since an edit may have removed or moved the points it refers to. The
// buttons come last because the new counts decide whether more points may be added.
void SWScreenWarpGeomCorrPanel::RedrawGrid()
{
    if (grid_ != nullptr) {
        grid_->ClearSelection();
        grid_->UpdateGrid();
        grid_->Refresh(false);
    }
    UpdateButtons();
}

void SWScreenWarpGeomCorrPanel::ChangeControlPoints(Operation operation)
{
    GeometricCorrectionOutput* entry = GetCurrentEntry();
    if (entry == nullptr) {
        return;
    }
    {
        // The lock covers the change of the points, the base data and the mark together, so
        // another thread that takes the same lock never meets a half-changed grid. It is released
        // at the end of the block, before the redraw.
        const auto lock = settings_->Lock();
        switch (operation) {
        case kAddColumns:
            if (entry->GetRowCount() > 0 && entry->GetColumnCount() >= kMaxPoints) {
                UpdateButtons();
                return;
            }
            entry->InsertColumns();
            break;
        case kRemoveColumns:
            entry->RemoveColumns();
            break;
        case kAddRows:
            // A click at the limit changes nothing: the buttons are brought up to date and the
            // return skips the base data and the change mark. With 20 rows nothing is inserted,
            // with 19 the insert goes ahead.
            if (entry->GetRowCount() >= kMaxPoints) {
                UpdateButtons();
                return;
            }
            entry->InsertRows();
            break;
        case kRemoveRows:
            entry->RemoveRows();
            break;
        }
        // The base data is renewed after the points have changed and before the grid is marked, so
        // whoever reacts to the mark finds both in step.
        entry->UpdateBaseData();
        entry->MarkChanged();
    }
    RedrawGrid();
}

void SWScreenWarpGeomCorrPanel::OnAddColumns(wxCommandEvent& /*event*/)
{
    ChangeControlPoints(kAddColumns);
}

void SWScreenWarpGeomCorrPanel::OnRemoveColumns(wxCommandEvent& /*event*/)
{
    ChangeControlPoints(kRemoveColumns);
}

void SWScreenWarpGeomCorrPanel::OnAddRows(wxCommandEvent& /*event*/)
{
    ChangeControlPoints(kAddRows);
}

void SWScreenWarpGeomCorrPanel::OnRemoveRows(wxCommandEvent& /*event*/)
{
    ChangeControlPoints(kRemoveRows);
}

void SWScreenWarpGeomCorrPanel::OnResetControlPoints(wxCommandEvent& /*event*/)
{
    GeometricCorrectionOutput* entry = GetCurrentEntry();
    if (entry == nullptr) {
        return;
    }
    {
        const auto lock = settings_->Lock();
        const auto reset = [](GeometricCorrectionOutput& grid) {
            grid.ResetControlPoints();
            grid.UpdateBaseData();
            grid.MarkChanged();
        };
        reset(*entry);
        // Resetting the overall grid also resets the grid of each single output, all under one
        // lock. Resetting a single output leaves the others and the overall grid alone.
        if (current_ == SWScreenWarpDialog::kOverall) {
            for (int32_t i = 0; i < settings_->GetOutputCount(); ++i) {
                reset(*settings_->GetOutput(i));
            }
        }
    }
    RedrawGrid();
}

void SWScreenWarpGeomCorrPanel::OnWarpMode(wxCommandEvent& event)
{
    GeometricCorrectionOutput* entry = GetCurrentEntry();
    if (entry == nullptr) {
        return;
    }
    // A combo box reports -1 when nothing is selected. That and anything above 3 count as mode 0.
    int32_t mode = event.GetSelection();
    if (mode < 0 || mode > 3) {
        mode = 0;
    }
    // Picking the mode already in use ends here, so no grid is marked changed for it.
    if (mode == entry->GetType()) {
        return;
    }
    {
        const auto lock = settings_->Lock();
        // Marks the grid changed; linear and curve keep their points.
        entry->SetType(mode, true);
        // A mode picked for the overall output is handed on only to outputs that have no warp.
        // With the outputs at none, curve and none, picking linear turns the first and third to
        // linear and leaves the curve as it is.
        if (current_ == SWScreenWarpDialog::kOverall) {
            for (int32_t i = 0; i < settings_->GetOutputCount(); ++i) {
                GeometricCorrectionOutput* output = settings_->GetOutput(i);
                if (output->GetType() == GeometricCorrectionOutput::kNone) {
                    output->SetType(mode, true);
                }
            }
        }
        settings_->MarkChanged();
    }
    RedrawGrid();
}

void SWScreenWarpGeomCorrPanel::OnMagneticBorder(wxCommandEvent& /*event*/)
{
    if (grid_ != nullptr && magneticBorder_ != nullptr) {
        grid_->SetMagneticBorder(magneticBorder_->GetValue());
    }
}

// The editor's view is made before UpdateGrid and released when the page is hidden. This part runs
// even inside a notebook, where the panel's own visibility is left untouched and the call reports
// true.
bool SWScreenWarpGeomCorrPanel::Show(bool show)
{
    if (grid_ != nullptr) {
        if (show) {
            grid_->CreateView();
            grid_->UpdateGrid();
        } else {
            grid_->ReleaseView();
        }
        grid_->Show(show);
    }
    // As a notebook page the notebook shows and hides the panel itself; a
    // hidden page would also lose its tab.
    if (dynamic_cast<wxBookCtrlBase*>(GetParent()) != nullptr) {
        return true;
    }
    return wxPanel::Show(show);
}
