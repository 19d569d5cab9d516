#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>

#include "Model/CuePlayerController.h"
#include "System/ObservableBase.h"
#include "System/Observer.h"
#include "System/ObserverStorage.h"

class XevCueNameCombo;
class XevGradientToggleButton;
class XevPlaybackSingleTimingText;
class wxBitmapComboBox;

// The layer filter of the cue panels: 0 all, 1..3 one priority, 4..7 the
// same for free-running cues.
class CueFilter : public ObservableData {
public:
    explicit CueFilter(int32_t index = 0)
        : filter(index)
    {
    }
    int32_t filter = 0;
};

// The bar above the cue player viewer: transport buttons, the play time, the
// chooser of the active cue list with its list commands, add and remove,
// names or times, and the layer filter. Transport goes straight to the cue
// player through the bar's own controller; list and cue edits go to the
// observers as CueAction and CueFilter notifications. Rebuilds its chooser
// from CueListSet notifications and renames entries from CueList ones.
class XevCueControl : public wxPanel, public Observer, public ObservableBase<ObserverSmallVector<16>> {
public:
    enum Id : int {
        kStopButton = 12001,
        kPreviousButton = 12002,
        kPauseButton = 12003,
        kPlayButton = 12004,
        kNextButton = 12005,
        kFilterChooser = 12007,
        kAddButton = 12008,
        kRemoveButton = 12009,
        kListChooser = 12020,
        kTimeDisplay = 12050,
        kNamesTimesToggle = 12108,
        kTickTimer = 3,
        kLampTimer = 4,
    };
    static constexpr int kTimerMilliseconds = 200;

    XevCueControl() = default;
    XevCueControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                  const wxSize& size = wxSize(400, 300), long style = wxTAB_TRAVERSAL);
    ~XevCueControl() override;

    XevCueControl(const XevCueControl&) = delete;
    XevCueControl& operator=(const XevCueControl&) = delete;

    void Update(Observable* source, ObservableData* data) override;
    // Never less than its row of controls needs, whatever smaller minimum
    // it is given.
    wxSize GetMinSize() const override;
    // The bar and its controls take the font three points smaller: the
    // choosers then fit its row.
    bool SetFont(const wxFont& font) override;

    int32_t GetFilter() const noexcept { return filter_; }
    CuePlayerController& GetController() noexcept { return controller_; }
    // List requests of the control bindings wait in order; each tick sends
    // one, so that every list asked for is shown before the next goes out.
    void SetPendingCueList(int32_t index);
    // The newest request still waiting, -1 for none.
    int32_t GetPendingCueList() const noexcept { return pendingLists_.empty() ? -1 : pendingLists_.back(); }
    int32_t GetCurrentListIndex() const noexcept { return currentList_; }
    XevCueNameCombo* GetListChooser() const noexcept { return listChooser_; }
    wxBitmapComboBox* GetFilterChooser() const noexcept { return filterChooser_; }
    XevPlaybackSingleTimingText* GetTimeDisplay() const noexcept { return timeDisplay_; }
    bool IsLampTimerRunning() const { return lampTimer_.IsRunning(); }

    // The two timers' work, every 200 ms.
    void Tick();
    void LampsOff();

    // Seventeen combining long stroke overlays: the chooser's separator.
    static const wxString& Separator();

private:
    XevGradientToggleButton* MakeButton(wxSizer* sizer, int id, const wchar_t* image, bool push, bool flip);
    void FillCueListChoice(const std::vector<std::wstring>& names, int32_t active);
    // The list chooser as wide as its longest list name needs: the command
    // entries show in its pop-up only.
    void FitListChooser();
    void Send(int32_t code, int32_t value, bool flag = false);
    wxString ActiveListName() const;
    bool ConfirmListCommand(const wxString& title, const wxString& question);
    void RestoreListChoice();
    void SendPendingCueList();

    void OnPrevious(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnNamesTimes(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnFilter(wxCommandEvent& event);
    void OnListChoice(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    CuePlayerController controller_;
    XevGradientToggleButton* namesTimesToggle_ = nullptr;
    XevGradientToggleButton* addButton_ = nullptr;
    XevGradientToggleButton* removeButton_ = nullptr;
    XevGradientToggleButton* playButton_ = nullptr;
    XevGradientToggleButton* stopButton_ = nullptr;
    XevGradientToggleButton* pauseButton_ = nullptr;
    XevGradientToggleButton* nextButton_ = nullptr;
    XevGradientToggleButton* previousButton_ = nullptr;
    wxBitmapComboBox* filterChooser_ = nullptr;
    XevCueNameCombo* listChooser_ = nullptr;
    XevPlaybackSingleTimingText* timeDisplay_ = nullptr;
    wxTimer tickTimer_;
    wxTimer lampTimer_;
    int32_t currentList_ = -1;
    int32_t lastFilterSelection_ = 0;
    int32_t filter_ = 0;
    std::deque<int32_t> pendingLists_;
    // The list last sent to the player, until the chooser shows it.
    int32_t awaitedList_ = -1;
    int awaitedTicks_ = 0;
    bool confirmCueRemoval_ = true;
    bool handlingEvents_ = true;

    wxDECLARE_DYNAMIC_CLASS(XevCueControl);
};
