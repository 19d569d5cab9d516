/*
 * Shows the state of inputs and outputs as lamps, frame rates and a running timecode. Init looks
 * up the layout's controls, which may be missing, so their pointers are tested before use. Update
 * polls the services for rates and lamps, while the Mirovane lamp follows the preferences'
 * notifier. The timecode runs on three timers: the refresh timer decides whether timecode arrives
 * and starts or stops the digit timer, and the message timer ends the text a click on the warning
 * shows, during which refreshing pauses.
 */
#include "UI/XevStatusPanel.h"

#include <cmath>
#include <vector>

#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include "Application/EngineAdapter.h"
#include "Application/MSEX/CITPServer.h"
#include "ArtNet/ZelArtNetService.h"
#include "LED/LEDOutputDLLService.h"
#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "Pointers/ZelSingleton.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXDevice.h"
#include "Services/TimeCode/TimeCode.h"
#include "System/AudioService.h"
#include "System/Path.h"
#include "System/ScopedAutoReleasePool.h"
#include "System/TimeService.h"
#include "UI/XevApplication.h"
#include "UIBase/LayoutEvents.h"
#include "UIBase/Widgets/XevStatusWidgets.h"
#include "UIBase/Widgets/XevTimeTexts.h"
#include "UIBase/Widgets/XevToggleButtons.h"

// Lets the toolkit create the panel by class name, through the default constructor. The
// constructor therefore looks up no controls and starts no timer; Init does both and has to follow
// once the children exist.
wxIMPLEMENT_DYNAMIC_CLASS(XevStatusPanel, wxPanel);

// The timer ids are class constants, so they can stand in a static table, unlike the layout ids.
wxBEGIN_EVENT_TABLE(XevStatusPanel, wxPanel)
    EVT_TIMER(XevStatusPanel::kMessageTimerId, XevStatusPanel::OnMessageTimer)
    EVT_TIMER(XevStatusPanel::kRefreshTimerId, XevStatusPanel::OnRefreshTimer)
    EVT_TIMER(XevStatusPanel::kTimecodeTimerId, XevStatusPanel::OnTimecodeTimer)
wxEND_EVENT_TABLE()

namespace {

double Now()
{
    return TimeService::Instance()->GetElapsedSeconds();
}

bool VideoMappingOutputs()
{
    // Without existing preferences the answer is false; asking does not create them.
    const Preferences* preferences = Preferences::Existing();
    return preferences != nullptr && preferences->GetDisplayOutputMode() == 1;
}

template <typename Widget>
Widget* Find(wxWindow* parent, const char* name)
{
    // Null for a missing control as well as for one of another class, so callers need a single
    // test.
    return dynamic_cast<Widget*>(parent->FindWindow(XRCID(name)));
}

void SetLED(XevStatusLED* led, int state, const wxString& toolTip)
{
    // The lamp must not be null; callers test it first.
    led->SetState(state);
    led->SetToolTip(toolTip);
}

} // namespace

XevStatusPanel::XevStatusPanel()
    : refreshTimer_(this, kRefreshTimerId)
    , messageTimer_(this, kMessageTimerId)
    , timecodeTimer_(this, kTimecodeTimerId)
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_TOGGLEBUTTON, &XevStatusPanel::OnTimecodeWarningClicked, this, XRCID("ID_TIMECODE_WARNING"));
}

XevStatusPanel::~XevStatusPanel()
{
    refreshTimer_.Stop();
    messageTimer_.Stop();
    timecodeTimer_.Stop();
    // preferences_ is set together with the registration in ObservePreferences, so null means
    // there is no callback to remove.
    if (preferences_ != nullptr) {
        UnregisterCallback(&preferences_->GetNotifier());
    }
}

void XevStatusPanel::HideLamp(const char* lamp, const char* label)
{
    if (XevStatusLED* unused = Find<XevStatusLED>(this, lamp)) {
        unused->Hide();
    }
    if (wxStaticText* text = Find<wxStaticText>(this, label)) {
        text->Hide();
    }
}

bool XevStatusPanel::Init()
{
    const Path folder(L"res:bitmaps/buttons/");
    const XevApplication* application = XevApplication::GetInstance();
    // Without an application the mode counts as 1. Mode 1 uses the MIDI lamp, mode 0 the MSEX
    // lamp, and in any other mode both are hidden with their labels.
    const int mode = application != nullptr ? application->GetApplicationMode() : 1;
    auto loadLED = [&](const char* name) {
        XevStatusLED* led = Find<XevStatusLED>(this, name);
        if (led != nullptr) {
            led->LoadBitmaps(folder, L"led");
        }
        return led;
    };
    dmxLED_ = loadLED("ID_STATUS_DMXACT");
    if (mode == 1) {
        midiLED_ = loadLED("ID_STATUS_MIDI");
        if (const ControllerService* controllers = ControllerService::Existing()) {
            // Looked up once, here. Update shows the lamp as off while the channel is null.
            midiActivity_ = controllers->GetChannel(L"midi:all:omni:activity");
        }
    } else {
        HideLamp("ID_STATUS_MIDI", "ID_STATUS_MIDI_LABEL");
    }
    if (mode == 0) {
        showControlLED_ = loadLED("ID_STATUS_MSEX");
    } else {
        HideLamp("ID_STATUS_MSEX", "ID_STATUS_MSEX_LABEL");
    }
    strandelLED_ = loadLED("ID_STATUS_STRANDEL");
    mergerLabel_ = Find<wxStaticText>(this, "ID_LABEL_STRANDELMODE");
    quorlNetLED_ = loadLED("ID_STATUS_QUORLNET");
    mirovaneLED_ = loadLED("ID_STATUS_MIROVANE");
    rateMeter_ = Find<XevStatusText>(this, "ID_XEVSTATUSTEXT");
    if (rateMeter_ != nullptr) {
        rateMeter_->Init();
    }
    wxStaticText* info1 = Find<wxStaticText>(this, "ID_XEVK70INFOTEXT1");
    wxStaticText* info2 = Find<wxStaticText>(this, "ID_XEVK70INFOTEXT2");
    timecode_ = Find<XevTimeCodeText>(this, "ID_TIMECODE_VALUE");
    if (timecode_ != nullptr) {
        timecode_->SetColour(XevApplication::GetTextColour());
        timecode_->SetTCLabelX(9);
        timecode_->SetLabelBoxWidth(-4);
        timecode_->SetValueBoxEnd(146);
        // Equal minimum and maximum sizes keep the layout from stretching or squeezing the digits.
        timecode_->SetMinSize(wxSize(187, 17));
        timecode_->SetMaxSize(wxSize(187, 17));
    }
    warning_ = Find<XevTCToggleButton>(this, "ID_TIMECODE_WARNING");
    if (warning_ != nullptr) {
        warning_->LoadBitmaps(Path(L"bitmap:skin/"), L"timecode-warning", true);
        warning_->SetBackgroundColour(GetBackgroundColour());
    }
    for (wxStaticText* info : {info1, info2}) {
        if (info != nullptr) {
            info->Hide();
        }
    }
    // Hiding controls changes the space the panel needs, so the parent is laid out first and then
    // the panel within its new size.
    if (wxWindow* parent = GetParent()) {
        parent->Layout();
    }
    Layout();
    // The callback reports later changes only, so the present state is shown once by hand after
    // registering.
    ObservePreferences();
    ShowMirovaneState();
    Refresh(true);
    // Started last, when the controls its tick uses have been looked up.
    refreshTimer_.Start(kRefreshMilliseconds, wxTIMER_CONTINUOUS);
    return true;
}

void XevStatusPanel::Update()
{
    if (rateMeter_ != nullptr) {
        // Without an engine the meter keeps the rates it showed last.
        if (const EngineAdapter* engine = EngineAdapter::Existing()) {
            float graph = 0.0f;
            float rate = 0.0f;
            float display = 0.0f;
            engine->GetFrameRates(&graph, &rate, &display);
            rateMeter_->SetRates(graph, rate, display);
        }
    }
    UpdateStrandel();
    if (quorlNetLED_ != nullptr) {
        LEDOutputDLLService* led = LEDOutputDLLService::Get();
        int state = XevStatusLED::kOff;
        if (led != nullptr && led->IsQuorlNetOutputEnabled()) {
            // Blue while data streams, orange when the output is enabled but nothing streams, off
            // when it is disabled or the service is missing.
            state = led->IsQuorlNetStreaming() ? XevStatusLED::kBlue : XevStatusLED::kOrange;
        }
        quorlNetLED_->SetState(state);
    }
    if (showControlLED_ != nullptr) {
        const CITPServer* server = CITPServer::Existing();
        showControlLED_->SetState(server != nullptr && server->HasClients() ? XevStatusLED::kBlue : XevStatusLED::kOff);
    }
    UpdateDmx();
    if (midiLED_ != nullptr) {
        // The channel's float serves as a switch here: above 0.5 counts as activity.
        const bool active = midiActivity_ != nullptr && midiActivity_->GetValue() > 0.5f;
        midiLED_->SetState(active ? XevStatusLED::kBlue : XevStatusLED::kOff);
    }
}

void XevStatusPanel::UpdateStrandel()
{
    LEDOutputDLLService* led = LEDOutputDLLService::Get();
    if (strandelLED_ == nullptr) {
        return;
    }
    if (led != nullptr && led->IsStrandelOutputEnabled()) {
        const int status = led->GetStrandelStatus();
        // Lamp and tooltip are set on a change of status, not on every pass. The merger label
        // below is checked on every pass, since its mode can change while the status stays the
        // same.
        if (status != lastStrandelStatus_) {
            lastStrandelStatus_ = status;
            switch (status) {
            case 0:
                SetLED(strandelLED_, XevStatusLED::kRed, "Strandel dll not loaded");
                break;
            case 1: {
                const std::shared_ptr<Zel::ArtNetService> artNet = Zel::Singleton<Zel::ArtNetService>::instance_;
                if (artNet && artNet->GetPortState() == Zel::ArtNetService::kPortStateFailed) {
                    SetLED(strandelLED_, XevStatusLED::kOrange,
                           "The Art-Net port could not be opened and Pravion runs with limited Art-Net compatibility");
                } else {
                    SetLED(strandelLED_, XevStatusLED::kBlue, wxString());
                }
                break;
            }
            case 2:
                SetLED(strandelLED_, XevStatusLED::kOrange, "Strandel application is outputting");
                break;
            case 3:
                SetLED(strandelLED_, XevStatusLED::kRed, "Strandel mapping file is not loaded");
                break;
            case 6:
                SetLED(strandelLED_, XevStatusLED::kRed, "Art-Net network error");
                break;
            // Other values, 4 and 5 among them, leave lamp and tooltip as they were; the status is
            // remembered all the same.
            default:
                break;
            }
        }
        UpdateStrandelMergerLabel();
    } else {
        // Forgetting the status makes the next enabling count as a change, so the lamp lights
        // again even if the status is the one it had before.
        lastStrandelStatus_ = kNoStrandelStatus;
        if (strandelLED_->GetState() != XevStatusLED::kOff) {
            SetLED(strandelLED_, XevStatusLED::kOff, wxString());
            if (mergerLabel_ != nullptr) {
                mergerLabel_->SetLabel(wxString());
            }
            // Resetting the merger state with the label makes an active merger count as new when
            // the output returns, and its symbol is written again.
            mergerActive_ = false;
            mergerMode_ = 0;
        }
    }
}

void XevStatusPanel::UpdateStrandelMergerLabel()
{
    // Starts from the last mode, so a call that leaves it unwritten counts as no change.
    int mode = mergerMode_;
    LEDOutputDLLService* led = LEDOutputDLLService::Get();
    const bool active = led != nullptr && led->GetMergerStatus(&mode);
    // The label is written when merging starts or ends, or when the mode changes during it: from
    // mode 1 to 2 it turns from [>] to [<]. While inactive, a different mode is ignored.
    if (active != mergerActive_ || (active && mode != mergerMode_)) {
        if (mergerLabel_ != nullptr) {
            if (active) {
                wxFont font = mergerLabel_->GetFont();
                font.SetFaceName("Cambria");
                mergerLabel_->SetFont(font);
                mergerLabel_->SetLabel(wxString::Format("[%c]", MergerModeSymbol(mode)));
            } else {
                mergerLabel_->SetLabel(wxString());
            }
        }
    }
    mergerActive_ = active;
    if (active) {
        mergerMode_ = mode;
    }
}

wchar_t XevStatusPanel::MergerModeSymbol(int mode)
{
    // Indexed by the mode: 0 gives R, 4 a multiplication sign. Modes 3 and 8 have a blank, which
    // is also the answer for a mode outside 0..9, though that one is logged as an error.
    static constexpr wchar_t kSymbols[10] = {L'R', L'>', L'<', L' ', L'\u00D7', L'+', L'-', L'\u2238', L' ', L'\u2298'};
    if (mode < 0 || mode > 9) {
        ZEL_LOG_ERROR("Unknown Strandel merger mode");
        return L' ';
    }
    return kSymbols[mode];
}

void XevStatusPanel::UpdateDmx()
{
    const XevApplication* application = XevApplication::GetInstance();
    DMXDevice* device = application != nullptr ? application->GetDmxInput() : nullptr;
    // Without an input device the lamp keeps its last state, and the periodic log line is left out
    // too.
    if (device == nullptr || dmxLED_ == nullptr) {
        return;
    }
    bool active = device->HasChangedUniverse();
    const double now = Now();
    // Collects real changes between two log lines. It is updated before the hold time below can
    // set active, so a held lamp does not count as activity.
    dmxActivitySeen_ = dmxActivitySeen_ || active;
    // Holds the lamp after a change so that short bursts stay visible: with a hold of 0.1 s, a
    // change at 10.0 keeps it blue on passes before 10.1.
    if (active) {
        lastDmxActivity_ = now;
    } else if (now < lastDmxActivity_ + kDmxHoldSeconds) {
        // Compared as a sum: a difference of clock readings a tenth apart
        // can fall just short of 0.1 and keep the lamp lit a tick too long.
        active = true;
    }
    int state = active ? XevStatusLED::kBlue : XevStatusLED::kOff;
    // An LED output on a universe the Art-Net input listens to feeds itself back.
    if (LEDOutputDLLService* led = LEDOutputDLLService::Get(); led != nullptr && device->GetInterfaceKind() == 0) {
        const std::shared_ptr<LEDOutputDLLLoader> loader = led->GetPrimaryLoader();
        // The overlap matters once the mapping is loaded and the output has started; before that
        // the lamp shows activity alone.
        if (loader && loader->IsMappingLoaded() && loader->IsStarted()) {
            const int count = led->GetUsedUniversesCount();
            if (count > 0) {
                std::vector<uint16_t> universes(static_cast<size_t>(count));
                // The list is used only when the service filled in as many universes as it
                // announced. An overlap then turns the lamp red, whether or not data arrives.
                if (led->GetUsedUniverses(universes.data(), count) == count &&
                    device->OverlapsInputUniverses(universes)) {
                    state = XevStatusLED::kRed;
                }
            }
        }
    }
    dmxLED_->SetState(state);
    // One line in a little over five seconds at most. Clearing the flag afterwards makes each line
    // speak for the time since the one before.
    if (now - lastDmxLog_ > 5.0) {
        lastDmxLog_ = now;
        ZEL_LOG_INFO("DMX activity: %d", dmxActivitySeen_ ? 1 : 0);
        dmxActivitySeen_ = false;
    }
}

int XevStatusPanel::TimecodeMilliseconds(int frameRate) noexcept
{
    // The decoder's rate is 0 before a frame arrived: the common period then.
    if (frameRate <= 0) {
        return 100;
    }
    // About a tenth of a second, in whole frames: the division 1000 / frameRate drops its
    // remainder, so 25 gives 2.5 * 40 = 100, 30 gives 3 * 33 = 99 and 24 gives 2.4 * 41, cut to
    // 98.
    return static_cast<int>(frameRate / 10.0 * (1000 / frameRate));
}

std::wstring XevStatusPanel::RefreshTimecodeStatus()
{
    const double now = Now();
    const ControllerService* controllers = ControllerService::Existing();
    const Channel* volume = controllers != nullptr ? controllers->GetChannel(L"audio:0:volume") : nullptr;
    const AudioService* audio = AudioService::Get();
    // A missing audio service reads like a missing device, so both end in the same message below.
    const std::wstring input = audio != nullptr ? audio->GetCurrentInputDeviceName() : std::wstring(L"No Audio");
    const XevApplication* application = XevApplication::GetInstance();
    TimeCode* timeCode = application != nullptr ? application->GetTimeCode() : nullptr;
    std::wstring message;
    bool arriving = false;
    if (input == L"No Audio") {
        message = L"No audio in";
    } else if (timeCode != nullptr && now - timeCode->GetLastUpdateTime() < 0.2) {
        message = L"Timecode";
        arriving = true;
    } else {
        // A level below 0.1 means silence; a louder input without timecode, or a missing volume
        // channel, is reported as lacking timecode.
        message = volume != nullptr && volume->GetValue() < 0.1f ? L"No audio signal" : L"No timecode signal";
    }
    if (arriving) {
        // A running timer is left alone, because starting it again on each refresh would keep
        // putting off its tick. The frame rate is therefore read once, when the timecode begins.
        // timeCode is not null here, since arriving is set only after that test.
        if (!timecodeTimer_.IsRunning()) {
            timecodeTimer_.Start(TimecodeMilliseconds(timeCode->GetFramesPerSecond()), wxTIMER_CONTINUOUS);
        }
        if (warning_ != nullptr) {
            warning_->Hide();
        }
        if (timecode_ != nullptr) {
            timecode_->SetColour(wxColour(255, 255, 255));
        }
    } else {
        // With the signal gone the digit timer stops before the field is cleared, so no later tick
        // writes the old time back.
        subSeconds_ = 0;
        timecodeTimer_.Stop();
        if (warning_ != nullptr) {
            warning_->Show();
        }
        if (timecode_ != nullptr) {
            timecode_->Clear();
        }
    }
    // The tooltips are touched on a change only, not at every refresh.
    if (message != message_) {
        message_ = message;
        if (timecode_ != nullptr) {
            timecode_->SetToolTipText(message_);
        }
        if (warning_ != nullptr) {
            warning_->SetToolTipText(message_);
        }
    }
    return message_;
}

void XevStatusPanel::OnRefreshTimer(wxTimerEvent&)
{
    ScopedAutoReleasePool pool;
    // Stopping and starting again makes the full period count from the end of the work, not from
    // its beginning.
    refreshTimer_.Stop();
    RefreshTimecodeStatus();
    refreshTimer_.Start(kRefreshMilliseconds, wxTIMER_CONTINUOUS);
}

void XevStatusPanel::OnTimecodeWarningClicked(wxCommandEvent&)
{
    // A refresh would clear the timecode field while no signal arrives and take the message with
    // it, so refreshing pauses until OnMessageTimer. Another click restarts the message's time in
    // full.
    refreshTimer_.Stop();
    messageTimer_.Stop();
    if (timecode_ != nullptr) {
        timecode_->SetLabel(message_);
    }
    messageTimer_.Start(kMessageMilliseconds, wxTIMER_ONE_SHOT);
}

void XevStatusPanel::OnMessageTimer(wxTimerEvent&)
{
    ScopedAutoReleasePool pool;
    messageTimer_.Stop();
    if (timecode_ != nullptr) {
        timecode_->SetLabel(wxString());
    }
    // Run at once, so the panel does not wait a further period for its true state; the refresh
    // timer paused by the click resumes after it.
    RefreshTimecodeStatus();
    refreshTimer_.Start(kRefreshMilliseconds, wxTIMER_CONTINUOUS);
}

void XevStatusPanel::OnTimecodeTimer(wxTimerEvent&)
{
    ScopedAutoReleasePool pool;
    const XevApplication* application = XevApplication::GetInstance();
    TimeCode* timeCode = application != nullptr ? application->GetTimeCode() : nullptr;
    if (timeCode == nullptr) {
        return;
    }
    double speed = 1.0;
    const auto seconds = static_cast<int32_t>(timeCode->GetTime(speed));
    // Only whole seconds are taken from the decoder; the hundredths are counted in ticks of about
    // 100 ms. The first tick in second 12 shows 12 and 0, the next 12 and 10, and a new second
    // starts again at 0.
    if (seconds == lastTimecodeSeconds_) {
        subSeconds_ += 10;
    } else {
        subSeconds_ = 0;
        lastTimecodeSeconds_ = seconds;
    }
    // More than ten ticks can fall into one second, as the period may be 98 ms, or the timecode
    // may stand still. The count then waits at 90 for the next second.
    if (subSeconds_ > 90) {
        subSeconds_ = 90;
    }
    if (timecode_ != nullptr) {
        timecode_->SetTime(lastTimecodeSeconds_, subSeconds_);
    }
}

void XevStatusPanel::ObservePreferences()
{
    // A repeated Init finds the pointer set and does not register a second callback.
    if (preferences_ != nullptr) {
        return;
    }
    preferences_ = Preferences::Instance();
    RegisterCallback(&preferences_->GetNotifier(), &XevStatusPanel::OnPreferencesChanged);
}

void XevStatusPanel::OnPreferencesChanged(Observable*, ObservableData*)
{
    if (preferences_ != nullptr) {
        // What changed is not examined: any notification reads the output mode again, and setting
        // the same lamp state twice does no harm.
        ShowMirovaneState();
    }
}

void XevStatusPanel::ShowMirovaneState()
{
    if (mirovaneLED_ != nullptr) {
        mirovaneLED_->SetState(VideoMappingOutputs() ? XevStatusLED::kBlue : XevStatusLED::kOff);
    }
}
