/*
 * Keeps rows of controls, one for each side of the chosen output and one for the overall output,
 * in step with the fade records of the custom soft-edge settings. Init finds and binds the
 * controls; SetOutput or SetOverallOutputs then picks the records, and UpdateControls shows them.
 * In the other direction an event's sender is looked up in a table to find its row, SetParameter
 * writes the value under the settings' lock, and TellHost informs the dialog. Code fills the
 * controls only through calls that raise no event, so showing a value does not store it again.
 */
#include "UI/SWScreenWarpSoftEdgePanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "UI/SWScreenWarpDialog.h"

wxIMPLEMENT_DYNAMIC_CLASS(SWScreenWarpSoftEdgePanel, wxPanel);

// The rows' controls are bound by Init: the edge rows and the overall row
// share the handlers, which find the row from the control. Bound at run
// time, the handlers do not hang on the ids of a static table being made
// before the layout's ids in every program that links the page.
wxBEGIN_EVENT_TABLE(SWScreenWarpSoftEdgePanel, wxPanel)
wxEND_EVENT_TABLE()

namespace {

// The position in this list is the row number used throughout: it indexes the rows, an output's
// edges and the neighbours. The order must therefore stay left, top, right, bottom, with the
// overall row last.
constexpr const char* kRowNames[] = {"LEFT", "TOP", "RIGHT", "BOTTOM", "GLOBAL"};
constexpr const char* kChannels[] = {"R", "G", "B"};
// A width of 1.0 is this share of the output's size.
constexpr double kWidthShare = 0.5 * 0.45;

// An id that the layout lacks gives null, which is why the code that binds and fills the rows
// tests each control before using it.
template <typename T>
T* Child(wxWindow& parent, const std::string& id)
{
    return wxStaticCast(parent.FindWindow(XRCID(id.c_str())), T);
}

wxString Formatted(const char* format, double value)
{
    return wxString::Format(format, value);
}

} // namespace

void SetFadeParameter(SoftEdgeFade& record, int32_t parameter, float value)
{
    record.SetParameter(parameter, value);
}

// These limits bound both the sliders and the typed values. The fine scale gives 5000 slider steps
// for a value of 1.0, so the centre's range of 0 to 2 becomes 0 to 10000.
SWScreenWarpSoftEdgePanel::SWScreenWarpSoftEdgePanel()
    : gammaMax_(3.0), gammaMin_(1.0), centreMin_(0.0), centreMax_(2.0), fineScale_(5000.0)
{
}

// The layout must be loaded first, since the controls are found by id. Init is meant to run once
// for a panel: a second run would bind the handlers again, and each event would then be handled
// twice.
void SWScreenWarpSoftEdgePanel::Init(SWScreenWarpDialog* dialog)
{
    host_ = dialog;
    // Without a master control the settings stay as they were. The methods below then work without
    // a lock and take the symmetric flag as off.
    if (MasterControl* master = MasterControl::Instance()) {
        settings_ = &master->GetCustomSoftEdgeSettings();
    }
    sidePanel_ = FindWindow(XRCID("ID_SIDE_PARAMETERS_PANEL"));
    globalPanel_ = FindWindow(XRCID("ID_GLOBAL_PARAMETERS_PANEL"));
    for (int32_t row = 0; row < kRowCount; ++row) {
        const std::string side = std::string("ID_GEOMCORR_") + kRowNames[row];
        ControlRow& controls = rows_[static_cast<size_t>(row)];
        controls.enable = Child<wxCheckBox>(*this, side + "_ENABLE");
        controls.width = Child<wxSlider>(*this, side + "_WIDTH");
        controls.widthText = Child<wxTextCtrl>(*this, side + "_WIDTH_VALTXTINPUT");
        controls.widthLabel = Child<wxStaticText>(*this, side + "_WIDTH_TXT");
        controls.curve = Child<wxSlider>(*this, side + "_CURVE");
        controls.curveText = Child<wxTextCtrl>(*this, side + "_CURVE_VALTXTINPUT");
        controls.curveLabel = Child<wxStaticText>(*this, side + "_CURVE_TXT");
        controls.centre = Child<wxSlider>(*this, side + "_CENTERV");
        controls.centreText = Child<wxTextCtrl>(*this, side + "_CENTERV_VALTXTINPUT");
        for (size_t c = 0; c < 3; ++c) {
            controls.gamma[c] = Child<wxSlider>(*this, side + "_GAMMA_" + kChannels[c]);
            controls.gammaText[c] = Child<wxTextCtrl>(*this, side + "_GAMMA_" + kChannels[c] + "_VALTXTINPUT");
        }
        controls.link = Child<wxToggleButton>(*this, std::string("ID_GAMMA_LINK_") + kRowNames[row] + "3");
        controls.labels.clear();
        for (const char* label : {"_CENTERV_TXT", "_GAMMAR_TXT", "_GAMMAG_TXT", "_GAMMAB_TXT"}) {
            controls.labels.push_back(Child<wxStaticText>(*this, side + label));
        }
        // The tables lead from the control that sent an event back to its row, which lets all the
        // rows share one handler for each kind of control.
        widthSliders_[controls.width] = row;
        curveSliders_[controls.curve] = row;
        enableBoxes_[controls.enable] = row;
        widthTexts_[controls.widthText] = row;
        curveTexts_[controls.curveText] = row;
        centreSliders_[controls.centre] = row;
        centreTexts_[controls.centreText] = row;
        InitRow(row);
    }
}

void SWScreenWarpSoftEdgePanel::BindRow(ControlRow& controls)
{
    // The nine scroll events of a slider, thumb tracking included, so values
    // flow while a slider is dragged.
    static const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
        wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
        wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
        wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
    const auto bindSlider = [&](wxSlider* slider, void (SWScreenWarpSoftEdgePanel::*handler)(wxScrollEvent&)) {
        if (slider == nullptr) {
            return;
        }
        for (const auto& type : kScrollEvents) {
            slider->Bind(type, handler, this);
        }
    };
    bindSlider(controls.width, &SWScreenWarpSoftEdgePanel::OnWidthSlider);
    bindSlider(controls.curve, &SWScreenWarpSoftEdgePanel::OnCurveSlider);
    bindSlider(controls.centre, &SWScreenWarpSoftEdgePanel::OnCenterSlider);
    for (size_t c = 0; c < 3; ++c) {
        bindSlider(controls.gamma[c], &SWScreenWarpSoftEdgePanel::OnGammaSlider);
        if (controls.gammaText[c] != nullptr) {
            controls.gammaText[c]->Bind(wxEVT_TEXT, &SWScreenWarpSoftEdgePanel::OnGammaText, this);
        }
    }
    if (controls.enable != nullptr) {
        controls.enable->Bind(wxEVT_CHECKBOX, &SWScreenWarpSoftEdgePanel::OnEnableCheckBox, this);
    }
    if (controls.link != nullptr) {
        controls.link->Bind(wxEVT_TOGGLEBUTTON, &SWScreenWarpSoftEdgePanel::OnGammaLinkToggle, this);
    }
    // The text event comes with each keystroke, so a typed value is stored as it is typed. Code
    // must write these fields with ChangeValue, because SetValue would raise the event and enter
    // the handler again.
    const std::pair<wxTextCtrl*, void (SWScreenWarpSoftEdgePanel::*)(wxCommandEvent&)> texts[] = {
        {controls.widthText, &SWScreenWarpSoftEdgePanel::OnWidthText},
        {controls.curveText, &SWScreenWarpSoftEdgePanel::OnCurveText},
        {controls.centreText, &SWScreenWarpSoftEdgePanel::OnCenterText}};
    for (const auto& [text, handler] : texts) {
        if (text != nullptr) {
            text->Bind(wxEVT_TEXT, handler, this);
        }
    }
}

void SWScreenWarpSoftEdgePanel::InitRow(int32_t row)
{
    ControlRow& controls = rows_[static_cast<size_t>(row)];
    BindRow(controls);
    linkToggles_[controls.link] = row;
    if (controls.centre != nullptr) {
        // The range has to be set before a value is shown, as a slider cannot hold a position
        // outside its range. The gamma sliders below likewise get their range first and then start
        // at the lowest gamma.
        controls.centre->SetRange(static_cast<int>(centreMin_ * fineScale_), static_cast<int>(fineScale_ * centreMax_));
    }
    for (int32_t c = 0; c < 3; ++c) {
        wxSlider* slider = controls.gamma[static_cast<size_t>(c)];
        gammaSliders_[slider] = {c, row};
        gammaTexts_[controls.gammaText[static_cast<size_t>(c)]] = {c, row};
        if (slider != nullptr) {
            slider->SetRange(static_cast<int>(gammaMin_ * kCoarseScale), static_cast<int>(gammaMax_ * kCoarseScale));
            slider->SetValue(static_cast<int>(gammaMin_ * kCoarseScale));
        }
    }
}

// Without preferences the last known size stays in use.
void SWScreenWarpSoftEdgePanel::ReadOutputSize()
{
    if (Preferences* preferences = Preferences::Instance()) {
        outputWidth_ = preferences->GetWidth();
        outputHeight_ = preferences->GetHeight();
    }
}

// This does not leave overall mode: while that is on, UpdateControls goes on showing the overall
// record, so SetOverallMode(false) has to come before this call. The output is kept as a plain
// pointer and must outlive its use here.
void SWScreenWarpSoftEdgePanel::SetOutput(SoftEdgeScreenOutput* output)
{
    ReadOutputSize();
    current_ = output;
    UpdateControls();
}

// With no current output RecordOf finds no record for the side rows, so only the overall row can
// be edited. The size is read before the controls are filled because the width field is shown in
// pixels.
void SWScreenWarpSoftEdgePanel::SetOverallOutputs(const std::vector<SoftEdgeScreenOutput*>& outputs)
{
    overallMode_ = true;
    current_ = nullptr;
    ReadOutputSize();
    overallOutputs_ = outputs;
    UpdateControls();
}

// Leaving overall mode empties the list, after which an edit of the overall row reaches no output.
// The controls are not refreshed here; SetOutput does that.
void SWScreenWarpSoftEdgePanel::SetOverallMode(bool overall)
{
    overallMode_ = overall;
    if (!overall) {
        overallOutputs_.clear();
    }
}

void SWScreenWarpSoftEdgePanel::SetNeighbours(SoftEdgeScreenOutput* left, SoftEdgeScreenOutput* above,
                                              SoftEdgeScreenOutput* right, SoftEdgeScreenOutput* below)
{
    // The order matches the row numbers, so the neighbour across a side is found with that side's
    // row. A null entry means there is nothing to mirror to.
    neighbours_ = {left, above, right, below};
}

// Left and right fades run across the width; the other rows, the overall one included, measure by
// the height. A size of zero counts as 1, so the limit made from it can be divided by.
double SWScreenWarpSoftEdgePanel::PixelSize(int32_t row) const
{
    const int32_t size = row == kLeft || row == kRight ? outputWidth_ : outputHeight_;
    return size != 0 ? static_cast<double>(size) : 1.0;
}

// The widest fade in pixels, which is what a stored width of 1.0 stands for. An output 1920 wide
// gives 432 for left and right, a height of 1080 gives 243 for the other rows.
double SWScreenWarpSoftEdgePanel::WidthLimit(int32_t row) const
{
    return PixelSize(row) * kWidthShare;
}

// The result points at the live record, so writing through it edits the settings in place. It is
// null for a side row without a chosen output, and for the overall row without an overall record.
SoftEdgeFade* SWScreenWarpSoftEdgePanel::RecordOf(int32_t row) const
{
    if (row == kOverall) {
        return overallRecord_;
    }
    if (current_ == nullptr || row < 0 || row >= kOverall) {
        return nullptr;
    }
    return &current_->edges[static_cast<size_t>(row)];
}

void SWScreenWarpSoftEdgePanel::UpdateControls()
{
    {
        // The lock starts out empty and is filled only when there are settings. Its mutex is
        // recursive, so a method that already holds it may call another that locks too. It is let
        // go before the panels are switched.
        std::unique_lock<std::recursive_mutex> lock;
        if (settings_ != nullptr) {
            lock = settings_->Lock();
        }
        if (overallMode_) {
            if (overallRecord_ != nullptr) {
                UpdateRow(kOverall, *overallRecord_);
            }
        } else if (current_ != nullptr) {
            for (int32_t row = kLeft; row <= kBottom; ++row) {
                UpdateRow(row, current_->edges[static_cast<size_t>(row)]);
            }
        }
    }
    if (globalPanel_ != nullptr && sidePanel_ != nullptr) {
        // Exactly one of the two parameter panels ends up shown. The layout is run afterwards
        // because the panel that has just appeared needs its place.
        if (overallMode_) {
            if (!globalPanel_->IsShown()) {
                globalPanel_->Show();
            }
            if (sidePanel_->IsShown()) {
                sidePanel_->Hide();
            }
        } else {
            if (globalPanel_->IsShown()) {
                globalPanel_->Hide();
            }
            if (!sidePanel_->IsShown()) {
                sidePanel_->Show();
            }
        }
    }
    Layout();
}

// Turns stored values into slider positions and text. On a 1920 wide output a left fade of width
// 0.5 shows as 216.00 pixels, and a curve of 0.25 as slider position 1250 and 25.00 percent.
void SWScreenWarpSoftEdgePanel::UpdateRow(int32_t row, const SoftEdgeFade& record)
{
    ControlRow& controls = rows_[static_cast<size_t>(row)];
    std::vector<wxWindow*> values = {controls.width,      controls.widthText,  controls.widthLabel,
                                     controls.curve,      controls.curveText,  controls.curveLabel,
                                     controls.centre,     controls.centreText, controls.gamma[0],
                                     controls.gamma[1],   controls.gamma[2],   controls.gammaText[0],
                                     controls.gammaText[1], controls.gammaText[2]};
    values.insert(values.end(), controls.labels.begin(), controls.labels.end());
    // A side row has nothing to edit while the overall output is chosen, so its tick box and link
    // button are greyed with the rest and its values are left alone.
    if (row != kOverall && overallMode_) {
        values.push_back(controls.enable);
        values.push_back(controls.link);
        for (wxWindow* control : values) {
            if (control != nullptr) {
                control->Disable();
            }
        }
        return;
    }
    // The tick box is left out of the list that follows the record's enabled flag. If it were
    // greyed with the others, a row that is switched off could not be switched on again.
    if (controls.enable != nullptr) {
        controls.enable->Enable();
        controls.enable->SetValue(record.enabled);
    }
    if (controls.curve != nullptr) {
        controls.curve->SetValue(static_cast<int>(record.fadeCurve * fineScale_));
    }
    if (controls.width != nullptr) {
        controls.width->SetValue(static_cast<int>(record.width * kCoarseScale));
    }
    if (controls.widthText != nullptr) {
        // ChangeValue raises no text event. With an event the handler would read the field back
        // and replace the stored width by its value rounded to two decimals.
        controls.widthText->ChangeValue(Formatted("%.2f", static_cast<double>(record.width) * WidthLimit(row)));
    }
    if (controls.curveText != nullptr) {
        controls.curveText->ChangeValue(Formatted("%.2f", static_cast<double>(record.fadeCurve) * 100.0));
    }
    if (controls.centreText != nullptr) {
        controls.centreText->ChangeValue(Formatted("%.4f", static_cast<double>(record.centreLum)));
    }
    if (controls.centre != nullptr) {
        controls.centre->SetValue(static_cast<int>(record.centreLum * fineScale_));
    }
    // The link button is set and enabled only while the page itself is shown; a refresh of a
    // hidden page leaves it as it is.
    const bool shown = IsShown();
    if (shown && controls.link != nullptr) {
        controls.link->SetValue(record.gammaLock);
    }
    for (size_t c = 0; c < 3; ++c) {
        if (controls.gamma[c] != nullptr) {
            controls.gamma[c]->SetValue(static_cast<int>(record.gamma[c] * kCoarseScale));
        }
        if (controls.gammaText[c] != nullptr) {
            controls.gammaText[c]->ChangeValue(Formatted("%.2f", static_cast<double>(record.gamma[c])));
        }
    }
    if (shown) {
        values.push_back(controls.link);
    }
    for (wxWindow* control : values) {
        if (control != nullptr) {
            control->Enable(record.enabled);
        }
    }
}

// Writes one value to every record it concerns, under the lock. For the overall row that is each
// edge of each listed output and then the overall record; with an empty list not even that record
// changes. For a side row it is the one edge and, if mirrored, the edge facing it.
void SWScreenWarpSoftEdgePanel::SetParameter(int32_t parameter, int32_t row, bool mirror, float value)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (settings_ != nullptr) {
        lock = settings_->Lock();
    }
    if (row == kOverall) {
        if (overallOutputs_.empty()) {
            return;
        }
        for (SoftEdgeScreenOutput* output : overallOutputs_) {
            for (SoftEdgeFade& edge : output->edges) {
                SetFadeParameter(edge, parameter, value);
            }
        }
        if (overallRecord_ != nullptr) {
            SetFadeParameter(*overallRecord_, parameter, value);
        }
        return;
    }
    if (current_ == nullptr || row < 0 || row > kBottom) {
        return;
    }
    SetFadeParameter(current_->edges[static_cast<size_t>(row)], parameter, value);
    const bool symmetric = settings_ != nullptr && settings_->GetUseSymetricValues();
    // A mirrored value goes to the neighbour across this side, onto its opposite edge: an edit of
    // the right side also sets the left edge of the output to the right. The caller can ask for
    // this, or the symmetric setting does so for every parameter.
    if (mirror || symmetric) {
        if (SoftEdgeScreenOutput* neighbour = neighbours_[static_cast<size_t>(row)]) {
            SetFadeParameter(neighbour->edges[static_cast<size_t>(opposite_[static_cast<size_t>(row)])], parameter,
                             value);
        }
    }
    // Once a single edge has its own value the overall record no longer speaks for all edges, so
    // it is switched off.
    if (overallRecord_ != nullptr) {
        overallRecord_->enabled = false;
    }
}

void SWScreenWarpSoftEdgePanel::TellHost()
{
    if (host_ != nullptr) {
        host_->MarkCustomSoftEdgeUsed();
    }
}

// The value -1 tells the handlers that the sender belongs to no row, and they return without
// storing anything.
int32_t SWScreenWarpSoftEdgePanel::Find(const std::unordered_map<const wxObject*, int32_t>& table,
                                        const wxObject* control)
{
    const auto found = table.find(control);
    return found != table.end() ? found->second : -1;
}

const SWScreenWarpSoftEdgePanel::Component*
SWScreenWarpSoftEdgePanel::Find(const std::unordered_map<const wxObject*, Component>& table, const wxObject* control)
{
    const auto found = table.find(control);
    return found != table.end() ? &found->second : nullptr;
}

// Factor from the stored value to the one shown: pixels for a width, percent for a curve,
// unchanged for centre and gamma.
double SWScreenWarpSoftEdgePanel::ShownFactor(int32_t parameter, int32_t row) const
{
    if (parameter == kWidth) {
        return WidthLimit(row);
    }
    return parameter == kCurve ? 100.0 : 1.0;
}

// Shared path of the width, curve and centre sliders; the member pointers say which slider and
// field of the row to use. A curve slider at 1250 is divided by 5000, stored as 0.25 and shown as
// 25.00.
void SWScreenWarpSoftEdgePanel::StoreSlider(const std::unordered_map<const wxObject*, int32_t>& table,
                                            const wxObject* source, wxSlider* ControlRow::*slider,
                                            wxTextCtrl* ControlRow::*text, int32_t parameter, double scale,
                                            const char* format)
{
    const int32_t row = Find(table, source);
    if (row < 0) {
        return;
    }
    ControlRow& controls = rows_[static_cast<size_t>(row)];
    const double value = (controls.*slider)->GetValue() / scale;
    // Only a width slider mirrors whatever the symmetric flag says.
    SetParameter(parameter, row, parameter == kWidth, static_cast<float>(value));
    TellHost();
    if (controls.*text != nullptr) {
        (controls.*text)->ChangeValue(Formatted(format, value * ShownFactor(parameter, row)));
    }
}

void SWScreenWarpSoftEdgePanel::OnWidthSlider(wxScrollEvent& event)
{
    StoreSlider(widthSliders_, event.GetEventObject(), &ControlRow::width, &ControlRow::widthText, kWidth,
                kCoarseScale, "%.2f");
}

void SWScreenWarpSoftEdgePanel::OnCurveSlider(wxScrollEvent& event)
{
    StoreSlider(curveSliders_, event.GetEventObject(), &ControlRow::curve, &ControlRow::curveText, kCurve,
                fineScale_, "%.2f");
}

void SWScreenWarpSoftEdgePanel::OnCenterSlider(wxScrollEvent& event)
{
    // One step of this slider is 1 / 5000 = 0.0002, so the field needs four decimals to show each
    // step. A curve step is 0.02 percent, for which two are enough.
    StoreSlider(centreSliders_, event.GetEventObject(), &ControlRow::centre, &ControlRow::centreText, kCentre,
                fineScale_, "%.4f");
}

// With the gamma lock on, an edit of one channel reaches all three; otherwise, or without a
// record, only the channel itself.
std::vector<size_t> SWScreenWarpSoftEdgePanel::GammaReach(int32_t row, size_t component) const
{
    const SoftEdgeFade* record = RecordOf(row);
    if (record != nullptr && record->gammaLock) {
        return {0, 1, 2};
    }
    return {component};
}

void SWScreenWarpSoftEdgePanel::OnGammaSlider(wxScrollEvent& event)
{
    const Component* found = Find(gammaSliders_, event.GetEventObject());
    if (found == nullptr) {
        return;
    }
    const int32_t row = found->row;
    const auto k = static_cast<size_t>(found->component);
    ControlRow& controls = rows_[static_cast<size_t>(row)];
    const int position = controls.gamma[k]->GetValue();
    const double value = position / static_cast<double>(kCoarseScale);
    for (const size_t c : GammaReach(row, k)) {
        SetParameter(kGammaRed + static_cast<int32_t>(c), row, false, static_cast<float>(value));
        if (controls.gammaText[c] != nullptr) {
            controls.gammaText[c]->ChangeValue(Formatted("%.2f", value));
        }
        // The linked sliders take over the raw position, so all three stand at exactly the same
        // place. Setting them raises no scroll event, so this handler is not entered again for
        // each of them.
        if (c != k && controls.gamma[c] != nullptr) {
            controls.gamma[c]->SetValue(position);
        }
    }
    TellHost();
}

void SWScreenWarpSoftEdgePanel::OnEnableCheckBox(wxCommandEvent& event)
{
    const int32_t row = Find(enableBoxes_, event.GetEventObject());
    if (row < 0) {
        return;
    }
    const bool enabled = rows_[static_cast<size_t>(row)].enable->GetValue();
    {
        std::unique_lock<std::recursive_mutex> lock;
        if (settings_ != nullptr) {
            lock = settings_->Lock();
        }
        if (row == kOverall) {
            // Once for each listed output: nothing while the list is empty.
            if (overallRecord_ == nullptr || overallOutputs_.empty()) {
                return;
            }
            for (size_t i = 0; i < overallOutputs_.size(); ++i) {
                overallRecord_->enabled = enabled;
            }
        } else {
            SoftEdgeFade* record = RecordOf(row);
            if (record == nullptr) {
                return;
            }
            // The flag is written straight to this record and not through SetParameter, so it is
            // never mirrored to the neighbour, even with symmetric values on.
            record->enabled = enabled;
        }
    }
    // The row is filled again because its sliders, fields and link button are live only while the
    // record is enabled.
    if (const SoftEdgeFade* record = RecordOf(row)) {
        UpdateRow(row, *record);
    }
    TellHost();
}

void SWScreenWarpSoftEdgePanel::OnGammaLinkToggle(wxCommandEvent& event)
{
    const int32_t row = Find(linkToggles_, event.GetEventObject());
    SoftEdgeFade* record = row >= 0 ? RecordOf(row) : nullptr;
    if (record == nullptr) {
        return;
    }
    {
        std::unique_lock<std::recursive_mutex> lock;
        if (settings_ != nullptr) {
            lock = settings_->Lock();
        }
        // Linking changes no gamma by itself. Channels at 1.2, 1.5 and 1.8 keep those values until
        // the next gamma edit, which then writes one value to all three.
        record->gammaLock = rows_[static_cast<size_t>(row)].link->GetValue();
    }
    UpdateRow(row, *record);
    TellHost();
}

void SWScreenWarpSoftEdgePanel::OnWidthText(wxCommandEvent& event)
{
    const int32_t row = Find(widthTexts_, event.GetEventObject());
    if (row < 0) {
        return;
    }
    ControlRow& controls = rows_[static_cast<size_t>(row)];
    const double limit = WidthLimit(row);
    // The field is in pixels, the record holds a share of the limit. With a limit of 432, typing
    // 216 stores 0.5 and typing 500 is cut to 432 and stores 1.0. Unlike the slider, a typed width
    // is mirrored only when symmetric values are on.
    CommitTextValue(*controls.widthText, {controls.width}, {kWidth}, {}, row, 0.0, limit, 1.0 / limit);
}

void SWScreenWarpSoftEdgePanel::OnCurveText(wxCommandEvent& event)
{
    const int32_t row = Find(curveTexts_, event.GetEventObject());
    if (row < 0) {
        return;
    }
    ControlRow& controls = rows_[static_cast<size_t>(row)];
    // The field is in percent: 25 is stored as 0.25 and puts the slider at 1250.
    CommitTextValue(*controls.curveText, {controls.curve}, {kCurve}, {}, row, 0.0, 100.0, 0.01);
}

void SWScreenWarpSoftEdgePanel::OnCenterText(wxCommandEvent& event)
{
    const int32_t row = Find(centreTexts_, event.GetEventObject());
    if (row < 0) {
        return;
    }
    ControlRow& controls = rows_[static_cast<size_t>(row)];
    CommitTextValue(*controls.centreText, {controls.centre}, {kCentre}, {}, row, centreMin_, centreMax_, 1.0);
}

void SWScreenWarpSoftEdgePanel::OnGammaText(wxCommandEvent& event)
{
    const Component* found = Find(gammaTexts_, event.GetEventObject());
    if (found == nullptr) {
        return;
    }
    const int32_t row = found->row;
    const auto k = static_cast<size_t>(found->component);
    ControlRow& controls = rows_[static_cast<size_t>(row)];
    std::vector<wxSlider*> sliders;
    std::vector<int32_t> parameters;
    std::vector<wxTextCtrl*> linked;
    // The channel's own slider is in the list, since typing has not moved it. Its own text field
    // is not, because CommitTextValue already treats that one as the source.
    for (const size_t c : GammaReach(row, k)) {
        sliders.push_back(controls.gamma[c]);
        parameters.push_back(kGammaRed + static_cast<int32_t>(c));
        if (c != k) {
            linked.push_back(controls.gammaText[c]);
        }
    }
    CommitTextValue(*controls.gammaText[k], sliders, parameters, linked, row, gammaMin_, gammaMax_, 1.0);
}

// Stores what was typed, limited to min and max and multiplied by scale, then brings the sliders
// and the linked fields in line. The limits are in the field's unit, and scale leads from there to
// the stored value.
void SWScreenWarpSoftEdgePanel::CommitTextValue(wxTextCtrl& text, const std::vector<wxSlider*>& sliders,
                                                const std::vector<int32_t>& parameters,
                                                const std::vector<wxTextCtrl*>& linked, int32_t row, double min,
                                                double max, double scale)
{
    const wxString typed = text.GetValue();
    // An empty field is a normal state while a number is being replaced, so it stores nothing and
    // is not filled in again.
    if (typed.empty() || parameters.empty()) {
        return;
    }
    double parsed = 0.0;
    // A number past a double's range (hundreds of digits) is no number.
    if (!typed.ToDouble(&parsed) || !std::isfinite(parsed)) {
        // No number: the stored value comes back in the field's form.
        const SoftEdgeFade* record = RecordOf(row);
        if (record == nullptr) {
            return;
        }
        SoftEdgeFade copy = *record;
        const float* stored = copy.GetParameter(parameters.front());
        if (stored == nullptr) {
            return;
        }
        text.ChangeValue(Formatted("%.2f", *stored * ShownFactor(parameters.front(), row)));
        return;
    }
    const double limited = std::clamp(parsed, min, max);
    const double value = limited * scale;
    // Only a number out of range is rewritten: a gamma of 5 becomes 3.00. One within range stays
    // as typed, as reformatting it at each keystroke would turn a half-typed "1." into "1.00".
    if (parsed < min || parsed > max) {
        text.ChangeValue(Formatted("%.2f", limited));
    }
    for (const int32_t parameter : parameters) {
        SetParameter(parameter, row, false, static_cast<float>(value));
    }
    // Curve and centre sliders run on the fine scale, width and gamma on the coarse one. This must
    // agree with the scales that the slider handlers divide by, or the slider would jump to
    // another value when next moved.
    const bool fine = parameters.front() == kCurve || parameters.front() == kCentre;
    for (wxSlider* slider : sliders) {
        if (slider != nullptr) {
            slider->SetValue(static_cast<int>(value * (fine ? fineScale_ : kCoarseScale)));
        }
    }
    for (wxTextCtrl* other : linked) {
        if (other != nullptr) {
            // The text is read again here, after any limiting, so the linked fields receive 3.00
            // and not the 5 that was typed.
            other->ChangeValue(text.GetValue());
        }
    }
    TellHost();
}
