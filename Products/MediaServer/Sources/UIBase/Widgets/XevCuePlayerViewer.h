#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/timer.h>

#include "Model/CueList.h"
#include "Model/CuePlayerController.h"
#include "System/ObservableBase.h"
#include "System/Observer.h"
#include "System/ObserverStorage.h"
#include "UIBase/Widgets/XevBackBufferWidget.h"

class CueAction;
class CueListSet;
class VisualSource;
class wxScrollWinEvent;

// Whoever shows a simple-mode cell when the user double-clicks its cue's
// thumbnail (the simple-mode frame).
class CueCellSelector {
public:
    virtual ~CueCellSelector() = default;
    virtual void SelectPatchCell(int32_t cellIndex, int32_t patchIndex) = 0;
};

// The active cue list as one strip of square tiles: thumbnail, progress,
// sync mode, priority, reference state and the times or the name of each
// cue. The user selects cues, drags them into another order, starts or jumps
// to them and edits them from a context menu. Edits change the active list
// of the set in place, then go to the observers (the manager saves and
// reloads the player; the properties panel shows the selected cue).
class XevCuePlayerViewer : public XevBackBufferWidget, public Observer, public ObservableBase<ObserverSmallVector<16>> {
public:
    static constexpr int kColumnWidth = 110;
    static constexpr int kTileSize = 102;
    static constexpr int kGap = 8;
    static constexpr int kThumbnailWidth = 80;
    static constexpr int kThumbnailHeight = 60;
    static constexpr int kTimerId = 10300;
    static constexpr int kTimerMilliseconds = 200;
    enum MenuId : int { kHaltItem = 2401, kCrossfadeItem = 2405, kDuplicateItem = 2500, kMoveToFirstItem = 2600 };

    struct Hit {
        int32_t index = -1;
        bool onThumbnail = false;
    };
    // The progress overlay: the prepared width (0 for none) and the edge
    // column (0 for none) for a progress of 0..1.
    struct Overlay {
        int32_t width = 0;
        int32_t edge = 0;
    };

    XevCuePlayerViewer() = default;
    explicit XevCuePlayerViewer(CueListSet* set);
    ~XevCuePlayerViewer() override;

    XevCuePlayerViewer(const XevCuePlayerViewer&) = delete;
    XevCuePlayerViewer& operator=(const XevCuePlayerViewer&) = delete;

    void DrawContent(wxBitmap& backBuffer, bool isNew) override;
    void Update(Observable* source, ObservableData* data) override;

    void BindScrollEvents(wxWindow* panel, CueCellSelector* frame);
    void SetFilter(int32_t filter);
    void SetFirstVisible(int32_t position, bool forced);
    void RemapSelection();
    void SelectLast(int32_t count);
    int32_t GetLowestSelectedIndex() const;
    const CueSelection& GetSelection() const noexcept { return selection_; }
    Hit HitTest(int x, int y) const;

    int32_t GetFirstVisible() const noexcept { return firstVisible_; }
    int32_t GetVisibleCount() const noexcept { return visibleCount_; }
    int32_t GetDisplayedCount() const noexcept { return displayedCount_; }
    int32_t GetStripTop() const noexcept { return stripTop_; }
    const std::vector<int32_t>& GetDisplayOrder() const noexcept { return displayOrder_; }
    // Tiles the last drawing drew.
    int32_t GetDrawnTileCount() const noexcept { return drawnTiles_; }
    CuePlayerController& GetController() noexcept { return controller_; }

    // The 200 ms timer's work: follows the running cues, scrolls a drag.
    void OnTimerTick();

    static wxString FormatDuration(int64_t milliseconds);
    static Overlay ProgressOverlay(float progress);
    // The pending cue's pulse at t seconds.
    static wxColour PulseColour(const wxColour& base, double seconds);
    // Whether the filter shows a cue of this kind.
    static bool FilterShows(int32_t filter, bool freeRunning, bool hasCell, CueSyncMode mode, int32_t priority);

private:
    struct Thumbnail {
        std::shared_ptr<wxBitmap> bitmap;
        VisualSource* visual = nullptr;
    };

    CueList* ActiveList() const;
    int32_t CueAtDisplay(int32_t position) const;
    int32_t DisplayPositionOf(int32_t index) const;
    void RebuildThumbnails();
    void RefreshAll();
    void NotifySelection();
    bool DragSelectionTo(int32_t target);
    void SelectOnly(int32_t index);
    void DrawTile(wxDC& dc, int32_t position, int32_t index, int32_t pending, int32_t filterPriority);
    void SetSyncModeOf(int32_t index, CueSyncMode mode);
    void AssignCell(const CueAction& action);
    void DeleteSelected();

    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSyncModeMenu(wxCommandEvent& event);
    void OnDuplicateMenu(wxCommandEvent& event);
    void OnMoveToMenu(wxCommandEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnTimer(wxTimerEvent& event);

    int32_t stripTop_ = 0;
    int32_t firstVisible_ = 0;
    int32_t visibleCount_ = 1;
    int32_t displayedCount_ = 1;
    int32_t rightClickIndex_ = -1;
    CueListSet* set_ = nullptr;
    CuePlayerController controller_;
    CueSelection selection_;
    std::map<int32_t, Thumbnail> thumbnails_;
    std::vector<int32_t> displayOrder_;
    std::vector<wxBitmap> progressBitmaps_;
    std::vector<wxBitmap> edgeBitmaps_;
    std::shared_ptr<wxBitmap> noVisual_;
    std::shared_ptr<wxBitmap> empty_;
    std::shared_ptr<wxBitmap> linkIcon_;
    std::shared_ptr<wxBitmap> brokenLinkIcon_;
    std::vector<std::shared_ptr<wxBitmap>> syncIcons_;
    std::vector<std::shared_ptr<wxBitmap>> syncHighlightIcons_;
    std::vector<std::shared_ptr<wxBitmap>> priorityIcons_;
    wxWindow* scrollPanel_ = nullptr;
    CueCellSelector* frame_ = nullptr;
    wxPoint pressPosition_{0, 0};
    wxPoint lastMotion_{-1, -1};
    int32_t pressedIndex_ = -1;
    int32_t addedAtPress_ = -1;
    int32_t draggedCueId_ = -1;
    int32_t filter_ = 0;
    int32_t drawnTiles_ = 0;
    bool buttonHeld_ = false;
    bool dragging_ = false;
    bool scrollLeft_ = false;
    bool scrollRight_ = false;
    wxTimer timer_;

    wxDECLARE_DYNAMIC_CLASS(XevCuePlayerViewer);
    wxDECLARE_EVENT_TABLE();
};
