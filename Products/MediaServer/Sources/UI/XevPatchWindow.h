#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>

#include "System/T_CallbackObserver.h"
#include "UI/PatchWindowBindings.h"

class Observer;
class SimpleModeCell;
class SimpleModePatch;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;
class XevBrisaFrame;
class XevSimpleModeCell;
class XevSpinSingleButton;
class XevTextToggleButton;
class wxFlexGridSizer;

// The working area of the simple-mode edition: one patch of the show as a
// horizontal strip of cell widgets, scrolled and paged by the user. Widget i
// always shows cell i of the current patch; only the widgets that fit are
// placed and shown, and hidden ones re-read their cell when they are next
// shown. The window drives its horizontal scroll bar itself. User-interface
// thread only; controller requests from other threads wait in the pending
// atomics until idle time.
class XevPatchWindow : public wxPanel, public T_CallbackObserver<XevPatchWindow> {
public:
    static constexpr int kCellCount = 128;
    static constexpr int kPatchCount = 64;
    static constexpr int kCellSpacing = 3;
    static constexpr int kHighlightTimerId = 102;
    static constexpr int kRevertTimerId = 103;
    static constexpr int kHighlightPeriodMs = 60;
    static constexpr int kRevertMs = 3000;
    // The commands of the window's context menu.
    static constexpr int kClearPatchCommand = 2411;
    static constexpr int kCopyPatchCommand = 2412;
    static constexpr int kPastePatchCommand = 2413;

    XevPatchWindow();
    ~XevPatchWindow() override;

    // The child window itself, before Create builds its content.
    using wxPanel::Create;
    bool Create(wxWindow* ownerFrame, const wxSize& minimumSize, const wxSize& cellSize, const wxSize& thumbnailSize);
    void ShowPatch(SimpleModePatch* patch, bool refreshAll);
    void SelectPatch(int32_t index);
    SimpleModePatch* GetCurrentPatch() const noexcept { return currentPatch_; }
    void SetCuePlayerMode(bool on, const wxSize& minimumSize, const wxSize& cellDisplaySize);
    void SetCompactMode(bool compact, int height);
    void ScrollBy(int delta);
    void ScrollTo(int index, bool resetSpin);
    void RevealCell(int index);
    void EditCell(int index);
    void RefreshCellsOf(const SimpleModeCell* cell, int flags);
    void RefreshAllCells();
    void RefreshShownCells(int flags);
    void UpdateAllFromModel();
    void RecheckCellOutputs();
    void AddCellObserver(Observer* observer);
    void RemoveCellObserver(Observer* observer);
    void Shutdown();

    // The window's own controller bindings (latch, display offset, patch
    // selector).
    void UnbindControls(int flags);
    void UpdateControlBindings(int flags);
    // What the cells' intensity adapters latch with.
    const ControlLatch* GetControlLatch() const noexcept { return &controlBindings_; }
    const PatchWindowBindings& GetControlBindings() const noexcept { return controlBindings_; }

    // The patch number field's text as a patch index: beyond 32 bits gives
    // the last patch, text without a number the first.
    static int32_t PatchIndexFromText(const wxString& text);

    int GetVisibleCount() const noexcept { return visibleCount_; }
    int GetFirst() const noexcept { return first_; }
    int GetShownFirst() const noexcept { return shownFirst_; }
    int GetShownEnd() const noexcept { return shownEnd_; }
    const std::vector<XevSimpleModeCell*>& GetCells() const noexcept { return cells_; }
    wxStaticText* GetPositionLabel() const noexcept { return positionLabel_; }
    XevSpinSingleButton* GetScrollSpin() const noexcept { return scrollSpin_; }
    wxTextCtrl* GetPatchNumberField() const noexcept { return patchNumberField_; }
    int GetControlsHeight() const noexcept { return controlsHeight_; }

    // The control row's commands. CONTROLS... and OUTPUTS... act on their
    // button's release; so do BANK and ALL, whose menu commands act at once.
    void OnControls(wxCommandEvent& event);
    void OnOutputs(wxCommandEvent& event);
    void OnLatch(wxCommandEvent& event);
    void OnCuePlayer(wxCommandEvent& event);
    void OnReleaseBank(wxCommandEvent& event);
    void OnReleaseAll(wxCommandEvent& event);
    // The show settings for the cell (patch and cell counted from 1), on its
    // visual-preset page.
    void EditCellBindings(int32_t patch, int32_t cell);
    // Every cell widget shows and uses a changed latch.
    void SetLatch(bool on);
    // The context menu's commands on the current patch: clear and paste ask
    // first and save the patch; copy fills the patch clipboard.
    void RunPatchCommand(int command);
    bool HasClipboardPatch() const noexcept { return hasClipboardPatch_; }
    // The one-cell clipboard of the cells' copy and paste.
    void CopyCell(const SimpleModeCell* cell);
    const SimpleModeCell* GetClipboardCell() const noexcept { return clipboardCell_.get(); }
    bool HasClipboardCell() const noexcept { return hasClipboardCell_; }
    XevTextToggleButton* GetControlsButton() const noexcept { return controlsButton_; }
    XevTextToggleButton* GetLatchButton() const noexcept { return latchButton_; }
    XevTextToggleButton* GetOutputsButton() const noexcept { return outputsButton_; }
    XevTextToggleButton* GetCuePlayerButton() const noexcept { return cuePlayerButton_; }
    XevTextToggleButton* GetBankButton() const noexcept { return bankButton_; }
    XevTextToggleButton* GetAllButton() const noexcept { return allButton_; }

    // Mirrored into every cell's binding label.
    bool latch = false;

private:
    void ComputeVisibleCount(int width);
    void UpdateVisibleCells(bool force, bool resetSpin);
    void UpdatePageText(bool resetSpin);
    void BuildControls();
    void FadeOutOnPatchChange(SimpleModePatch* next);
    void SetFirst(int first, bool resetSpin);
    void RepaintShownCells();
    void WritePatchNumber(int32_t index);
    int LastFirst() const noexcept;

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnPreviousPatch(wxCommandEvent& event);
    void OnNextPatch(wxCommandEvent& event);
    void StepPatch(const wxCommandEvent& event, int step);
    void SaveCurrentPatch();
    void LayOutRow();
    XevTextToggleButton* AddRowButton(const char* label, const wxSize& size, bool push);
    XevBrisaFrame* GetBrisaFrame() const;
    void OnIdle(wxIdleEvent& event);
    void OnHighlightTimer(wxTimerEvent& event);
    void OnRevertTimer(wxTimerEvent& event);
    void OnScrollSpin(wxSpinEvent& event);
    void OnPatchNumberEnter(wxCommandEvent& event);
    void OnPatchNumberText(wxCommandEvent& event);
    void OnPatchNumberFocus(wxFocusEvent& event);
    void OnPatchNumberFocusLost(wxFocusEvent& event);

    bool cueMode_ = false;
    wxSize cellDisplaySize_{0, 0};
    // Children of the window.
    std::vector<XevSimpleModeCell*> cells_;
    std::unique_ptr<SimpleModeCell> clipboardCell_;
    bool hasClipboardCell_ = false;
    std::unique_ptr<SimpleModePatch> clipboardPatch_;
    bool hasClipboardPatch_ = false;
    int visibleCount_ = 0;
    wxSize cellSize_{0, 0};
    int controlsHeight_ = 32;
    int first_ = 0;
    int shownFirst_ = -1;
    int shownEnd_ = -1;
    wxStaticText* positionLabel_ = nullptr;
    XevSpinSingleButton* scrollSpin_ = nullptr;
    wxTextCtrl* patchNumberField_ = nullptr;
    XevTextToggleButton* previousPatchButton_ = nullptr;
    XevTextToggleButton* nextPatchButton_ = nullptr;
    XevTextToggleButton* controlsButton_ = nullptr;
    XevTextToggleButton* latchButton_ = nullptr;
    XevTextToggleButton* outputsButton_ = nullptr;
    XevTextToggleButton* cuePlayerButton_ = nullptr;
    XevTextToggleButton* bankButton_ = nullptr;
    XevTextToggleButton* allButton_ = nullptr;
    // The control row's layout; its windows are the window's children.
    std::unique_ptr<wxFlexGridSizer> row_;
    wxTimer revertTimer_;
    // Controller requests wait there until idle time.
    PatchWindowBindings controlBindings_;
    wxTimer highlightTimer_;
    SimpleModePatch* currentPatch_ = nullptr;
    wxWindow* ownerFrame_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(XevPatchWindow);
    wxDECLARE_EVENT_TABLE();
};
