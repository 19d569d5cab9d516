/*
 * Runs a bar of cue controls that both commands the player and mirrors its state. Button handlers
 * call the controller directly, while list, cue and filter choices go out to the observers, whose
 * answers come back through Update and refill or rename the list chooser. A repeating timer drives
 * Tick, which reads the player's state into the buttons and the time display and sends waiting
 * list requests one by one. The handlingEvents_ flag keeps the choosers' handlers quiet while the
 * code itself changes a selection. The list chooser holds names and commands together, so
 * FillCueListChoice, OnListChoice, FitListChooser and SendPendingCueList must agree on the order
 * of its entries.
 */
#include "UIBase/Widgets/XevCueControl.h"

#include <algorithm>

#include <wx/bmpcbox.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

#include "Application/EngineAdapter.h"
#include "Model/CueAction.h"
#include "Model/CueListSet.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"
#include "UIBase/Widgets/XevCueNameCombo.h"
#include "UIBase/Widgets/XevSmallFont.h"
#include "UIBase/Widgets/XevTimeTexts.h"
#include "UIBase/Widgets/XevToggleButtons.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevCueControl, wxPanel);

namespace {

const wxSize kButtonSize(21, 21);
// The bar shares its row with the cue properties panel: narrow borders
// keep its controls within the row.
constexpr int kBorder = 2;
// Entries of the filter chooser; the separator has no filter.
constexpr int kFilterSeparator = 4;

// One row of the filter chooser: the untranslated label and the picture's file name. A null label
// marks the separator.
struct FilterEntry {
    const char* label;
    const wchar_t* image;
};
// The order is part of the meaning, because OnFilter works out the filter number from the
// position. The null row has to stay at index kFilterSeparator.
constexpr FilterEntry kFilterEntries[] = {
    {"All", L"priority-all-small.png"},
    {"Foreground", L"priority-frg-small.png"},
    {"Normal", L"priority-mid-small.png"},
    {"Background", L"priority-bkg-small.png"},
    {nullptr, nullptr},
    {"Freerun All", L"priority-all-small.png"},
    {"Freerun Foreground", L"priority-frg-small.png"},
    {"Freerun Normal", L"priority-mid-small.png"},
    {"Freerun Background", L"priority-bkg-small.png"},
};

wxString Quoted(const wxString& name)
{
    return "\"" + name + "\"";
}

} // namespace

// Both choosers use this text, and OnFilter recognises the separator by comparing an entry with
// it, so no other filter entry may have the same text.
const wxString& XevCueControl::Separator()
{
    static const wxString separator(17, wxUniChar(0x0336));
    return separator;
}

XevCueControl::XevCueControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                             long style)
    : wxPanel(parent, id, position, size, style, "panel")
    , controller_(EngineAdapter::Instance()->GetCuePlayer())
    , tickTimer_(this, kTickTimer)
    , lampTimer_(this, kLampTimer)
{
    SetBackgroundColour(XevApplication::GetBackgroundColour());
    // Its children take its smaller font as they are made.
    SetFont(GetFont());
    auto* sizer = new wxBoxSizer(wxHORIZONTAL); // owned by the panel
    // The last two arguments are push and flip. Buttons made with push are bound to wxEVT_BUTTON
    // below, the others to wxEVT_TOGGLEBUTTON, so a change of mode needs a change of binding.
    previousButton_ = MakeButton(sizer, kPreviousButton, L"loop-ofbwd", false, false);
    playButton_ = MakeButton(sizer, kPlayButton, L"loop-ofwd", false, true);
    pauseButton_ = MakeButton(sizer, kPauseButton, L"pause", false, true);
    stopButton_ = MakeButton(sizer, kStopButton, L"blnd-mix", true, false);
    nextButton_ = MakeButton(sizer, kNextButton, L"loop-offwd", false, false);
    previousButton_->Bind(wxEVT_TOGGLEBUTTON, &XevCueControl::OnPrevious, this);
    playButton_->Bind(wxEVT_TOGGLEBUTTON, &XevCueControl::OnPlay, this);
    pauseButton_->Bind(wxEVT_TOGGLEBUTTON, &XevCueControl::OnPause, this);
    stopButton_->Bind(wxEVT_BUTTON, &XevCueControl::OnStop, this);
    nextButton_->Bind(wxEVT_TOGGLEBUTTON, &XevCueControl::OnNext, this);

    timeDisplay_ = new XevPlaybackSingleTimingText(); // a child window: owned by the bar
    timeDisplay_->Create(this, kTimeDisplay, wxDefaultPosition, wxSize(70, 21));
    timeDisplay_->SetMinSize(wxSize(70, 21));
    timeDisplay_->SetBackgroundColour(*wxBLACK);
    sizer->Add(timeDisplay_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);

    listChooser_ = new XevCueNameCombo(this, kListChooser, wxDefaultPosition, wxDefaultSize, wxArrayString(), 0,
                                       wxDefaultValidator, "choice");
    listChooser_->SetForegroundColour(XevApplication::GetTextColour());
    listChooser_->SetBackgroundColour(XevApplication::GetPanelColour());
    listChooser_->Bind(wxEVT_CHOICE, &XevCueControl::OnListChoice, this);
    sizer->Add(listChooser_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    sizer->AddStretchSpacer();

    namesTimesToggle_ = MakeButton(sizer, kNamesTimesToggle, L"toggle-name-time", false, true);
    addButton_ = MakeButton(sizer, kAddButton, L"add", true, true);
    removeButton_ = MakeButton(sizer, kRemoveButton, L"remove", true, true);
    namesTimesToggle_->Bind(wxEVT_TOGGLEBUTTON, &XevCueControl::OnNamesTimes, this);
    addButton_->Bind(wxEVT_BUTTON, &XevCueControl::OnAdd, this);
    removeButton_->Bind(wxEVT_BUTTON, &XevCueControl::OnRemove, this);

    // As high as the toolkit draws it, which a height of 28 cuts.
    filterChooser_ = new wxBitmapComboBox(this, kFilterChooser, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                          wxArrayString(), wxCB_READONLY, wxDefaultValidator, "bitmapComboBox");
    const Path folder(L"res:bitmaps/buttons/");
    for (const FilterEntry& entry : kFilterEntries) {
        if (entry.label == nullptr) {
            filterChooser_->Append(Separator());
            continue;
        }
        Path image = folder;
        image.Append(entry.image);
        const std::shared_ptr<wxBitmap> bitmap = BitmapResourceService::Instance()->GetBitmap(image);
        // An entry whose picture is missing is still added, with an empty bitmap, so that the
        // positions after it stay in step with kFilterEntries.
        filterChooser_->Append(wxGetTranslation(entry.label), bitmap && bitmap->IsOk() ? *bitmap : wxNullBitmap);
    }
    filterChooser_->SetSelection(0);
    // At least as wide as the toolkit asks for the longest entry beside its
    // picture and the arrow.
    int longest = 0;
    for (unsigned int i = 0; i < filterChooser_->GetCount(); ++i) {
        longest = std::max(longest, filterChooser_->GetTextExtent(filterChooser_->GetString(i)).x);
    }
    const int needs = filterChooser_->GetSizeFromTextSize(longest + filterChooser_->GetBitmapSize().x).x;
    filterChooser_->SetMinSize(wxSize(std::max(150, needs), -1));
    filterChooser_->Bind(wxEVT_COMBOBOX, &XevCueControl::OnFilter, this);
    sizer->Add(filterChooser_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 1);
    SetSizer(sizer);

    Bind(wxEVT_TIMER, &XevCueControl::OnTimer, this);
    // Started last, because Tick uses the buttons, the time display and the list chooser without
    // testing them for null.
    tickTimer_.Start(kTimerMilliseconds);
}

XevCueControl::~XevCueControl()
{
    tickTimer_.Stop();
    lampTimer_.Stop();
}

XevGradientToggleButton* XevCueControl::MakeButton(wxSizer* sizer, int id, const wchar_t* image, bool push, bool flip)
{
    auto* button = new XevGradientToggleButton(); // a child window: owned by the bar
    button->Create(this, id, wxDefaultPosition, kButtonSize);
    button->SetMinSize(kButtonSize);
    button->LoadBitmaps(Path(L"res:bitmaps/buttons/"), image, XevApplication::GetHighlightColour(),
                        XevApplication::GetDarkHighlightColour());
    button->SetMode(push);
    button->SetToggleOnClick(flip);
    sizer->Add(button, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    return button;
}

// Observers get a pointer to a local object, which ends with this call, so they must copy what
// they want to keep. Callers pass -1 as the value when the action concerns no particular list.
void XevCueControl::Send(int32_t code, int32_t value, bool flag)
{
    CueAction action;
    action.code = code;
    action.value = value;
    action.flag = flag;
    SetChanged();
    NotifyObservers(&action);
}

void XevCueControl::OnPrevious(wxCommandEvent&)
{
    controller_.PreviousCue(false);
}

void XevCueControl::OnPlay(wxCommandEvent& event)
{
    // Switching the button off sends no command. If the player is still playing, the next Tick
    // lights the button again.
    if (event.GetInt() != 0) {
        controller_.Play();
    }
}

void XevCueControl::OnPause(wxCommandEvent& event)
{
    if (event.GetInt() != 0) {
        controller_.Pause();
    }
}

void XevCueControl::OnStop(wxCommandEvent& event)
{
    // Press and release both report the button off.
    if (event.GetInt() == 0) {
        controller_.Stop(false);
    }
}

void XevCueControl::OnNext(wxCommandEvent&)
{
    controller_.NextCue(false);
}

void XevCueControl::OnNamesTimes(wxCommandEvent& event)
{
    Send(CueAction::kShowCueNames, -1, event.GetInt() != 0);
}

void XevCueControl::OnAdd(wxCommandEvent& event)
{
    if (event.GetInt() == 0) {
        Send(CueAction::kAddCue, -1);
    }
}

void XevCueControl::OnRemove(wxCommandEvent& event)
{
    if (event.GetInt() != 0) {
        return;
    }
    // Put off before the question opens, so that the button does not stay lit behind the box or
    // after a refusal.
    removeButton_->SetState(false);
    removeButton_->Refresh();
    if (confirmCueRemoval_) {
        bool dontAskAgain = false;
        const bool yes = XevMessageBoxService::ConfirmDeletion(
            _("Are you sure you want to delete cue(s)?").ToStdWstring(), dontAskAgain);
        if (!yes) {
            return;
        }
        // Read only after a yes: a refusal with the box ticked has already returned, and the
        // question comes again next time. The choice lasts as long as this object, whose flag
        // starts out true.
        if (dontAskAgain) {
            confirmCueRemoval_ = false;
        }
    }
    Send(CueAction::kDeleteSelectedCues, -1);
}

void XevCueControl::OnFilter(wxCommandEvent&)
{
    if (!handlingEvents_) {
        return;
    }
    const int selection = filterChooser_->GetSelection();
    // The separator can be picked like any entry but stands for no filter, so the last real choice
    // is put back and nobody is notified.
    if (selection < 0 || filterChooser_->GetString(static_cast<unsigned>(selection)) == Separator()) {
        handlingEvents_ = false;
        filterChooser_->SetSelection(lastFilterSelection_);
        handlingEvents_ = true;
        return;
    }
    lastFilterSelection_ = selection;
    // Entries after the separator move down by one: entry 3 gives filter 3, entry 5 gives 4 and
    // entry 8 gives 7. lastFilterSelection_ keeps the entry's position instead, as SetSelection
    // needs it.
    filter_ = selection > kFilterSeparator - 1 ? selection - 1 : selection;
    CueFilter data(filter_);
    SetChanged();
    NotifyObservers(&data);
}

// The list names are the chooser's first entries, so a list's index is also its entry's index.
// Gives an empty string while no list is current.
wxString XevCueControl::ActiveListName() const
{
    if (currentList_ < 0 || static_cast<unsigned>(currentList_) >= listChooser_->GetCount()) {
        return wxString();
    }
    return listChooser_->GetString(static_cast<unsigned>(currentList_));
}

// Picking a command has already moved the chooser onto the command's entry, so a refusal must move
// it back to the list. The question can still name that list because currentList_ is left alone
// until a real list is chosen.
bool XevCueControl::ConfirmListCommand(const wxString& title, const wxString& question)
{
    const wxString text = question + Quoted(ActiveListName()) + "?";
    const int answer = XevMessageBoxService::ShowMessage(text.ToStdWstring(), title.ToStdWstring(),
                                                         wxYES_NO | wxICON_QUESTION);
    if (answer != wxYES) {
        RestoreListChoice();
        return false;
    }
    return true;
}

void XevCueControl::RestoreListChoice()
{
    // The flag is set to true afterwards, not to its earlier value, so calling this while events
    // are held back would let them through again.
    handlingEvents_ = false;
    listChooser_->SetSelection(currentList_);
    handlingEvents_ = true;
}

void XevCueControl::OnListChoice(wxCommandEvent&)
{
    if (!handlingEvents_) {
        return;
    }
    const int n = static_cast<int>(listChooser_->GetCount());
    const int k = static_cast<int>(listChooser_->GetActionEntrySpan());
    const bool hasDelete = k < n;
    const int s = listChooser_->GetSelection();
    // Commands are counted from the end. Two lists give 7 entries: names at 0 and 1, the separator
    // at 2, New at 3 (7 - 4), Copy at 4, Clear at 5 and Delete at 6. One list gives 5 entries
    // without Delete, and New is at 2 (5 - 3).
    const int newEntry = hasDelete ? n - 4 : n - 3;
    if (hasDelete && s == n - 1) {
        if (ConfirmListCommand(_("Delete Confirmation"), _("Are you sure you want to delete "))) {
            Send(CueAction::kDeleteCueList, currentList_);
            timeDisplay_->SetTime(0.0f);
        }
    } else if (s == newEntry) {
        Send(CueAction::kAddCueList, 0);
        timeDisplay_->SetTime(0.0f);
    } else if (s == newEntry + 1) {
        Send(CueAction::kDuplicateCueList, 0);
        timeDisplay_->SetTime(0.0f);
    } else if (s == newEntry + 2) {
        if (ConfirmListCommand(_("Clear Confirmation"), _("Are you sure you want to clear "))) {
            Send(CueAction::kClearCueList, currentList_);
            timeDisplay_->SetTime(0.0f);
        }
    } else if (s < 0 || s > n - k) {
        RestoreListChoice();
    } else {
        currentList_ = s;
        // The player is stopped before the observers hear of the switch, and the display goes to
        // zero at once instead of at the next tick.
        controller_.Stop(true);
        Send(CueAction::kSwitchToCueList, s);
        timeDisplay_->SetTime(0.0f);
    }
}

// Takes over the model's state. A CueListSet refills the whole chooser, while a CueList selects
// the entry with its name, ignoring case. If no entry has that name, it is taken as the new name
// of the current list and replaces that entry's text. Other data, null included, changes no entry;
// in every case currentList_ is read back from the chooser at the end, so the two agree when
// events are let through again.
void XevCueControl::Update(Observable*, ObservableData* data)
{
    handlingEvents_ = false;
    if (auto* set = dynamic_cast<CueListSet*>(data)) {
        namesTimesToggle_->SetState(set->GetDisplayNames());
        namesTimesToggle_->Refresh();
        FillCueListChoice(set->GetCueListNames(), static_cast<int32_t>(set->GetActiveCueListIndex()));
    } else if (auto* list = dynamic_cast<CueList*>(data)) {
        const wxString name(list->GetName());
        int found = -1;
        for (unsigned i = 0; i < listChooser_->GetCount(); ++i) {
            if (listChooser_->GetString(i).IsSameAs(name, false)) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found >= 0) {
            listChooser_->SetSelection(found);
        } else if (currentList_ >= 0 && static_cast<unsigned>(currentList_) < listChooser_->GetCount()) {
            listChooser_->SetString(static_cast<unsigned>(currentList_), name);
            listChooser_->SetSelection(currentList_);
            FitListChooser();
        }
    }
    currentList_ = listChooser_->GetSelection();
    handlingEvents_ = true;
}

void XevCueControl::FillCueListChoice(const std::vector<std::wstring>& names, int32_t active)
{
    listChooser_->Clear();
    for (const std::wstring& name : names) {
        listChooser_->Append(name);
    }
    // An index outside the names, such as -1, leaves the quotes in the command entries empty.
    const wxString activeName =
        active >= 0 && static_cast<std::size_t>(active) < names.size() ? wxString(names[static_cast<std::size_t>(active)])
                                                                      : wxString();
    listChooser_->Append(Separator());
    listChooser_->Append(_("New"));
    listChooser_->Append(_("Copy") + " " + Quoted(activeName));
    listChooser_->Append(_("Clear") + " " + Quoted(activeName));
    int commands = 3;
    // Delete is offered only when another list would remain. It must stay the last entry, where
    // OnListChoice looks for it.
    if (names.size() >= 2) {
        listChooser_->Append(_("Delete") + " " + Quoted(activeName));
        ++commands;
    }
    // Has to precede FitListChooser, which reads the span that depends on this count.
    listChooser_->SetActionEntryCount(commands);
    listChooser_->SetSelection(active);
    FitListChooser();
}

void XevCueControl::FitListChooser()
{
    // The minimum and the cached best size from the previous fit are dropped first, so that the
    // measurement below reflects the present entries and font.
    listChooser_->SetMinSize(wxDefaultSize);
    listChooser_->InvalidateBestSize();
    const wxSize best = listChooser_->GetBestSize();
    const unsigned count = listChooser_->GetCount();
    // The names come before the separator and the command entries.
    const unsigned span = listChooser_->GetActionEntrySpan();
    // The sum takes the span to be two more than the number of commands: 7 entries with 4 commands
    // give 7 + 1 - 6 = 2 names. The test keeps the unsigned subtraction from wrapping when there
    // are no names.
    const unsigned names = count + 1 > span ? count + 1 - span : 0;
    int longest = 0;
    int longestName = 0;
    for (unsigned i = 0; i < count; ++i) {
        const int width = listChooser_->GetTextExtent(listChooser_->GetString(i)).x;
        longest = std::max(longest, width);
        if (i < names) {
            longestName = std::max(longestName, width);
        }
    }
    // The best width allows for the longest entry of all, so that text is exchanged for the
    // longest name: a best width of 200 with a longest entry of 150 and a longest name of 90 gives
    // 140.
    listChooser_->SetMinSize(wxSize(best.x - longest + longestName, best.y));
    GetSizer()->Layout();
}

// Makes the given font smaller on each call, so callers pass the full-size font and not the one
// the bar already has. The children are set by hand and their cached sizes dropped, so that the
// row is laid out for the new text.
bool XevCueControl::SetFont(const wxFont& font)
{
    const wxFont small = XevSmallFont(font);
    const bool changed = wxPanel::SetFont(small);
    for (wxWindow* child : GetChildren()) {
        child->SetFont(small);
        child->InvalidateBestSize();
    }
    // The constructor calls this before the chooser and the sizer exist.
    if (listChooser_ != nullptr && GetSizer() != nullptr) {
        FitListChooser();
    }
    InvalidateBestSize();
    return changed;
}

wxSize XevCueControl::GetMinSize() const
{
    wxSize least = wxPanel::GetMinSize();
    // The sizer's own: the best size asks this one.
    if (wxSizer* sizer = GetSizer()) {
        // Each direction takes the larger value: a minimum of 100 by 40 and a row needing 520 by
        // 27 give 520 by 40.
        least.IncTo(sizer->GetMinSize());
    }
    return least;
}

// Play and pause are set from the player, so they also follow changes that did not come from these
// buttons. Stop, next and previous are momentary: they light up on a request and LampsOff clears
// them.
void XevCueControl::Tick()
{
    timeDisplay_->SetTime(static_cast<float>(controller_.GetPlayTime()));
    pauseButton_->SetState(controller_.IsPaused());
    playButton_->SetState(controller_.IsPlaying());
    // Each call has its own variable because, written inside the condition below, the later ones
    // would be skipped once one was true.
    const bool stop = controller_.TakeStopRequested();
    const bool next = controller_.TakeNextRequested();
    const bool previous = controller_.TakePreviousRequested();
    if (stop || next || previous) {
        stopButton_->SetState(stop);
        nextButton_->SetState(next);
        previousButton_->SetState(previous);
        // Starting a running timer begins its interval anew, so a further request keeps the lamps
        // lit for another full 200 ms.
        lampTimer_.Start(kTimerMilliseconds);
    }
    SendPendingCueList();
    for (XevGradientToggleButton* button : {pauseButton_, playButton_, stopButton_, nextButton_, previousButton_}) {
        button->Refresh();
    }
}

void XevCueControl::SetPendingCueList(int32_t index)
{
    // Negative indices are dropped, and so is a repeat of the newest request: 2, 2, 3, 2 is queued
    // as 2, 3, 2.
    if (index < 0 || (!pendingLists_.empty() && pendingLists_.back() == index)) {
        return;
    }
    pendingLists_.push_back(index);
}

void XevCueControl::SendPendingCueList()
{
    const int selection = listChooser_->GetSelection();
    // The heartbeat shows a sent list within a few of its beats; a player
    // that never answers holds the requests up for a second at most.
    static constexpr int kAwaitedTicksAtMost = 5;
    // The counter goes up only while a sent list is not yet shown. Four ticks return here and the
    // fifth, a second after sending, goes on to the next request.
    if (awaitedList_ >= 0 && awaitedList_ != selection && ++awaitedTicks_ < kAwaitedTicksAtMost) {
        return;
    }
    awaitedList_ = -1;
    awaitedTicks_ = 0;
    const int n = static_cast<int>(listChooser_->GetCount());
    // The number of list names, by the same sum as in FitListChooser; valid requests are below it.
    const int lists = n - static_cast<int>(listChooser_->GetActionEntrySpan()) + 1;
    // Sends one request at most. With list 0 shown, two lists in the set and 0, 5, 1 waiting, 0 is
    // dropped as already shown, 5 is dropped because a newer request follows it, and 1 is sent and
    // awaited. The chooser itself is not touched here; it moves when Update brings the news.
    while (!pendingLists_.empty()) {
        const int32_t request = pendingLists_.front();
        if (request == selection) {
            // Already shown: nothing to switch, and it must not fire later.
            pendingLists_.pop_front();
        } else if (request < lists) {
            controller_.SetSwitchToCueList(request);
            pendingLists_.pop_front();
            awaitedList_ = request;
            return;
        } else if (pendingLists_.size() == 1) {
            // A list the set lacks stays asked for until another request.
            return;
        } else {
            pendingLists_.pop_front();
        }
    }
}

void XevCueControl::LampsOff()
{
    // The timer repeats by itself, so stopping it here makes each lighting of the lamps end once.
    lampTimer_.Stop();
    for (XevGradientToggleButton* button : {stopButton_, nextButton_, previousButton_}) {
        button->SetState(false);
        button->Refresh();
    }
}

void XevCueControl::OnTimer(wxTimerEvent& event)
{
    // Both timers send their events to the bar, and only the id tells them apart.
    if (event.GetId() == kTickTimer) {
        Tick();
    } else if (event.GetId() == kLampTimer) {
        LampsOff();
    }
}
