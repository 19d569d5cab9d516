#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "Model/FourCharCode.h"
#include "System/T_CallbackObserver.h"
#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class ControlVariable;
class Observable;
class ObservableData;
class SimpleModeCell;
class SimpleModePreset;
class SimpleModePresetList;
class XevAbstractToggleButton;
class XevGradientToggleButton;
class XevSliderTextComboCell;
class XevSliderTextComboControlVariable;
class XevSpinButton;
class XevStaticBitmap;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrl;
class wxStaticBitmap;
class wxStaticText;

// The modal dialog in which the user edits every parameter of one
// simple-mode cell, made once from the layout resource "ID_PARAMETERS" and
// bound to a cell at each opening. Every edit is written to the cell at
// once; there is no undo. The parameters fall into three preset groups
// (effect, position, mixing), each with its preset choice and its Save,
// Save new, Delete and Rename buttons; a group whose watched parameters the
// user changed since its preset was applied is marked modified, and closing
// with a modified group asks first. User-interface thread only.
class XevSimpleModeParameterDialog final : public FixedDPIFontDialog,
                                           public T_CallbackObserver<XevSimpleModeParameterDialog> {
public:
    enum Group : int { kEffectGroup = 0, kPositionGroup = 1, kMixingGroup = 2 };
    static constexpr int kGroupCount = 3;

    XevSimpleModeParameterDialog();
    ~XevSimpleModeParameterDialog() override;

    // Once, after the layout is loaded. True.
    bool BuildControls();
    // Binds the dialog to the cell (required) and shows its values.
    void SetCell(SimpleModeCell* cell);
    // The picture of the cell's number; nothing without the picture control.
    void SetCellId(int number);
    // Every control from the bound cell.
    void UpdateControls();

    void SetLoopMode(int mode);
    void SetShape(int shape);
    void SetCopyMode(int mode);
    void SetMaskType(int type);
    void RefreshVisualIcon();
    void RefreshTextLabel();

    void FillEffectPresets() { Fill(kEffectGroup); }
    void FillPositionPresets() { Fill(kPositionGroup); }
    void FillMixingPresets() { Fill(kMixingGroup); }
    void StoreEffectPreset(SimpleModePreset& preset) { Store(kEffectGroup, preset); }
    void StorePositionPreset(SimpleModePreset& preset) { Store(kPositionGroup, preset); }
    void StoreMixingPreset(SimpleModePreset& preset) { Store(kMixingGroup, preset); }
    void ForgetEffectValues() { Forget(kEffectGroup); }
    void ForgetPositionValues() { Forget(kPositionGroup); }
    void ForgetMixingValues() { Forget(kMixingGroup); }
    void UpdateEffectPresetButtons() { UpdatePresetButtons(kEffectGroup); }
    void UpdatePositionPresetButtons() { UpdatePresetButtons(kPositionGroup); }
    void UpdateMixingPresetButtons() { UpdatePresetButtons(kMixingGroup); }
    // Records the cell's value of the code; true when it differs from the
    // one recorded before.
    bool HasParameterChanged(FourCharCode code);
    // "Apply changes?": wxID_OK or another answer.
    int ConfirmPresetUpdate();

    SimpleModeCell* GetCell() const noexcept { return cell_; }
    bool IsGroupModified(Group group) const noexcept { return modified_[group]; }
    // The cell combo of a code; null for other codes.
    XevSliderTextComboCell* GetCombo(FourCharCode code) const;
    // The combos of the placement rows: POSX, POSY, SIZX, SIZY.
    XevSliderTextComboControlVariable* GetPlacementCombo(int index) const;
    bool IsOnceAndBlack() const noexcept { return onceAndBlack_; }

private:
    struct PresetGroup {
        wxChoice* choice = nullptr;
        wxButton* save = nullptr;
        wxButton* saveNew = nullptr;
        wxButton* remove = nullptr;
        wxButton* rename = nullptr;
    };
    struct Placement {
        std::unique_ptr<ControlVariable> variable;
        std::unique_ptr<XevSliderTextComboControlVariable> combo;
    };

    static SimpleModePresetList& ListOf(int group);
    const std::wstring& PresetNameOf(int group) const;
    void SetPresetNameOf(int group, const std::wstring& name);
    int GroupOfControl(int id) const;

    void Fill(int group);
    void Store(int group, SimpleModePreset& preset);
    void Forget(int group);
    void UpdatePresetButtons(int group);
    void TellShowSaved(int group, const SimpleModePreset& preset);
    void ClearModified(int group);
    void CreateCombos();
    void CreatePlacement();
    void LoadToggles();

    void OnCellChanged(Observable* source, ObservableData* data);
    void OnPlacementChanged(Observable* source, ObservableData* data);
    void OnClose(wxCloseEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnVisualSpin(wxCommandEvent& event);
    void OnLibrarySpin(wxCommandEvent& event);
    void OnLoopToggle(wxCommandEvent& event);
    void OnShapeToggle(wxCommandEvent& event);
    void OnRotationMode(wxCommandEvent& event);
    void OnMaskToggle(wxCommandEvent& event);
    void OnCopyToggle(wxCommandEvent& event);
    void OnEffectSelected(wxCommandEvent& event);
    void OnPriority(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnAspectRatio(wxCommandEvent& event);
    void OnVolume(wxScrollEvent& event);
    void OnPan(wxScrollEvent& event);
    void OnVisualIconClick(wxMouseEvent& event);
    void OnPresetSave(wxCommandEvent& event);
    void OnPresetSaveNew(wxCommandEvent& event);
    void OnPresetRename(wxCommandEvent& event);
    void OnPresetDelete(wxCommandEvent& event);
    void OnPresetSelected(wxCommandEvent& event);
    // The OK button, the close box and Escape.
    void Finish();

    SimpleModeCell* cell_ = nullptr;
    std::map<FourCharCode, std::unique_ptr<XevSliderTextComboCell>> combos_;
    wxStaticBitmap* cellId_ = nullptr;
    XevStaticBitmap* visualIcon_ = nullptr;
    XevSpinButton* library_ = nullptr;
    XevSpinButton* visual_ = nullptr;
    std::array<XevGradientToggleButton*, 10> loopToggles_{};
    wxChoice* effectList_ = nullptr;
    XevStaticBitmap* effectIcon_ = nullptr;
    std::array<wxSlider*, 4> effectSliders_{};
    std::array<wxWindow*, 4> effectTexts_{};
    std::array<wxStaticText*, 4> effectLabels_{};
    wxSpinCtrl* text_ = nullptr;
    wxStaticText* textValue_ = nullptr;
    std::array<XevGradientToggleButton*, 3> shapeToggles_{};
    std::array<wxCheckBox*, 3> rotationModes_{};
    wxChoice* aspectRatio_ = nullptr;
    wxSlider* volume_ = nullptr;
    wxSlider* pan_ = nullptr;
    std::array<XevGradientToggleButton*, 6> copyToggles_{};
    std::array<XevGradientToggleButton*, 5> maskToggles_{};
    wxChoice* priority_ = nullptr;
    std::array<PresetGroup, kGroupCount> groups_{};
    std::array<Placement, 4> placement_{};
    // The refresh sets the placement variables; only a user's change writes
    // them back into the cell (the round trip is not exact in floats).
    bool refreshingPlacement_ = false;
    // While the controls are set from the cell their events write nothing
    // back (a step read back is not always the same float).
    bool refreshing_ = false;
    std::shared_ptr<wxBitmap> noVisualPicture_;
    std::shared_ptr<wxBitmap> emptyPicture_;
    std::shared_ptr<wxBitmap> thumbnail_;
    std::map<FourCharCode, float> lastSeen_;
    std::array<bool, kGroupCount> modified_{};
    bool onceAndBlack_ = false;

    wxDECLARE_EVENT_TABLE();
};
