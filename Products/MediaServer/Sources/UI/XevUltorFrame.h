#pragma once

#include "UI/XevFrame.h"

class wxCloseEvent;

// The main frame of the layer edition (Ultor, fixture mode). Its parameter,
// master-control, status and preview panels join it with the main frames;
// until then it has no panels.
class XevUltorFrame final : public XevFrame {
public:
    XevUltorFrame();
    ~XevUltorFrame() override;

    // Builds the window and its content, starts the engine and the timers.
    bool Init(int argc, wchar_t** argv);
    void ShowCuePlayer(bool) override {}
    XevMasterControlPanel* GetMasterControlPanel() override { return nullptr; }
    XevStatusPanel* GetStatusPanel() override { return nullptr; }
    void OnPreviewClicked(int, const wxPoint&) override {}
    void OnPreviewDoubleClicked(int, const wxPoint&) override {}
    void OnPreviewContextMenu(int, const wxPoint&) override {}
    void OnOutputsChanged() override {}

protected:
    void OnHeartbeat() override;
    // The engine's notice: the next heartbeat restarts it.
    void Update(Observable* source, ObservableData* data) override;

private:
    void OnClose(wxCloseEvent& event);

    bool engineRestart_ = false;
};
