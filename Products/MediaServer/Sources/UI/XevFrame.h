#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "System/Observer.h"

class EngineAdapter;
class XevEngineControl;
class XevChoice;
class XevDeckPreview;
class XevFastLayerPreviewsPanel;
class XevMasterControlPanel;
class XevStatusPanel;
class XevTextDialog;
class XevTimeCodeDialog;
class wxCloseEvent;
class wxCommandEvent;
class wxMenu;
class wxMouseEvent;
class wxSizeEvent;

// The part the two edition frames share: the menu commands that are the same
// in both editions, the frame timers, the fullscreen item, the render-zone
// selector over the master preview, the layer-preview options menu and the
// main-thread work event. The edition frame loads its window from the layout
// resources and wires its controls; the base finds its menu items by their
// object names and two menus by their titles, "Edit" and "Display".
class XevFrame : public wxFrame, public Observer {
public:
    static constexpr int kHeartbeatTimerId = 1;
    static constexpr int kServerControlTimerId = 3;
    static constexpr int kDiscoveryTimerId = 4;
    static constexpr int kHeartbeatMilliseconds = 30;
    static constexpr int kServerControlMilliseconds = 5000;
    static constexpr int kDiscoveryMilliseconds = 500;
    // The command of the accelerator Alt+Ctrl+Home.
    static constexpr int kToggleTracingCommand = 5125;
    // The commands of the layer-preview options menu.
    static constexpr int kFirstTextOpacityCommand = 473;
    static constexpr int kTextBoldCommand = 478;
    static constexpr int kTextOutlineCommand = 479;
    static constexpr int kFirstPreviewStyleCommand = 480;
    static constexpr int kPlayCursorCommand = 483;
    static constexpr int kShowPlaybackTimingCommand = 484;
    static constexpr int kOverlayPlaybackTimingCommand = 485;
    static constexpr int kFirstArrangementCommand = 486;
    static constexpr int kLastPreviewOptionsCommand = 499;
    static constexpr int kArrangementCount = 13;
    // The settings key of the web page the "Web Site..." item opens.
    static constexpr const wchar_t* kMakerWebPageKey = L"WEBSITEURL";

    // The window itself is made by the edition (from its layout resource).
    explicit XevFrame(const wxSize& initialClientSize);
    // Destroys the text dialog; saves the preferences unless a relaunch was
    // asked for.
    ~XevFrame() override;

    // The edition's operations that other parts of the program call.
    // The master controls; null until the frame window was made.
    virtual XevMasterControlPanel* GetMasterControlPanel() { return masterPanel_; }
    // The status strip; null until the frame window was made.
    virtual XevStatusPanel* GetStatusPanel() { return statusPanel_; }
    virtual void ShowCuePlayer(bool show) = 0;
    // The size at which the frame is first shown, also its minimum client size.
    virtual wxSize GetInitialClientSize() { return initialClientSize_; }
    virtual void RestartEngine(bool resetParameters, bool keepControlSettings);
    virtual void OnPreviewClicked(int layer, const wxPoint& screenPosition) = 0;
    virtual void OnPreviewDoubleClicked(int layer, const wxPoint& screenPosition) = 0;
    virtual void OnPreviewContextMenu(int layer, const wxPoint& screenPosition) = 0;
    virtual int GetSelectedPreviewIndex() { return 0; }
    virtual void OnFrameSized(const wxSize& size);
    virtual void OnOutputsChanged() = 0;

    // The heartbeat (30 ms), the server-control poll (5000 ms) and the
    // discovery broadcast (500 ms), all continuous; a project of 12 layers
    // loses the "ID_MENU_MIROVANE" item of the "Edit" menu; the accelerator
    // table gets Alt+Ctrl+Home. True.
    bool StartTimers();
    // Nothing while the engine is fullscreen and the application is not
    // closing the frame itself; otherwise stops every frame timer.
    void StopTimers();

    // Any thread: queues the frame's main-thread work event, which runs
    // XevApplication::ProcessMainThreadWork on the user-interface thread.
    void PostMainThreadWork();

    void OnToggleCuePlayer(wxCommandEvent& event);
    void OnOpenLibrary(wxCommandEvent& event);

    // The first item of the "Display" menu follows the engine's fullscreen
    // flag and the video-mapping link; then the render-zone selector.
    void UpdateFullscreenMenuItem();
    // The selector shows the render-layer manager's zones; without force
    // only when the zone set's version changed since it was last shown.
    void UpdateRenderZoneSelector(bool force);
    // The pop-up menu of the render zones (bound by the edition frame to the
    // selector's mouse buttons).
    void OnRenderZoneSelectorClick(wxMouseEvent& event);
    void SelectRenderZone(int index);
    // Moves a frame at the top edge of the screen 30 pixels down while the
    // engine owns an exclusive fullscreen output.
    void MoveOffTopEdge();
    // Fills the menu with the layer-preview options and pops it up at the
    // position (client coordinates).
    void ShowPreviewOptionsMenu(wxMenu* menu, const wxPoint& clientPosition);

    // Callbacks on the master-control variables LMMM and LMMI; they may run
    // on a controller thread: the LED output hears at once, the preference
    // is written on the user-interface thread.
    void OnStrandelModeChanged(Observable* source, ObservableData* data);
    void OnStrandelIntensityChanged(Observable* source, ObservableData* data);

    // Set by the application when it closes the frame itself.
    void SetClosingRequested() noexcept { closingRequested_ = true; }
    bool IsClosingRequested() const noexcept { return closingRequested_; }
    bool IsRelaunchRequested() const noexcept { return relaunchRequested_; }
    bool IsCuePlayerShown() const noexcept { return cuePlayerShown_; }

    XevChoice* GetRenderZoneSelector() const noexcept { return renderZoneSelector_; }
    const wxArrayString& GetRenderZoneNames() const noexcept { return renderZoneNames_; }
    const std::map<int32_t, int32_t>& GetRenderZoneIndexMap() const noexcept { return renderZoneIds_; }
    int32_t GetSelectedRenderZoneIndex() const noexcept { return selectedRenderZone_; }

    wxTimer& GetHeartbeatTimer() noexcept { return heartbeat_; }
    wxTimer& GetServerControlTimer() noexcept { return serverControl_; }
    wxTimer& GetDiscoveryTimer() noexcept { return discovery_; }
    // Null until the Texts command first ran.
    XevTextDialog* GetTextDialog() const noexcept { return textDialog_; }

    // The labels of the preferred arrangements, "Auto" first, and the number
    // of preview cells of each (0 for "Auto").
    static const wchar_t* GetArrangementLabel(int index);
    static int GetArrangementCellCount(int index);

protected:
    // Makes the window, hidden, with a menu bar holding a "File" menu, and
    // its display panels: the master preview above the layer previews.
    bool CreateFrameWindow(const wxString& title);
    // Loads the window from the edition's layout resource (menus, display
    // panels, master controls and status strip) and readies its panels;
    // false when the resource cannot be loaded.
    bool LoadFrameWindow(const wxString& title, const char* resource = "ID_FRAME");
    // Before the engine first starts: the master and fast preview
    // displayers on the display panels, the previews' settings from the
    // preferences, and the full-screen output asked for by AUTOFULLSCREEN or
    // the "-fullscreen" argument (served once the engine runs).
    void CreateDisplayers(int argc, wchar_t** argv);
    // Every tick of the heartbeat; exceptions are logged and the tick ends.
    virtual void OnHeartbeat() = 0;
    // What both editions do once a close is accepted: the relaunch mark goes
    // to the application, every timer and the engine stop, the frame goes.
    void CloseFrame(wxCloseEvent& event);

    void RequestRelaunch() noexcept { relaunchRequested_ = true; }
    // The edition frame's controls, found in its layout.
    void SetRenderZoneSelector(XevChoice* selector) noexcept { renderZoneSelector_ = selector; }
    void SetLayerPreviewsPanel(XevFastLayerPreviewsPanel* panel) noexcept { previewsPanel_ = panel; }
    XevFastLayerPreviewsPanel* GetLayerPreviewsPanel() const noexcept { return previewsPanel_; }
    XevDeckPreview* GetMasterPreview() const noexcept { return masterPreview_; }

    // The shared part of the heartbeat: the project, then a pending
    // full-screen request once the engine runs or else an engine restart
    // that was asked for (the flag is lowered).
    void UpdateProjectAndEngine(bool& engineRestart);
    // The project at the time (seconds), then the master's observers.
    static void UpdateProjectAndMaster(double now);
    // Whether an LED output plug-in asks for an engine restart; the request
    // is taken.
    static bool TakeLedRestartRequest();
    // The engine's LED output load error, when it has one, in a message box.
    static void ShowLedOutputLoadError(EngineAdapter& engine);
    // Observes the engine and starts it.
    void StartEngine();
    // The full-screen output asked for at start, until a tick serves it.
    bool IsFullscreenRequested() const noexcept { return fullscreenRequested_; }
    void ClearFullscreenRequest() noexcept { fullscreenRequested_ = false; }
    // The frames' part of the shutdown, while the program's services exist.
    static void ReleaseGui();
    // The fullscreen command of both editions: the engine stops, the output
    // switches, the edition starts the engine again through startEngine.
    // Refused, with a message, while the engine is not running or when the
    // video mapping enables no fullscreen display.
    void ToggleFullscreen(XevEngineControl& engine, const std::function<void()>& startEngine);
    // Reloads the output mapping with the engine stopped and the heartbeat
    // held: the mapping is loaded with the graphics the engine draws with.
    void ReloadMappingWithEngineStopped(XevEngineControl& engine, const std::function<void()>& startEngine);
    // The full-screen output asked for at start, once the engine runs; true
    // when it was served. While the video-mapping editor is linked the
    // editor shows it: only the wish is passed on to the editor.
    bool ServeFullscreenRequest(XevEngineControl& engine, const std::function<void()>& startEngine);
    // The video-mapping link changed from the one the engine started with:
    // the engine stops, takes the mapping file back after the editor, goes
    // full screen when back on a file that asks for it (the editor shows the
    // output while linked) and starts again.
    void FollowIntegrationLink(XevEngineControl& engine, int32_t startLinkState,
                               const std::function<void()>& startEngine);

    // Flags of the edition's callbacks on the preferences notifier, the
    // render-layer manager's notifier and the video-mapping link notifier.
    bool observingPreferences_ = false;
    bool observingRenderLayers_ = false;
    bool observingLink_ = false;

private:
    void OnQuit(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnOpenDocumentation(wxCommandEvent& event);
    void OnOpenReleaseNotes(wxCommandEvent& event);
    void OnOpenSite(wxCommandEvent& event);
    void OnOutputs(wxCommandEvent& event);
    void OnResync(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    // The timecode library dialog, made on first use and kept.
    void OnTimes(wxCommandEvent& event);
    // The text library dialog, made on first use and kept.
    void OnTexts(wxCommandEvent& event);
    void OnLaunchVideoMappingEditor(wxCommandEvent& event);
    void OnLaunchDepotry(wxCommandEvent& event);
    void OnLaunchStrandel(wxCommandEvent& event);
    void OnLaunchQuorlNetMapper(wxCommandEvent& event);
    void OnPreviewOptionsMenu(wxCommandEvent& event);
    void OnRenderZoneMenu(wxCommandEvent& event);
    void OnToggleTracing(wxCommandEvent& event);
    void OnHeartbeatTimer(wxTimerEvent& event);
    void OnServerControlTimer(wxTimerEvent& event);
    void OnDiscoveryTimer(wxTimerEvent& event);
    void OnMainThreadWork(wxCommandEvent& event);
    // Once a close is accepted, whatever the engine's state.
    void StopAllTimers();
    // The selector's open flag and a refresh.
    void SetRenderZoneSelectorOpen(bool open);

    wxTimer heartbeat_;
    wxTimer serverControl_;
    XevChoice* renderZoneSelector_ = nullptr;
    int32_t selectedRenderZone_ = 0;
    wxArrayString renderZoneNames_;
    int32_t renderZoneVersion_ = -1;
    // Menu index -> render-zone id.
    std::map<int32_t, int32_t> renderZoneIds_;
    bool closingRequested_ = false;
    bool relaunchRequested_ = false;
    bool cuePlayerShown_ = false;
    wxSize initialClientSize_;
    wxTimer discovery_;
    XevFastLayerPreviewsPanel* previewsPanel_ = nullptr;
    XevDeckPreview* masterPreview_ = nullptr;
    XevStatusPanel* statusPanel_ = nullptr;
    XevMasterControlPanel* masterPanel_ = nullptr;
    // A child window of the frame: the toolkit owns it.
    XevTimeCodeDialog* timeCodeDialog_ = nullptr;
    XevTextDialog* textDialog_ = nullptr;
    bool fullscreenRequested_ = false;
};
