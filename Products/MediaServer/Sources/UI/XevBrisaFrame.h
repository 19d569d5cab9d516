#pragma once

#include <memory>

#include "UI/XevFrame.h"
#include "UIBase/Widgets/XevCuePlayerViewer.h"

class CuePlayerWidgetManager;
class wxCloseEvent;
class wxCommandEvent;
class wxPanel;
class XevPatchWindow;
class XevSimpleModeShowSettingsDialogNew;

// The main frame of the simple-mode edition (Brisa, theater mode): the cue
// player panel in its left panel beside the previews. Its cells and patch
// window join it with the simple-mode user interface.
class XevBrisaFrame final : public XevFrame, public CueCellSelector {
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
    void StartCueList();
    bool IsCueListStarted() const noexcept { return cueListStarted_; }
    // The cue lists to and from CueLists.xml of the current library root;
    // nothing before the cue player is built.
    void SaveCueLists();
    void ResetCuePlayer();
    // Brings the cell of the patch into view in the patch window.
    void SelectPatchCell(int32_t cellIndex, int32_t patchIndex) override;
    // The shown cells re-read their cells and bindings.
    void RefreshShownCells(int flags);
    // Null before Init.
    XevPatchWindow* GetPatchWindow() const noexcept { return patchWindow_; }
    // Null before Init.
    CuePlayerWidgetManager* GetCuePlayerWidgetManager() const noexcept { return cuePlayer_.get(); }
    wxPanel* GetLeftPanel() const noexcept { return leftPanel_; }
    // The show settings dialog, modal over the parent; its result (wxID_OK
    // or wxID_CANCEL). For a cell it opens on the visual-preset page; patch
    // and cell count from 1.
    int ShowSettingsDialog(wxWindow* parent);
    int ShowSettingsDialogForCell(wxWindow* parent, int32_t patch, int32_t cell);

protected:
    void OnHeartbeat() override;
    // The engine's notice: the next heartbeat restarts it.
    void Update(Observable* source, ObservableData* data) override;

private:
    void OnClose(wxCloseEvent& event);
    void OnClearShow(wxCommandEvent& event);
    void OnShowSettings(wxCommandEvent& event);
    int RunShowSettings(wxWindow* parent, XevSimpleModeShowSettingsDialogNew* dialog);
    void BuildCuePlayer();
    void BuildPatchWindow();

    bool engineRestart_ = false;
    bool cueListStarted_ = false;
    // A child window of the frame's content: the toolkit owns it.
    wxPanel* leftPanel_ = nullptr;
    // A child window of the frame's content: the toolkit owns it.
    XevPatchWindow* patchWindow_ = nullptr;
    // Before the windows it wires, since it unwires them when it goes.
    std::unique_ptr<CuePlayerWidgetManager> cuePlayer_;
};
