#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/container/small_vector.hpp>
#include <wx/event.h>
#include <wx/timer.h>

#include "Model/ControlMappingSelection.h"
#include "Services/Keyboard/KeyboardSniffer.h"
#include "Services/Midi/MidiSniffer.h"
#include "SystemAdapters/WXW/FixedDPIFontPanel.h"
#include "UI/XevSimpleModeShowSettingsPage.h"

class ControlMappings;
class XevBanner;
class wxBitmap;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxBookCtrlEvent;
class wxSlider;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxSpinDoubleEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

wxDECLARE_EVENT(EVT_MIDI_NUMBER_EDITED, wxCommandEvent);
wxDECLARE_EVENT(EVT_DMX_CHANNEL_EDITED, wxCommandEvent);
wxDECLARE_EVENT(EVT_SNIFFING_CANCELLED, wxCommandEvent);
wxDECLARE_EVENT(EVT_MIDI_SNIFFED, wxCommandEvent);

// A settings page on which the user binds controllers to controls: a list of
// rows and, per controller type, the editors of the selected row's binding.
// Subclasses decide which rows exist and where their bindings live; the page
// edits a selection it asks them for and hands it back. A key or a MIDI
// message can be learned: a banner asks for it and holds the rest of the
// program off until it comes, Escape ends the learn, Delete clears.
class XevSimpleModeShowSettingsMappingPage : public FixedDPIFontPanel,
                                             public KeyboardSniffer,
                                             public MidiSniffer,
                                             public XevSimpleModeShowSettingsPage {
public:
    enum ControllerType : int32_t { kMidi = 0, kKeyboard = 1, kDmx = 2 };
    static constexpr uint64_t kMidiMask = 1;
    static constexpr uint64_t kKeyboardMask = 2;
    static constexpr uint64_t kDmxMask = 4;
    // Rows of this kind are never latched.
    static constexpr int32_t kNeverLatched = 2;

    struct ControllerRow {
        std::string displayName;
        uint64_t controllerTypes = 0;
        int32_t kind = 0;
    };

    XevSimpleModeShowSettingsMappingPage();
    ~XevSimpleModeShowSettingsMappingPage() override;

    // Builds the page over the dialog's working copy; once, after the layout
    // is loaded.
    bool Init(const std::shared_ptr<ControlMappings>& workingCopy);
    bool InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy, int32_t patch, int32_t cell) override;

    void AddControlRow(std::string_view displayName, int32_t kind, uint64_t controllerTypes);
    void AddControlRowForType(std::string_view displayName, int32_t kind, int32_t controllerType);
    // The first selected row; 0 when none is.
    int32_t GetSelectedRow() const;
    void Refresh();
    void RefreshEditors();
    void ShowLockControls(bool show);

    // The learns; the buttons start them.
    void StartKeyboardLearn();
    void StartMidiLearn();
    void StopKeyboardLearn();
    void StopMidiLearn();
    bool IsKeyboardLearning() const noexcept { return keyboardLearn_.load(); }
    bool IsMidiLearning() const noexcept { return midiLearn_.load(); }
    // Null when no banner is up.
    XevBanner* GetBanner() const noexcept { return banner_.get(); }

    // Engine thread: only formats, detaches and queues.
    void OnMidiMessage(const uint8_t* message) override;
    // User-interface thread.
    void OnKey(std::wstring_view name) override;

    const std::shared_ptr<ControlMappings>& GetWorkingCopy() const noexcept { return workingCopy_; }
    const ControllerRow* GetRow(int32_t index) const;
    size_t GetRowCount() const noexcept { return rows_.size(); }
    wxListCtrl* GetList() const noexcept { return list_; }
    wxNotebook* GetControllerNotebook() const noexcept { return notebook_; }

    // The text shown for a MIDI binding: "1/C3", "cc7", "10/pb", "None".
    static wxString MidiBindingText(const MidiMapping& mapping);
    // The channel choice: "Omni" 16, "1".."16" 0..15, anything else -1.
    static int32_t ChannelFromText(const wxString& text);
    static wxString MidiChannelText(int32_t channel);
    static wxString MidiTypeDisplayName(std::string_view type);
    static std::string MidiTypeFromDisplayName(const wxString& text);
    static int32_t EncodingFromText(const wxString& text);
    static wxString EncodingText(int32_t encoding);

protected:
    virtual void PopulateControls() = 0;
    virtual ControlMappingSelection BuildSelection() = 0;
    virtual void ApplySelection(const ControlMappingSelection& selection) = 0;
    virtual void OnSelectionShown(const ControlMappingSelection& selection) = 0;
    virtual bool ShowsLockControls() = 0;
    virtual bool IsMidiConflict(const ControlMappingSelection& selection);
    virtual bool IsKeyboardConflict(const ControlMappingSelection& selection);
    virtual bool IsDmxConflict(const ControlMappingSelection& selection);

    void SetLockButton(wxButton* button, bool& flag, bool locked);

private:
    void LookUpControls();
    void MakeSpin(wxSlider* slider, wxSpinCtrlDouble*& spin, double maximum, double increment);
    void BindEvents();

    void ShowSelection(const ControlMappingSelection& selection);
    void ShowMidiBasic(const MidiMappingSelection& midi);
    void ShowMidiAdvanced(const MidiMappingSelection& midi);
    void ShowMidiText(const MidiMapping& midi);
    void ShowKeyboard(const KeyboardMappingSelection& keyboard);
    void ShowDmx(const DmxMappingSelection& dmx);
    MidiMappingSelection ReadMidi(bool basic, bool advanced);
    KeyboardMappingSelection ReadKeyboard();
    DmxMappingSelection ReadDmx();
    void ResetBindings(bool midiBasic, bool midiAdvanced, bool keyboard, bool dmx);
    void UpdateMidiEnableStates();
    void SetMidiLocked(bool locked);
    void SetMidiAdvancedLocked(bool locked);
    void SetKeyboardLocked(bool locked);
    void HighlightRowsForPage();
    void SetRowWeights(int32_t type);
    const ControllerRow* SelectedRow() const;
    bool SelectedRowNeverLatched() const;

    void DetachMidiLearn();
    void EndLearn();
    void ShowBanner();

    // Event handlers.
    void OnListSelected(wxListEvent& event);
    void OnListMouse(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    void OnSliderScroll(wxScrollEvent& event);
    void OnSpinDouble(wxSpinDoubleEvent& event);
    void OnSpinEnter(wxCommandEvent& event);
    void OnMidiLearned(wxCommandEvent& event);
    void OnLearnCancelled(wxCommandEvent& event);
    void OnBannerTimer(wxTimerEvent& event);

    std::shared_ptr<wxBitmap> lockedPicture_;
    std::shared_ptr<wxBitmap> unlockedPicture_;
    std::shared_ptr<ControlMappings> workingCopy_;
    // M is cleared on the engine thread.
    std::atomic<bool> keyboardLearn_{false};
    std::atomic<bool> midiLearn_{false};
    std::unique_ptr<XevBanner> banner_;
    wxTimer bannerTimer_;

    // Controls of the layout (not owned).
    wxListCtrl* list_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    wxWindow* midiPanel_ = nullptr;
    wxWindow* keyboardPanel_ = nullptr;
    // Shown on the keyboard page for a control no key can drive.
    wxWindow* keyboardNote_ = nullptr;
    wxWindow* dmxPanel_ = nullptr;
    wxTextCtrl* midiText_ = nullptr;
    wxComboBox* midiChannel_ = nullptr;
    wxComboBox* midiEvent_ = nullptr;
    wxSpinCtrl* midiNumber_ = nullptr;
    wxCheckBox* midiLatched_ = nullptr;
    wxCheckBox* midiActive_ = nullptr;
    wxButton* midiLearnButton_ = nullptr;
    wxCheckBox* midiIncremental_ = nullptr;
    wxComboBox* midiEncoding_ = nullptr;
    wxCheckBox* midiCircular_ = nullptr;
    wxSlider* midiMin_ = nullptr;
    wxSlider* midiMax_ = nullptr;
    wxSlider* midiSensitivity_ = nullptr;
    wxTextCtrl* keyText_ = nullptr;
    wxCheckBox* keyLatched_ = nullptr;
    wxCheckBox* keyActive_ = nullptr;
    wxButton* keyLearnButton_ = nullptr;
    wxSpinCtrl* dmxChannel_ = nullptr;
    wxCheckBox* dmxLatched_ = nullptr;
    wxCheckBox* dmxActive_ = nullptr;
    wxButton* resetMidi_ = nullptr;
    wxButton* resetMidiAdvanced_ = nullptr;
    wxButton* resetKeyboard_ = nullptr;
    wxButton* resetDmx_ = nullptr;
    wxButton* lockMidi_ = nullptr;
    wxButton* lockMidiAdvanced_ = nullptr;
    wxButton* lockKeyboard_ = nullptr;
    wxButton* lockDmx_ = nullptr;
    wxStaticBitmap* staticLock_ = nullptr;
    wxStaticText* staticLockDescription_ = nullptr;
    // Made by the page beside the sliders; owned by their parent window.
    wxSpinCtrlDouble* midiMinSpin_ = nullptr;
    wxSpinCtrlDouble* midiMaxSpin_ = nullptr;
    wxSpinCtrlDouble* midiSensitivitySpin_ = nullptr;

    bool lockControlsShown_ = false;
    bool midiLocked_ = false;
    bool midiAdvancedLocked_ = false;
    bool keyboardLocked_ = false;
    bool dmxLocked_ = false;
    boost::container::small_vector<ControllerRow, 10> rows_;
};
