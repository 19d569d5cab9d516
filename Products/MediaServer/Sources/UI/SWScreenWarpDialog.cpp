/*
 * Runs the dialog that edits the geometric correction and the custom soft edges of a wall of
 * projector outputs. Both settings objects come from the master control, and edits go straight to
 * them; closing the dialog writes them to files. Init must run once the layout's controls exist:
 * it reads the grid, finds the controls, sizes the settings to the grid and ends by selecting
 * output 0. From then on SelectOutput is the hub that keeps the two panels, the output chooser and
 * the title on the same output. Controls the layout lacks stay null and are skipped.
 */
#include "UI/SWScreenWarpDialog.h"

#include <algorithm>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/ProjectorGridFiles.h"
#include "Engine/SoftEdgeSettingsRecord.h"
#include "Model/ControlVariable.h"
#include "Model/FourCharCode.h"
#include "Model/MasterControl.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "UI/SWScreenWarpGeomCorrPanel.h"
#include "UI/SWScreenWarpOutputSelectionWidget.h"
#include "UI/SWScreenWarpSoftEdgePanel.h"
#include "UI/XevApplication.h"
#include "UI/XevFrame.h"
#include "UI/XevMasterControlPanel.h"
#include "UI/XevMessageBoxService.h"
#include "UIBase/LayoutEvents.h"
#include "UIBase/Widgets/XevToggleButtons.h"

// Registers the class with the toolkit's run-time type system, so it can be created by name. This
// relies on the constructor taking no arguments.
wxIMPLEMENT_DYNAMIC_CLASS(SWScreenWarpDialog, FixedDPIFontDialog);

wxBEGIN_EVENT_TABLE(SWScreenWarpDialog, FixedDPIFontDialog)
    EVT_CLOSE(SWScreenWarpDialog::OnClose)
wxEND_EVENT_TABLE()

SWScreenWarpDialog::SWScreenWarpDialog()
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_TOGGLEBUTTON, &SWScreenWarpDialog::OnShowFullScreenGrid, this, XRCID("ID_GEOMCORR_SHOWFULLSCREENGRID"));
    Bind(wxEVT_TOGGLEBUTTON, &SWScreenWarpDialog::OnShowTestScreen, this, XRCID("ID_GEOMCORR_SHOWTESTSCREEN"));
    Bind(wxEVT_CHECKBOX, &SWScreenWarpDialog::OnUseCustomSoftEdge, this, XRCID("ID_GEOMCORR_USECUSTOMSOFTEDGE"));
    Bind(wxEVT_CHECKBOX, &SWScreenWarpDialog::OnSymmetricValues, this, XRCID("ID_SYMETRIC_VALUE_CHECKBOX"));
    Bind(wxEVT_BUTTON, &SWScreenWarpDialog::OnResetCustomSoftEdge, this, XRCID("ID_GEOMCORR_RESETCOSTSOFTEDGE"));

    // The dialog borrows both settings objects and doesn't own them. Without a master control the
    // pointers keep their earlier value, which is why the methods below test them before use.
    if (MasterControl* master = MasterControl::Instance()) {
        geometric_ = &master->GetGeometricCorrectionSettings();
        softEdges_ = &master->GetCustomSoftEdgeSettings();
    }
}

// Names an output by row letter and column number, counting outputs row by row. With 4 columns,
// index 5 gives row 5 / 4 = 1, so 'B', and column 5 % 4 + 1 = 2: "Output B2". The overall index
// must be caught first, or 999 would be split into a row and a column as well.
std::wstring SWScreenWarpDialog::TitleOf(int32_t index, int32_t columns)
{
    if (index == kOverall) {
        return L"Geometric Correction: Overall Output";
    }
    // A grid of zero columns would otherwise divide by zero.
    const int32_t across = std::max(columns, 1);
    return wxString::Format("Geometric Correction: Output %c%d", static_cast<char>('A' + index / across),
                            index % across + 1)
        .ToStdWstring();
}

// Height in pixels for the output chooser: 48 for up to two rows, then 17 per row plus 14, capped
// at 200. Three rows give 65, ten give 184, and eleven would give 201 and so get 200.
int SWScreenWarpDialog::ChooserHeight(int32_t rows) noexcept
{
    return rows < 3 ? 48 : std::min(rows * 17 + 14, 200);
}

// Connects the dialog to its controls and loads the current state into them. The order matters:
// the panels need their Init and the settings their grid size before the closing SelectOutput
// hands records to the panels.
void SWScreenWarpDialog::Init()
{
    SoftEdgeSettingsRecord grid;
    MasterControl* master = MasterControl::Instance();
    if (master != nullptr) {
        master->GetSoftEdgeSettings(grid);
    }
    columns_ = grid.columns;
    rows_ = grid.rows;
    if (geometric_ != nullptr) {
        // One correction per output, set before the geometry panel receives the settings further
        // down.
        geometric_->SetOutputCount(columns_ * rows_);
    }

    chooser_ = XRCCTRL(*this, "ID_GEOMCORR_OUTPUTSELECTION", SWScreenWarpOutputSelectionWidget);
    if (chooser_ != nullptr) {
        chooser_->SetGrid(columns_, rows_);
        chooser_->SetSelectedOutput(0);
        const wxSize size(300, ChooserHeight(rows_));
        // Size, minimum and maximum are all the same, so that the Layout and Fit calls at the end
        // can't stretch or shrink the chooser.
        chooser_->SetSize(size);
        chooser_->SetMinSize(size);
        chooser_->SetMaxSize(size);
    }

    const Path buttons(L"res:bitmaps/buttons/");
    testScreenToggle_ = XRCCTRL(*this, "ID_GEOMCORR_SHOWTESTSCREEN", XevToggleButton);
    if (testScreenToggle_ != nullptr) {
        testScreenToggle_->LoadBitmaps(buttons, L"softedgesetup", true);
        const ControlVariable* setup = master != nullptr ? master->FindVariable(MakeFourCharCode("SEST")) : nullptr;
        // The variable is a float, so anything above 0.5 counts as on. A missing variable shows
        // the toggle as off.
        testScreenToggle_->SetValue(true, setup != nullptr && setup->GetValue() > 0.5F ? 1.0F : 0.0F);
    }
    fullScreenGridToggle_ = XRCCTRL(*this, "ID_GEOMCORR_SHOWFULLSCREENGRID", XevToggleButton);
    if (fullScreenGridToggle_ != nullptr) {
        fullScreenGridToggle_->LoadBitmaps(buttons, L"geomfullgrid", false);
        fullScreenGridToggle_->SetValue(true, geometric_ != nullptr && geometric_->GetShowGrid() ? 1.0F : 0.0F);
    }

    customSoftEdgeBox_ = XRCCTRL(*this, "ID_GEOMCORR_USECUSTOMSOFTEDGE", wxCheckBox);
    symmetricBox_ = XRCCTRL(*this, "ID_SYMETRIC_VALUE_CHECKBOX", wxCheckBox);
    if (softEdges_ != nullptr) {
        if (customSoftEdgeBox_ != nullptr) {
            customSoftEdgeBox_->SetValue(softEdges_->GetUseCustomSettings());
        }
        if (symmetricBox_ != nullptr) {
            symmetricBox_->SetValue(softEdges_->GetUseSymetricValues());
        }
    }

    geomCorrPanel_ = XRCCTRL(*this, "ID_GEOMCORR_GEOMCORRPANEL", SWScreenWarpGeomCorrPanel);
    if (geomCorrPanel_ != nullptr) {
        geomCorrPanel_->Init(this, columns_, rows_, geometric_);
    }
    softEdgePanel_ = XRCCTRL(*this, "ID_GEOMCORR_SOFTEDGEPANEL", SWScreenWarpSoftEdgePanel);
    if (softEdgePanel_ != nullptr) {
        softEdgePanel_->Init(this);
        softEdgePanel_->SetOverallRecord(softEdges_ != nullptr ? &softEdges_->GetGlobalSoftEdge() : nullptr);
    }

    notebook_ = XRCCTRL(*this, "ID_GEOMCORRDIAGNOTEBOOK", wxNotebook);
    if (notebook_ != nullptr) {
        notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &SWScreenWarpDialog::OnNotebookPageChanging, this,
                        wxID_ANY);
    }
    LoadButtonBitmaps();

    // Brings the soft-edge records to the wall's grid. SelectOutput asks for their number and
    // addresses, so this has to come before it.
    if (softEdges_ != nullptr) {
        softEdges_->SetResolution(columns_, rows_, &grid);
    }
    if (geometric_ != nullptr) {
        geometric_->SetOutputCount(columns_ * rows_);
    }
    Layout();
    Fit();
    SelectOutput(0, true);
}

// Gives the control-point buttons their normal and disabled pictures. A button missing from the
// layout is passed over, and a picture that can't be loaded leaves the button with what it had.
void SWScreenWarpDialog::LoadButtonBitmaps()
{
    struct Images {
        const char* id;
        const wchar_t* normal;
        const wchar_t* disabled;
    };
    static constexpr Images kButtons[] = {
        {"ID_GEOMCORR_ADDHORZCTRPTS", L"horz_button.png", L"horz_button_dis.png"},
        {"ID_GEOMCORR_REMHORZCTRPTS", L"horz_button_rem.png", L"horz_button_rem_dis.png"},
        {"ID_GEOMCORR_ADDVERTCTRPTS", L"vert_button.png", L"vert_button_dis.png"},
        {"ID_GEOMCORR_REMVERTCTRPTS", L"vert_button_rem.png", L"vert_button_rem_dis.png"},
        {"ID_GEOMCORR_RESETCTRPTS", L"button_reset.png", L"button_reset_dis.png"},
    };
    BitmapResourceService* pictures = BitmapResourceService::Instance();
    if (pictures == nullptr) {
        return;
    }
    const std::wstring folder = L"res:bitmaps/geocorr/";
    for (const Images& images : kButtons) {
        auto* button = dynamic_cast<wxBitmapButton*>(FindWindow(XRCID(images.id)));
        if (button == nullptr) {
            continue;
        }
        if (const std::shared_ptr<wxBitmap> normal = pictures->GetBitmap(Path(folder + images.normal, true))) {
            button->SetBitmapLabel(*normal);
        }
        if (const std::shared_ptr<wxBitmap> disabled = pictures->GetBitmap(Path(folder + images.disabled, true))) {
            button->SetBitmapDisabled(*disabled);
        }
    }
}

// Makes one output, or the overall output, current everywhere. With updateSoftEdge false the
// soft-edge panel keeps the records it was given before, while the geometry panel, the chooser and
// the title still change.
void SWScreenWarpDialog::SelectOutput(int32_t index, bool updateSoftEdge)
{
    selected_ = index;
    if (geomCorrPanel_ != nullptr) {
        geomCorrPanel_->SetOutput(index);
    }
    if (updateSoftEdge && softEdgePanel_ != nullptr && softEdges_ != nullptr) {
        // The records are taken again on every selection, after any resize.
        const auto lock = softEdges_->Lock();
        const int32_t blocks = softEdges_->GetOutputCount();
        // Turns an index outside the records into null, so callers can pass -1 for "no such
        // output".
        const auto blockOf = [&](int32_t i) { return i >= 0 && i < blocks ? softEdges_->GetOutput(i) : nullptr; };
        // 999 is the overall output even on a wall of a thousand outputs or more.
        const bool overall = index == kOverall;
        SoftEdgeScreenOutput* block = overall ? nullptr : blockOf(index);
        // Null stands for the overall output, but also for an index that has no record. Both cases
        // put the panel in overall mode, with the full list of outputs handed over before the mode
        // is switched.
        if (block != nullptr) {
            softEdgePanel_->SetOverallMode(false);
        } else {
            std::vector<SoftEdgeScreenOutput*> all;
            all.reserve(static_cast<size_t>(blocks));
            for (int32_t i = 0; i < blocks; ++i) {
                all.push_back(softEdges_->GetOutput(i));
            }
            softEdgePanel_->SetOverallOutputs(all);
            softEdgePanel_->SetOverallMode(true);
        }
        softEdgePanel_->SetOutput(block);

        SoftEdgeSettingsRecord grid;
        if (MasterControl* master = MasterControl::Instance()) {
            master->GetSoftEdgeSettings(grid);
        }
        // Order is left, above, right, below; null marks an outer edge of the wall. The array
        // stays all null for the overall output and for an empty grid, which also avoids a
        // division by zero.
        std::array<SoftEdgeScreenOutput*, 4> neighbours{};
        if (!overall && grid.columns != 0 && grid.rows != 0) {
            const int32_t row = index / grid.columns;
            const int32_t column = index % grid.columns;
            // The column and row tests are needed because plain index arithmetic would wrap
            // around. On a wall of 4 columns and 3 rows, output 4 starts the second row: index - 1
            // is 3, the far end of the row above, so left must be null. Its other neighbours are 0
            // above, 5 right and 8 below.
            neighbours[0] = blockOf(column > 0 ? index - 1 : -1);
            neighbours[1] = blockOf(row > 0 ? index - grid.columns : -1);
            neighbours[2] = blockOf(column < grid.columns - 1 ? index + 1 : -1);
            neighbours[3] = blockOf(row < grid.rows - 1 ? index + grid.columns : -1);
        }
        softEdgePanel_->SetNeighbours(neighbours[0], neighbours[1], neighbours[2], neighbours[3]);
    }
    if (chooser_ != nullptr) {
        chooser_->SetSelectedOutput(selected_);
        chooser_->Refresh();
    }
    SetTitle(TitleOf(index, columns_));
}

void SWScreenWarpDialog::UpdateGeomCorrButtons()
{
    if (geomCorrPanel_ != nullptr) {
        geomCorrPanel_->UpdateButtons();
    }
}

// Turns the custom soft edges on from code. Setting a wxCheckBox by program sends no event, so
// OnUseCustomSoftEdge doesn't run and the setting has to be written here as well as the box.
void SWScreenWarpDialog::MarkCustomSoftEdgeUsed()
{
    if (softEdges_ != nullptr) {
        softEdges_->SetUseCustomSettings(true);
    }
    if (customSoftEdgeBox_ != nullptr && !customSoftEdgeBox_->GetValue()) {
        customSoftEdgeBox_->SetValue(true);
    }
}

void SWScreenWarpDialog::OnNotebookPageChanging(wxBookCtrlEvent& event)
{
    // The event arrives before the switch and its selection is the page about to open; page 1
    // holds the soft edges.
    if (event.GetSelection() == 1) {
        if (geomCorrPanel_ != nullptr) {
            geomCorrPanel_->Show(false);
        }
        // The notebook shows the soft-edge page itself (hiding a page would
        // also hide its tab).
        if (softEdgePageNotYetShown_) {
            SelectOutput(0, true);
            softEdgePageNotYetShown_ = false;
        }
    } else {
        if (geomCorrPanel_ != nullptr) {
            geomCorrPanel_->Show(true);
        }
    }
}

void SWScreenWarpDialog::OnShowFullScreenGrid(wxCommandEvent& /*event*/)
{
    if (fullScreenGridToggle_ == nullptr || geometric_ == nullptr) {
        return;
    }
    const bool show = fullScreenGridToggle_->GetState();
    // Written only on a real change, so that the counter isn't raised for nothing.
    if (show != geometric_->GetShowGrid()) {
        // Raises the counter the engine reads.
        geometric_->SetShowGrid(show);
    }
}

void SWScreenWarpDialog::OnShowTestScreen(wxCommandEvent& /*event*/)
{
    MasterControl* master = MasterControl::Instance();
    if (master == nullptr || testScreenToggle_ == nullptr) {
        return;
    }
    // The master control picks the next state and the button shows what it returns, so the button
    // can't drift from the engine's setting.
    testScreenToggle_->SetState(master->CycleSoftEdgeSetup());
}

void SWScreenWarpDialog::OnUseCustomSoftEdge(wxCommandEvent& /*event*/)
{
    if (softEdges_ != nullptr && customSoftEdgeBox_ != nullptr) {
        softEdges_->SetUseCustomSettings(customSoftEdgeBox_->GetValue());
    }
    UpdateMasterControlPanel();
}

void SWScreenWarpDialog::OnSymmetricValues(wxCommandEvent& /*event*/)
{
    if (softEdges_ != nullptr && symmetricBox_ != nullptr) {
        softEdges_->SetUseSymetricValues(symmetricBox_->GetValue());
    }
    UpdateMasterControlPanel();
}

// Brings the main window's master panel up to date after a soft-edge option changed here. Any link
// in the chain from application to frame to panel may be missing, and then nothing happens.
void SWScreenWarpDialog::UpdateMasterControlPanel()
{
    XevApplication* application = XevApplication::GetInstance();
    auto* frame = application != nullptr ? dynamic_cast<XevFrame*>(application->GetMainFrame()) : nullptr;
    if (XevMasterControlPanel* panel = frame != nullptr ? frame->GetMasterControlPanel() : nullptr) {
        panel->UpdateControls(nullptr, nullptr);
        panel->Refresh();
    }
}

void SWScreenWarpDialog::OnResetCustomSoftEdge(wxCommandEvent& /*event*/)
{
    if (softEdges_ == nullptr) {
        return;
    }
    SoftEdgeSettingsRecord grid;
    if (MasterControl* master = MasterControl::Instance()) {
        master->GetSoftEdgeSettings(grid);
    }
    // Resets to the grid size read in Init, with the master control's present soft-edge record
    // passed along. The panel is then told to reload, since its controls would still show the old
    // values.
    softEdges_->Reset(columns_, rows_, &grid);
    if (softEdgePanel_ != nullptr) {
        softEdgePanel_->UpdateControls();
    }
}

// Takes the correction grid off the outputs before saving, so it doesn't stay on the wall once the
// dialog is gone.
void SWScreenWarpDialog::OnClose(wxCloseEvent& event)
{
    if (geomCorrPanel_ != nullptr) {
        geomCorrPanel_->Show(false);
    }
    if (geometric_ != nullptr && geometric_->GetShowGrid()) {
        geometric_->SetShowGrid(false);
    }
    SaveSettings();
    // Passes the event on, so the base class still carries out the close itself.
    event.Skip();
}

void SWScreenWarpDialog::SaveSettings()
{
    struct File {
        const wchar_t* name;
        bool saved;
    };
    // Both saves run while this array is built, before any message appears, so a failure of the
    // first file doesn't keep the second from being written. Settings that don't exist count as
    // saved.
    const File files[] = {
        {GeometricCorrectionSettings::kFileName, geometric_ == nullptr || geometric_->Save()},
        {CustomSoftEdgeSettings::kFileName, softEdges_ == nullptr || softEdges_->Save()},
    };
    for (const File& file : files) {
        if (file.saved) {
            continue;
        }
        // The user believes the wall is stored: say which file and why not.
        const std::wstring reason = ResolveProjectorGridFile(file.name)
                                        ? L"the file could not be written in the media library folder"
                                        : L"the media library folder does not exist";
        XevMessageBoxService::ShowMessage(L"The file \"" + std::wstring(file.name) + L"\" could not be saved: " +
                                              reason + L".",
                                          L"Error", wxOK | wxICON_ERROR | wxCENTRE);
    }
}
