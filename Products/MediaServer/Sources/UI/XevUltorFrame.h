#pragma once

#include <atomic>

#include "Model/FourCharCode.h"
#include "System/T_CallbackObserver.h"
#include "UI/XevFrame.h"

class Layer;
class wxCloseEvent;

// The main frame of the layer edition (Ultor, fixture mode). Its parameter,
// master-control and status panels join it with the main frames; so far it
// has the master preview and the layer previews.
class XevUltorFrame final : public XevFrame, public T_CallbackObserver<XevUltorFrame> {
public:
    XevUltorFrame();
    ~XevUltorFrame() override;

    // Builds the window and its content, starts the engine and the timers.
    bool Init(int argc, wchar_t** argv);
    void ShowCuePlayer(bool) override {}
    void OnPreviewClicked(int, const wxPoint&) override {}
    void OnPreviewDoubleClicked(int, const wxPoint&) override {}
    void OnPreviewContextMenu(int, const wxPoint&) override {}
    int GetSelectedPreviewIndex() override;
    void OnOutputsChanged() override {}

    // The fixture wiring: every layer and master parameter follows the
    // control-room stub of its control name ("MS_<name>_<layer>",
    // "MF_<name>"), which fixtures, DMX and the show-control server drive.
    // Stubs are made when missing. User-interface thread.
    static void WireLayerFixture(int layerIndex, Layer* layer);
    // The 19 master rows; WireMasterFixture adds the frame's callbacks.
    static void BindMasterControls();
    void WireMasterFixture();
    // Writes the default value of every control (layers first, then master)
    // through its stub; layers that were not wired are skipped.
    static void ResetFixtureDefaults();
    static void BindLayerControl(int layerIndex, Layer* layer, FourCharCode code, const wchar_t* name);
    static void BindMasterControl(const wchar_t* name, FourCharCode code);
    static void SetLayerControlDefault(const wchar_t* name, float value);
    static void SetMasterControlDefault(const wchar_t* name, float value);

protected:
    void OnHeartbeat() override;
    // The engine's notice: the next heartbeat restarts it.
    void Update(Observable* source, ObservableData* data) override;

private:
    void OnClose(wxCloseEvent& event);
    // LSEL changed, on whatever thread drove it: the heartbeat follows.
    void OnLayerSelectChanged(Observable* source, ObservableData* data);

    bool engineRestart_ = false;
    std::atomic<bool> selectedLayerChanged_{false};
};
