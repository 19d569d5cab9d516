/*
 * Shows either one cue or the active cue list as pages of form fields and sends the user's edits
 * to the observers. Data comes in through Update, which picks a filling method by the runtime type
 * and keeps handlingEvents_ false meanwhile, so that filling a field doesn't count as editing it.
 * Edits go the other way: a handler calls CommitCue or CommitCueList, which reads the widgets back
 * and notifies. cueData_, syncMode_ and selectedReference_ hold the state between the two. A list
 * must be shown before its cues, because currentList_ supplies their positions and reference
 * candidates.
 */
#include "UIBase/Widgets/XevCuePropertiesPanel.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "Model/CueAction.h"
#include "Model/CueList.h"
#include "Model/CueListSet.h"
#include "System/Path.h"
#include "UI/XevApplication.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevTimeTextCtrl.h"
#include "UIBase/Widgets/XevToggleButtons.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevCuePropertiesPanel, wxPanel);

namespace {

const wxSize kPanelSize(272, 180);
const wxSize kPageSize(260, 152);
const wxSize kTabSize(61, 16);
const wxColour kPageColour(15, 16, 18);
const wxColour kFieldColour(56, 59, 66);

constexpr int kLabelX = 10;
constexpr int kControlX = 100;
constexpr int kFirstRowY = 10;
constexpr int kRowStep = 25;
// Controls sit 2 pixels above their label's line.
constexpr int kControlRise = 2;
// Between a label and its control.
constexpr int kColumnGap = 2;
// FitPagesFont stops here and takes this size even if some text still doesn't fit.
constexpr int kSmallestPoints = 6;

// Indexed by the numeric value of CueSyncMode, so the order must match the enum. syncMode_ and the
// ids of the sync menu count the same way.
const wchar_t* const kSyncModeNames[] = {L"Halt", L"Follow", L"Delay", L"Timecode", L"Crossfade"};
constexpr int32_t kSyncModeCount = 5;
constexpr int32_t kCrossfade = static_cast<int32_t>(CueSyncMode::kCrossfade);
constexpr int32_t kTimecode = static_cast<int32_t>(CueSyncMode::kTimecode);

// Top of a label's line: row 0 is at 10 and row 3 at 10 + 25 * 3 = 85, which puts the control
// beside it at 83.
int RowY(int row)
{
    return kFirstRowY + kRowStep * row;
}

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
int32_t ToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// FitPagesFont needs the four pages to exist, and SetListMode needs the tabs too, so both come
// after the building. The mode is forced because SetListMode would otherwise return early if
// listMode_ already held true, and no tab or page would be hidden.
XevCuePropertiesPanel::XevCuePropertiesPanel(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                             const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style, "panel")
{
    SetBackgroundColour(XevApplication::GetBackgroundColour());
    auto* sizer = new wxBoxSizer(wxVERTICAL); // owned by the panel
    BuildTabs(sizer);
    BuildBasePage();
    BuildTimePage();
    BuildFadePage();
    BuildListPage();
    FitPagesFont();
    for (wxPanel* page : {basePage_, timePage_, fadePage_, listPage_}) {
        sizer->Add(page, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    }
    SetSizer(sizer);
    sizer->Fit(this);
    SetListMode(true, true);
    // With no data this only sets handlingEvents_, so that edits count from here on.
    Update(nullptr, nullptr);
}

// The tabs share one handler, which tells them apart by the event's object.
void XevCuePropertiesPanel::BuildTabs(wxSizer* sizer)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL); // owned by the panel's sizer
    const Path folder(L"res:bitmaps/skin/");
    auto make = [&](int id, const wchar_t* name) {
        auto* tab = new XevToggleButton(); // a child window: owned by the panel
        tab->Create(this, id, wxDefaultPosition, kTabSize);
        tab->SetMinSize(kTabSize);
        tab->LoadBitmaps(folder, name, true);
        tab->Bind(wxEVT_TOGGLEBUTTON, &XevCuePropertiesPanel::OnTab, this);
        row->Add(tab, 0, wxRIGHT, 2);
        return tab;
    };
    baseTab_ = make(kBaseTab, L"tab_base");
    timeTab_ = make(kTimeTab, L"tab_time");
    fadeTab_ = make(kFadeTab, L"tab_fade");
    cuesTab_ = make(kCuesTab, L"tab_cues");
    sizer->Add(row, 0, wxALL, 4);
}

// Minimum and maximum are equal, so the sizer can neither stretch nor shrink a page. FitPagesFont
// counts on this height when it works out the room under the last row.
wxPanel* XevCuePropertiesPanel::MakePage()
{
    auto* page = new wxPanel(this, wxID_ANY, wxDefaultPosition, kPageSize); // owned by the panel
    page->SetBackgroundColour(kPageColour);
    page->SetMinSize(kPageSize);
    page->SetMaxSize(kPageSize);
    return page;
}

wxStaticText* XevCuePropertiesPanel::MakeLabel(wxPanel* page, const wxString& text, int row)
{
    auto* label = new wxStaticText(page, wxID_ANY, text, wxPoint(kLabelX, RowY(row)));
    label->SetForegroundColour(XevApplication::GetTextColour());
    return label;
}

// The id picks the handler: the list's name field commits the list, any other id commits the cue.
wxTextCtrl* XevCuePropertiesPanel::MakeTextField(wxPanel* page, int id, int row)
{
    auto* field = new wxTextCtrl(page, id, wxEmptyString, wxPoint(kControlX, RowY(row) - kControlRise),
                                 wxSize(150, -1));
    field->SetForegroundColour(XevApplication::GetTextColour());
    field->SetBackgroundColour(kFieldColour);
    field->Bind(wxEVT_TEXT, id == kListNameField ? &XevCuePropertiesPanel::OnListText : &XevCuePropertiesPanel::OnCueText,
                this);
    return field;
}

XevTimeTextCtrl* XevCuePropertiesPanel::MakeTimeField(wxPanel* page, int id, int row)
{
    auto* field = new XevTimeTextCtrl(page, id, "0s", wxPoint(kControlX, RowY(row) - kControlRise), wxSize(150, -1));
    field->SetForegroundColour(XevApplication::GetTextColour());
    field->SetBackgroundColour(kFieldColour);
    // Bound on the panel: the field's own handler reads the text first.
    Bind(wxEVT_TEXT, id == kListTimecodeField ? &XevCuePropertiesPanel::OnListText : &XevCuePropertiesPanel::OnCueText,
         this, id);
    return field;
}

wxCheckBox* XevCuePropertiesPanel::MakeCheckBox(wxPanel* page, int id, int row)
{
    auto* box = new wxCheckBox(page, id, wxEmptyString, wxPoint(kControlX, RowY(row) - kControlRise));
    box->SetForegroundColour(XevApplication::GetTextColour());
    return box;
}

// The choice gets no entries here. Its label shows the current pick, and the click handlers build
// a fresh menu each time.
XevChoice* XevCuePropertiesPanel::MakeChoice(wxPanel* page, int id, int row, const wxString& label)
{
    auto* choice = new XevChoice(); // a child window: owned by the page
    choice->Create(page, id, wxPoint(kControlX, RowY(row) - kControlRise), wxSize(150, 18));
    choice->LoadBitmaps(L"combo-dropdown");
    choice->fillColour = kFieldColour;
    choice->SetBackgroundColour(XevApplication::GetBackgroundColour());
    choice->SetForegroundColour(XevApplication::GetTextColour());
    choice->SetLabel(label);
    return choice;
}

void XevCuePropertiesPanel::BuildBasePage()
{
    basePage_ = MakePage();
    MakeLabel(basePage_, _("Cue name"), 0);
    cueNameField_ = MakeTextField(basePage_, kCueNameField, 0);
    MakeLabel(basePage_, _("Cue ID"), 1);
    // The position and the preset are plain texts: ShowCue writes them and CollectCue doesn't read
    // them back.
    cueIdValue_ = new wxStaticText(basePage_, kCueIdValue, "0", wxPoint(kControlX, RowY(1)));
    cueIdValue_->SetForegroundColour(XevApplication::GetTextColour());
    MakeLabel(basePage_, _("Visual Preset"), 2);
    visualPresetValue_ = new wxStaticText(basePage_, kVisualPresetValue, "0", wxPoint(kControlX, RowY(2)));
    visualPresetValue_->SetForegroundColour(XevApplication::GetTextColour());
    MakeLabel(basePage_, _("Intensity"), 3);
    intensitySpin_ = new wxSpinCtrl(basePage_, kIntensitySpin, wxEmptyString,
                                    wxPoint(kControlX, RowY(3) - kControlRise), wxSize(150, -1), wxSP_ARROW_KEYS, 0,
                                    100, 100);
    intensitySpin_->SetForegroundColour(XevApplication::GetTextColour());
    intensitySpin_->SetBackgroundColour(kFieldColour);
    intensitySpin_->Bind(wxEVT_SPINCTRL, &XevCuePropertiesPanel::OnIntensity, this);
}

// Time offset and timecode are both placed on row 1. ArrangeTimeRows hides the two and then shows
// at most one of them, so they don't overlap on screen.
void XevCuePropertiesPanel::BuildTimePage()
{
    timePage_ = MakePage();
    MakeLabel(timePage_, _("Sync mode"), 0);
    syncModeChoice_ = MakeChoice(timePage_, kSyncModeChoice, 0, kSyncModeNames[syncMode_]);
    syncModeChoice_->Bind(wxEVT_LEFT_DOWN, &XevCuePropertiesPanel::OnSyncModeClick, this);
    syncModeChoice_->Bind(wxEVT_RIGHT_DOWN, &XevCuePropertiesPanel::OnSyncModeClick, this);
    timeOffsetLabel_ = MakeLabel(timePage_, _("Time offset"), 1);
    timeOffsetField_ = MakeTimeField(timePage_, kTimeOffsetField, 1);
    timecodeLabel_ = MakeLabel(timePage_, _("Timecode"), 1);
    timecodeField_ = MakeTimeField(timePage_, kTimecodeField, 1);
    referenceLabel_ = MakeLabel(timePage_, _("Reference cue"), 2);
    referenceChoice_ = MakeChoice(timePage_, kReferenceChoice, 2, _("Default"));
    referenceChoice_->Bind(wxEVT_LEFT_DOWN, &XevCuePropertiesPanel::OnReferenceClick, this);
    referenceChoice_->Bind(wxEVT_RIGHT_DOWN, &XevCuePropertiesPanel::OnReferenceClick, this);
    durationLabel_ = MakeLabel(timePage_, _("Duration"), 3);
    durationField_ = MakeTimeField(timePage_, kDurationField, 3);
    holdLabel_ = MakeLabel(timePage_, _("Hold"), 4);
    holdBox_ = MakeCheckBox(timePage_, kHoldBox, 4);
    holdBox_->Bind(wxEVT_CHECKBOX, &XevCuePropertiesPanel::OnHoldBox, this);
}

void XevCuePropertiesPanel::BuildFadePage()
{
    fadePage_ = MakePage();
    MakeLabel(fadePage_, _("Fade in"), 0);
    fadeInBox_ = MakeCheckBox(fadePage_, kFadeInBox, 0);
    MakeLabel(fadePage_, _("Fade in duration"), 1);
    fadeInDurationField_ = MakeTimeField(fadePage_, kFadeInDurationField, 1);
    MakeLabel(fadePage_, _("Fade out"), 2);
    fadeOutBox_ = MakeCheckBox(fadePage_, kFadeOutBox, 2);
    MakeLabel(fadePage_, _("Fade out duration"), 3);
    fadeOutDurationField_ = MakeTimeField(fadePage_, kFadeOutDurationField, 3);
    fadeInBox_->Bind(wxEVT_CHECKBOX, &XevCuePropertiesPanel::OnFadeBox, this);
    fadeOutBox_->Bind(wxEVT_CHECKBOX, &XevCuePropertiesPanel::OnFadeBox, this);
}

void XevCuePropertiesPanel::BuildListPage()
{
    listPage_ = MakePage();
    MakeLabel(listPage_, _("Name"), 0);
    listNameField_ = MakeTextField(listPage_, kListNameField, 0);
    MakeLabel(listPage_, _("Loop at end"), 1);
    loopBox_ = MakeCheckBox(listPage_, kLoopBox, 1);
    loopBox_->Bind(wxEVT_CHECKBOX, &XevCuePropertiesPanel::OnLoopBox, this);
    MakeLabel(listPage_, _("Timecode offset"), 2);
    listTimecodeField_ = MakeTimeField(listPage_, kListTimecodeField, 2);
}

// The children first get the font at its full size, then FitPagesFont may give the pages and their
// controls a smaller one. The tabs keep the full size.
bool XevCuePropertiesPanel::SetFont(const wxFont& font)
{
    const bool changed = wxPanel::SetFont(font);
    for (wxWindow* child : GetChildren()) {
        child->SetFont(font);
    }
    // The list page is built last, so once it exists the other three do too.
    if (listPage_ != nullptr) {
        FitPagesFont();
    }
    return changed;
}

// Finds the largest point size, from the panel's own downwards, at which the labels fit their
// column and the fields fit their rows, then applies it to the pages and sizes the controls to
// match.
void XevCuePropertiesPanel::FitPagesFont()
{
    const std::array<wxPanel*, 4> pages = {basePage_, timePage_, fadePage_, listPage_};
    // The toolkit measures a control in a new font only later: the font is
    // found from the texts' extents, each field keeping the frame it was
    // made with around its line.
    if (fieldFrames_.empty()) {
        // Measured only once, from the layout as first built. Later calls change the heights and
        // ArrangeTimeRows moves controls, so measuring again could give other frames and rooms.
        for (wxPanel* page : pages) {
            for (wxWindow* child : page->GetChildren()) {
                const bool spin = dynamic_cast<wxSpinCtrl*>(child) != nullptr;
                if (spin || dynamic_cast<wxTextCtrl*>(child) != nullptr) {
                    const int made = child->GetBestSize().y;
                    const int top = child->GetPosition().y;
                    bool rowBelow = false;
                    for (const wxWindow* sibling : page->GetChildren()) {
                        // The field's own label lies exactly kControlRise lower than the field, so
                        // only a control on a further row counts as below.
                        rowBelow = rowBelow || sibling->GetPosition().y > top + kControlRise;
                    }
                    // The room is one row step if something follows, else the rest of the page.
                    // Duration at 83 has Hold under it and gets 25; Intensity, also at 83 but last
                    // on its page, gets 152 - 83 = 69. A spin control also keeps its first height
                    // as the least it may have.
                    fieldFrames_.push_back({child, made - child->GetTextExtent("Ag").y, spin ? made : 0,
                                            rowBelow ? kRowStep : kPageSize.y - top});
                }
            }
        }
    }
    // Measures with a font the window doesn't have yet, so that sizes can be tried without
    // touching the control.
    const auto extent = [](const wxWindow& window, const wxString& text, const wxFont& font) {
        int width = 0;
        int height = 0;
        window.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
        return wxSize(width, height);
    };
    wxFont font = GetFont();
    // If the panel's font is already under kSmallestPoints, the loop doesn't run and the pages
    // keep their fonts.
    for (int points = font.GetPointSize(); points >= kSmallestPoints; --points) {
        font.SetPointSize(points);
        bool fits = true;
        for (wxPanel* page : pages) {
            for (wxWindow* child : page->GetChildren()) {
                if (child->GetPosition().x == kLabelX && dynamic_cast<wxStaticText*>(child) != nullptr) {
                    // A label starts at 10 and must end 2 pixels before the controls at 100, which
                    // leaves 88. Texts that show values stand in the control column and aren't
                    // tested.
                    fits = fits && extent(*child, child->GetLabel(), font).x <= kControlX - kLabelX - kColumnGap;
                }
            }
        }
        const int line = extent(*this, "Ag", font).y;
        for (const auto& [field, frame, least, room] : fieldFrames_) {
            fits = fits && std::max(frame + line, least) <= room;
        }
        // The smallest size is applied whether it fits or not, so the search can't end without a
        // font.
        if (!fits && points > kSmallestPoints) {
            continue;
        }
        for (wxPanel* page : pages) {
            page->SetFont(font);
            for (wxWindow* child : page->GetChildren()) {
                child->SetFont(font);
                // wxWidgets caches a control's best size, and the cached one belongs to the old
                // font.
                child->InvalidateBestSize();
                if (dynamic_cast<wxStaticText*>(child) != nullptr) {
                    child->SetSize(extent(*child, child->GetLabel(), font));
                }
            }
        }
        // Only the height changes. With a frame of 6 and a line of 15 a text field becomes 21
        // high, while a spin control made 24 high stays at 24.
        for (const auto& [field, frame, least, room] : fieldFrames_) {
            field->SetSize(wxSize(field->GetSize().x, std::max(frame + line, least)));
        }
        return;
    }
}

// Events raised by the setters below arrive while handlingEvents_ is false and are dropped.
// Without that, the first changed field would commit a cue made half of the new values and half of
// those shown before. Data of another type, or an action with another code, changes nothing.
void XevCuePropertiesPanel::Update(Observable*, ObservableData* data)
{
    handlingEvents_ = false;
    if (data == nullptr) {
        handlingEvents_ = true;
        return;
    }
    if (auto* set = dynamic_cast<CueListSet*>(data)) {
        // With no active list the panel still goes to list mode but keeps the list values it
        // showed before.
        if (CueList* active = set->GetActiveCueList()) {
            ShowCueList(active);
        }
        SetListMode(true, false);
    } else if (auto* list = dynamic_cast<CueList*>(data)) {
        ShowCueList(list);
    } else if (auto* shown = dynamic_cast<CueObservableData*>(data)) {
        // Fills the cue pages without switching to them; the kSingleCueSelected action does that.
        ShowCue(shown->cue);
    } else if (auto* action = dynamic_cast<CueAction*>(data)) {
        if (action->code == CueAction::kReferenceChoicesChanged) {
            // Only the candidates have changed, not the cue, so nothing is committed.
            FillReferenceChoices(action->list, false);
        } else if (action->code == CueAction::kSingleCueSelected) {
            SetListMode(false, false);
        } else if (action->code == CueAction::kSelectionNotSingle) {
            SetListMode(true, false);
        }
    }
    handlingEvents_ = true;
}

// Fills the widgets from the cue, then commits once through FillReferenceChoices. That commit
// reads the fields back into cueData_, so the fields and syncMode_ must be set before it, or
// values of the cue shown earlier would end up in this one.
void XevCuePropertiesPanel::ShowCue(const Cue& cue)
{
    cueData_.cue = cue;
    cueNameField_->SetValue(cue.GetName());
    // The field shows the cue's position in the list, not its id, and -1 while no list has been
    // shown.
    const int32_t position = currentList_ != nullptr ? currentList_->FindCueIndex(cue.GetId()) : -1;
    cueIdValue_->SetLabel(wxString::Format("%i", position));
    // Indices count from 0 and the text from 1: preset 3 on patch 0 reads "4 [Patch 1]". If either
    // is -1, there is just a dash.
    if (cue.GetVisualPresetIndex() == -1 || cue.GetPatchIndex() == -1) {
        visualPresetValue_->SetLabel("-");
    } else {
        visualPresetValue_->SetLabel(
            wxString::Format("%i [Patch %i]", cue.GetVisualPresetIndex() + 1, cue.GetPatchIndex() + 1));
    }
    intensitySpin_->SetValue(cue.GetIntensity());
    holdBox_->SetValue(cue.GetHold());
    durationField_->SetTimeMs(cue.GetDuration());
    timeOffsetField_->SetTimeMs(cue.GetTimeOffset());
    timecodeField_->SetTimeMs(cue.GetTimeCode());
    fadeInBox_->SetValue(cue.GetFadeIn());
    fadeOutBox_->SetValue(cue.GetFadeOut());
    fadeInDurationField_->SetTimeMs(cue.GetFadeInDuration());
    fadeOutDurationField_->SetTimeMs(cue.GetFadeOutDuration());
    // syncMode_ indexes kSyncModeNames, so a value outside the table is pulled to its nearest end.
    syncMode_ = std::clamp(static_cast<int32_t>(cue.GetSyncMode()), 0, kSyncModeCount - 1);
    ShowSyncModeName();
    // This commit is a direct call and isn't held back by handlingEvents_: observers get the cue
    // each time one is shown.
    FillReferenceChoices(currentList_, true);
    ArrangeTimeRows();
    UpdateFadeControls();
}

void XevCuePropertiesPanel::ShowCueList(CueList* list)
{
    // Kept as a plain pointer and used again by ShowCue, so the list must stay alive until another
    // one is shown.
    currentList_ = list;
    listNameField_->SetValue(list->GetName());
    loopBox_->SetValue(list->IsLooping());
    listTimecodeField_->SetTimeMs(list->GetTimecodeOffset());
}

void XevCuePropertiesPanel::ShowSyncModeName()
{
    syncModeChoice_->SetLabel(kSyncModeNames[syncMode_]);
    syncModeChoice_->Refresh();
}

// Swaps the single list tab and its page for the three cue tabs, or back. When the mode stays the
// same it returns at once, so selecting one cue after another leaves the user on the tab in use;
// only a real change to cue mode goes to the base tab.
void XevCuePropertiesPanel::SetListMode(bool listMode, bool forced)
{
    if (!forced && listMode == listMode_) {
        return;
    }
    listMode_ = listMode;
    cuesTab_->Show(listMode);
    cuesTab_->Enable(listMode);
    for (XevToggleButton* tab : {baseTab_, timeTab_, fadeTab_}) {
        tab->Show(!listMode);
        tab->Enable(!listMode);
    }
    listPage_->Show(listMode);
    for (wxPanel* page : {basePage_, timePage_, fadePage_}) {
        page->Show(!listMode);
    }
    SetMinSize(kPanelSize);
    SetMaxSize(kPanelSize);
    if (listMode) {
        cuesTab_->SetState(true);
        listPage_->SetMinSize(kPageSize);
        listPage_->SetMaxSize(kPageSize);
    } else {
        SelectTab(baseTab_);
    }
    Layout();
    Refresh();
}

// Works as a radio group: the given tab is set and the other two are cleared, whatever the click
// did to their states.
void XevCuePropertiesPanel::SelectTab(XevToggleButton* tab)
{
    if (tab == timeTab_) {
        ShowSyncModeName();
        ArrangeTimeRows();
    }
    ShowPage(tab == baseTab_ ? basePage_ : tab == timeTab_ ? timePage_ : fadePage_);
    for (XevToggleButton* other : {baseTab_, timeTab_, fadeTab_}) {
        other->SetState(other == tab);
        other->Refresh();
    }
    Layout();
    Refresh();
}

void XevCuePropertiesPanel::ShowPage(wxPanel* page)
{
    for (wxPanel* other : {basePage_, timePage_, fadePage_}) {
        other->Show(other == page);
    }
    page->SetMinSize(kPageSize);
    page->SetMaxSize(kPageSize);
}

void XevCuePropertiesPanel::OnTab(wxCommandEvent& event)
{
    // In list mode this is the only tab, so a click mustn't leave it switched off.
    if (event.GetEventObject() == cuesTab_) {
        cuesTab_->SetState(true);
        cuesTab_->Refresh();
        return;
    }
    SelectTab(static_cast<XevToggleButton*>(event.GetEventObject()));
}

// Row 1 belongs to the time offset in the modes before Timecode, to the timecode in Timecode, and
// to neither in Crossfade. The rows below move up when it is free.
void XevCuePropertiesPanel::ArrangeTimeRows()
{
    timeOffsetLabel_->Hide();
    timeOffsetField_->Hide();
    timecodeLabel_->Hide();
    timecodeField_->Hide();
    int row = 1;
    if (syncMode_ < kTimecode) {
        timeOffsetLabel_->Show();
        timeOffsetField_->Show();
        ++row;
    } else if (syncMode_ == kTimecode) {
        timecodeLabel_->Show();
        timecodeField_->Show();
        ++row;
    }
    const std::pair<wxWindow*, wxWindow*> below[] = {
        {referenceLabel_, referenceChoice_}, {durationLabel_, durationField_}, {holdLabel_, holdBox_}};
    // With row 1 taken, the labels for reference, duration and hold are at 60, 85 and 110. In
    // Crossfade they are at 35, 60 and 85.
    for (const auto& [label, control] : below) {
        label->Move(kLabelX, RowY(row));
        control->Move(kControlX, RowY(row) - kControlRise);
        ++row;
    }
    timeOffsetLabel_->Move(kLabelX, RowY(1));
    timeOffsetField_->Move(kControlX, RowY(1) - kControlRise);
    timecodeLabel_->Move(kLabelX, RowY(1));
    timecodeField_->Move(kControlX, RowY(1) - kControlRise);
}

// Keeps the field in step with its box: a clear box means a disabled field at 0, a ticked one at
// least 1 ms. Ticking with 0 in the field gives 1000, while 1500 stays as it is.
void XevCuePropertiesPanel::FollowFadeBox(const wxCheckBox& box, XevTimeTextCtrl& field)
{
    field.Enable(box.GetValue());
    if (!box.GetValue()) {
        field.SetTimeMs(0);
    } else if (field.GetTimeMs() < 1) {
        field.SetTimeMs(1000);
    }
}

// Crossfade implies a fade in, so the box is ticked and locked in that mode. It must be set before
// the fields follow the boxes, so that the duration becomes usable as well.
void XevCuePropertiesPanel::UpdateFadeControls()
{
    if (syncMode_ == kCrossfade) {
        fadeInBox_->SetValue(true);
        fadeInBox_->Disable();
    } else {
        fadeInBox_->Enable();
    }
    FollowFadeBox(*fadeInBox_, *fadeInDurationField_);
    FollowFadeBox(*fadeOutBox_, *fadeOutDurationField_);
}

// Rebuilds the entries behind the reference menu and selects the cue's current reference. The
// order is an invalid reference if there is one, then Default, Origin and the cues by ascending
// id. With no list there are no candidates, so only the invalid entry remains.
void XevCuePropertiesPanel::FillReferenceChoices(const CueList* list, bool commit)
{
    const int32_t reference = cueData_.cue.GetReferenceCueId();
    referenceEntries_.clear();
    std::set<int32_t> candidates;
    if (list != nullptr) {
        candidates = list->GetReferenceCandidates(cueData_.cue);
    }
    // A reference that is no longer a candidate still gets an entry, so the panel can show it and
    // CollectCue writes back the same id instead of silently choosing another.
    if (!candidates.contains(reference)) {
        referenceEntries_.emplace_back(reference == Cue::kOriginReference ? L"Invalid [Origin]" : L"Invalid id",
                                       reference);
    }
    // The special references are taken out here because the loop below looks up what remains as
    // cues of the list.
    if (candidates.erase(Cue::kDefaultReference) > 0) {
        referenceEntries_.emplace_back(_("Default").ToStdWstring(), Cue::kDefaultReference);
    }
    if (candidates.erase(Cue::kOriginReference) > 0) {
        referenceEntries_.emplace_back(_("Origin").ToStdWstring(), Cue::kOriginReference);
    }
    for (int32_t id : candidates) {
        const int32_t position = list->FindCueIndex(id);
        const std::wstring name = position >= 0 ? list->GetCue(position).GetName() : std::wstring();
        referenceEntries_.emplace_back(wxString::Format("%i ", position).ToStdWstring() + name, id);
    }
    const auto found = std::find_if(referenceEntries_.begin(), referenceEntries_.end(),
                                    [&](const ReferenceEntry& entry) { return entry.second == reference; });
    // The reference was either a candidate or added as invalid, so the list isn't empty and the
    // search finds it. That makes the index below valid.
    selectedReference_ = found != referenceEntries_.end() ? static_cast<int32_t>(found - referenceEntries_.begin()) : 0;
    referenceChoice_->SetLabel(referenceEntries_[static_cast<std::size_t>(selectedReference_)].first);
    referenceChoice_->Refresh();
    if (commit) {
        CommitCue();
    }
}

// Writes the widgets into cueData_.cue on top of what is there. Whatever has no field, such as the
// cue's id, stays as ShowCue stored it.
void XevCuePropertiesPanel::CollectCue()
{
    Cue& cue = cueData_.cue;
    cue.SetName(cueNameField_->GetValue().ToStdWstring());
    cue.SetHold(holdBox_->GetValue());
    cue.SetDuration(durationField_->GetTimeMs());
    // A negative time isn't stored; the cue keeps the one it had.
    if (timeOffsetField_->GetTimeMs() >= 0) {
        cue.SetTimeOffset(timeOffsetField_->GetTimeMs());
    }
    if (timecodeField_->GetTimeMs() >= 0) {
        cue.SetTimeCode(timecodeField_->GetTimeMs());
    }
    // In Crossfade the tick is forced by UpdateFadeControls and isn't the user's choice, so it
    // isn't written to the cue.
    if (syncMode_ != kCrossfade) {
        cue.SetFadeIn(fadeInBox_->GetValue());
    }
    cue.SetFadeOut(fadeOutBox_->GetValue());
    // A clear box forces its field to 0. That 0 isn't stored, so the cue keeps its last duration
    // along with the cleared flag.
    if (fadeInBox_->GetValue()) {
        cue.SetFadeInDuration(fadeInDurationField_->GetTimeMs());
    }
    if (fadeOutBox_->GetValue()) {
        cue.SetFadeOutDuration(fadeOutDurationField_->GetTimeMs());
    }
    cue.SetSyncMode(static_cast<CueSyncMode>(syncMode_));
    const int intensity = intensitySpin_->GetValue();
    if (intensity >= 0 && intensity <= 100) {
        cue.SetIntensity(intensity);
    }
    if (selectedReference_ >= 0 && static_cast<std::size_t>(selectedReference_) < referenceEntries_.size()) {
        cue.SetReferenceCueId(referenceEntries_[static_cast<std::size_t>(selectedReference_)].second);
    }
}

void XevCuePropertiesPanel::CommitCue()
{
    CollectCue();
    SetChanged();
    NotifyObservers(&cueData_);
}

// Sends a temporary list that carries only the name, the loop flag and the timecode offset, with
// no cues added. It dies when this method returns, so an observer must copy what it needs during
// the call.
void XevCuePropertiesPanel::CommitCueList()
{
    const wxString name = listNameField_->GetValue();
    // With an empty name nothing is sent, not even a change of the loop flag or the offset.
    if (name.empty()) {
        return;
    }
    CueList list(name.ToStdWstring());
    list.SetLooping(loopBox_->GetValue());
    list.SetTimecodeOffset(ToInt32(listTimecodeField_->GetTimeMs()));
    SetChanged();
    NotifyObservers(&list);
}

void XevCuePropertiesPanel::OnCueText(wxCommandEvent& event)
{
    event.Skip();
    if (handlingEvents_) {
        CommitCue();
    }
}

void XevCuePropertiesPanel::OnListText(wxCommandEvent& event)
{
    event.Skip();
    if (handlingEvents_) {
        CommitCueList();
    }
}

void XevCuePropertiesPanel::OnHoldBox(wxCommandEvent&)
{
    if (handlingEvents_) {
        CommitCue();
    }
}

void XevCuePropertiesPanel::OnLoopBox(wxCommandEvent&)
{
    if (handlingEvents_) {
        CommitCueList();
    }
}

// Ticking a box whose field is at 0 sets it to 1000; the field's text event then reaches
// OnCueText, whose commit picks up the box as well.
void XevCuePropertiesPanel::OnFadeBox(wxCommandEvent& event)
{
    if (!handlingEvents_) {
        return;
    }
    // The field's change commits; the toggle itself sends nothing.
    if (event.GetEventObject() == fadeInBox_) {
        FollowFadeBox(*fadeInBox_, *fadeInDurationField_);
    } else {
        FollowFadeBox(*fadeOutBox_, *fadeOutDurationField_);
    }
}

void XevCuePropertiesPanel::OnIntensity(wxSpinEvent&)
{
    if (handlingEvents_) {
        CommitCue();
    }
}

// PopupMenu returns after the menu has closed, so isOpen is true just while the menu is up.
void XevCuePropertiesPanel::OnSyncModeClick(wxMouseEvent&)
{
    wxMenu menu;
    for (int32_t mode = 0; mode < kSyncModeCount; ++mode) {
        // A free-running cue isn't offered Halt. The other ids don't shift, so Follow is 2 either
        // way.
        if (mode == 0 && cueData_.cue.IsFreeRunning()) {
            continue;
        }
        menu.Append(mode + 1, wxGetTranslation(kSyncModeNames[mode]));
    }
    syncModeChoice_->isOpen = true;
    syncModeChoice_->Refresh();
    // Bound only while the menu is open, because the reference menu on this same panel also
    // numbers its items from 1.
    Bind(wxEVT_MENU, &XevCuePropertiesPanel::OnSyncModeMenu, this);
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
    Unbind(wxEVT_MENU, &XevCuePropertiesPanel::OnSyncModeMenu, this);
    syncModeChoice_->isOpen = false;
    syncModeChoice_->Refresh();
}

void XevCuePropertiesPanel::OnSyncModeMenu(wxCommandEvent& event)
{
    const int32_t mode = event.GetId() - 1;
    if (mode < 0 || mode >= kSyncModeCount) {
        return;
    }
    // Set before the controls are updated: a fade field changed there commits at once and must
    // already carry the new mode.
    syncMode_ = mode;
    ShowSyncModeName();
    ArrangeTimeRows();
    UpdateFadeControls();
    // Needed even so, because a change such as Halt to Follow may alter no field and would
    // otherwise not be sent.
    CommitCue();
}

void XevCuePropertiesPanel::OnReferenceClick(wxMouseEvent&)
{
    wxMenu menu;
    for (std::size_t i = 0; i < referenceEntries_.size(); ++i) {
        // The id is the entry's index plus one; OnReferenceMenu subtracts it again.
        menu.Append(static_cast<int>(i) + 1, referenceEntries_[i].first, wxEmptyString);
    }
    referenceChoice_->isOpen = true;
    referenceChoice_->Refresh();
    Bind(wxEVT_MENU, &XevCuePropertiesPanel::OnReferenceMenu, this);
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
    Unbind(wxEVT_MENU, &XevCuePropertiesPanel::OnReferenceMenu, this);
    referenceChoice_->isOpen = false;
    referenceChoice_->Refresh();
}

void XevCuePropertiesPanel::OnReferenceMenu(wxCommandEvent& event)
{
    const int entry = event.GetId() - 1;
    if (entry < 0 || static_cast<std::size_t>(entry) >= referenceEntries_.size()) {
        return;
    }
    // CollectCue takes the reference id from this index, so it is set before the commit.
    selectedReference_ = entry;
    referenceChoice_->SetLabel(referenceEntries_[static_cast<std::size_t>(entry)].first);
    referenceChoice_->Refresh();
    CommitCue();
}
