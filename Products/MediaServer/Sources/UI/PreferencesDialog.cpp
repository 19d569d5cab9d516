/*
 * Fills the pages of the preferences dialog from the stored settings, the project and the running
 * services, reacts to the controls, and on OK gathers them into one settings record. BuildPages
 * must run first: it finds the controls by name, fills them and starts the timer. The DMX patch
 * lives in layerPatch_, masterUniverse_ and masterStartChannel_, which the two grids mirror. Grid
 * edits and universe changes lead back to RevalidateDmx, which runs CollectDmxSettings on a
 * throwaway record to refresh messages and buttons. OnApplyDmx stores the DMX part at once, while
 * OnOK stores and saves the whole record and leaves the needed restarts in result_.
 */
#include "UI/PreferencesDialog.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/choice.h>
#include <wx/choicebk.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "Application/DepotryServer.h"
#include "LED/LEDOutputDLLService.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "System/ZelWxFileDialog.h"
#include "System/ZelWxFileName.h"
#include "Engine/CueList/CueListService.h"
#include "Model/CueListSet.h"
#include "Model/Fixture.h"
#include "Model/FourCharCode.h"
#include "Model/MasterControl.h"
#include "Model/RenderLayerManagerService.h"
#include "Model/TimeCodeLibrary.h"
#include "Model/ControlVariable.h"
#include "Model/FixtureList.h"
#include "Model/Layer.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Service/GPULevelService.h"
#include "Services/DMX/DMXDevice.h"
#include "Services/DMX/DMXEnttecProDevice.h"
#include "Services/DMX/DMXService.h"
#include "Services/DMX/VeskUSBDevice.h"
#include "Services/Midi/MidiDevice.h"
#include "Services/Midi/MidiService.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSource.h"
#include "System/AudioService.h"
#include "System/BitmapResourceService.h"
#include "System/MonitorService.h"
#include "System/NetworkInterfaces.h"
#include "System/Path.h"
#include "System/System.h"
#include "System/WideText.h"
#include "UI/AutoPatchLayersDialog.h"
#include "UI/XevApplication.h"
#include "UI/XevFrame.h"
#include "UI/XevMessageBoxService.h"
#include "SystemAdapters/WXW/CentreOnParentDisplay.h"
#include "UIBase/LayoutEvents.h"

namespace {

// Channels in one DMX universe. Start channels count from 1, so a fixture fits while start + size
// - 1 is at most 512: ten channels may start at 503 but not at 504.
constexpr int kChannels = 512;
// Shown when there is no output to list, and also compared with the stored output device in OnOK
// to notice sound being switched on or off. Both uses need the same text.
constexpr const wchar_t* kNoAudio = L"No Audio";
// Appended to the name of a MIDI input that should be open but is not. OnMidiDeviceToggled and
// OnOK search the list text for it to recognise such rows, so it is a marker as well as a label.
constexpr const wchar_t* kCouldNotBeOpened = L" (Could not be opened)";
constexpr const wchar_t* kDisplayTimingWarning =
    L"(Display Time Reference privileges video smoothness over audio / video synchronization)";

// A whole number at the start of the text, as "%d" reads it; a number
// beyond 32 bits comes back one past the 32-bit range (never wrapped), so
// range checks refuse it. False when the text holds no number.
bool ReadNumber(const wxString& text, int64_t& value)
{
    // Works on a plain byte range because std::from_chars takes pointers and reports through its
    // end pointer where the number stopped. Text after the number is ignored: "12abc" reads as 12.
    const std::string utf8 = text.ToStdString();
    const char* at = utf8.c_str();
    const char* end = at + utf8.size();
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // here before the call.
    while (at < end && (*at == ' ' || *at == '\t')) {
        ++at;
    }
    if (at < end && *at == '+') {
        ++at;
    }
    int64_t parsed = 0;
    const auto [stop, error] = std::from_chars(at, end, parsed);
    // The end pointer has not moved, so there were no digits. The caller's value stays untouched,
    // which is why callers set their own fallback.
    if (stop == at) {
        return false;
    }
    // The sign has to be read from the text: when the number overflows 64 bits, from_chars leaves
    // parsed at 0 and its direction would be lost.
    const bool negative = at < end && *at == '-';
    // "99999999999" fits 64 bits but not 32 and becomes 2147483648; "-99999999999" becomes
    // -2147483649. A range check or Clamp32 then sees a value just beyond its end instead of a
    // wrapped one that might look valid.
    if (error == std::errc::result_out_of_range || parsed > INT32_MAX || parsed < INT32_MIN) {
        parsed = negative ? int64_t{INT32_MIN} - 1 : int64_t{INT32_MAX} + 1;
    }
    value = parsed;
    return true;
}

// Clamps in 64 bits before narrowing, so ReadNumber's out-of-range results (2147483648, for
// example) land on the nearer limit. The cast is exact because low and high are 32-bit themselves.
int32_t Clamp32(int64_t value, int32_t low, int32_t high)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

// Looks a control up by its layout name among the dialog's descendants. The result is null when
// the layout has no such control or it is of another class, so nearly every use tests it; that
// lets a reduced layout work with the same code.
template <typename T>
T* Find(wxWindow& parent, const char* name)
{
    return dynamic_cast<T*>(parent.FindWindow(XRCID(name)));
}

// Null when there is no application object or when its main frame is of another class; OnApplyDmx
// then stores the settings without restarting an engine.
XevFrame* EditionFrame()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr ? dynamic_cast<XevFrame*>(application->GetMainFrame()) : nullptr;
}

// True for application mode 0, and also when no application object exists. CollectDmxSettings
// gathers and checks the fixture patch only when this holds, and CheckLedOutputConflict takes a
// single universe when it does not.
bool LargerEdition()
{
    const XevApplication* application = XevApplication::GetInstance();
    return application == nullptr || application->GetApplicationMode() == 0;
}

// Returns the string attached to the chosen entry, not its visible label: for a network entry that
// is the bare address without the adapter name. With nothing selected the first entry counts. An
// empty result means that there is no list or no data, and callers then keep the address they had.
std::wstring ClientText(wxChoice* choice)
{
    if (choice == nullptr || choice->GetCount() == 0) {
        return {};
    }
    int selected = choice->GetSelection();
    if (selected == wxNOT_FOUND) {
        selected = 0;
    }
    auto* data = dynamic_cast<wxStringClientData*>(choice->GetClientObject(static_cast<unsigned>(selected)));
    return data != nullptr ? data->GetData().ToStdWstring() : std::wstring();
}

// The visible text of the selection, or an empty string for a missing control or no selection. An
// empty interface name is a valid input to GetDmxInterfaceKind, which maps it to 0.
std::wstring Selected(wxChoice* choice)
{
    return choice != nullptr ? choice->GetStringSelection().ToStdWstring() : std::wstring();
}

// Starts a program of the bin folder with one file as its argument. It returns -1 when there is no
// System object; callers treat a result other than 0 as a failed start.
int LaunchWithArgument(const std::wstring& name, const std::wstring& file)
{
    const std::string program = Zel::FileNameBytes(GetBinFolderPath() + L"/" + name);
    const std::string argument = Zel::FileNameBytes(file);
    ZEL_LOG_INFO("launch application %s with %s", program.c_str(), argument.c_str());
    System* system = System::Get();
    return system != nullptr ? system->LaunchApplicationWithArgument(program, argument) : -1;
}

} // namespace

// The grid entries carry no id, so both grids arrive in the same handlers, which tell them apart
// by the event's object and by column number. The fixed wxID_OK and the dialog's own timer can
// likewise stand in a static table.
wxBEGIN_EVENT_TABLE(PreferencesDialog, FixedDPIFontDialog)
    EVT_BUTTON(wxID_OK, PreferencesDialog::OnOK)
    EVT_TIMER(wxID_ANY, PreferencesDialog::OnTimer)
    EVT_SHOW(PreferencesDialog::OnShow)
    EVT_GRID_CELL_CHANGING(PreferencesDialog::OnGridCellChanging)
    EVT_GRID_CELL_CHANGED(PreferencesDialog::OnGridCellChanged)
    EVT_GRID_CELL_LEFT_CLICK(PreferencesDialog::OnGridCellLeftClick)
wxEND_EVENT_TABLE()

PreferencesDialog::PreferencesDialog()
    : timer_(this, wxID_ANY)
    , driverProbe_([] { return false; })
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnDmxInterfaceChoice, this, XRCID("ID_PREFS_DMXINTERFACES"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnLayersFixtureChoice, this, XRCID("ID_PREFS_LAYERS_FIXTURE"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnMasterFixtureChoice, this, XRCID("ID_PREFS_MASTER_FIXTURE"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnMaNetModeChoice, this, XRCID("ID_MANET_MODE"));
    Bind(wxEVT_CHECKBOX, &PreferencesDialog::OnMasterActiveCheck, this, XRCID("ID_PREFS_MASTER_ACTIVE"));
    Bind(wxEVT_CHECKBOX, &PreferencesDialog::OnCustomResolution, this, XRCID("ID_PREFS_CUSTOMRES"));
    Bind(wxEVT_SPINCTRL, &PreferencesDialog::OnLayerCountSpin, this, XRCID("ID_PREFS_LAYER_NUMBER"));
    Bind(wxEVT_TEXT, &PreferencesDialog::OnLayerCountText, this, XRCID("ID_PREFS_LAYER_NUMBER"));
    // These spin controls are bound twice, here for the arrows and below for their text events,
    // because typed digits come in as text. Both paths end in RevalidateDmx, so messages and
    // buttons follow the entry while it is being typed.
    Bind(wxEVT_SPINCTRL, &PreferencesDialog::OnUniverseSettingSpin, this, XRCID("ID_PREFS_SUBNET"));
    Bind(wxEVT_SPINCTRL, &PreferencesDialog::OnUniverseSettingSpin, this, XRCID("ID_PREFS_UNIVERSE"));
    Bind(wxEVT_SPINCTRL, &PreferencesDialog::OnUniverseSettingSpin, this, XRCID("ID_MANET_UNIVERSE"));
    Bind(wxEVT_SPINCTRL, &PreferencesDialog::OnUniverseSettingSpin, this, XRCID("ID_PREFS_UNIVERSE_COUNT"));
    Bind(wxEVT_SPINCTRL, &PreferencesDialog::OnUniverseSettingSpin, this, XRCID("ID_MANET_UNIVERSE_COUNT"));
    Bind(wxEVT_TEXT, &PreferencesDialog::OnUniverseSettingChanged, this, XRCID("ID_PREFS_SUBNET"));
    Bind(wxEVT_TEXT, &PreferencesDialog::OnUniverseSettingChanged, this, XRCID("ID_PREFS_UNIVERSE"));
    Bind(wxEVT_TEXT, &PreferencesDialog::OnUniverseSettingChanged, this, XRCID("ID_MANET_UNIVERSE"));
    Bind(wxEVT_TEXT, &PreferencesDialog::OnUniverseSettingChanged, this, XRCID("ID_PREFS_UNIVERSE_COUNT"));
    Bind(wxEVT_TEXT, &PreferencesDialog::OnUniverseSettingChanged, this, XRCID("ID_MANET_UNIVERSE_COUNT"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnAutoPatch, this, XRCID("ID_PREFS_AUTOPATCH"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnApplyDmx, this, XRCID("ID_PREFS_DMX_APPLY_BUTTON"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnMonitorChoice, this, XRCID("ID_PREFS_MONITORS"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnTimingSourceChoice, this, XRCID("ID_PREFS_TIMEREF"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnVideoMappingFileSelect, this, XRCID("ID_MIROVANE_FILE_SELECT"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnVideoMappingFileEdit, this, XRCID("ID_MIROVANE_FILE_EDIT"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnGeometricCorrection, this, XRCID("ID_PREFS_GEOMETRICORRECTION"));
    Bind(wxEVT_CHECKBOX, &PreferencesDialog::OnLedMappingActiveCheck, this, XRCID("ID_STRANDEL_ACTIVE"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnLedMergerModeChoice, this, XRCID("ID_STRANDEL_MERGER_MODE"));
    // Goes through a helper instead of a plain Bind because a slider reports its movement as a
    // family of scroll events and not as a single type.
    BindCommandScroll(*this, &PreferencesDialog::OnLedMergerIntensitySlider, XRCID("ID_STRANDEL_MERGER_INTENSITY_SLIDER"));
    Bind(wxEVT_TEXT, &PreferencesDialog::OnLedMergerIntensityText, this, XRCID("ID_STRANDEL_MERGER_INTENSITY_EDIT"));
    Bind(wxEVT_CHECKBOX, &PreferencesDialog::OnLedProtocolActiveCheck, this, XRCID("ID_QUORNET_MAPPER_ACTIVE"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnLedMappingFileImport, this, XRCID("ID_STRANDEL_FILE_IMPORT"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnLedMappingFileEdit, this, XRCID("ID_STRANDEL_FILE_EDIT"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnLedProtocolFileSelect, this, XRCID("ID_QUORLNET_FILE_SELECT"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnLedProtocolFileEdit, this, XRCID("ID_QUORLNET_FILE_EDIT"));
    Bind(wxEVT_CHECKLISTBOX, &PreferencesDialog::OnMidiDeviceToggled, this, XRCID("ID_PREFS_MIDI_DEVICES"));
    Bind(wxEVT_RADIOBUTTON, &PreferencesDialog::OnKeyboardOmni, this, XRCID("ID_KEYBOARD_USE_OMNI"));
    Bind(wxEVT_RADIOBUTTON, &PreferencesDialog::OnKeyboardChannel, this, XRCID("ID_KEYBOARD_USE_CHANNEL"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnAudioDriverTypeChoice, this, XRCID("ID_PREFS_AUDIO_DRIVERTYPE"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnAudioInputChoice, this, XRCID("ID_PREFS_AUDIO_INPUT"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnAudioOutputChoice, this, XRCID("ID_PREFS_AUDIO_OUTPUT"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnAudioBufferSizeChoice, this, XRCID("ID_PREFS_AUDIO_BUFFERSIZE"));
    Bind(wxEVT_SLIDER, &PreferencesDialog::OnAudioInputVolume, this, XRCID("ID_PREFS_AUDIO_INPUT_VOLUME"));
    Bind(wxEVT_SPINCTRL, &PreferencesDialog::OnTimecodeOffset, this, XRCID("ID_PREFS_TIMECODE_OFFSET"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnTimecodeSource, this, XRCID("ID_PREFS_TIMECODE_SOURCE"));
    Bind(wxEVT_CHECKBOX, &PreferencesDialog::OnDisplayInfoCheck, this, XRCID("ID_PREFS_DISPLAY_INFO"));

    // Kept as a callable member, so the way a file is asked for can be replaced without touching
    // the handlers, which go through ChooseFile. An empty string stands for a cancelled dialog,
    // and the handlers return on it.
    fileChooser_ = [this](const wxString& message, const wxString& filter) {
        wxFileDialog dialog(this, message, wxEmptyString, wxEmptyString, filter,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR, wxDefaultPosition, wxDefaultSize,
                            "filedlg");
        Zel::ListFilesOfAnyName(dialog);
        return dialog.ShowModal() == wxID_OK ? Zel::ChosenFile(dialog) : std::wstring();
    };
}

PreferencesDialog::~PreferencesDialog()
{
    // Ends the ticks before the members go away, since OnTimer reads the controls and the
    // notebook.
    timer_.Stop();
}

// ---------------------------------------------------------------- building

bool PreferencesDialog::BuildPages()
{
    const Preferences* preferences = Preferences::Instance();
    const Project* project = Project::Existing();
    // The layer count doubles as the mark of the edition: 12 drops the projector page and video
    // mapping, 36 enables the mode choice and the geometric correction. Without a project it is 0,
    // which matches neither and leaves the layer spin control the range 0 to 0.
    layerCount_ = project != nullptr ? project->GetLayerCount() : 0;
    // The run's edition, which the command line may have chosen over the
    // stored preference: the pages are those of the program that runs.
    const XevApplication* application = XevApplication::GetInstance();
    applicationMode_ = application != nullptr ? application->GetApplicationMode() : preferences->GetApplicationMode();
    SetSize(750, 670);

    notebook_ = Find<wxNotebook>(*this, "ID_NOTEBOOK1");
    okButton_ = Find<wxButton>(*this, "wxID_OK");
    if (okButton_ == nullptr) {
        // The layout may give the button its name or just the standard id, so the id is tried when
        // the name finds nothing.
        okButton_ = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
    }
    // Later code uses these two without testing them, CollectDmxSettings for one, so building
    // stops here, before any page is filled or the timer started.
    if (notebook_ == nullptr || okButton_ == nullptr) {
        ZEL_LOG_ERROR("The preferences layout lacks its notebook or OK button");
        return false;
    }
    // The projector-wall page belongs to the larger edition only.
    if (layerCount_ == 12) {
        // This comes before the page indexes are looked up below, because removing a page shifts
        // those behind it down by one.
        if (wxWindow* walls = notebook_->FindWindow(XRCID("ID_PANEL_PROJECTORS"))) {
            const int index = notebook_->FindPage(walls);
            if (index != wxNOT_FOUND) {
                // RemovePage takes the page out of the notebook without destroying the window, so
                // it is hidden as well or it could still be painted.
                notebook_->RemovePage(static_cast<size_t>(index));
                walls->Hide();
            }
        }
    }
    // Gives a page's index in the notebook as it now stands, or wxNOT_FOUND, which SetTabError
    // accepts and ignores.
    const auto pageOf = [&](const char* name) {
        wxWindow* page = notebook_->FindWindow(XRCID(name));
        return page != nullptr ? notebook_->FindPage(page) : wxNOT_FOUND;
    };
    dmxPageIndex_ = pageOf("ID_PANEL_DMX");
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &PreferencesDialog::OnPageChanging, this);
    std::shared_ptr<wxBitmap> error = BitmapResourceService::Instance()->GetBitmap(Path(L"bitmap:miscs/error.png"));
    if (error != nullptr && error->IsOk()) {
        auto* images = new wxImageList(16, 16); // the notebook owns it
        // The index stays at its previous value when the picture cannot be loaded; SetTabError
        // then shows no image instead of a wrong one.
        errorImageIndex_ = images->Add(*error);
        notebook_->AssignImageList(images);
    }
    displayPageIndex_ = pageOf("ID_PANEL_DISPLAY");
    ledPageIndex_ = pageOf("ID_PANEL_LED");

    // The order below matters. The control pointers must be found first, and BuildDisplayControls
    // sets the LED check box that BuildLedPage reads to enable the merger controls.
    FindControls();
    BuildDisplayControls();
    BuildGeneralControls();
    BuildLedPage();
    BuildMidiPage();
    BuildAudioPage();
    BuildInformationPage();
    BuildDmxPage();

    // The MIDI page is the theater mode's.
    if (applicationMode_ == 0) {
        if (wxWindow* midi = notebook_->FindWindow(XRCID("ID_PANEL_MIDI"))) {
            midi->Hide();
            const int index = notebook_->FindPage(midi);
            if (index != wxNOT_FOUND) {
                // Detached, not destroyed: midiDevices_ still points at a living list, which OnOK
                // reads in this mode too.
                notebook_->RemovePage(static_cast<size_t>(index));
            }
        }
    }

    if (GetSizer() != nullptr) {
        GetSizer()->SetSizeHints(this);
    }
    Fit();
    // Ticks every half second for the layer information text and the LED output status.
    timer_.Start(500, wxTIMER_CONTINUOUS);

    // The grids received their columns in BuildDmxPage, so from here validation really runs. The
    // rows are filled from layerPatch_ first, and ApplyDmxInterfaceSelection then sets the
    // universe limits and does the first full check.
    EnableMasterControls();
    FillLayerPatchGrid();
    ApplyDmxInterfaceSelection();
    return true;
}

// Looks the controls up once and keeps the pointers; the windows themselves belong to the dialog.
// A control missing from the layout stays null. The assertion at the end names those that the DMX
// code uses without a test.
void PreferencesDialog::FindControls()
{
    dmxInterfaces_ = Find<wxChoice>(*this, "ID_PREFS_DMXINTERFACES");
    artNetPanel_ = Find<wxPanel>(*this, "ID_ARTNET_PANEL");
    enttecPanel_ = Find<wxPanel>(*this, "ID_ENTTEC_PRO_PANEL");
    manetPanel_ = Find<wxPanel>(*this, "ID_MANET_PANEL");
    subnet_ = Find<wxSpinCtrl>(*this, "ID_PREFS_SUBNET");
    universe_ = Find<wxSpinCtrl>(*this, "ID_PREFS_UNIVERSE");
    universeCount_ = Find<wxSpinCtrl>(*this, "ID_PREFS_UNIVERSE_COUNT");
    nodeName_ = Find<wxTextCtrl>(*this, "ID_PREFS_ARTNET_NODE_NAME");
    artNetIp_ = Find<wxChoice>(*this, "ID_PREFS_IP");
    enttecDetails_ = Find<wxTextCtrl>(*this, "ID_ENTTECPRO_DETAILS");
    manetSession_ = Find<wxSpinCtrl>(*this, "ID_MANET_SESSION");
    manetUniverse_ = Find<wxSpinCtrl>(*this, "ID_MANET_UNIVERSE");
    manetUniverseLabel_ = Find<wxStaticText>(*this, "ID_MANET_UNIVERSE_LABEL");
    manetUniverseCount_ = Find<wxSpinCtrl>(*this, "ID_MANET_UNIVERSE_COUNT");
    manetIp_ = Find<wxChoice>(*this, "ID_MANET_IP");
    manetMode_ = Find<wxChoice>(*this, "ID_MANET_MODE");
    layersFixture_ = Find<wxChoice>(*this, "ID_PREFS_LAYERS_FIXTURE");
    masterFixture_ = Find<wxChoice>(*this, "ID_PREFS_MASTER_FIXTURE");
    masterFixtureStatic_ = Find<wxStaticText>(*this, "ID_MASTER_FIXTURE_STATIC");
    masterActive_ = Find<wxCheckBox>(*this, "ID_PREFS_MASTER_ACTIVE");
    masterGrid_ = Find<wxGrid>(*this, "ID_MASTER_FIXTURE_GRID");
    layerGrid_ = Find<wxGrid>(*this, "ID_LAYERS_FIXTURE_GRID");
    masterFixtureSizeText_ = Find<wxTextCtrl>(*this, "ID_PREFS_MASTER_FIXTURE_SIZE");
    layersFixtureSizeText_ = Find<wxTextCtrl>(*this, "ID_PREFS_LAYERS_FIXTURE_SIZE");
    layerNumber_ = Find<wxSpinCtrl>(*this, "ID_PREFS_LAYER_NUMBER");
    applyButton_ = Find<wxButton>(*this, "ID_PREFS_DMX_APPLY_BUTTON");
    autoPatchButton_ = Find<wxButton>(*this, "ID_PREFS_AUTOPATCH");
    patchingStatus_ = Find<wxStaticText>(*this, "ID_PREFS_PATCHING_STATUS");
    errorLabel_ = Find<wxStaticText>(*this, "ID_PREFS_ERROR_LABEL");
    ledStatusLabel_ = Find<wxStaticText>(*this, "ID_STRANDEL_STATUS_LABEL");
    strandelActive_ = Find<wxCheckBox>(*this, "ID_STRANDEL_ACTIVE");
    quorlNetActive_ = Find<wxCheckBox>(*this, "ID_QUORNET_MAPPER_ACTIVE");
    midiDevices_ = Find<wxCheckListBox>(*this, "ID_PREFS_MIDI_DEVICES");
    customResolution_ = Find<wxCheckBox>(*this, "ID_PREFS_CUSTOMRES");
    customWidth_ = Find<wxTextCtrl>(*this, "ID_PREFS_CUSTOMWIDTH");
    customHeight_ = Find<wxTextCtrl>(*this, "ID_PREFS_CUSTOMHEIGHT");
    autoStartCueList_ = Find<wxCheckBox>(*this, "ID_PREFS_AUTOSTART_CUELIST");
    autoStartCueListChoice_ = Find<wxChoice>(*this, "ID_PREFS_AUTOSTART_CUELIST_CHOICE");
    monitors_ = Find<wxChoice>(*this, "ID_PREFS_MONITORS");
    resolutions_ = Find<wxChoice>(*this, "ID_PREFS_RESOLUTIONS");
    ledMergerMode_ = Find<wxChoice>(*this, "ID_STRANDEL_MERGER_MODE");
    ledMergerIntensity_ = Find<wxSlider>(*this, "ID_STRANDEL_MERGER_INTENSITY_SLIDER");
    ledMergerIntensityText_ = Find<wxTextCtrl>(*this, "ID_STRANDEL_MERGER_INTENSITY_EDIT");
    audioDrivers_ = Find<wxChoice>(*this, "ID_PREFS_AUDIO_DRIVERTYPE");
    audioInputs_ = Find<wxChoice>(*this, "ID_PREFS_AUDIO_INPUT");
    audioOutputs_ = Find<wxChoice>(*this, "ID_PREFS_AUDIO_OUTPUT");
    audioBufferSizes_ = Find<wxChoice>(*this, "ID_PREFS_AUDIO_BUFFERSIZE");
    audioHardwareSetup_ = Find<wxButton>(*this, "ID_PREFS_AUDIO_HWSETUP");
    wxASSERT_MSG(dmxInterfaces_ != nullptr && layerGrid_ != nullptr && masterGrid_ != nullptr &&
                     layerNumber_ != nullptr && patchingStatus_ != nullptr && errorLabel_ != nullptr,
                 "the DMX page lacks a control");
}

// The controls OK collects beside the DMX page, as the preferences stand.
void PreferencesDialog::BuildDisplayControls()
{
    // One snapshot serves the whole method, so the controls show values that belong together.
    const std::shared_ptr<const PreferencesSettingsRecord> p = Preferences::Instance()->GetSnapshot();
    const auto check = [&](const char* name, bool value) {
        if (auto* box = Find<wxCheckBox>(*this, name)) {
            box->SetValue(value);
        }
    };
    // The stored number is the list index. It is clamped, so an old or damaged setting still
    // selects an entry: index 5 in a list of three selects entry 2. An empty list is left alone.
    const auto select = [&](const char* name, int index) {
        if (auto* choice = Find<wxChoice>(*this, name); choice != nullptr && choice->GetCount() > 0) {
            choice->SetSelection(std::clamp(index, 0, static_cast<int>(choice->GetCount()) - 1));
        }
    };
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not start the
    // handlers for user input.
    const auto text = [&](const char* name, int value) {
        if (auto* field = Find<wxTextCtrl>(*this, name)) {
            field->ChangeValue(wxString::Format("%d", value));
        }
    };
    // With 12 layers the list shrinks to a single fixed entry. Its index 0 is not mode 0: OnOK
    // reads this list with 36 layers only and otherwise stores mode 1.
    if (auto* mode = Find<wxChoice>(*this, "ID_PREFS_APP_MODE"); mode != nullptr && layerCount_ == 12) {
        mode->Clear();
        mode->Append(_("Theater"));
        mode->SetSelection(0);
        mode->Disable();
    } else {
        select("ID_PREFS_APP_MODE", applicationMode_);
    }
    if (auto* outputs = Find<wxChoicebook>(*this, "ID_PREF_OUTPUTMODE_NOTEBOOK")) {
        // The smaller edition has no video mapping.
        if (layerCount_ == 12 && outputs->GetPageCount() > 1) {
            outputs->DeletePage(1);
        }
        // The second test covers the page deleted above: a stored mode 1 then leaves the first
        // page showing, as asking for page 1 of one page would be out of range.
        if (p->displayOutputMode <= 1 && p->displayOutputMode < outputs->GetPageCount()) {
            outputs->ChangeSelection(p->displayOutputMode);
        }
    }
    check("ID_PREFS_EXCLUSIVE", p->exclusiveMode);
    text("ID_PREFS_CUSTOMWIDTH", p->width);
    text("ID_PREFS_CUSTOMHEIGHT", p->height);
    text("ID_PREFS_SPANW", p->softEdgeX);
    text("ID_PREFS_SPANH", p->softEdgeY);
    select("ID_PREFS_ACCURACY", p->engineAccuracy);
    select("ID_PREFS_TIMEREF", p->timingSource);
    check("ID_OPENGLUI", p->enableOpenGLUI);
    check("ID_PREFS_HIDECURSOR", p->hideMenuBarCursor);
    check("ID_PREFS_FULLSCREEN_AT_STARTUP", p->autoFullScreen);
    check("ID_PREFS_MAXIMIZE_AT_STARTUP", p->autoMaximize);
    check("ID_PREFS_UPLOAD_CRASH_REPORTS", p->enableCrashReportUpload);
    check("ID_FADE_OUT_ON_PATCH_CHANGE", p->fadeOutOnPatchChange);
    check("ID_PREFS_AUTOSTART_CUELIST", p->autoStartCueList);
    check("ID_STRANDEL_ACTIVE", p->strandelOutputActive);
    check("ID_QUORNET_MAPPER_ACTIVE", p->quorlNetOutputActive);
    // Held in a member because no control shows the path; an import replaces it and OnOK writes it
    // to the record.
    ledMappingFilePath_ = p->strandelOutputFile;
    // The monitor has to be selected before the resolutions are listed, since FillResolutionList
    // asks for the modes of the selected monitor.
    FillMonitorList();
    FillResolutionList();
    if (auto* warning = Find<wxStaticText>(*this, "ID_PREFS_DISPLAY_WARNING_DISPLAY_TIME_REFERENCE")) {
        warning->SetLabel(p->timingSource == 1 ? kDisplayTimingWarning : L"");
    }
    if (wxWindow* correction = FindWindow(XRCID("ID_PREFS_GEOMETRICORRECTION"))) {
        correction->Show(layerCount_ == 36);
        correction->Enable(layerCount_ == 36);
    }
    // Attached to the video-mapping editor (state 1), its project is the editor's.
    const Project* running = Project::Existing();
    const QoxIntegrationService* link = running != nullptr ? running->GetIntegrationLink().get() : nullptr;
    // Without a project or a link the buttons stay disabled too, because detached is then false.
    const bool detached = link != nullptr && link->GetLinkState() == 2;
    for (const char* name : {"ID_MIROVANE_FILE_SELECT", "ID_MIROVANE_FILE_EDIT"}) {
        if (wxWindow* button = FindWindow(XRCID(name))) {
            button->Enable(detached);
        }
    }
}

// Lists the monitors by name and selects the stored one. When that monitor is no longer connected,
// the last in the list is taken instead.
void PreferencesDialog::FillMonitorList()
{
    if (monitors_ == nullptr) {
        return;
    }
    monitors_->Clear();
    MonitorService* service = MonitorService::Get();
    if (service == nullptr) {
        return;
    }
    for (auto it = service->CreateIterator(); !it->IsDone(); it->Next()) {
        monitors_->Append(wxString(it->Current()->GetName()));
    }
    if (!monitors_->SetStringSelection(Preferences::Instance()->GetSelectedMonitor()) && monitors_->GetCount() > 0) {
        monitors_->SetSelection(static_cast<int>(monitors_->GetCount()) - 1);
    }
}

// Lists the modes of the selected monitor and selects the stored size. If that size is not among
// them, the dialog changes to a custom resolution holding the stored numbers. It runs at build
// time and again whenever another monitor is chosen.
void PreferencesDialog::FillResolutionList()
{
    if (resolutions_ == nullptr) {
        return;
    }
    const Preferences* preferences = Preferences::Instance();
    GPUCapabilities capabilities;
    if (GPULevelService* gpu = GPULevelService::Existing()) {
        gpu->GetCapabilities(capabilities);
    }
    // A maximum of 0 means that the texture limit is not known, and then no mode is filtered out.
    // With a limit of 8192, a mode 10240 wide is left off the list.
    const int limit = capabilities.TextureSizeMax > 0 ? capabilities.TextureSizeMax : INT32_MAX;
    MonitorService* service = MonitorService::Get();
    Monitor* monitor = service != nullptr && monitors_ != nullptr
                           ? service->FindMonitor(monitors_->GetStringSelection().ToStdWstring())
                           : nullptr;
    // True when the monitor entry covers several screens, which adds their number to the labels
    // and enables the arrangement buttons.
    bool spans = false;
    if (monitor != nullptr) {
        resolutions_->Clear();
        const int screens = monitor->GetDescription().spanCount;
        spans = screens > 1;
        for (auto it = monitor->GetResolutions().CreateIterator(); !it->IsDone(); it->Next()) {
            const MonitorResolution& mode = *it->Current();
            if (mode.width > limit || mode.height > limit) {
                continue;
            }
            const wxString label = spans ? wxString::Format("%dx%dx%d", mode.width, mode.height, screens)
                                         : wxString::Format("%dx%d", mode.width, mode.height);
            // The label may carry the screen count ("1920x1080x2"), but the attached string stays
            // "1920x1080". The comparison with the stored size below and the parsing in OnOK both
            // use that string. The list takes ownership of the data object.
            resolutions_->Append(label, new wxStringClientData(wxString::Format("%dx%d", mode.width, mode.height)));
        }
        // Clears any automatic selection, so that a missing selection after the loop means that
        // the stored size was not found.
        resolutions_->SetSelection(wxNOT_FOUND);
        const wxString stored = wxString::Format("%dx%d", preferences->GetWidth(), preferences->GetHeight());
        for (unsigned i = 0; i < resolutions_->GetCount(); ++i) {
            auto* data = dynamic_cast<wxStringClientData*>(resolutions_->GetClientObject(i));
            if (data != nullptr && data->GetData() == stored) {
                resolutions_->SetSelection(static_cast<int>(i));
                break;
            }
        }
    }
    // Reached as well when no monitor was found and the list has no selection. The custom fields
    // take the stored size, each side cut to the texture limit.
    if (resolutions_->GetSelection() == wxNOT_FOUND) {
        if (customResolution_ != nullptr) {
            customResolution_->SetValue(true);
        }
        if (customWidth_ != nullptr && customHeight_ != nullptr) {
            customWidth_->ChangeValue(wxString::Format("%d", std::min(preferences->GetWidth(), limit)));
            customHeight_->ChangeValue(wxString::Format("%d", std::min(preferences->GetHeight(), limit)));
        }
    }
    UpdateCustomResolutionControls();
    // Comes after the custom box was decided from the missing selection. The first entry is
    // selected merely so that the list is not blank if the user turns the custom size off.
    if (resolutions_->GetSelection() == wxNOT_FOUND && resolutions_->GetCount() > 0) {
        resolutions_->SetSelection(0);
    }
    UpdateArrangementRadios(spans);
}

// The stored arrangement counts from 1 in the order of the names, so button i stands for i + 1: a
// stored 3 selects the third name. With a single screen the buttons are disabled and keep their
// state.
void PreferencesDialog::UpdateArrangementRadios(bool spans)
{
    const int arrangement = Preferences::Instance()->GetMultiMonitorArrangement();
    const char* names[] = {"ID_PREFS_MMONITORAR_HORIZONTAL", "ID_PREFS_MMONITORAR_VERTICAL",
                           "ID_PREFS_MMONITORAR_HORIZONTALINV", "ID_PREFS_MMONITORAR_VERTICALINV"};
    for (int i = 0; i < 4; ++i) {
        if (auto* radio = Find<wxRadioButton>(*this, names[i])) {
            radio->Enable(spans);
            if (spans && arrangement == i + 1) {
                radio->SetValue(true);
            }
        }
    }
}

// Start-up, cue player and previews.
void PreferencesDialog::BuildGeneralControls()
{
    const Preferences* preferences = Preferences::Instance();
    if (autoStartCueListChoice_ != nullptr) {
        autoStartCueListChoice_->Clear();
        CueListSet lists;
        // A failed load leaves the list empty, and the stored index then selects nothing.
        if (CueListService::Load(lists)) {
            for (const std::wstring& name : lists.GetCueListNames()) {
                autoStartCueListChoice_->Append(wxString(name));
            }
        }
        const int index = preferences->GetAutoStartCueListIndex();
        // The index is checked because the lists may have become fewer since it was stored.
        if (index >= 0 && static_cast<unsigned>(index) < autoStartCueListChoice_->GetCount()) {
            autoStartCueListChoice_->SetSelection(index);
        }
    }
    if (auto* quality = Find<wxSlider>(*this, "ID_PREFS_PREVIEW_Q")) {
        // OnOK stores the slider position divided by 3. The factor here is slightly more than 3 so
        // that cutting to an integer does not lose a step: position 2 is stored as 0.667 and comes
        // back as 2.07, so 2. This holds for positions up to 29.
        quality->SetValue(static_cast<int>(preferences->GetPreviewQuality() * 3.1F));
    }
    if (auto* latency = Find<wxSlider>(*this, "ID_PREFS_PREVIEW_LATENCY")) {
        // The same scheme against OnOK's factor of 0.5: position 7 is stored as 3.5 and returns as
        // 7.35, so 7. The slider is filled although hidden, because OnOK still reads it back into
        // the record.
        latency->SetValue(static_cast<int>(preferences->GetMasterPreviewLatency() * 2.1F));
        latency->Hide();
    }
    for (const char* name :
         {"ID_PREFS_PREVIEW_LATENCY_TITLE", "ID_PREFS_PREVIEW_LATENCY_LABEL_1", "ID_PREFS_PREVIEW_LATENCY_LABEL_2"}) {
        if (wxWindow* label = FindWindow(XRCID(name))) {
            label->Hide();
        }
    }
    if (wxWindow* openGl = FindWindow(XRCID("ID_OPENGLUI"))) {
        openGl->Show();
    }
    if (auto* style = Find<wxChoice>(*this, "ID_PREFS_PREVIEW_STYLE"); style != nullptr && style->GetCount() > 0) {
        style->SetSelection(std::clamp(preferences->GetLayerPreviewStyle(), 0, static_cast<int>(style->GetCount()) - 1));
    }
    if (auto* divider = Find<wxSpinCtrl>(*this, "ID_PREFS_FLASH_RATE_FACTOR")) {
        divider->SetValue(preferences->GetFlashRateDivider());
    }
}

// The modes are appended in numeric order, so a list index is the mode number itself.
// RefreshLedMergerControls and OnLedMergerModeChoice convert between that index and the control
// value and rely on this.
void PreferencesDialog::BuildLedPage()
{
    if (ledMergerMode_ != nullptr) {
        ledMergerMode_->Clear();
        for (int mode = 0; mode < 10; ++mode) {
            ledMergerMode_->Append(wxString::FromUTF8(LEDOutputDLLService::GetMergerModeName(mode)));
        }
    }
    if (auto* label = Find<wxStaticText>(*this, "ID_MAPPING_FILE_LABEL")) {
        label->SetLabel(wxEmptyString);
    }
    EnableLedMergerControls();
}

// The merger controls follow the LED output check box and are disabled when that box is missing.
// It has to be called after the box is changed in code, because SetValue on a check box sends no
// event.
void PreferencesDialog::EnableLedMergerControls()
{
    const bool on = strandelActive_ != nullptr && strandelActive_->GetValue();
    for (wxWindow* control : std::initializer_list<wxWindow*>{ledMergerMode_, ledMergerIntensity_, ledMergerIntensityText_}) {
        if (control != nullptr) {
            control->Enable(on);
        }
    }
}

// Reads the live control variables and not the preferences, as those values can change while the
// dialog is closed. Show calls it each time the dialog is about to appear.
void PreferencesDialog::RefreshLedMergerControls()
{
    MasterControl* master = MasterControl::Instance();
    const ControlVariable* mode = master->FindVariable(MakeFourCharCode("STMM"));
    const ControlVariable* intensity = master->FindVariable(MakeFourCharCode("STMI"));
    if (ledMergerMode_ != nullptr && mode != nullptr) {
        ledMergerMode_->SetSelection(LEDOutputDLLService::MergerModeFromValue(mode->GetValue()));
    }
    if (intensity != nullptr) {
        // The variable is a fraction and the controls show per cent: 0.5 becomes 50. It is
        // rounded, because cutting could show a value one lower when the fraction has no exact
        // binary form.
        const int percent = static_cast<int>(std::lround(intensity->GetValue() * 100.0F));
        if (ledMergerIntensity_ != nullptr) {
            ledMergerIntensity_->SetValue(percent);
        }
        if (ledMergerIntensityText_ != nullptr) {
            // ChangeValue keeps OnLedMergerIntensityText from running and writing the rounded
            // figure back to the variable.
            ledMergerIntensityText_->ChangeValue(wxString::Format("%i", percent));
        }
    }
}

// Fills the device list and the keyboard bank controls. controllerSources_ gets one entry per list
// row in the same order, and OnOK uses the row number to find the device. Adding a row without a
// source, or sorting the list, would switch the wrong device.
void PreferencesDialog::BuildMidiPage()
{
    const Preferences* preferences = Preferences::Instance();
    if (midiDevices_ != nullptr) {
        midiDevices_->Clear();
        controllerSources_.clear();
        if (MidiService* midi = MidiService::Get()) {
            for (const std::unique_ptr<MidiDevice>& device : midi->GetInputs()) {
                // A plain pointer to a device that MidiService owns.
                controllerSources_.push_back(device.get());
                const std::wstring name = device->GetDeviceName();
                const bool active = !preferences->IsMidiDeviceInactive(name);
                // A device that is meant to be active but is not open gets the marker text and
                // stays unticked. One the user has disabled is listed under its plain name, since
                // being closed is normal for it.
                if (!device->IsOpen() && active) {
                    midiDevices_->Append(wxString(name + kCouldNotBeOpened));
                } else {
                    const int item = midiDevices_->Append(wxString(name));
                    midiDevices_->Check(static_cast<unsigned>(item), active);
                }
            }
        }
    }
    if (auto* channel = Find<wxSpinCtrl>(*this, "ID_KEYBOARD_CHANNEL")) {
        channel->SetValue(preferences->GetKeyboardBanksChannel());
    }
    ShowKeyboardBanks(preferences->GetKeyboardBanksOmni());
}

// Sets both buttons from one flag, so they cannot disagree, and leaves the channel number editable
// just when a single channel is used.
void PreferencesDialog::ShowKeyboardBanks(bool omni)
{
    if (auto* radio = Find<wxRadioButton>(*this, "ID_KEYBOARD_USE_OMNI")) {
        radio->SetValue(omni);
    }
    if (auto* radio = Find<wxRadioButton>(*this, "ID_KEYBOARD_USE_CHANNEL")) {
        radio->SetValue(!omni);
    }
    if (wxWindow* channel = FindWindow(XRCID("ID_KEYBOARD_CHANNEL"))) {
        channel->Enable(!omni);
    }
}

// Fills the audio controls from the running sound system. The sizes must be in their list before
// ApplyAudioDriverType selects one, and shownAudio_ must be taken after the lists are final,
// because OnOK compares against it.
void PreferencesDialog::BuildAudioPage()
{
    AudioService* audio = AudioService::Get();
    if (audioDrivers_ != nullptr) {
        audioDrivers_->Clear();
        if (audio != nullptr) {
            for (int i = 0; i < audio->GetDriverCount(); ++i) {
                audioDrivers_->Append(wxString(audio->GetDriverName(i)));
            }
            audioDrivers_->SetStringSelection(audio->GetCurrentDriverName());
        }
        // Remembered as the driver to return to. With no selection it falls back to the first
        // entry, so it never holds wxNOT_FOUND.
        audioDriverIndex_ = std::max(audioDrivers_->GetSelection(), 0);
    }
    if (audioBufferSizes_ != nullptr) {
        audioBufferSizes_->Clear();
        for (const char* size : {"256", "512", "1024", "2048"}) {
            audioBufferSizes_->Append(size);
        }
    }
    if (!ApplyAudioDriverType() && audioBufferSizes_ != nullptr) {
        // Without a sound system the stored size stands.
        audioBufferSizes_->SetStringSelection(wxString::Format("%d", Preferences::Instance()->GetAudioBufferSize()));
    }
    // Also happens when the driver ties the output to the input, because the output list is then
    // left empty.
    if (audioOutputs_ != nullptr && audioOutputs_->GetCount() == 0) {
        audioOutputs_->Append(kNoAudio);
        audioOutputs_->SetSelection(0);
    }
    // The texts as first shown, in the order driver, input, output; OnOK addresses them as 0, 1
    // and 2.
    shownAudio_ = {Selected(audioDrivers_), Selected(audioInputs_), Selected(audioOutputs_)};
    if (auto* gain = Find<wxSlider>(*this, "ID_PREFS_AUDIO_INPUT_VOLUME")) {
        gain->SetValue(Preferences::Instance()->GetAudioInGain());
        wxCommandEvent shown(wxEVT_SLIDER, gain->GetId());
        // Calls the handler directly, since SetValue sends no event. It writes the percentage
        // label and passes the gain to the sound system.
        OnAudioInputVolume(shown);
    }
    if (auto* offset = Find<wxSpinCtrl>(*this, "ID_PREFS_TIMECODE_OFFSET")) {
        offset->SetValue(TimeCodeLibrary::Instance()->GetOffset());
    }
    if (auto* source = Find<wxChoice>(*this, "ID_PREFS_TIMECODE_SOURCE")) {
        source->Clear();
        source->Append(_("Audio"));
        source->SetSelection(0);
    }
}

// Switches the sound system to the chosen driver and refills the lists that depend on it. If the
// driver does not start, it returns false before touching any list or audioDriverIndex_, which
// therefore still names the last driver that worked.
bool PreferencesDialog::ApplyAudioDriverType()
{
    AudioService* audio = AudioService::Get();
    if (audio == nullptr || audioDrivers_ == nullptr || !audio->SelectDriver(Selected(audioDrivers_))) {
        return false;
    }
    audioDriverIndex_ = std::max(audioDrivers_->GetSelection(), 0);
    if (audioInputs_ != nullptr) {
        audioInputs_->Clear();
        for (int i = 0; i < audio->GetInputDeviceCount(); ++i) {
            audioInputs_->Append(wxString(audio->GetInputDeviceName(i)));
        }
        audioInputs_->SetStringSelection(audio->GetCurrentInputDeviceName());
    }
    if (audioHardwareSetup_ != nullptr) {
        audioHardwareSetup_->Show(audio->GetCurrentDriverName() == L"ASIO");
    }
    if (audioOutputs_ != nullptr) {
        audioOutputs_->Clear();
        // Some drivers use one device for both directions. The output list is then hidden and left
        // empty, as there is nothing to choose.
        const bool fixed = audio->OutputFollowsInput();
        audioOutputs_->Show(!fixed);
        if (!fixed) {
            for (int i = 0; i < audio->GetOutputDeviceCount(); ++i) {
                audioOutputs_->Append(wxString(audio->GetOutputDeviceName(i)));
            }
        }
        audioOutputs_->SetStringSelection(audio->GetCurrentOutputDeviceName());
    }
    EnableAudioHardwareSetup();
    if (audioBufferSizes_ != nullptr) {
        // Shows the size the driver reports, which need not be the stored one. A size outside the
        // four listed leaves the selection as it was.
        audioBufferSizes_->SetStringSelection(wxString::Format("%d", audio->GetBufferFrames()));
    }
    return true;
}

// No driver here has a set-up panel of its own.
void PreferencesDialog::EnableAudioHardwareSetup()
{
    if (audioHardwareSetup_ != nullptr) {
        audioHardwareSetup_->Disable();
    }
}

// Shows the graphics level, 0 when the service does not exist, and whether statistics are being
// collected.
void PreferencesDialog::BuildInformationPage()
{
    if (auto* level = Find<wxStaticText>(*this, "ID_PREFS_GPULEVEL")) {
        const GPULevelService* gpu = GPULevelService::Existing();
        level->SetLabel(wxString::Format("%d", gpu != nullptr ? static_cast<int>(gpu->GetLevel()) : 0));
    }
    if (auto* info = Find<wxCheckBox>(*this, "ID_PREFS_DISPLAY_INFO")) {
        const MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
        info->SetValue(sources != nullptr && sources->IsStatisticsEnabled());
    }
}

// Loads the DMX settings into the controls and the patch members, then creates the grids from
// them. Until CreateGrids runs the layer grid has no columns, and RevalidateDmx returns at once;
// the fixture lists filled before that would otherwise check a patch not yet loaded.
void PreferencesDialog::BuildDmxPage()
{
    const std::shared_ptr<const PreferencesSettingsRecord> p = Preferences::Instance()->GetSnapshot();
    FillNetworkInterfaces();
    FillDmxInterfaceList();
    dmxInterfaces_->SetStringSelection(p->dmxInterface);
    FillLayerFixtureList();
    FillMasterFixtureList();

    // The range goes first, because a spin control limits a new value to its current range.
    layerNumber_->SetRange(0, layerCount_);
    layerNumber_->SetValue(p->numberOfLayers);
    layerPatch_ = p->layerAddresses;
    // Makes the patch as long as the stored layer count. Missing entries start at universe 0,
    // channel 1, surplus ones are dropped, and a negative count gives an empty patch.
    layerPatch_.resize(static_cast<size_t>(std::max(0, p->numberOfLayers)), PatchEntry{0, 1});
    if (masterActive_ != nullptr) {
        masterActive_->SetValue(p->masterActive);
    }
    masterStartChannel_ = p->masterStartChannel;
    masterUniverse_ = p->masterUniverse;
    ShowStatus(_("Patching is valid."), ValidColour());
    errorLabel_->SetForegroundColour(ErrorColour());
    if (ledStatusLabel_ != nullptr) {
        ledStatusLabel_->SetForegroundColour(ErrorColour());
    }

    CreateGrids();

    if (subnet_ != nullptr) {
        subnet_->SetValue(p->subnet);
    }
    if (universe_ != nullptr) {
        universe_->SetValue(p->universe);
    }
    if (universeCount_ != nullptr) {
        universeCount_->SetValue(p->universeCount);
    }
    if (nodeName_ != nullptr) {
        nodeName_->ChangeValue(p->artNetNodeName);
    }
    if (manetSession_ != nullptr) {
        manetSession_->SetValue(p->grandMaSession);
    }
    if (p->grandMaMode == 1 && manetUniverse_ != nullptr && manetUniverseLabel_ != nullptr) {
        // Widened before the value is set below, or a stored universe such as 200 would be cut to
        // the narrower range of the layout.
        manetUniverse_->SetRange(1, 256);
        manetUniverseLabel_->SetLabel("(1-256)");
    }
    if (manetUniverse_ != nullptr) {
        manetUniverse_->SetValue(p->grandMaUniverse);
    }
    if (manetUniverseCount_ != nullptr) {
        manetUniverseCount_->SetValue(p->grandMaUniverseCount);
    }
    if (manetMode_ != nullptr && manetMode_->GetCount() > 0) {
        manetMode_->SetSelection(std::clamp(p->grandMaMode, 0, static_cast<int>(manetMode_->GetCount()) - 1));
    }
    // Mode 1 works with a single universe, so the count fields are hidden. They stay in the window
    // and CollectDmxSettings still reads them, which keeps the stored counts.
    if (applicationMode_ == 1) {
        if (auto* label = Find<wxStaticText>(*this, "ID_PREFS_UNIVERSE_LABEL")) {
            label->SetLabel(_("Universe"));
        }
        for (const char* name : {"ID_PREFS_UNIVERSE_COUNT_LABEL", "ID_PREFS_UNIVERSE_COUNT_LABEL2",
                                 "ID_MANET_UNIVERSE_COUNT_LABEL", "ID_MANET_UNIVERSE_COUNT_LABEL2",
                                 "ID_PREFS_UNIVERSE_COUNT", "ID_MANET_UNIVERSE_COUNT"}) {
            if (wxWindow* window = FindWindow(XRCID(name))) {
                window->Hide();
            }
        }
    }
    ShowDmxInterfacePanel(GetDmxInterfaceKind(p->dmxInterface));
    ShowEnttecDetails();
    ShowVeskDetails();
    if (wxWindow* fixturePanel = FindWindow(XRCID("ID_ULTOR_MODE_DMX_PANEL"))) {
        fixturePanel->Show(applicationMode_ == 0);
    }
}

// Offers the machine's addresses for both protocols. The label adds the adapter name, while the
// attached string is the bare address that is stored and compared. "ALL" exists in the first list
// alone.
void PreferencesDialog::FillNetworkInterfaces()
{
    if (artNetIp_ == nullptr || manetIp_ == nullptr) {
        return;
    }
    const std::shared_ptr<const PreferencesSettingsRecord> p = Preferences::Instance()->GetSnapshot();
    artNetIp_->Clear();
    manetIp_->Clear();
    artNetIp_->Append("ALL", new wxStringClientData("ALL"));
    if (p->artNetIpAddress == L"ALL") {
        artNetIp_->SetSelection(0);
    }
    for (const NetworkInterface& network : GetNetworkInterfaces()) {
        const wxString address = wxString::FromUTF8(Ipv4ToString(network.address));
        const wxString label = address + " (" + wxString(network.adapterName) + ")";
        const int art = artNetIp_->Append(label, new wxStringClientData(address));
        const int ma = manetIp_->Append(label, new wxStringClientData(address));
        if (address.ToStdWstring() == p->artNetIpAddress) {
            artNetIp_->SetSelection(art);
        }
        if (address.ToStdWstring() == p->grandMaIpAddress) {
            manetIp_->SetSelection(ma);
        }
    }
    for (wxChoice* list : {artNetIp_, manetIp_}) {
        // A stored address that the machine does not have now leaves no selection, and the first
        // entry is shown instead. CollectDmxSettings then records the entry shown.
        if (list->GetSelection() == wxNOT_FOUND && list->GetCount() > 0) {
            list->SetSelection(0);
        }
    }
}

// The device names serve as keys: the chosen text is stored in the preferences and later handed to
// FindDevice.
void PreferencesDialog::FillDmxInterfaceList()
{
    dmxInterfaces_->Clear();
    if (DMXService* service = DMXService::Instance()) {
        for (const std::unique_ptr<DMXDevice>& device : service->GetDevices()) {
            dmxInterfaces_->Append(wxString(device->GetDeviceName()));
        }
    }
}

// Lists the layer fixtures of the project and selects the stored one, or the first when it is not
// there. The size is updated at the end because selecting in code sends no event.
void PreferencesDialog::FillLayerFixtureList()
{
    if (layersFixture_ == nullptr) {
        return;
    }
    layersFixture_->Clear();
    const Project* project = Project::Existing();
    if (project != nullptr && project->GetLayerFixtures() != nullptr) {
        for (const Fixture& fixture : project->GetLayerFixtures()->GetFixtures()) {
            layersFixture_->Append(wxString(fixture.GetName()));
        }
    }
    layersFixture_->SetStringSelection(Preferences::Instance()->GetLayersFixture());
    if (layersFixture_->GetSelection() == wxNOT_FOUND && layersFixture_->GetCount() > 0) {
        layersFixture_->SetSelection(0);
    }
    UpdateLayerFixtureSize();
}

// The same for the master fixture, taken from the project's separate master list.
void PreferencesDialog::FillMasterFixtureList()
{
    if (masterFixture_ == nullptr) {
        return;
    }
    masterFixture_->Clear();
    const Project* project = Project::Existing();
    if (project != nullptr && project->GetMasterFixtures() != nullptr) {
        for (const Fixture& fixture : project->GetMasterFixtures()->GetFixtures()) {
            masterFixture_->Append(wxString(fixture.GetName()));
        }
    }
    masterFixture_->SetStringSelection(Preferences::Instance()->GetMasterFixture());
    if (masterFixture_->GetSelection() == wxNOT_FOUND && masterFixture_->GetCount() > 0) {
        masterFixture_->SetSelection(0);
    }
    UpdateMasterFixtureSize();
}

namespace {

// What the grid's border takes of its window.
wxSize GridFrame(const wxGrid& grid)
{
    // The client area leaves out the border and any visible scroll bar, so the difference grows
    // while the grid scrolls.
    return grid.GetSize() - grid.GetClientSize();
}

// The labels, every column and the first rows: what the grid must show
// for those rows to be whole.
wxSize GridContent(const wxGrid& grid, int rows)
{
    int width = grid.GetRowLabelSize();
    for (int c = 0; c < grid.GetNumberCols(); ++c) {
        width += grid.GetColSize(c);
    }
    int height = grid.GetColLabelSize();
    for (int r = 0; r < rows; ++r) {
        // Rows beyond the existing ones count with the default height, so an empty grid can still
        // be given room for a row.
        height += r < grid.GetNumberRows() ? grid.GetRowSize(r) : grid.GetDefaultRowSize();
    }
    return wxSize(width, height);
}

} // namespace

// Creates both grids; CreateGrid may be called just once per grid, so later changes in length go
// through AppendRows and DeleteRows. masterUniverse_ and masterStartChannel_ must already be
// loaded, since they are written to the cells here.
void PreferencesDialog::CreateGrids()
{
    masterGrid_->CreateGrid(1, 2);
    masterGrid_->SetColLabelValue(0, _("Universe"));
    masterGrid_->SetColLabelValue(1, _("Start Channel"));
    masterGrid_->SetRowLabelSize(1);
    masterGrid_->SetColLabelSize(masterGrid_->GetRowSize(0));
    masterGrid_->DisableDragRowSize();
    masterGrid_->DisableDragColSize();
    masterGrid_->SetColFormatNumber(0);
    masterGrid_->SetColFormatNumber(1);

    // From here the layer grid has columns, which is the sign by which RevalidateDmx and
    // OnLayerCountText know that the page can be used.
    layerGrid_->CreateGrid(layerNumber_->GetValue(), 3);
    layerGrid_->SetColLabelValue(0, _("Layer"));
    layerGrid_->SetColLabelValue(1, _("Universe"));
    layerGrid_->SetColLabelValue(2, _("Start Channel"));
    layerGrid_->SetRowLabelSize(1);
    layerGrid_->SetColLabelSize(masterGrid_->GetRowSize(0));
    layerGrid_->DisableDragRowSize();
    layerGrid_->DisableDragColSize();
    layerGrid_->SetColFormatNumber(1);
    layerGrid_->SetColFormatNumber(2);
    layerGrid_->EnableEditing(true);

    layerGridWidth_ = 300;
    if (layersFixtureSizeText_ != nullptr) {
        // Measured from the size field's position and width, so the grid keeps in step with the
        // layout at other font sizes; 300 serves when that field is missing.
        layerGridWidth_ = layersFixtureSizeText_->GetPosition().x + 3 * layersFixtureSizeText_->GetSize().x + 10;
    }
    const int masterWidth = masterGrid_->GetSize().x;
    // For a master grid 200 wide, the first column gets 125 and the second 200 - 125 + 47 = 122.
    // Together that is 247, more than the grid was given, hence the resizing at the end.
    const int masterColumn0 = masterWidth / 2 + 25;
    masterGrid_->SetColSize(0, masterColumn0);
    masterGrid_->SetColSize(1, masterWidth - masterColumn0 + 47);
    // With the default width of 300 the columns are 75, 112 and 112. The width of the last one is
    // kept, because SizeLayerPatchGrid narrows it when the grid has to scroll.
    const int quarter = layerGridWidth_ / 4;
    const int half = (layerGridWidth_ - quarter) / 2;
    layerGrid_->SetColSize(0, quarter);
    layerGrid_->SetColSize(1, half);
    layerColumn2Width_ = half;
    layerGrid_->SetColSize(2, half);
    for (wxGrid* grid : {masterGrid_, layerGrid_}) {
        grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        wxFont font = masterGrid_->GetLabelFont();
        font.SetWeight(wxFONTWEIGHT_NORMAL);
        grid->SetLabelFont(font);
    }
    masterGrid_->SetCellValue(0, 0, wxString::Format("%d", masterUniverse_));
    masterGrid_->SetCellValue(0, 1, wxString::Format("%d", masterStartChannel_));
    // The columns above are wider than the grid was laid out: the grid grows
    // to them, or a scroll bar would cover its one row.
    const wxSize master = GridFrame(*masterGrid_) + GridContent(*masterGrid_, 1);
    // Set as the minimum too, or the next sizer layout would shrink the grid again.
    masterGrid_->SetMinSize(master);
    masterGrid_->SetSize(master);
}

// Makes the grid a copy of layerPatch_: row r shows entry r, under the layer number r + 1. It is
// for changes made to the patch as a whole, as after loading or automatic patching; a changed
// layer count goes through ResizeLayerPatch.
void PreferencesDialog::FillLayerPatchGrid()
{
    const int count = static_cast<int>(layerPatch_.size());
    layerNumber_->SetValue(count);
    if (layerGrid_->GetNumberRows() < count) {
        layerGrid_->AppendRows(count - layerGrid_->GetNumberRows());
    } else if (layerGrid_->GetNumberRows() > count) {
        layerGrid_->DeleteRows(count, layerGrid_->GetNumberRows() - count);
    }
    for (int r = 0; r < count; ++r) {
        const PatchEntry& entry = layerPatch_[static_cast<size_t>(r)];
        layerGrid_->SetCellValue(r, 0, wxString::Format("%d", r + 1));
        // The layer number is derived from the row and must not be edited; OnGridCellChanged reads
        // columns 1 and 2 alone.
        layerGrid_->SetReadOnly(r, 0);
        layerGrid_->SetCellValue(r, 1, wxString::Format("%d", entry.universe));
        layerGrid_->SetCellValue(r, 2, wxString::Format("%d", entry.startChannel));
        layerGrid_->SetCellAlignment(r, 1, wxALIGN_CENTRE, wxALIGN_CENTRE);
        layerGrid_->SetCellAlignment(r, 2, wxALIGN_CENTRE, wxALIGN_CENTRE);
        ColourLayerRow(r);
    }
    SizeLayerPatchGrid();
}

// Fits the grid to its rows, up to eight; beyond that it keeps the height of eight and scrolls.
// Call it after any change in the number of rows.
void PreferencesDialog::SizeLayerPatchGrid()
{
    const int rows = layerGrid_->GetNumberRows();
    const int h = rows > 0 ? layerGrid_->GetRowSize(0) : layerGrid_->GetDefaultRowSize();
    // The label row and the rows shown, whole: the grid's frame and, while
    // it scrolls, its vertical scroll bar come on top of the cells.
    const wxSize frame = GridFrame(*layerGrid_);
    if (rows > 8) {
        // Gives part of the last column to the vertical scroll bar, starting from the remembered
        // width, so repeated calls do not narrow it further.
        layerGrid_->SetColSize(2, layerColumn2Width_ - 15);
        const wxSize content = GridContent(*layerGrid_, 8);
        // The height is nine row heights, label and eight rows: 180 for rows of 20. If the cells
        // measure more than that, their measured height is taken, and the frame is added on top.
        const wxSize size(std::max(layerGridWidth_, content.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this)) +
                              frame.x,
                          std::max(9 * h, content.y) + frame.y);
        layerGrid_->SetMinSize(size);
        layerGrid_->SetSize(size);
        // One scroll step is one row, and a horizontal step of 0 turns sideways scrolling off.
        layerGrid_->SetScrollRate(0, h);
    } else {
        layerGrid_->SetColSize(2, layerColumn2Width_);
        const wxSize content = GridContent(*layerGrid_, std::max(rows, 1));
        // With no rows there is still room for the label and one row, so the grid does not
        // collapse.
        const wxSize size(std::max(layerGridWidth_, content.x) + frame.x,
                          std::max(std::max(rows + 1, 2) * h, content.y) + frame.y);
        layerGrid_->SetMinSize(size);
        layerGrid_->SetSize(size);
    }
    // The grid's new height reaches every sizer up to the dialog.
    for (wxWindow* window = layerGrid_->GetParent(); window != nullptr && window != this; window = window->GetParent()) {
        window->Layout();
    }
    if (GetSizer() != nullptr) {
        GetSizer()->SetSizeHints(this);
    }
    Layout();
}

// ------------------------------------------------------ interface and kinds

int PreferencesDialog::GetDmxInterfaceKind(const std::wstring& name)
{
    // Compares prefixes, so names that carry a port or serial number after the product text still
    // match. The number selects the panel, the universe limits and the controls that FirstUniverse
    // and UniverseCount read.
    if (name.starts_with(L"Enttec Pro USB-DMX") || name.starts_with(L"D2XX")) {
        return 1;
    }
    if (name.starts_with(L"Vesk USB-DMX")) {
        return 2;
    }
    if (name == L"MA-Net") {
        return 3;
    }
    // Any other name, the empty one included, is handled as Art-Net.
    return 0;
}

// Derived from the current choice on each call and not stored, so it cannot lag behind the list.
int PreferencesDialog::InterfaceKind() const
{
    return GetDmxInterfaceKind(Selected(dmxInterfaces_));
}

// The first universe the interface delivers, used by the patch checks and as the start for new
// layers. Kinds 1 and 2 have no universe field and begin at 0.
int PreferencesDialog::FirstUniverse() const
{
    switch (InterfaceKind()) {
    case 0:
        return universe_ != nullptr ? universe_->GetValue() : 0;
    case 3:
        return manetUniverse_ != nullptr ? manetUniverse_->GetValue() : 1;
    default:
        return 0;
    }
}

// How many consecutive universes arrive, counted from FirstUniverse. First 4 and count 2 allow
// universes 4 and 5, and a patch in 6 is refused. Kinds 1 and 2 carry one.
int PreferencesDialog::UniverseCount() const
{
    switch (InterfaceKind()) {
    case 0:
        return universeCount_ != nullptr ? universeCount_->GetValue() : 1;
    case 3:
        return manetUniverseCount_ != nullptr ? manetUniverseCount_->GetValue() : 1;
    default:
        return 1;
    }
}

// Brings the page into line with the selected interface: first the universe limits, then the panel
// and device details, then the fixture lists, and last the check of the patch against the new
// limits. Refilling the lists selects the stored fixtures again.
void PreferencesDialog::ApplyDmxInterfaceSelection()
{
    const int kind = InterfaceKind();
    if (kind == 3) {
        patchUniverseMin_ = 1;
        UpdateManetUniverseRange();
    } else {
        patchUniverseMin_ = 0;
        // For kinds 1 and 2 the limit of 1 is looser than what they deliver. Universe 1 passes
        // this limit but is refused by the range check, because first 0 plus count 1 gives 1.
        patchUniverseMax_ = kind == 0 ? 255 : 1;
    }
    ShowDmxInterfacePanel(kind);
    ShowEnttecDetails();
    ShowVeskDetails();
    FillLayerFixtureList();
    FillMasterFixtureList();
    RevalidateDmx();
}

// Shows the panel of one kind and hides the others; kinds 1 and 2 share a panel. All three panels
// must exist, or nothing is changed.
void PreferencesDialog::ShowDmxInterfacePanel(int kind)
{
    if (kind < 0 || kind > 3 || artNetPanel_ == nullptr || enttecPanel_ == nullptr || manetPanel_ == nullptr) {
        return;
    }
    artNetPanel_->Show(kind == 0);
    enttecPanel_->Show(kind == 1 || kind == 2);
    manetPanel_->Show(kind == 3);
    // The panels share a sizer, so it has to lay out again before the dialog is fitted to the
    // panel now visible.
    if (wxSizer* sizer = artNetPanel_->GetContainingSizer()) {
        sizer->Layout();
    }
    if (GetSizer() != nullptr) {
        GetSizer()->Fit(this);
    }
    Layout();
}

// Writes the parameters reported by a kind 1 device. For other selections it returns early and
// leaves the text alone, so it can be called together with ShowVeskDetails: the two ask for
// different kinds, and at most one of them writes.
void PreferencesDialog::ShowEnttecDetails()
{
    DMXService* service = DMXService::Instance();
    auto* device = service != nullptr ? dynamic_cast<DMXEnttecProDevice*>(service->FindDevice(Selected(dmxInterfaces_)))
                                      : nullptr;
    if (device == nullptr || device->GetInterfaceKind() != 1 || enttecDetails_ == nullptr) {
        return;
    }
    const DMXEnttecProDevice::WidgetParameters& widget = device->GetWidgetParameters();
    enttecDetails_->Clear();
    enttecDetails_->AppendText("Port: " + wxString(device->GetDeviceName()) + "\n");
    // The second value is printed before the point and the first after it: values 4 and 1 appear
    // as version 1.4.
    enttecDetails_->AppendText(wxString::Format("Firmware version: %d.%d\n", widget[1], widget[0]));
    enttecDetails_->AppendText(wxString::Format("Break time: %d\n", widget[2]));
    enttecDetails_->AppendText(wxString::Format("Refresh Rate: %d\n", widget[4]));
}

// The counterpart for kind 2, which writes to the same text field but reads its parameters in
// another order.
void PreferencesDialog::ShowVeskDetails()
{
    DMXService* service = DMXService::Instance();
    auto* device = service != nullptr ? dynamic_cast<VeskUSBDevice*>(service->FindDevice(Selected(dmxInterfaces_)))
                                      : nullptr;
    if (device == nullptr || device->GetInterfaceKind() != 2 || enttecDetails_ == nullptr) {
        return;
    }
    const auto& widget = device->GetWidgetParameters();
    enttecDetails_->Clear();
    enttecDetails_->AppendText("Port: " + wxString(device->GetPortPath()) + "\n");
    enttecDetails_->AppendText(wxString::Format("Firmware version: %d\n", static_cast<int>(widget[1])));
    enttecDetails_->AppendText(wxString::Format("Hardware version: %d\n", static_cast<int>(widget[0])));
    enttecDetails_->AppendText(wxString::Format("Eeprom version: %d\n", static_cast<int>(widget[2])));
}

// Sets the highest universe for kind 3 in three places that must agree: the spin control's range,
// its label and patchUniverseMax_, against which the patch is checked. Mode 1 allows 256 and the
// others 64.
void PreferencesDialog::UpdateManetUniverseRange()
{
    if (manetMode_ != nullptr && manetMode_->GetSelection() == 1) {
        if (manetUniverse_ != nullptr) {
            manetUniverse_->SetRange(1, 256);
        }
        if (manetUniverseLabel_ != nullptr) {
            manetUniverseLabel_->SetLabel("(1-256)");
        }
        patchUniverseMax_ = 256;
    } else {
        if (manetUniverse_ != nullptr) {
            manetUniverse_->SetRange(1, 64);
        }
        if (manetUniverseLabel_ != nullptr) {
            manetUniverseLabel_->SetLabel("(1-64)");
        }
        patchUniverseMax_ = 64;
    }
    RevalidateDmx();
}

// Looks up the channel count of the selected layer fixture. Overlaps, free places and the end of
// the universe are computed from it, so the patch is checked again.
void PreferencesDialog::UpdateLayerFixtureSize()
{
    const Project* project = Project::Existing();
    const Fixture* fixture = project != nullptr && project->GetLayerFixtures() != nullptr && layersFixture_ != nullptr
                                 ? project->GetLayerFixtures()->FindByName(Selected(layersFixture_))
                                 : nullptr;
    // Without the personality the page stays usable with no channels.
    layerFixtureSize_ = fixture != nullptr ? fixture->GetSize() : 0;
    if (layersFixtureSizeText_ != nullptr) {
        layersFixtureSizeText_->ChangeValue(wxString::Format("%d", layerFixtureSize_));
    }
    RevalidateDmx();
}

// The same for the master. Its size decides which channels FindFreeStartChannel has to step over.
void PreferencesDialog::UpdateMasterFixtureSize()
{
    const Project* project = Project::Existing();
    const Fixture* fixture = project != nullptr && project->GetMasterFixtures() != nullptr && masterFixture_ != nullptr
                                 ? project->GetMasterFixtures()->FindByName(Selected(masterFixture_))
                                 : nullptr;
    masterFixtureSize_ = fixture != nullptr ? fixture->GetSize() : 0;
    if (masterFixtureSizeText_ != nullptr) {
        masterFixtureSizeText_->ChangeValue(wxString::Format("%d", masterFixtureSize_));
    }
    RevalidateDmx();
}

// Makes the master's fixture list, grid and label follow its check box. Their contents stay, so
// switching the master on again brings back the previous patch.
void PreferencesDialog::EnableMasterControls()
{
    const bool on = masterActive_ != nullptr && masterActive_->GetValue();
    for (wxWindow* window : {static_cast<wxWindow*>(masterFixture_), static_cast<wxWindow*>(masterGrid_),
                             static_cast<wxWindow*>(masterFixtureStatic_)}) {
        if (window != nullptr) {
            window->Enable(on);
        }
    }
}

// ------------------------------------------------------------ patch places

int32_t PreferencesDialog::FindFreeStartChannel(int32_t universe, int32_t wanted) const
{
    // Finds the lowest start at or after the wanted channel that is clear of the layers in this
    // universe and of an active master. The result may lie beyond the end of the universe, so the
    // caller or the validation has to check it.
    std::vector<int32_t> taken;
    for (const PatchEntry& entry : layerPatch_) {
        if (entry.universe == universe) {
            taken.push_back(entry.startChannel);
        }
    }
    // The single pass below depends on ascending order. With size 30 and starts 31 and 1 in that
    // order, the pass would move from 1 to 31 and return a channel already taken.
    std::sort(taken.begin(), taken.end());
    const int32_t size = layerFixtureSize_;
    int32_t channel = std::clamp(wanted, 1, kChannels);
    const bool masterHere = masterActive_ != nullptr && masterActive_->GetValue() && universe == masterUniverse_;
    for (;;) {
        for (const int32_t start : taken) {
            // A layer that begins before the candidate's end pushes the candidate behind it; max
            // keeps it from going back for a layer lying wholly in front. With size 30 and layers
            // at 1 and 31, a wanted 1 moves to 31 and then to 61.
            if (start < channel + size) {
                channel = std::max(channel, start + size);
            }
        }
        // The candidate overlaps the master, so it jumps behind it and the layers are examined
        // again, since the new place may hit one of them. The candidate never moves back, so this
        // happens once at most and the loop ends.
        if (masterHere && channel + size > masterStartChannel_ && channel < masterStartChannel_ + masterFixtureSize_) {
            channel = masterStartChannel_ + masterFixtureSize_;
            continue;
        }
        return channel;
    }
}

// Stays in the given universe even when the layer no longer fits there; ValidateLayerPatch reports
// that afterwards.
void PreferencesDialog::AppendLayerPatchAt(int32_t universe, int32_t wanted)
{
    layerPatch_.push_back(PatchEntry{static_cast<int16_t>(universe),
                                     static_cast<int16_t>(FindFreeStartChannel(universe, wanted))});
}

// Places one layer and moves to the next universe when the current one is full. Both arguments are
// updated, so calls in a row continue where the last one stopped. With size 200 the layers go to
// channels 1 and 201, and the third would end at 600, so it goes to channel 1 of the next
// universe.
void PreferencesDialog::AppendNextLayerPatch(int32_t& universe, int32_t& channel)
{
    while (universe <= patchUniverseMax_) {
        const int32_t start = FindFreeStartChannel(universe, channel);
        if (start + layerFixtureSize_ - 1 <= kChannels) {
            layerPatch_.push_back(PatchEntry{static_cast<int16_t>(universe), static_cast<int16_t>(start)});
            // The layer's own start is kept and not its end: the new entry already counts as
            // taken, so the next search steps over it.
            channel = start;
            return;
        }
        ++universe;
        channel = 1;
    }
    // The universes are used up: an entry that the validation refuses.
    layerPatch_.push_back(PatchEntry{static_cast<int16_t>(universe),
                                     static_cast<int16_t>(FindFreeStartChannel(universe, 0))});
}

// Brings layerPatch_ and the grid to the length in the spin control. Fewer layers cut entries off
// the end, while more keep the existing ones and place the new ones in free channels from the
// first universe on.
void PreferencesDialog::ResizeLayerPatch()
{
    const int wanted = layerNumber_->GetValue();
    const int rows = layerGrid_->GetNumberRows();
    if (wanted < rows) {
        layerPatch_.resize(static_cast<size_t>(std::max(wanted, 0)));
        layerGrid_->DeleteRows(wanted, rows - wanted);
    } else if (wanted > rows) {
        int32_t universe = FirstUniverse();
        int32_t channel = 1;
        // Evens the patch out with the rows before anything is added, so that the entry appended
        // in pass i belongs to row i.
        layerPatch_.resize(static_cast<size_t>(rows));
        layerGrid_->AppendRows(wanted - rows);
        for (int i = rows; i < wanted; ++i) {
            AppendNextLayerPatch(universe, channel);
            const PatchEntry& entry = layerPatch_.back();
            layerGrid_->SetCellValue(i, 1, wxString::Format("%d", entry.universe));
            layerGrid_->SetCellValue(i, 2, wxString::Format("%d", entry.startChannel));
            layerGrid_->SetCellValue(i, 0, wxString::Format("%d", i + 1));
            layerGrid_->SetReadOnly(i, 0);
            layerGrid_->SetCellAlignment(i, 1, wxALIGN_CENTRE, wxALIGN_CENTRE);
            layerGrid_->SetCellAlignment(i, 2, wxALIGN_CENTRE, wxALIGN_CENTRE);
            ColourLayerRow(i);
        }
    }
    SizeLayerPatchGrid();
    RevalidateDmx();
}

// -------------------------------------------------------------- validation

bool PreferencesDialog::RevalidateDmx()
{
    if (layerGrid_ == nullptr || layerGrid_->GetNumberCols() == 0) {
        return true; // the page is still being built
    }
    // The values are thrown away; what counts is the side effect of refreshing messages, row
    // colours and buttons.
    PreferencesSettingsRecord scratch;
    return CollectDmxSettings(scratch);
}

// Copies the DMX controls into the record and checks them. Fields whose controls are missing keep
// what the caller put in, so pass a record taken from the preferences when the result is to be
// stored. It also sets the status text, the tab mark and the OK and Apply buttons, and returns
// false when the settings cannot be accepted.
bool PreferencesDialog::CollectDmxSettings(PreferencesSettingsRecord& record)
{
    record.dmxInterface = Selected(dmxInterfaces_);
    if (nodeName_ != nullptr) {
        record.artNetNodeName = nodeName_->GetValue().ToStdWstring();
    }
    if (subnet_ != nullptr && universe_ != nullptr && universeCount_ != nullptr) {
        record.subnet = subnet_->GetValue();
        record.universe = universe_->GetValue();
        record.universeCount = universeCount_->GetValue();
    }
    if (const std::wstring ip = ClientText(artNetIp_); !ip.empty()) {
        record.artNetIpAddress = ip;
    }
    if (manetSession_ != nullptr && manetUniverse_ != nullptr && manetUniverseCount_ != nullptr) {
        record.grandMaSession = manetSession_->GetValue();
        record.grandMaUniverse = manetUniverse_->GetValue();
        record.grandMaUniverseCount = manetUniverseCount_->GetValue();
    }
    if (const std::wstring ip = ClientText(manetIp_); !ip.empty()) {
        record.grandMaIpAddress = ip;
    }
    if (manetMode_ != nullptr) {
        record.grandMaMode = manetMode_->GetSelection();
    }
    bool valid = CheckLedOutputConflict();
    if (LargerEdition()) {
        const Project* project = Project::Existing();
        record.layersFixture = Selected(layersFixture_);
        const Fixture* layer = project != nullptr && project->GetLayerFixtures() != nullptr
                                   ? project->GetLayerFixtures()->FindByName(record.layersFixture)
                                   : nullptr;
        // The identifier is stored beside the name. An unknown fixture clears it, so the
        // identifier of a previous choice does not stay with a new name.
        record.layersFixtureGuid = layer != nullptr ? layer->GetGuid() : std::wstring();
        record.numberOfLayers = static_cast<int32_t>(layerPatch_.size());
        record.layerAddresses = layerPatch_;
        record.masterFixture = Selected(masterFixture_);
        const Fixture* master = project != nullptr && project->GetMasterFixtures() != nullptr
                                    ? project->GetMasterFixtures()->FindByName(record.masterFixture)
                                    : nullptr;
        record.masterFixtureGuid = master != nullptr ? master->GetGuid() : std::wstring();
        record.masterStartChannel = masterStartChannel_;
        record.masterUniverse = masterUniverse_;
        const bool patchValid = ValidatePatch();
        // ValidatePatch stops at a bad master without looking at the layers, so they are checked
        // here as well and a faulty row is marked in either case. The positive message needs both
        // to pass; otherwise the text written by a check stays.
        if (ValidateLayerPatch() && patchValid) {
            ShowStatus(_("Patching is valid."), ValidColour());
        }
        record.masterActive = masterActive_ != nullptr && masterActive_->GetValue();
        valid = valid && patchValid;
    }
    okButton_->Enable(valid);
    if (valid) {
        if (applyButton_ != nullptr) {
            // Apply is offered when the record differs from what the preferences hold, so it goes
            // off again if the user returns to the stored values.
            applyButton_->Enable(HasDmxSettingsChanged(record));
        }
        SetTabError(dmxPageIndex_, false);
    } else {
        if (applyButton_ != nullptr) {
            applyButton_->Disable();
        }
        // The reason is written on the DMX page, so that page is brought to the front, even when
        // the cause was a click elsewhere, such as turning on the LED output.
        if (dmxPageIndex_ != wxNOT_FOUND && notebook_->GetSelection() != dmxPageIndex_) {
            notebook_->SetSelection(static_cast<size_t>(dmxPageIndex_));
        }
        SetTabError(dmxPageIndex_, true);
    }
    return valid;
}

// Compares with the preferences as they are at this moment, not as they were when the dialog
// opened. It drives the Apply button, and OnOK stores its result in result_.resetParameters, so
// OnOK must call it before writing the record back.
bool PreferencesDialog::HasDmxSettingsChanged(const PreferencesSettingsRecord& r) const
{
    const std::shared_ptr<const PreferencesSettingsRecord> p = Preferences::Instance()->GetSnapshot();
    return r.dmxInterface != p->dmxInterface || r.layersFixture != p->layersFixture ||
           r.masterFixture != p->masterFixture || r.masterStartChannel != p->masterStartChannel ||
           r.universe != p->universe || r.universeCount != p->universeCount || r.subnet != p->subnet ||
           r.artNetIpAddress != p->artNetIpAddress || r.grandMaUniverse != p->grandMaUniverse ||
           r.grandMaUniverseCount != p->grandMaUniverseCount || r.grandMaIpAddress != p->grandMaIpAddress ||
           r.grandMaMode != p->grandMaMode || r.numberOfLayers != p->numberOfLayers ||
           r.layerAddresses != p->layerAddresses || r.masterUniverse != p->masterUniverse;
}

// The master goes first. If it fails, the row marks are cleared and the layers are not checked, so
// its message is the one left standing.
bool PreferencesDialog::ValidatePatch()
{
    if (ValidateMasterPatch()) {
        return ValidateLayerPatch();
    }
    ShowLayerPatchError("", -1);
    return false;
}

// Checks an active master against the limits, the range delivered and the layers; an inactive one
// passes. The first rule broken gives the message. Success turns its cells black again.
bool PreferencesDialog::ValidateMasterPatch()
{
    if (masterActive_ != nullptr && masterActive_->GetValue()) {
        const int first = FirstUniverse();
        const int count = UniverseCount();
        const char* message = nullptr;
        if (masterUniverse_ < patchUniverseMin_) {
            message = "Universe in master is too small.";
        } else if (masterUniverse_ > patchUniverseMax_) {
            message = "Universe in master is too big.";
        } else if (masterStartChannel_ < 1) {
            message = "Channel in master is too small.";
        } else if (masterStartChannel_ > kChannels) {
            message = "Channel in master is too big.";
        } else if (masterStartChannel_ + masterFixtureSize_ - 1 > kChannels) {
            message = "Master exceed universe size.";
        } else if (masterUniverse_ >= first + count) {
            message = "Universe in master is higher than the universe range.";
        } else if (masterUniverse_ < first) {
            message = "Universe in master is smaller than the first universe.";
        } else {
            for (const PatchEntry& entry : layerPatch_) {
                // Two ranges overlap when each starts before the other ends. A master at 1 with 10
                // channels fills 1 to 10: a layer at 11 is free, since 11 < 11 is false, and one
                // at 10 collides.
                if (entry.universe == masterUniverse_ && entry.startChannel < masterStartChannel_ + masterFixtureSize_ &&
                    masterStartChannel_ < entry.startChannel + layerFixtureSize_) {
                    message = "The master channels are overlapping with the layer fixtures.";
                    break;
                }
            }
        }
        if (message != nullptr) {
            // The text is translated when it is shown; the plain literals above serve as keys to
            // the translation.
            ShowMasterPatchError(wxGetTranslation(message));
            return false;
        }
    }
    for (int column : {1, 0}) {
        masterGrid_->SetCellTextColour(0, column, *wxBLACK);
    }
    masterGrid_->Refresh();
    return true;
}

// Checks the single entries first and then all pairs, and stops at the first fault, which is shown
// and marked in its row. It returns false without a row mark when there are too many layers.
bool PreferencesDialog::ValidateLayerPatch()
{
    // An empty text and row -1 clear the old marks and leave the status line as it is.
    ShowLayerPatchError("", -1);
    const int first = FirstUniverse();
    const int count = UniverseCount();
    const int32_t size = layerFixtureSize_;
    for (size_t i = 0; i < layerPatch_.size(); ++i) {
        const int32_t start = layerPatch_[i].startChannel;
        const int32_t universe = layerPatch_[i].universe;
        const char* message = nullptr;
        // Also catches a start beyond 512 whenever the fixture has channels. With size 0, a start
        // of 513 gives 512 here and passes, and the next test refuses it.
        if (start + size - 1 > kChannels) {
            message = "Layer %d exceed universe size.";
        } else if (start > kChannels) {
            message = "Channel in layer %d is too big.";
        } else if (start < 1) {
            message = "Channel in layer %d is too small.";
        } else if (universe > patchUniverseMax_) {
            message = "Universe in layer %d is too big.";
        } else if (universe < patchUniverseMin_) {
            message = "Universe in layer %d is too small.";
        } else if (universe < first) {
            message = "Universe in layer %d is smaller than the first universe.";
        } else if (universe >= first + count) {
            message = "Universe in layer %d is higher than the universe range.";
        }
        if (message != nullptr) {
            // The number is filled in after translation, so a translated text has to keep its
            // "%d".
            ShowLayerPatchError(wxString::Format(wxGetTranslation(message), static_cast<int>(i) + 1),
                                static_cast<int>(i));
            return false;
        }
    }
    for (size_t j = 0; j < layerPatch_.size(); ++j) {
        for (size_t k = j + 1; k < layerPatch_.size(); ++k) {
            const PatchEntry& a = layerPatch_[j];
            const PatchEntry& b = layerPatch_[k];
            // The same overlap test as for the master, with one size for both layers. A size of 0
            // yields no overlap, so the page stays usable without a fixture. The message names the
            // later layer first, while the mark goes to the earlier row.
            if (a.universe == b.universe && b.startChannel < a.startChannel + size &&
                a.startChannel < b.startChannel + size) {
                ShowLayerPatchError(wxString::Format(_("The layers %d and %d overlap."), static_cast<int>(k) + 1,
                                                     static_cast<int>(j) + 1),
                                    static_cast<int>(j));
                return false;
            }
        }
    }
    if (static_cast<int32_t>(layerPatch_.size()) > layerCount_) {
        ShowStatus(_("Too many layers have been patched. Please correct the layer patch parameters."), ErrorColour());
        return false;
    }
    return true;
}

// Colours the text of one row as faulty and the others black; -1 matches no row. An empty text
// leaves the status line untouched.
void PreferencesDialog::ShowLayerPatchError(const wxString& text, int row)
{
    if (!text.empty()) {
        ShowStatus(text, ErrorColour());
    }
    const wxColour error = ErrorColour();
    for (int r = 0; r < layerGrid_->GetNumberRows(); ++r) {
        const wxColour& wanted = r == row ? error : *wxBLACK;
        for (int column = 0; column < 3; ++column) {
            // Cells that already have the colour are skipped, because this runs on each check,
            // including those made while the user types.
            if (layerGrid_->GetCellTextColour(r, column) != wanted) {
                layerGrid_->SetCellTextColour(r, column, wanted);
            }
        }
    }
    layerGrid_->Refresh();
}

// Shows the reason and marks both cells of the master, since the fault may lie in the universe as
// well as in the channel. ValidateMasterPatch resets the colour.
void PreferencesDialog::ShowMasterPatchError(const wxString& text)
{
    ShowStatus(text, ErrorColour());
    for (int column : {1, 0}) {
        masterGrid_->SetCellTextColour(0, column, ErrorColour());
    }
    masterGrid_->Refresh();
}

void PreferencesDialog::ShowStatus(const wxString& text, const wxColour& colour)
{
    patchingStatus_->SetLabel(text);
    patchingStatus_->SetForegroundColour(colour);
    patchingStatus_->Refresh();
}

// Looks for a universe that the running LED output sends and the Art-Net input would receive. It
// applies to kind 0 with the LED output ticked. False makes CollectDmxSettings refuse the
// settings. The text is kept in conflictMessage_ for UpdateErrorLabel.
bool PreferencesDialog::CheckLedOutputConflict()
{
    conflictMessage_.clear();
    if (InterfaceKind() != 0 || strandelActive_ == nullptr || !strandelActive_->GetValue()) {
        return true;
    }
    std::vector<uint16_t> used;
    LEDOutputDLLService* service = LEDOutputDLLService::Get();
    const std::shared_ptr<LEDOutputDLLLoader> loader = service != nullptr ? service->GetPrimaryLoader() : nullptr;
    // Without a loaded and started output the list stays empty, and then nothing can collide.
    if (loader != nullptr && loader->IsLoaded() && loader->IsStarted()) {
        const int count = loader->GetUsedUniversesCount();
        if (count <= 0) {
            return true;
        }
        used.resize(static_cast<size_t>(count));
        // A different number than announced means that the list cannot be relied on, so no
        // conflict is reported from it.
        if (loader->GetUsedUniverses(used.data(), count) != count) {
            return true;
        }
    }
    const int s = subnet_ != nullptr ? subnet_->GetValue() : 0;
    const int u = universe_ != nullptr ? universe_->GetValue() : 0;
    const int c = LargerEdition() ? (universeCount_ != nullptr ? universeCount_->GetValue() : 0) : 1;
    if (c > 0) {
        for (int i = 0; i < c; ++i) {
            // A subnet holds 16 universes, and the list uses the flat number: subnet 2, universe 3
            // and count 2 test 35 and 36. The message gives subnet and universe separately, as the
            // user enters them.
            if (std::find(used.begin(), used.end(), static_cast<uint16_t>(s * 16 + u + i)) != used.end()) {
                conflictMessage_ = wxString::Format(_("Universe %d at SubNet %d is used by LED output and DMX input"),
                                                    u + i, s)
                                       .ToStdWstring();
                UpdateErrorLabel();
                return false;
            }
        }
    }
    UpdateErrorLabel();
    return true;
}

// Two independent sources share this label, the conflict check and the LED status. Each keeps its
// text in a member, so rewriting one does not erase the other; both appear on separate lines when
// present.
void PreferencesDialog::UpdateErrorLabel()
{
    std::wstring text = conflictMessage_;
    if (!ledStatusMessage_.empty()) {
        if (!text.empty()) {
            text += L"\n";
        }
        text += ledStatusMessage_;
    }
    errorLabel_->SetLabel(text);
}

// Called on each timer tick. It does nothing while the status stays the same, which spares the
// file test and the new layout twice a second.
void PreferencesDialog::UpdateLedOutputStatus()
{
    LEDOutputDLLService* service = LEDOutputDLLService::Get();
    if (service == nullptr || !service->IsStrandelOutputEnabled()) {
        return;
    }
    const int status = service->GetStrandelStatus();
    if (status == lastLedStatus_) {
        return;
    }
    lastLedStatus_ = status;
    // Status 0 and 1 are the good states and clear the message; the SetTabError call below uses
    // the same two values, so change both together.
    switch (status) {
    case 0:
    case 1:
        ledStatusMessage_.clear();
        break;
    case 2:
        ledStatusMessage_ = L"Strandel output is blocked by Strandel application";
        break;
    case 3:
        ledStatusMessage_ = L"Strandel mapping file is not loaded";
        break;
    case 4:
        ledStatusMessage_ = L"Strandel canvas size changed";
        break;
    case 6:
        ledStatusMessage_ = L"Strandel output network error";
        break;
    default:
        ledStatusMessage_ = L"Strandel output error";
        break;
    }
    // Shown where the output is set up, with the file it tried and why.
    std::wstring detail = ledStatusMessage_;
    if (status == 3) {
        const std::wstring file = Preferences::Instance()->GetStrandelOutputFile();
        std::error_code error;
        // The error code form of exists does not throw. A file that is there but was not loaded is
        // reported as unreadable, a missing one together with the way to supply it.
        detail += std::filesystem::exists(Zel::FileSystemPath(file), error)
                      ? L": \"" + file + L"\" is not a mapping the LED output can read"
                      : L": \"" + file + L"\" does not exist (Import mapping... puts one there)";
    }
    if (ledStatusLabel_ != nullptr) {
        ledStatusLabel_->SetLabel(detail);
        if (wxWindow* page = ledStatusLabel_->GetParent()) {
            // The new text may be longer, so its page is laid out again.
            page->Layout();
        }
    }
    SetTabError(ledPageIndex_, status != 0 && status != 1);
    UpdateErrorLabel();
}

// Gives column 0 the look of a label, since it cannot be edited, and the other columns alternating
// stripes, beginning with grey in row 0.
void PreferencesDialog::ColourLayerRow(int row)
{
    layerGrid_->SetCellBackgroundColour(row, 0, layerGrid_->GetLabelBackgroundColour());
    const wxColour background = row % 2 == 1 ? *wxWHITE : wxColour(211, 211, 211);
    layerGrid_->SetCellBackgroundColour(row, 1, background);
    layerGrid_->SetCellBackgroundColour(row, 2, background);
}

// Shows or removes the error picture on a tab. Unknown pages are ignored, and without a loaded
// picture the image stays at -1, which means none. The image is set only when it differs, as this
// runs on each check.
void PreferencesDialog::SetTabError(int page, bool error)
{
    if (page == wxNOT_FOUND || page < 0 || static_cast<size_t>(page) >= notebook_->GetPageCount()) {
        return;
    }
    const int wanted = error && errorImageIndex_ != -1 ? errorImageIndex_ : -1;
    if (notebook_->GetPageImage(static_cast<size_t>(page)) != wanted) {
        notebook_->SetPageImage(static_cast<size_t>(page), wanted);
    }
}

// ----------------------------------------------------------------- events

void PreferencesDialog::OnPageChanging(wxBookCtrlEvent& event)
{
    // The index differs because the projector page in front of it is removed with 12 layers. The
    // probe is tested last, so it runs just when this page is opened; the one set in the
    // constructor answers false.
    const int dmxIndex = layerCount_ == 12 ? 1 : 2;
    if (event.GetSelection() == dmxIndex && driverProbe_ && driverProbe_()) {
        XevMessageBoxService::ShowMessage(
            L"DMX USB VCOM drivers have been detected on your system.\nPravion now relies on embedded D2XX drivers "
            L"and the presence of VCOM drivers will prevent the interface from working properly.\nPlease refer to "
            L"the documentation to know how to uninstall the VCOM drivers.",
            L"Warning", wxOK | wxICON_EXCLAMATION);
    }
    // Lets the page change go on, with or without the message.
    event.Skip();
}

// Rebuilds the layer information from the project and then refreshes the LED status. Layers
// without a visual still get their heading, and the text of each visual is limited to 1023
// characters.
void PreferencesDialog::OnTimer(wxTimerEvent&)
{
    wxString text;
    if (Project* project = Project::Existing()) {
        for (int32_t i = 0; i < project->GetLayerCount(); ++i) {
            text += wxString::Format("[Layer %d]\n", i + 1);
            const Layer* layer = project->GetLayer(i);
            VisualSource* visual = layer != nullptr ? layer->GetCurrentVisual() : nullptr;
            if (visual != nullptr) {
                wxString info(visual->GetInfoText());
                text += info.Left(1023);
            }
        }
    }
    if (auto* log = Find<wxTextCtrl>(*this, "ID_PREFS_INFO_LOG")) {
        log->ChangeValue(text);
    }
    UpdateLedOutputStatus();
}

// Fits the dialog to its sizer when it appears, because panels may have been shown or hidden since
// it was built. Skip lets the toolkit's own handling follow.
void PreferencesDialog::OnShow(wxShowEvent& event)
{
    if (GetSizer() != nullptr) {
        GetSizer()->Fit(this);
    }
    Layout();
    event.Skip();
}

// Refreshes the values that live outside the preferences and centres the dialog before it becomes
// visible, so it does not appear with old values or jump. The layer grid is measured once more
// after showing.
bool PreferencesDialog::Show(bool show)
{
    if (show) {
        RefreshLedMergerControls();
    }
    CentreOnParentDisplay(GetParent(), this);
    const bool shown = wxDialog::Show(show);
    if (shown && show && layerGrid_ != nullptr) {
        SizeLayerPatchGrid();
    }
    return shown;
}

void PreferencesDialog::OnDmxInterfaceChoice(wxCommandEvent&)
{
    ApplyDmxInterfaceSelection();
}

void PreferencesDialog::OnLayersFixtureChoice(wxCommandEvent&)
{
    UpdateLayerFixtureSize();
}

void PreferencesDialog::OnMasterFixtureChoice(wxCommandEvent&)
{
    UpdateMasterFixtureSize();
}

void PreferencesDialog::OnMaNetModeChoice(wxCommandEvent&)
{
    UpdateManetUniverseRange();
}

// The check is needed as well as the enabling: an active master takes up channels, so ticking it
// can make a valid patch overlap.
void PreferencesDialog::OnMasterActiveCheck(wxCommandEvent&)
{
    EnableMasterControls();
    RevalidateDmx();
}

// Compares with the rows of the grid, so an event that brings no new count does no work.
void PreferencesDialog::OnLayerCountSpin(wxSpinEvent&)
{
    if (layerNumber_->GetValue() != layerGrid_->GetNumberRows()) {
        ResizeLayerPatch();
        RevalidateDmx();
    }
}

// The text event can arrive before the grid has its columns, hence the guards. A typed number at
// or above the maximum is replaced by the maximum, so the field and the grid agree.
void PreferencesDialog::OnLayerCountText(wxCommandEvent&)
{
    if (layerNumber_ == nullptr || layerGrid_ == nullptr || layerGrid_->GetNumberCols() == 0) {
        return;
    }
    if (layerNumber_->GetValue() >= layerNumber_->GetMax()) {
        layerNumber_->SetValue(layerNumber_->GetMax());
    }
    if (layerNumber_->GetValue() != layerGrid_->GetNumberRows()) {
        ResizeLayerPatch();
        RevalidateDmx();
    }
}

void PreferencesDialog::OnUniverseSettingChanged(wxCommandEvent&)
{
    RevalidateDmx();
}

void PreferencesDialog::OnUniverseSettingSpin(wxSpinEvent&)
{
    RevalidateDmx();
}

// Runs before the edit is taken over; a veto keeps the old cell value. The limits here are the
// general ones, while the range of the chosen interface is checked by RevalidateDmx once the edit
// is in.
void PreferencesDialog::OnGridCellChanging(wxGridEvent& event)
{
    const bool master = event.GetEventObject() == masterGrid_;
    const int column = event.GetCol();
    int64_t value = 0;
    if (!ReadNumber(event.GetString(), value)) {
        // Text without a number counts as 0: a universe cell accepts that, and a channel cell
        // refuses it because channels begin at 1.
        value = 0;
    }
    const bool universeCell = master ? column == 0 : column == 1;
    const bool channelCell = master ? column == 1 : column == 2;
    if ((universeCell && (value < 0 || value > 255)) || (channelCell && (value < 1 || value > kChannels))) {
        event.Veto();
    }
}

// Copies the accepted cell back into the members, which are what gets validated and stored. The
// whole row is read again, so universe and channel stay one entry.
void PreferencesDialog::OnGridCellChanged(wxGridEvent& event)
{
    const auto number = [](wxGrid* grid, int row, int column) {
        int64_t value = 0;
        // Limited to 16 bits because a patch entry holds both numbers as int16_t; a larger number
        // ends at the limit instead of wrapping into a valid-looking one.
        return ReadNumber(grid->GetCellValue(row, column), value) ? Clamp32(value, INT16_MIN, INT16_MAX) : 0;
    };
    if (event.GetEventObject() == masterGrid_) {
        masterUniverse_ = number(masterGrid_, 0, 0);
        masterStartChannel_ = number(masterGrid_, 0, 1);
    } else if (event.GetEventObject() == layerGrid_) {
        const int row = event.GetRow();
        if (row >= 0 && static_cast<size_t>(row) < layerPatch_.size()) {
            layerPatch_[static_cast<size_t>(row)] = PatchEntry{static_cast<int16_t>(number(layerGrid_, row, 1)),
                                                               static_cast<int16_t>(number(layerGrid_, row, 2))};
        }
    }
    RevalidateDmx();
    masterGrid_->Refresh();
    layerGrid_->Refresh();
}

// Moves the cell cursor to the clicked cell for either grid; Skip leaves the normal click handling
// in place.
void PreferencesDialog::OnGridCellLeftClick(wxGridEvent& event)
{
    if (auto* grid = dynamic_cast<wxGrid*>(event.GetEventObject())) {
        grid->SetGridCursor(event.GetRow(), event.GetCol());
    }
    event.Skip();
}

// Patches the layers again from a universe and channel given in a dialog, optionally with the
// master in front. Nothing changes unless the user confirms. The result goes to the patch members
// and the grids, and reaches the preferences with Apply or OK.
void PreferencesDialog::OnAutoPatch(wxCommandEvent&)
{
    AutoPatchLayersDialog dialog;
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_AUTOPATCH_LAYERS_DIALOG")) {
        return;
    }
    dialog.Init(FirstUniverse(), 1, patchUniverseMin_, patchUniverseMax_);
    if (dialog.ShowModal() != AutoPatchLayersDialog::kPatch) {
        return;
    }
    int32_t universe = dialog.GetStartUniverse();
    int32_t channel = dialog.GetStartChannel();
    if (masterActive_ != nullptr && masterActive_->GetValue() && !dialog.GetPreserveMaster()) {
        // The master takes the chosen place. The channel then returns to 1, since
        // FindFreeStartChannel steps over the master by itself: with a master of 10 channels at
        // channel 1, the first layer lands at 11.
        masterUniverse_ = universe;
        masterStartChannel_ = channel;
        masterGrid_->SetCellValue(0, 0, wxString::Format("%d", masterUniverse_));
        masterGrid_->SetCellValue(0, 1, wxString::Format("%d", masterStartChannel_));
        channel = 1;
    }
    if (dialog.GetPreserveUniverses()) {
        // The universes are copied before the patch is cleared, because the free-place search must
        // see just the layers already placed in this run.
        std::vector<int32_t> universes;
        for (const PatchEntry& entry : layerPatch_) {
            universes.push_back(entry.universe);
        }
        layerPatch_.clear();
        for (const int32_t u : universes) {
            // The chosen channel applies to the universe of the first layer; others begin at 1.
            // Universes 0, 0 and 1 with channel 101 and size 30 give the starts 101, 131 and 1.
            AppendLayerPatchAt(u, u == universes.front() ? channel : 1);
        }
    } else {
        const size_t count = layerPatch_.size();
        layerPatch_.clear();
        for (size_t i = 0; i < count; ++i) {
            AppendNextLayerPatch(universe, channel);
        }
    }
    FillLayerPatchGrid();
    RevalidateDmx();
}

// Takes over the DMX settings without closing the dialog. The record starts from the current
// preferences, so other pages do not leak into it. The preferences are changed in memory and this
// handler does not call Save.
void PreferencesDialog::OnApplyDmx(wxCommandEvent&)
{
    Preferences* preferences = Preferences::Instance();
    PreferencesSettingsRecord record = preferences->GetSettings();
    if (!CollectDmxSettings(record)) {
        return;
    }
    // Comes after CollectDmxSettings, which writes its own message to the same line. The Apply
    // button is switched off below for the same reason, as the check may just have enabled it.
    ShowStatus(_("DMX patching applied."), AppliedColour());
    preferences->SetSettings(record);
    if (applyButton_ != nullptr) {
        applyButton_->Disable();
    }
    if (XevFrame* frame = EditionFrame()) {
        const wxBusyCursor busy;
        frame->RestartEngine(true, false);
    }
}

void PreferencesDialog::OnCustomResolution(wxCommandEvent&)
{
    UpdateCustomResolutionControls();
}

// A custom size and exclusive mode exclude each other: choosing the former disables the list of
// modes and unticks the exclusive box, while turning it off enables that box but leaves it
// unticked.
void PreferencesDialog::UpdateCustomResolutionControls()
{
    const bool custom = customResolution_ != nullptr && customResolution_->GetValue();
    if (wxWindow* resolutions = FindWindow(XRCID("ID_PREFS_RESOLUTIONS"))) {
        resolutions->Enable(!custom);
    }
    if (auto* exclusive = Find<wxCheckBox>(*this, "ID_PREFS_EXCLUSIVE")) {
        exclusive->Enable(!custom);
        if (custom) {
            exclusive->SetValue(false);
        }
    }
    for (wxTextCtrl* field : {customWidth_, customHeight_}) {
        if (field != nullptr) {
            field->Enable(custom);
        }
    }
}

// ------------------------------------------------- display, LED, devices

std::wstring PreferencesDialog::ChooseFile(const wxString& message, const wxString& filter)
{
    // A single place for asking the user for a file; no chooser counts as cancelled.
    return fileChooser_ ? fileChooser_(message, filter) : std::wstring();
}

void PreferencesDialog::OnMonitorChoice(wxCommandEvent&)
{
    FillResolutionList();
}

void PreferencesDialog::OnTimingSourceChoice(wxCommandEvent&)
{
    auto* timing = Find<wxChoice>(*this, "ID_PREFS_TIMEREF");
    if (auto* warning = Find<wxStaticText>(*this, "ID_PREFS_DISPLAY_WARNING_DISPLAY_TIME_REFERENCE")) {
        warning->SetLabel(timing != nullptr && timing->GetSelection() == 1 ? kDisplayTimingWarning : L"");
    }
}

void PreferencesDialog::OnVideoMappingFileSelect(wxCommandEvent&)
{
    const std::wstring chosen = ChooseFile(_("Select the Mirovane mapping file"), "Mirovane Project (.qoxp)|*.qoxp");
    if (chosen.empty()) {
        return;
    }
    const wxBusyCursor busy;
    if (RenderLayerManagerService::Instance()->ImportMappingArchive(chosen)) {
        // Set after a successful import alone, so a failed one does not report a changed mapping.
        result_.videoMappingChanged = true;
    }
}

void PreferencesDialog::OnVideoMappingFileEdit(wxCommandEvent&)
{
    if (LaunchVideoMappingEditor() != 0) {
        wxMessageDialog(this, _("File not found"), _("Error"), wxOK | wxCENTRE).ShowModal();
    }
}

// Stores the projector grid at once, independent of OK. Each side is limited to 1 to 32, and an
// empty or unreadable field counts as 1.
void PreferencesDialog::OnGeometricCorrection(wxCommandEvent&)
{
    const auto side = [&](const char* name) {
        int64_t value = 1;
        auto* text = Find<wxTextCtrl>(*this, name);
        if (text == nullptr || !ReadNumber(text->GetValue(), value)) {
            value = 1;
        }
        return Clamp32(value, 1, 32);
    };
    const int32_t columns = side("ID_PREFS_SPANW");
    const int32_t rows = side("ID_PREFS_SPANH");
    Preferences::Instance()->SetProjectorGrid(columns, rows);
    // The screen-warp dialog sizes its output grid from the values just stored.
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->OpenScreenWarpDialog(this);
    }
}

// The LED output may use the same universes as the DMX input, so the settings are checked again.
// The flag makes OnOK ask for an engine restart.
void PreferencesDialog::OnLedMappingActiveCheck(wxCommandEvent&)
{
    RevalidateDmx();
    result_.strandelMappingChanged = true;
    EnableLedMergerControls();
}

// Acts on the running output immediately and does not wait for OK. With nothing selected the value
// stays, as there is no mode to convert.
void PreferencesDialog::OnLedMergerModeChoice(wxCommandEvent&)
{
    ControlVariable* mode = MasterControl::Instance()->FindVariable(MakeFourCharCode("STMM"));
    if (mode != nullptr && ledMergerMode_ != nullptr && ledMergerMode_->GetSelection() != wxNOT_FOUND) {
        mode->SetValue(LEDOutputDLLService::MergerModeToValue(ledMergerMode_->GetSelection()));
    }
}

// Keeps the text field in step and sets the control variable as a fraction: position 50 gives 0.5.
// ChangeValue avoids a text event that would set the slider again.
void PreferencesDialog::OnLedMergerIntensitySlider(wxScrollEvent&)
{
    if (ledMergerIntensity_ == nullptr) {
        return;
    }
    const int value = ledMergerIntensity_->GetValue();
    if (ledMergerIntensityText_ != nullptr) {
        ledMergerIntensityText_->ChangeValue(wxString::Format("%i", value));
    }
    if (ControlVariable* intensity = MasterControl::Instance()->FindVariable(MakeFourCharCode("STMI"))) {
        intensity->SetValue(static_cast<float>(value) / 100.0F);
    }
}

// The counterpart for typed values, run on each change of the text. Half-typed entries have to be
// ignored, or the output would jump while the user is typing.
void PreferencesDialog::OnLedMergerIntensityText(wxCommandEvent&)
{
    if (ledMergerIntensityText_ == nullptr) {
        return;
    }
    // Only a whole text that is a number counts.
    const std::string text = ledMergerIntensityText_->GetValue().ToStdString();
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must reach the end of the text, so "50%" is ignored, although ReadNumber
    // would take it as 50.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return;
    }
    if (ledMergerIntensity_ != nullptr) {
        ledMergerIntensity_->SetValue(value);
    }
    if (ControlVariable* intensity = MasterControl::Instance()->FindVariable(MakeFourCharCode("STMI"))) {
        intensity->SetValue(static_cast<float>(value) / 100.0F);
    }
}

void PreferencesDialog::OnLedProtocolActiveCheck(wxCommandEvent&)
{
    result_.quorlNetMappingChanged = true;
}

// Copies the chosen mapping to one fixed place in the library, replacing what is there, and turns
// the LED output on. LaunchStrandelApplication opens the file at that same place.
void PreferencesDialog::OnLedMappingFileImport(wxCommandEvent&)
{
    const std::wstring chosen = ChooseFile(_("Select the Strandell mapping file"), "Strandel Project |*.stlm");
    if (chosen.empty()) {
        return;
    }
    namespace fs = std::filesystem;
    const wxBusyCursor busy;
    const fs::path source = Zel::FileSystemPath(chosen);
    const fs::path folder =
        Zel::FileSystemPath(Path(Preferences::Instance()->GetLibraryRootFolder()).GetPath()) / "Strandel";
    const fs::path destination = folder / "mapping.stlm";
    std::error_code folderError;
    fs::create_directories(folder, folderError);
    std::error_code copyError;
    bool same = false;
    if (!folderError) {
        std::error_code ignored;
        // Asked before copying, since a file cannot be copied onto itself. The error set here just
        // marks the failure; the text shown depends on the flag. If the destination does not exist
        // yet, the result is false and the copy goes ahead.
        same = fs::equivalent(source, destination, ignored);
        if (same) {
            copyError = std::make_error_code(std::errc::file_exists);
        } else {
            fs::copy_file(source, destination, fs::copy_options::overwrite_existing, copyError);
        }
    }
    const std::wstring name = Zel::WidePath(source.filename());
    if (folderError || copyError) {
        std::wstring text = L"The mapping " + name + L" failed to be imported!\n";
        if (folderError) {
            text += Utf8ToWide(folderError.message());
        } else if (same) {
            text += L"Source file is already imported!";
        } else {
            text += Utf8ToWide(copyError.message()) + L"!";
        }
        XevMessageBoxService::ShowMessage(text, L"Error!", wxOK | wxICON_ERROR);
    } else {
        ledMappingFilePath_ = Zel::WidePath(destination);
        if (auto* label = Find<wxStaticText>(*this, "ID_MAPPING_FILE_LABEL")) {
            label->SetLabel(wxEmptyString);
        }
        // SetValue sends no event, so the merger controls are enabled by hand below and the
        // changed flag is set there as well.
        if (strandelActive_ != nullptr) {
            strandelActive_->SetValue(true);
        }
        EnableLedMergerControls();
        result_.strandelMappingChanged = true;
        XevMessageBoxService::ShowMessage(L"The mapping " + name + L" was imported!", L"Success!",
                                          wxOK | wxICON_INFORMATION);
    }
    if (wxWindow* group = FindWindow(XRCID("ID_STRANDEL_PANEL"))) {
        group->Layout();
    }
}

void PreferencesDialog::OnLedMappingFileEdit(wxCommandEvent&)
{
    EditStrandelMapping();
}

// Copies the chosen file over the mapping file named in the preferences and turns that output on.
void PreferencesDialog::OnLedProtocolFileSelect(wxCommandEvent&)
{
    const std::wstring chosen = ChooseFile(_("Select the Quorl-Net mapping file"), "Quorl-Net Project |*.qrl");
    if (chosen.empty()) {
        return;
    }
    namespace fs = std::filesystem;
    const Preferences* preferences = Preferences::Instance();
    const fs::path destination = Zel::FileSystemPath(Path(preferences->GetLibraryRootFolder()).GetPath()) /
                                 Zel::FileSystemPath(preferences->GetQuorlNetMappingFile());
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    // Uses the same error object as the folder step, whose own result is therefore not looked at.
    // If the folder could not be made, the copy fails and reports it.
    fs::copy_file(Zel::FileSystemPath(chosen), destination, fs::copy_options::overwrite_existing, error);
    if (error) {
        // The user is told that the chosen file was not taken.
        XevMessageBoxService::ShowMessage(L"The mapping could not be copied to " + Zel::WidePath(destination) +
                                              L":\n" + Utf8ToWide(error.message()),
                                          L"Error!", wxOK | wxICON_ERROR);
    } else {
        result_.quorlNetMappingChanged = true;
        if (quorlNetActive_ != nullptr) {
            quorlNetActive_->SetValue(true);
        }
    }
    if (wxWindow* group = FindWindow(XRCID("ID_QUORLNET_MAPPER_PANEL"))) {
        group->Layout();
    }
}

void PreferencesDialog::OnLedProtocolFileEdit(wxCommandEvent&)
{
    if (LaunchQuorlNetMapper() != 0) {
        wxMessageDialog(this, _("File not found"), _("Error"), wxOK | wxCENTRE).ShowModal();
    }
}

// Takes back the tick on a device that could not be opened, which is recognised by the marker in
// its text. Check sends no event, so this does not call itself.
void PreferencesDialog::OnMidiDeviceToggled(wxCommandEvent& event)
{
    if (midiDevices_ == nullptr || event.GetInt() < 0) {
        return;
    }
    const auto item = static_cast<unsigned>(event.GetInt());
    if (item < midiDevices_->GetCount() && midiDevices_->IsChecked(item) &&
        midiDevices_->GetString(item).ToStdWstring().find(kCouldNotBeOpened) != std::wstring::npos) {
        midiDevices_->Check(item, false);
    }
}

void PreferencesDialog::OnKeyboardOmni(wxCommandEvent&)
{
    ShowKeyboardBanks(true);
}

void PreferencesDialog::OnKeyboardChannel(wxCommandEvent&)
{
    ShowKeyboardBanks(false);
}

// Switches the driver at once. On failure the user is told, the selection returns to
// audioDriverIndex_ and that driver is started again, because the failed attempt may have left no
// sound running. At most two messages appear.
void PreferencesDialog::OnAudioDriverTypeChoice(wxCommandEvent&)
{
    // The last good driver is tried once again; when it fails too, the
    // sound stays off rather than asking for ever.
    for (int attempt = 0; attempt < 2 && !ApplyAudioDriverType(); ++attempt) {
        XevMessageBoxService::ShowMessage(L"An error occured during audio driver initialization.", L"Error",
                                          wxOK | wxICON_EXCLAMATION);
        if (audioDrivers_ != nullptr) {
            audioDrivers_->SetSelection(audioDriverIndex_);
        }
    }
    EnableAudioHardwareSetup();
}

// Takes effect in the sound system immediately; the name reaches the preferences through OnOK.
void PreferencesDialog::OnAudioInputChoice(wxCommandEvent&)
{
    if (AudioService* audio = AudioService::Get(); audio != nullptr && audioInputs_ != nullptr) {
        audio->SelectInputDevice(Selected(audioInputs_));
    }
    EnableAudioHardwareSetup();
}

void PreferencesDialog::OnAudioOutputChoice(wxCommandEvent&)
{
    if (AudioService* audio = AudioService::Get(); audio != nullptr && audioOutputs_ != nullptr) {
        audio->SelectOutputDevice(Selected(audioOutputs_));
    }
    EnableAudioHardwareSetup();
}

void PreferencesDialog::OnAudioBufferSizeChoice(wxCommandEvent&)
{
    if (AudioService* audio = AudioService::Get(); audio != nullptr && audioBufferSizes_ != nullptr) {
        int64_t size = 0;
        if (!ReadNumber(audioBufferSizes_->GetStringSelection(), size)) {
            size = 0;
        }
        // An entry that cannot be read is passed on as 0.
        audio->SetBufferFrames(Clamp32(size, 0, INT32_MAX));
    }
    EnableAudioHardwareSetup();
}

// The slider counts in per cent and the sound system takes a factor: 80 becomes 0.8.
// BuildAudioPage also calls it to set the label at the start.
void PreferencesDialog::OnAudioInputVolume(wxCommandEvent&)
{
    auto* gain = Find<wxSlider>(*this, "ID_PREFS_AUDIO_INPUT_VOLUME");
    if (gain == nullptr) {
        return;
    }
    if (auto* label = Find<wxStaticText>(*this, "ID_PREFS_AUDIO_INPUT_VOLUME_VALUE")) {
        label->SetLabel(wxString::Format("%d%%", gain->GetValue()));
    }
    if (AudioService* audio = AudioService::Get()) {
        audio->SetInputGain(static_cast<float>(gain->GetValue()) / 100.0F);
    }
}

// Written straight to the time code library, with no need for OK.
void PreferencesDialog::OnTimecodeOffset(wxSpinEvent&)
{
    if (auto* offset = Find<wxSpinCtrl>(*this, "ID_PREFS_TIMECODE_OFFSET")) {
        TimeCodeLibrary::Instance()->SetOffset(offset->GetValue());
    }
}

// Nothing to do: BuildAudioPage gives this list a single entry.
void PreferencesDialog::OnTimecodeSource(wxCommandEvent&) {}

void PreferencesDialog::OnDisplayInfoCheck(wxCommandEvent&)
{
    auto* info = Find<wxCheckBox>(*this, "ID_PREFS_DISPLAY_INFO");
    if (MemoryManagedSourceService* sources = MemoryManagedSourceService::Get(); sources != nullptr && info != nullptr) {
        sources->SetStatisticsEnabled(info->GetValue());
    }
}

// ---------------------------------------------------------------------- OK

void PreferencesDialog::OnOK(wxCommandEvent&)
{
    // Collects the pages into a copy of the current settings, so fields without a control keep
    // their value. If a check fails the dialog stays open and nothing is stored. MIDI devices,
    // input gain and network discovery are switched during the collecting, ahead of that decision.
    Preferences* preferences = Preferences::Instance();
    PreferencesSettingsRecord record = preferences->GetSettings();
    const auto checked = [&](const char* name, bool& field) {
        if (auto* box = Find<wxCheckBox>(*this, name)) {
            field = box->GetValue();
        }
    };
    const auto selection = [&](const char* name, int32_t& field) {
        if (auto* choice = Find<wxChoice>(*this, name)) {
            field = choice->GetSelection();
        }
    };
    record.applicationMode = 1;
    // Another edition than the one that runs, whatever the stored preference.
    bool editionChosen = false;
    if (layerCount_ == 36) {
        if (auto* mode = Find<wxChoice>(*this, "ID_PREFS_APP_MODE")) {
            // The choice shows the run's edition: left as it is, the stored
            // preference stays, whatever edition the command line chose.
            const uint8_t chosen = static_cast<uint8_t>(std::max(mode->GetSelection(), 0));
            // The list index is the mode number. If the run uses mode 0 from the command line
            // while 1 is stored, leaving the list at 0 keeps the stored 1.
            record.applicationMode = chosen == applicationMode_ ? preferences->GetApplicationMode() : chosen;
            editionChosen = chosen != applicationMode_;
        }
    }
    if (auto* outputs = Find<wxChoicebook>(*this, "ID_PREF_OUTPUTMODE_NOTEBOOK")) {
        const int page = outputs->GetSelection();
        if (page == 0 || page == 1) {
            record.displayOutputMode = static_cast<uint8_t>(page);
        }
    }
    if (auto* monitors = Find<wxChoice>(*this, "ID_PREFS_MONITORS")) {
        record.selectedMonitor = monitors->GetStringSelection().ToStdWstring();
    }
    checked("ID_PREFS_EXCLUSIVE", record.exclusiveMode);

    bool resolutionOk = true;
    if (customResolution_ != nullptr && customResolution_->GetValue() && customWidth_ != nullptr &&
        customHeight_ != nullptr) {
        GPUCapabilities capabilities;
        if (GPULevelService* gpu = GPULevelService::Existing()) {
            gpu->GetCapabilities(capabilities);
        }
        const int32_t limit = capabilities.TextureSizeMax > 0 ? capabilities.TextureSizeMax : INT32_MAX;
        // Reads one side, corrects it and writes the corrected number back into the field. Any
        // correction clears resolutionOk, so the user sees the new number before pressing OK
        // again. With a limit of 4096, 5000 becomes 4096, 5 becomes 8 and text without a number
        // becomes 64.
        const auto side = [&](wxTextCtrl* field) {
            int64_t value = 0;
            if (!ReadNumber(field->GetValue(), value)) {
                value = 64;
                resolutionOk = false;
            }
            if (value > limit) {
                value = limit;
                resolutionOk = false;
            }
            if (value <= 7) {
                value = 8;
                resolutionOk = false;
            }
            field->ChangeValue(wxString::Format("%d", static_cast<int>(value)));
            return static_cast<int32_t>(value);
        };
        // The two calls are separate statements, so both fields are corrected in one go even when
        // the first is already bad.
        record.width = side(customWidth_);
        record.height = side(customHeight_);
    } else if (auto* resolutions = Find<wxChoice>(*this, "ID_PREFS_RESOLUTIONS")) {
        int width = 0;
        int height = 0;
        const int selected = resolutions->GetSelection();
        auto* mode = selected != wxNOT_FOUND
                         ? dynamic_cast<wxStringClientData*>(resolutions->GetClientObject(static_cast<unsigned>(selected)))
                         : nullptr;
        const wxString size = mode != nullptr ? mode->GetData() : resolutions->GetStringSelection();
        // The attached string has the form "1920x1080"; unless both numbers are read, the stored
        // size stays.
        if (std::sscanf(size.utf8_str().data(), "%dx%d", &width, &height) == 2) {
            record.width = width;
            record.height = height;
        }
    }
    selection("ID_PREFS_ACCURACY", record.engineAccuracy);
    selection("ID_PREFS_TIMEREF", record.timingSource);
    checked("ID_OPENGLUI", record.enableOpenGLUI);
    const auto gridSide = [&](const char* name, int32_t& field) {
        if (auto* text = Find<wxTextCtrl>(*this, name)) {
            int64_t value = 1;
            if (!ReadNumber(text->GetValue(), value)) {
                value = 1;
            }
            field = Clamp32(value, 1, 32);
        }
    };
    gridSide("ID_PREFS_SPANW", record.softEdgeX);
    gridSide("ID_PREFS_SPANH", record.softEdgeY);
    // Cleared first, so a layout without this box stores false, while the other boxes keep their
    // setting when missing.
    record.hideMenuBarCursor = false;
    checked("ID_PREFS_HIDECURSOR", record.hideMenuBarCursor);
    checked("ID_PREFS_FULLSCREEN_AT_STARTUP", record.autoFullScreen);
    checked("ID_PREFS_MAXIMIZE_AT_STARTUP", record.autoMaximize);
    checked("ID_PREFS_AUTOSTART_CUELIST", record.autoStartCueList);
    if (autoStartCueListChoice_ != nullptr && autoStartCueListChoice_->GetSelection() != wxNOT_FOUND) {
        record.autoStartCueListIndex = autoStartCueListChoice_->GetSelection();
    }
    checked("ID_PREFS_UPLOAD_CRASH_REPORTS", record.enableCrashReportUpload);
    checked("ID_FADE_OUT_ON_PATCH_CHANGE", record.fadeOutOnPatchChange);

    if (midiDevices_ != nullptr) {
        record.inactiveMidiDevices.clear();
        for (unsigned i = 0; i < midiDevices_->GetCount(); ++i) {
            const bool on = midiDevices_->IsChecked(i);
            // Row i belongs to source i, as set up in BuildMidiPage; the bound covers a list
            // longer than the sources.
            if (i < controllerSources_.size()) {
                if (auto* device = dynamic_cast<MidiDevice*>(controllerSources_[i])) {
                    device->SetEnabled(on);
                }
            }
            const std::wstring text = midiDevices_->GetString(i).ToStdWstring();
            // A device that could not be opened is unticked without the user having disabled it.
            // Leaving it off the inactive list means that it is tried again another time.
            if (text.find(kCouldNotBeOpened) == std::wstring::npos && !on) {
                record.inactiveMidiDevices.push_back(text);
            }
        }
    }
    if (auto* omni = Find<wxRadioButton>(*this, "ID_KEYBOARD_USE_OMNI")) {
        record.keyboardBanksOmni = omni->GetValue();
    }
    if (auto* channel = Find<wxSpinCtrl>(*this, "ID_KEYBOARD_CHANNEL")) {
        record.keyboardBanksChannel = channel->GetValue();
    }

    if (DepotryServer* hub = DepotryServer::Get(); hub != nullptr && nodeName_ != nullptr) {
        hub->RestartDiscovery(WideToUtf8(nodeName_->GetValue().ToStdWstring()));
    }

    // Kept in a variable and tested further down, so the remaining pages are collected before a
    // failure ends the method.
    const bool dmxValid = CollectDmxSettings(record);

    // The audio choices show the running sound system, which names a stored
    // empty choice "No Audio": only a choice the user changed is taken.
    const auto changedAudio = [&](const char* name, std::wstring& field, size_t shown) {
        if (auto* choice = Find<wxChoice>(*this, name); choice != nullptr && choice->GetSelection() != wxNOT_FOUND &&
                                                         choice->GetStringSelection().ToStdWstring() != shownAudio_[shown]) {
            field = choice->GetStringSelection().ToStdWstring();
        }
    };
    changedAudio("ID_PREFS_AUDIO_DRIVERTYPE", record.audioDriverType, 0);
    changedAudio("ID_PREFS_AUDIO_INPUT", record.audioInputDevice, 1);
    changedAudio("ID_PREFS_AUDIO_OUTPUT", record.audioOutputDevice, 2);
    if (auto* buffer = Find<wxChoice>(*this, "ID_PREFS_AUDIO_BUFFERSIZE"); buffer != nullptr &&
                                                                          buffer->GetSelection() != wxNOT_FOUND) {
        int64_t size = 0;
        if (ReadNumber(buffer->GetStringSelection(), size)) {
            record.audioBufferSize = Clamp32(size, 0, INT32_MAX);
        }
    }
    if (auto* gain = Find<wxSlider>(*this, "ID_PREFS_AUDIO_INPUT_VOLUME")) {
        record.audioInGain = gain->GetValue();
        if (AudioService* audio = AudioService::Get()) {
            audio->SetInputGain(static_cast<float>(record.audioInGain) / 100.0F);
        }
    }
    if (auto* quality = Find<wxSlider>(*this, "ID_PREFS_PREVIEW_Q")) {
        // The reverse of the filling in BuildGeneralControls; change both factors together.
        record.previewQuality = static_cast<float>(quality->GetValue()) / 3.0F;
    }
    if (auto* latency = Find<wxSlider>(*this, "ID_PREFS_PREVIEW_LATENCY")) {
        record.masterPreviewLatency = static_cast<float>(latency->GetValue()) * 0.5F;
    }
    selection("ID_PREFS_PREVIEW_STYLE", record.layerPreviewStyle);
    if (auto* divider = Find<wxSpinCtrl>(*this, "ID_PREFS_FLASH_RATE_FACTOR")) {
        record.flashRateDivider = divider->GetValue();
    }
    checked("ID_STRANDEL_ACTIVE", record.strandelOutputActive);
    checked("ID_QUORNET_MAPPER_ACTIVE", record.quorlNetOutputActive);
    record.plinthraOutputActive = false;
    record.strandelOutputFile = ledMappingFilePath_;
    record.ledForceResolution = false;
    record.ledGrabFullRendering = false;
    record.ledGrabFirstScreen = false;

    if (!dmxValid || !resolutionOk) {
        return;
    }
    // Must come before SetSettings below, because it compares with the stored preferences and
    // would then find no difference.
    result_.resetParameters = HasDmxSettingsChanged(record);
    const PreferencesSettingsRecord current = preferences->GetSettings();
    // The two mapping flags are needed beside the comparison: an imported mapping replaces the
    // file under the same name, so the records can be equal although the engine must load it
    // again.
    result_.restartEngine = result_.strandelMappingChanged || result_.quorlNetMappingChanged ||
                            !AreSettingsEqual(record, current);
    result_.quit = false;
    // These changes need a new start of the program: sound going from none to a device or back,
    // mode, timing source, output mode, interface drawing, buffer size and crash reports. Changing
    // from one sound device to another is not among them.
    bool restart = (current.audioOutputDevice == kNoAudio && record.audioOutputDevice != current.audioOutputDevice) ||
                   (record.audioOutputDevice == kNoAudio && current.audioOutputDevice != kNoAudio) ||
                   record.applicationMode != current.applicationMode || record.timingSource != current.timingSource ||
                   record.displayOutputMode != current.displayOutputMode ||
                   record.enableOpenGLUI != current.enableOpenGLUI ||
                   record.audioBufferSize != current.audioBufferSize ||
                   record.enableCrashReportUpload != current.enableCrashReportUpload || editionChosen;
    result_.restartApplication = restart;
    bool accepted = true;
    if (restart) {
        accepted = XevMessageBoxService::ShowMessage(L"In order for Pravion to apply this action it needs to restart.\n"
                                                     L"Pravion will restart now.",
                                                     L"Pravion", wxOK | wxCANCEL | wxICON_INFORMATION) == wxOK;
    }
    // If the user declines the restart, nothing is stored and the dialog stays open with the
    // entries as they are.
    if (accepted) {
        if (editionChosen) {
            // The next run follows the preference, not this run's edition option.
            if (XevApplication* application = XevApplication::GetInstance()) {
                application->DropEditionOption();
            }
        }
        const uint8_t mode = current.displayOutputMode;
        // Stored twice on purpose. Save needs the preferences to hold the new output mode, so that
        // the next start finds it; the second SetSettings puts the running mode back in memory
        // alone.
        preferences->SetSettings(record);
        if (!preferences->Save()) {
            ZEL_LOG_ERROR("The preferences could not be saved");
        }
        // The running program keeps its output mode until it restarts.
        record.displayOutputMode = mode;
        preferences->SetSettings(record);
        EndModal(wxID_OK);
    }
    preferences->ApplyArtNetInput();
}

// Brings the list of cue lists into line with the given names and returns the one to start
// automatically, or an empty string when that is off or the list control is missing.
std::wstring PreferencesDialog::SyncAutoStartCueLists(const std::vector<std::wstring>& names)
{
    if (autoStartCueListChoice_ == nullptr) {
        return {};
    }
    Preferences* preferences = Preferences::Instance();
    int32_t k = preferences->GetAutoStartCueListIndex();
    const int32_t n = static_cast<int32_t>(names.size());
    if (k >= n) {
        // The index lies past the end, so the last list is selected. With no names this is -1,
        // which clears the selection.
        autoStartCueListChoice_->SetSelection(n - 1);
    }
    bool same = autoStartCueListChoice_->GetCount() == names.size();
    for (size_t i = 0; same && i < names.size(); ++i) {
        same = autoStartCueListChoice_->GetString(static_cast<unsigned>(i)).ToStdWstring() == names[i];
    }
    if (!same) {
        if (preferences->GetAutoStartCueList() &&
            (n < k + 1 || autoStartCueListChoice_->GetStringSelection().ToStdWstring() != names[static_cast<size_t>(k)])) {
            if (autoStartCueList_ != nullptr) {
                autoStartCueList_->SetValue(false);
            }
            k = 0;
            preferences->SetAutoStartCueList(false);
        }
        autoStartCueListChoice_->Clear();
        for (const std::wstring& name : names) {
            autoStartCueListChoice_->Append(wxString(name));
        }
        if (!names.empty()) {
            autoStartCueListChoice_->SetSelection(k);
        }
    }
    return preferences->GetAutoStartCueList() ? autoStartCueListChoice_->GetStringSelection().ToStdWstring()
                                              : std::wstring();
}

// -------------------------------------------------------------- comparison

bool AreSettingsEqual(const PreferencesSettingsRecord& a, const PreferencesSettingsRecord& b)
{
    // A value that is not a number counts as different even from itself, so such a record is
    // treated as changed. OnOK restarts the engine on the result, so a new setting that concerns
    // the engine has to be added to this comparison.
    const auto floats = [](float x, float y) { return !std::isnan(x) && !std::isnan(y) && x == y; };
    return a.displayOutputMode == b.displayOutputMode && a.videoMappingResolutionX == b.videoMappingResolutionX &&
           a.videoMappingResolutionY == b.videoMappingResolutionY &&
           a.videoMappingGpuAdapterPreference == b.videoMappingGpuAdapterPreference &&
           a.applicationMode == b.applicationMode && a.exclusiveMode == b.exclusiveMode && a.width == b.width &&
           a.height == b.height && a.softEdgeX == b.softEdgeX && a.softEdgeY == b.softEdgeY &&
           a.hideMenuBarCursor == b.hideMenuBarCursor && a.autoFullScreen == b.autoFullScreen &&
           a.autoMaximize == b.autoMaximize && a.multiMonitorArrangement == b.multiMonitorArrangement &&
           a.dmxInterface == b.dmxInterface && a.layersFixture == b.layersFixture &&
           a.masterFixture == b.masterFixture && a.masterActive == b.masterActive &&
           a.masterStartChannel == b.masterStartChannel && a.subnet == b.subnet && a.universe == b.universe &&
           a.universeCount == b.universeCount && a.artNetIpAddress == b.artNetIpAddress &&
           a.grandMaUniverseCount == b.grandMaUniverseCount && a.artNetNodeName == b.artNetNodeName &&
           a.grandMaSession == b.grandMaSession && a.grandMaMode == b.grandMaMode &&
           a.grandMaUniverse == b.grandMaUniverse && a.grandMaIpAddress == b.grandMaIpAddress &&
           a.numberOfLayers == b.numberOfLayers && a.layerAddresses == b.layerAddresses &&
           a.masterUniverse == b.masterUniverse && a.layersFixtureGuid == b.layersFixtureGuid &&
           a.masterFixtureGuid == b.masterFixtureGuid && a.keyboardBanksOmni == b.keyboardBanksOmni &&
           a.keyboardBanksChannel == b.keyboardBanksChannel && a.libraryRootFolder == b.libraryRootFolder &&
           floats(a.previewQuality, b.previewQuality) && floats(a.masterPreviewLatency, b.masterPreviewLatency) &&
           a.layerPreviewStyle == b.layerPreviewStyle && a.flashRateDivider == b.flashRateDivider &&
           a.engineAccuracy == b.engineAccuracy && a.displayOrder == b.displayOrder &&
           a.timingSource == b.timingSource && a.fitToScreen == b.fitToScreen &&
           a.strandelOutputActive == b.strandelOutputActive && a.ledForceResolution == b.ledForceResolution &&
           a.ledGrabFullRendering == b.ledGrabFullRendering && a.ledGrabFirstScreen == b.ledGrabFirstScreen &&
           a.strandelOutputFile == b.strandelOutputFile && a.plinthraOutputActive == b.plinthraOutputActive &&
           a.plinthraOutputFile == b.plinthraOutputFile && a.quorlNetOutputActive == b.quorlNetOutputActive &&
           a.quorlNetMappingFile == b.quorlNetMappingFile && a.audioDriverType == b.audioDriverType &&
           a.audioInputDevice == b.audioInputDevice && a.audioOutputDevice == b.audioOutputDevice &&
           a.cuePlayerOn == b.cuePlayerOn && a.autoStartCueList == b.autoStartCueList &&
           a.autoStartCueListIndex == b.autoStartCueListIndex && a.enableOpenGLUI == b.enableOpenGLUI &&
           a.layerPreviewTextOpacity == b.layerPreviewTextOpacity && a.layerPreviewTextBold == b.layerPreviewTextBold &&
           a.layerPreviewTextOutline == b.layerPreviewTextOutline &&
           a.layerPreviewPlayCursor == b.layerPreviewPlayCursor &&
           a.layerPreviewShowPlaybackTiming == b.layerPreviewShowPlaybackTiming &&
           a.layerPreviewOverlayPlaybackTiming == b.layerPreviewOverlayPlaybackTiming &&
           a.layerPreviewPreferredArrangement == b.layerPreviewPreferredArrangement &&
           a.enableCrashReportUpload == b.enableCrashReportUpload &&
           a.fadeOutOnPatchChange == b.fadeOutOnPatchChange && a.strandelMergerMode == b.strandelMergerMode &&
           a.strandelMergerIntensity == b.strandelMergerIntensity;
}

// --------------------------------------------------------------- launches

std::wstring GetBinFolderPath()
{
    std::wstring folder = Path(L"bin:").GetPath();
    // Drops trailing slashes, since callers add their own: "/opt/app/" becomes "/opt/app". The
    // size test leaves a lone "/" standing and also covers an empty path.
    while (folder.size() > 1 && folder.back() == L'/') {
        folder.pop_back();
    }
    return folder;
}

// Starts a program of the bin folder without arguments. As in LaunchWithArgument, -1 means that
// there is no System object, and 0 is what callers take as success.
int LaunchBinProgram(const std::wstring& name)
{
    const std::string program = Zel::FileNameBytes(GetBinFolderPath() + L"/" + name);
    ZEL_LOG_INFO("launch application %s", program.c_str());
    System* system = System::Get();
    return system != nullptr ? system->LaunchApplication(program) : -1;
}

int PreferencesDialog::LaunchVideoMappingEditor()
{
    return LaunchBinProgram(L"Mirovane");
}

// The library root is joined with the file's place before Path resolves it, so a root in Path's
// own notation works too.
int PreferencesDialog::LaunchQuorlNetMapper()
{
    const std::wstring root = Preferences::Instance()->GetLibraryRootFolder();
    return LaunchWithArgument(L"QuorlNetMapper", Path(root + L"/QuorlNet/mappings.qrl").GetPath());
}

void PreferencesDialog::EditStrandelMapping()
{
    // The LED-mapping application is not part of the suite: a start that
    // fails would otherwise show nothing at all.
    if (LaunchStrandelApplication() != 0) {
        XevMessageBoxService::ShowMessage(L"The LED-mapping application is not installed.", L"Zelkor Pravion",
                                          wxOK | wxICON_INFORMATION);
    }
}

// Hands over the file that OnLedMappingFileImport writes, so the folder and file name have to
// match that method.
int PreferencesDialog::LaunchStrandelApplication()
{
    const std::wstring root = Path(Preferences::Instance()->GetLibraryRootFolder()).GetPath();
    return LaunchWithArgument(L"Strandel3", root + L"/Strandel/mapping.stlm");
}
