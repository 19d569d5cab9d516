#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "Controllers/ControlChannelAdapters.h"
#include "System/T_CallbackObserver.h"
#include "UI/XevEngineControl.h"
#include "UI/XevFrame.h"
#include "UIBase/Widgets/XevCuePlayerViewer.h"

class CuePlayerWidgetManager;
class XevMainSplitterWindow;
class XevPatchWindow;
class XevSimpleModeShowSettingsDialogNew;
struct PreferencesDialogResult;
class wxCloseEvent;
class wxCommandEvent;
class wxPanel;
class wxSizeEvent;

// The main frame of the simple-mode edition (Brisa, theater mode), loaded
// from the layout resource "ID_FRAME_SIMPLEMODE": the cue player and the
// patch window's strip of cells beside the master preview and the layer
// previews, the master controls and the status strip below them. Its
// heartbeat drives the project, the show's fades and the cue player; six
// show controls of the show's bindings drive master parameters.
class XevBrisaFrame final : public XevFrame, public CueCellSelector, public T_CallbackObserver<XevBrisaFrame> {
public:
    // The show controls, in binding order.
    static constexpr int kShowControlCount = 6;
    static const std::array<const char*, kShowControlCount>& ShowControlNames();
    // The commands of the previews' cell menu.
    static constexpr int kHighlightCellCommand = 471;
    static constexpr int kEditCellCommand = 472;
    // Below this client height the patch window takes its compact layout.
    static constexpr int kCompactBelowHeight = 850;

    // engine: what starts and stops the render engine; null for the
    // program's own.
    explicit XevBrisaFrame(std::unique_ptr<XevEngineControl> engine = nullptr);
    ~XevBrisaFrame() override;

    // Builds the window and its content, starts the engine and the timers.
    bool Init(int argc, wchar_t** argv);
    void ShowCuePlayer(bool show) override;
    // A click highlights the layer's cell in the patch window, a double
    // click edits it, a right click offers both and the preview options.
    void OnPreviewClicked(int layer, const wxPoint& screenPosition) override;
    void OnPreviewDoubleClicked(int layer, const wxPoint& screenPosition) override;
    void OnPreviewContextMenu(int layer, const wxPoint& screenPosition) override;
    void OnFrameSized(const wxSize& size) override;
    void OnOutputsChanged() override;
    // What the preferences dialog asked for once it closed with OK.
    void ApplyPreferences(PreferencesDialogResult& result);

    // Tells the cue player to play.
    void StartCueList();
    bool IsCueListStarted() const noexcept { return cueListStarted_; }
    // The cue lists to and from CueLists.xml of the current library root;
    // nothing before the cue player is built.
    void SaveCueLists();
    void ResetCuePlayer();
    // Brings the cell of the patch into view in the patch window, flashing.
    void SelectPatchCell(int32_t cellIndex, int32_t patchIndex) override;
    // The shown cells re-read their cells and bindings.
    void RefreshShownCells(int flags);

    // The cells on the layers of the previews.
    void HighlightCell(int layer);
    void EditCell(int layer);
    void ShowCellMenu(int layer, const wxPoint& screenPosition);
    int GetContextMenuCell() const noexcept { return contextMenuCell_; }

    // The six show controls follow their DMX, MIDI and key bindings of the
    // show from Bind to Unbind; binding again registers nothing twice.
    void BindShowControls();
    void UnbindShowControls();
    // What a show control's input does with its value (0..1; a negative
    // value does nothing); any thread.
    void ApplyShowControl(int control, float value);

    // The show settings dialog, modal over the parent; its result (wxID_OK
    // or wxID_CANCEL). For a cell it opens on the visual-preset page; patch
    // and cell count from 1.
    int ShowSettingsDialog(wxWindow* parent);
    int ShowSettingsDialogForCell(wxWindow* parent, int32_t patch, int32_t cell);
    // The show settings with every controller binding of the patch window,
    // its cells and the frame released while the dialog is open, then bound
    // again from the show's bindings; for a cell when patch and cell (from
    // 1) are given, else (0, 0) the whole show.
    void ShowSettingsUnbound(int32_t patch, int32_t cell);

    // Null before Init.
    XevPatchWindow* GetPatchWindow() const noexcept { return patchWindow_; }
    CuePlayerWidgetManager* GetCuePlayerWidgetManager() const noexcept { return cuePlayer_.get(); }
    wxPanel* GetLeftPanel() const noexcept { return leftPanel_; }
    wxWindow* GetContextWindow() const noexcept { return contextWindow_; }
    XevMainSplitterWindow* GetSplitter() const noexcept { return splitter_; }
    bool IsCompactLayout() const noexcept { return compact_; }
    // The cue list the preferences start, by name; empty when none.
    const std::wstring& GetAutoStartCueListName() const noexcept { return autoStartCueListName_; }

    struct ShowControlAdapters {
        DMXControlChannelAdapter dmx;
        MidiControlChannelAdapter midi;
        KeyboardControlChannelAdapter keyboard;
    };
    const ShowControlAdapters& GetShowControlAdapters(int control) const
    {
        return showControls_.at(static_cast<size_t>(control));
    }

protected:
    void OnHeartbeat() override;
    // The engine's notice, on its notifying thread: the next heartbeat
    // restarts it.
    void Update(Observable* source, ObservableData* data) override;

private:
    void InitSkin();
    void BuildPatchWindow();
    void BuildCuePlayer();
    void InitRenderZoneSelector();
    void WireMasterControls();
    void ServeEngine();
    void StartEngineNotingLink();
    void UpdateAutoStartCueListName();
    void ValidateAutoStartCueList();
    void OnShowControl(Observable* source, ObservableData* data);
    void OnToggleFullscreen(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnCellMenu(wxCommandEvent& event);
    void OnClearPatch(wxCommandEvent& event);
    void OnClearShow(wxCommandEvent& event);
    void OnShowSettings(wxCommandEvent& event);
    // "Release Patch" and "Release All" of the menu fade out at once.
    void OnReleaseCommand(wxCommandEvent& event);
    int RunShowSettings(wxWindow* parent, XevSimpleModeShowSettingsDialogNew* dialog);
    void OnMasterPreviewPanelSize(wxSizeEvent& event);
    void OnMasterPreviewSize(wxSizeEvent& event);
    // Refused, changing nothing, while the engine owns a full-screen output.
    void OnClose(wxCloseEvent& event);
    void ObserveNotifiers();
    void StopObservingNotifiers();
    void OnPreferencesChanged(Observable* source, ObservableData* data);
    void OnRenderLayersChanged(Observable* source, ObservableData* data);
    void OnIntegrationChanged(Observable* source, ObservableData* data);

    std::unique_ptr<XevEngineControl> engine_;
    std::array<ShowControlAdapters, kShowControlCount> showControls_;
    // Raised on the engine's notifying thread too.
    std::atomic<bool> engineRestart_{false};
    // The video-mapping link's state at the frame's last engine start.
    int32_t startLinkState_ = 0;
    bool cueListStarted_ = false;
    bool compact_ = false;
    int contextMenuCell_ = -1;
    std::wstring autoStartCueListName_;
    // Windows of the frame's layout: the toolkit owns them.
    wxWindow* contextWindow_ = nullptr;
    wxPanel* leftPanel_ = nullptr;
    XevPatchWindow* patchWindow_ = nullptr;
    XevMainSplitterWindow* splitter_ = nullptr;
    wxWindow* masterPreviewPanel_ = nullptr;
    // Before the windows it wires, since it unwires them when it goes.
    std::unique_ptr<CuePlayerWidgetManager> cuePlayer_;
};
