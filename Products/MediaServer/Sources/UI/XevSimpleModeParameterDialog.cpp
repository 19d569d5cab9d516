/*
 * Edits one cell's playback, effect, position and mixing parameters in a dialog whose controls
 * come from a layout resource. BuildControls must run before SetCell, because the refresh uses the
 * combos and placement variables it creates. Most handlers write straight to the cell by
 * four-character code, and the cell's notification then reaches OnCellChanged, which marks the
 * preset group as modified. Refreshes go the other way, from cell to controls, under flags that
 * keep them from being taken for user input. The preset buttons change the shared lists and pass
 * the change on to the show. OK, the close box and Escape all leave through Finish.
 */
#include "UI/XevSimpleModeParameterDialog.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "Application/SimpleModePresets.h"
#include "Effects/Effect.h"
#include "Effects/EffectLibrary.h"
#include "File/ZelFileName.h"
#include "Model/ControlVariable.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/Preferences.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModeShow.h"
#include "Model/TextLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "System/SetupData.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevSliderTextCombo.h"
#include "UIBase/LayoutEvents.h"
#include "UIBase/Widgets/XevStaticBitmap.h"
#include "UIBase/Widgets/XevTextWidget.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"

namespace {

// Reads exactly four characters, so shorter codes are padded in the tables, as in "RED_" and
// "HUE_". The copy adds the terminating zero.
FourCharCode Code(const char* code) noexcept
{
    const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
    return MakeFourCharCode(letters);
}

// A name missing from the layout, or one borne by another widget type, asserts in debug builds and
// gives null. Callers test for null, so the dialog can open without that control.
template <typename Widget>
Widget* Find(wxWindow* parent, const wxString& name)
{
    Widget* widget = dynamic_cast<Widget*>(parent->FindWindow(XRCID(name)));
    wxASSERT_MSG(widget != nullptr, name);
    return widget;
}

// One slider and text pair tied to one cell parameter. The display limits are the numbers the user
// sees and valueMaximum is the top of the parameter range behind them: FADE shows 0 to 10000 for
// values 0 to 0.1.
struct ComboRow {
    // The middle part of the control names, from which SliderName and TextName build the full
    // ones.
    const char* row;
    const char* code;
    int displayMinimum;
    int displayMaximum;
    float valueMaximum;
};

// The rows bound to cell parameters, over the value range 0..valueMaximum.
const ComboRow kComboRows[] = {
    {"SPEED", "MSPD", 0, 400, 1.0f},           {"LOOPSTART", "MSTP", 0, 100, 1.0f},
    {"LOOPIN", "MLPB", 0, 100, 1.0f},          {"LOOPOUT", "MLPE", 0, 100, 1.0f},
    {"EFFECT_#1", "FXP1", 0, 100, 1.0f},       {"EFFECT_#2", "FXP2", 0, 100, 1.0f},
    {"EFFECT_#3", "FXP3", 0, 100, 1.0f},       {"EFFECT_#4", "FXP4", 0, 100, 1.0f},
    {"POSITIONZ", "POSZ", -100, 100, 1.0f},    {"ROTATIONX", "ROTX", -180, 180, 1.0f},
    {"ROTATIONY", "ROTY", -180, 180, 1.0f},    {"ROTATIONZ", "ROTZ", -180, 180, 1.0f},
    {"TRANSPARENCY", "FTPM", 0, 100, 1.0f},    {"RED", "RED_", 0, 100, 1.0f},
    {"GREEN", "GREN", 0, 100, 1.0f},           {"BLUE", "BLUE", 0, 100, 1.0f},
    {"HUE", "HUE_", 0, 100, 1.0f},             {"SATURATION", "SATU", 0, 100, 1.0f},
    {"VALUE", "VALU", 0, 100, 1.0f},           {"CENTER", "MSKC", 0, 100, 1.0f},
    {"SIZE", "MSKW", 0, 100, 1.0f},            {"TILING", "TILE", 0, 100, 1.0f},
    {"FADE", "TSPM", 0, 10000, 0.1f},
};

// The slider and text names of a row; "EFFECT_#n" rows are numbered at the end.
wxString SliderName(const wxString& row)
{
    // "EFFECT_#" is eight characters long, so Mid(8) leaves the number: "EFFECT_#2" gives
    // "ID_SPARAM_EFFECT_SLIDER2", while "SPEED" gives "ID_SPARAM_SPEED_SLIDER".
    if (row.StartsWith("EFFECT_#")) {
        return "ID_SPARAM_EFFECT_SLIDER" + row.Mid(8);
    }
    return "ID_SPARAM_" + row + "_SLIDER";
}

wxString TextName(const wxString& row)
{
    if (row.StartsWith("EFFECT_#")) {
        return "ID_SPARAM_EFFECT_TEXT" + row.Mid(8);
    }
    return "ID_SPARAM_" + row + "_TEXT";
}

// These four are kept out of kComboRows because the position shown depends on the size as well.
// They go through the dialog's own variables, in this order, which OnPlacementChanged relies on.
const char* const kPlacementRows[4] = {"POSITIONX", "POSITIONY", "WIDTH", "HEIGHT"};
const char* const kPlacementCodes[4] = {"POSX", "POSY", "SIZX", "SIZY"};

struct ToggleRow {
    const char* name;
    const wchar_t* picture;
};

// The order matters: a toggle's position here is the index used by kModes in OnLoopToggle and the
// number stored in kLoopToggleOfMode.
const ToggleRow kLoopToggles[10] = {
    {"ID_SPARAM_PLAY_LFWD", L"loop-lfwd"},          {"ID_SPARAM_PLAY_LBWD", L"loop-lbwd"},
    {"ID_SPARAM_PLAY_OFWD", L"loop-ofwd"},          {"ID_SPARAM_PLAY_OBWD", L"loop-obwd"},
    {"ID_SPARAM_PLAY_SFRAME", L"loop-inf"},         {"ID_SPARAM_PLAY_EFRAME", L"loop-outf"},
    {"ID_SPARAM_PLAY_PONG", L"loop-ping"},          {"ID_SPARAM_PLAY_OFWD_FREEZE", L"loop-offwd"},
    {"ID_SPARAM_PLAY_OBWD_FREEZE", L"loop-ofbwd"}, {"ID_SPARAM_PLAY_TIMECODE", L"loop-tc"},
};
// The loop toggle lit for each loop mode 0..11.
constexpr int kLoopToggleOfMode[12] = {0, 2, 2, 1, 3, 3, 6, 4, 5, 7, 8, 9};
// In this mode the speed slider runs to 255 instead of 400, and volume and pan are disabled.
constexpr int kTimecodeLoopMode = 11;

// The position of a row is the shape number given to the cell, so reordering the rows would change
// what the buttons set.
const ToggleRow kShapeToggles[3] = {
    {"ID_SPARAM_SHAPE_PLANE", L"shape-plane"},
    {"ID_SPARAM_SHAPE_CUBE", L"shape-cube"},
    {"ID_SPARAM_SHAPE_SPHERE", L"shape-sphere"},
};
const ToggleRow kCopyToggles[6] = {
    {"ID_SPARAM_COPY_NONE", L"blnd-mix"}, {"ID_SPARAM_COPY_ADD", L"blnd-add"}, {"ID_SPARAM_COPY_SUB", L"blnd-subs"},
    {"ID_SPARAM_COPY_MULT", L"blnd-mult"}, {"ID_SPARAM_COPY_MAX", L"blnd-max"}, {"ID_SPARAM_COPY_MIN", L"blnd-min"},
};
// The copy mode behind each row of kCopyToggles, position by position. The modes are not
// consecutive: the fifth toggle, "ID_SPARAM_COPY_MAX", stands for 13.
constexpr int kCopyModes[6] = {0, 3, 4, 2, 13, 12};
// As with the shapes, the position of a row is the mask type itself.
const ToggleRow kMaskToggles[5] = {
    {"ID_SPARAM_MASK_NONE", L"msk-none"},         {"ID_SPARAM_MASK_LUMABR", L"msk-lum-br"},
    {"ID_SPARAM_MASK_LUMABP", L"msk-lum-bp"},     {"ID_SPARAM_MASK_CHROMABR", L"msk-chro-br"},
    {"ID_SPARAM_MASK_CHROMABP", L"msk-chro-bp"},
};
const char* const kRotationModes[3] = {"ID_SPARAM_ROTATIONX_MODE", "ID_SPARAM_ROTATIONY_MODE",
                                       "ID_SPARAM_ROTATIONZ_MODE"};
// Runs parallel to kRotationModes: the check box at a position writes the code at the same
// position.
const char* const kRotationModeCodes[3] = {"RTMX", "RTMY", "RTMZ"};

// The item order is shared with kSteps in OnAspectRatio and with the bands that UpdateControls
// searches.
const wchar_t* const kAspectRatios[6] = {L"stretch", L"auto", L"4:3", L"16:9", L"16:10", L"5:4"};

// Describes one preset group: the names of its choice and four buttons, and the parameters that
// belong to it.
struct GroupRow {
    const char* choice;
    const char* save;
    const char* saveNew;
    const char* remove;
    const char* rename;
    // The codes Store writes into a preset of the group.
    std::vector<const char*> stored;
    // The codes whose change marks the group as modified.
    std::vector<const char*> watched;
};

// The group number indexes the table unchecked, so it must be 0 to 2, and the rows must stand in
// the order of the group constants. The table is built on the first call and then shared.
const GroupRow& GroupTable(int group)
{
    static const GroupRow kGroups[3] = {
        {"ID_SPARAM_EFFECT_PRESET",
         "ID_SPARAM_EFFECT_SAVE",
         "ID_SPARAM_EFFECT_SAVENEW",
         "ID_SPARAM_EFFECT_DELETE",
         "ID_SPARAM_EFFECT_RENAME",
         {"EFCT", "FXP1", "FXP2", "FXP3", "FXP4"},
         {"EFCT", "FXP1", "FXP2", "FXP3", "FXP4"}},
        {"ID_SPARAM_POS_PRESET",
         "ID_SPARAM_POS_SAVE",
         "ID_SPARAM_POS_SAVENEW",
         "ID_SPARAM_POS_DELETE",
         "ID_SPARAM_POS_RENAME",
         {"SHAP", "POSX", "POSY", "POSZ", "SIZX", "SIZY", "ROTX", "ROTY", "ROTZ", "RTMX", "RTMY", "RTMZ"},
         {"POSX", "POSY", "POSZ", "ROTX", "ROTY", "ROTZ", "RTMX", "RTMY", "RTMZ", "SIZX", "SIZY", "SHAP"}},
        {"ID_SPARAM_MIX_PRESET",
         "ID_SPARAM_MIX_SAVE",
         "ID_SPARAM_MIX_SAVENEW",
         "ID_SPARAM_MIX_DELETE",
         "ID_SPARAM_MIX_RENAME",
         {"FTPM", "RED_", "GREN", "BLUE", "HUE_", "SATU", "VALU", "CSOF", "ASPR", "SVOL", "SPAN", "CPMD", "MSKT",
          "MSKC", "MSKW", "TSPM", "TILE"},
         {"CPMD", "MSKT", "MSKC", "MSKW", "MSKS", "TSPM", "TILE", "FTPM", "RED_", "GREN", "BLUE", "HUE_", "SATU",
          "VALU"}},
    };
    return kGroups[group];
}

// round(v x 255).
int Step(float value)
{
    // Rounding matters because a step divided by 255 may come back slightly low: 48 / 255 x 255
    // could be 47.99, which truncation would turn into 47. An exact half goes up, so 0.5 gives
    // 128.
    return static_cast<int>(std::lround(value * 255.0f));
}

// The position of the window of that id among the controls; -1 for none.
template <typename Control, size_t kCount>
int IndexOfId(const std::array<Control*, kCount>& controls, int id)
{
    // Null entries, left by controls the layout lacks, are passed over, so the result can be used
    // as an index without another null test.
    for (size_t i = 0; i < kCount; ++i) {
        if (controls[i] != nullptr && controls[i]->GetId() == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::shared_ptr<wxBitmap> Picture(const wchar_t* path)
{
    return BitmapResourceService::Instance()->GetBitmap(Path(path));
}

} // namespace

wxBEGIN_EVENT_TABLE(XevSimpleModeParameterDialog, FixedDPIFontDialog)
    EVT_BUTTON(wxID_OK, XevSimpleModeParameterDialog::OnOk)
    EVT_CLOSE(XevSimpleModeParameterDialog::OnClose)
    EVT_CHAR_HOOK(XevSimpleModeParameterDialog::OnCharHook)
wxEND_EVENT_TABLE()

XevSimpleModeParameterDialog::XevSimpleModeParameterDialog()
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_SPINCTRL, &XevSimpleModeParameterDialog::OnVisualSpin, this, XRCID("ID_SPARAM_VISUAL"));
    // Stepping with the arrows raises the spin event and typing raises the text event, so both are
    // bound to the one handler. The library and text fields below follow the same pattern.
    Bind(wxEVT_TEXT, &XevSimpleModeParameterDialog::OnVisualSpin, this, XRCID("ID_SPARAM_VISUAL"));
    Bind(wxEVT_SPINCTRL, &XevSimpleModeParameterDialog::OnLibrarySpin, this, XRCID("ID_SPARAM_LIBRARY"));
    Bind(wxEVT_TEXT, &XevSimpleModeParameterDialog::OnLibrarySpin, this, XRCID("ID_SPARAM_LIBRARY"));
    // The ten toggles share a handler, which finds out which one was pressed by looking up the
    // event id in loopToggles_.
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_LFWD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_LBWD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_OFWD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_OBWD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_SFRAME"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_EFRAME"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_PONG"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_OFWD_FREEZE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_OBWD_FREEZE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnLoopToggle, this, XRCID("ID_SPARAM_PLAY_TIMECODE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnShapeToggle, this, XRCID("ID_SPARAM_SHAPE_PLANE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnShapeToggle, this, XRCID("ID_SPARAM_SHAPE_CUBE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnShapeToggle, this, XRCID("ID_SPARAM_SHAPE_SPHERE"));
    Bind(wxEVT_CHECKBOX, &XevSimpleModeParameterDialog::OnRotationMode, this, XRCID("ID_SPARAM_ROTATIONX_MODE"));
    Bind(wxEVT_CHECKBOX, &XevSimpleModeParameterDialog::OnRotationMode, this, XRCID("ID_SPARAM_ROTATIONY_MODE"));
    Bind(wxEVT_CHECKBOX, &XevSimpleModeParameterDialog::OnRotationMode, this, XRCID("ID_SPARAM_ROTATIONZ_MODE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnMaskToggle, this, XRCID("ID_SPARAM_MASK_NONE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnMaskToggle, this, XRCID("ID_SPARAM_MASK_LUMABR"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnMaskToggle, this, XRCID("ID_SPARAM_MASK_LUMABP"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnMaskToggle, this, XRCID("ID_SPARAM_MASK_CHROMABR"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnMaskToggle, this, XRCID("ID_SPARAM_MASK_CHROMABP"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnCopyToggle, this, XRCID("ID_SPARAM_COPY_NONE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnCopyToggle, this, XRCID("ID_SPARAM_COPY_ADD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnCopyToggle, this, XRCID("ID_SPARAM_COPY_SUB"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnCopyToggle, this, XRCID("ID_SPARAM_COPY_MULT"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnCopyToggle, this, XRCID("ID_SPARAM_COPY_MAX"));
    Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeParameterDialog::OnCopyToggle, this, XRCID("ID_SPARAM_COPY_MIN"));
    Bind(wxEVT_CHOICE, &XevSimpleModeParameterDialog::OnEffectSelected, this, XRCID("ID_SPARAMS_EFFECT_LIST"));
    Bind(wxEVT_CHOICE, &XevSimpleModeParameterDialog::OnPriority, this, XRCID("ID_SPARAM_PRIORITY"));
    Bind(wxEVT_SPINCTRL, &XevSimpleModeParameterDialog::OnText, this, XRCID("ID_SPARAM_TEXT"));
    Bind(wxEVT_TEXT, &XevSimpleModeParameterDialog::OnText, this, XRCID("ID_SPARAM_TEXT"));
    Bind(wxEVT_CHOICE, &XevSimpleModeParameterDialog::OnAspectRatio, this, XRCID("ID_SPARAM_ASPECT_RATIO"));
    BindCommandScroll(*this, &XevSimpleModeParameterDialog::OnVolume, XRCID("ID_SPARAM_VOLUME"));
    BindCommandScroll(*this, &XevSimpleModeParameterDialog::OnPan, XRCID("ID_SPARAM_PAN"));
    // The preset buttons of the three groups share one handler for each action; GroupOfControl
    // tells from the event id which group is meant.
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetSave, this, XRCID("ID_SPARAM_EFFECT_SAVE"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetSave, this, XRCID("ID_SPARAM_POS_SAVE"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetSave, this, XRCID("ID_SPARAM_MIX_SAVE"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetSaveNew, this, XRCID("ID_SPARAM_EFFECT_SAVENEW"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetSaveNew, this, XRCID("ID_SPARAM_POS_SAVENEW"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetSaveNew, this, XRCID("ID_SPARAM_MIX_SAVENEW"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetRename, this, XRCID("ID_SPARAM_EFFECT_RENAME"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetRename, this, XRCID("ID_SPARAM_POS_RENAME"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetRename, this, XRCID("ID_SPARAM_MIX_RENAME"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetDelete, this, XRCID("ID_SPARAM_EFFECT_DELETE"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetDelete, this, XRCID("ID_SPARAM_POS_DELETE"));
    Bind(wxEVT_BUTTON, &XevSimpleModeParameterDialog::OnPresetDelete, this, XRCID("ID_SPARAM_MIX_DELETE"));
    Bind(wxEVT_CHOICE, &XevSimpleModeParameterDialog::OnPresetSelected, this, XRCID("ID_SPARAM_EFFECT_PRESET"));
    Bind(wxEVT_CHOICE, &XevSimpleModeParameterDialog::OnPresetSelected, this, XRCID("ID_SPARAM_POS_PRESET"));
    Bind(wxEVT_CHOICE, &XevSimpleModeParameterDialog::OnPresetSelected, this, XRCID("ID_SPARAM_MIX_PRESET"));
}

XevSimpleModeParameterDialog::~XevSimpleModeParameterDialog()
{
    // The combos leave the sliders' and texts' handler stacks while the
    // windows are still there.
    if (cell_ != nullptr) {
        UnregisterCallback(cell_);
    }
    // The callback goes first, so that taking the row apart cannot call back into the dialog.
    for (Placement& row : placement_) {
        if (row.variable != nullptr) {
            UnregisterCallback(row.variable.get());
        }
        // The combo holds a plain pointer to the variable it was bound to, so it must be destroyed
        // before the variable.
        row.combo.reset();
        row.variable.reset();
    }
    combos_.clear();
    lastSeen_.clear();
}

bool XevSimpleModeParameterDialog::BuildControls()
{
    // Looked up without Find, so a layout that has no cell number picture raises no assertion;
    // SetCellId then does nothing.
    cellId_ = dynamic_cast<wxStaticBitmap*>(FindWindow(XRCID("ID_SPARAM_CELLID")));
    visualIcon_ = Find<XevStaticBitmap>(this, "ID_SPARAM_VISUAL_ICON");
    library_ = Find<XevSpinButton>(this, "ID_SPARAM_LIBRARY");
    visual_ = Find<XevSpinButton>(this, "ID_SPARAM_VISUAL");
    effectList_ = Find<wxChoice>(this, "ID_SPARAMS_EFFECT_LIST");
    effectIcon_ = Find<XevStaticBitmap>(this, "ID_SPARAM_EFFECT_ICON");
    // The control names count from 1 and the arrays from 0: effectSliders_[0] is
    // "ID_SPARAM_EFFECT_SLIDER1".
    for (size_t i = 0; i < effectSliders_.size(); ++i) {
        const wxString number = wxString::Format("%d", static_cast<int>(i) + 1);
        effectSliders_[i] = Find<wxSlider>(this, "ID_SPARAM_EFFECT_SLIDER" + number);
        effectTexts_[i] = Find<XevTextWidget>(this, "ID_SPARAM_EFFECT_TEXT" + number);
        effectLabels_[i] = Find<wxStaticText>(this, "ID_EFFECT_PARAM" + number);
    }
    text_ = Find<wxSpinCtrl>(this, "ID_SPARAM_TEXT");
    textValue_ = Find<wxStaticText>(this, "ID_SPARAM_TEXTVALUE");
    for (size_t i = 0; i < rotationModes_.size(); ++i) {
        rotationModes_[i] = Find<wxCheckBox>(this, kRotationModes[i]);
    }
    aspectRatio_ = Find<wxChoice>(this, "ID_SPARAM_ASPECT_RATIO");
    volume_ = Find<wxSlider>(this, "ID_SPARAM_VOLUME");
    pan_ = Find<wxSlider>(this, "ID_SPARAM_PAN");
    priority_ = Find<wxChoice>(this, "ID_SPARAM_PRIORITY");
    for (int group = 0; group < kGroupCount; ++group) {
        const GroupRow& row = GroupTable(group);
        PresetGroup& controls = groups_[static_cast<size_t>(group)];
        controls.choice = Find<wxChoice>(this, row.choice);
        controls.save = Find<wxButton>(this, row.save);
        controls.saveNew = Find<wxButton>(this, row.saveNew);
        controls.remove = Find<wxButton>(this, row.remove);
        controls.rename = Find<wxButton>(this, row.rename);
    }
    LoadToggles();
    if (visualIcon_ != nullptr) {
        visualIcon_->Bind(wxEVT_LEFT_DOWN, &XevSimpleModeParameterDialog::OnVisualIconClick, this);
    }
    if (aspectRatio_ != nullptr) {
        aspectRatio_->Clear();
        for (const wchar_t* item : kAspectRatios) {
            aspectRatio_->Append(item);
        }
        aspectRatio_->SetSelection(0);
    }
    noVisualPicture_ = Picture(L"bitmap:miscs/no_visual.jpg");
    emptyPicture_ = Picture(L"bitmap:miscs/empty.jpg");
    CreateCombos();
    CreatePlacement();
    if (effectList_ != nullptr) {
        // Must stay the first item, since UpdateControls selects position 0 for a cell without an
        // effect.
        effectList_->Append("No effect");
        EffectLibrary* effects = EffectLibrary::GetInstance();
        for (int32_t i = 0; i < effects->GetEffectCount(); ++i) {
            // Null entries of the library are left out, so list positions may differ from library
            // indexes. The dialog therefore selects and reads effects by name.
            if (Effect* effect = effects->GetEffectAt(i)) {
                effectList_->Append(effect->GetName());
            }
        }
    }
    // Without setup data the flag stays false, and OnLoopToggle uses the modes of its table
    // unchanged.
    onceAndBlack_ = false;
    if (SetupData* setup = SetupData::GetInstance()) {
        setup->GetBool(L"PLAY_ONCE_AND_BLACK", onceAndBlack_);
    }
    return true;
}

void XevSimpleModeParameterDialog::LoadToggles()
{
    const Path folder(L"res:bitmaps/buttons/", true);
    const wxColour highlight = XevApplication::GetHighlightColour();
    // Returns null for a missing button instead of skipping it, so the arrays keep the same
    // positions as the tables.
    const auto load = [&](const ToggleRow& row) {
        auto* button = Find<XevGradientToggleButton>(this, row.name);
        if (button != nullptr) {
            button->LoadBitmaps(folder, row.picture, highlight, highlight);
        }
        return button;
    };
    for (size_t i = 0; i < loopToggles_.size(); ++i) {
        loopToggles_[i] = load(kLoopToggles[i]);
    }
    for (size_t i = 0; i < shapeToggles_.size(); ++i) {
        shapeToggles_[i] = load(kShapeToggles[i]);
    }
    for (size_t i = 0; i < copyToggles_.size(); ++i) {
        copyToggles_[i] = load(kCopyToggles[i]);
    }
    for (size_t i = 0; i < maskToggles_.size(); ++i) {
        maskToggles_[i] = load(kMaskToggles[i]);
    }
}

void XevSimpleModeParameterDialog::CreateCombos()
{
    for (const ComboRow& row : kComboRows) {
        auto* slider = Find<wxSlider>(this, SliderName(row.row));
        auto* text = Find<XevTextWidget>(this, TextName(row.row));
        // A row lacking one of its two controls gets no combo. GetCombo then returns null for its
        // code, and the loops over combos_ pass it by.
        if (slider == nullptr || text == nullptr) {
            continue;
        }
        combos_[Code(row.code)] = std::make_unique<XevSliderTextComboCell>(slider, text, row.displayMinimum,
                                                                           row.displayMaximum, 0.0f, row.valueMaximum);
    }
}

// Gives the placement rows pixel ranges taken from the preferred output size. For 1920 x 1080,
// POSITIONX runs from -1920 to 1920 and HEIGHT from 0 to 1080, while the variables behind them
// hold 0 to 1.
void XevSimpleModeParameterDialog::CreatePlacement()
{
    const Preferences* preferences = Preferences::Instance();
    // At least 1, so that a size of 0 or less in the preferences cannot produce an empty slider
    // range.
    const int width = std::max(1, preferences->GetWidth());
    const int height = std::max(1, preferences->GetHeight());
    const int minimum[4] = {-width, -height, 0, 0};
    const int maximum[4] = {width, height, width, height};
    for (size_t i = 0; i < placement_.size(); ++i) {
        Placement& row = placement_[i];
        // Created even when the row's controls are missing, because UpdateControls and
        // OnPlacementChanged read the four variables without a null test.
        row.variable = std::make_unique<ControlVariable>(L"", Code(kPlacementCodes[i]));
        RegisterCallback(row.variable.get(), &XevSimpleModeParameterDialog::OnPlacementChanged);
        auto* slider = Find<wxSlider>(this, SliderName(kPlacementRows[i]));
        auto* text = Find<XevTextWidget>(this, TextName(kPlacementRows[i]));
        if (slider == nullptr || text == nullptr) {
            continue;
        }
        row.combo = std::make_unique<XevSliderTextComboControlVariable>(slider, text, minimum[i], maximum[i], 0.0f,
                                                                        1.0f);
        row.combo->Bind(row.variable.get());
    }
}

// Null for a code that has no combo, so callers have to test the result.
XevSliderTextComboCell* XevSimpleModeParameterDialog::GetCombo(FourCharCode code) const
{
    const auto found = combos_.find(code);
    return found != combos_.end() ? found->second.get() : nullptr;
}

XevSliderTextComboControlVariable* XevSimpleModeParameterDialog::GetPlacementCombo(int index) const
{
    return index >= 0 && index < 4 ? placement_[static_cast<size_t>(index)].combo.get() : nullptr;
}

// Makes the dialog edit this cell, which must not be null. The controls are filled first, then the
// preset lists, then the remembered values, and the dialog starts listening at the end.
void XevSimpleModeParameterDialog::SetCell(SimpleModeCell* cell)
{
    wxASSERT(cell != nullptr);
    // Stops listening to the previous cell, whose changes would otherwise still mark the groups
    // here.
    if (cell_ != nullptr && cell_ != cell) {
        UnregisterCallback(cell_);
    }
    cell_ = cell;
    const bool timecode = cell_->GetMovieLoopMode() == kTimecodeLoopMode;
    for (auto& [code, combo] : combos_) {
        // The speed range depends on the loop mode and has to fit before the combo is bound.
        // SetLoopMode compares against this same maximum and then has nothing left to recompute.
        if (code == Code("MSPD")) {
            combo->SetRange(0, timecode ? 255 : 400, false);
        }
        combo->Bind(cell_, code);
        combo->SetValue(-1.0f, false, true);
    }
    UpdateControls();
    for (int group = 0; group < kGroupCount; ++group) {
        // Fill comes before ClearModified because the buttons are enabled according to the preset
        // that Fill selects.
        Fill(group);
        ClearModified(group);
    }
    // The values as they are now: the first change after opening counts.
    lastSeen_.clear();
    for (int group = 0; group < kGroupCount; ++group) {
        for (const char* code : GroupTable(group).watched) {
            // Called for its side effect, so the result is dropped: a code seen for the first time
            // is recorded and reported as unchanged.
            HasParameterChanged(Code(code));
        }
    }
    // Registered last, so that notifications caused by the filling above do not count as edits the
    // first time a cell is shown.
    RegisterCallback(cell_, &XevSimpleModeParameterDialog::OnCellChanged);
}

void XevSimpleModeParameterDialog::SetCellId(int number)
{
    if (cellId_ == nullptr) {
        return;
    }
    // The number becomes part of the file name: 7 asks for "cell_id_7.png".
    const std::wstring path =
        std::wstring(L"res:bitmaps/skin/cell_ids_black/") + wxString::Format("%ls%d.png", L"cell_id_", number).ToStdWstring();
    // If there is no such picture, the previous one stays.
    if (std::shared_ptr<wxBitmap> picture = Picture(path.c_str())) {
        cellId_->SetBitmap(*picture);
    }
}

// Copies the cell's state into the controls. The Set methods called on the way receive the cell's
// own values, so they write nothing to the cell and just bring toggles and ranges up to date.
void XevSimpleModeParameterDialog::UpdateControls()
{
    if (cell_ == nullptr) {
        return;
    }
    // While this is set, the spin and text handlers ignore the events that filling their fields
    // raises; otherwise they would write the values back to the cell.
    refreshing_ = true;
    for (auto& [code, combo] : combos_) {
        combo->SetValue(-1.0f, false, true);
    }
    const float posX = cell_->GetParameterByCode(Code("POSX"));
    const float posY = cell_->GetParameterByCode(Code("POSY"));
    const float sizX = cell_->GetParameterByCode(Code("SIZX"));
    const float sizY = cell_->GetParameterByCode(Code("SIZY"));
    // Converts the stored position to the one shown by taking out a quarter of the size. A
    // position of 0.5 with size 0.5 is shown as 0.5 - 0.125 + 0.25 = 0.625; with size 1 both are
    // equal.
    const float shown[4] = {posX - sizX * 0.25f + 0.25f, posY - sizY * 0.25f + 0.25f, sizX, sizY};
    // The variables are set one after another, and each change may call OnPlacementChanged.
    // Without the flag, the first call would mix a new value with three old ones and write the
    // mixture to the cell.
    refreshingPlacement_ = true;
    for (size_t i = 0; i < placement_.size(); ++i) {
        placement_[i].variable->SetValue(shown[i]);
        if (placement_[i].combo != nullptr) {
            placement_[i].combo->SetValue(-1.0f, false, true);
        }
    }
    refreshingPlacement_ = false;
    RefreshVisualIcon();
    if (library_ != nullptr) {
        library_->SetValueKeepCaret(cell_->GetVisualLibrary());
    }
    if (visual_ != nullptr) {
        visual_->SetValueKeepCaret(cell_->GetVisualFile());
    }
    SetLoopMode(cell_->GetMovieLoopMode());
    Effect* effect = cell_->GetEffect();
    int count = 0;
    if (effect != nullptr) {
        if (effectIcon_ != nullptr) {
            effectIcon_->SetBitmap(effect->GetIcon(1));
        }
        if (effectList_ != nullptr) {
            effectList_->SetStringSelection(effect->GetName());
        }
        count = effect->GetParameterCount();
    } else {
        if (effectIcon_ != nullptr) {
            effectIcon_->SetBitmap(nullptr);
        }
        if (effectList_ != nullptr) {
            effectList_->SetSelection(0);
        }
    }
    for (int i = 0; i < 4; ++i) {
        // An effect with two parameters enables the first two rows; the other two are greyed and
        // lose their labels. Without an effect the count is 0 and the four rows are off.
        const bool enabled = count > i;
        const auto index = static_cast<size_t>(i);
        if (effectSliders_[index] != nullptr) {
            effectSliders_[index]->Enable(enabled);
        }
        if (effectTexts_[index] != nullptr) {
            effectTexts_[index]->Enable(enabled);
        }
        if (effectLabels_[index] != nullptr) {
            effectLabels_[index]->SetLabel(effect != nullptr && enabled ? wxString(effect->GetParameterName(i))
                                                                        : wxString());
        }
    }
    // A field that already holds the number is left alone, so a refresh does not rewrite its text.
    if (text_ != nullptr && text_->GetValue() != Step(cell_->GetParameterByCode(Code("TEXT")))) {
        text_->SetValue(Step(cell_->GetParameterByCode(Code("TEXT"))));
    }
    RefreshTextLabel();
    SetShape(cell_->GetShape());
    for (size_t i = 0; i < rotationModes_.size(); ++i) {
        if (rotationModes_[i] != nullptr) {
            rotationModes_[i]->SetValue(cell_->GetParameterByCode(Code(kRotationModeCodes[i])) > 0.0f);
        }
    }
    SetCopyMode(cell_->GetCopyMode());
    SetMaskType(cell_->GetMaskType());
    if (priority_ != nullptr) {
        // A priority outside the items (a hand-edited file) selects none.
        const int priority = cell_->GetPriority();
        priority_->SetSelection(priority >= 0 && priority < static_cast<int>(priority_->GetCount()) ? priority
                                                                                                   : wxNOT_FOUND);
    }
    if (aspectRatio_ != nullptr) {
        const float aspect = cell_->GetParameterByCode(Code("ASPR"));
        // Each of the first five items owns a band 32 steps wide, and the last item takes the
        // rest. A value of 48 / 255 is not below 32 / 255 but is below 64 / 255, so band 2 matches
        // and item 1 is selected.
        int item = 5;
        for (int band = 1; band <= 5; ++band) {
            if (aspect < static_cast<float>(band * 32) / 255.0f) {
                item = band - 1;
                break;
            }
        }
        aspectRatio_->SetSelection(item);
    }
    if (volume_ != nullptr) {
        // Adding 0.5 before the cut rounds to the nearest percent: 0.456 gives 46.1 and so 46. Pan
        // is handled the same way.
        volume_->SetValue(static_cast<int>(cell_->GetParameterByCode(Code("SVOL")) * 100.0f + 0.5f));
    }
    if (pan_ != nullptr) {
        pan_->SetValue(static_cast<int>(cell_->GetParameterByCode(Code("SPAN")) * 100.0f + 0.5f));
    }
    refreshing_ = false;
}

// One changed row rewrites the four parameters, because the stored position depends on the size.
// Shown at 0.5, a width going from 1 to 0.5 moves POSX from 0.5 to 0.375 while the position on the
// slider stays put.
void XevSimpleModeParameterDialog::OnPlacementChanged(Observable*, ObservableData*)
{
    if (refreshingPlacement_ || cell_ == nullptr) {
        return;
    }
    const float x = placement_[0].variable->GetValue();
    const float y = placement_[1].variable->GetValue();
    const float width = placement_[2].variable->GetValue();
    const float height = placement_[3].variable->GetValue();
    // The inverse of the conversion in UpdateControls, and the two must change together. With the
    // values used there, 0.5 x 0.25 + 0.625 - 0.25 gives back 0.5.
    cell_->SetParameterByCode(Code("POSX"), width * 0.25f + x - 0.25f);
    cell_->SetParameterByCode(Code("POSY"), height * 0.25f + y - 0.25f);
    cell_->SetParameterByCode(Code("SIZX"), width);
    cell_->SetParameterByCode(Code("SIZY"), height);
}

// Serves both the user's toggle and the refresh: the cell is written just when the mode differs,
// while toggles, speed range, volume and pan are set in either case.
void XevSimpleModeParameterDialog::SetLoopMode(int mode)
{
    if (cell_ == nullptr) {
        return;
    }
    if (mode != cell_->GetMovieLoopMode()) {
        cell_->SetMovieLoopMode(mode);
    }
    for (size_t i = 0; i < loopToggles_.size(); ++i) {
        if (loopToggles_[i] != nullptr) {
            // The range test guards the table of twelve, so an unknown mode lights no toggle.
            // Modes 1 and 2 both light toggle 2, and modes 4 and 5 both light toggle 3.
            loopToggles_[i]->SetState(mode >= 0 && mode < 12 && kLoopToggleOfMode[mode] == static_cast<int>(i));
        }
    }
    const bool timecode = mode == kTimecodeLoopMode;
    if (XevSliderTextComboCell* speed = GetCombo(Code("MSPD"))) {
        // Only a new range recomputes the speed: the same one would move it
        // to the slider's whole step.
        const int maximum = timecode ? 255 : 400;
        if (speed->GetDisplayMaximum() != static_cast<float>(maximum)) {
            speed->SetRange(0, maximum, true);
        }
    }
    if (volume_ != nullptr) {
        volume_->Enable(!timecode);
    }
    if (pan_ != nullptr) {
        pan_->Enable(!timecode);
    }
}

void XevSimpleModeParameterDialog::SetShape(int shape)
{
    if (cell_ == nullptr) {
        return;
    }
    if (shape != cell_->GetShape()) {
        cell_->SetShape(shape);
    }
    for (size_t i = 0; i < shapeToggles_.size(); ++i) {
        if (shapeToggles_[i] != nullptr) {
            // Setting the state of the whole row makes the toggles act like radio buttons: the one
            // pressed before goes out, and pressing the lit one again leaves it lit.
            shapeToggles_[i]->SetState(static_cast<int>(i) == shape);
        }
    }
}

void XevSimpleModeParameterDialog::SetCopyMode(int mode)
{
    if (cell_ == nullptr) {
        return;
    }
    if (mode != cell_->GetCopyMode()) {
        cell_->SetCopyMode(mode);
    }
    for (size_t i = 0; i < copyToggles_.size(); ++i) {
        if (copyToggles_[i] != nullptr) {
            // Compares modes rather than positions, since the two differ here. A mode that is not
            // in kCopyModes leaves the row dark.
            copyToggles_[i]->SetState(kCopyModes[i] == mode);
        }
    }
}

void XevSimpleModeParameterDialog::SetMaskType(int type)
{
    if (cell_ == nullptr) {
        return;
    }
    if (type != cell_->GetMaskType()) {
        cell_->SetMaskType(type);
    }
    for (size_t i = 0; i < maskToggles_.size(); ++i) {
        if (maskToggles_[i] != nullptr) {
            maskToggles_[i]->SetState(static_cast<int>(i) == type);
        }
    }
}

void XevSimpleModeParameterDialog::RefreshVisualIcon()
{
    if (cell_ == nullptr || visualIcon_ == nullptr) {
        return;
    }
    const int32_t slot = cell_->GetVisualFile();
    const MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get();
    const MediaLibraryFolder* folder = library != nullptr ? library->GetFolder(cell_->GetVisualLibrary()) : nullptr;
    VisualSource* file = folder != nullptr ? folder->GetFile(slot) : nullptr;
    if (file == nullptr) {
        // Slot 0 shows the "no visual" picture; another slot number that holds no file shows the
        // "empty" one.
        visualIcon_->SetBitmap(slot != 0 ? emptyPicture_ : noVisualPicture_);
        return;
    }
    wxImage image;
    MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
    const wxSize size = visualIcon_->GetClientSize();
    // The size is tested because an image cannot be scaled to a width or height of 0, which a
    // control may have before it is laid out.
    if (sources != nullptr && sources->GetThumbnail(file, image) && image.IsOk() && size.x > 0 && size.y > 0) {
        image.Rescale(size.x, size.y, wxIMAGE_QUALITY_NORMAL);
        thumbnail_ = std::make_shared<wxBitmap>(image);
        visualIcon_->SetBitmap(thumbnail_);
    } else {
        // The file exists but has no usable thumbnail, so the old picture is removed rather than
        // left standing for the wrong visual.
        visualIcon_->SetBitmapPointer(nullptr);
    }
}

void XevSimpleModeParameterDialog::RefreshTextLabel()
{
    if (cell_ == nullptr || textValue_ == nullptr) {
        return;
    }
    const TextLibrary* texts = TextLibrary::Existing();
    std::wstring text =
        texts != nullptr ? Zel::ShownFileName(texts->GetText(Step(cell_->GetParameterByCode(Code("TEXT"))))) : L"";
    // Names of up to 64 characters are shown whole. One of 100 becomes its first 64 plus three
    // dots, 67 in total.
    if (text.size() > 64) {
        text = text.substr(0, 64) + L"...";
    }
    textValue_->SetLabel(text);
}

void XevSimpleModeParameterDialog::OnVisualSpin(wxCommandEvent&)
{
    if (!refreshing_ && cell_ != nullptr && visual_ != nullptr) {
        // The qualified call takes the value of the Channel base and passes it on unscaled, while
        // OnVisualIconClick divides a slot number by 255 for the same parameter.
        cell_->SetParameterByCode(Code("VFIl"), visual_->Channel::GetValue());
        RefreshVisualIcon();
    }
}

void XevSimpleModeParameterDialog::OnLibrarySpin(wxCommandEvent&)
{
    if (!refreshing_ && cell_ != nullptr && library_ != nullptr) {
        cell_->SetParameterByCode(Code("VLIB"), library_->Channel::GetValue());
        RefreshVisualIcon();
    }
}

// kModes is the way back from kLoopToggleOfMode: the toggle at position 4 sets mode 7, and mode 7
// lights toggle 4. The two tables must be changed together.
void XevSimpleModeParameterDialog::OnLoopToggle(wxCommandEvent& event)
{
    static constexpr int kModes[10] = {0, 3, 2, 5, 7, 8, 6, 9, 10, 11};
    const int index = IndexOfId(loopToggles_, event.GetId());
    if (index < 0) {
        return;
    }
    int mode = kModes[index];
    // With the setup flag on, modes 2 and 5 give way to 1 and 4. Their toggles stay the same:
    // position 3 yields 5, becomes 4, and mode 4 lights toggle 3 again.
    if (onceAndBlack_ && (mode == 2 || mode == 5)) {
        mode -= 1;
    }
    SetLoopMode(mode);
}

void XevSimpleModeParameterDialog::OnShapeToggle(wxCommandEvent& event)
{
    const int index = IndexOfId(shapeToggles_, event.GetId());
    if (index >= 0) {
        SetShape(index);
    }
}

void XevSimpleModeParameterDialog::OnRotationMode(wxCommandEvent& event)
{
    const int index = IndexOfId(rotationModes_, event.GetId());
    if (cell_ != nullptr && index >= 0) {
        const auto i = static_cast<size_t>(index);
        // The check box is stored as a parameter of 1 or 0; UpdateControls reads anything above 0
        // as checked.
        cell_->SetParameterByCode(Code(kRotationModeCodes[i]), rotationModes_[i]->GetValue() ? 1.0f : 0.0f);
    }
}

void XevSimpleModeParameterDialog::OnMaskToggle(wxCommandEvent& event)
{
    const int index = IndexOfId(maskToggles_, event.GetId());
    if (index >= 0) {
        SetMaskType(index);
    }
}

void XevSimpleModeParameterDialog::OnCopyToggle(wxCommandEvent& event)
{
    const int index = IndexOfId(copyToggles_, event.GetId());
    if (index >= 0) {
        // The position has to be translated, since a copy mode is not its toggle's position:
        // position 3 sets mode 2.
        SetCopyMode(kCopyModes[index]);
    }
}

void XevSimpleModeParameterDialog::OnEffectSelected(wxCommandEvent&)
{
    if (cell_ == nullptr || effectList_ == nullptr) {
        return;
    }
    // The "No effect" item goes by its text like the others. If the cell has no effect afterwards,
    // its parameter values are left as they were.
    cell_->SetEffectByName(effectList_->GetStringSelection().ToStdWstring());
    if (Effect* effect = cell_->GetEffect()) {
        static const char* const kCodes[4] = {"FXP1", "FXP2", "FXP3", "FXP4"};
        // The new effect starts from its own defaults, because the old values belonged to another
        // effect's parameters. The limit of four matches the parameter rows of the dialog.
        const int count = std::min(effect->GetParameterCount(), 4);
        for (int i = 0; i < count; ++i) {
            cell_->SetParameterByCode(Code(kCodes[i]), effect->GetParameterDefault(i));
        }
    }
    UpdateControls();
}

void XevSimpleModeParameterDialog::OnPriority(wxCommandEvent&)
{
    // A negative selection means that no item is chosen, as after loading a priority outside the
    // list, and is not written to the cell.
    if (cell_ != nullptr && priority_ != nullptr && priority_->GetSelection() >= 0) {
        cell_->SetPriority(priority_->GetSelection());
    }
}

void XevSimpleModeParameterDialog::OnText(wxCommandEvent& event)
{
    if (refreshing_ || cell_ == nullptr || text_ == nullptr) {
        return;
    }
    // The typed text is ahead of the control's value.
    int64_t entry = event.GetEventType() == wxEVT_TEXT ? XevSpinButton::ParseLeadingNumber(event.GetString())
                                                         : text_->GetValue();
    // The number is held in 64 bits, so a long typed entry can be limited to the control's range
    // before it is narrowed to a float.
    entry = std::clamp<int64_t>(entry, text_->GetMin(), text_->GetMax());
    // Stored as a fraction of 255, which Step turns back into the number: 51 becomes 0.2 and reads
    // as 51 again.
    cell_->SetParameterByCode(Code("TEXT"), static_cast<float>(entry) / 255.0f);
    RefreshTextLabel();
}

void XevSimpleModeParameterDialog::OnAspectRatio(wxCommandEvent&)
{
    // The middle of each item's band in UpdateControls, so rounding cannot push a value into the
    // next band: item 2 stores 80 / 255, which lies between 64 / 255 and 96 / 255.
    static constexpr int kSteps[6] = {16, 48, 80, 112, 144, 176};
    const int item = aspectRatio_ != nullptr ? aspectRatio_->GetSelection() : -1;
    if (cell_ != nullptr && item >= 0 && item < 6) {
        cell_->SetParameterByCode(Code("ASPR"), static_cast<float>(kSteps[item]) / 255.0f);
    }
}

// Turns the slider's percent into a fraction, 75 into 0.75. It needs no refreshing test, because
// wxSlider raises no scroll event when its value is set from code.
void XevSimpleModeParameterDialog::OnVolume(wxScrollEvent& event)
{
    if (cell_ != nullptr) {
        cell_->SetParameterByCode(Code("SVOL"), static_cast<float>(event.GetPosition()) * 0.01f);
    }
}

void XevSimpleModeParameterDialog::OnPan(wxScrollEvent& event)
{
    if (cell_ != nullptr) {
        cell_->SetParameterByCode(Code("SPAN"), static_cast<float>(event.GetPosition()) * 0.01f);
    }
}

void XevSimpleModeParameterDialog::OnVisualIconClick(wxMouseEvent&)
{
    XevApplication* application = XevApplication::GetInstance();
    LibraryManagementDlg* dialog = application != nullptr ? application->GetLibraryManagementDialog() : nullptr;
    if (cell_ == nullptr || dialog == nullptr) {
        return;
    }
    dialog->CentreOnParent(wxBOTH);
    // Clears the selection of an earlier visit, so that what is read after OK was picked this
    // time.
    dialog->ClearVisualSelection();
    int32_t folder = 0;
    int32_t slot = 0;
    if (dialog->ShowModal() == wxID_OK && dialog->GetSelectedVisual(folder, slot)) {
        cell_->SetParameterByCode(Code("VFIl"), static_cast<float>(slot) / 255.0f);
        cell_->SetParameterByCode(Code("VLIB"), static_cast<float>(folder) / 255.0f);
        // Brings the library and slot fields as well as the picture in line with the pick.
        UpdateControls();
    }
}

// Presets.

SimpleModePresetList& XevSimpleModeParameterDialog::ListOf(int group)
{
    // Group numbers other than effect and position count as mixing here and in the switches below,
    // so callers reject -1 from GroupOfControl first.
    switch (group) {
    case kEffectGroup: return SimpleModePresetManager::GetEffectPresets();
    case kPositionGroup: return SimpleModePresetManager::GetPositionPresets();
    default: return SimpleModePresetManager::GetMixingPresets();
    }
}

// The cell is used without a test, so callers have to make sure there is one.
const std::wstring& XevSimpleModeParameterDialog::PresetNameOf(int group) const
{
    switch (group) {
    case kEffectGroup: return cell_->GetEffectPresetName();
    case kPositionGroup: return cell_->GetPositionPresetName();
    default: return cell_->GetMixingPresetName();
    }
}

void XevSimpleModeParameterDialog::SetPresetNameOf(int group, const std::wstring& name)
{
    switch (group) {
    case kEffectGroup: cell_->SetEffectPresetName(name); break;
    case kPositionGroup: cell_->SetPositionPresetName(name); break;
    default: cell_->SetMixingPresetName(name); break;
    }
}

// Finds the group to which a preset control belongs, or -1 when the id matches none.
int XevSimpleModeParameterDialog::GroupOfControl(int id) const
{
    for (int group = 0; group < kGroupCount; ++group) {
        const PresetGroup& controls = groups_[static_cast<size_t>(group)];
        // The casts give the pointers one common type, which a braced list in a range-based loop
        // requires.
        for (const wxWindow* window : {static_cast<const wxWindow*>(controls.choice),
                                       static_cast<const wxWindow*>(controls.save),
                                       static_cast<const wxWindow*>(controls.saveNew),
                                       static_cast<const wxWindow*>(controls.remove),
                                       static_cast<const wxWindow*>(controls.rename)}) {
            if (window != nullptr && window->GetId() == id) {
                return group;
            }
        }
    }
    return -1;
}

// Rebuilds the choice in list order and selects the preset the cell names. A name that is no
// longer in the list leaves the choice without a selection.
void XevSimpleModeParameterDialog::Fill(int group)
{
    wxChoice* choice = groups_[static_cast<size_t>(group)].choice;
    if (choice == nullptr || cell_ == nullptr) {
        return;
    }
    choice->Clear();
    const SimpleModePresetList& list = ListOf(group);
    for (auto preset = list.Begin(); preset != list.End(); ++preset) {
        choice->Append(preset->GetName());
    }
    const int index = list.IndexOf(PresetNameOf(group));
    choice->SetSelection(index >= 0 ? index : wxNOT_FOUND);
}

void XevSimpleModeParameterDialog::Store(int group, SimpleModePreset& preset)
{
    // Emptied first, so that the preset ends up with just the codes of its group, taken from the
    // cell, which must not be null.
    preset.Clear();
    for (const char* code : GroupTable(group).stored) {
        preset.SetValue(Code(code), cell_->GetParameterByCode(Code(code)));
    }
    ListOf(group).Save();
    Fill(group);
}

// Drops the remembered values of a group. The next check of each code then records the current
// value and reports no change.
void XevSimpleModeParameterDialog::Forget(int group)
{
    for (const char* code : GroupTable(group).watched) {
        lastSeen_.erase(Code(code));
    }
}

// Compares a parameter with the value seen at the last call and remembers the new one, so a change
// is reported once: 0.5, 0.7, 0.7 give false, true, false.
bool XevSimpleModeParameterDialog::HasParameterChanged(FourCharCode code)
{
    const float current = cell_ != nullptr ? cell_->GetParameterByCode(code) : 0.0f;
    const auto found = lastSeen_.find(code);
    const bool changed = found != lastSeen_.end() && found->second != current;
    lastSeen_[code] = current;
    return changed;
}

// Save needs a modified group. Delete and Rename need an unmodified one and a preset that is not
// the default; a missing choice counts as the default, which keeps both off.
void XevSimpleModeParameterDialog::UpdatePresetButtons(int group)
{
    const PresetGroup& controls = groups_[static_cast<size_t>(group)];
    const bool modified = modified_[static_cast<size_t>(group)];
    const bool isDefault =
        controls.choice == nullptr || controls.choice->GetStringSelection() == ListOf(group).GetDefaultPresetName();
    if (controls.save != nullptr) {
        controls.save->Enable(modified);
    }
    if (controls.remove != nullptr) {
        controls.remove->Enable(!modified && !isDefault);
    }
    if (controls.rename != nullptr) {
        controls.rename->Enable(!modified && !isDefault);
    }
    if (controls.saveNew != nullptr) {
        controls.saveNew->Enable(true);
    }
}

void XevSimpleModeParameterDialog::ClearModified(int group)
{
    modified_[static_cast<size_t>(group)] = false;
    // The buttons depend on the selected preset as well as on the flag, so callers must have the
    // choice up to date before they clear the flag.
    UpdatePresetButtons(group);
}

int XevSimpleModeParameterDialog::ConfirmPresetUpdate()
{
    const int answer = XevMessageBoxService::ShowMessage(L"Changes will occur in all Visual Presets using this preset.",
                                                         L"Apply changes?", wxOK | wxCANCEL | wxICON_INFORMATION);
    // The message box answers with the style flag wxOK, which is a different number from the id
    // wxID_OK that callers compare with. Other answers count as cancel.
    return answer == wxOK ? wxID_OK : wxID_CANCEL;
}

// Hands the saved preset to the show, with the call that matches its group. Without a show there
// is nothing to update.
void XevSimpleModeParameterDialog::TellShowSaved(int group, const SimpleModePreset& preset)
{
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (show == nullptr) {
        return;
    }
    switch (group) {
    case kEffectGroup: show->ApplyEffectPreset(preset); break;
    case kPositionGroup: show->ApplyPositionPreset(preset); break;
    default: show->ApplyMixingPreset(preset); break;
    }
}

namespace {

// Asks for a name until it is one no other preset of the list bears (lookups
// take the first preset of a name: a second one would make the buttons and
// the cells act on the other); nothing when cancelled. self: the preset
// being renamed, whose own name may stay.
std::optional<std::wstring> AskPresetName(const SimpleModePresetList& list, const wchar_t* message,
                                          const std::wstring& initial, const SimpleModePreset* self)
{
    std::wstring typed = initial;
    for (;;) {
        XevMessageBoxService* service = XevMessageBoxService::Get();
        // A missing message box service is treated like a cancelled prompt.
        std::optional<std::wstring> name =
            service != nullptr ? service->AskText(message, L"Preset name", typed) : std::nullopt;
        if (!name) {
            return std::nullopt;
        }
        const SimpleModePreset* other = list.Find(*name);
        // Finding the preset itself means the name was left unchanged, which is allowed when
        // renaming.
        if (other == nullptr || other == self) {
            return name;
        }
        // The refused name is offered again, so the user can alter it instead of starting over.
        typed = *name;
        XevMessageBoxService::ShowMessage(L"A preset with this name already exists.", L"Error",
                                          wxOK | wxICON_EXCLAMATION);
    }
}

void UpdateBrisaCells()
{
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->UpdateBrisaCells(6);
    }
}

} // namespace

void XevSimpleModeParameterDialog::OnPresetSave(wxCommandEvent& event)
{
    const int group = GroupOfControl(event.GetId());
    // The confirmation comes last in the condition, so the user is not asked when there is nothing
    // to save to.
    if (group < 0 || cell_ == nullptr || ConfirmPresetUpdate() != wxID_OK) {
        return;
    }
    wxChoice* choice = groups_[static_cast<size_t>(group)].choice;
    SimpleModePreset* preset = ListOf(group).Find(choice->GetStringSelection().ToStdWstring());
    if (preset == nullptr) {
        return;
    }
    const wxBusyCursor busy;
    // The preset has to hold the cell's new values before the show is given it.
    Store(group, *preset);
    TellShowSaved(group, *preset);
    UpdateBrisaCells();
    ClearModified(group);
}

void XevSimpleModeParameterDialog::OnPresetSaveNew(wxCommandEvent& event)
{
    const int group = GroupOfControl(event.GetId());
    if (group < 0 || cell_ == nullptr) {
        return;
    }
    SimpleModePresetList& list = ListOf(group);
    const std::optional<std::wstring> name = AskPresetName(list, L"Enter the name of the preset to save", L"", nullptr);
    if (!name) {
        return;
    }
    const std::wstring& typed = *name;
    list.Add(SimpleModePreset(typed));
    // Store needs the preset that lives in the list, not the temporary passed to Add.
    // AskPresetName has ruled out a second preset of that name, so the lookup finds the new one.
    if (SimpleModePreset* preset = list.Find(typed)) {
        Store(group, *preset);
        SetPresetNameOf(group, typed);
        UpdateBrisaCells();
        // Store has already filled the choice, but while the cell still bore its former preset
        // name. This second fill selects the new preset.
        Fill(group);
        ClearModified(group);
    }
}

void XevSimpleModeParameterDialog::OnPresetRename(wxCommandEvent& event)
{
    const int group = GroupOfControl(event.GetId());
    if (group < 0 || cell_ == nullptr) {
        return;
    }
    SimpleModePresetList& list = ListOf(group);
    wxChoice* choice = groups_[static_cast<size_t>(group)].choice;
    SimpleModePreset* preset = list.Find(choice->GetStringSelection().ToStdWstring());
    if (preset == nullptr) {
        return;
    }
    // Copied before the rename, because the show needs the old name to tell which cells to change.
    const std::wstring old = preset->GetName();
    const std::optional<std::wstring> name = AskPresetName(list, L"Enter new name of the preset", old, preset);
    if (!name) {
        return;
    }
    const std::wstring& typed = *name;
    const wxBusyCursor busy;
    preset->SetName(typed);
    list.Save();
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        switch (group) {
        case kEffectGroup: show->RenameEffectPreset(old, typed); break;
        case kPositionGroup: show->RenamePositionPreset(old, typed); break;
        default: show->RenameMixingPreset(old, typed); break;
        }
    }
    UpdateBrisaCells();
    // Fill selects by the name the cell bears, so it comes after the show has been told of the new
    // one.
    Fill(group);
}

void XevSimpleModeParameterDialog::OnPresetDelete(wxCommandEvent& event)
{
    const int group = GroupOfControl(event.GetId());
    if (group < 0 || cell_ == nullptr) {
        return;
    }
    SimpleModePresetList& list = ListOf(group);
    wxChoice* choice = groups_[static_cast<size_t>(group)].choice;
    // Kept as a copy, because the choice is rebuilt and its selection changes before the show is
    // told.
    const std::wstring deleted = choice->GetStringSelection().ToStdWstring();
    if (list.Find(deleted) != nullptr &&
        XevMessageBoxService::ShowMessage(L"Are you sure you want to delete this preset ?", L"Confirm", wxYES_NO) ==
            wxYES) {
        const wxBusyCursor busy;
        list.Remove(deleted);
        list.Save();
        Fill(group);
        // The first preset left in the list takes the place of the deleted one. If the list is now
        // empty, the lookup below finds nothing and the cells are not touched.
        choice->SetSelection(0);
        if (const SimpleModePreset* replacement = list.Find(choice->GetStringSelection().ToStdWstring())) {
            Forget(group);
            if (SimpleModeShow* show = SimpleModeShow::Existing()) {
                switch (group) {
                case kEffectGroup: show->ReplaceEffectPreset(deleted, *replacement); break;
                case kPositionGroup: show->ReplacePositionPreset(deleted, *replacement); break;
                default: show->ReplaceMixingPreset(deleted, *replacement); break;
                }
            }
            UpdateBrisaCells();
            UpdateControls();
        }
    }
    ClearModified(group);
}

void XevSimpleModeParameterDialog::OnPresetSelected(wxCommandEvent& event)
{
    const int group = GroupOfControl(event.GetId());
    if (group < 0 || cell_ == nullptr) {
        return;
    }
    wxChoice* choice = groups_[static_cast<size_t>(group)].choice;
    const std::wstring name = choice->GetStringSelection().ToStdWstring();
    if (const SimpleModePreset* preset = ListOf(group).Find(name)) {
        // The remembered values belong to the previous preset, so they are dropped before the new
        // ones arrive.
        Forget(group);
        preset->ApplyTo(*cell_);
        SetPresetNameOf(group, name);
        // The preset's values went to the cell, not to the controls, which are brought up to date
        // here.
        UpdateControls();
    }
    ClearModified(group);
}

// Runs at each notification of the cell and looks for groups whose watched parameters have moved.
// A group already marked is skipped until ClearModified resets it.
void XevSimpleModeParameterDialog::OnCellChanged(Observable*, ObservableData*)
{
    for (int group = 0; group < kGroupCount; ++group) {
        if (modified_[static_cast<size_t>(group)]) {
            continue;
        }
        for (const char* code : GroupTable(group).watched) {
            if (HasParameterChanged(Code(code))) {
                modified_[static_cast<size_t>(group)] = true;
                UpdatePresetButtons(group);
                // One changed parameter is enough to mark the group, so the remaining codes are
                // not looked at this time.
                break;
            }
        }
    }
}

// The common way out. With unsaved groups it asks first, and a No, shown as "Cancel" and set as
// the default button, leaves the dialog open with nothing changed.
void XevSimpleModeParameterDialog::Finish()
{
    const bool modified = std::any_of(modified_.begin(), modified_.end(), [](bool flag) { return flag; });
    if (modified && cell_ != nullptr) {
        XevMessageBoxService* service = XevMessageBoxService::Get();
        const int answer =
            service != nullptr
                ? service->AskQuestion(L"Presets have been modified without being saved.", L"Closing Visual Presets",
                                       L"Do you want to close and discard the changes?",
                                       wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE, L"Discard Changes",
                                       L"Cancel")
                : wxYES;
        if (answer == wxNO) {
            return;
        }
        if (answer == wxYES) {
            // Puts the values of the cell's named presets back over the edits. Without a message
            // box service the answer counts as Yes, so the edits are discarded then too.
            cell_->ApplyPresets();
        }
    }
    if (cell_ != nullptr) {
        UnregisterCallback(cell_);
    }
    // EndModal is valid only while the dialog runs modally; otherwise hiding it is enough. The
    // window is not destroyed here.
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        Hide();
    }
    // Remembered values must not outlast the session, or the next cell would be compared with this
    // one's.
    lastSeen_.clear();
}

void XevSimpleModeParameterDialog::OnOk(wxCommandEvent&)
{
    Finish();
}

// The event is not skipped, so the default close handling does not run and the window stays open
// if the user cancels the question.
void XevSimpleModeParameterDialog::OnClose(wxCloseEvent&)
{
    Finish();
}

void XevSimpleModeParameterDialog::OnCharHook(wxKeyEvent& event)
{
    // Escape acts as the close box, so unsaved presets are asked about.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Finish();
        return;
    }
    // Other keys must be passed on, or the controls would not receive what is typed.
    event.Skip();
}
