#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "Model/CueObservableData.h"
#include "System/ObservableBase.h"
#include "System/Observer.h"
#include "System/ObserverStorage.h"

class CueList;
class XevChoice;
class XevTimeTextCtrl;
class XevToggleButton;
class wxCheckBox;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

// The tabbed panel beside the cue player viewer: the active list's name,
// looping and timecode offset (list mode), or the selected cue on three pages
// (cue mode). It keeps a copy of the cue it shows and sends the whole edited
// cue (a CueObservableData) or the edited list properties (a CueList without
// cues) to its observers on every edit; there is no apply step.
//
// Understands CueListSet, CueList, CueObservableData and CueAction 8, 9 and
// 13. While it fills its controls from a notification it ignores their
// events, so its own changes are not taken for edits.
class XevCuePropertiesPanel : public wxPanel, public Observer, public ObservableBase<ObserverSmallVector<16>> {
public:
    using ReferenceEntry = std::pair<std::wstring, int32_t>;

    enum Id : int {
        kCueIdValue = 10001,
        kCueNameField = 10002,
        kVisualPresetValue = 10003,
        kDurationField = 10004,
        kSyncModeChoice = 10005,
        kTimeOffsetField = 10006,
        kTimecodeField = 10007,
        kFadeInBox = 10008,
        kFadeInDurationField = 10009,
        kListNameField = 10015,
        kLoopBox = 10016,
        kListTimecodeField = 10018,
        kIntensitySpin = 10031,
        kHoldBox = 10032,
        kFadeOutBox = 10108,
        kFadeOutDurationField = 10109,
        kReferenceChoice = 10307,
        // The tab row (toggle events only, so the ids may repeat a field's).
        kBaseTab = 10006,
        kTimeTab = 10007,
        kFadeTab = 10026,
        kCuesTab = 10019,
    };

    XevCuePropertiesPanel() = default;
    XevCuePropertiesPanel(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                          const wxSize& size = wxSize(272, 180), long style = wxTAB_TRAVERSAL);
    ~XevCuePropertiesPanel() override = default;

    XevCuePropertiesPanel(const XevCuePropertiesPanel&) = delete;
    XevCuePropertiesPanel& operator=(const XevCuePropertiesPanel&) = delete;

    void Update(Observable* source, ObservableData* data) override;

    void SetListMode(bool listMode, bool forced);
    bool IsListMode() const noexcept { return listMode_; }
    const Cue& GetCue() const noexcept { return cueData_.cue; }
    const std::vector<ReferenceEntry>& GetReferenceEntries() const noexcept { return referenceEntries_; }
    int32_t GetSyncMode() const noexcept { return syncMode_; }

    wxPanel* GetBasePage() const noexcept { return basePage_; }
    wxPanel* GetTimePage() const noexcept { return timePage_; }
    wxPanel* GetFadePage() const noexcept { return fadePage_; }
    wxPanel* GetListPage() const noexcept { return listPage_; }
    XevChoice* GetSyncModeChoice() const noexcept { return syncModeChoice_; }
    XevChoice* GetReferenceChoice() const noexcept { return referenceChoice_; }

    // The pages take the largest size of the font that fits them.
    bool SetFont(const wxFont& font) override;

private:
    void BuildTabs(wxSizer* sizer);
    void BuildBasePage();
    void BuildTimePage();
    void BuildFadePage();
    void BuildListPage();
    // The pages' largest font, down to a smallest one, at which their rows
    // keep apart at the fixed places.
    void FitPagesFont();
    wxPanel* MakePage();
    wxStaticText* MakeLabel(wxPanel* page, const wxString& text, int row);
    wxTextCtrl* MakeTextField(wxPanel* page, int id, int row);
    XevTimeTextCtrl* MakeTimeField(wxPanel* page, int id, int row);
    wxCheckBox* MakeCheckBox(wxPanel* page, int id, int row);
    XevChoice* MakeChoice(wxPanel* page, int id, int row, const wxString& label);

    void ShowCue(const Cue& cue);
    void ShowCueList(CueList* list);
    void ShowSyncModeName();
    void ArrangeTimeRows();
    void UpdateFadeControls();
    // The box's duration field follows the box: 0 when unchecked, 1000 when
    // checked while it held less than 1 ms.
    static void FollowFadeBox(const wxCheckBox& box, XevTimeTextCtrl& field);
    // commit: send the cue back, as after showing it. A rebuild on its own
    // sends nothing: the panel's cue may be an older one, and sending it
    // would overwrite the cue of that id with stale values.
    void FillReferenceChoices(const CueList* list, bool commit);
    void CollectCue();
    void CommitCue();
    void CommitCueList();
    void ShowPage(wxPanel* page);
    void SelectTab(XevToggleButton* tab);

    void OnCueText(wxCommandEvent& event);
    void OnListText(wxCommandEvent& event);
    void OnHoldBox(wxCommandEvent& event);
    void OnLoopBox(wxCommandEvent& event);
    void OnFadeBox(wxCommandEvent& event);
    void OnIntensity(wxSpinEvent& event);
    void OnTab(wxCommandEvent& event);
    void OnSyncModeClick(wxMouseEvent& event);
    void OnSyncModeMenu(wxCommandEvent& event);
    void OnReferenceClick(wxMouseEvent& event);
    void OnReferenceMenu(wxCommandEvent& event);

    wxPanel* basePage_ = nullptr;
    wxPanel* timePage_ = nullptr;
    wxPanel* fadePage_ = nullptr;
    wxPanel* listPage_ = nullptr;
    wxStaticText* cueIdValue_ = nullptr;
    wxTextCtrl* cueNameField_ = nullptr;
    wxStaticText* visualPresetValue_ = nullptr;
    XevChoice* syncModeChoice_ = nullptr;
    int32_t syncMode_ = 1;
    wxStaticText* timeOffsetLabel_ = nullptr;
    XevTimeTextCtrl* timeOffsetField_ = nullptr;
    wxStaticText* timecodeLabel_ = nullptr;
    XevTimeTextCtrl* timecodeField_ = nullptr;
    wxStaticText* durationLabel_ = nullptr;
    XevTimeTextCtrl* durationField_ = nullptr;
    wxStaticText* holdLabel_ = nullptr;
    wxCheckBox* holdBox_ = nullptr;
    wxStaticText* referenceLabel_ = nullptr;
    XevChoice* referenceChoice_ = nullptr;
    int32_t selectedReference_ = 0;
    wxCheckBox* fadeInBox_ = nullptr;
    wxCheckBox* fadeOutBox_ = nullptr;
    XevTimeTextCtrl* fadeInDurationField_ = nullptr;
    XevTimeTextCtrl* fadeOutDurationField_ = nullptr;
    wxTextCtrl* listNameField_ = nullptr;
    wxCheckBox* loopBox_ = nullptr;
    XevTimeTextCtrl* listTimecodeField_ = nullptr;
    wxSpinCtrl* intensitySpin_ = nullptr;
    XevToggleButton* baseTab_ = nullptr;
    XevToggleButton* timeTab_ = nullptr;
    XevToggleButton* cuesTab_ = nullptr;
    XevToggleButton* fadeTab_ = nullptr;
    CueObservableData cueData_;
    std::vector<ReferenceEntry> referenceEntries_;
    CueList* currentList_ = nullptr;
    bool listMode_ = true;
    // Each field of the pages with the height of its frame around its line
    // of text, measured in the font it was made with, and the least height
    // it keeps in any font: a spin field's arrow buttons do not shrink with
    // its text, so it keeps the height it was made with.
    struct FieldFrame {
        wxWindow* field = nullptr;
        int frame = 0;
        int least = 0;
        // The height it may take: its row, or in a page's last row the rest
        // of the page.
        int room = 0;
    };
    std::vector<FieldFrame> fieldFrames_;
    bool handlingEvents_ = true;

    wxDECLARE_DYNAMIC_CLASS(XevCuePropertiesPanel);
};
