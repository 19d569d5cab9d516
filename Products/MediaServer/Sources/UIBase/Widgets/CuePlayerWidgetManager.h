#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Controllers/ControlChannelAdapters.h"
#include "Model/CueListSet.h"
#include "Model/CuePlayerController.h"
#include "System/MainThreadInbox.h"
#include "System/ObservableBase.h"
#include "System/Observer.h"
#include "System/ObserverStorage.h"
#include "System/T_CallbackObserver.h"

class CueAction;
class CueCellSelector;
class XevCueControl;
class XevCuePlayerViewer;
class XevCuePropertiesPanel;
class wxGridBagSizer;
class wxPanel;
class wxWindow;

// The cue player panel of the simple mode: owns the show's cue lists, builds
// the control bar, the tile viewer and the properties panel and wires them to
// one another, carries out their edits on the set, hands every changed list
// to the cue player and rewrites the cue lists file after every edit.
//
// The eleven cue player controls of the show's control bindings (DMX, MIDI,
// keys) drive the player between BindControls and UnbindControls. Their
// adapters notify on the engine thread; each new input is handed over to the
// user-interface thread, which reacts to the inputs in the order they came.
class CuePlayerWidgetManager : public ObservableBase<ObserverSmallVector<16>>,
                               public Observer,
                               public T_CallbackObserver<CuePlayerWidgetManager> {
public:
    static constexpr int kControlCount = 11;
    // The control names, in table order.
    static const std::array<const char*, kControlCount>& ControlNames();

    CuePlayerWidgetManager(wxWindow* parent, CueCellSelector* frame);
    ~CuePlayerWidgetManager() override;

    CuePlayerWidgetManager(const CuePlayerWidgetManager&) = delete;
    CuePlayerWidgetManager& operator=(const CuePlayerWidgetManager&) = delete;

    wxGridBagSizer* GetSizer() const noexcept { return sizer_; }
    void ReloadCueLists();
    void SaveCueLists();
    void AddCueList(const CueList& list);
    void RefreshViewer();
    void RefreshCueControl();
    void Play();
    // Empties the show's cue lists to one default list and stops the player.
    void ClearShow();

    void Update(Observable* source, ObservableData* data) override;

    void BindControls();
    void UnbindControls();
    // The reactions to a control's new input: a DMX level 0..255, a MIDI or
    // key value 0..1.
    void OnDmxLevel(int control, int32_t level);
    void OnMidiValue(int control, float value);
    void OnKeyValue(int control, float value);

    CueListSet& GetCueListSet() noexcept { return set_; }
    CuePlayerController& GetController() noexcept { return controller_; }
    XevCuePlayerViewer* GetViewer() const noexcept { return viewer_; }
    XevCueControl* GetCueControl() const noexcept { return cueControl_; }
    XevCuePropertiesPanel* GetPropertiesPanel() const noexcept { return propertiesPanel_; }

private:
    void Carry(const CueAction& action);
    void NotifyAction(int32_t code);
    void NotifySet();
    void LoadActive();
    void Switch();
    Cue MakeCue(int16_t cellIndex, int16_t patchIndex);
    // Copies of the cues of those ids, with new ids, at the end of the list.
    void AppendCopies(const CueList& from, const std::vector<int32_t>& ids, CueList& to);
    // A control's new input as its adapter gave it.
    struct ControlInput {
        enum Kind : uint8_t { kDmx, kMidi, kKey };
        int control = 0;
        Kind kind = kDmx;
        float value = 0.0f;
    };
    void OnControl(Observable* source, ObservableData* data);
    void React(const ControlInput& input);
    void RunPress(int control);
    void RunControlsCommand(int32_t code);

    std::array<MidiControlChannelAdapter, kControlCount> midiAdapters_;
    std::array<KeyboardControlChannelAdapter, kControlCount> keyboardAdapters_;
    std::array<DMXControlChannelAdapter, kControlCount> dmxAdapters_;
    std::array<int32_t, kControlCount> lastDmxLevels_{};
    int32_t lastControlsCommand_ = 0;
    std::shared_ptr<MainThreadInbox<ControlInput>> controlInputs_;

    CueListSet set_;
    XevCuePropertiesPanel* propertiesPanel_ = nullptr;
    wxGridBagSizer* sizer_ = nullptr;
    wxPanel* viewerPanel_ = nullptr;
    XevCuePlayerViewer* viewer_ = nullptr;
    XevCueControl* cueControl_ = nullptr;
    CuePlayerController controller_;
    wxWindow* parent_ = nullptr;
};
