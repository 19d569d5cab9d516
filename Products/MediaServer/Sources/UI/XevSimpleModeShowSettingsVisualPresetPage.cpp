/*
 * Edits the controller mappings of five rows, the trigger, the pause and three parameters, for one
 * patch and cell or for all of them, and previews the visual of a single cell. The patch and cell
 * spins are the address: GetPatchIndex and GetCellIndex read them anew on each call, with -1 for
 * all, so the spins' value and enabled state belong to the page's state. To edit, a handler takes
 * a selection from BuildSelection, changes it and hands it to ApplySelection, which writes it to
 * the working copy. OnSelectionShown goes the other way, from a selection to the controls.
 * PopulateControls has to find the controls before any of this can work.
 */
#include "UI/XevSimpleModeShowSettingsVisualPresetPage.h"

#include <wx/link.h>

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

#include "Log/ZelLog.h"
#include "Model/CellBindingSelections.h"
#include "Model/ControlMappings.h"
#include "Model/FourCharCode.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModeShow.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevSimpleModeShowSettingsVisualPresetPage, wxPanel);
wxFORCE_LINK_THIS_MODULE(XevSimpleModeShowSettingsVisualPresetPage)

namespace {

// These numbers must match the order of the AddControlRow calls in PopulateControls. Rows 0 and 1
// map to named targets, and rows 2 to 4 to the parameters 0 to 2.
constexpr int32_t kTriggerRow = 0;
constexpr int32_t kPauseRow = 1;
constexpr int32_t kFirstParameterRow = 2;
constexpr int32_t kRowCount = 5;

// Targets are kept as UTF-8 strings while parameter names are wide, so names go through this
// conversion before they are stored or compared.
std::string Narrow(std::wstring_view text)
{
    return wxString(text.data(), text.size()).ToStdString(wxConvUTF8);
}

// A spin's value as an index (-1 for all) within count, while it is enabled.
int32_t IndexOf(const wxSpinCtrl* spin, int32_t count)
{
    // Ticking an all box disables its spin, and that alone makes the address mean all. The spin
    // keeps its number, so unticking the box brings the former patch or cell back.
    if (spin == nullptr || !spin->IsEnabled()) {
        return -1;
    }
    // With a count of 8, the value 1 gives index 0 and 8 gives 7, while 0 gives -1 and so means
    // all.
    const int32_t index = spin->GetValue() - 1;
    return index >= 0 && index < count ? index : -1;
}

// Returns null for a missing picture and for one that is not usable, so callers have a single test
// to make.
std::shared_ptr<wxBitmap> Picture(const wchar_t* path)
{
    std::shared_ptr<wxBitmap> bitmap = BitmapResourceService::Instance()->GetBitmap(Path(path, true));
    return bitmap && bitmap->IsOk() ? bitmap : nullptr;
}

} // namespace

XevSimpleModeShowSettingsVisualPresetPage::XevSimpleModeShowSettingsVisualPresetPage() = default;

XevSimpleModeShowSettingsVisualPresetPage::~XevSimpleModeShowSettingsVisualPresetPage()
{
    thumbnail_.reset();
    blank_.reset();
    noVisual_.reset();
}

bool XevSimpleModeShowSettingsVisualPresetPage::InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy,
                                                                 int32_t patch, int32_t cell)
{
    // Spins count from 1; 0 reads as all.
    initialPatch_ = std::clamp(patch + 1, 0, kPatchCount);
    // A cell of 4 becomes the spin value 5, and -1 becomes 0. PopulateControls puts both values
    // into the spins, so they are stored before Init.
    initialCell_ = std::clamp(cell + 1, 0, kCellCount);
    return Init(workingCopy);
}

int32_t XevSimpleModeShowSettingsVisualPresetPage::GetPatchIndex() const
{
    return IndexOf(patchSpin_, kPatchCount);
}

int32_t XevSimpleModeShowSettingsVisualPresetPage::GetCellIndex() const
{
    return IndexOf(cellSpin_, kCellCount);
}

bool XevSimpleModeShowSettingsVisualPresetPage::IsMultipleSelection() const
{
    return GetPatchIndex() < 0 || GetCellIndex() < 0;
}

// Looks up the controls, prepares the pictures, adds the rows and binds the handlers last, so that
// setting up the spins cannot call a handler on a half-built page.
void XevSimpleModeShowSettingsVisualPresetPage::PopulateControls()
{
    preview_ = XRCCTRL(*this, "ID_VISUAL_PREVIEW", wxStaticBitmap);
    cellSpin_ = XRCCTRL(*this, "ID_SPINCTRL_CELL", wxSpinCtrl);
    patchSpin_ = XRCCTRL(*this, "ID_SPINCTRL_PATCH", wxSpinCtrl);
    destination_ = XRCCTRL(*this, "ID_COMBOBOX_DESTINATION", wxComboBox);
    previousCell_ = XRCCTRL(*this, "ID_PREV_CELL", wxButton);
    nextCell_ = XRCCTRL(*this, "ID_NEXT_CELL", wxButton);
    resetDestination_ = XRCCTRL(*this, "ID_BUTTON_RESET_CTRL_DESTINATION", wxButton);
    lockDestination_ = XRCCTRL(*this, "ID_LOCK_DESTINATION", wxButton);
    allCells_ = XRCCTRL(*this, "ID_CHECKBOX_CELL", wxCheckBox);
    allPatches_ = XRCCTRL(*this, "ID_CHECKBOX_PATCH", wxCheckBox);
    parameterBox_ = FindWindow(XRCID("ID_STATIC_BOX_MIDI_CONTROLLER"));
    const void* controls[] = {preview_,     cellSpin_,        patchSpin_,       destination_, previousCell_, nextCell_,
                              resetDestination_, lockDestination_, allCells_, allPatches_, parameterBox_};
    // The handlers use these pointers without checking them. With one control missing, the method
    // returns before binding, and no handler of this page is ever attached.
    if (std::any_of(std::begin(controls), std::end(controls), [](const void* control) { return control == nullptr; })) {
        ZEL_LOG_ERROR("The visual preset page lacks controls of its layout");
        return;
    }
    preview_->SetClientSize(kPreviewWidth, kPreviewHeight);
    // The minimum is the full size that results from the client size just set, borders included;
    // it keeps the sizer from shrinking the preview below it.
    preview_->SetMinSize(preview_->GetSize());
    for (wxSpinCtrl* spin : {patchSpin_, cellSpin_}) {
        // wx sends wxEVT_TEXT_ENTER only to controls with this style, and OnSpinEnter depends on
        // that event.
        spin->SetWindowStyleFlag(spin->GetWindowStyleFlag() | wxTE_PROCESS_ENTER);
    }
    patchSpin_->SetRange(0, kPatchCount);
    cellSpin_->SetRange(0, kCellCount);
    patchSpin_->SetValue(initialPatch_);
    cellSpin_->SetValue(initialCell_);

    const std::pair<wxButton*, const wchar_t*> pictures[] = {
        {previousCell_, L"res:bitmaps/buttons/arrow-left.png"},
        {nextCell_, L"res:bitmaps/buttons/arrow-right.png"},
        {resetDestination_, L"res:bitmaps/buttons/reset.png"},
        {lockDestination_, L"res:bitmaps/buttons/padlock-locked.png"},
    };
    for (const auto& [button, path] : pictures) {
        if (const std::shared_ptr<wxBitmap> picture = Picture(path)) {
            button->SetBitmap(*picture);
        }
    }
    // Hidden to begin with, as the box belongs to the parameter rows; OnSelectionShown shows it
    // when one of them is selected.
    parameterBox_->Hide();

    const wxSize size = preview_->GetClientSize();
    if (const std::shared_ptr<wxBitmap> picture = Picture(L"bitmap:miscs/no_visual.jpg")) {
        wxImage image = picture->ConvertToImage();
        // Neither an image nor a bitmap can have a side of zero, so each side is raised to at
        // least 1 in case the preview has no area yet.
        image.Rescale(std::max(size.x, 1), std::max(size.y, 1), wxIMAGE_QUALITY_HIGH);
        noVisual_ = std::make_shared<wxBitmap>(image);
    }
    blank_ = std::make_shared<wxBitmap>(std::max(size.x, 1), std::max(size.y, 1));
    {
        // The inner block ends the memory DC's life before the bitmap is used. A bitmap still
        // selected into a DC must not be handed to a control.
        wxMemoryDC dc(*blank_);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
    }

    // The order of these calls fixes the row numbers: trigger 0, pause 1, parameters 2 to 4.
    // Adding or moving a row means changing the row constants too, or edits reach the wrong
    // mapping.
    AddControlRow(ControlMappings::GetControlDisplayName("INTENSITY"), 1, kMidiMask | kKeyboardMask | kDmxMask);
    AddControlRow(ControlMappings::GetControlDisplayName(TargetOfRow(kPauseRow)), 0,
                  kMidiMask | kKeyboardMask | kDmxMask);
    for (const char* label : {"Parameter 1", "Parameter 2", "Parameter 3"}) {
        AddControlRow(label, 1, kMidiMask | kKeyboardMask | kDmxMask);
    }

    cellSpin_->Bind(wxEVT_SPINCTRL, &XevSimpleModeShowSettingsVisualPresetPage::OnCellSpin, this);
    patchSpin_->Bind(wxEVT_SPINCTRL, &XevSimpleModeShowSettingsVisualPresetPage::OnCellSpin, this);
    cellSpin_->Bind(wxEVT_TEXT_ENTER, &XevSimpleModeShowSettingsVisualPresetPage::OnSpinEnter, this);
    patchSpin_->Bind(wxEVT_TEXT_ENTER, &XevSimpleModeShowSettingsVisualPresetPage::OnSpinEnter, this);
    previousCell_->Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsVisualPresetPage::OnPreviousCell, this);
    nextCell_->Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsVisualPresetPage::OnNextCell, this);
    destination_->Bind(wxEVT_COMBOBOX, &XevSimpleModeShowSettingsVisualPresetPage::OnDestination, this);
    resetDestination_->Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsVisualPresetPage::OnResetDestination, this);
    lockDestination_->Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsVisualPresetPage::OnUnlockDestination, this);
    allCells_->Bind(wxEVT_CHECKBOX, &XevSimpleModeShowSettingsVisualPresetPage::OnAllCells, this);
    allPatches_->Bind(wxEVT_CHECKBOX, &XevSimpleModeShowSettingsVisualPresetPage::OnAllPatches, this);
    UpdatePreview();
}

// Meant for the two target rows only: any row other than the trigger gives the pause name.
// BuildSelection and ApplySelection send the parameter rows another way before they call it.
std::string XevSimpleModeShowSettingsVisualPresetPage::TargetOfRow(int32_t row)
{
    if (row == kTriggerRow) {
        return "INTENSITY";
    }
    return Narrow(SimpleModeCell::GetParameterName(MakeFourCharCode("MPPE")));
}

// Reads what the working copy holds for the selected row at the current address. Without a working
// copy or a valid row it logs and returns an empty selection, and ApplySelection then refuses to
// write under the same test.
ControlMappingSelection XevSimpleModeShowSettingsVisualPresetPage::BuildSelection()
{
    const int32_t row = GetSelectedRow();
    if (!GetWorkingCopy() || row < 0 || row >= kRowCount) {
        ZEL_LOG_ERROR("Invalid controller selection");
        return {};
    }
    if (row < kFirstParameterRow) {
        return ReadTargetSelection(*GetWorkingCopy(), GetPatchIndex(), GetCellIndex(), TargetOfRow(row));
    }
    // Parameters are counted from 0, so row 2 reads parameter 0 and row 4 parameter 2.
    return ReadParameterSelection(*GetWorkingCopy(), GetPatchIndex(), GetCellIndex(), row - kFirstParameterRow);
}

void XevSimpleModeShowSettingsVisualPresetPage::ApplySelection(const ControlMappingSelection& selection)
{
    const int32_t row = GetSelectedRow();
    if (!GetWorkingCopy() || row < 0 || row >= kRowCount) {
        ZEL_LOG_ERROR("Invalid controller selection");
        return;
    }
    if (row < kFirstParameterRow) {
        WriteTargetSelection(*GetWorkingCopy(), GetPatchIndex(), GetCellIndex(), TargetOfRow(row), selection);
    } else {
        WriteParameterSelection(*GetWorkingCopy(), GetPatchIndex(), GetCellIndex(), row - kFirstParameterRow,
                                selection);
    }
}

// Fills the destination list anew and shows the selection's target in it. The list holds the long
// names while the target is a parameter name, so the descriptors serve to translate; OnDestination
// translates back.
void XevSimpleModeShowSettingsVisualPresetPage::OnSelectionShown(const ControlMappingSelection& selection)
{
    if (destination_ == nullptr) {
        return;
    }
    destination_->Clear();
    // The empty first entry lets the user choose no destination: OnDestination finds no descriptor
    // for it and leaves the target cleared.
    destination_->Append(wxEmptyString);
    const std::string target = selection.IsTargetMixed() ? std::string() : selection.GetTarget();
    wxString shown;
    for (const SimpleModeCell::ParameterDescriptor& descriptor : SimpleModeCell::GetParameterDescriptors()) {
        destination_->Append(descriptor.longName);
        if (!target.empty() && Narrow(SimpleModeCell::GetParameterName(descriptor.code)) == target) {
            shown = descriptor.longName;
        }
    }
    destination_->SetValue(shown);
    // When the addressed cells have different targets, the box is shown empty and locked, so one
    // target cannot replace them all until the user unlocks it.
    SetLockButton(lockDestination_, destinationLocked_, selection.IsTargetMixed());
    destination_->Enable(!destinationLocked_);
    const bool parameterRow = GetSelectedRow() >= kFirstParameterRow;
    // The page is laid out again only when the box really appears or disappears. The cached best
    // size has to be dropped first, or the layout would go by the old one.
    if (parameterBox_->IsShown() != parameterRow) {
        parameterBox_->Show(parameterRow);
        InvalidateBestSize();
        Layout();
    }
    UpdatePreview();
}

// A null picture, such as noVisual_ after its resource failed to load, leaves the image on screen
// unchanged.
void XevSimpleModeShowSettingsVisualPresetPage::ShowPreview(std::shared_ptr<wxBitmap> picture)
{
    shownPreview_ = picture;
    if (preview_ != nullptr && picture) {
        preview_->SetBitmap(*picture);
    }
}

void XevSimpleModeShowSettingsVisualPresetPage::UpdatePreview()
{
    SimpleModeShow* show = SimpleModeShow::Existing();
    const int32_t patch = GetPatchIndex();
    const int32_t cell = GetCellIndex();
    // Only a single cell has a picture: with either index at -1, or without a show, nothing is
    // looked up and the blank one appears. The cell comes from the show itself, not from the
    // working copy.
    const SimpleModeCell* found = show != nullptr && patch >= 0 && cell >= 0 ? show->FindCell(patch, cell) : nullptr;
    if (found == nullptr) {
        ShowPreview(blank_);
        return;
    }
    const MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get();
    const MediaLibraryFolder* folder = library != nullptr ? library->GetFolder(found->GetVisualLibrary()) : nullptr;
    VisualSource* file = folder != nullptr ? folder->GetFile(found->GetVisualFile()) : nullptr;
    if (file == nullptr) {
        // File number 0 gets the picture for no visual. Any other number whose library or file
        // cannot be found gets the blank one.
        ShowPreview(found->GetVisualFile() == 0 ? noVisual_ : blank_);
        return;
    }
    wxImage image;
    MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
    if (sources == nullptr || !sources->GetThumbnail(file, image) || !image.IsOk()) {
        ShowPreview(blank_);
        return;
    }
    const wxSize size = preview_->GetClientSize();
    image.Rescale(std::max(size.x, 1), std::max(size.y, 1), wxIMAGE_QUALITY_NORMAL);
    thumbnail_ = std::make_shared<wxBitmap>(image);
    ShowPreview(thumbnail_);
}

// The locks matter only when an edit reaches several cells, so they are hidden for a single one.
// The all handlers call this after changing the spins' enabled state, which IsMultipleSelection
// depends on.
void XevSimpleModeShowSettingsVisualPresetPage::UpdateLockVisibility()
{
    lockDestination_->Show(IsMultipleSelection());
    ShowLockControls(IsMultipleSelection());
}

void XevSimpleModeShowSettingsVisualPresetPage::OnCellSpin(wxSpinEvent&)
{
    RefreshEditors();
}

void XevSimpleModeShowSettingsVisualPresetPage::OnSpinEnter(wxCommandEvent&)
{
    RefreshEditors();
}

// Stepping down from 1 gives 0, which means all cells. Setting the value from code sends no spin
// event, so the editors are refreshed explicitly.
void XevSimpleModeShowSettingsVisualPresetPage::OnPreviousCell(wxCommandEvent&)
{
    // The spin keeps the value within its range.
    cellSpin_->SetValue(cellSpin_->IsEnabled() ? cellSpin_->GetValue() - 1 : -1);
    RefreshEditors();
}

void XevSimpleModeShowSettingsVisualPresetPage::OnNextCell(wxCommandEvent&)
{
    cellSpin_->SetValue(cellSpin_->IsEnabled() ? cellSpin_->GetValue() + 1 : 1);
    RefreshEditors();
}

// Reads the whole selection, replaces its target and writes it back, so whatever else the
// selection holds is kept. The target is cleared first, and a choice without a matching descriptor
// therefore stores none.
void XevSimpleModeShowSettingsVisualPresetPage::OnDestination(wxCommandEvent&)
{
    ControlMappingSelection selection = BuildSelection();
    const wxString chosen = destination_->GetValue();
    selection.ClearTarget();
    for (const SimpleModeCell::ParameterDescriptor& descriptor : SimpleModeCell::GetParameterDescriptors()) {
        if (chosen == descriptor.longName) {
            selection.SetTarget(Narrow(SimpleModeCell::GetParameterName(descriptor.code)));
            break;
        }
    }
    ApplySelection(selection);
}

void XevSimpleModeShowSettingsVisualPresetPage::OnResetDestination(wxCommandEvent&)
{
    ControlMappingSelection selection = BuildSelection();
    selection.ClearTarget();
    ApplySelection(selection);
    // Needed here, unlike in OnDestination, because the combo box still shows the target that was
    // just cleared.
    RefreshEditors();
}

void XevSimpleModeShowSettingsVisualPresetPage::OnUnlockDestination(wxCommandEvent&)
{
    // Uses the lock state from before the click: a locked box (true) is enabled and the button is
    // then given false; an unlocked one is disabled and the button given true.
    destination_->Enable(destinationLocked_);
    SetLockButton(lockDestination_, destinationLocked_, !destinationLocked_);
}

void XevSimpleModeShowSettingsVisualPresetPage::OnAllCells(wxCommandEvent&)
{
    // The spin's enabled state must change before the two calls below, since both depend on the
    // address and a disabled spin reads as all cells. The arrows follow the spin, as they have
    // nothing to step while all cells are meant.
    const bool enabled = !allCells_->IsChecked();
    for (wxWindow* control : std::initializer_list<wxWindow*>{cellSpin_, previousCell_, nextCell_}) {
        control->Enable(enabled);
    }
    UpdateLockVisibility();
    RefreshEditors();
}

void XevSimpleModeShowSettingsVisualPresetPage::OnAllPatches(wxCommandEvent&)
{
    // As with the cells, disabling the spin is what turns the patch index into -1, so it comes
    // before the refresh.
    patchSpin_->Enable(!allPatches_->IsChecked());
    UpdateLockVisibility();
    RefreshEditors();
}
