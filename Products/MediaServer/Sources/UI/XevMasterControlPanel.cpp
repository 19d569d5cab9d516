/*
 * Keeps a panel of knobs, buttons and meters in step with the master control. User events run
 * through the handlers to SetCode, which writes the variable of a four-character code; changes
 * come back through UpdateControls, which reads the variables with Code and sets the widgets. A
 * timer feeds the meters separately, and a preferences callback switches between the normal and
 * the video mapping layout. The panel is created empty, so Init must follow once the layout's
 * children exist, and Shutdown undoes its registrations.
 */
#include "UI/XevMasterControlPanel.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include "Model/ControlVariable.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "System/Path.h"
#include "System/ScopedAutoReleasePool.h"
#include "System/TimeService.h"
#include "UI/XevApplication.h"
#include "UIBase/LayoutEvents.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"

// Lets the toolkit create the panel by its class name, which needs the constructor without
// arguments; whatever depends on child windows therefore waits for Init.
wxIMPLEMENT_DYNAMIC_CLASS(XevMasterControlPanel, wxPanel);

// The knobs keep the order of kKnobs: contrast, brightness, the keystone
// corners X1 to Y4, soft-edge width and curve.
wxBEGIN_EVENT_TABLE(XevMasterControlPanel, wxPanel)
    EVT_TIMER(XevMasterControlPanel::kMeterTimerId, XevMasterControlPanel::OnMeterTimer)
wxEND_EVENT_TABLE()

// X3/Y3 drive the bottom-left corner and X4/Y4 the bottom-right, as the
// master control's table and the fixture wiring number them.
const XevMasterControlPanel::KnobRow XevMasterControlPanel::kKnobs[kKnobCount] = {
    {"ID_CONTRAST", L"Contrast", "CONT"},
    {"ID_BRIGHTNESS", L"Brightness", "BRIG"},
    {"ID_KEYSTONEX1", L"Key stone X1", "TOLX"},
    {"ID_KEYSTONEY1", L"Key stone Y1", "TOLY"},
    {"ID_KEYSTONEX2", L"Key stone X2", "TORX"},
    {"ID_KEYSTONEY2", L"Key stone Y2", "TORY"},
    {"ID_KEYSTONEX3", L"Key stone X3", "BOLX"},
    {"ID_KEYSTONEY3", L"Key stone Y3", "BOLY"},
    {"ID_KEYSTONEX4", L"Key stone X4", "BORX"},
    {"ID_KEYSTONEY4", L"Key stone Y4", "BORY"},
    {"ID_SOFTEDGEWIDTH", L"Soft Edge Width", "SEWD"},
    {"ID_SOFTEDGECURVE", L"Soft Edge Height", "SECV"},
};

namespace {

// Indexes into kKnobs. UpdateControls fills the rows below this one in a plain loop and treats
// these two apart, so the soft-edge rows must stay last and in this order.
constexpr int kSoftEdgeWidthRow = 10;
constexpr int kSoftEdgeCurveRow = 11;

// Looks a child up at any depth by its resource name. A missing child or one of another class
// gives null, with an assertion in debug builds, which is why the members are tested before use.
template <typename Widget>
Widget* Find(wxWindow* parent, const char* name)
{
    Widget* widget = dynamic_cast<Widget*>(parent->FindWindow(XRCID(name)));
    wxASSERT_MSG(widget != nullptr, name);
    return widget;
}

// Without preferences the answer is no, so the normal layout is the fallback.
bool VideoMappingOutputs()
{
    const Preferences* preferences = Preferences::Existing();
    return preferences != nullptr && preferences->GetDisplayOutputMode() == 1;
}

void ShowWindow(wxWindow* window, bool show)
{
    if (window != nullptr) {
        window->Show(show);
    }
}

} // namespace

// The timer gets this panel as its owner and the id named in the event table, but it does not run
// until Init starts it.
XevMasterControlPanel::XevMasterControlPanel()
    : meterTimer_(this, kMeterTimerId)
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_CONTRAST"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_BRIGHTNESS"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_KEYSTONEX1"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_KEYSTONEY1"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_KEYSTONEX2"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_KEYSTONEY2"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_KEYSTONEX3"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_KEYSTONEY3"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_KEYSTONEX4"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_KEYSTONEY4"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_SOFTEDGEWIDTH"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnKnob, XRCID("ID_SOFTEDGECURVE"));
    Bind(wxEVT_SPINCTRL, &XevMasterControlPanel::OnMaskSpin, this, XRCID("ID_MASTERMASK"));
    // The mask is bound to both events, so a number typed into the field sets the parameter just
    // as the arrows do.
    Bind(wxEVT_TEXT, &XevMasterControlPanel::OnMask, this, XRCID("ID_MASTERMASK"));
    Bind(wxEVT_TOGGLEBUTTON, &XevMasterControlPanel::OnSoftEdgeSetup, this, XRCID("ID_SOFTEDGESETUP"));
    Bind(wxEVT_TOGGLEBUTTON, &XevMasterControlPanel::OnMasterBlackout, this, XRCID("ID_MASTER_BLACKOUT"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnMasterVolume, XRCID("ID_MASTER_VOLUME"));
    BindCommandScroll(*this, &XevMasterControlPanel::OnMasterVolume, XRCID("ID_MASTER_VOLUME_QOX"));
}

XevMasterControlPanel::~XevMasterControlPanel()
{
    // Covers an owner that never called Shutdown; after an earlier call the pointers are null and
    // only the timer is stopped again.
    Shutdown();
}

// Collects the children first and registers as an observer afterwards, so that a notification
// finds the widget pointers filled. A missing control does not make it fail: that control is left
// out and the result is still true.
bool XevMasterControlPanel::Init()
{
    for (int row = 0; row < kKnobCount; ++row) {
        // The row number is the only link between a widget and its master code, so knobs_ and
        // kKnobs must share one order.
        knobs_[row] = Find<XevRotaryButton>(this, kKnobs[row].name);
        if (knobs_[row] != nullptr) {
            knobs_[row]->SetToolTipText(kKnobs[row].toolTip);
        }
    }
    mask_ = Find<XevSpinButton>(this, "ID_MASTERMASK");
    maskLabel_ = Find<wxStaticText>(this, "ID_MASTERMASK_LABEL");
    softEdgeWidthLabel_ = Find<wxStaticText>(this, "ID_SOFTEDGEWITDHLABEL");
    softEdgeCurveLabel_ = Find<wxStaticText>(this, "ID_SOFTEDGEWITDHCURVE");
    softEdgeSetup_ = Find<XevGradientToggleButton>(this, "ID_SOFTEDGESETUP");
    blackout_ = Find<XevGradientToggleButton>(this, "ID_MASTER_BLACKOUT");
    audioIn_ = Find<XevVUMeter>(this, "ID_MASTER_AUDIO_IN");
    audioOut_ = Find<XevVUMeter>(this, "ID_MASTER_AUDIO_OUT");
    volume_ = Find<XevRotaryButton>(this, "ID_MASTER_VOLUME");
    audioInQox_ = Find<XevVUMeter>(this, "ID_MASTER_AUDIO_IN_QOX");
    audioOutQox_ = Find<XevVUMeter>(this, "ID_MASTER_AUDIO_OUT_QOX");
    audioInLabelQox_ = Find<wxStaticText>(this, "ID_MASTER_AUDIO_IN_LABEL_QOX");
    audioOutLabelQox_ = Find<wxStaticText>(this, "ID_MASTER_AUDIO_OUT_LABEL_QOX");
    volumeQox_ = Find<XevRotaryButton>(this, "ID_MASTER_VOLUME_QOX");
    volumeLabelQox_ = Find<wxStaticText>(this, "ID_MASTER_VOLUME_LABEL_QOX");
    normal_ = Find<wxPanel>(this, "ID_MASTER_CONTROL_PANEL_NORMAL_MODE");
    for (XevRotaryButton* knob : {volume_, volumeQox_}) {
        if (knob != nullptr) {
            knob->SetToolTipText(L"Master Volume");
        }
    }
    const Path buttons(L"res:bitmaps/buttons/");
    if (softEdgeSetup_ != nullptr) {
        softEdgeSetup_->LoadBitmaps(buttons, L"softedgesetup", XevApplication::GetHighlightColour(),
                                    XevApplication::GetDarkHighlightColour());
    }
    if (blackout_ != nullptr) {
        blackout_->LoadBitmaps(buttons, L"masterblackout", XevApplication::GetHighlightColour(),
                               XevApplication::GetDarkHighlightColour());
    }
    master_ = MasterControl::Instance();
    master_->AddObserver(this);
    // Sets the layout once by hand, since the preferences callback registered next reports only
    // later changes.
    ApplyDisplayOutputMode();
    ObservePreferences();
    meterTimer_.Start(kMeterMilliseconds, wxTIMER_CONTINUOUS);
    return true;
}

// Ends both registrations and the timer. Once the pointers are null, SetCode and UpdateControls
// return at once, so toolkit events that still arrive change nothing in the master control.
void XevMasterControlPanel::Shutdown()
{
    // The master control may be gone before the panel. The stored pointer is then only compared,
    // not followed, and there is nothing left to unregister from.
    if (master_ != nullptr && MasterControl::Existing() == master_) {
        master_->RemoveObserver(this);
    }
    master_ = nullptr;
    if (preferences_ != nullptr) {
        // The same test as for the master control: the notifier belongs to the preferences and may
        // have gone with them.
        if (Preferences::Existing() == preferences_) {
            UnregisterCallback(&preferences_->GetNotifier());
        }
        preferences_ = nullptr;
    }
    meterTimer_.Stop();
}

// An unknown code, or a panel without its master control, reads as 0, which the callers show like
// a real value.
float XevMasterControlPanel::Code(FourCharCode code) const
{
    const ControlVariable* variable = master_ != nullptr ? master_->FindVariable(code) : nullptr;
    return variable != nullptr ? variable->GetValue() : 0.0f;
}

// A code the master control does not know is dropped without a message, so a misspelt one shows up
// only as a control without effect.
void XevMasterControlPanel::SetCode(FourCharCode code, float value)
{
    if (master_ == nullptr) {
        return;
    }
    if (ControlVariable* variable = master_->FindVariable(code)) {
        variable->SetValue(value);
    }
}

void XevMasterControlPanel::UpdateControls(Observable*, ObservableData*)
{
    if (master_ == nullptr) {
        return;
    }
    // Covers rows 0 to 9, contrast to keystone Y4; the soft-edge rows follow below because they
    // depend on the custom settings.
    for (int row = 0; row < kSoftEdgeWidthRow; ++row) {
        if (knobs_[row] != nullptr) {
            knobs_[row]->SetValue(true, Code(MakeFourCharCode(kKnobs[row].code)));
        }
    }
    // The qualified calls name the toolkit's own integer value, as the widget is also a Channel
    // with a GetValue of its own. Writing only on a difference leaves the field untouched while it
    // already shows the right index.
    if (mask_ != nullptr && mask_->wxSpinCtrl::GetValue() != master_->GetMaskIndex()) {
        mask_->wxSpinCtrl::SetValue(master_->GetMaskIndex());
    }
    if (softEdgeSetup_ != nullptr) {
        // The variable is a float but the button is shown on or off: 0.7 gives 1 and 0.5 itself
        // still gives 0.
        softEdgeSetup_->SetValue(true, Code(MakeFourCharCode("SEST")) > 0.5f ? 1.0f : 0.0f);
    }
    if (blackout_ != nullptr) {
        blackout_->SetValue(true, Code(MakeFourCharCode("MBLK")) > 0.5f ? 1.0f : 0.0f);
    }
    // Both layouts' knobs are set, the hidden one too, so a change of layout shows the current
    // volume.
    for (XevRotaryButton* knob : {volume_, volumeQox_}) {
        if (knob != nullptr) {
            knob->SetValue(true, master_->GetMasterVolume());
        }
    }
    const bool custom = master_->GetCustomSoftEdgeSettings().GetUseCustomSettings();
    XevRotaryButton* width = knobs_[kSoftEdgeWidthRow];
    XevRotaryButton* curve = knobs_[kSoftEdgeCurveRow];
    // With custom settings the two knobs keep the value they showed last and are only disabled
    // below.
    if (!custom) {
        if (width != nullptr) {
            width->SetValue(true, Code(MakeFourCharCode("SEWD")));
        }
        if (curve != nullptr) {
            curve->SetValue(true, Code(MakeFourCharCode("SECV")));
        }
    }
    // Custom soft edges replace the global width and curve: their knobs rest.
    for (wxWindow* window : {static_cast<wxWindow*>(curve), static_cast<wxWindow*>(width),
                             static_cast<wxWindow*>(softEdgeWidthLabel_), static_cast<wxWindow*>(softEdgeCurveLabel_)}) {
        if (window != nullptr) {
            window->Enable(!custom);
        }
    }
}

// One handler serves all twelve knobs and finds the row by the sender's id: an event from
// ID_KEYSTONEX2 matches row 4 and sets TORX. The value comes from the knob as a float, since the
// event itself carries only an integer position.
void XevMasterControlPanel::OnKnob(wxScrollEvent& event)
{
    for (int row = 0; row < kKnobCount; ++row) {
        if (knobs_[row] != nullptr && knobs_[row]->GetId() == event.GetId()) {
            SetCode(MakeFourCharCode(kKnobs[row].code), knobs_[row]->GetValue());
            return;
        }
    }
}

void XevMasterControlPanel::OnMask(wxCommandEvent&)
{
    if (mask_ != nullptr) {
        // The cast picks the Channel's GetValue instead of the spin control's, which the class
        // also inherits.
        SetCode(MakeFourCharCode("MASK"), static_cast<const Channel*>(mask_)->GetValue());
    }
}

void XevMasterControlPanel::OnMaskSpin(wxSpinEvent& event)
{
    // A spin event is also a command event, so both ways of changing the mask end in the same
    // code.
    OnMask(event);
}

void XevMasterControlPanel::OnSoftEdgeSetup(wxCommandEvent&)
{
    if (master_ != nullptr && softEdgeSetup_ != nullptr) {
        // The master control chooses the next state and the button shows what it returns,
        // replacing whatever the click itself made of it.
        softEdgeSetup_->SetState(master_->CycleSoftEdgeSetup());
    }
}

void XevMasterControlPanel::OnMasterBlackout(wxCommandEvent&)
{
    if (blackout_ == nullptr) {
        return;
    }
    // The toggle event comes after the button has changed, so this is already the new state.
    const bool on = blackout_->GetState();
    SetCode(MakeFourCharCode("MBLK"), on ? 1.0f : 0.0f);
    // The blackout also goes to the integration link, if the project has one; the master variable
    // is set either way.
    if (const std::shared_ptr<QoxIntegrationJyrService>& link = Project::Instance()->GetIntegrationLink()) {
        link->Blackout(on);
    }
}

void XevMasterControlPanel::OnMasterVolume(wxScrollEvent&)
{
    // Both volume knobs share this handler, so the value is read from the one the current output
    // mode shows.
    const XevRotaryButton* knob = VideoMappingOutputs() ? volumeQox_ : volume_;
    if (knob != nullptr) {
        SetCode(MakeFourCharCode("MVOL"), knob->GetValue());
    }
}

// Copies the audio channels' levels to the meters. The channels are looked up by name on each
// tick, so they may appear or vanish while the panel runs; a missing one leaves its meters at
// their last value.
void XevMasterControlPanel::OnMeterTimer(wxTimerEvent&)
{
    ScopedAutoReleasePool pool;
    // Stopped during the work and restarted at the end, so the next interval counts from there and
    // slow drawing does not queue tick upon tick.
    meterTimer_.Stop();
    const ControllerService* controllers = ControllerService::Existing();
    const Channel* input = controllers != nullptr ? controllers->GetChannel(L"audio:0:volume") : nullptr;
    const Channel* output = controllers != nullptr ? controllers->GetChannel(L"audio:0:out_volume") : nullptr;
    const double now = TimeService::Instance()->GetElapsedSeconds();
    // Limits the drawing to one update per 0.05 seconds. After an update at 10.00 a tick at 10.03
    // is skipped, as 10.00 is above 9.98, and one at 10.06 passes. The starting value of -1 lets a
    // first tick at time 0 through.
    if (lastMeterTime_ <= now - 0.05) {
        lastMeterTime_ = now;
        if (input != nullptr) {
            for (XevVUMeter* meter : {audioIn_, audioInQox_}) {
                if (meter != nullptr) {
                    meter->SetValue(true, input->GetValue());
                }
            }
        }
        if (output != nullptr) {
            for (XevVUMeter* meter : {audioOut_, audioOutQox_}) {
                if (meter != nullptr) {
                    // The output level is shown ten times enlarged and capped at full scale: 0.05
                    // gives 0.5, and 0.1 or more fills the meter. The input level above is shown
                    // unscaled.
                    meter->SetValue(true, std::min(1.0f, output->GetValue() * 10.0f));
                }
            }
        }
    }
    meterTimer_.Start(kMeterMilliseconds, wxTIMER_CONTINUOUS);
}

// Shows the controls of one layout and hides the other's, then works outwards through the sizes.
// It derives everything from the current mode, so repeated calls end in the same state.
void XevMasterControlPanel::ApplyDisplayOutputMode()
{
    const bool mapping = VideoMappingOutputs();
    if (normal_ != nullptr) {
        if (mapping) {
            normal_->ClearBackground();
        }
        normal_->Show(!mapping);
        normal_->Layout();
    }
    for (wxWindow* window : {static_cast<wxWindow*>(audioInQox_), static_cast<wxWindow*>(audioOutQox_),
                             static_cast<wxWindow*>(audioInLabelQox_), static_cast<wxWindow*>(audioOutLabelQox_),
                             static_cast<wxWindow*>(volumeQox_), static_cast<wxWindow*>(volumeLabelQox_)}) {
        ShowWindow(window, mapping);
    }
    Layout();
    if (wxSizer* sizer = GetSizer()) {
        // Sizers skip hidden windows, so the panel's size has to be fitted again after the switch,
        // and its children laid out once more within the new size.
        sizer->Fit(this);
        Layout();
        sizer->Layout();
    }
    // The panel may have grown or shrunk, so the parent must place its children anew and repaint
    // the area given up.
    if (wxWindow* parent = GetParent()) {
        parent->Layout();
        if (wxSizer* sizer = parent->GetSizer()) {
            sizer->Layout();
        }
        parent->Refresh();
    }
}

void XevMasterControlPanel::ObservePreferences()
{
    // Registers only once until Shutdown clears the pointer; a second registration would run the
    // callback twice per change.
    if (preferences_ != nullptr) {
        return;
    }
    preferences_ = Preferences::Instance();
    RegisterCallback(&preferences_->GetNotifier(), &XevMasterControlPanel::OnPreferencesChanged);
}

void XevMasterControlPanel::OnPreferencesChanged(Observable*, ObservableData*)
{
    // The notification does not say here which preference changed, so the layout is applied on
    // every one; after Shutdown a late call is ignored.
    if (preferences_ != nullptr) {
        ApplyDisplayOutputMode();
    }
}
