/*
 * Shows and edits how MIDI, keyboard and DMX drive the control selected in a list. Selecting a row
 * runs RefreshEditors, which spreads the result of BuildSelection over the editors; an edit runs
 * ReadMidi, ReadKeyboard or ReadDmx, which collect the editors' values and pass them to
 * ApplySelection. Init has to come first, because it finds the widgets these methods use. A learn
 * waits for the next key or MIDI message. MIDI messages come in on the engine thread, so the learn
 * flags are atomic and the result reaches the editors through a queued event.
 */
#include "UI/XevSimpleModeShowSettingsMappingPage.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "Log/ZelLog.h"
#include "Model/ControlMappings.h"
#include "Services/Keyboard/KeyboardService.h"
#include "Services/Midi/MultiMIDIInputAdapter.h"
#include "System/BitmapResourceService.h"
#include "UI/XevBanner.h"

// The page queues this and the next event to itself to put off reading a spin control until its
// own change is complete.
wxDEFINE_EVENT(EVT_MIDI_NUMBER_EDITED, wxCommandEvent);
wxDEFINE_EVENT(EVT_DMX_CHANNEL_EDITED, wxCommandEvent);
wxDEFINE_EVENT(EVT_SNIFFING_CANCELLED, wxCommandEvent);
// Carries a learned MIDI channel name, as its string, from the engine thread to OnMidiLearned.
wxDEFINE_EVENT(EVT_MIDI_SNIFFED, wxCommandEvent);

namespace {

constexpr const char* kBannerMessage =
    "Please press a key on your keyboard.\nOr press ESC to abort or press DEL to remove the mapping.";
// How long the banner outlives its learn. It is destroyed from a timer event and not inside the
// key callback that ended the learn.
constexpr int kBannerMilliseconds = 15;

// Position i holds the name of encoding kFirstEncoding + i, so the names must keep the order of
// the MidiMapping constants.
constexpr const char* kEncodingNames[] = {"2 Complement", "Signed Bit", "Signed Bit 2", "Bin Offset"};
constexpr int32_t kFirstEncoding = MidiMapping::kTwosComplement;
constexpr int32_t kLastEncoding = MidiMapping::kBinaryOffset;

struct TypeName {
    const char* type;
    const char* displayName;
};
// The first text is the type stored in a mapping, the second the entry in the event box. Both
// directions search this table, so the box must be filled with exactly these display names.
constexpr TypeName kTypeNames[] = {
    {"note", "Note"}, {"cc", "Controller"}, {"pb", "Pitch Bend"}, {"cat", "After Touch"}};

// Indexed by note number modulo 12, which makes note 0 a C.
constexpr const char* kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// A decimal integer filling the whole text and fitting 32 bits.
bool ParseInt32(const std::string& text, int32_t& value)
{
    if (text.empty()) {
        return false;
    }
    // strtoll sets errno on failure but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // Rejects text without digits, text with a tail such as "12a", and numbers beyond 64 or 32
    // bits. The output value is left untouched in these cases.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        return false;
    }
    value = static_cast<int32_t>(parsed);
    return true;
}

// Reads a decimal point whatever the user's locale. Infinity and NaN are refused because the
// caller casts the number to int.
bool ParseNumber(const wxString& text, double& value)
{
    return text.ToCDouble(&value) && std::isfinite(value);
}

// Works on the direct children and leaves the panel itself alone, since it is a page of the
// notebook. Individual children that need another state must be set after this call.
void ShowChildren(wxWindow* panel, bool show)
{
    for (wxWindow* child : panel->GetChildren()) {
        child->Show(show);
    }
    panel->Layout();
}

} // namespace

// Making the page the timer's owner sends the timer event to it, where BindEvents attaches
// OnBannerTimer.
XevSimpleModeShowSettingsMappingPage::XevSimpleModeShowSettingsMappingPage()
    : bannerTimer_(this)
{
}

XevSimpleModeShowSettingsMappingPage::~XevSimpleModeShowSettingsMappingPage()
{
    // The engine thread may be inside OnMidiMessage, having cleared M:
    // removing the sniffer waits for its poll, whatever the flags say.
    midiLearn_.store(false);
    keyboardLearn_.store(false);
    if (MultiMIDIInputAdapter* midi = MultiMIDIInputAdapter::Existing()) {
        midi->RemoveSniffer(this);
    }
    // Gives ordinary key handling back even if the page goes away in the middle of a learn.
    if (KeyboardService* keyboard = KeyboardService::Existing()) {
        keyboard->RemoveListener(this);
        keyboard->SetIgnoreModifiedKeys(false);
    }
    bannerTimer_.Stop();
    banner_.reset();
    // What the engine thread queued before it left goes with the page's
    // handler; the toolkit deletes pending events of a destroyed handler.
    DeletePendingEvents();
}

// These pages bind controls of the whole show, so the patch and cell arguments are not used here.
bool XevSimpleModeShowSettingsMappingPage::InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy,
                                                            int32_t, int32_t)
{
    return Init(workingCopy);
}

// Finds the widgets by their ids in the loaded layout. A missing one leaves its pointer null,
// which Init tests before using any of them.
void XevSimpleModeShowSettingsMappingPage::LookUpControls()
{
    list_ = XRCCTRL(*this, "ID_LISTBOX_CONTROLLERS", wxListCtrl);
    notebook_ = XRCCTRL(*this, "ID_NOTEBOOK_CONTROLLER_TYPE", wxNotebook);
    midiPanel_ = FindWindow(XRCID("ID_PANEL_MIDI"));
    keyboardPanel_ = FindWindow(XRCID("ID_PANEL_KEYBOARD"));
    // The note is created here and not found in the layout. Without a panel or sizer it stays
    // null, so it is left out of the test in Init and checked where it is used.
    if (keyboardPanel_ != nullptr && keyboardPanel_->GetSizer() != nullptr) {
        // A child of the panel, which owns it.
        keyboardNote_ = new wxStaticText(keyboardPanel_, wxID_ANY, _("This control cannot be bound to a key."));
        keyboardPanel_->GetSizer()->Add(keyboardNote_, 0, wxALL, 6);
        keyboardNote_->Hide();
    }
    dmxPanel_ = FindWindow(XRCID("ID_PANEL_DMX"));
    midiText_ = XRCCTRL(*this, "ID_TEXTCTRL_MIDI", wxTextCtrl);
    midiChannel_ = XRCCTRL(*this, "ID_COMBOBOX_MIDI_CHANNEL", wxComboBox);
    midiEvent_ = XRCCTRL(*this, "ID_COMBOBOX_MIDI_EVENT", wxComboBox);
    midiNumber_ = XRCCTRL(*this, "ID_SPINCTRL_MIDI", wxSpinCtrl);
    midiLatched_ = XRCCTRL(*this, "ID_CHECKBOX_MIDI_LATCHED", wxCheckBox);
    midiActive_ = XRCCTRL(*this, "ID_CHECKBOX_ACTIVE_MIDI", wxCheckBox);
    midiLearnButton_ = XRCCTRL(*this, "ID_BUTTON_LEARN_MIDI", wxButton);
    midiIncremental_ = XRCCTRL(*this, "ID_CHECKBOX_MIDI_INCREMENTAL", wxCheckBox);
    midiEncoding_ = XRCCTRL(*this, "ID_COMBOBOX_MIDI_TYPE", wxComboBox);
    midiCircular_ = XRCCTRL(*this, "ID_CHECKBOX_MIDI_CIRCULAR", wxCheckBox);
    midiMin_ = XRCCTRL(*this, "ID_SLIDER_MIDI_MIN_VALUE", wxSlider);
    midiMax_ = XRCCTRL(*this, "ID_SLIDER_MIDI_MAX_VALUE", wxSlider);
    midiSensitivity_ = XRCCTRL(*this, "ID_SLIDER_MIDI_SENSITIVITY", wxSlider);
    keyText_ = XRCCTRL(*this, "ID_TEXTCTRL_KEY", wxTextCtrl);
    keyLatched_ = XRCCTRL(*this, "ID_CHECKBOX_KEY_LATCHED", wxCheckBox);
    keyActive_ = XRCCTRL(*this, "ID_CHECKBOX_ACTIVE_KEY", wxCheckBox);
    keyLearnButton_ = XRCCTRL(*this, "ID_BUTTON_LEARN_KEYBOARD", wxButton);
    dmxChannel_ = XRCCTRL(*this, "ID_SPINCTRL_DMX", wxSpinCtrl);
    dmxLatched_ = XRCCTRL(*this, "ID_CHECKBOX_DMX_LATCHED", wxCheckBox);
    dmxActive_ = XRCCTRL(*this, "ID_CHECKBOX_ACTIVE_DMX", wxCheckBox);
    resetMidi_ = XRCCTRL(*this, "ID_BUTTON_RESET_MIDI", wxButton);
    resetMidiAdvanced_ = XRCCTRL(*this, "ID_BUTTON_RESET_MIDI_ADV", wxButton);
    resetKeyboard_ = XRCCTRL(*this, "ID_BUTTON_RESET_KEYBOARD", wxButton);
    resetDmx_ = XRCCTRL(*this, "ID_BUTTON_RESET_DMX", wxButton);
    lockMidi_ = XRCCTRL(*this, "ID_LOCK_MIDI", wxButton);
    lockMidiAdvanced_ = XRCCTRL(*this, "ID_LOCK_MIDI_ADV", wxButton);
    lockKeyboard_ = XRCCTRL(*this, "ID_LOCK_KEYBOARD", wxButton);
    lockDmx_ = XRCCTRL(*this, "ID_LOCK_DMX", wxButton);
    staticLock_ = XRCCTRL(*this, "ID_STATIC_LOCK", wxStaticBitmap);
    staticLockDescription_ = XRCCTRL(*this, "ID_STATIC_LOCK_DESCRIPTION", wxStaticText);
}

// Prepares the page and returns false if the layout lacks a required control; no handlers are
// bound and no rows added then. Meant to run once per page: another call would append to rows_
// again and create further spin fields and handlers.
bool XevSimpleModeShowSettingsMappingPage::Init(const std::shared_ptr<ControlMappings>& workingCopy)
{
    workingCopy_ = workingCopy;
    LookUpControls();
    const void* controls[] = {
        list_, notebook_, midiPanel_, keyboardPanel_, dmxPanel_, midiText_, midiChannel_, midiEvent_,
        midiNumber_, midiLatched_, midiActive_, midiLearnButton_, midiIncremental_, midiEncoding_,
        midiCircular_, midiMin_, midiMax_, midiSensitivity_, keyText_, keyLatched_, keyActive_,
        keyLearnButton_, dmxChannel_, dmxLatched_, dmxActive_, resetMidi_, resetMidiAdvanced_,
        resetKeyboard_, resetDmx_, lockMidi_, lockMidiAdvanced_, lockKeyboard_, lockDmx_, staticLock_,
        staticLockDescription_};
    for (const void* control : controls) {
        if (control == nullptr) {
            ZEL_LOG_ERROR("The controller binding page lacks controls of its layout");
            return false;
        }
    }

    list_->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT);
    list_->DeleteAllItems();
    midiText_->SetEditable(false);
    keyText_->SetEditable(false);
    // Sliders hold whole numbers, so these count hundredths of a percent: 2500 is 25 percent,
    // stored as 0.25. Sensitivity counts hundredths of a factor, from 10 for 0.1 to 1000 for 10.0.
    // In both cases the spin field shows the slider value divided by 100.
    midiMin_->SetRange(0, 10000);
    midiMax_->SetRange(0, 10000);
    midiSensitivity_->SetRange(10, 1000);
    MakeSpin(midiMin_, midiMinSpin_, 100.0, 0.01);
    MakeSpin(midiMax_, midiMaxSpin_, 100.0, 0.01);
    MakeSpin(midiSensitivity_, midiSensitivitySpin_, 10.0, 0.1);

    midiChannel_->Clear();
    // The blank entry is what MidiChannelText gives for no channel, and ChannelFromText reads it
    // back as kNoChannel. "Omni" must also match the text those two use.
    midiChannel_->Append(wxEmptyString);
    midiChannel_->Append("Omni");
    for (int channel = 1; channel <= 16; ++channel) {
        midiChannel_->Append(wxString::Format("%d", channel));
    }
    midiEvent_->Clear();
    midiEvent_->Append(wxEmptyString);
    for (const TypeName& name : kTypeNames) {
        midiEvent_->Append(name.displayName);
    }
    midiEncoding_->Clear();
    for (const char* name : kEncodingNames) {
        midiEncoding_->Append(name);
    }

    BitmapResourceService* pictures = BitmapResourceService::Instance();
    const std::shared_ptr<wxBitmap> reset = pictures->GetBitmap(Path(L"res:bitmaps/buttons/reset.png", true));
    lockedPicture_ = pictures->GetBitmap(Path(L"res:bitmaps/buttons/padlock-locked.png", true));
    unlockedPicture_ = pictures->GetBitmap(Path(L"res:bitmaps/buttons/padlock-unlocked.png", true));
    if (reset) {
        for (wxButton* button : {resetMidi_, resetMidiAdvanced_, resetKeyboard_, resetDmx_}) {
            button->SetBitmap(*reset);
        }
    }
    if (lockedPicture_) {
        staticLock_->SetBitmap(*lockedPicture_);
        for (wxButton* button : {lockMidi_, lockMidiAdvanced_, lockKeyboard_, lockDmx_}) {
            button->SetBitmap(*lockedPicture_);
        }
    }

    // The order counts from here on: PopulateControls needs the empty list, ShowLockControls sets
    // the flag that ShowSelection reads, and the first row can be selected only after the rows
    // exist.
    BindEvents();
    PopulateControls();
    ShowLockControls(ShowsLockControls());
    Layout();
    if (list_->GetItemCount() > 0) {
        list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // Called explicitly so that the editors are also brought up to date when the list is empty; no
    // row then means no controller types, and the panels' children are hidden.
    RefreshEditors();
    list_->SetColumnWidth(0, list_->GetClientSize().GetWidth());
    return true;
}

// Creates the number field that goes with a slider and returns it through the reference. It starts
// at 0.0; ShowMidiAdvanced later fills it from the mapping. If the slider is in no sizer, the
// field is created but not placed.
void XevSimpleModeShowSettingsMappingPage::MakeSpin(wxSlider* slider, wxSpinCtrlDouble*& spin, double maximum,
                                                    double increment)
{
    wxWindow* parent = slider->GetParent();
    // Owned by the slider's parent window.
    spin = new wxSpinCtrlDouble(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER | wxALIGN_RIGHT, 0.0, maximum, 0.0, increment);
    if (wxSizer* sizer = slider->GetContainingSizer()) {
        sizer->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    }
    // The first event covers the arrows and committed changes, the second the Enter key, where the
    // typed text is parsed separately.
    spin->Bind(wxEVT_SPINCTRLDOUBLE, &XevSimpleModeShowSettingsMappingPage::OnSpinDouble, this);
    spin->Bind(wxEVT_TEXT_ENTER, &XevSimpleModeShowSettingsMappingPage::OnSpinEnter, this);
}

void XevSimpleModeShowSettingsMappingPage::BindEvents()
{
    using Self = XevSimpleModeShowSettingsMappingPage;
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &Self::OnListSelected, this);
    list_->Bind(wxEVT_LEFT_DOWN, &Self::OnListMouse, this);
    list_->Bind(wxEVT_RIGHT_DOWN, &Self::OnListMouse, this);
    list_->Bind(wxEVT_LEFT_DCLICK, &Self::OnListMouse, this);
    list_->Bind(wxEVT_RIGHT_DCLICK, &Self::OnListMouse, this);
    Bind(wxEVT_SIZE, &Self::OnSize, this);
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &Self::OnNotebookPageChanged, this);

    // The pattern of the handlers below: read the editors into the binding, then show what the
    // read returned. If the change was refused for a conflict, this puts the old value back.
    midiChannel_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        const MidiMappingSelection midi = ReadMidi(true, false);
        midiChannel_->ChangeValue(MidiChannelText(midi.GetMapping().midiChannel));
    });
    midiEvent_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        const MidiMappingSelection midi = ReadMidi(true, false);
        midiEvent_->ChangeValue(MidiTypeDisplayName(midi.GetMapping().messageType));
        // The event type decides whether a number and the relative options make sense, so the
        // enabled editors change with it.
        UpdateMidiEnableStates();
    });
    // Read after the spin has finished its own change.
    midiNumber_->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) {
        wxQueueEvent(this, new wxCommandEvent(EVT_MIDI_NUMBER_EDITED));
    });
    Bind(EVT_MIDI_NUMBER_EDITED, [this](wxCommandEvent&) {
        midiNumber_->SetValue(ReadMidi(true, false).GetMapping().number);
    });
    midiLatched_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // Latching switches off the range and sensitivity editors, so their state follows the
        // checkbox.
        UpdateMidiEnableStates();
        ReadMidi(true, false);
    });
    midiActive_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        midiActive_->SetValue(ReadMidi(true, false).GetMapping().active);
    });
    midiIncremental_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        midiEncoding_->Enable(midiIncremental_->IsChecked());
        midiCircular_->Enable(midiIncremental_->IsChecked());
        UpdateMidiEnableStates();
        ReadMidi(false, true);
    });
    midiEncoding_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ReadMidi(false, true); });
    midiCircular_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ReadMidi(false, true); });
    for (wxSlider* slider : {midiMin_, midiMax_, midiSensitivity_}) {
        // Dragging, clicking the track and using the keys send different scroll events, and each
        // has to update the spin field and the binding.
        for (const wxEventTypeTag<wxScrollEvent>& type :
             {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
              wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
              wxEVT_SCROLL_CHANGED}) {
            slider->Bind(type, &Self::OnSliderScroll, this);
        }
    }
    midiLearnButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartMidiLearn(); });
    keyLatched_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ReadKeyboard(); });
    keyActive_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        keyActive_->SetValue(ReadKeyboard().GetMapping().active);
    });
    keyLearnButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartKeyboardLearn(); });
    dmxChannel_->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) {
        wxQueueEvent(this, new wxCommandEvent(EVT_DMX_CHANNEL_EDITED));
    });
    Bind(EVT_DMX_CHANNEL_EDITED, [this](wxCommandEvent&) {
        dmxChannel_->SetValue(ReadDmx().GetMapping().dmxChannel);
    });
    dmxLatched_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ReadDmx(); });
    dmxActive_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        dmxActive_->SetValue(ReadDmx().GetMapping().active);
    });
    // The four flags stand for basic MIDI, advanced MIDI, keyboard and DMX, in this order.
    resetMidi_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetBindings(true, false, false, false); });
    resetMidiAdvanced_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetBindings(false, true, false, false); });
    resetKeyboard_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetBindings(false, false, true, false); });
    resetDmx_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetBindings(false, false, false, true); });
    lockMidi_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetMidiLocked(!midiLocked_); });
    lockMidiAdvanced_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        SetMidiAdvancedLocked(!midiAdvancedLocked_);
        // Unlocking has just enabled the advanced editors as a group; this disables again those
        // that do not suit the current type and latch state.
        if (!midiAdvancedLocked_) {
            UpdateMidiEnableStates();
        }
    });
    lockKeyboard_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetKeyboardLocked(!keyboardLocked_); });
    lockDmx_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Uses the flag before it is flipped: a channel that was locked becomes editable.
        dmxChannel_->Enable(dmxLocked_);
        SetLockButton(lockDmx_, dmxLocked_, !dmxLocked_);
    });
    Bind(EVT_SNIFFING_CANCELLED, &Self::OnLearnCancelled, this);
    Bind(EVT_MIDI_SNIFFED, &Self::OnMidiLearned, this);
    Bind(wxEVT_TIMER, &Self::OnBannerTimer, this);
}

void XevSimpleModeShowSettingsMappingPage::AddControlRow(std::string_view displayName, int32_t kind,
                                                         uint64_t controllerTypes)
{
    // Taken before the push_back below, so the number stored with the list item is the index of
    // its entry in rows_.
    const long index = static_cast<long>(rows_.size());
    wxListItem item;
    item.SetId(index);
    item.SetText(wxString::FromUTF8(displayName.data(), displayName.size()));
    item.SetData(index);
    // The entry goes into rows_ even without a list widget.
    if (list_ != nullptr) {
        list_->InsertItem(item);
    }
    rows_.push_back(ControllerRow{std::string(displayName), controllerTypes, kind});
}

void XevSimpleModeShowSettingsMappingPage::AddControlRowForType(std::string_view displayName, int32_t kind,
                                                                int32_t controllerType)
{
    // Turns a type number into a one-bit mask: type 2 gives 4. The AND keeps the shift within 0 to
    // 31, so 33 counts as 1.
    AddControlRow(displayName, kind, uint64_t{1} << (static_cast<uint32_t>(controllerType) & 31U));
}

int32_t XevSimpleModeShowSettingsMappingPage::GetSelectedRow() const
{
    if (list_ == nullptr) {
        return 0;
    }
    const long selected = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // With nothing selected the first row stands in. The number may therefore lie outside an empty
    // table, which GetRow answers with null.
    return selected < 0 ? 0 : static_cast<int32_t>(selected);
}

const XevSimpleModeShowSettingsMappingPage::ControllerRow* XevSimpleModeShowSettingsMappingPage::GetRow(
    int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < rows_.size() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

const XevSimpleModeShowSettingsMappingPage::ControllerRow* XevSimpleModeShowSettingsMappingPage::SelectedRow() const
{
    return GetRow(GetSelectedRow());
}

// True for commands that act once per press. The editors then hide the latch checkbox, and the
// read methods store latch as false whatever the checkbox holds.
bool XevSimpleModeShowSettingsMappingPage::SelectedRowNeverLatched() const
{
    const ControllerRow* row = SelectedRow();
    return row != nullptr && row->kind == kNeverLatched;
}

void XevSimpleModeShowSettingsMappingPage::Refresh()
{
    RefreshEditors();
}

void XevSimpleModeShowSettingsMappingPage::RefreshEditors()
{
    if (list_ == nullptr) {
        return;
    }
    // A learn belongs to the row it was started on; ending it here keeps the next key from being
    // bound to the newly selected one.
    StopKeyboardLearn();
    const ControlMappingSelection selection = BuildSelection();
    ShowSelection(selection);
    HighlightRowsForPage();
    // Comes last, so that a page's own additions see the finished editors.
    OnSelectionShown(selection);
}

void XevSimpleModeShowSettingsMappingPage::ShowSelection(const ControlMappingSelection& selection)
{
    const ControllerRow* row = SelectedRow();
    // Without a row the mask is 0 and no controller type is offered.
    const uint64_t mask = row != nullptr ? row->controllerTypes : 0;
    const bool midi = (mask & kMidiMask) != 0;
    const bool keyboard = (mask & kKeyboardMask) != 0;
    const bool dmx = (mask & kDmxMask) != 0;
    // Has to precede the fill: it shows the latch checkbox too, and ShowMidiBasic hides it again
    // for a control that is never latched. The same holds for the keyboard and DMX panels.
    ShowChildren(midiPanel_, midi);
    if (midi) {
        ShowMidiBasic(selection.GetMidi());
        ShowMidiAdvanced(selection.GetMidi());
    }
    ShowChildren(keyboardPanel_, keyboard);
    if (keyboard) {
        ShowKeyboard(selection.GetKeyboard());
    } else if (row != nullptr && keyboardNote_ != nullptr) {
        // The page says why it holds nothing for this control.
        keyboardNote_->Show();
        keyboardPanel_->Layout();
    }
    ShowChildren(dmxPanel_, dmx);
    if (dmx) {
        ShowDmx(selection.GetDmx());
    }
    // Showing a panel's children showed its padlocks too.
    ShowLockControls(lockControlsShown_);
}

// Fills the binding half of the MIDI editors. The text boxes are set with ChangeValue, which sends
// no event that could lead back into ReadMidi.
void XevSimpleModeShowSettingsMappingPage::ShowMidiBasic(const MidiMappingSelection& midi)
{
    const MidiMapping& mapping = midi.GetMapping();
    ShowMidiText(mapping);
    midiChannel_->ChangeValue(MidiChannelText(mapping.midiChannel));
    midiEvent_->ChangeValue(MidiTypeDisplayName(mapping.messageType));
    midiNumber_->SetValue(mapping.number);
    midiActive_->SetValue(mapping.active);
    const bool neverLatched = SelectedRowNeverLatched();
    midiLatched_->SetValue(mapping.latch && !neverLatched);
    midiLatched_->Show(!neverLatched);
    // Selected bindings that differ lock the editors, so that one edit does not overwrite them
    // unasked. SetMidiLocked must run before UpdateMidiEnableStates, as it switches the number
    // field regardless of the type.
    SetMidiLocked(midi.IsBindingMixed());
    UpdateMidiEnableStates();
}

// Fills the response half. A minimum of 0.25 puts the slider at 2500 and the field at 25.0; a
// sensitivity of 2.5 puts them at 250 and 2.5, the scales that ReadMidi reverses.
void XevSimpleModeShowSettingsMappingPage::ShowMidiAdvanced(const MidiMappingSelection& midi)
{
    const MidiMapping& mapping = midi.GetMapping();
    const bool relative = mapping.ccEncoding > 1;
    midiIncremental_->SetValue(relative);
    // For an absolute controller the box shows the first encoding, although none is in use; the
    // checkbox above tells the two cases apart.
    midiEncoding_->ChangeValue(EncodingText(mapping.ccEncoding));
    midiCircular_->SetValue(mapping.circular);
    midiMin_->SetValue(static_cast<int>(mapping.min * 10000.0F));
    midiMinSpin_->SetValue(static_cast<double>(mapping.min) * 100.0);
    midiMax_->SetValue(static_cast<int>(mapping.max * 10000.0F));
    midiMaxSpin_->SetValue(static_cast<double>(mapping.max) * 100.0);
    midiSensitivity_->SetValue(static_cast<int>(mapping.sensitivity * 100.0F));
    midiSensitivitySpin_->SetValue(static_cast<double>(mapping.sensitivity));
    SetMidiAdvancedLocked(midi.IsResponseMixed());
    UpdateMidiEnableStates();
}

void XevSimpleModeShowSettingsMappingPage::ShowMidiText(const MidiMapping& midi)
{
    midiText_->ChangeValue(MidiBindingText(midi));
}

// Builds the short text of a binding. Channels are stored from 0 and shown from 1, so note 60 on
// channel 0 reads "1/C3"; Omni has no channel prefix.
wxString XevSimpleModeShowSettingsMappingPage::MidiBindingText(const MidiMapping& mapping)
{
    // A mapping that yields no channel name does not describe a usable message.
    if (mapping.BuildChannelName().empty()) {
        return "None";
    }
    wxString text;
    if (mapping.midiChannel != MidiMapping::kOmni) {
        text << (mapping.midiChannel + 1) << "/";
    }
    const std::string& type = mapping.messageType;
    if (type == "note") {
        // For note 60 the remainder 60 % 12 is 0, a C, and the octave is 60 / 12 - 2 = 3. Note 0
        // is therefore C-2.
        text << kNoteNames[mapping.number % 12] << (mapping.number / 12 - 2);
    } else if (type == "cc") {
        text << "cc" << mapping.number;
    } else if (type == "pb" || type == "cat") {
        text << type;
    }
    return text;
}

int32_t XevSimpleModeShowSettingsMappingPage::ChannelFromText(const wxString& text)
{
    if (text == "Omni") {
        return MidiMapping::kOmni;
    }
    int32_t number = 0;
    // Blank or other unreadable text means no channel. A valid number is lowered by one: "5" gives
    // channel 4.
    if (!ParseInt32(text.ToStdString(), number) || number < 0 || number > MidiMapping::kOmni + 1) {
        return MidiMapping::kNoChannel;
    }
    return number - 1;
}

// The counterpart of ChannelFromText: 4 gives "5", and a value that is neither Omni nor a channel
// below it gives a blank box.
wxString XevSimpleModeShowSettingsMappingPage::MidiChannelText(int32_t channel)
{
    if (channel == MidiMapping::kOmni) {
        return "Omni";
    }
    if (channel >= 0 && channel < MidiMapping::kOmni) {
        return wxString::Format("%d", channel + 1);
    }
    return wxEmptyString;
}

wxString XevSimpleModeShowSettingsMappingPage::MidiTypeDisplayName(std::string_view type)
{
    for (const TypeName& name : kTypeNames) {
        if (type == name.type) {
            return name.displayName;
        }
    }
    // An unknown or empty type leaves the event box blank, and the reverse lookup turns that blank
    // into an empty type.
    return wxEmptyString;
}

std::string XevSimpleModeShowSettingsMappingPage::MidiTypeFromDisplayName(const wxString& text)
{
    for (const TypeName& name : kTypeNames) {
        if (text == name.displayName) {
            return name.type;
        }
    }
    return {};
}

int32_t XevSimpleModeShowSettingsMappingPage::EncodingFromText(const wxString& text)
{
    for (int32_t i = 0; i <= kLastEncoding - kFirstEncoding; ++i) {
        if (text == kEncodingNames[i]) {
            return kFirstEncoding + i;
        }
    }
    // Unknown text falls back to the first encoding, so a relative controller never ends up
    // without one.
    return kFirstEncoding;
}

wxString XevSimpleModeShowSettingsMappingPage::EncodingText(int32_t encoding)
{
    // Brings encodings outside the table, such as the 0 of an absolute controller, to a valid
    // index.
    if (encoding < kFirstEncoding || encoding > kLastEncoding) {
        encoding = kFirstEncoding;
    }
    return kEncodingNames[encoding - kFirstEncoding];
}

void XevSimpleModeShowSettingsMappingPage::ShowKeyboard(const KeyboardMappingSelection& keyboard)
{
    const KeyboardMapping& mapping = keyboard.GetMapping();
    // "None" stands for an empty key on screen, and ReadKeyboard translates it back.
    keyText_->ChangeValue(mapping.key.empty() ? wxString("None") : wxString::FromUTF8(mapping.key));
    keyActive_->SetValue(mapping.active);
    const bool neverLatched = SelectedRowNeverLatched();
    keyLatched_->SetValue(mapping.latch && !neverLatched);
    keyLatched_->Show(!neverLatched);
    // Locks the key editors if any part of the selected bindings differs.
    SetKeyboardLocked(keyboard.GetMixed().Any());
}

void XevSimpleModeShowSettingsMappingPage::ShowDmx(const DmxMappingSelection& dmx)
{
    const DmxMapping& mapping = dmx.GetMapping();
    dmxChannel_->SetValue(mapping.dmxChannel);
    dmxActive_->SetValue(mapping.active);
    const bool neverLatched = SelectedRowNeverLatched();
    dmxLatched_->SetValue(mapping.latch && !neverLatched);
    dmxLatched_->Show(!neverLatched);
    const bool mixed = dmx.GetMixed().Any();
    // Only the channel field is closed for mixed bindings; the latch and active boxes stay usable.
    dmxChannel_->Enable(!mixed);
    SetLockButton(lockDmx_, dmxLocked_, mixed);
}

// Writes the chosen halves of the MIDI editors into the binding and returns what is now in force.
// The caller shows that result, so a refused edit jumps back on screen. The halves are read
// separately because each has its own lock.
MidiMappingSelection XevSimpleModeShowSettingsMappingPage::ReadMidi(bool basic, bool advanced)
{
    ControlMappingSelection selection = BuildSelection();
    // Kept unchanged as the answer for a conflict.
    const MidiMappingSelection before = selection.GetMidi();
    MidiMappingSelection part = before;
    // A locked half is skipped, so the stored values survive even though the editors show
    // something else.
    if (basic && !midiLocked_) {
        part.SetChannel(ChannelFromText(midiChannel_->GetValue()));
        part.SetType(MidiTypeFromDisplayName(midiEvent_->GetValue()));
        part.SetNumber(midiNumber_->GetValue());
        part.SetLatch(midiLatched_->IsChecked() && !SelectedRowNeverLatched());
        part.SetActive(midiActive_->IsChecked());
        selection.SetMidi(part);
        // The test needs the complete selection with the new MIDI part in it. On a conflict
        // nothing is applied.
        if (IsMidiConflict(selection)) {
            return before;
        }
    }
    ShowMidiText(part.GetMapping());
    if (advanced && !midiAdvancedLocked_) {
        // 0 means an absolute controller. The encoding box counts only while the relative option
        // is checked.
        const int32_t encoding = midiIncremental_->IsChecked() ? EncodingFromText(midiEncoding_->GetValue()) : 0;
        part.SetCcEncoding(encoding);
        part.SetCircular(midiCircular_->IsChecked());
        part.SetMin(static_cast<float>(midiMin_->GetValue()) / 10000.0F);
        part.SetMax(static_cast<float>(midiMax_->GetValue()) / 10000.0F);
        // Sensitivity applies to relative controllers; otherwise 1.0 is stored and the slider
        // position ignored. For a relative one, position 250 gives 2.5.
        part.SetSensitivity(encoding >= 2 ? static_cast<float>(midiSensitivity_->GetValue()) / 100.0F : 1.0F);
        selection.SetMidi(part);
    }
    ApplySelection(selection);
    return part;
}

// Takes the key from the text field, so a learned key has to be shown there before this is called.
// Returns the old mapping, without applying anything, when the new one conflicts.
KeyboardMappingSelection XevSimpleModeShowSettingsMappingPage::ReadKeyboard()
{
    ControlMappingSelection selection = BuildSelection();
    const KeyboardMappingSelection before = selection.GetKeyboard();
    KeyboardMappingSelection part = before;
    const wxString key = keyText_->GetValue();
    // The word "None" is display text and must not be stored as a key name.
    part.SetKey(key == "None" ? std::string() : std::string(key.utf8_str()));
    part.SetLatch(keyLatched_->IsChecked() && !SelectedRowNeverLatched());
    part.SetActive(keyActive_->IsChecked());
    selection.SetKeyboard(part);
    if (IsKeyboardConflict(selection)) {
        return before;
    }
    ApplySelection(selection);
    return part;
}

DmxMappingSelection XevSimpleModeShowSettingsMappingPage::ReadDmx()
{
    ControlMappingSelection selection = BuildSelection();
    const DmxMappingSelection before = selection.GetDmx();
    // Unlike the MIDI and keyboard parts, this one starts blank and not as a copy: the channel,
    // latch and active values come from the editors.
    DmxMappingSelection part;
    part.SetChannel(dmxChannel_->GetValue());
    part.SetLatch(dmxLatched_->IsChecked() && !SelectedRowNeverLatched());
    part.SetActive(dmxActive_->IsChecked());
    selection.SetDmx(part);
    if (IsDmxConflict(selection)) {
        return before;
    }
    ApplySelection(selection);
    return part;
}

// Clears the chosen parts and keeps the rest of the selection. The result is applied without a
// conflict test, and the editors are then rebuilt from the stored state.
void XevSimpleModeShowSettingsMappingPage::ResetBindings(bool midiBasic, bool midiAdvanced, bool keyboard, bool dmx)
{
    ControlMappingSelection selection = BuildSelection();
    if (midiBasic) {
        selection.GetMidi().ResetBinding();
    }
    if (midiAdvanced) {
        selection.GetMidi().ResetResponse();
    }
    if (keyboard) {
        selection.SetKeyboard(KeyboardMappingSelection());
    }
    if (dmx) {
        selection.SetDmx(DmxMappingSelection());
    }
    ApplySelection(selection);
    RefreshEditors();
}

// Decides which MIDI editors make sense for the type and options now shown. It leaves locked
// groups alone, so it can be called after any change without undoing a lock.
void XevSimpleModeShowSettingsMappingPage::UpdateMidiEnableStates()
{
    const std::string type = MidiTypeFromDisplayName(midiEvent_->GetValue());
    if (!midiLocked_) {
        // Notes and controllers carry a number; pitch bend and after touch do not.
        midiNumber_->Enable(type == "note" || type == "cc");
    }
    if (midiAdvancedLocked_) {
        return;
    }
    midiIncremental_->Enable(type == "cc");
    // Needs both conditions, as the checkbox may still be checked from an earlier type.
    const bool relative = type == "cc" && midiIncremental_->IsChecked();
    midiEncoding_->Enable(relative);
    midiCircular_->Enable(relative);
    const bool latched = midiLatched_->IsChecked();
    for (wxWindow* range : std::initializer_list<wxWindow*>{midiMin_, midiMinSpin_, midiMax_, midiMaxSpin_}) {
        // A latched control is switched rather than moved through a range, so minimum and maximum
        // do not apply.
        range->Enable(!latched);
    }
    midiSensitivity_->Enable(relative && !latched);
    midiSensitivitySpin_->Enable(relative && !latched);
}

// Records the lock state in the caller's flag and shows it on the padlock. The flag is a reference
// to one of the page's members, while the new state is passed by value, so callers can pass the
// negated flag itself.
void XevSimpleModeShowSettingsMappingPage::SetLockButton(wxButton* button, bool& flag, bool locked)
{
    flag = locked;
    const std::shared_ptr<wxBitmap>& picture = locked ? lockedPicture_ : unlockedPicture_;
    if (picture) {
        button->SetBitmap(*picture);
    }
    // The padlock can be pressed only while locked: the user can unlock, and a lock comes back
    // when mixed bindings are shown.
    button->Enable(locked);
}

// Enables the editors as a whole group on unlocking, including the number field, which
// UpdateMidiEnableStates then adjusts to the type.
void XevSimpleModeShowSettingsMappingPage::SetMidiLocked(bool locked)
{
    for (wxWindow* editor : std::initializer_list<wxWindow*>{midiText_, midiLearnButton_, midiChannel_, midiEvent_,
                                                             midiNumber_, midiLatched_, midiActive_}) {
        editor->Enable(!locked);
    }
    SetLockButton(lockMidi_, midiLocked_, locked);
}

// As for the basic half, unlocking enables more than the current type may allow, so callers follow
// it with UpdateMidiEnableStates.
void XevSimpleModeShowSettingsMappingPage::SetMidiAdvancedLocked(bool locked)
{
    for (wxWindow* editor : std::initializer_list<wxWindow*>{midiIncremental_, midiEncoding_, midiCircular_, midiMin_,
                                                             midiMinSpin_, midiMax_, midiMaxSpin_, midiSensitivity_,
                                                             midiSensitivitySpin_}) {
        editor->Enable(!locked);
    }
    SetLockButton(lockMidiAdvanced_, midiAdvancedLocked_, locked);
}

void XevSimpleModeShowSettingsMappingPage::SetKeyboardLocked(bool locked)
{
    for (wxWindow* editor : std::initializer_list<wxWindow*>{keyText_, keyLatched_, keyLearnButton_}) {
        editor->Enable(!locked);
    }
    SetLockButton(lockKeyboard_, keyboardLocked_, locked);
}

void XevSimpleModeShowSettingsMappingPage::ShowLockControls(bool show)
{
    // Remembered because ShowSelection shows whole panels, padlocks included, and has to restore
    // this state afterwards.
    lockControlsShown_ = show;
    for (wxWindow* control : std::initializer_list<wxWindow*>{lockMidi_, lockMidiAdvanced_, lockKeyboard_, lockDmx_,
                                                              staticLock_, staticLockDescription_}) {
        if (control != nullptr) {
            control->Show(show);
        }
    }
    Layout();
}

// Sets in bold the rows that can be bound with the controller type of the open notebook page. The
// page is recognised by its window and not by its position, so the layout may order the tabs
// freely.
void XevSimpleModeShowSettingsMappingPage::HighlightRowsForPage()
{
    const int selection = notebook_->GetSelection();
    if (selection == wxNOT_FOUND) {
        return;
    }
    const wxWindow* page = notebook_->GetPage(static_cast<size_t>(selection));
    if (page == midiPanel_) {
        SetRowWeights(kMidi);
    } else if (page == keyboardPanel_) {
        SetRowWeights(kKeyboard);
    } else if (page == dmxPanel_) {
        SetRowWeights(kDmx);
    }
}

void XevSimpleModeShowSettingsMappingPage::SetRowWeights(int32_t type)
{
    for (long i = 0; i < list_->GetItemCount(); ++i) {
        // The item data is the index into rows_, which links the item to its controller types.
        const ControllerRow* row = GetRow(static_cast<int32_t>(list_->GetItemData(i)));
        wxFont font = list_->GetItemFont(i);
        // An item without a font of its own starts from the list's font, so that only the weight
        // differs.
        if (!font.IsOk()) {
            font = list_->GetFont();
        }
        // Here the type is a bit position: type 1 tests for the value 2 in the row's mask.
        const bool bold = row != nullptr && (row->controllerTypes & (uint64_t{1} << type)) != 0;
        font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
        list_->SetItemFont(i, font);
    }
}

void XevSimpleModeShowSettingsMappingPage::OnListSelected(wxListEvent&)
{
    RefreshEditors();
}

void XevSimpleModeShowSettingsMappingPage::OnListMouse(wxMouseEvent& event)
{
    int flags = 0;
    // Clicks beside the rows are not passed on, so the list cannot drop its selection and leave
    // the editors without a visible row.
    if (list_->HitTest(event.GetPosition(), flags) != wxNOT_FOUND) {
        event.Skip();
    }
}

void XevSimpleModeShowSettingsMappingPage::OnSize(wxSizeEvent& event)
{
    Layout();
    // Sizing can happen before Init has found the list and added its column.
    if (list_ != nullptr && list_->GetColumnCount() > 0) {
        list_->SetColumnWidth(0, list_->GetClientSize().GetWidth());
    }
    event.Skip();
}

void XevSimpleModeShowSettingsMappingPage::OnNotebookPageChanged(wxBookCtrlEvent& event)
{
    HighlightRowsForPage();
    event.Skip();
}

// The slider moves first and the spin field follows. Setting the field comes before the read only
// for display, as ReadMidi takes its values from the sliders.
void XevSimpleModeShowSettingsMappingPage::OnSliderScroll(wxScrollEvent& event)
{
    auto* slider = dynamic_cast<wxSlider*>(event.GetEventObject());
    wxSpinCtrlDouble* spin = slider == midiMin_ ? midiMinSpin_
        : slider == midiMax_                    ? midiMaxSpin_
        : slider == midiSensitivity_            ? midiSensitivitySpin_
                                                : nullptr;
    if (spin != nullptr) {
        // Position 2550 shows as 25.5, for percentages and sensitivity alike.
        spin->SetValue(static_cast<double>(slider->GetValue()) / 100.0);
    }
    ReadMidi(false, true);
}

void XevSimpleModeShowSettingsMappingPage::OnSpinDouble(wxSpinDoubleEvent& event)
{
    auto* spin = dynamic_cast<wxSpinCtrlDouble*>(event.GetEventObject());
    wxSlider* slider = spin == midiMinSpin_ ? midiMin_
        : spin == midiMaxSpin_              ? midiMax_
        : spin == midiSensitivitySpin_      ? midiSensitivity_
                                            : nullptr;
    if (slider != nullptr) {
        // ReadMidi looks at the slider and not at this field, so the value has to be carried over
        // first: 25.5 becomes 2550.
        slider->SetValue(static_cast<int>(spin->GetValue() * 100.0));
    }
    ReadMidi(false, true);
}

void XevSimpleModeShowSettingsMappingPage::OnSpinEnter(wxCommandEvent& event)
{
    auto* spin = dynamic_cast<wxSpinCtrlDouble*>(event.GetEventObject());
    wxSlider* slider = spin == midiMinSpin_ ? midiMin_
        : spin == midiMaxSpin_              ? midiMax_
        : spin == midiSensitivitySpin_      ? midiSensitivity_
                                            : nullptr;
    double value = 0.0;
    // Parses the typed text itself, since the field's numeric value may not have taken it over
    // yet. Text that is no finite number changes nothing.
    if (slider == nullptr || !ParseNumber(spin->GetTextValue(), value)) {
        return;
    }
    slider->SetValue(static_cast<int>(value * 100.0));
    ReadMidi(false, true);
}

// ---- learn ----

void XevSimpleModeShowSettingsMappingPage::ShowBanner()
{
    // A timer still running from the last learn would otherwise remove the new banner.
    bannerTimer_.Stop();
    banner_.reset();
    banner_ = std::make_unique<XevBanner>(wxString::FromUTF8(kBannerMessage), this);
}

void XevSimpleModeShowSettingsMappingPage::StartKeyboardLearn()
{
    // A second press during a learn must not register the listener again.
    if (keyboardLearn_.load()) {
        return;
    }
    // Set before the listener is added, because OnKey uses the flags to tell which learn a key
    // belongs to.
    keyboardLearn_.store(true);
    KeyboardService* keyboard = KeyboardService::Instance();
    keyboard->SetIgnoreModifiedKeys(true);
    keyboard->AddListener(this);
    ShowBanner();
}

// Listens for keys as well as MIDI, so that ESC can end the learn and DEL remove the mapping.
void XevSimpleModeShowSettingsMappingPage::StartMidiLearn()
{
    if (midiLearn_.load()) {
        return;
    }
    // Must be true before the sniffer is added: OnMidiMessage drops messages while it is false,
    // and the engine thread may call it at once.
    midiLearn_.store(true);
    MultiMIDIInputAdapter::Instance()->AddSniffer(this);
    KeyboardService* keyboard = KeyboardService::Instance();
    keyboard->SetIgnoreModifiedKeys(true);
    keyboard->AddListener(this);
    ShowBanner();
}

void XevSimpleModeShowSettingsMappingPage::StopKeyboardLearn()
{
    // Lets RefreshEditors call this on each refresh without disturbing anything when no keyboard
    // learn runs.
    if (!keyboardLearn_.load()) {
        return;
    }
    keyboardLearn_.store(false);
    KeyboardService* keyboard = KeyboardService::Instance();
    keyboard->RemoveListener(this);
    keyboard->SetIgnoreModifiedKeys(false);
    bannerTimer_.StartOnce(kBannerMilliseconds);
}

// Takes the page off both services. The engine thread calls this too, so it leaves the key setting
// and the banner timer to EndLearn.
void XevSimpleModeShowSettingsMappingPage::DetachMidiLearn()
{
    midiLearn_.store(false);
    if (MultiMIDIInputAdapter* midi = MultiMIDIInputAdapter::Existing()) {
        midi->RemoveSniffer(this);
    }
    if (KeyboardService* keyboard = KeyboardService::Existing()) {
        keyboard->RemoveListener(this);
    }
}

// Finishes a learn on the UI thread: both flags go off, modified keys count again and the banner
// is timed out. It does not check the flags, since the engine thread may already have cleared
// midiLearn_.
void XevSimpleModeShowSettingsMappingPage::EndLearn()
{
    keyboardLearn_.store(false);
    midiLearn_.store(false);
    KeyboardService* keyboard = KeyboardService::Instance();
    keyboard->RemoveListener(this);
    keyboard->SetIgnoreModifiedKeys(false);
    bannerTimer_.StartOnce(kBannerMilliseconds);
}

void XevSimpleModeShowSettingsMappingPage::StopMidiLearn()
{
    if (!midiLearn_.load()) {
        return;
    }
    DetachMidiLearn();
    EndLearn();
}

// Receives keys during either learn. For a keyboard learn any key ends it: ESC keeps the binding,
// DEL empties it and another key replaces it. During a MIDI learn ESC and DEL end it, and other
// keys are ignored.
void XevSimpleModeShowSettingsMappingPage::OnKey(std::wstring_view name)
{
    const bool keyboard = keyboardLearn_.load();
    const bool midi = midiLearn_.load();
    if (keyboard && !midi) {
        StopKeyboardLearn();
        if (name == L"ESC") {
            return;
        }
        // Stays without a key for DEL, which is then shown as "None" and read back as empty.
        KeyboardMappingSelection fresh;
        if (name != L"DEL") {
            fresh.SetKey(std::string(wxString(name.data(), name.size()).utf8_str()));
        }
        // ReadKeyboard collects from the widgets, so the new key has to be on display first.
        ShowKeyboard(fresh);
        const KeyboardMappingSelection result = ReadKeyboard();
        const std::string& key = result.GetMapping().key;
        // After a conflict the result is the old mapping, and the field has to return to the old
        // key.
        keyText_->ChangeValue(key.empty() ? wxString("None") : wxString::FromUTF8(key));
    } else if (midi && !keyboard) {
        if (name == L"ESC" || name == L"DEL") {
            StopMidiLearn();
        }
        if (name == L"DEL") {
            // Empties the editors and reads them back, which writes the removal through the same
            // path as an edit.
            ShowMidiBasic(MidiMappingSelection());
            ReadMidi(true, false);
        }
    } else {
        // Reached with both flags set or neither, where the key cannot be assigned to one learn.
        // No binding is changed.
        ZEL_LOG_ERROR("Inconsistent sniffing state with K: %s amd M: %s", keyboard ? "true" : "false",
                      midi ? "true" : "false");
    }
}

// Called on the engine thread, so it touches no widgets. It turns the first suitable message into
// a channel name, ends the listening and queues the name for the UI thread. For example, the bytes
// 0x92 0x3C give "midi:all:2:note:60", with the channel counted from 0.
void XevSimpleModeShowSettingsMappingPage::OnMidiMessage(const uint8_t* message)
{
    if (!midiLearn_.load()) {
        return;
    }
    // The upper half of the status byte is the kind of message and the lower half the channel.
    const int status = message[0];
    const int channel = status & 0x0F;
    const int data = message[1] & 0x7F;
    char name[128];
    switch (status & 0xF0) {
    case 0x90:
        std::snprintf(name, sizeof(name), "midi:all:%d:note:%d", channel, data);
        break;
    case 0xB0:
        std::snprintf(name, sizeof(name), "midi:all:%d:cc:%d", channel, data);
        break;
    case 0xE0:
        std::snprintf(name, sizeof(name), "midi:all:%d:pb", channel);
        break;
    // Other messages, such as note-off or after touch, are passed over, and the learn goes on
    // waiting.
    default:
        return;
    }
    // Only one message is learned, even when several arrive in one poll.
    bool learning = true;
    // Turns the flag off only if it is still on, in one step. A further message, or a learn
    // cancelled in the meantime, fails here and queues nothing.
    if (!midiLearn_.compare_exchange_strong(learning, false)) {
        return;
    }
    DetachMidiLearn();
    auto* event = new wxCommandEvent(EVT_MIDI_SNIFFED); // the toolkit takes it over
    event->SetString(wxString::FromUTF8(name));
    wxQueueEvent(this, event);
}

// The UI half of a MIDI learn. A name that does not parse leaves the binding alone, but the learn
// is ended all the same.
void XevSimpleModeShowSettingsMappingPage::OnMidiLearned(wxCommandEvent& event)
{
    MidiMapping parsed;
    if (parsed.ParseChannelName(std::string(event.GetString().utf8_str()))) {
        // Puts the learned message into the editors so that ReadMidi can pick it up. The second
        // ShowMidiBasic then shows what was really stored, which after a conflict is the previous
        // binding.
        ShowMidiBasic(MidiMappingSelection::FromMapping(parsed));
        const MidiMappingSelection result = ReadMidi(true, false);
        ShowMidiBasic(result);
    }
    // StopMidiLearn would return at once here, because OnMidiMessage has already cleared its flag,
    // and the banner would stay up.
    EndLearn();
}

void XevSimpleModeShowSettingsMappingPage::OnLearnCancelled(wxCommandEvent&)
{
    // Each call does nothing if its learn is not running, so the event needs no details of which
    // one was cancelled.
    StopKeyboardLearn();
    StopMidiLearn();
}

void XevSimpleModeShowSettingsMappingPage::OnBannerTimer(wxTimerEvent&)
{
    banner_.reset();
}

// Reports no conflict, so ReadMidi goes on to apply each edit. A true result would make it keep
// the old binding.
bool XevSimpleModeShowSettingsMappingPage::IsMidiConflict(const ControlMappingSelection&)
{
    return false;
}

// As for MIDI: with false, a key may be bound to more than one control.
bool XevSimpleModeShowSettingsMappingPage::IsKeyboardConflict(const ControlMappingSelection&)
{
    return false;
}

// As for MIDI: with false, ReadDmx accepts a channel that another control already uses.
bool XevSimpleModeShowSettingsMappingPage::IsDmxConflict(const ControlMappingSelection&)
{
    return false;
}
