/*
 * Draws a cue list as a horizontal strip of tiles and turns mouse, menu, scroll and timer events
 * into selection, reordering and playback calls. Two numberings run through it, list indices and
 * display positions, the latter being places in the filtered displayOrder_; CueAtDisplay and
 * DisplayPositionOf convert between them. The selection pairs an index with a cue id, so that
 * after the list changes the id can be looked up again and the index renewed. Outside changes
 * arrive through Update, while edits made here go to the list and then out to observers.
 */
#include "UIBase/Widgets/XevCuePlayerViewer.h"

#include <algorithm>
#include <cmath>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "Application/EngineAdapter.h"
#include "Log/ZelLog.h"
#include "Model/CueAction.h"
#include "Model/CueListSet.h"
#include "Model/CueObservableData.h"
#include "Model/SimpleModeCell.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSource.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "System/TimeService.h"
#include "UI/XevApplication.h"
#include "UIBase/Widgets/XevCueControl.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevCuePlayerViewer, XevBackBufferWidget);

// The range entry needs the sync mode ids to run without gaps from kHaltItem to kCrossfadeItem.
// The "Move To" ids are not in the table, because their number depends on the lists; OnRightUp
// binds them while its menu is open.
wxBEGIN_EVENT_TABLE(XevCuePlayerViewer, XevBackBufferWidget)
    EVT_SIZE(XevCuePlayerViewer::OnSize)
    EVT_LEFT_DOWN(XevCuePlayerViewer::OnLeftDown)
    EVT_LEFT_UP(XevCuePlayerViewer::OnLeftUp)
    EVT_RIGHT_DOWN(XevCuePlayerViewer::OnRightDown)
    EVT_RIGHT_UP(XevCuePlayerViewer::OnRightUp)
    EVT_LEFT_DCLICK(XevCuePlayerViewer::OnLeftDoubleClick)
    EVT_MOTION(XevCuePlayerViewer::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(XevCuePlayerViewer::OnCaptureLost)
    EVT_MENU_RANGE(XevCuePlayerViewer::kHaltItem, XevCuePlayerViewer::kCrossfadeItem,
                   XevCuePlayerViewer::OnSyncModeMenu)
    EVT_MENU(XevCuePlayerViewer::kDuplicateItem, XevCuePlayerViewer::OnDuplicateMenu)
    EVT_TIMER(XevCuePlayerViewer::kTimerId, XevCuePlayerViewer::OnTimer)
wxEND_EVENT_TABLE()

namespace {

const wxColour kOverlayColour(19, 99, 180);
const wxColour kBandColour(15, 16, 18);
const wxColour kSelectedColour(184, 184, 184);
constexpr int kProgressBitmaps = 80;
// One bitmap per alpha step of the progress bar's leading column, ending just below the 128 used
// for the full bar.
constexpr int kEdgeBitmaps = 127;
// Pixels from the left or right edge where a drag asks to scroll.
constexpr int kScrollZone = 31;
// Both arrays are indexed by the numeric value of CueSyncMode, so their order has to follow that
// enum.
const wchar_t* const kSyncNames[] = {L"halt", L"follow", L"delay", L"timecode", L"crossfade"};
const char* const kSyncMenuLabels[] = {"Halt", "Follow", "Delay", "Timecode", "Crossfade"};

// Filters 4 to 7 show free-running cues and no others; the remaining filters show the cues that
// are not free-running.
bool IsFreeRunningFilter(int32_t filter)
{
    return filter >= 4 && filter <= 7;
}

// -1 for the filters without a priority test.
int32_t FilterPriorityTest(int32_t filter)
{
    // The range test comes first, so CueList is asked only about filters 0 to 7.
    if (filter < 0 || filter > 7 || CueList::FilterShowsAll(filter)) {
        return -1;
    }
    return CueList::FilterPriority(filter);
}

// Stretches a single translucent pixel to the wanted width, which gives a bar of uniform colour
// and alpha.
wxBitmap OverlayBitmap(int width, unsigned char alpha)
{
    wxImage pixel(1, 1);
    // Creates the alpha channel; setting the alpha of one pixel below requires that it exists.
    pixel.SetAlpha();
    pixel.SetRGB(0, 0, kOverlayColour.Red(), kOverlayColour.Green(), kOverlayColour.Blue());
    pixel.SetAlpha(0, 0, alpha);
    return wxBitmap(pixel.Scale(width, XevCuePlayerViewer::kThumbnailHeight, wxIMAGE_QUALITY_NORMAL));
}

std::shared_ptr<wxBitmap> Icon(const wchar_t* path)
{
    return BitmapResourceService::Instance()->GetBitmap(Path(path));
}

// Yields a bitmap of thumbnail size in either case: the loaded picture scaled, or a new one of
// that size when loading failed. Callers therefore need no null test.
std::shared_ptr<wxBitmap> Picture(const wchar_t* path)
{
    const std::shared_ptr<wxBitmap> loaded = Icon(path);
    if (!loaded || !loaded->IsOk()) {
        return std::make_shared<wxBitmap>(XevCuePlayerViewer::kThumbnailWidth, XevCuePlayerViewer::kThumbnailHeight);
    }
    return std::make_shared<wxBitmap>(loaded->ConvertToImage().Scale(
        XevCuePlayerViewer::kThumbnailWidth, XevCuePlayerViewer::kThumbnailHeight, wxIMAGE_QUALITY_NORMAL));
}

// Missing icons are skipped, so a failed load leaves a gap in the tile and nothing more.
void DrawIcon(wxDC& dc, const std::shared_ptr<wxBitmap>& icon, int x, int y)
{
    if (icon && icon->IsOk()) {
        dc.DrawBitmap(*icon, x, y, true);
    }
}

} // namespace

XevCuePlayerViewer::XevCuePlayerViewer(CueListSet* set)
    : set_(set)
    , controller_(EngineAdapter::Instance()->GetCuePlayer())
    , timer_(this, kTimerId)
{
    // The player gets a list even when there is no active one; an empty list stands in.
    if (CueList* active = ActiveList()) {
        controller_.LoadCueListStopped(*active);
    } else {
        controller_.LoadCueListStopped(CueList());
    }
    noVisual_ = Picture(L"bitmap:miscs/no_visual.jpg");
    empty_ = Picture(L"bitmap:miscs/empty.jpg");
    linkIcon_ = Icon(L"bitmap:buttons/link-small.png");
    brokenLinkIcon_ = Icon(L"bitmap:buttons/link-broken-small.png");
    for (const wchar_t* name : kSyncNames) {
        syncIcons_.push_back(Icon((std::wstring(L"bitmap:miscs/") + name + L".png").c_str()));
        syncHighlightIcons_.push_back(Icon((std::wstring(L"bitmap:miscs/") + name + L"Highlight.png").c_str()));
    }
    // Pushed in the order of the cell priorities 0, 1 and 2, which DrawTile uses as indices.
    for (const wchar_t* name : {L"frg", L"mid", L"bkg"}) {
        priorityIcons_.push_back(Icon((std::wstring(L"res:bitmaps/buttons/priority-") + name + L"-small.png").c_str()));
    }
    progressBitmaps_.reserve(kProgressBitmaps + 1);
    // An empty bitmap fills slot 0, so that a bar's width is also its index. DrawTile never draws
    // slot 0. The edge bitmaps below follow the same scheme with alpha as the index.
    progressBitmaps_.emplace_back();
    for (int i = 1; i <= kProgressBitmaps; ++i) {
        progressBitmaps_.push_back(OverlayBitmap(i, 128));
    }
    edgeBitmaps_.reserve(kEdgeBitmaps + 1);
    edgeBitmaps_.emplace_back();
    for (int j = 1; j <= kEdgeBitmaps; ++j) {
        edgeBitmaps_.push_back(OverlayBitmap(1, static_cast<unsigned char>(j)));
    }
    // Needs the two placeholder pictures loaded above, since it stores them for cues without a
    // visual.
    RebuildThumbnails();
    SetFilter(0);
    // Started last, so the first tick finds the bitmaps and the display order in place.
    timer_.Start(kTimerMilliseconds);
}

XevCuePlayerViewer::~XevCuePlayerViewer()
{
    timer_.Stop();
}

CueList* XevCuePlayerViewer::ActiveList() const
{
    return set_ != nullptr ? set_->GetActiveCueList() : nullptr;
}

// With an empty display order a position counts as the list index itself. Otherwise the position
// must lie inside displayOrder_, as there is no range check.
int32_t XevCuePlayerViewer::CueAtDisplay(int32_t position) const
{
    if (displayOrder_.empty()) {
        return position;
    }
    return displayOrder_[static_cast<std::size_t>(position)];
}

// Gives -1 for a cue that the filter hides. The search is linear.
int32_t XevCuePlayerViewer::DisplayPositionOf(int32_t index) const
{
    const auto found = std::find(displayOrder_.begin(), displayOrder_.end(), index);
    return found != displayOrder_.end() ? static_cast<int32_t>(found - displayOrder_.begin()) : -1;
}

// The panel produces the scroll events but this viewer handles them, and the resulting position is
// written back to the parent's scrollbar in SetFirstVisible. The frame is kept for
// OnLeftDoubleClick, which accepts a null one.
void XevCuePlayerViewer::BindScrollEvents(wxWindow* panel, CueCellSelector* frame)
{
    scrollPanel_ = panel;
    frame_ = frame;
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
        panel->Bind(type, &XevCuePlayerViewer::OnScroll, this);
    }
}

// The free-running state must match the filter first. After that a cue passes if the filter has no
// priority test, if it has no cell, if its mode is halt, or if its priority matches. Halt cues of
// another priority thus stay in the strip, and DrawTile leaves their picture and text out.
bool XevCuePlayerViewer::FilterShows(int32_t filter, bool freeRunning, bool hasCell, CueSyncMode mode,
                                     int32_t priority)
{
    if (freeRunning != IsFreeRunningFilter(filter)) {
        return false;
    }
    const int32_t test = FilterPriorityTest(filter);
    return test < 0 || !hasCell || mode == CueSyncMode::kHalt || priority == test;
}

// Rebuilds the display order from the active list and then trims the selection to cues that still
// exist and are shown. It is also called with the unchanged filter after list edits, because the
// order holds indices that such edits make stale.
void XevCuePlayerViewer::SetFilter(int32_t filter)
{
    filter_ = filter;
    displayOrder_.clear();
    CueList* list = ActiveList();
    if (list != nullptr) {
        for (int32_t i = 0; i < list->GetCueCount(); ++i) {
            const Cue& cue = list->GetCue(i);
            const SimpleModeCell* cell = cue.GetCell();
            if (FilterShows(filter, cue.IsFreeRunning(), cell != nullptr, cue.GetSyncMode(),
                            cell != nullptr ? cell->GetPriority() : -1)) {
                displayOrder_.push_back(i);
            }
        }
    }
    displayedCount_ = static_cast<int32_t>(displayOrder_.size());
    CueSelection kept;
    if (list != nullptr) {
        for (const auto& [index, id] : selection_) {
            // The stored index may be out of date, so the id decides where the cue is now.
            const int32_t now = list->FindCueIndex(id);
            if (now >= 0 && DisplayPositionOf(now) >= 0) {
                kept.emplace(now, id);
            }
        }
    }
    selection_ = std::move(kept);
    // Forced, because the number of displayed cues may have changed while the first position
    // stayed the same.
    SetFirstVisible(firstVisible_, true);
}

// Keeps the strip from scrolling past its last full page: with 10 cues displayed and 4 visible,
// the highest first position is 6. With fewer cues than fit on a page the upper limit is negative,
// and the outer max turns it into 0. Callers can therefore pass positions that are out of range.
void XevCuePlayerViewer::SetFirstVisible(int32_t position, bool forced)
{
    position = std::max(std::min(position, displayedCount_ - visibleCount_), 0);
    // Unforced calls that change nothing stop here, which spares a redraw on timer ticks and
    // scroll events.
    if (position == firstVisible_ && !forced) {
        return;
    }
    firstVisible_ = position;
    if (wxWindow* parent = GetParent()) {
        parent->SetScrollbar(wxHORIZONTAL, firstVisible_, visibleCount_, displayedCount_, true);
    }
    Refresh();
}

// Renews the indices by id and drops cues that are gone. Unlike SetFilter it keeps cues hidden by
// the filter and leaves the display order alone.
void XevCuePlayerViewer::RemapSelection()
{
    CueSelection remapped;
    if (CueList* list = ActiveList()) {
        for (const auto& [index, id] : selection_) {
            const int32_t now = list->FindCueIndex(id);
            if (now >= 0) {
                remapped.emplace(now, id);
            }
        }
    }
    selection_ = std::move(remapped);
}

// With 5 cues and a count of 2, indices 3 and 4 become selected. A count above the list's length
// selects the whole list, and zero or less leaves nothing selected.
void XevCuePlayerViewer::SelectLast(int32_t count)
{
    selection_.clear();
    CueList* list = ActiveList();
    const int32_t cues = list != nullptr ? list->GetCueCount() : 0;
    displayedCount_ = cues;
    for (int32_t i = std::max(cues - count, 0); count > 0 && i < cues; ++i) {
        selection_.emplace(i, list->GetCue(i).GetId());
    }
}

// The selection is ordered by index, so its first entry is the lowest; -1 stands for an empty
// selection.
int32_t XevCuePlayerViewer::GetLowestSelectedIndex() const
{
    return selection_.empty() ? -1 : selection_.begin()->first;
}

// Builds a new map keyed by cell, so cues that share a cell share one picture. Entries whose cell
// has left the list vanish when the map is replaced.
void XevCuePlayerViewer::RebuildThumbnails()
{
    CueList* list = ActiveList();
    if (list == nullptr) {
        return;
    }
    std::map<int32_t, Thumbnail> rebuilt;
    for (const Cue& cue : list->GetCues()) {
        const int32_t key = cue.GetCellKey();
        if (rebuilt.contains(key)) {
            continue;
        }
        const SimpleModeCell* cell = cue.GetCell();
        VisualSource* visual = cue.GetVisual();
        if (visual == nullptr) {
            // A cell whose visual file is 0 gets the no_visual picture. A cue without a cell, or a
            // cell with a nonzero file but no visual, gets the empty one. The null visual marks
            // the entry as a placeholder, so it is not reused once a visual appears.
            rebuilt[key] = {cell == nullptr || cell->GetVisualFile() != 0 ? empty_ : noVisual_, nullptr};
            continue;
        }
        // A picture is reused only while the same visual object sits behind the key; this avoids
        // fetching and scaling it again on each refresh.
        const auto old = thumbnails_.find(key);
        if (old != thumbnails_.end() && old->second.visual == visual) {
            rebuilt[key] = old->second;
            continue;
        }
        wxImage image;
        MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
        if (sources != nullptr && sources->GetThumbnail(visual, image) && image.IsOk()) {
            rebuilt[key] = {std::make_shared<wxBitmap>(image.Scale(kThumbnailWidth, kThumbnailHeight,
                                                                   wxIMAGE_QUALITY_NORMAL)),
                            visual};
        } else {
            // No entry is stored on failure. The tile is then drawn without a picture, and the
            // next rebuild asks for the thumbnail again.
            ZEL_LOG_ERROR("Failed to get thumbnail for %ls", visual->GetPath().GetPath().c_str());
        }
    }
    thumbnails_ = std::move(rebuilt);
}

void XevCuePlayerViewer::RefreshAll()
{
    RebuildThumbnails();
    SetFilter(filter_);
    SetFirstVisible(firstVisible_, true);
}

// Dispatches on the dynamic type of the payload; types and action codes not handled here are
// ignored.
void XevCuePlayerViewer::Update(Observable*, ObservableData* data)
{
    if (data == nullptr) {
        return;
    }
    if (dynamic_cast<CueListSet*>(data) != nullptr) {
        // The selected ids belong to the list shown before, so they are dropped before the new
        // list is displayed.
        selection_.clear();
        auto* notified = static_cast<CueListSet*>(data);
        CueList* active = notified->GetActiveCueList();
        controller_.LoadCueListStopped(active != nullptr ? *active : CueList());
        RefreshAll();
    } else if (dynamic_cast<CueList*>(data) != nullptr) {
        RefreshAll();
    } else if (auto* filter = dynamic_cast<CueFilter*>(data)) {
        SetFilter(filter->filter);
        SetFirstVisible(firstVisible_, true);
    } else if (auto* action = dynamic_cast<CueAction*>(data)) {
        switch (action->code) {
        case CueAction::kDeleteSelectedCues:
            DeleteSelected();
            break;
        case CueAction::kPutCellOnSelectedCues:
            AssignCell(*action);
            break;
        case CueAction::kCueAppended:
            RebuildThumbnails();
            SetFilter(filter_);
            // The result always reaches or passes the last page and is then clamped to it. With 10
            // cues and 4 visible it asks for 8 and gets 6, so the appended cue is in view. The max
            // guards the remainder against a page size of zero.
            SetFirstVisible(displayedCount_ - displayedCount_ % std::max(visibleCount_, 1), false);
            break;
        case CueAction::kCueInserted:
            RefreshAll();
            break;
        default:
            break;
        }
    }
}

void XevCuePlayerViewer::DeleteSelected()
{
    CueList* list = ActiveList();
    if (list == nullptr) {
        return;
    }
    // Taken before the removal, as a display position, so that the selection can return to the
    // same place in the strip afterwards.
    const int32_t remembered = selection_.empty() ? -1 : DisplayPositionOf(selection_.begin()->first);
    list->RemoveCues(selection_);
    selection_.clear();
    // The player holds its own view of the list, so it is given the edited list before the tiles
    // are rebuilt.
    controller_.LoadCueList(*list);
    RefreshAll();
    if (remembered >= 0 && displayedCount_ > 0) {
        // Selects the cue that moved into the gap, or the last one if the end was deleted. When
        // the last two of 6 displayed cues go, position 4 is remembered and position 3 is
        // selected.
        SelectOnly(CueAtDisplay(std::min(remembered, displayedCount_ - 1)));
        NotifySelection();
    }
}

void XevCuePlayerViewer::AssignCell(const CueAction& action)
{
    CueList* list = ActiveList();
    if (list == nullptr || selection_.empty()) {
        return;
    }
    for (const auto& [index, id] : selection_) {
        if (index < 0 || index >= list->GetCueCount()) {
            continue;
        }
        // The edit is made on a copy, which takes effect only through SetCue below.
        Cue cue = list->GetCue(index);
        cue.SetVisualPresetIndex(action.cell_index);
        cue.SetPatchIndex(action.patch_index);
        // A duration already set is kept; only a zero one takes the default, and a default of -1
        // means there is none to take.
        if (cue.GetDuration() == 0 && cue.GetDefaultDuration() != -1) {
            cue.SetDuration(cue.GetDefaultDuration());
        }
        list->SetCue(index, cue);
    }
    controller_.LoadCueList(*list);
    RefreshAll();
    NotifySelection();
}

// An index outside the list, or no active list, leaves the selection empty.
void XevCuePlayerViewer::SelectOnly(int32_t index)
{
    selection_.clear();
    if (CueList* list = ActiveList(); list != nullptr && index >= 0 && index < list->GetCueCount()) {
        selection_.emplace(index, list->GetCue(index).GetId());
    }
}

// Tells observers about the selection. A single cue produces three messages: the selection kind,
// the list for the reference choices, and the cue's data last, after the choices it may refer to.
// An empty selection is reported the same way as several cues. The payloads live on the stack, so
// observers must not keep the pointers. The stored index is used unchecked and has to be current.
void XevCuePlayerViewer::NotifySelection()
{
    CueList* list = ActiveList();
    if (selection_.size() == 1 && list != nullptr) {
        const int32_t index = selection_.begin()->first;
        CueAction single;
        single.code = CueAction::kSingleCueSelected;
        SetChanged();
        NotifyObservers(&single);
        CueAction references;
        references.code = CueAction::kReferenceChoicesChanged;
        references.list = list;
        SetChanged();
        NotifyObservers(&references);
        CueObservableData shown(list->GetCue(index));
        SetChanged();
        NotifyObservers(&shown);
    } else {
        CueAction several;
        several.code = CueAction::kSelectionNotSingle;
        SetChanged();
        NotifyObservers(&several);
    }
    Refresh();
}

// Maps client coordinates to a list index, leaving the hit at its default when the point is in the
// gap before a tile, above or below the strip, or beyond the last displayed cue.
XevCuePlayerViewer::Hit XevCuePlayerViewer::HitTest(int x, int y) const
{
    Hit hit;
    if (x < 0) {
        return hit;
    }
    const int c = x / kColumnWidth;
    const int r = x - kColumnWidth * c;
    if (r < kGap || y < stripTop_ || y >= stripTop_ + kTileSize || firstVisible_ + c >= displayedCount_) {
        return hit;
    }
    hit.index = CueAtDisplay(firstVisible_ + c);
    // These bounds repeat the place where DrawTile puts the picture, 80 by 60 pixels starting 27
    // into the column and 3 below the tile's top. Both have to change together.
    hit.onThumbnail = r >= 27 && r < 107 && y >= stripTop_ + 3 && y < stripTop_ + 63;
    return hit;
}

// Leaves out the zero parts: 3723004 gives "1h 2m 3s 4ms" and 90000 gives "1m 30s". If all parts
// are zero the text is "0s".
wxString XevCuePlayerViewer::FormatDuration(int64_t milliseconds)
{
    const int64_t parts[] = {milliseconds / 3600000, (milliseconds / 60000) % 60, (milliseconds / 1000) % 60,
                             milliseconds % 1000};
    const char* const units[] = {"h", "m", "s", "ms"};
    wxString text;
    for (int i = 0; i < 4; ++i) {
        if (parts[i] != 0) {
            if (!text.empty()) {
                text += " ";
            }
            text += wxString::Format("%lld%s", static_cast<long long>(parts[i]), units[i]);
        }
    }
    return text.empty() ? wxString("0s") : text;
}

// Splits the progress into whole pixels and an alpha for the next column, so the bar grows
// smoothly. A progress of 0.50625 is 40.5 pixels, giving width 40 and edge 63. At 1.0 the width is
// 80 and the edge 0, so nothing is drawn past the picture.
XevCuePlayerViewer::Overlay XevCuePlayerViewer::ProgressOverlay(float progress)
{
    // NaN is replaced first, since clamp would let it through and its conversion to an integer is
    // undefined.
    const float r = std::clamp(std::isnan(progress) ? 0.0f : progress, 0.0f, 1.0f);
    const float m = static_cast<float>(kProgressBitmaps) * r;
    Overlay overlay;
    overlay.width = static_cast<int32_t>(m);
    overlay.edge = static_cast<int32_t>((m - static_cast<float>(overlay.width)) * (kEdgeBitmaps - 1));
    return overlay;
}

// Fades between the base colour and grey 112 with a period of 10/3 seconds. At the start of a
// period w is 1 and the base shows; halfway w is 0 and the grey shows. The cubic flattens the
// curve at both ends, so the turns look soft.
wxColour XevCuePlayerViewer::PulseColour(const wxColour& base, double seconds)
{
    const double phase = 0.3 * seconds;
    const double f = phase - std::floor(phase);
    const double w = std::min(2.0 * std::abs(f - 0.5), 1.0);
    const double s = w * w * (3.0 - 2.0 * w);
    auto channel = [&](unsigned char value) {
        // Adding 0.5 makes the truncating conversion round to the nearest value.
        return static_cast<unsigned char>(112.0 * (1.0 - s) + value * s + 0.5);
    };
    return {channel(base.Red()), channel(base.Green()), channel(base.Blue())};
}

void XevCuePlayerViewer::DrawContent(wxBitmap& backBuffer, bool)
{
    drawnTiles_ = 0;
    CueList* list = ActiveList();
    if (list == nullptr) {
        return;
    }
    wxMemoryDC dc(backBuffer);
    dc.SetFont(wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const int width = GetClientSize().x;
    // Adding a tile's width brings in the column cut off by the right edge. The other two terms
    // keep the loop inside the displayed cues and the list; a negative result simply draws
    // nothing.
    const int32_t n = std::min({(width + kTileSize) / kColumnWidth, displayedCount_ - firstVisible_,
                                list->GetCueCount()});
    dc.SetPen(wxPen(kBandColour));
    dc.SetBrush(wxBrush(kBandColour));
    dc.DrawRectangle(0, stripTop_ - 16, backBuffer.GetWidth(), 134);
    const int32_t priority = FilterPriorityTest(filter_);
    const int32_t pending = controller_.GetPendingCue();
    for (int32_t p = firstVisible_; p < firstVisible_ + n; ++p) {
        const int32_t index = CueAtDisplay(p);
        // The display order can lag behind the list between an edit and the next SetFilter, so
        // indices outside the list are skipped.
        if (index < 0 || index >= list->GetCueCount()) {
            continue;
        }
        DrawTile(dc, p, index, pending, priority);
        ++drawnTiles_;
    }
    dc.SelectObject(wxNullBitmap);
}

void XevCuePlayerViewer::DrawTile(wxDC& dc, int32_t position, int32_t index, int32_t pending, int32_t filterPriority)
{
    const CueList& list = *ActiveList();
    const Cue& cue = list.GetCue(index);
    // This is the right edge of the picture, 107 in the first column, and the other horizontal
    // positions in the tile are offsets from it. The tile starts at x - 99 and the picture at x -
    // 80.
    const int x = 107 + kColumnWidth * (position - firstVisible_);
    const int top = stripTop_;
    const bool selected = std::any_of(selection_.begin(), selection_.end(),
                                      [&](const auto& pair) { return pair.first == index; });
    wxColour base = selected ? kSelectedColour : XevApplication::GetBackgroundColour();
    const wxColour text = selected ? *wxBLACK : *wxWHITE;
    if (cue.GetId() == pending) {
        base = PulseColour(base, TimeService::Instance()->GetElapsedSeconds());
    }
    dc.SetPen(wxPen(base, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(base));
    dc.DrawRectangle(x - 99, top, kTileSize, kTileSize);
    // Clamped to the five icons that were loaded, so an unexpected mode value cannot index past
    // them.
    const auto mode = static_cast<std::size_t>(std::clamp(static_cast<int32_t>(cue.GetSyncMode()), 0, 4));
    DrawIcon(dc, selected ? syncHighlightIcons_[mode] : syncIcons_[mode], x - 96, top + 3);
    const SimpleModeCell* cell = cue.GetCell();
    // Such cues are in the strip only because FilterShows lets halt cues through. They get just
    // the frame and the sync icon.
    if (filterPriority >= 0 && cell != nullptr && cell->GetPriority() != filterPriority) {
        return;
    }
    const auto thumbnail = thumbnails_.find(cue.GetCellKey());
    if (thumbnail != thumbnails_.end() && thumbnail->second.bitmap && thumbnail->second.bitmap->IsOk()) {
        dc.DrawBitmap(*thumbnail->second.bitmap, x - 80, top + 3);
        const Overlay overlay = ProgressOverlay(controller_.GetCueProgress(index));
        if (overlay.width > 0) {
            dc.DrawBitmap(progressBitmaps_[static_cast<std::size_t>(overlay.width)], x - 80, top + 3, true);
        }
        // The partly transparent column goes directly right of the full bar.
        if (overlay.edge > 0) {
            dc.DrawBitmap(edgeBitmaps_[static_cast<std::size_t>(overlay.edge)], x - 80 + overlay.width, top + 3,
                          true);
        }
    }
    // The size of this one icon sets the slot for the three priority icons, so they line up
    // whichever is drawn. The link icon sits 3 pixels above that slot even when no priority icon
    // is drawn.
    const std::shared_ptr<wxBitmap>& background = priorityIcons_[2];
    const int iconHeight = background && background->IsOk() ? background->GetHeight() : 0;
    const int iconWidth = background && background->IsOk() ? background->GetWidth() : 0;
    if (cell != nullptr) {
        const int32_t cellPriority = cell->GetPriority();
        if (cellPriority >= 0 && cellPriority <= 2) {
            DrawIcon(dc, priorityIcons_[static_cast<std::size_t>(cellPriority)], x - iconWidth, top + 99 - iconHeight);
        }
    }
    if (cue.GetReferenceCueId() != Cue::kDefaultReference) {
        const std::shared_ptr<wxBitmap>& icon = list.IsReferenceValid(cue) ? linkIcon_ : brokenLinkIcon_;
        if (icon && icon->IsOk()) {
            DrawIcon(dc, icon, x - icon->GetWidth(), top + 96 - iconHeight - icon->GetHeight());
        }
    }
    dc.SetTextForeground(text);
    wxString first;
    wxString second;
    if (set_->GetDisplayNames()) {
        const wxString name(cue.GetName());
        first = name.length() >= 9 ? name.Left(9) + "..." : name;
        second = wxString::Format("ID: %i", index);
    } else {
        first = FormatDuration(cue.GetDuration());
        if (cue.GetSyncMode() == CueSyncMode::kTimecode) {
            const int64_t ms = cue.GetTimeCode();
            // A time code of 3661250 reads 01:01:01:250.
            second = wxString::Format("%02lld:%02lld:%02lld:%02lld", static_cast<long long>(ms / 3600000),
                                      static_cast<long long>((ms / 60000) % 60),
                                      static_cast<long long>((ms / 1000) % 60), static_cast<long long>(ms % 1000));
        } else {
            second = "+" + FormatDuration(cue.GetTimeOffset());
        }
    }
    dc.DrawText(first, x - 80, top + 66);
    dc.DrawText(second, x - 80, top + 69 + dc.GetCharHeight());
}

// Centres the strip vertically and counts only whole columns as visible. The update is forced
// because the scrollbar needs the new page size even if the first position stays.
void XevCuePlayerViewer::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    stripTop_ = (size.y - kTileSize) / 2;
    // A layout that ignores the minimum width must not leave no page at all.
    visibleCount_ = std::max(size.x / kColumnWidth, 1);
    SetFirstVisible(firstVisible_, true);
    event.Skip();
}

// Starts a click or a possible drag. A press on a selected cue changes nothing yet, so that a drag
// can carry the whole selection; OnLeftUp narrows it if no drag follows.
void XevCuePlayerViewer::OnLeftDown(wxMouseEvent& event)
{
    const Hit hit = HitTest(event.GetX(), event.GetY());
    pressedIndex_ = hit.index;
    addedAtPress_ = -1;
    if (hit.index < 0) {
        return;
    }
    pressPosition_ = event.GetPosition();
    buttonHeld_ = true;
    CueList* list = ActiveList();
    const int32_t i = hit.index;
    if (std::any_of(selection_.begin(), selection_.end(), [&](const auto& pair) { return pair.first == i; })) {
        return;
    }
    if (event.ControlDown()) {
        selection_.emplace(i, list->GetCue(i).GetId());
    } else if (event.ShiftDown()) {
        int32_t lo = i;
        int32_t hi = i;
        if (!selection_.empty()) {
            // The range stretches from the existing selection to the pressed cue: with 2 to 5
            // selected, pressing 8 gives 2 to 8.
            lo = std::min(selection_.begin()->first, i);
            hi = std::max(selection_.rbegin()->first, i);
        }
        for (int32_t k = lo; k <= hi; ++k) {
            selection_.emplace(k, list->GetCue(k).GetId());
        }
    } else {
        SelectOnly(i);
    }
    // Lets OnLeftUp tell a cue just added by this press from one that was selected before.
    addedAtPress_ = i;
    NotifySelection();
}

// Finishes the click or drag. The selection changes only if the button comes up without a drag,
// either on empty space, which clears it, or on the cue that was pressed.
void XevCuePlayerViewer::OnLeftUp(wxMouseEvent& event)
{
    const Hit hit = HitTest(event.GetX(), event.GetY());
    buttonHeld_ = false;
    SetCursor(wxCursor(wxCURSOR_ARROW));
    const int32_t i = hit.index;
    if (i < 0) {
        if (dragging_) {
            event.Skip();
        } else {
            selection_.clear();
            NotifySelection();
        }
    } else if (i == pressedIndex_ && !dragging_ &&
               std::any_of(selection_.begin(), selection_.end(), [&](const auto& pair) { return pair.first == i; })) {
        if (event.ShiftDown()) {
            // Ranges only grow.
        } else if (event.ControlDown()) {
            // Without this test a Ctrl click would add the cue on press and remove it again on
            // release.
            if (i != addedAtPress_) {
                std::erase_if(selection_, [&](const auto& pair) { return pair.first == i; });
                NotifySelection();
            }
        } else {
            SelectOnly(i);
            NotifySelection();
        }
    }
    pressedIndex_ = -1;
    addedAtPress_ = -1;
    dragging_ = false;
    scrollLeft_ = false;
    scrollRight_ = false;
    // A negative x means that no earlier motion is known, so OnMotion skips its direction test on
    // the next drag.
    lastMotion_ = wxPoint(-1, -1);
}

// A right press on an unselected cue selects it alone, while one on a selected cue keeps the
// selection, so the menu applies to all of it. With Ctrl or Shift held the selection is left
// untouched.
void XevCuePlayerViewer::OnRightDown(wxMouseEvent& event)
{
    rightClickIndex_ = HitTest(event.GetX(), event.GetY()).index;
    const int32_t i = rightClickIndex_;
    if (i >= 0 && !event.ControlDown() && !event.ShiftDown() &&
        std::none_of(selection_.begin(), selection_.end(), [&](const auto& pair) { return pair.first == i; })) {
        SelectOnly(i);
        NotifySelection();
    }
}

void XevCuePlayerViewer::OnRightUp(wxMouseEvent& event)
{
    const int32_t i = HitTest(event.GetX(), event.GetY()).index;
    CueList* list = ActiveList();
    // The menu opens only if the button is released over the cue where it was pressed.
    if (i < 0 || i != rightClickIndex_ || list == nullptr) {
        return;
    }
    wxMenu menu;
    const auto checked = static_cast<int>(list->GetCue(i).GetSyncMode());
    for (int mode = 0; mode < 5; ++mode) {
        // Free-running cues are not offered halt; OnSyncModeMenu refuses it too.
        if (mode == 0 && IsFreeRunningFilter(filter_)) {
            continue;
        }
        wxMenuItem* item = menu.AppendCheckItem(kHaltItem + mode, wxGetTranslation(kSyncMenuLabels[mode]),
                                                wxGetTranslation(wxString("Syncronization mode ") + kSyncMenuLabels[mode]));
        item->Check(mode == checked);
    }
    menu.AppendSeparator();
    menu.Append(kDuplicateItem, _("Duplicate"), _("Creates a cue copy just after selected"));
    auto* moveTo = new wxMenu(); // owned by the menu once appended
    std::vector<int> moveIds;
    const int32_t lists = set_->GetCueListCount();
    for (int32_t n = 0; n < lists; ++n) {
        // The active list is left out, but the ids keep the list's number. With three lists and
        // number 1 active, the items are kMoveToFirstItem + 0 and + 2, and OnMoveToMenu gets the
        // number back by subtraction.
        if (static_cast<uint64_t>(n) == set_->GetActiveCueListIndex()) {
            continue;
        }
        const wxString name(set_->GetCueList(n)->GetName());
        moveTo->Append(kMoveToFirstItem + n, name, name);
        moveIds.push_back(kMoveToFirstItem + n);
    }
    menu.AppendSubMenu(moveTo, "Move To...");
    // The handlers must exist before PopupMenu, which returns only after the menu has closed, and
    // are removed afterwards so that they do not pile up with each opening.
    for (int id : moveIds) {
        Bind(wxEVT_MENU, &XevCuePlayerViewer::OnMoveToMenu, this, id);
    }
    PopupMenu(&menu, event.GetPosition());
    for (int id : moveIds) {
        Unbind(wxEVT_MENU, &XevCuePlayerViewer::OnMoveToMenu, this, id);
    }
}

// The caller has to make sure that there is an active list and that the index lies inside it. The
// changed copy is written back before observers see it.
void XevCuePlayerViewer::SetSyncModeOf(int32_t index, CueSyncMode mode)
{
    CueList* list = ActiveList();
    Cue cue = list->GetCue(index);
    cue.SetSyncMode(mode);
    list->SetCue(index, cue);
    CueObservableData changed(cue);
    SetChanged();
    NotifyObservers(&changed);
}

void XevCuePlayerViewer::OnSyncModeMenu(wxCommandEvent& event)
{
    const auto mode = static_cast<CueSyncMode>(event.GetId() - kHaltItem);
    CueList* list = ActiveList();
    if (list == nullptr || (mode == CueSyncMode::kHalt && IsFreeRunningFilter(filter_))) {
        return;
    }
    CueAction references;
    references.code = CueAction::kReferenceChoicesChanged;
    references.list = list;
    SetChanged();
    NotifyObservers(&references);
    const int32_t i = rightClickIndex_;
    const bool selected =
        std::any_of(selection_.begin(), selection_.end(), [&](const auto& pair) { return pair.first == i; });
    // A right click with Ctrl or Shift can hit a cue outside the selection; then only that cue
    // changes. Otherwise the mode goes to all selected cues.
    if (!selected) {
        if (i >= 0 && i < list->GetCueCount()) {
            SetSyncModeOf(i, mode);
        }
    } else {
        for (const auto& [index, id] : selection_) {
            if (index >= 0 && index < list->GetCueCount()) {
                SetSyncModeOf(index, mode);
            }
        }
    }
    Refresh();
}

// Only sends the ids of the selected cues; the copying is left to the observers of this action.
void XevCuePlayerViewer::OnDuplicateMenu(wxCommandEvent&)
{
    if (selection_.empty()) {
        return;
    }
    CueAction action;
    action.code = CueAction::kDuplicateCues;
    for (const auto& [index, id] : selection_) {
        action.ids.push_back(id);
    }
    SetChanged();
    NotifyObservers(&action);
}

void XevCuePlayerViewer::OnMoveToMenu(wxCommandEvent& event)
{
    const int32_t n = event.GetId() - kMoveToFirstItem;
    CueAction action;
    action.code = CueAction::kMoveCuesToList;
    action.list = set_->GetCueList(n);
    // The target is given both as a list and as its number.
    action.value = n;
    for (const auto& [index, id] : selection_) {
        action.ids.push_back(id);
    }
    SetChanged();
    NotifyObservers(&action);
}

// On the picture, a double click selects the cue and its cell in the frame. Elsewhere on the tile
// it starts the cue with Alt held and jumps to it without.
void XevCuePlayerViewer::OnLeftDoubleClick(wxMouseEvent& event)
{
    const Hit hit = HitTest(event.GetX(), event.GetY());
    if (hit.index < 0) {
        event.Skip();
        return;
    }
    if (hit.onThumbnail) {
        SelectOnly(hit.index);
        const Cue& cue = ActiveList()->GetCue(hit.index);
        // With both indices negative the cue has no cell to select.
        if ((cue.GetPatchIndex() >= 0 || cue.GetVisualPresetIndex() >= 0) && frame_ != nullptr) {
            frame_->SelectPatchCell(cue.GetVisualPresetIndex(), cue.GetPatchIndex());
        }
        NotifySelection();
    } else if (event.AltDown()) {
        controller_.StartCueAtIndex(hit.index);
    } else {
        controller_.JumpToCue(hit.index);
    }
}

// Moves the selection one step towards the target; only the side on which the target lies counts,
// not its distance. It returns false if nothing could be dragged, and true even when the target
// equals the pressed cue. It does not update pressedIndex_.
bool XevCuePlayerViewer::DragSelectionTo(int32_t target)
{
    CueList* list = ActiveList();
    if (target < 0 || selection_.empty() || list == nullptr) {
        return false;
    }
    if (target != pressedIndex_) {
        // The cues have new indices after the move, so the selection is replaced by the one
        // MoveCues returns.
        selection_ = list->MoveCues(selection_, target > pressedIndex_ ? 1 : -1, filter_, displayOrder_);
    }
    SetCursor(wxCursor(wxCURSOR_SIZEWE));
    CueAction references;
    references.code = CueAction::kReferenceChoicesChanged;
    references.list = list;
    SetChanged();
    NotifyObservers(&references);
    const int32_t first = selection_.begin()->first;
    if (first >= 0 && first < list->GetCueCount()) {
        CueObservableData moved(list->GetCue(first));
        SetChanged();
        NotifyObservers(&moved);
    }
    Refresh();
    return true;
}

void XevCuePlayerViewer::OnMotion(wxMouseEvent& event)
{
    CueList* list = ActiveList();
    // One pass per step; the list's length bounds the passes.
    for (int pass = 0; list != nullptr && pass <= list->GetCueCount(); ++pass) {
        if (!event.LeftIsDown()) {
            SetCursor(wxCursor(wxCURSOR_ARROW));
            return;
        }
        const int x = event.GetX();
        // The pointer must travel more than 4 pixels, horizontal and vertical added, before a
        // press becomes a drag. This keeps a shaky click from moving cues.
        if (!dragging_ && std::abs(x - pressPosition_.x) + std::abs(event.GetY() - pressPosition_.y) <= 4) {
            return;
        }
        const int32_t i = HitTest(x, event.GetY()).index;
        if (i < 0) {
            return;
        }
        if (!dragging_) {
            // The grabbed cue is remembered by id, because its index changes with each step of the
            // drag.
            draggedCueId_ = list->GetCue(i).GetId();
        }
        addedAtPress_ = -1;
        dragging_ = true;
        int32_t lo = i;
        int32_t hi = i;
        for (const auto& [index, id] : selection_) {
            const int32_t now = list->FindCueIndex(id);
            if (now >= 0) {
                lo = std::min(lo, now);
                hi = std::max(hi, now);
            }
        }
        lo = std::max(lo - 1, 0);
        const int width = GetClientSize().x;
        const bool leftOfPress = x < pressPosition_.x;
        // Projects where the cue before the lowest selected one would lie on screen, and asks to
        // scroll if that is within the left zone and the pointer is left of the press or in the
        // zone itself. The right side works likewise with the cue after the highest.
        scrollLeft_ = x - kColumnWidth * (i - lo) < kScrollZone && (leftOfPress || x < kScrollZone);
        scrollRight_ = (x > width - kScrollZone || !leftOfPress) &&
                       x + kColumnWidth * (std::min(hi + 1, list->GetCueCount() - 1) - i) > width - kScrollZone;
        // Scrolling is kept only while the pointer still moves towards that edge.
        if (lastMotion_.x >= 0) {
            scrollLeft_ = scrollLeft_ && x < lastMotion_.x;
            scrollRight_ = scrollRight_ && x > lastMotion_.x;
        }
        std::vector<int32_t> before;
        for (const Cue& cue : list->GetCues()) {
            before.push_back(cue.GetId());
        }
        // While a scroll is wanted, OnTimerTick does the moving, so that cues and strip advance
        // together.
        if (!scrollLeft_ && !scrollRight_) {
            DragSelectionTo(i);
        }
        lastMotion_ = event.GetPosition();
        // The next step's direction is worked out from this index, so it is renewed after the
        // move.
        pressedIndex_ = list->FindCueIndex(draggedCueId_);
        bool changed = false;
        for (int32_t k = 0; k < list->GetCueCount(); ++k) {
            // Comparing place by place relies on the move keeping the number of cues.
            changed = changed || before[static_cast<std::size_t>(k)] != list->GetCue(k).GetId();
        }
        // Ends when the order no longer changes or the grabbed cue is under the pointer. Otherwise
        // another pass moves it one step further, which lets a fast motion cross several tiles.
        if (!changed || HitTest(x, event.GetY()).index == pressedIndex_) {
            return;
        }
    }
}

// With no pressed index and no held button, the timer stops moving cues.
void XevCuePlayerViewer::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    pressedIndex_ = -1;
    buttonHeld_ = false;
    SetCursor(wxCursor(wxCURSOR_ARROW));
}

// The targets are not range checked here, as SetFirstVisible clamps them. Thumb events carry their
// own position.
void XevCuePlayerViewer::OnScroll(wxScrollWinEvent& event)
{
    const wxEventType type = event.GetEventType();
    int32_t position = firstVisible_;
    if (type == wxEVT_SCROLLWIN_LINEDOWN) {
        position = firstVisible_ + 1;
    } else if (type == wxEVT_SCROLLWIN_LINEUP) {
        position = firstVisible_ - 1;
    } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
        position = firstVisible_ + visibleCount_;
    } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
        position = firstVisible_ - visibleCount_;
    } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
        position = displayedCount_ - visibleCount_;
    } else if (type == wxEVT_SCROLLWIN_TOP) {
        position = 0;
    } else {
        position = event.GetPosition();
    }
    SetFirstVisible(position, false);
    event.Skip();
}

void XevCuePlayerViewer::OnTimerTick()
{
    int32_t running = -1;
    for (int32_t p = 0; p < displayedCount_; ++p) {
        if (controller_.GetCueProgress(CueAtDisplay(p)) > 0.0f) {
            // The last running cue in display order wins, so the strip follows the one furthest to
            // the right.
            running = p;
        }
    }
    if (running >= 0) {
        const int32_t v = visibleCount_;
        const int32_t f = firstVisible_;
        // Keeps the running cue in the middle third. With 9 visible from position 0, a cue at 8 is
        // beyond 6, so the strip moves to 2 and the cue lands in column 6. Inside the third
        // nothing scrolls.
        if (f + (2 * v) / 3 < running) {
            SetFirstVisible(running - (2 * v) / 3, false);
        } else if (f + v / 3 > running) {
            SetFirstVisible(running - v / 3, false);
        }
    }
    // Continues a drag held at an edge even if the mouse rests: each tick moves the selection one
    // step and scrolls by one to match.
    if (buttonHeld_ && pressedIndex_ != -1) {
        if (scrollRight_ && DragSelectionTo(pressedIndex_ + 1)) {
            SetFirstVisible(firstVisible_ + 1, false);
        }
        if (scrollLeft_ && pressedIndex_ > 0 && DragSelectionTo(pressedIndex_ - 1)) {
            SetFirstVisible(firstVisible_ - 1, false);
        }
    }
}

void XevCuePlayerViewer::OnTimer(wxTimerEvent&)
{
    OnTimerTick();
}
