#pragma once

#include <atomic>
#include <memory>

#include "Model/FourCharCode.h"
#include "System/T_CallbackObserver.h"
#include "UI/XevEngineControl.h"
#include "UI/XevFrame.h"

class Layer;
struct PreferencesDialogResult;
class XevMainSplitterWindow;
class XevParameterPanel;
class wxCloseEvent;
class wxIdleEvent;
class wxMouseEvent;
class wxSizeEvent;

// The main frame of the layer edition (Ultor, fixture mode), loaded from the
// layout resource "ID_FRAME": the selected layer's parameter panel beside
// the master preview and the layer previews, the master controls and the
// status strip below them.
class XevUltorFrame final : public XevFrame, public T_CallbackObserver<XevUltorFrame> {
public:
    // engine: what starts and stops the render engine; null for the
    // program's own.
    explicit XevUltorFrame(std::unique_ptr<XevEngineControl> engine = nullptr);
    ~XevUltorFrame() override;

    // Builds the window and its content, starts the engine and the timers.
    bool Init(int argc, wchar_t** argv);
    void ShowCuePlayer(bool) override {}
    // A click selects the layer; a double click also chooses its visual.
    void OnPreviewClicked(int layer, const wxPoint& screenPosition) override;
    void OnPreviewDoubleClicked(int layer, const wxPoint& screenPosition) override;
    void OnPreviewContextMenu(int layer, const wxPoint& screenPosition) override;
    int GetSelectedPreviewIndex() override;
    void OnOutputsChanged() override {}
    // Stops the heartbeat and the engine, resets the fixture defaults when
    // asked, applies the control preferences unless they are kept, starts
    // both again.
    void RestartEngine(bool resetParameters, bool keepControlSettings) override;
    // What the preferences dialog asked for once it closed with OK.
    void ApplyPreferences(PreferencesDialogResult& result);

    // Null until Init loaded the window.
    XevParameterPanel* GetParameterPanel() const noexcept { return parameterPanel_; }
    XevMainSplitterWindow* GetSplitter() const noexcept { return splitter_; }
    wxWindow* GetContextWindow() const noexcept { return contextWindow_; }

    // The fixture wiring: every layer and master parameter follows the
    // control-room stub of its control name ("MS_<name>_<layer>",
    // "MF_<name>"), which fixtures, DMX and the show-control server drive.
    // Stubs are made when missing. User-interface thread.
    static void WireLayerFixture(int layerIndex, Layer* layer);
    // The 19 master rows; WireMasterFixture adds the frame's callbacks.
    // keepValues: each stub takes its parameter's value first (the
    // simple-mode edition resets no defaults).
    static void BindMasterControls(bool keepValues = false);
    void WireMasterFixture();
    // Writes the default value of every control (layers first, then master)
    // through its stub; layers that were not wired are skipped.
    static void ResetFixtureDefaults();
    static void BindLayerControl(int layerIndex, Layer* layer, FourCharCode code, const wchar_t* name);
    static void BindMasterControl(const wchar_t* name, FourCharCode code, bool keepValue = false);
    static void SetLayerControlDefault(const wchar_t* name, float value);
    static void SetMasterControlDefault(const wchar_t* name, float value);
    // Lets go of the stubs the master variables follow.
    static void ReleaseMasterVariables();

protected:
    void OnHeartbeat() override;
    // The engine's notice: the next heartbeat restarts it.
    void Update(Observable* source, ObservableData* data) override;

private:
    void InitSkin();
    void OnToggleFullscreen(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    // The observations of the preferences, the render layers and the
    // video-mapping link, each made at most once.
    void ObservePreferences();
    void ObserveRenderLayers();
    void ObserveIntegration();
    void StopObservingPreferences();
    void StopObservingRenderLayers();
    void StopObservingIntegration();
    void OnPreferencesChanged(Observable* source, ObservableData* data);
    void OnRenderLayersChanged(Observable* source, ObservableData* data);
    // A link that changed since the engine started restarts it, full screen
    // when the mapping file takes over and enables a full-screen display.
    void OnIntegrationChanged(Observable* source, ObservableData* data);
    // The heartbeat's engine step: a pending full-screen request once the
    // engine runs, else an asked-for restart, else the normal work.
    void ServeEngine();
    // Every start the frame makes notes the video-mapping link's state.
    void StartEngineNotingLink();
    // The library dialog chooses the visual of the panel's layer.
    void ChooseVisual();
    void OnVisualIconClicked(wxMouseEvent& event);
    void OnEffectIconClicked(wxMouseEvent& event);
    void OnMasterPreviewPanelSize(wxSizeEvent& event);
    void OnMasterPreviewSize(wxSizeEvent& event);
    // Refused, changing nothing, while the engine owns a full-screen output.
    void OnClose(wxCloseEvent& event);
    // LSEL changed, on whatever thread drove it: the heartbeat follows.
    void OnLayerSelectChanged(Observable* source, ObservableData* data);

    std::unique_ptr<XevEngineControl> engine_;
    // Raised on the engine's notifying thread too.
    std::atomic<bool> engineRestart_{false};
    // The video-mapping link's state at the frame's last engine start.
    int32_t startLinkState_ = 0;
    std::atomic<bool> selectedLayerChanged_{false};
    // Windows of the frame's layout: the toolkit owns them.
    wxWindow* contextWindow_ = nullptr;
    XevParameterPanel* parameterPanel_ = nullptr;
    XevMainSplitterWindow* splitter_ = nullptr;
    wxWindow* masterPreviewPanel_ = nullptr;
};
