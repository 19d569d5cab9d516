/*
 * Builds the cue player widgets, holds the set of cue lists they edit, and turns widget
 * notifications and control inputs into work for the player. Edits arrive in Update, which sorts
 * them by data type, changes the set itself or through Carry, hands the list to the controller and
 * saves. Control inputs take another path: an adapter calls OnControl, the value goes through the
 * inbox to React, and from there to the DMX, MIDI or key reaction. The widgets observe one another
 * as well as this object, so the destructor undoes every link the constructor made.
 */
#include "UIBase/Widgets/CuePlayerWidgetManager.h"

#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Application/EngineAdapter.h"
#include "Engine/CueList/CueListService.h"
#include "Model/CueAction.h"
#include "Model/CueObservableData.h"
#include "Model/SimpleModeShow.h"
#include "UI/XevApplication.h"
#include "UIBase/Widgets/XevCueControl.h"
#include "UIBase/Widgets/XevCuePlayerViewer.h"
#include "UIBase/Widgets/XevCuePropertiesPanel.h"

CuePlayerWidgetManager::CuePlayerWidgetManager(wxWindow* parent, CueCellSelector* frame)
    : controlInputs_(std::make_shared<MainThreadInbox<ControlInput>>(
          [this](const ControlInput& input) { React(input); }))
    , controller_(EngineAdapter::Instance()->GetCuePlayer())
    , parent_(parent)
{
    ReloadCueLists();
    propertiesPanel_ = new XevCuePropertiesPanel(parent, 10000, wxDefaultPosition, wxSize(272, 180),
                                                 wxTAB_TRAVERSAL); // owned by the window tree
    cueControl_ = new XevCueControl(parent, 12000, wxDefaultPosition, wxSize(400, 300), wxTAB_TRAVERSAL);
    cueControl_->SetMinSize(wxSize(32, 32));
    viewerPanel_ = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxBORDER_NONE, "panel");
    viewerPanel_->SetScrollbar(wxHORIZONTAL, 0, 8, 80);
    viewerPanel_->SetMinSize(wxSize(80, 80));
    auto* box = new wxBoxSizer(wxHORIZONTAL); // owned by the viewer panel
    viewerPanel_->SetSizer(box);
    // The viewer gets the address of set_, so a reload refills that object in place instead of
    // replacing it.
    viewer_ = new XevCuePlayerViewer(&set_); // a child window once created: owned by the viewer panel
    viewer_->Create(viewerPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "XevCuePlayerViewer");
    viewer_->SetMinSize(wxSize(118, 118));
    viewer_->BindScrollEvents(viewerPanel_, frame);
    viewer_->Show();
    box->Add(viewer_, 1, wxEXPAND);
    box->Fit(viewerPanel_);
    for (wxWindow* window : {static_cast<wxWindow*>(propertiesPanel_), static_cast<wxWindow*>(cueControl_),
                             static_cast<wxWindow*>(viewerPanel_), static_cast<wxWindow*>(viewer_)}) {
        window->SetBackgroundColour(XevApplication::GetBackgroundColour());
    }
    sizer_ = new wxGridBagSizer(0, 0); // handed to the frame's sizer
    sizer_->Add(cueControl_, wxGBPosition(0, 0), wxDefaultSpan, wxEXPAND);
    sizer_->Add(viewerPanel_, wxGBPosition(1, 0), wxDefaultSpan, wxEXPAND);
    sizer_->Add(propertiesPanel_, wxGBPosition(0, 1), wxGBSpan(2, 1), wxALIGN_CENTER);
    // Only column 0, with the control bar above the viewer, takes up extra width; the properties
    // panel spans both rows of column 1.
    sizer_->AddGrowableCol(0);

    viewer_->AddObserver(this);
    viewer_->AddObserver(propertiesPanel_);
    cueControl_->AddObserver(this);
    cueControl_->AddObserver(propertiesPanel_);
    cueControl_->AddObserver(viewer_);
    propertiesPanel_->AddObserver(this);
    propertiesPanel_->AddObserver(cueControl_);
    AddObserver(propertiesPanel_);
    AddObserver(cueControl_);
    AddObserver(viewer_);

    // ReloadCueLists has already announced the set, but no observer was linked then, so it is
    // announced again now that the links exist.
    NotifySet();
    controller_.AddObserver(this);
    if (CueList* active = set_.GetActiveCueList()) {
        SetChanged();
        NotifyObservers(active);
    }
    controller_.ObserveSwitchVariable();
}

CuePlayerWidgetManager::~CuePlayerWidgetManager()
{
    // Control input is cut off first: the adapters are unhooked, then the inbox they feed is
    // closed, and only then is the set saved and the observers unlinked.
    UnbindControls();
    controlInputs_->Close();
    SaveCueLists();
    // The unlinking goes through the widget pointers, so this object must be destroyed while the
    // window tree still holds the widgets.
    RemoveObserver(viewer_);
    RemoveObserver(cueControl_);
    RemoveObserver(propertiesPanel_);
    propertiesPanel_->RemoveObserver(cueControl_);
    propertiesPanel_->RemoveObserver(this);
    cueControl_->RemoveObserver(viewer_);
    cueControl_->RemoveObserver(propertiesPanel_);
    cueControl_->RemoveObserver(this);
    viewer_->RemoveObserver(propertiesPanel_);
    viewer_->RemoveObserver(this);
    controller_.StopObservingSwitchVariable();
    controller_.RemoveObserver(this);
}

// Refills the set from the saved lists and tells the observers. It does not hand the active list
// to the controller, so a caller that wants the player to follow must do that itself.
void CuePlayerWidgetManager::ReloadCueLists()
{
    set_.Reset(false);
    CueListService::Load(set_);
    // A root without cue lists gets its first one, as at start: the widgets
    // always show an active list.
    if (set_.GetActiveCueList() == nullptr) {
        set_.AddCueList(CueList(set_.NextCueListName()));
    }
    NotifySet();
}

void CuePlayerWidgetManager::SaveCueLists()
{
    CueListService::Save(set_);
}

void CuePlayerWidgetManager::NotifySet()
{
    SetChanged();
    NotifyObservers(&set_);
}

// The action lives on this stack frame, so an observer must copy what it needs and not keep the
// pointer. Only the code is filled in; the other fields keep their defaults.
void CuePlayerWidgetManager::NotifyAction(int32_t code)
{
    CueAction action;
    action.code = code;
    SetChanged();
    NotifyObservers(&action);
}

// Used after cues were added to the active list. When another list becomes active or a list is
// emptied, Switch is used instead, which loads the list stopped.
void CuePlayerWidgetManager::LoadActive()
{
    if (CueList* active = set_.GetActiveCueList()) {
        controller_.LoadCueList(*active);
    }
}

void CuePlayerWidgetManager::Switch()
{
    NotifySet();
    parent_->Refresh(true);
    if (CueList* active = set_.GetActiveCueList()) {
        controller_.LoadCueListStopped(*active);
    }
}

// A list the set refuses leaves the active list, the widgets and the player as they were. An
// accepted one is taken to be the last in the set: with three lists before, index 3 becomes
// active.
void CuePlayerWidgetManager::AddCueList(const CueList& list)
{
    if (!set_.AddCueList(list)) {
        return;
    }
    set_.SetActiveCueListIndex(static_cast<uint64_t>(set_.GetCueListCount() - 1));
    Switch();
}

void CuePlayerWidgetManager::RefreshViewer()
{
    viewer_->Refresh(false);
}

void CuePlayerWidgetManager::RefreshCueControl()
{
    cueControl_->Refresh(true);
}

void CuePlayerWidgetManager::Play()
{
    controller_.Play();
}

// The index goes back to 0 before the observers and the player are told, so both get the same
// list. The file is not rewritten here; that happens at the next save.
void CuePlayerWidgetManager::ClearShow()
{
    set_.Reset(true);
    set_.SetActiveCueListIndex(0);
    NotifySet();
    if (CueList* active = set_.GetActiveCueList()) {
        controller_.LoadCueListStopped(*active);
    }
    RefreshCueControl();
}

// Each call takes a new id from the set. kAddCue passes -1 for both indexes, kAddCueForCell those
// of its action. Filters 4 to 7 of the control bar make the last constructor argument true, all
// others false.
Cue CuePlayerWidgetManager::MakeCue(int16_t cellIndex, int16_t patchIndex)
{
    const int32_t filter = cueControl_->GetFilter();
    return Cue(L"", set_.AllocateCueId(), cellIndex, patchIndex, CueSyncMode::kFollow, filter >= 4 && filter <= 7);
}

// The type of the data selects the work, not its source. Data of any other type returns without a
// save. Carry has no result, so an action it gives up on still ends in a save here.
void CuePlayerWidgetManager::Update(Observable*, ObservableData* data)
{
    if (data == nullptr) {
        return;
    }
    CueList* active = set_.GetActiveCueList();
    if (auto* shown = dynamic_cast<CueObservableData*>(data)) {
        if (active != nullptr && active->ReplaceCue(shown->cue)) {
            controller_.LoadCueList(*active);
        }
    } else if (auto* properties = dynamic_cast<CueList*>(data)) {
        if (active == nullptr) {
            return;
        }
        // Only these three properties are taken over. The cues in the incoming list are ignored,
        // so an older copy of the list cannot undo cue edits.
        active->SetName(properties->GetName());
        active->SetLooping(properties->IsLooping());
        active->SetTimecodeOffset(properties->GetTimecodeOffset());
        controller_.LoadCueList(*active);
    } else if (auto* action = dynamic_cast<CueAction*>(data)) {
        Carry(*action);
    } else {
        return;
    }
    SaveCueLists();
}

// The copies keep the order of the ids, and an id the source does not have is skipped. Both lists
// may be the same one, as in duplicating: the loop runs over the ids, so the growing list does not
// lengthen it.
void CuePlayerWidgetManager::AppendCopies(const CueList& from, const std::vector<int32_t>& ids, CueList& to)
{
    for (int32_t id : ids) {
        const int32_t index = from.FindCueIndex(id);
        if (index < 0) {
            continue;
        }
        // A copy of the cue first: appending may move the source list's cues.
        Cue copy = from.GetCue(index);
        copy.SetId(set_.AllocateCueId());
        to.AppendCue(copy);
    }
}

// Carries out one action on the set. Where cues are added, the list is changed first, then the
// player is loaded, and the observers are notified last, so they hear of the change when the
// player already has it.
void CuePlayerWidgetManager::Carry(const CueAction& action)
{
    CueList* active = set_.GetActiveCueList();
    switch (action.code) {
    case CueAction::kAddCue: {
        if (active == nullptr) {
            return;
        }
        const Cue cue = MakeCue(-1, -1);
        // With a selection the new cue goes in at the lowest selected index, otherwise at the end.
        // An insertion shifts the cues after it, so the selection has to be remapped before
        // anything else uses it.
        const int32_t lowest = viewer_->GetLowestSelectedIndex();
        if (lowest >= 0) {
            active->InsertCue(lowest, cue);
            viewer_->RemapSelection();
            LoadActive();
            NotifyAction(CueAction::kCueInserted);
        } else {
            active->AppendCue(cue);
            LoadActive();
            NotifyAction(CueAction::kCueAppended);
        }
        break;
    }
    case CueAction::kDuplicateCues: {
        if (active == nullptr) {
            return;
        }
        // The active list is both source and target here, so the copies land at its end, and the
        // viewer is then asked to select as many last cues as there were ids.
        AppendCopies(*active, action.ids, *active);
        viewer_->SelectLast(static_cast<int32_t>(action.ids.size()));
        viewer_->RemapSelection();
        LoadActive();
        NotifyAction(CueAction::kCueInserted);
        NotifyAction(CueAction::kCueAppended);
        break;
    }
    case CueAction::kAddCueList:
        AddCueList(CueList(set_.NextCueListName()));
        break;
    case CueAction::kDuplicateCueList: {
        if (active == nullptr) {
            return;
        }
        CueList copy = *active;
        // Counts up to the first free name: if "Main" is duplicated while "Main (1)" exists, the
        // copy becomes "Main (2)". Duplicating "Main (1)" itself starts from its full name and
        // gives "Main (1) (1)".
        for (int n = 1;; ++n) {
            const std::wstring name = active->GetName() + L" (" + std::to_wstring(n) + L")";
            if (set_.FindCueList(name) == -1) {
                copy.SetName(name);
                break;
            }
        }
        AddCueList(copy);
        break;
    }
    case CueAction::kSwitchToCueList:
        // A negative value keeps the active index, but Switch still runs and loads that list
        // stopped.
        if (action.value >= 0) {
            set_.SetActiveCueListIndex(static_cast<uint64_t>(action.value));
        }
        Switch();
        break;
    case CueAction::kDeleteCueList: {
        if (!set_.RemoveCueList(action.value)) {
            return;
        }
        // The list before the removed one becomes active: removing index 2 of three activates
        // index 1. Removing index 0 leaves the active index alone; if that was 2, only indexes 0
        // and 1 remain, and the check below brings it to 1.
        if (action.value >= 1) {
            set_.SetActiveCueListIndex(static_cast<uint64_t>(action.value - 1));
        }
        // Another list's removal may leave the index past the end.
        if (set_.GetActiveCueListIndex() >= static_cast<uint64_t>(set_.GetCueListCount())) {
            set_.SetActiveCueListIndex(static_cast<uint64_t>(set_.GetCueListCount() - 1));
        }
        Switch();
        break;
    }
    case CueAction::kClearCueList:
        if (set_.ClearCueList(action.value)) {
            Switch();
        }
        break;
    case CueAction::kAddCueForCell: {
        // While a cue is selected in the viewer, this action adds nothing.
        if (active == nullptr || viewer_->GetLowestSelectedIndex() >= 0) {
            return;
        }
        Cue cue = MakeCue(action.cell_index, action.patch_index);
        // A default duration of -1 means there is none, and the cue keeps the duration it was made
        // with.
        if (cue.GetDefaultDuration() != -1) {
            cue.SetDuration(cue.GetDefaultDuration());
        }
        active->AppendCue(cue);
        LoadActive();
        NotifyAction(CueAction::kCueAppended);
        break;
    }
    case CueAction::kShowCueNames:
        set_.SetDisplayNames(action.flag);
        break;
    case CueAction::kMoveCuesToList: {
        CueList* target = set_.GetCueList(action.value);
        if (active == nullptr || target == nullptr || target == active) {
            return;
        }
        // The copies are made while the originals are still in the active list. The originals are
        // not removed here; the notification afterwards asks the observers to delete the selected
        // cues.
        AppendCopies(*active, action.ids, *target);
        controller_.LoadCueList(*target);
        NotifyAction(CueAction::kDeleteSelectedCues);
        break;
    }
    default:
        break;
    }
}

namespace {

// The values index ControlNames, the three adapter arrays and lastDmxLevels_, so a new control
// needs the same place in the name table and a higher kControlCount. kPlay to kTogglePlayPause
// must stay contiguous, because they are tested as a range.
enum Control : int {
    kCueList = 0,
    kCue = 1,
    kPlay = 2,
    kPause = 3,
    kStop = 4,
    kPrevious = 5,
    kNext = 6,
    kTogglePlayPause = 7,
    kControls = 8,
    kChangeCueList = 9,
    kJumpToCue = 10,
};

// Tells which controls get a MIDI or key adapter. kControls and kChangeCueList react to DMX only,
// kCueList and kCue to DMX and MIDI but not to keys.
bool HasMidiOrKeyReaction(int control, bool midi)
{
    return (control >= kPlay && control <= kTogglePlayPause) || control == kJumpToCue ||
           (midi && (control == kCueList || control == kCue));
}

} // namespace

const std::array<const char*, CuePlayerWidgetManager::kControlCount>& CuePlayerWidgetManager::ControlNames()
{
    static const std::array<const char*, kControlCount> names = {
        "CUEPLAYERCUELIST", "CUEPLAYERCUE", "CUEPLAYERPLAY", "CUEPLAYERPAUSE", "CUEPLAYERSTOP",
        "CUEPLAYERPREVIOUSCUE", "CUEPLAYERNEXTCUE", "CUEPLAYERTOGGLEPLAYPAUSE", "CUEPLAYERCONTROLS",
        "CUEPLAYERCHANGECUELIST", "CUEPLAYERJUMPTOCUE"};
    return names;
}

// Does nothing without a show, and skips a control that has no entry in its mappings. A callback
// is registered only for an adapter that is bound after SetMapping. Earlier registrations are not
// removed here, so UnbindControls has to come before a second call.
void CuePlayerWidgetManager::BindControls()
{
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (show == nullptr) {
        return;
    }
    for (int i = 0; i < kControlCount; ++i) {
        const ControlMappingEntry* entry = show->GetControlMappings().FindControl(ControlNames()[static_cast<std::size_t>(i)]);
        if (entry == nullptr) {
            continue;
        }
        const auto n = static_cast<std::size_t>(i);
        dmxAdapters_[n].SetMapping(entry->GetDmxMapping());
        if (dmxAdapters_[n].IsBound()) {
            RegisterCallback(&dmxAdapters_[n], &CuePlayerWidgetManager::OnControl);
        }
        if (HasMidiOrKeyReaction(i, true)) {
            midiAdapters_[n].SetMapping(entry->GetMidiMapping());
            if (midiAdapters_[n].IsBound()) {
                RegisterCallback(&midiAdapters_[n], &CuePlayerWidgetManager::OnControl);
            }
        }
        if (HasMidiOrKeyReaction(i, false)) {
            keyboardAdapters_[n].SetMapping(entry->GetKeyboardMapping());
            if (keyboardAdapters_[n].IsBound()) {
                RegisterCallback(&keyboardAdapters_[n], &CuePlayerWidgetManager::OnControl);
            }
        }
    }
}

void CuePlayerWidgetManager::UnbindControls()
{
    auto unbind = [this](auto& adapters) {
        for (auto& adapter : adapters) {
            // IsBound is the only record that a callback was registered, so the callback is
            // removed before Unbind.
            if (adapter.IsBound()) {
                UnregisterCallback(&adapter);
                adapter.Unbind();
            }
        }
    };
    unbind(dmxAdapters_);
    unbind(midiAdapters_);
    unbind(keyboardAdapters_);
}

// Finds the control by comparing the address of the source with each adapter, and does no more
// than queue the input; the player and the widgets are touched only in React.
void CuePlayerWidgetManager::OnControl(Observable* source, ObservableData*)
{
    // The value is read here, as the adapter had it when it notified.
    for (int i = 0; i < kControlCount; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (source == &dmxAdapters_[n]) {
            controlInputs_->Put({i, ControlInput::kDmx, dmxAdapters_[n].GetValue()});
        } else if (source == &midiAdapters_[n]) {
            controlInputs_->Put({i, ControlInput::kMidi, midiAdapters_[n].GetValue()});
        } else if (source == &keyboardAdapters_[n]) {
            controlInputs_->Put({i, ControlInput::kKey, keyboardAdapters_[n].GetValue()});
        }
    }
}

void CuePlayerWidgetManager::React(const ControlInput& input)
{
    switch (input.kind) {
    case ControlInput::kDmx:
        // The conversion cuts off the fraction: 0.5 gives 127.5 and so level 127, which still
        // counts as released.
        OnDmxLevel(input.control, static_cast<int32_t>(input.value * 255.0f));
        break;
    case ControlInput::kMidi:
        OnMidiValue(input.control, input.value);
        break;
    case ControlInput::kKey:
        OnKeyValue(input.control, input.value);
        break;
    }
}

// Runs the controls that act like a push button, on the controller of the control bar. Other
// controls are ignored. The caller decides what counts as a press.
void CuePlayerWidgetManager::RunPress(int control)
{
    CuePlayerController& bar = cueControl_->GetController();
    switch (control) {
    case kPlay:
        bar.Play();
        break;
    case kPause:
        bar.Pause();
        break;
    case kStop:
        bar.Stop(true);
        break;
    case kPrevious:
        bar.PreviousCue(true);
        break;
    case kNext:
        bar.NextCue(true);
        break;
    case kTogglePlayPause:
        if (bar.IsPlaying()) {
            bar.Pause();
        } else {
            bar.Play();
        }
        break;
    default:
        break;
    }
}

void CuePlayerWidgetManager::OnDmxLevel(int control, int32_t level)
{
    if (control < 0 || control >= kControlCount) {
        return;
    }
    CuePlayerController& bar = cueControl_->GetController();
    const auto n = static_cast<std::size_t>(control);
    // A press is the step from 127 or less to 128 or more. Of the levels 100, 200, 250 only 200 is
    // one; the level must fall to 127 or less before the next. The stored levels start at 0, so a
    // first level of 128 or more is a press.
    const bool edge = lastDmxLevels_[n] <= 127 && level >= 128;
    lastDmxLevels_[n] = level;
    switch (control) {
    case kCueList:
        // The level is only remembered as a request. kChangeCueList and kJumpToCue, or codes 7 and
        // 8 of kControls, apply it later.
        bar.SetRequestedCueList(level);
        break;
    case kCue:
        bar.SetRequestedCueIndex(level);
        break;
    case kControls: {
        // Eight bands of eight levels from 8; a command runs on entering its band.
        static constexpr int32_t kBandCodes[] = {0, 1, 2, 3, 5, 4, 6, 7, 8};
        // Level 37 is rounded down to 32, which is band 4 and code 5, the previous cue. Levels 0
        // to 7 and from 72 up give code 0, which runs nothing but lets the same band run again
        // when it is next entered.
        const int32_t band = (level & ~7) / 8;
        const int32_t code = band >= 0 && band <= 8 ? kBandCodes[band] : 0;
        if (code != lastControlsCommand_) {
            lastControlsCommand_ = code;
            RunControlsCommand(code);
        }
        break;
    }
    case kTogglePlayPause:
        if (edge) {
            if (controller_.IsPlaying()) {
                controller_.Pause();
            } else {
                controller_.Play();
            }
        }
        break;
    case kChangeCueList:
        if (edge) {
            cueControl_->SetPendingCueList(bar.GetRequestedCueList());
        }
        break;
    case kJumpToCue:
        if (edge) {
            bar.JumpToCue(bar.GetRequestedCueIndex());
        }
        break;
    default:
        if (edge) {
            RunPress(control);
        }
        break;
    }
}

// These codes are not Control values: code 1 is kPlay, whose value is 2. Code 0 does nothing.
void CuePlayerWidgetManager::RunControlsCommand(int32_t code)
{
    CuePlayerController& bar = cueControl_->GetController();
    switch (code) {
    case 1:
        RunPress(kPlay);
        break;
    case 2:
        RunPress(kPause);
        break;
    case 3:
        RunPress(kStop);
        break;
    case 4:
        RunPress(kNext);
        break;
    case 5:
        RunPress(kPrevious);
        break;
    case 6:
        RunPress(kTogglePlayPause);
        break;
    case 7:
        cueControl_->SetPendingCueList(bar.GetRequestedCueList());
        break;
    case 8:
        bar.JumpToCue(bar.GetRequestedCueIndex());
        break;
    default:
        break;
    }
}

// MIDI needs no separate trigger for a cue list or cue: the value, scaled to 0..127 with the
// fraction cut off, applies at once, so 0.5 selects 63. All other controls react as keys do.
void CuePlayerWidgetManager::OnMidiValue(int control, float value)
{
    const auto scaled = static_cast<int32_t>(value * 127.0f);
    switch (control) {
    case kCueList:
        cueControl_->SetPendingCueList(scaled);
        break;
    case kCue:
        cueControl_->GetController().JumpToCue(scaled);
        break;
    default:
        OnKeyValue(control, value);
        break;
    }
}

// For the push buttons a value above 0 is a press and 0, the release, is ignored. No earlier value
// is kept, so each call with a value above 0 runs the command again.
void CuePlayerWidgetManager::OnKeyValue(int control, float value)
{
    if (control == kJumpToCue) {
        cueControl_->GetController().JumpToCue(static_cast<int32_t>(value * 127.0f));
    } else if (control >= kPlay && control <= kTogglePlayPause && value > 0.0f) {
        RunPress(control);
    }
}
