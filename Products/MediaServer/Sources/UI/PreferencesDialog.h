#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/timer.h>

#include "Model/PreferencesSettingsRecord.h"
#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class ControllerSource;
class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxCommandEvent;
class wxGrid;
class wxGridEvent;
class wxNotebook;
class wxPanel;
class wxShowEvent;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;
class wxTimerEvent;
class wxScrollEvent;

// What the preferences dialog asks of the main frame once it closed with OK.
// The dialog keeps them between its runs; the frame lowers the two LED
// mapping flags once it reloaded the output mapping.
struct PreferencesDialogResult {
    bool restartEngine = false; // the settings changed
    bool restartApplication = false; // a restart is needed and was accepted
    bool quit = false; // never raised by the dialog
    bool resetParameters = false; // the DMX settings changed
    bool videoMappingChanged = false;
    bool quorlNetMappingChanged = false;
    bool strandelMappingChanged = false;
};

// Whether two settings records hold the same settings, leaving out the ones
// whose change needs no restart of the engine (monitor name, best size,
// video-mapping GPU references, inactive MIDI devices, audio buffer size and
// input gain).
bool AreSettingsEqual(const PreferencesSettingsRecord& a, const PreferencesSettingsRecord& b);

// The modal preferences dialog: built once from the layout "ID_PREFERENCES"
// and kept for the run. It edits its controls; DMX Apply and OK hand a whole
// settings record to the preferences, and OK leaves flags for the frame.
class PreferencesDialog : public FixedDPIFontDialog {
public:
    using PatchEntry = PreferencesSettingsRecord::LayerAddress;
    // Answers whether a competing USB serial driver is installed.
    using DriverProbe = std::function<bool()>;
    // Asks for a file to open with the message and the wildcard filter; the
    // chosen path, or empty when the user cancelled.
    using FileChooser = std::function<std::wstring(const wxString& message, const wxString& filter)>;

    PreferencesDialog();
    ~PreferencesDialog() override;

    // After the layout is loaded into the dialog: finds and fills the controls.
    bool BuildPages();

    bool Show(bool show = true) override;
    virtual void OnOK(wxCommandEvent& event);

    PreferencesDialogResult& GetResult() noexcept { return result_; }
    // Keeps the start-up cue-list choice in step with the cue lists; the name
    // of the list to start at launch, or empty.
    std::wstring SyncAutoStartCueLists(const std::vector<std::wstring>& names);

    // 0 Art-Net (and unknown names), 1 Enttec Pro / D2XX, 2 Vesk, 3 MA-Net.
    static int GetDmxInterfaceKind(const std::wstring& name);

    bool RevalidateDmx();
    bool CollectDmxSettings(PreferencesSettingsRecord& record);
    bool HasDmxSettingsChanged(const PreferencesSettingsRecord& record) const;
    void ApplyDmxInterfaceSelection();

    const std::vector<PatchEntry>& GetLayerPatch() const noexcept { return layerPatch_; }
    int32_t GetMasterUniverse() const noexcept { return masterUniverse_; }
    int32_t GetMasterStartChannel() const noexcept { return masterStartChannel_; }
    int GetDmxPageIndex() const noexcept { return dmxPageIndex_; }
    int GetErrorImageIndex() const noexcept { return errorImageIndex_; }
    static wxColour ErrorColour() { return wxColour(255, 72, 72); }
    static wxColour ValidColour() { return wxColour(0, 153, 0); }
    static wxColour AppliedColour() { return wxColour(72, 72, 255); }

    // Linux has no competing driver: the default probe finds none.
    void SetDriverProbe(DriverProbe probe) { driverProbe_ = std::move(probe); }
    // The open-file dialog by default.
    void SetFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

    // Fills the resolution list from the chosen monitor's modes within the
    // GPU's texture limit and selects the stored size, else ticks custom.
    void FillResolutionList();
    // Sets the selected driver and fills the device lists from it; false
    // when the driver does not open (nothing else changes then).
    bool ApplyAudioDriverType();
    // Shows the merger mode and intensity of the running LED output.
    void RefreshLedMergerControls();

    // The companion programs, also started by the main frame's menu
    // commands: 0 started, -1 failed.
    static int LaunchVideoMappingEditor();
    // The LED-protocol editor with "<library root>/QuorlNet/mappings.qrl".
    static int LaunchQuorlNetMapper();
    // The separate LED-mapping application with "<library root>/Strandel/mapping.stlm".
    static int LaunchStrandelApplication();
    // Starts the LED-mapping application on the library's mapping, or says
    // that it is not installed.
    static void EditStrandelMapping();

private:
    void FindControls();
    void BuildDisplayControls();
    void BuildDmxPage();
    void FillNetworkInterfaces();
    void FillDmxInterfaceList();
    void FillLayerFixtureList();
    void FillMasterFixtureList();
    void CreateGrids();
    void FillLayerPatchGrid();
    void SizeLayerPatchGrid();
    void ShowDmxInterfacePanel(int kind);
    void ShowEnttecDetails();
    void ShowVeskDetails();
    void UpdateManetUniverseRange();
    void UpdateLayerFixtureSize();
    void UpdateMasterFixtureSize();
    void EnableMasterControls();
    void ResizeLayerPatch();
    int FirstUniverse() const;
    int UniverseCount() const;
    int InterfaceKind() const;

    int32_t FindFreeStartChannel(int32_t universe, int32_t wanted) const;
    void AppendLayerPatchAt(int32_t universe, int32_t wanted);
    void AppendNextLayerPatch(int32_t& universe, int32_t& channel);

    bool ValidatePatch();
    bool ValidateMasterPatch();
    bool ValidateLayerPatch();
    void ShowLayerPatchError(const wxString& text, int row);
    void ShowMasterPatchError(const wxString& text);
    void ShowStatus(const wxString& text, const wxColour& colour);
    bool CheckLedOutputConflict();
    void UpdateErrorLabel();
    void UpdateLedOutputStatus();
    void ColourLayerRow(int row);
    void SetTabError(int page, bool error);

    void OnPageChanging(wxBookCtrlEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnShow(wxShowEvent& event);
    void OnDmxInterfaceChoice(wxCommandEvent& event);
    void OnLayersFixtureChoice(wxCommandEvent& event);
    void OnMasterFixtureChoice(wxCommandEvent& event);
    void OnMaNetModeChoice(wxCommandEvent& event);
    void OnMasterActiveCheck(wxCommandEvent& event);
    void OnLayerCountSpin(wxSpinEvent& event);
    void OnLayerCountText(wxCommandEvent& event);
    void OnUniverseSettingChanged(wxCommandEvent& event);
    void OnUniverseSettingSpin(wxSpinEvent& event);
    void OnGridCellChanging(wxGridEvent& event);
    void OnGridCellChanged(wxGridEvent& event);
    void OnGridCellLeftClick(wxGridEvent& event);
    void OnAutoPatch(wxCommandEvent& event);
    void OnApplyDmx(wxCommandEvent& event);
    void OnCustomResolution(wxCommandEvent& event);
    void UpdateCustomResolutionControls();

    void BuildGeneralControls();
    void BuildLedPage();
    void BuildMidiPage();
    void BuildAudioPage();
    void BuildInformationPage();
    void FillMonitorList();
    void UpdateArrangementRadios(bool spans);
    void EnableLedMergerControls();
    void EnableAudioHardwareSetup();
    void ShowKeyboardBanks(bool omni);
    std::wstring ChooseFile(const wxString& message, const wxString& filter);

    void OnMonitorChoice(wxCommandEvent& event);
    void OnTimingSourceChoice(wxCommandEvent& event);
    void OnVideoMappingFileSelect(wxCommandEvent& event);
    void OnVideoMappingFileEdit(wxCommandEvent& event);
    void OnGeometricCorrection(wxCommandEvent& event);
    void OnLedMappingActiveCheck(wxCommandEvent& event);
    void OnLedMergerModeChoice(wxCommandEvent& event);
    void OnLedMergerIntensitySlider(wxScrollEvent& event);
    void OnLedMergerIntensityText(wxCommandEvent& event);
    void OnLedProtocolActiveCheck(wxCommandEvent& event);
    void OnLedMappingFileImport(wxCommandEvent& event);
    void OnLedMappingFileEdit(wxCommandEvent& event);
    void OnLedProtocolFileSelect(wxCommandEvent& event);
    void OnLedProtocolFileEdit(wxCommandEvent& event);
    void OnMidiDeviceToggled(wxCommandEvent& event);
    void OnKeyboardOmni(wxCommandEvent& event);
    void OnKeyboardChannel(wxCommandEvent& event);
    void OnAudioDriverTypeChoice(wxCommandEvent& event);
    void OnAudioInputChoice(wxCommandEvent& event);
    void OnAudioOutputChoice(wxCommandEvent& event);
    void OnAudioBufferSizeChoice(wxCommandEvent& event);
    void OnAudioInputVolume(wxCommandEvent& event);
    void OnTimecodeOffset(wxSpinEvent& event);
    void OnTimecodeSource(wxCommandEvent& event);
    void OnDisplayInfoCheck(wxCommandEvent& event);

    PreferencesDialogResult result_;
    wxTimer timer_;
    DriverProbe driverProbe_;
    FileChooser fileChooser_;
    int audioDriverIndex_ = 0;
    // The driver, input and output the audio page showed when built.
    std::array<std::wstring, 3> shownAudio_;
    int32_t layerCount_ = 0;
    uint8_t applicationMode_ = 0;
    int dmxPageIndex_ = -1;
    int displayPageIndex_ = -1;
    int ledPageIndex_ = -1;
    int errorImageIndex_ = -1;

    wxNotebook* notebook_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxChoice* dmxInterfaces_ = nullptr;
    wxPanel* artNetPanel_ = nullptr;
    wxPanel* enttecPanel_ = nullptr;
    wxPanel* manetPanel_ = nullptr;
    wxSpinCtrl* subnet_ = nullptr;
    wxSpinCtrl* universe_ = nullptr;
    wxSpinCtrl* universeCount_ = nullptr;
    wxTextCtrl* nodeName_ = nullptr;
    wxChoice* artNetIp_ = nullptr;
    wxTextCtrl* enttecDetails_ = nullptr;
    wxSpinCtrl* manetSession_ = nullptr;
    wxSpinCtrl* manetUniverse_ = nullptr;
    wxStaticText* manetUniverseLabel_ = nullptr;
    wxSpinCtrl* manetUniverseCount_ = nullptr;
    wxChoice* manetIp_ = nullptr;
    wxChoice* manetMode_ = nullptr;
    wxChoice* layersFixture_ = nullptr;
    wxChoice* masterFixture_ = nullptr;
    wxStaticText* masterFixtureStatic_ = nullptr;
    wxCheckBox* masterActive_ = nullptr;
    wxGrid* masterGrid_ = nullptr;
    wxGrid* layerGrid_ = nullptr;
    wxTextCtrl* masterFixtureSizeText_ = nullptr;
    wxTextCtrl* layersFixtureSizeText_ = nullptr;
    wxSpinCtrl* layerNumber_ = nullptr;
    wxButton* applyButton_ = nullptr;
    wxButton* autoPatchButton_ = nullptr;
    wxStaticText* patchingStatus_ = nullptr;
    wxStaticText* errorLabel_ = nullptr;
    // The LED output's status on its own page.
    wxStaticText* ledStatusLabel_ = nullptr;
    wxCheckBox* strandelActive_ = nullptr;
    wxCheckBox* quorlNetActive_ = nullptr;
    wxCheckListBox* midiDevices_ = nullptr;
    wxCheckBox* customResolution_ = nullptr;
    wxTextCtrl* customWidth_ = nullptr;
    wxTextCtrl* customHeight_ = nullptr;
    wxChoice* autoStartCueListChoice_ = nullptr;
    wxCheckBox* autoStartCueList_ = nullptr;
    wxChoice* monitors_ = nullptr;
    wxChoice* resolutions_ = nullptr;
    wxChoice* ledMergerMode_ = nullptr;
    wxSlider* ledMergerIntensity_ = nullptr;
    wxTextCtrl* ledMergerIntensityText_ = nullptr;
    wxChoice* audioDrivers_ = nullptr;
    wxChoice* audioInputs_ = nullptr;
    wxChoice* audioOutputs_ = nullptr;
    wxChoice* audioBufferSizes_ = nullptr;
    wxButton* audioHardwareSetup_ = nullptr;

    // The patch as edited.
    int32_t masterUniverse_ = 0;
    int32_t masterStartChannel_ = 1;
    int32_t layerFixtureSize_ = 0;
    int32_t masterFixtureSize_ = 0;
    int32_t patchUniverseMin_ = 0;
    int32_t patchUniverseMax_ = 255;
    int32_t layerGridWidth_ = 0;
    int32_t layerColumn2Width_ = 0;
    std::vector<PatchEntry> layerPatch_;
    std::wstring conflictMessage_;
    std::wstring ledStatusMessage_;
    int lastLedStatus_ = 1;
    std::wstring ledMappingFilePath_;
    std::vector<ControllerSource*> controllerSources_;

    wxDECLARE_EVENT_TABLE();
};

// The resolved "bin:" folder.
std::wstring GetBinFolderPath();
// Logs "launch application %s" and starts the program from the "bin:"
// folder without arguments. 0 started, -1 failed.
int LaunchBinProgram(const std::wstring& name);
