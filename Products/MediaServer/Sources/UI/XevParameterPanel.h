#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "System/Observer.h"
#include "System/T_CallbackObserver.h"

class Layer;
class XevAbstractToggleButton;
class XevGradientToggleButton;
class XevMaskingControl;
class XevOutputText;
class XevPlaybackControl;
class XevPositionControl;
class XevRotaryButton;
class XevSlider;
class XevSpinButton;
class XevStaticBitmap;
class XevTextToggleButton;
class ZelCroppingControl;
class wxCommandEvent;
class wxScrollEvent;
class wxSpinEvent;
class wxStaticText;

// The layer edition's panel of one layer's parameters: visual, fixture
// effect, colour, cropping, shape, blend mode, position, mask, playback,
// text, output and transparency. Every control writes the selected layer's
// parameters; every change of the layer, whatever its source, comes back as
// the layer's notice on the next heartbeat and is shown by one update pass.
// The panel selects layers, it never makes one. User-interface thread only.
class XevParameterPanel : public wxPanel, public T_CallbackObserver<XevParameterPanel>, public Observer {
public:
    XevParameterPanel();
    ~XevParameterPanel() override;

    // Finds and prepares the layout's controls. True.
    bool BindControls();
    // Follows the layer (never null); the same layer again does nothing.
    void SetLayer(Layer* layer);
    Layer* GetLayer() const noexcept { return layer_; }
    // Each heartbeat tick: a playing movie's position, the transparency.
    void UpdatePlaybackPosition();
    void UpdateTransparency();
    // The visual chosen in the library dialog: folder and slot as steps.
    void LoadVisual(int folder, int slot);
    // Before the project goes: no more notices from the layer or the outputs.
    void Shutdown();

    // Writes every control from the selected layer.
    void UpdateControls();
    // How many update passes ran (for the heartbeat's measurements).
    int64_t GetUpdateCount() const noexcept { return updateCount_; }

    // The group selectors: write the mode when the layer has another one,
    // then light the group's button of that mode.
    void SelectShape(int32_t mode);
    void SelectCopyMode(int32_t mode);
    void SelectMaskType(int32_t mode);
    void SelectLoopMode(int32_t mode);

    bool IsPlayOnceAndBlack() const noexcept { return playOnceAndBlack_; }

protected:
    void Update(Observable* source, ObservableData* data) override;

private:
    struct KnobRow {
        const char* name;
        const wchar_t* toolTip;
        const char* code;
    };
    static const KnobRow kKnobs[];

    void RefreshVisual();
    void RefreshEffect();
    void RefreshOutput();
    void OnRenderLayersChanged(Observable* source, ObservableData* data);
    // Writes the parameter of the code on the selected layer.
    void Write(const char* code, float value);
    float Read(const char* code) const;

    void OnVisualFile(wxCommandEvent& event);
    void OnVisualLibrary(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnEffect(wxCommandEvent& event);
    void OnEffectLibrary(wxCommandEvent& event);
    void OnKnob(wxScrollEvent& event);
    void OnCropping(wxScrollEvent& event);
    void OnShape(wxCommandEvent& event);
    void OnCopyMode(wxCommandEvent& event);
    void OnPlayback(wxScrollEvent& event);
    void OnPosition(wxScrollEvent& event);
    void OnRotationMode(wxCommandEvent& event);
    void OnMaskType(wxCommandEvent& event);
    void OnMask(wxScrollEvent& event);
    void OnLoopMode(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnOutputEdition(wxCommandEvent& event);
    void OnOutputSpin(wxSpinEvent& event);
    void OnOutputText(wxCommandEvent& event);
    void OnTransparency(wxScrollEvent& event);

    Layer* layer_ = nullptr;

    // Children of the panel: the toolkit owns them.
    XevSpinButton* visualFile_ = nullptr;
    XevSpinButton* visualLibrary_ = nullptr;
    XevStaticBitmap* visualIcon_ = nullptr;
    XevSpinButton* effect_ = nullptr;
    XevSpinButton* effectLibrary_ = nullptr;
    std::array<XevRotaryButton*, 4> fxKnobs_{};
    wxStaticText* effectName_ = nullptr;
    XevStaticBitmap* effectIcon_ = nullptr;
    std::array<wxStaticText*, 4> fxTexts_{};
    // In the order of kKnobs.
    std::array<XevRotaryButton*, 17> knobs_{};
    std::array<XevGradientToggleButton*, 3> shapes_{};
    std::array<XevGradientToggleButton*, 6> copyModes_{};
    XevSlider* positionZ_ = nullptr;
    std::array<XevGradientToggleButton*, 3> rotationModes_{};
    std::array<XevGradientToggleButton*, 5> maskTypes_{};
    XevMaskingControl* mask_ = nullptr;
    XevPositionControl* position_ = nullptr;
    XevPlaybackControl* playback_ = nullptr;
    // LFWD, LBWD, OFWD, OBWD, SFRAME, EFRAME, PONG, OFWD_FREEZE, TIMECODE, OBWD_FREEZE.
    std::array<XevGradientToggleButton*, 10> loopModes_{};
    XevGradientToggleButton* pause_ = nullptr;
    XevSpinButton* text_ = nullptr;
    XevTextToggleButton* outputEdition_ = nullptr;
    XevSpinButton* outputSpin_ = nullptr;
    XevOutputText* outputDisplay_ = nullptr;
    ZelCroppingControl* cropping_ = nullptr;
    XevSlider* transparency_ = nullptr;

    std::shared_ptr<wxBitmap> emptySlotPicture_;
    std::shared_ptr<wxBitmap> noVisualPicture_;
    std::shared_ptr<wxBitmap> noEffectPicture_;
    std::shared_ptr<wxBitmap> visualThumbnail_;
    bool playOnceAndBlack_ = false;
    int32_t visualWidth_ = 0;
    int32_t visualHeight_ = 0;
    bool renderLayersObserved_ = false;
    int64_t updateCount_ = 0;

    wxDECLARE_DYNAMIC_CLASS(XevParameterPanel);
};
