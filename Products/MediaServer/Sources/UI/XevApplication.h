#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/weakref.h>

#include "System/ApplicationBase.h"
#include "UI/XevBrisaFrame.h"
#include "UI/XevUltorFrame.h"

class SimpleModeCell;
class AudioControllerSource;
class LibraryManagementDlg;
class XevSimpleModeParameterDialog;
class PreferencesDialog;
class SWScreenWarpDialog;
struct PreferencesDialogResult;
class DMXDevice;
class TimeCode;
class WebWrapper;
class wxMenuBar;
class wxWindow;
class Camera;
class wxMenu;

// The media server's application object: builds every process-wide service
// and library in a fixed, logged order, chooses the edition, shows its main
// frame, and at exit stops and releases what it built. Everything runs on
// the user-interface thread.
class XevApplication final : public ApplicationBase {
public:
    static constexpr int32_t kLayerCount = 36;
    static constexpr size_t kMaxTitleLength = 511;
    // The Art-Net names of the node.
    static constexpr const char* kArtNetLongName = "ZelkorPravion";
    static constexpr int kCameraSetupCommand = 5;
    static constexpr int kCameraQualityCommand = 6;

    XevApplication();
    ~XevApplication() override;

    bool Initialize(int argc, wchar_t** argv) override;
    bool InitPlatformServices() override;
    void Shutdown() override;
    void ReleasePlatformServices() override;
    // The Brisa frame in mode 1, else the Ultor frame; null while there is none.
    wxFrame* GetMainFrame() override;
    void OpenDocument(const wchar_t* path) override;
    void PostFrameCommand() override;
    void ProcessMainThreadWork() override;
    void CloseMainFrame() override;
    const wchar_t* GetCompanyName() override;
    const wchar_t* GetProductName() override;
    // "Zelkor Pravion 5.3.1"; "Zelkor Pravion Ultor 5.3.1" once the layers are set up.
    std::wstring GetVersionTitle(bool withVersion) override;
    int GetVersionMajor() override;
    int GetVersionMinor() override;
    int GetVersionRevision() override;
    const wchar_t* GetVersionSuffix() override;
    std::vector<std::wstring> GetRestartArguments() override;
    bool ShouldRestart() override;

    // The installed application object, when it is this class.
    static XevApplication* GetInstance();
    // 1: Brisa (theater mode), 0: Ultor (fixture mode).
    uint8_t GetApplicationMode() const { return applicationMode_; }
    // A restart then starts the edition that APPLICATIONMODE names: the
    // options "-simple" and "-fixture" leave the restart arguments.
    void DropEditionOption();
    // Chosen by Initialize before anything is built; tests choose it themselves.
    void SetApplicationMode(uint8_t mode) noexcept { applicationMode_ = mode; }

    // The second stage of the start-up: input and output services, the GPU
    // level, the DMX inputs, the project and the control room's routing.
    // forcedLevel: 0 to 255 replaces the measured GPU level (its low 8 bits),
    // negative leaves it. False after telling the user why.
    bool BootServices(int32_t forcedLevel, bool threading);
    // Opens the DMX input that the preferences name, else the first one.
    bool OpenDmxInput();
    // Every channel of the open DMX input reports itself changed.
    void UpdateDmxInput();
    void ReloadOutputMapping();
    // After the preferences dialog: the output mapping, the DMX input and the
    // control room's routing follow the new preferences.
    void ApplyControlPreferences();
    // The version title followed by " / Theater mode" or " / Fixture mode".
    void UpdateTitle();
    void CloseSplash();
    // The simple-mode cells drawn again, after their show has been read anew.
    void RefreshBrisaCells();
    // The shown simple-mode cells re-read their cells; flags: the refresh
    // flags of the cell widgets.
    void UpdateBrisaCells(int flags);
    // The cell parameter dialog, made once from its layout resource
    // "ID_PARAMETERS" as a child of the main frame; null when it cannot be made.
    XevSimpleModeParameterDialog* GetCellParameterDialog();

    // Copied from the main frame when it closes.
    void SetRestartRequested(bool restart) noexcept { restartRequested_ = restart; }
    DMXDevice* GetDmxInput() const noexcept { return dmxInput_; }
    TimeCode* GetTimeCode() const noexcept { return timeCode_.get(); }

    // Starts the crash reporter with the log and preference files attached.
    void StartCrashReporter(bool uploadsEnabled, bool compressedUpload, bool rateLimit,
                            const std::map<std::string, std::string>& annotations);
    // The media-library dialog, made from its layout resource on first use
    // with the main frame as parent; null when it cannot be made.
    LibraryManagementDlg* GetLibraryManagementDialog();
    // The media-library dialog if it was made already, else null.
    LibraryManagementDlg* GetExistingLibraryManagementDialog() const { return libraryDialog_.get(); }
    // The camera's own commands: "Setup..." (5) and "High Quality" (6, a
    // check item), each when the camera offers it.
    static void AddCameraMenuItems(wxMenu& menu, Camera& camera);
    // The outputs dialog of the layer panel's OUTPUT button; until it is
    // built the request is logged.
    void ShowOutputDialog();
    // The preferences dialog, built on first use from its layout with the
    // main frame as parent and kept for the run; null when it cannot be made.
    PreferencesDialog* GetPreferencesDialog();
    // The cell parameter dialog, modal on the cell (its number from 1):
    // wxID_OK once it closed, the cell holding every edit made in it;
    // wxID_CANCEL when the dialog cannot be made.
    int EditCellParameters(wxWindow* parent, SimpleModeCell& cell, int32_t cellNumber);
    // Shows the preferences dialog modally: its result flags after OK, null
    // after Cancel.
    PreferencesDialogResult* RunPreferencesDialog();
    // The screen-warp dialog: made from its layout on the parent for each
    // opening (it sizes itself to the projector grid of that moment), shown
    // modally and destroyed when it closes, its files saved.
    void OpenScreenWarpDialog(wxWindow* parent);
    // The screen-warp dialog while it is open; null otherwise.
    SWScreenWarpDialog* GetScreenWarpDialog() const { return screenWarpDialog_; }

    // The user-interface font: the system's default font at 10 points.
    static wxFont GetDefaultFont();
    // Gives every child window, depth first, the default font.
    static void ApplyDefaultFont(wxWindow* window);
    // Removes and deletes the menu titled "File"; nothing without one.
    static void RemoveFileMenu(wxMenuBar* menuBar);

    static wxColour GetBackgroundColour() { return {25, 27, 31}; }
    static wxColour GetDarkBackgroundColour() { return {15, 16, 18}; }
    static wxColour GetHighlightColour() { return {26, 143, 255}; }
    static wxColour GetDarkHighlightColour() { return {26, 58, 156}; }
    static wxColour GetTextColour() { return {166, 166, 166}; }
    static wxColour GetPanelColour() { return {56, 59, 66}; }
    static wxColour GetGreyColour() { return {47, 47, 47}; }
    static wxColour GetMidBlueColour() { return {26, 82, 185}; }
    static wxColour GetLightBlueColour() { return {26, 122, 231}; }

private:
    wxWeakRef<LibraryManagementDlg> libraryDialog_;
    wxWeakRef<XevSimpleModeParameterDialog> cellParameterDialog_;
    wxWeakRef<PreferencesDialog> preferencesDialog_;
    SWScreenWarpDialog* screenWarpDialog_ = nullptr;
    // The platform's client of the maker's web service.
    static std::shared_ptr<WebWrapper> CreateWebWrapper();
    void CheckForUpdate();
    void StartArtNet(uint8_t mode);
    void FillEffectLibraries();
    bool StartAudioUsers();
    void LoadBrisaData();
    bool InitializeFrame(int argc, wchar_t** argv);
    void ShowFrame();
    // The frame of the edition, whatever the mode says.
    XevFrame* GetEditionFrame() const;
    void DestroyFrames();
    void ShowError(const std::wstring& text);

    uint8_t applicationMode_ = 1;
    // Toolkit windows: the toolkit owns them; the references empty themselves.
    wxWeakRef<XevBrisaFrame> brisaFrame_;
    wxWeakRef<XevUltorFrame> ultorFrame_;
    // One of the DMX service's devices, not owned.
    DMXDevice* dmxInput_ = nullptr;
    std::unique_ptr<TimeCode> timeCode_;
    std::unique_ptr<AudioControllerSource> audioControllerSource_;
    int32_t layerLimit_ = 0;
    int32_t forcedCrash_ = 0;
    // "-simple" or "-fixture": the edition for this run, not stored.
    std::optional<uint8_t> modeOption_;
    // Every argument, the program path first, for a restart.
    std::vector<std::wstring> arguments_;
    bool restartRequested_ = false;
};
