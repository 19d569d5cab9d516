#pragma once

#include "UI/XevFrame.h"

class wxCloseEvent;

// The main frame of the simple-mode edition (Brisa, theater mode). Its
// cells, patch window and cue player join it with the main frames; until
// then it has no panels.
class XevBrisaFrame final : public XevFrame {
public:
    XevBrisaFrame();
    ~XevBrisaFrame() override;

    // Builds the window and its content, starts the engine and the timers.
    bool Init(int argc, wchar_t** argv);
    void ShowCuePlayer(bool show) override;
    void OnPreviewClicked(int, const wxPoint&) override {}
    void OnPreviewDoubleClicked(int, const wxPoint&) override {}
    void OnPreviewContextMenu(int, const wxPoint&) override {}
    void OnOutputsChanged() override {}
    // Tells the cue player to play.
    void StartCueList() noexcept { cueListStarted_ = true; }
    bool IsCueListStarted() const noexcept { return cueListStarted_; }

protected:
    void OnHeartbeat() override;
    // The engine's notice: the next heartbeat restarts it.
    void Update(Observable* source, ObservableData* data) override;

private:
    void OnClose(wxCloseEvent& event);

    bool engineRestart_ = false;
    bool cueListStarted_ = false;
};
