#pragma once

#include <cstdint>
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

#include "System/T_CallbackObserver.h"

class Channel;
class Preferences;
class XevStatusLED;
class XevStatusText;
class XevTCToggleButton;
class XevTimeCodeText;
class wxStaticText;

// The status strip of both main frames: the frame-rate meter, the lamps of
// DMX input, MIDI (Brisa) or show-control clients (Ultor), the two LED
// outputs and video mapping, the LED merger's mode, and the incoming
// timecode with a warning button while none arrives. The frame's heartbeat
// calls Update; the panel's own timers follow the timecode.
class XevStatusPanel : public wxPanel, public T_CallbackObserver<XevStatusPanel> {
public:
    static constexpr int kRefreshTimerId = 2;
    static constexpr int kMessageTimerId = 3;
    static constexpr int kTimecodeTimerId = 4;
    static constexpr int kRefreshMilliseconds = 200;
    static constexpr int kMessageMilliseconds = 2000;
    // How long the DMX lamp stays lit after the last change, in seconds.
    static constexpr double kDmxHoldSeconds = 0.1;

    XevStatusPanel();
    ~XevStatusPanel() override;

    // Binds the controls of the layout and starts the refresh timer.
    bool Init();
    // Once per heartbeat tick.
    void Update() override;

    // The bracketed symbol of a merger mode 0..9; a space (and an error
    // line) for any other.
    static wchar_t MergerModeSymbol(int mode);
    // The timecode timer's period for a decoder frame rate.
    static int TimecodeMilliseconds(int frameRate) noexcept;

    const std::wstring& GetMessage() const noexcept { return message_; }
    XevStatusLED* GetDmxLED() const noexcept { return dmxLED_; }
    XevStatusLED* GetMidiLED() const noexcept { return midiLED_; }
    XevStatusLED* GetShowControlLED() const noexcept { return showControlLED_; }
    XevStatusLED* GetStrandelLED() const noexcept { return strandelLED_; }
    XevStatusLED* GetQuorlNetLED() const noexcept { return quorlNetLED_; }
    XevStatusLED* GetMirovaneLED() const noexcept { return mirovaneLED_; }
    wxStaticText* GetMergerLabel() const noexcept { return mergerLabel_; }
    XevStatusText* GetRateMeter() const noexcept { return rateMeter_; }
    XevTimeCodeText* GetTimecodeField() const noexcept { return timecode_; }
    XevTCToggleButton* GetTimecodeWarning() const noexcept { return warning_; }
    const wxTimer& GetTimecodeTimer() const noexcept { return timecodeTimer_; }

private:
    void ObservePreferences();
    void OnPreferencesChanged(Observable* source, ObservableData* data);
    void OnTimecodeWarningClicked(wxCommandEvent& event);
    void OnMessageTimer(wxTimerEvent& event);
    void OnRefreshTimer(wxTimerEvent& event);
    void OnTimecodeTimer(wxTimerEvent& event);
    std::wstring RefreshTimecodeStatus();
    void UpdateStrandel();
    void UpdateStrandelMergerLabel();
    void UpdateDmx();
    // The lamp of the other edition's peers goes with its label.
    void HideLamp(const char* lamp, const char* label);
    void ShowMirovaneState();

    wxTimer refreshTimer_;
    wxTimer messageTimer_;
    wxTimer timecodeTimer_;
    // Children of the panel, made from the layout.
    XevStatusLED* dmxLED_ = nullptr;
    XevStatusLED* midiLED_ = nullptr;
    XevStatusLED* showControlLED_ = nullptr;
    XevStatusLED* strandelLED_ = nullptr;
    wxStaticText* mergerLabel_ = nullptr;
    XevStatusLED* quorlNetLED_ = nullptr;
    XevStatusLED* mirovaneLED_ = nullptr;
    XevStatusText* rateMeter_ = nullptr;
    XevTimeCodeText* timecode_ = nullptr;
    XevTCToggleButton* warning_ = nullptr;
    std::wstring message_;
    int32_t subSeconds_ = 0;
    int32_t lastTimecodeSeconds_ = 0;
    double lastDmxActivity_ = 0.0;
    double lastDmxLog_ = 0.0;
    bool dmxActivitySeen_ = false;
    bool mergerActive_ = false;
    int32_t mergerMode_ = 0;
    // Not owned: a channel of the control inputs.
    Channel* midiActivity_ = nullptr;
    Preferences* preferences_ = nullptr;
    // The LED output's status the lamp last showed; none while the output is
    // off, so each start of the output shows its first status, whatever the
    // one before it was.
    static constexpr int32_t kNoStrandelStatus = -1;
    int32_t lastStrandelStatus_ = kNoStrandelStatus;

    wxDECLARE_DYNAMIC_CLASS(XevStatusPanel);
    wxDECLARE_EVENT_TABLE();
};
