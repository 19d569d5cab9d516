#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include "Model/FourCharCode.h"
#include "System/Observer.h"
#include "System/T_CallbackObserver.h"

class MasterControl;
class Preferences;
class XevGradientToggleButton;
class XevRotaryButton;
class XevSpinButton;
class XevVUMeter;
class wxSpinEvent;
class wxStaticText;

// The master controls of both main frames: contrast, brightness, mask,
// keystone corners, soft edge, blackout and master volume, with the audio
// level meters. Each control is a view of one master parameter: moving it
// sets the parameter, and every change of the master control (from any
// source) shows on the controls at the next heartbeat. With the outputs in
// video mapping only the volume knob and the meters of that layout show.
class XevMasterControlPanel : public wxPanel, public Observer, public T_CallbackObserver<XevMasterControlPanel> {
public:
    static constexpr int kMeterTimerId = 1;
    static constexpr int kMeterMilliseconds = 50;
    static constexpr int kKnobCount = 12;

    XevMasterControlPanel();
    ~XevMasterControlPanel() override;

    bool Init();
    void Shutdown();
    // Sets every control from the master control.
    void UpdateControls(Observable* source, ObservableData* data);
    void ApplyDisplayOutputMode();

    XevRotaryButton* GetKnob(int row) const noexcept { return knobs_[row]; }
    XevSpinButton* GetMaskSpin() const noexcept { return mask_; }
    XevGradientToggleButton* GetSoftEdgeSetupButton() const noexcept { return softEdgeSetup_; }
    XevGradientToggleButton* GetBlackoutButton() const noexcept { return blackout_; }
    XevRotaryButton* GetVolumeKnob(bool videoMapping) const noexcept { return videoMapping ? volumeQox_ : volume_; }
    XevVUMeter* GetInputMeter(bool videoMapping) const noexcept { return videoMapping ? audioInQox_ : audioIn_; }
    XevVUMeter* GetOutputMeter(bool videoMapping) const noexcept { return videoMapping ? audioOutQox_ : audioOut_; }
    wxPanel* GetNormalLayout() const noexcept { return normal_; }

    // The knobs' object names and master codes, in the order of GetKnob.
    struct KnobRow {
        const char* name;
        const wchar_t* toolTip;
        char code[5];
    };
    static const KnobRow kKnobs[kKnobCount];

protected:
    void Update(Observable* source, ObservableData* data) override { UpdateControls(source, data); }

private:
    void ObservePreferences();
    void OnPreferencesChanged(Observable* source, ObservableData* data);
    void OnKnob(wxScrollEvent& event);
    void OnMask(wxCommandEvent& event);
    void OnMaskSpin(wxSpinEvent& event);
    void OnSoftEdgeSetup(wxCommandEvent& event);
    void OnMasterBlackout(wxCommandEvent& event);
    void OnMasterVolume(wxScrollEvent& event);
    void OnMeterTimer(wxTimerEvent& event);
    void SetCode(FourCharCode code, float value);
    float Code(FourCharCode code) const;

    MasterControl* master_ = nullptr;
    // Children of the layout: the toolkit owns them.
    XevRotaryButton* knobs_[kKnobCount] = {};
    XevSpinButton* mask_ = nullptr;
    wxStaticText* maskLabel_ = nullptr;
    wxStaticText* softEdgeWidthLabel_ = nullptr;
    wxStaticText* softEdgeCurveLabel_ = nullptr;
    XevGradientToggleButton* softEdgeSetup_ = nullptr;
    XevGradientToggleButton* blackout_ = nullptr;
    XevVUMeter* audioIn_ = nullptr;
    XevVUMeter* audioOut_ = nullptr;
    XevRotaryButton* volume_ = nullptr;
    XevVUMeter* audioInQox_ = nullptr;
    XevVUMeter* audioOutQox_ = nullptr;
    wxStaticText* audioInLabelQox_ = nullptr;
    wxStaticText* audioOutLabelQox_ = nullptr;
    XevRotaryButton* volumeQox_ = nullptr;
    wxStaticText* volumeLabelQox_ = nullptr;
    wxPanel* normal_ = nullptr;
    Preferences* preferences_ = nullptr;
    double lastMeterTime_ = -1.0;
    wxTimer meterTimer_;

    wxDECLARE_DYNAMIC_CLASS(XevMasterControlPanel);
    wxDECLARE_EVENT_TABLE();
};
