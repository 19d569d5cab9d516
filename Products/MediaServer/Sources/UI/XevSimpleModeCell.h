#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_CallbackObserver.h"

class SimpleModeCell;
class SimpleModeCellBindings;
class wxBoxSizer;
class wxFlexGridSizer;
class wxGridSizer;
class wxSizer;
class wxSizerItem;
class wxSpinEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class XevCellMappingText;
class XevChoice;
class XevGradientToggleButton;
class XevRotaryButton;
class XevSimpleSlider;
class XevSpinButton;
class XevSpinSingleButton;
class XevStaticBitmap;
class XevTextToggleButton;
class XevTitleText;
class XevToggleButton;

// Sent by a cell widget to its observers after every thumbnail refresh.
class SimpleModeCellVisualChange : public ObservableData {
public:
    explicit SimpleModeCellVisualChange(SimpleModeCell* changed) noexcept
        : cell(changed)
    {
    }
    SimpleModeCell* cell;
};

// The custom-drawn panel that plays and edits one simple-mode cell: title,
// thumbnail, library folder and slot, text, effect, preset choices, pause,
// intensity slider, binding label and three parameter knobs. The patch
// window owns 128 of them and attaches widget i to cell i of its patch.
// Model notifications arrive from the frame's heartbeat, on the
// user-interface thread; the widget then re-reads the whole cell.
class XevSimpleModeCell : public wxPanel,
                          public ObservableBase<ObserverSmallVector<16>>,
                          public T_CallbackObserver<XevSimpleModeCell> {
public:
    // Refresh flags: the binding kinds.
    static constexpr int kKeyboard = 1;
    static constexpr int kMidi = 2;
    static constexpr int kDmx = 4;
    static constexpr int kAllBindings = 7;
    static constexpr int kFocusTimerId = 101;
    static constexpr int kFocusReturnMs = 3000;
    static constexpr float kDispatchedLevel = 0.01f;
    // The priority menu's and the context menu's commands.
    static constexpr int kBackgroundPriorityCommand = 2301;
    static constexpr int kNormalPriorityCommand = 2302;
    static constexpr int kForegroundPriorityCommand = 2303;
    static constexpr int kEditPresetCommand = 2311;
    static constexpr int kCopyPresetCommand = 2312;
    static constexpr int kPastePresetCommand = 2313;
    static constexpr int kClearPresetCommand = 2314;
    static constexpr int kEditBindingsCommand = 2315;

    XevSimpleModeCell();
    explicit XevSimpleModeCell(wxWindow* parent);
    ~XevSimpleModeCell() override;

    bool Create(const wxSize& cellSize, const wxSize& thumbnailSize);
    void SetDisplayMode(bool cuePlayerMode, const wxSize& size);
    // defer: the state is re-read when the widget is next shown.
    void SetCell(int32_t number, SimpleModeCell* cell, bool defer);
    void Refresh(int flags);
    using wxPanel::Refresh;
    void UpdateFromModel();
    void RefreshOutputChoice();
    void EditParameters();
    void EditControlBindings();
    void ShowContextMenu(const wxPoint& at);
    // An index outside its list, the one shown, or an output without a
    // render layer changes nothing; a change is saved.
    void SelectEffectPreset(int32_t index);
    void SelectPositionPreset(int32_t index);
    void SelectMixingPreset(int32_t index);
    void SelectOutput(int32_t index);
    // A preset name as a menu shows it literally.
    static wxString MenuLabel(const std::wstring& name);
    int32_t GetEffectIndex() const noexcept { return effectIndex_; }
    int32_t GetPositionIndex() const noexcept { return positionIndex_; }
    int32_t GetMixingIndex() const noexcept { return mixingIndex_; }
    int32_t GetOutputIndex() const noexcept { return outputIndex_; }
    void TickHighlight();
    void Stop();
    void SetCompact(bool compact);
    void Release();
    bool Show(bool show = true) override;
    // Takes the font a point size or three smaller, for itself and its
    // children: the cell's fixed sizes hold its labels in that font.
    bool SetFont(const wxFont& font) override;

    // The controller bindings of the intensity, pause and knobs.
    void UnbindControls(int flags);
    void UpdateControlBindings(int flags);
    void UpdateLatchDisplay();
    void UpdateKnobKinds(bool force);
    void RefreshKnobs(bool repaint);
    // Null until the first binding.
    const SimpleModeCellBindings* GetBindings() const noexcept { return bindings_.get(); }

    void RefreshThumbnail();
    void RefreshEffectIcon();
    void UpdateTextField();
    // Name null: only tries the folder. False when the picture did not load.
    bool LoadTitleBitmap(wxStaticBitmap*& target, const wchar_t* name, bool create);

    static bool LoadSharedImages();
    // Drops the shared pictures before the toolkit goes.
    static void ReleaseSharedImages();

    // The colour the background is painted in now.
    wxColour GetPaintColour() const;
    // The text field's text for an entry and its text.
    static wxString TextFieldText(int32_t entry, const std::wstring& text);

    SimpleModeCell* GetModel() const noexcept { return model_; }
    int32_t GetCellNumber() const noexcept { return cellNumber_; }
    bool IsStateDirty() const noexcept { return stateDirty_; }
    bool IsCueMode() const noexcept { return cueMode_; }
    XevSimpleSlider* GetIntensitySlider() const noexcept { return intensitySlider_; }
    XevSpinButton* GetLibrarySpin() const noexcept { return librarySpin_; }
    XevSpinButton* GetVisualSpin() const noexcept { return visualSpin_; }
    XevSpinSingleButton* GetTextSpin() const noexcept { return textSpin_; }
    wxTextCtrl* GetTextField() const noexcept { return textField_; }
    XevStaticBitmap* GetThumbnailView() const noexcept { return thumbnailView_; }
    XevStaticBitmap* GetEffectIcon() const noexcept { return effectIcon_; }
    wxStaticBitmap* GetTitleBitmap() const noexcept { return titleBitmap_; }
    wxStaticBitmap* GetPriorityBitmap() const noexcept { return priorityBitmap_; }
    XevTextToggleButton* GetEditButton() const noexcept { return editButton_; }
    XevToggleButton* GetPreviousButton() const noexcept { return previousButton_; }
    XevToggleButton* GetNextButton() const noexcept { return nextButton_; }
    XevChoice* GetEffectChoice() const noexcept { return effectChoice_; }
    XevChoice* GetPositionChoice() const noexcept { return positionChoice_; }
    XevChoice* GetMixingChoice() const noexcept { return mixingChoice_; }
    XevChoice* GetOutputChoice() const noexcept { return outputChoice_; }
    XevTextToggleButton* GetCueButton() const noexcept { return cueButton_; }
    XevGradientToggleButton* GetPauseButton() const noexcept { return pauseButton_; }
    XevCellMappingText* GetMappingText() const noexcept { return mappingText_; }
    // slot: 0..2.
    XevRotaryButton* GetKnob(int slot) const { return knobs_.at(static_cast<size_t>(slot)); }
    XevGradientToggleButton* GetKnobButton(int slot) const { return knobButtons_.at(static_cast<size_t>(slot)); }
    const std::shared_ptr<wxBitmap>& GetThumbnail() const noexcept { return thumbnail_; }
    const std::shared_ptr<wxBitmap>& GetEmptyImage() const noexcept { return emptyImage_; }
    const std::shared_ptr<wxBitmap>& GetNoVisualImage() const noexcept { return noVisualImage_; }
    // The picture the thumbnail view was last given (null when none).
    const std::shared_ptr<wxBitmap>& GetShownThumbnail() const noexcept { return shownThumbnail_; }
    const std::shared_ptr<wxBitmap>& GetShownEffectIcon() const noexcept { return shownEffectIcon_; }
    static const std::shared_ptr<wxBitmap>& GetNoEffectImage() noexcept;
    // Foreground 0, normal 1, background 2; empty for other values.
    static const std::shared_ptr<wxBitmap>& GetPriorityImage(int32_t priority) noexcept;

    // 0..1; the patch window sets it to 1 to reveal the cell.
    float highlight = 0.0f;

private:
    void BuildHeader();
    void BuildVisualRows();
    void BuildChoices();
    void BuildBottom();
    void RefreshState(SimpleModeCell* cell, bool repaint);
    void UpdatePresetChoices(SimpleModeCell* cell);
    void UpdateOutputChoice(SimpleModeCell* cell);
    void BindMenus();
    void ShowPriority(int32_t priority);
    // Pops up one item per label (ids from 1) under the pointer, the choice
    // looking pressed meanwhile; the chosen index goes to select.
    void PopUpChoiceMenu(XevChoice* choice, const std::vector<wxString>& labels,
                         void (XevSimpleModeCell::*select)(int32_t));
    void PaintBackground(wxDC& dc);
    void SaveModelPatch();
    // Adds with a border, recording it for the compact mode.
    wxSizerItem* AddRecorded(wxSizer* sizer, wxWindow* window, int proportion, int flags, int border);
    wxSizerItem* AddRecorded(wxSizer* sizer, wxSizer* child, int proportion, int flags, int border);
    void ShowThumbnail(std::shared_ptr<wxBitmap> bitmap);
    // The picture as the thumbnail view shows it: scaled to the view when
    // the cue-player mode has made the view smaller than the picture.
    std::shared_ptr<wxBitmap> FittedToView(const std::shared_ptr<wxBitmap>& bitmap) const;
    void OnThumbnailSize(wxSizeEvent& event);
    void NotifyVisualChange();

    void OnCellChanged(Observable* source, ObservableData* data);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnChildClick(wxMouseEvent& event);
    void OnChildRightUp(wxMouseEvent& event);
    void OnThumbnailClick(wxMouseEvent& event);
    void OnThumbnailRightUp(wxMouseEvent& event);
    void OnSpinText(wxCommandEvent& event);
    void OnSpinFocus(wxFocusEvent& event);
    void OnSpinFocusLost(wxFocusEvent& event);
    void OnFocusTimer(wxTimerEvent& event);
    void OnLibrarySpin(wxSpinEvent& event);
    void OnVisualSpin(wxSpinEvent& event);
    void OnTextSpin(wxSpinEvent& event);
    void OnIntensitySlider(wxScrollEvent& event);
    void OnPauseButton(wxCommandEvent& event);
    void OnCueButton(wxCommandEvent& event);
    void OnKnob(wxScrollEvent& event);
    void OnPriorityClick(wxMouseEvent& event);
    void OnPriorityMenu(wxCommandEvent& event);
    void OnEditPresetCommand(wxCommandEvent& event);
    void OnCellMenu(wxCommandEvent& event);
    void OnPreviousEffect(wxCommandEvent& event);
    void OnNextEffect(wxCommandEvent& event);
    void OnEffectChoice(wxMouseEvent& event);
    void OnPositionChoice(wxMouseEvent& event);
    void OnMixingChoice(wxMouseEvent& event);
    void OnOutputChoice(wxMouseEvent& event);
    void OnKnobButton(wxCommandEvent& event);
    void TakeFocus();
    SimpleModeCellBindings& Bindings();
    bool SlotHoldsFile() const;

    wxTimer focusTimer_;
    bool cueMode_ = false;
    XevCellMappingText* mappingText_ = nullptr;
    wxStaticBitmap* priorityBitmap_ = nullptr;
    XevStaticBitmap* thumbnailView_ = nullptr;
    XevChoice* effectChoice_ = nullptr;
    XevChoice* positionChoice_ = nullptr;
    XevChoice* mixingChoice_ = nullptr;
    XevChoice* outputChoice_ = nullptr;
    int32_t effectIndex_ = -1;
    int32_t effectCount_ = 0;
    int32_t positionIndex_ = -1;
    int32_t mixingIndex_ = -1;
    int32_t outputIndex_ = -1;
    XevSpinButton* librarySpin_ = nullptr;
    XevSpinButton* visualSpin_ = nullptr;
    XevTextToggleButton* cueButton_ = nullptr;
    XevToggleButton* nextButton_ = nullptr;
    XevToggleButton* previousButton_ = nullptr;
    XevTextToggleButton* editButton_ = nullptr;
    XevGradientToggleButton* pauseButton_ = nullptr;
    XevStaticBitmap* effectIcon_ = nullptr;
    wxStaticBitmap* titleBitmap_ = nullptr;
    bool firstAttach_ = true;
    wxStaticText* libraryLabel_ = nullptr;
    wxStaticText* visualLabel_ = nullptr;
    wxStaticText* textLabel_ = nullptr;
    XevSpinSingleButton* textSpin_ = nullptr;
    wxTextCtrl* textField_ = nullptr;
    // What the text field's text was last shortened for: a refresh of the
    // cell that leaves these as they were measures no text again.
    struct ShortenedText {
        int32_t entry = -1;
        std::wstring text;
        int room = -1;
        bool operator==(const ShortenedText&) const = default;
    };
    ShortenedText shortenedFor_;
    XevTitleText* effectTitle_ = nullptr;
    XevTitleText* mixingTitle_ = nullptr;
    XevTitleText* positionTitle_ = nullptr;
    XevTitleText* outputTitle_ = nullptr;
    std::array<wxStaticText*, 3> knobLabels_{};
    std::array<XevRotaryButton*, 3> knobs_{};
    std::array<XevGradientToggleButton*, 3> knobButtons_{};
    XevSimpleSlider* intensitySlider_ = nullptr;
    wxBoxSizer* topSizer_ = nullptr;
    wxBoxSizer* headerSizer_ = nullptr;
    wxBoxSizer* effectRowSizer_ = nullptr;
    wxBoxSizer* bottomSizer_ = nullptr;
    wxBoxSizer* knobColumnSizer_ = nullptr;
    std::array<wxBoxSizer*, 3> knobRowSizers_{};
    std::array<wxGridSizer*, 3> knobGridSizers_{};
    wxFlexGridSizer* libraryGridSizer_ = nullptr;
    wxSizerItem* thumbnailItem_ = nullptr;
    wxColour backgroundColour_{15, 16, 18};
    // Borrowed from the show.
    SimpleModeCell* model_ = nullptr;
    std::shared_ptr<wxBitmap> emptyImage_;
    std::shared_ptr<wxBitmap> noVisualImage_;
    std::shared_ptr<wxBitmap> thumbnail_;
    std::shared_ptr<wxBitmap> shownThumbnail_;
    std::shared_ptr<wxBitmap> shownEffectIcon_;
    std::recursive_mutex mutex_;
    int32_t cellNumber_ = -1;
    wxSize thumbnailSize_{1, 1};
    bool needsRepaint_ = false;
    bool stateDirty_ = false;
    std::wstring dmxText_;
    std::wstring midiText_;
    std::wstring keyboardText_;
    std::map<int, int> outputAddresses_;
    std::map<int, int> outputIndexes_;
    std::vector<std::pair<wxSizerItem*, int32_t>> recordedBorders_;
    std::unique_ptr<SimpleModeCellBindings> bindings_;

    wxDECLARE_DYNAMIC_CLASS(XevSimpleModeCell);
    wxDECLARE_EVENT_TABLE();
};
