// The cell widget's menus: priority, the cell commands, the preset and
// output choices and the effect arrows.

#include <cmath>
#include <mutex>

#include <wx/menu.h>
#include <wx/statbmp.h>

#include "Application/SimpleModePresets.h"
#include "Model/Preferences.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/RenderLayerManagerService.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModeShow.h"
#include "UI/XevApplication.h"
#include "UI/XevPatchWindow.h"
#include "UI/XevSimpleModeCell.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevToggleButtons.h"

namespace {

// The render layer at an address of the output table, null when free.
const RenderLayer* LayerAt(int32_t address)
{
    const RenderLayerManagerService* outputs = RenderLayerManagerService::Existing();
    return outputs != nullptr ? outputs->GetSlot(address) : nullptr;
}

} // namespace

// The controls must exist before this runs, since each is dereferenced here. Menu commands are
// bound on the cell itself because its menus are popped up with the cell as the window that
// receives their events.
void XevSimpleModeCell::BindMenus()
{
    priorityBitmap_->Bind(wxEVT_LEFT_DOWN, &XevSimpleModeCell::OnPriorityClick, this);
    priorityBitmap_->Bind(wxEVT_RIGHT_DOWN, &XevSimpleModeCell::OnPriorityClick, this);
    // Bind takes an inclusive id range whose lower end comes first. The background id is the
    // lowest and the foreground id the highest, with the normal id between them, so one binding
    // serves the three priorities.
    Bind(wxEVT_MENU, &XevSimpleModeCell::OnPriorityMenu, this, kBackgroundPriorityCommand, kForegroundPriorityCommand);
    Bind(wxEVT_MENU, &XevSimpleModeCell::OnEditPresetCommand, this, kEditPresetCommand);
    // OnCellMenu also handles the paste and clear commands, which have no binding of their own.
    // Their ids must stay between the copy id and the edit bindings id or their menu items would
    // do nothing.
    Bind(wxEVT_MENU, &XevSimpleModeCell::OnCellMenu, this, kCopyPresetCommand, kEditBindingsCommand);
    editButton_->Bind(wxEVT_BUTTON, &XevSimpleModeCell::OnEditPresetCommand, this);
    previousButton_->Bind(wxEVT_BUTTON, &XevSimpleModeCell::OnPreviousEffect, this);
    nextButton_->Bind(wxEVT_BUTTON, &XevSimpleModeCell::OnNextEffect, this);
    // Pairs each choice with its handler so that the loop below can open the same menu for a left
    // and a right click.
    const std::pair<XevChoice*, void (XevSimpleModeCell::*)(wxMouseEvent&)> choices[] = {
        {effectChoice_, &XevSimpleModeCell::OnEffectChoice},
        {positionChoice_, &XevSimpleModeCell::OnPositionChoice},
        {mixingChoice_, &XevSimpleModeCell::OnMixingChoice},
        {outputChoice_, &XevSimpleModeCell::OnOutputChoice},
    };
    for (const auto& [choice, handler] : choices) {
        choice->Bind(wxEVT_LEFT_DOWN, handler, this);
        choice->Bind(wxEVT_RIGHT_DOWN, handler, this);
    }
}

// wxWidgets reads a single ampersand in a menu label as the mark of a shortcut letter and hides
// it. Doubling it shows the name as typed: "Rock & Roll" becomes "Rock && Roll".
wxString XevSimpleModeCell::MenuLabel(const std::wstring& name)
{
    wxString label(name);
    label.Replace("&", "&&");
    return label;
}

void XevSimpleModeCell::ShowPriority(int32_t priority)
{
    // A priority without a picture leaves the bitmap that is already shown.
    if (const std::shared_ptr<wxBitmap>& picture = GetPriorityImage(priority)) {
        priorityBitmap_->SetBitmap(*picture);
    }
}

void XevSimpleModeCell::OnPriorityClick(wxMouseEvent& event)
{
    if (model_ == nullptr) {
        return;
    }
    wxMenu menu;
    menu.AppendCheckItem(kForegroundPriorityCommand, wxGetTranslation("Foreground"),
                         wxGetTranslation("Forgeground Priority"));
    menu.AppendCheckItem(kNormalPriorityCommand, wxGetTranslation("Normal"), wxGetTranslation("Normal Priority"));
    menu.AppendCheckItem(kBackgroundPriorityCommand, wxGetTranslation("Background"),
                         wxGetTranslation("Background Priority"));
    // The numbers match what OnPriorityMenu computes from the ids: 0 foreground, 1 normal, 2
    // background. Another value leaves the three items unchecked.
    switch (model_->GetPriority()) {
    case 0:
        menu.Check(kForegroundPriorityCommand, true);
        break;
    case 1:
        menu.Check(kNormalPriorityCommand, true);
        break;
    case 2:
        menu.Check(kBackgroundPriorityCommand, true);
        break;
    default:
        break;
    }
    // The click is measured from the corner of the bitmap, but PopupMenu expects a point in the
    // cell. A click at (4, 5) on a bitmap placed at (10, 200) opens the menu at (14, 205).
    PopupMenu(&menu, priorityBitmap_->GetPosition() + event.GetPosition());
}

void XevSimpleModeCell::OnPriorityMenu(wxCommandEvent& event)
{
    // The menu ids count down from the foreground priority 0.
    const int32_t priority = kForegroundPriorityCommand - event.GetId();
    if (model_ != nullptr) {
        model_->SetPriority(priority);
    }
    ShowPriority(priority);
    SaveModelPatch();
}

// The items only raise commands: the preset edit goes to OnEditPresetCommand and the other four to
// OnCellMenu, through the bindings made in BindMenus.
void XevSimpleModeCell::ShowContextMenu(const wxPoint& at)
{
    auto* patchWindow = dynamic_cast<XevPatchWindow*>(GetParent());
    wxMenu menu;
    const auto add = [&menu](int id, const char* label) {
        menu.Append(id, wxGetTranslation(label), wxGetTranslation(label));
    };
    add(kEditPresetCommand, "Edit Visual Preset...");
    add(kEditBindingsCommand, "Edit Control Bindings...");
    menu.AppendSeparator();
    add(kClearPresetCommand, "Clear Visual Preset");
    menu.AppendSeparator();
    add(kCopyPresetCommand, "Copy Visual Preset");
    add(kPastePresetCommand, "Paste Visual Preset");
    // Paste stays grey when the parent is not a patch window or when nothing has been copied
    // there. OnCellMenu checks the same conditions again before it pastes.
    menu.Enable(kPastePresetCommand, patchWindow != nullptr && patchWindow->HasClipboardCell());
    PopupMenu(&menu, at);
}

void XevSimpleModeCell::OnEditPresetCommand(wxCommandEvent&)
{
    // The button's press does nothing: the dialog must not take its release.
    if (editButton_->GetState()) {
        return;
    }
    EditParameters();
    UpdateKnobKinds(true);
}

// Paste and clear follow the same order: drop the control bindings, change the model under the
// mutex, then refresh the widget, save the patch and build the bindings again from the changed
// model.
void XevSimpleModeCell::OnCellMenu(wxCommandEvent& event)
{
    if (model_ == nullptr) {
        return;
    }
    auto* patchWindow = dynamic_cast<XevPatchWindow*>(GetParent());
    switch (event.GetId()) {
    case kCopyPresetCommand:
        if (patchWindow != nullptr) {
            patchWindow->CopyCell(model_);
        }
        break;
    case kPastePresetCommand: {
        const SimpleModeCell* copied = patchWindow != nullptr ? patchWindow->GetClipboardCell() : nullptr;
        // Without a patch window the copied cell is null, so the first test ends the condition
        // before patchWindow is dereferenced.
        if (copied == nullptr || !patchWindow->HasClipboardCell()) {
            return;
        }
        UnbindControls(kAllBindings);
        {
            // The cell keeps playing at its level, under its own ids.
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            // The level is read before CopyFrom and put back after it, in both the transparency
            // and the intensity, so the two agree when the mutex is released.
            const float level = model_->GetTransparency();
            model_->CopyFrom(*copied, model_->GetPatchId(), model_->GetCellIndex());
            model_->SetTransparency(level);
            model_->SetIntensity(false, level);
        }
        RefreshState(model_, true);
        SaveModelPatch();
        UpdateControlBindings(kAllBindings);
        break;
    }
    case kClearPresetCommand:
        UnbindControls(kAllBindings);
        {
            // The cell stops at once. Its fader goes to 0 as well: the
            // engine's frame, which moves the fader into the transparency,
            // may have written the old level back since the reset, and a
            // fader left there would keep the cell at that level.
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            model_->Reset();
            model_->SetIntensity(false, 0.0f);
            model_->SetTransparency(0.0f);
        }
        RefreshState(model_, true);
        SaveModelPatch();
        UpdateControlBindings(kAllBindings);
        break;
    case kEditBindingsCommand:
        EditControlBindings();
        break;
    default:
        break;
    }
}

void XevSimpleModeCell::EditControlBindings()
{
    auto* patchWindow = dynamic_cast<XevPatchWindow*>(GetParent());
    if (patchWindow != nullptr && model_ != nullptr) {
        // The model counts patches and cells from 0 and the window is given numbers from 1: the
        // first cell of the first patch is passed as 1 and 1.
        patchWindow->EditCellBindings(model_->GetPatchId() + 1, model_->GetCellIndex() + 1);
    }
}

void XevSimpleModeCell::EditParameters()
{
    XevApplication* application = XevApplication::GetInstance();
    if (model_ != nullptr && application != nullptr) {
        // The parameter dialog makes this same call when unsaved changes are discarded, so editing
        // starts from the cell's presets rather than from stray values.
        model_->ApplyPresets();
        if (application->EditCellParameters(this, *model_, cellNumber_) == wxID_OK) {
            RefreshState(model_, true);
            SaveModelPatch();
        }
    }
    // Focus and repaint follow whether or not the edit was accepted, and also when there was no
    // cell to edit.
    TakeFocus();
    wxPanel::Refresh(true);
}

// Shows the labels as a menu and passes the position of the picked one, counted from 0, to the
// given member function. The labels must stand in the order of the list that select indexes; a
// dismissed menu calls nothing.
void XevSimpleModeCell::PopUpChoiceMenu(XevChoice* choice, const std::vector<wxString>& labels,
                                        void (XevSimpleModeCell::*select)(int32_t))
{
    wxMenu menu;
    for (size_t i = 0; i < labels.size(); ++i) {
        // Ids start at 1, and the handler takes the 1 off again: the third label has id 3 and
        // reaches select as 2.
        menu.Append(static_cast<int>(i) + 1, labels[i], wxEmptyString);
    }
    choice->isOpen = true;
    choice->Refresh(false);
    // The choice is drawn closed before select runs, because select may set a new label and
    // repaint it.
    const auto chosen = [this, choice, select](wxCommandEvent& event) {
        choice->isOpen = false;
        choice->Refresh(false);
        (this->*select)(event.GetId() - 1);
    };
    // Bound for any id just while the menu is up. wxWidgets tries the latest binding first, so
    // these small ids reach this handler before the permanent menu bindings are looked at.
    Bind(wxEVT_MENU, chosen, wxID_ANY);
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
    // Unbind recognises the functor by its address, so it must be given the same chosen object
    // that was bound. If the binding stayed, later commands of the cell's other menus would land
    // in it.
    Unbind(wxEVT_MENU, chosen, wxID_ANY);
    // Needed for a menu closed without a pick, when the handler above has not run. After a pick it
    // repeats a state already set.
    choice->isOpen = false;
    choice->Refresh(false);
}

namespace {

// Keeps the order of the list without gaps, so that a label's position is also the preset's index
// in the Select methods.
std::vector<wxString> PresetLabels(const SimpleModePresetList& presets)
{
    std::vector<wxString> labels;
    for (auto preset = presets.Begin(); preset != presets.End(); ++preset) {
        labels.push_back(XevSimpleModeCell::MenuLabel(preset->GetName()));
    }
    return labels;
}

} // namespace

void XevSimpleModeCell::OnEffectChoice(wxMouseEvent&)
{
    PopUpChoiceMenu(effectChoice_, PresetLabels(SimpleModePresetManager::GetEffectPresets()),
                    &XevSimpleModeCell::SelectEffectPreset);
}

void XevSimpleModeCell::OnPositionChoice(wxMouseEvent&)
{
    PopUpChoiceMenu(positionChoice_, PresetLabels(SimpleModePresetManager::GetPositionPresets()),
                    &XevSimpleModeCell::SelectPositionPreset);
}

void XevSimpleModeCell::OnMixingChoice(wxMouseEvent&)
{
    PopUpChoiceMenu(mixingChoice_, PresetLabels(SimpleModePresetManager::GetMixingPresets()),
                    &XevSimpleModeCell::SelectMixingPreset);
}

// The menu is built here instead of in PopUpChoiceMenu because its ids may have gaps. With outputs
// 0, 1 and 2 listed and the layer of 1 gone, the ids are 1 and 3, while numbering the labels in
// sequence would give 1 and 2.
void XevSimpleModeCell::OnOutputChoice(wxMouseEvent&)
{
    // Item ids are output indexes + 1, in address order; addresses that lost
    // their layer since are left out.
    wxMenu menu;
    for (const auto& [address, index] : outputIndexes_) {
        if (const RenderLayer* layer = LayerAt(address)) {
            menu.Append(index + 1, MenuLabel(layer->GetName()), wxEmptyString);
        }
    }
    outputChoice_->isOpen = true;
    outputChoice_->Refresh(false);
    const auto chosen = [this](wxCommandEvent& event) {
        outputChoice_->isOpen = false;
        outputChoice_->Refresh(false);
        SelectOutput(event.GetId() - 1);
    };
    Bind(wxEVT_MENU, chosen, wxID_ANY);
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
    Unbind(wxEVT_MENU, chosen, wxID_ANY);
    outputChoice_->isOpen = false;
    outputChoice_->Refresh(false);
}

namespace {

// Shows the preset of the list at index in the choice and applies it to
// the cell; false (nothing done) for an index outside the list.
bool ChoosePreset(const SimpleModePresetList& presets, int32_t index, XevChoice& choice, SimpleModeCell* cell,
                  void (SimpleModeCell::*name)(std::wstring))
{
    // This also turns away the negative index that a failed name lookup or an arrow step from no
    // selection brings.
    if (index < 0 || index >= presets.GetCount()) {
        return false;
    }
    const SimpleModePreset& preset = *(presets.Begin() + index);
    choice.SetLabel(preset.GetName());
    choice.Refresh(false);
    // The name is stored along with the values, so the cell can find its preset again later.
    // Without a cell the choice still shows the new label.
    if (cell != nullptr) {
        (cell->*name)(preset.GetName());
        preset.ApplyTo(*cell);
    }
    return true;
}

} // namespace

void XevSimpleModeCell::SelectEffectPreset(int32_t index)
{
    // The index is compared first because ChoosePreset has effects: picking the preset already
    // shown must not write its values over the cell again.
    if (index == effectIndex_ || !ChoosePreset(SimpleModePresetManager::GetEffectPresets(), index, *effectChoice_,
                                               model_, &SimpleModeCell::SetEffectPresetName)) {
        return;
    }
    // The index moves only after ChoosePreset has succeeded, so a refused index leaves the arrows
    // stepping from the last valid preset.
    effectIndex_ = index;
    SaveModelPatch();
    RefreshEffectIcon();
}

void XevSimpleModeCell::SelectPositionPreset(int32_t index)
{
    if (index == positionIndex_ || !ChoosePreset(SimpleModePresetManager::GetPositionPresets(), index,
                                                 *positionChoice_, model_, &SimpleModeCell::SetPositionPresetName)) {
        return;
    }
    positionIndex_ = index;
    SaveModelPatch();
}

void XevSimpleModeCell::SelectMixingPreset(int32_t index)
{
    if (index == mixingIndex_ || !ChoosePreset(SimpleModePresetManager::GetMixingPresets(), index, *mixingChoice_,
                                               model_, &SimpleModeCell::SetMixingPresetName)) {
        return;
    }
    mixingIndex_ = index;
    SaveModelPatch();
}

void XevSimpleModeCell::OnPreviousEffect(wxCommandEvent& event)
{
    if (event.GetInt() == 0 && effectCount_ > 0) {
        // Wraps from the first preset to the last: with 5 effects, index 0 becomes 5 - 1 = 4 and
        // index 3 becomes 2.
        SelectEffectPreset((effectIndex_ != 0 ? effectIndex_ : effectCount_) - 1);
    }
}

void XevSimpleModeCell::OnNextEffect(wxCommandEvent& event)
{
    if (event.GetInt() == 0 && effectCount_ > 0) {
        // Wraps from the last preset to the first: with 5 effects, index 4 goes to 0. From -1, no
        // preset selected, it also goes to 0.
        SelectEffectPreset(effectIndex_ + 1 == effectCount_ ? 0 : effectIndex_ + 1);
    }
}

// Takes an index into the menu, not an address, and translates it through outputAddresses_. An
// unknown index, the current one or an address without a layer changes and saves nothing.
void XevSimpleModeCell::SelectOutput(int32_t index)
{
    const auto address = outputAddresses_.find(index);
    if (index == outputIndex_ || address == outputAddresses_.end()) {
        return;
    }
    const RenderLayer* layer = LayerAt(address->second);
    if (layer == nullptr) {
        return;
    }
    outputIndex_ = index;
    outputChoice_->SetLabel(layer->GetName());
    outputChoice_->Refresh(false);
    if (model_ != nullptr) {
        model_->SetOutput(static_cast<uint8_t>(address->second));
    }
    SaveModelPatch();
}

void XevSimpleModeCell::UpdatePresetChoices(SimpleModeCell* cell)
{
    if (cell == nullptr) {
        return;
    }
    // Set before the selections because the arrow handlers wrap at this count and do nothing while
    // it is 0.
    effectCount_ = SimpleModePresetManager::GetEffectPresets().GetCount();
    SelectEffectPreset(SimpleModePresetManager::GetEffectPresets().IndexOf(cell->GetEffectPresetName()));
    SelectMixingPreset(SimpleModePresetManager::GetMixingPresets().IndexOf(cell->GetMixingPresetName()));
    SelectPositionPreset(SimpleModePresetManager::GetPositionPresets().IndexOf(cell->GetPositionPresetName()));
    UpdateOutputChoice(cell);
}

void XevSimpleModeCell::RefreshOutputChoice()
{
    if (model_ != nullptr) {
        UpdateOutputChoice(model_);
    }
}

// Numbers the occupied addresses from 0 and selects the one the cell names. With layers at
// addresses 0, 2 and 5, outputAddresses_ maps 0, 1, 2 to 0, 2, 5 and outputIndexes_ maps them
// back.
void XevSimpleModeCell::UpdateOutputChoice(SimpleModeCell* cell)
{
    // While the mapping editor drives the outputs and has no mapping ready,
    // the table is not the one the cell will play on.
    const QoxIntegrationService* integration = QoxIntegrationService::Get();
    if (Preferences::Instance()->GetDisplayOutputMode() == 1 && integration != nullptr &&
        !integration->IsOutputReady()) {
        return;
    }
    outputAddresses_.clear();
    outputIndexes_.clear();
    RenderLayerManagerService* outputs = RenderLayerManagerService::Existing();
    int32_t allOutputs = -1;
    for (int32_t address = 0, n = 0; outputs != nullptr && address < RenderLayerManagerService::kSlotCount;
         ++address) {
        if (const RenderLayer* layer = outputs->GetSlot(address)) {
            outputAddresses_[n] = address;
            outputIndexes_[address] = n;
            ++n;
            if (layer->GetId() == RenderLayer::kAllOutputsId) {
                allOutputs = address;
            }
        }
    }
    // The parameter holds the address divided by 255, so it is rounded back to a whole number:
    // 0.02 gives 5.1 and so address 5.
    const auto listed = outputIndexes_.find(static_cast<int>(std::lround(cell->GetParameter(SimpleModeCell::kOutput) *
                                                                          255.0f)) % 256);
    if (listed != outputIndexes_.end()) {
        SelectOutput(listed->second);
        return;
    }
    // An address that lost its layer plays on "All Outputs".
    const auto fallback = outputIndexes_.find(allOutputs);
    // If no layer carries the "All Outputs" id, allOutputs is still -1, which is no address. Index
    // -1 is then refused by SelectOutput, and the cell keeps its output.
    if (fallback == outputIndexes_.end()) {
        SelectOutput(-1);
        return;
    }
    SelectOutput(fallback->second);
    // SelectOutput returns early when this index is already shown, and otherwise writes to model_.
    // The cell passed in is therefore set and saved here on its own.
    cell->SetOutput(static_cast<uint8_t>(allOutputs));
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        show->SavePatchOfCell(cell);
    }
}
