/*
 * Runs a horizontal strip of cell widgets that shows one patch at a time, with a row of controls
 * above it. Create makes the widgets once, and a patch change points them at the new patch's model
 * cells instead of making new ones. Scrolling by bar, wheel or spin meets in SetFirst, after which
 * UpdateVisibleCells hides, places and shows widgets so that the half-open range from shownFirst_
 * to shownEnd_ is on screen. Patch changes meet in ShowPatch, which rebinds the widgets and
 * rewrites the number field. Create must come before use; after Shutdown the widget list is empty
 * and the shown range is -1.
 */
#include "UI/XevPatchWindow.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Model/Preferences.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModePatch.h"
#include "Model/SimpleModeShow.h"
#include "UI/XevApplication.h"
#include "UI/XevBrisaFrame.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevSimpleModeCell.h"
#include "UI/XevSplashScreen.h"
#include "UIBase/Widgets/XevSmallFont.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"

// Registers the class with the toolkit's run-time type system, which can then make one through the
// default constructor; Create does the real setup afterwards.
wxIMPLEMENT_DYNAMIC_CLASS(XevPatchWindow, wxPanel);

namespace {

// The row's buttons leave the keyboard to the strip and the number field.
class RowButton final : public XevTextToggleButton {
public:
    explicit RowButton(const wxSize& rowSize)
        : rowSize_(rowSize)
    {
    }
    bool AcceptsFocus() const override { return false; }
    // The row's labels are drawn smaller than the window's font, whichever
    // font the window is given later.
    bool SetFont(const wxFont& font) override
    {
        return XevTextToggleButton::SetFont(XevSmallFont(font));
    }

protected:
    // At least the row's size; wider where the label, in the font it has
    // when laid out, needs more.
    wxSize DoGetBestSize() const override
    {
        const wxSize label = XevTextToggleButton::DoGetBestSize();
        return wxSize(std::max(rowSize_.x, label.x), std::max(rowSize_.y, label.y));
    }

private:
    // A lower bound for the laid-out size, not a fixed size.
    wxSize rowSize_;
};

} // namespace

// The table takes the window's own events; the row's controls are bound one by one in
// BuildControls. The two timers share this window as their owner, so their ids decide which
// handler runs.
wxBEGIN_EVENT_TABLE(XevPatchWindow, wxPanel)
    EVT_SIZE(XevPatchWindow::OnSize)
    EVT_PAINT(XevPatchWindow::OnPaint)
    EVT_ERASE_BACKGROUND(XevPatchWindow::OnEraseBackground)
    EVT_SCROLLWIN(XevPatchWindow::OnScroll)
    EVT_RIGHT_DOWN(XevPatchWindow::OnRightDown)
    EVT_MOUSEWHEEL(XevPatchWindow::OnMouseWheel)
    EVT_IDLE(XevPatchWindow::OnIdle)
    EVT_TIMER(XevPatchWindow::kHighlightTimerId, XevPatchWindow::OnHighlightTimer)
    EVT_TIMER(XevPatchWindow::kRevertTimerId, XevPatchWindow::OnRevertTimer)
wxEND_EVENT_TABLE()

XevPatchWindow::XevPatchWindow()
    : revertTimer_(this, kRevertTimerId)
    , highlightTimer_(this, kHighlightTimerId)
{
}

// The child widgets are still alive here, since the toolkit's base destructor deletes them after
// this body. When Shutdown has already run, cells_ is empty and the loop does nothing.
XevPatchWindow::~XevPatchWindow()
{
    highlightTimer_.Stop();
    revertTimer_.Stop();
    // The cells' adapters read the latch, which goes with this window.
    for (XevSimpleModeCell* widget : cells_) {
        widget->UnbindControls(XevSimpleModeCell::kAllBindings);
    }
}

// Does not create the native window: ownerFrame is merely stored, so the panel itself must already
// exist when the first child is made. The frame is later cast to the class a command needs.
bool XevPatchWindow::Create(wxWindow* ownerFrame, const wxSize& minimumSize, const wxSize& cellSize,
                            const wxSize& thumbnailSize)
{
    ownerFrame_ = ownerFrame;
    // Tells the toolkit not to clear the background, which OnPaint therefore has to fill
    // completely.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Its idle handler applies the controllers' requests.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    SetMinSize(minimumSize);
    cellSize_ = cellSize;
    ComputeVisibleCount(minimumSize.x);
    cells_.reserve(kCellCount);
    for (int i = 0; i < kCellCount; ++i) {
        auto* cell = new XevSimpleModeCell(this); // a child window
        cell->Create(cellSize, thumbnailSize);
        cells_.push_back(cell);
        // Stays hidden until UpdateVisibleCells finds its index within the visible range.
        cell->Hide();
    }
    BuildControls();
    controlsHeight_ = std::max(patchNumberField_->GetSize().y + 4, row_->CalcMin().y);
    UpdateVisibleCells(false, true);
    highlightTimer_.Start(kHighlightPeriodMs);
    Layout();
    Show();
    // The clipboards hold their own copies, so a copied cell or patch survives later edits of its
    // source. The copy commands dereference both pointers unchecked, so they rely on this having
    // run.
    clipboardCell_ = std::make_unique<SimpleModeCell>(-1, -1);
    clipboardPatch_ = std::make_unique<SimpleModePatch>();
    if (ZelSplashScreenWidget* splash = XevSplashScreen::Instance()->GetWidget()) {
        splash->SetMessage(L"");
    }
    return true;
}

// With push true the button is momentary and its handler is bound to wxEVT_BUTTON; with false it
// stays down, as LATCH and CUEPLAYER do, and reports wxEVT_TOGGLEBUTTON.
XevTextToggleButton* XevPatchWindow::AddRowButton(const char* label, const wxSize& size, bool push)
{
    auto* button = new RowButton(size); // a child window
    button->Create(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    button->SetColours(XevApplication::GetHighlightColour(), XevApplication::GetDarkHighlightColour(), *wxWHITE,
                       *wxBLACK);
    button->SetFont(GetFont());
    button->SetLabel(label);
    // Comes after the font and the label, because both count in the best size. A button asked for
    // at 54 wide whose label needs 60 becomes 60 wide.
    button->SetSize(button->GetBestSize());
    button->SetMode(push);
    button->Show();
    return button;
}

// Makes the controls and arranges them in two columns: patch number and mode buttons on the left,
// release buttons and scroll position on the right. The order of creation is the keyboard order,
// which is why some controls are made well before they are added to a sizer.
void XevPatchWindow::BuildControls()
{
    const wxColour text = XevApplication::GetTextColour();
    // Made before the number field: the strip's focus goes back past them.
    positionLabel_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(44, -1), 0,
                                      "staticText"); // a child window
    positionLabel_->SetForegroundColour(*wxWHITE);
    positionLabel_->SetBackgroundColour(*wxBLACK);
    scrollSpin_ = new XevSpinSingleButton(); // a child window
    // As high as the toolkit draws its arrows, which a height of 20 cuts.
    scrollSpin_->Create(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_HORIZONTAL | wxSP_ARROW_KEYS);
    scrollSpin_->Bind(wxEVT_SPIN_UP, &XevPatchWindow::OnScrollSpin, this);
    scrollSpin_->Bind(wxEVT_SPIN_DOWN, &XevPatchWindow::OnScrollSpin, this);
    // The row is laid out by its own sizer; the cells below it are placed by
    // the window itself.
    row_ = std::make_unique<wxFlexGridSizer>(1, 2, 0, 0);
    // Spare width goes to the left column, which keeps the release buttons against the right edge.
    row_->AddGrowableCol(0);
    auto* left = new wxBoxSizer(wxHORIZONTAL); // owned by the row
    auto* patchLabel = new wxStaticText(this, wxID_ANY, wxGetTranslation("Patch:"), wxDefaultPosition,
                                        wxDefaultSize, 0, "staticText"); // a child window
    patchLabel->SetForegroundColour(text);
    left->Add(patchLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    auto* number = new wxBoxSizer(wxHORIZONTAL); // owned by the row
    previousPatchButton_ = AddRowButton("-", wxSize(24, 18), true);
    previousPatchButton_->Bind(wxEVT_BUTTON, &XevPatchWindow::OnPreviousPatch, this);
    // Without wxTE_PROCESS_ENTER the field would not send wxEVT_TEXT_ENTER. The initial "1" is set
    // before the text handler is bound, so it does not start the revert timer.
    patchNumberField_ = new wxTextCtrl(this, wxID_ANY, "1", wxDefaultPosition, wxSize(34, -1), wxTE_PROCESS_ENTER,
                                       wxDefaultValidator, "text"); // a child window
    patchNumberField_->SetBackgroundColour(XevApplication::GetPanelColour());
    patchNumberField_->SetForegroundColour(text);
    patchNumberField_->Bind(wxEVT_TEXT_ENTER, &XevPatchWindow::OnPatchNumberEnter, this);
    patchNumberField_->Bind(wxEVT_TEXT, &XevPatchWindow::OnPatchNumberText, this);
    patchNumberField_->Bind(wxEVT_SET_FOCUS, &XevPatchWindow::OnPatchNumberFocus, this);
    patchNumberField_->Bind(wxEVT_KILL_FOCUS, &XevPatchWindow::OnPatchNumberFocusLost, this);
    nextPatchButton_ = AddRowButton("+", wxSize(24, 18), true);
    nextPatchButton_->Bind(wxEVT_BUTTON, &XevPatchWindow::OnNextPatch, this);
    for (wxWindow* item : {static_cast<wxWindow*>(previousPatchButton_), static_cast<wxWindow*>(patchNumberField_),
                           static_cast<wxWindow*>(nextPatchButton_)}) {
        number->Add(item, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    }
    left->Add(number, 0, wxALIGN_CENTER_VERTICAL);
    controlsButton_ = AddRowButton("CONTROLS...", wxSize(90, 18), true);
    // Bound on the window with the button's id: command events climb from a child to its parent,
    // so the window receives them.
    Bind(wxEVT_BUTTON, &XevPatchWindow::OnControls, this, controlsButton_->GetId());
    auto* controlsColumn = new wxBoxSizer(wxVERTICAL); // owned by the row
    controlsColumn->Add(controlsButton_, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT, 5);
    left->Add(controlsColumn, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    latchButton_ = AddRowButton("LATCH", wxSize(54, 18), false);
    Bind(wxEVT_TOGGLEBUTTON, &XevPatchWindow::OnLatch, this, latchButton_->GetId());
    outputsButton_ = AddRowButton("OUTPUTS...", wxSize(80, 18), true);
    Bind(wxEVT_BUTTON, &XevPatchWindow::OnOutputs, this, outputsButton_->GetId());
    cuePlayerButton_ = AddRowButton("CUEPLAYER", wxSize(84, 18), false);
    Bind(wxEVT_TOGGLEBUTTON, &XevPatchWindow::OnCuePlayer, this, cuePlayerButton_->GetId());
    for (wxWindow* item : {static_cast<wxWindow*>(latchButton_), static_cast<wxWindow*>(outputsButton_),
                           static_cast<wxWindow*>(cuePlayerButton_)}) {
        left->Add(item, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    }
    row_->Add(left, 0, wxEXPAND | wxTOP | wxBOTTOM, 3);

    auto* rightColumn = new wxBoxSizer(wxVERTICAL); // owned by the row
    auto* right = new wxBoxSizer(wxHORIZONTAL); // owned by the row
    auto* releaseLabel = new wxStaticText(this, wxID_ANY, wxGetTranslation("Release: "), wxDefaultPosition,
                                          wxDefaultSize, 0, "staticText"); // a child window
    releaseLabel->SetForegroundColour(text);
    right->Add(releaseLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    bankButton_ = AddRowButton("BANK", wxSize(54, 18), true);
    Bind(wxEVT_BUTTON, &XevPatchWindow::OnReleaseBank, this, bankButton_->GetId());
    allButton_ = AddRowButton("ALL", wxSize(54, 18), true);
    Bind(wxEVT_BUTTON, &XevPatchWindow::OnReleaseAll, this, allButton_->GetId());
    right->Add(bankButton_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    right->Add(allButton_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    right->Add(positionLabel_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    right->Add(scrollSpin_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    rightColumn->Add(right, 0, wxALIGN_RIGHT | wxTOP, 3);
    row_->Add(rightColumn, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    // Needs the spin and the label to exist, and fills the label before the row is first laid out.
    UpdatePageText(true);
    LayOutRow();
}

// The row is not set as the window's sizer, so the toolkit does not resize it by itself; OnSize
// has to call this. Before BuildControls has made the row, a size event passes through without
// effect.
void XevPatchWindow::LayOutRow()
{
    if (row_) {
        row_->SetDimension(0, 0, GetClientSize().x, row_->CalcMin().y);
    }
}

// Counts the cells that fit whole; -1 stands for the window's present width. With a cell and its
// spacing taking 124 together, a width of 1000 gives 8, and the remaining 8 pixels are shared out
// as gaps later. The control bindings are told the count too, so change visibleCount_ through
// here.
void XevPatchWindow::ComputeVisibleCount(int width)
{
    if (cellSize_.x == 0) {
        cellSize_.x = 1;
    }
    if (width == -1) {
        width = GetSize().x;
    }
    visibleCount_ = std::max(0, width / (cellSize_.x + kCellSpacing));
    controlBindings_.SetVisibleCount(visibleCount_);
}

// The highest first index that still fills the strip: 20 cells with 8 visible give 12. When all
// cells fit, it is 0.
int XevPatchWindow::LastFirst() const noexcept
{
    return std::max(0, static_cast<int>(cells_.size()) - visibleCount_);
}

// Brings the widgets in line with first_ and visibleCount_. An unchanged range returns early
// unless force is set, which a resize needs because the same cells may have to move. resetSpin is
// passed on to UpdatePageText.
void XevPatchWindow::UpdateVisibleCells(bool force, bool resetSpin)
{
    const int n = static_cast<int>(cells_.size());
    if (n == 0) {
        return;
    }
    first_ = std::clamp(first_, 0, n - 1);
    const int newEnd = std::clamp(first_ + visibleCount_, 0, n);
    if (first_ == shownFirst_ && newEnd == shownEnd_ && !force) {
        return;
    }
    // A shown range of -1 clamps to an empty one, so nothing is hidden. Going from cells 0 to 7 to
    // cells 3 to 10 hides 0, 1 and 2 here; the loop below places and shows the rest.
    const int oldFirst = std::clamp(shownFirst_, 0, n - 1);
    const int oldEnd = std::clamp(shownEnd_, 0, n);
    for (int i = oldFirst; i < oldEnd; ++i) {
        if (i < first_ || i >= newEnd) {
            cells_[static_cast<size_t>(i)]->Hide();
        }
    }
    shownFirst_ = first_;
    shownEnd_ = newEnd;
    const int width = GetSize().x;
    // Spreads the leftover width over one gap more than there are cells. At 1000 wide with 8 cells
    // of 120, 40 pixels over 9 gaps give 4 each, so cell k starts at 4 + k * 124. The rounding
    // remainder stays at the right edge, and with no visible cell the divisor is still 1.
    const int gap = (width - cellSize_.x * visibleCount_) / (visibleCount_ + 1);
    // The row's field may have grown with a font given after it was made.
    if (patchNumberField_ != nullptr && row_) {
        controlsHeight_ = std::max(patchNumberField_->GetSize().y + 4, row_->CalcMin().y);
    }
    // A strip lower than the cells (the compact window) ends them at its
    // bottom rather than below the window.
    const int top = controlsHeight_ + 3;
    // With 100 pixels of client height and top at 28, a cell 160 high is cut to 72. A window
    // shorter than its control row still gives 1. The cell height must be at least 1 for the
    // clamp's bounds to be in order.
    const int height = std::clamp(GetClientSize().y - top, 1, cellSize_.y);
    for (int k = 0; shownFirst_ + k < shownEnd_; ++k) {
        XevSimpleModeCell* cell = cells_[static_cast<size_t>(shownFirst_ + k)];
        cell->SetSize(gap + k * (cellSize_.x + gap), top, cellSize_.x, height);
        // A widget may have been off screen while its model changed, so it is brought up to date
        // before it appears.
        cell->UpdateFromModel();
        cell->Show();
    }
    Layout();
    UpdatePageText(resetSpin);
}

// Writes the scroll position and gives the shown cells the current display mode, which is how
// cells scrolled into view after a mode change receive it. resetSpin is false when the spin itself
// caused the scroll, since it already holds the new value.
void XevPatchWindow::UpdatePageText(bool resetSpin)
{
    const int last = static_cast<int>(cells_.size()) - visibleCount_;
    if (scrollSpin_ != nullptr && resetSpin) {
        scrollSpin_->SetRange(0, std::max(0, last));
        scrollSpin_->SetValue(first_);
    }
    if (positionLabel_ != nullptr) {
        // Counts scroll positions, not cells: 20 cells with 8 visible read "1/13" at the start and
        // "13/13" at the end.
        positionLabel_->SetLabel(wxString::Format("%d/%d", first_ + 1, last + 1));
    }
    if (shownFirst_ < 0) {
        return;
    }
    for (int i = shownFirst_; i < shownEnd_; ++i) {
        XevSimpleModeCell* cell = cells_[static_cast<size_t>(i)];
        cell->SetDisplayMode(cueMode_, cellDisplaySize_);
        cell->Layout();
    }
}

// The index may come in out of range. UpdateVisibleCells clamps first_ to an existing cell, so the
// scroll bar is set after it and gets the corrected value.
void XevPatchWindow::SetFirst(int first, bool resetSpin)
{
    first_ = first;
    UpdateVisibleCells(false, resetSpin);
    SetScrollPos(wxHORIZONTAL, first_, true);
}

// Line steps move one cell and page steps a full strip; other scroll events, such as dragging the
// thumb, carry their own position. With 4 cells and room for 6, n - v is -2, which SetFirst brings
// back to 0.
void XevPatchWindow::OnScroll(wxScrollWinEvent& event)
{
    const int n = static_cast<int>(cells_.size());
    const int v = visibleCount_;
    const wxEventType type = event.GetEventType();
    int target = first_;
    if (type == wxEVT_SCROLLWIN_TOP) {
        target = 0;
    } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
        target = std::max(n - v, 0);
    } else if (type == wxEVT_SCROLLWIN_LINEUP) {
        target = std::max(first_ - 1, 0);
    } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
        target = std::min(first_ + 1, n - v);
    } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
        target = std::max(first_ - v, 0);
    } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
        target = std::min(first_ + v, n - v);
    } else {
        target = event.GetPosition();
    }
    SetFirst(target, true);
    event.Skip();
}

// A positive rotation moves on to higher cells, and each event moves one cell however large the
// rotation is.
void XevPatchWindow::OnMouseWheel(wxMouseEvent& event)
{
    const int rotation = event.GetWheelRotation();
    if (rotation == 0) {
        return;
    }
    const int n = static_cast<int>(cells_.size());
    SetFirst(rotation > 0 ? std::min(first_ + 1, n - visibleCount_) : std::max(first_ - 1, 0), true);
}

void XevPatchWindow::ScrollBy(int delta)
{
    SetFirst(std::max(std::min(first_ + delta, LastFirst()), 0), true);
}

// Taking the maximum with 0 last matters when more cells fit than exist, as the upper limit is
// then negative. With 20 cells and 8 visible, index 15 ends up as 12.
void XevPatchWindow::ScrollTo(int index, bool resetSpin)
{
    SetFirst(std::max(std::min(index, static_cast<int>(cells_.size()) - visibleCount_), 0), resetSpin);
}

void XevPatchWindow::OnScrollSpin(wxSpinEvent& event)
{
    ScrollTo(event.GetPosition(), false);
}

// The count must be renewed before first_ is limited by it: when 8 visible cells of 20 become 10,
// a first index of 12 falls back to 10. The scroll bar's thumb is the visible count and its range
// the number of cells.
void XevPatchWindow::OnSize(wxSizeEvent&)
{
    LayOutRow();
    ComputeVisibleCount(-1);
    first_ = std::max(std::min(first_, static_cast<int>(cells_.size()) - visibleCount_), 0);
    SetScrollbar(wxHORIZONTAL, first_, visibleCount_, static_cast<int>(cells_.size()), true);
    UpdateVisibleCells(true, true);
}

// Has to run while currentPatch_ is still the old patch, so ShowPatch calls it before the
// assignment. Showing the same patch again fades nothing, nor does a first patch or a missing
// preferences object.
void XevPatchWindow::FadeOutOnPatchChange(SimpleModePatch* next)
{
    if (currentPatch_ == nullptr || currentPatch_ == next) {
        return;
    }
    if (Preferences* preferences = Preferences::Existing(); preferences != nullptr &&
                                                            preferences->GetFadeOutOnPatchChange()) {
        currentPatch_->FadeOutAll();
    }
}

// Makes the patch current and points every widget at the model cell of the same index; a patch
// with fewer cells leaves the remaining widgets with null. A null patch changes nothing. Calling
// it with the current patch is the way to redraw after its contents were replaced.
void XevPatchWindow::ShowPatch(SimpleModePatch* patch, bool refreshAll)
{
    if (patch == nullptr) {
        return;
    }
    FadeOutOnPatchChange(patch);
    currentPatch_ = patch;
    std::vector<SimpleModeCell>& modelCells = patch->GetCells();
    for (size_t i = 0; i < cells_.size(); ++i) {
        XevSimpleModeCell* widget = cells_[i];
        const int index = static_cast<int>(i);
        const bool shown = index >= shownFirst_ && index < shownEnd_;
        // A binding callback must not reach a cell the widget no longer shows.
        widget->UnbindControls(XevSimpleModeCell::kAllBindings);
        // Cells are numbered from 1 for the widget. The last argument is true for widgets outside
        // the shown range unless refreshAll is set; UpdateVisibleCells calls UpdateFromModel on
        // those when they scroll into view.
        widget->SetCell(index + 1, i < modelCells.size() ? &modelCells[i] : nullptr, !(refreshAll || shown));
        widget->UpdateControlBindings(XevSimpleModeCell::kAllBindings);
    }
    if (shownEnd_ <= 0) {
        for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
            (*it)->wxPanel::Refresh();
        }
    } else {
        RepaintShownCells();
    }
    WritePatchNumber(currentPatch_->GetPatchId());
}

void XevPatchWindow::RepaintShownCells()
{
    for (int i = shownEnd_ - 1; i >= shownFirst_ && i >= 0; --i) {
        // The qualified name picks the toolkit's repaint rather than the cell's own Refresh, which
        // takes binding flags.
        cells_[static_cast<size_t>(i)]->wxPanel::Refresh();
    }
}

// Takes a zero-based index and shows it from 1. SetValue raises a text event like typing does, so
// each write also starts the revert timer through OnPatchNumberText.
void XevPatchWindow::WritePatchNumber(int32_t index)
{
    if (patchNumberField_ != nullptr) {
        patchNumberField_->SetValue(wxString::Format("%d", index + 1));
    }
}

void XevPatchWindow::SelectPatch(int32_t index)
{
    SimpleModeShow* show = SimpleModeShow::Existing();
    SimpleModePatch* patch = show != nullptr ? show->GetPatch(index) : nullptr;
    if (patch == nullptr || patch == currentPatch_) {
        return;
    }
    ShowPatch(patch, false);
    WritePatchNumber(index);
}

// Turns the number as typed, counted from 1, into a valid index: 5 gives 4 and 0 gives 0. Clamping
// in 64 bits before the cast keeps a huge number from wrapping.
int32_t XevPatchWindow::PatchIndexFromText(const wxString& text)
{
    const int64_t value = XevSpinButton::ParseLeadingNumber(text);
    return static_cast<int32_t>(std::clamp<int64_t>(value - 1, 0, kPatchCount - 1));
}

void XevPatchWindow::OnPatchNumberEnter(wxCommandEvent&)
{
    const int32_t target = PatchIndexFromText(patchNumberField_->GetValue());
    SimpleModeShow* show = SimpleModeShow::Existing();
    SimpleModePatch* patch = show != nullptr ? show->GetPatch(target) : nullptr;
    if (patch != nullptr && patch != currentPatch_) {
        ShowPatch(patch, false);
        RepaintShownCells();
    }
    // Shows the number actually used, so a typed 0 becomes 1. If there is no patch at that index,
    // the number stays until the revert timer writes back the current patch's.
    WritePatchNumber(target);
}

void XevPatchWindow::OnPatchNumberText(wxCommandEvent& event)
{
    // Starting a running timer begins its period again, so the countdown runs from the latest
    // change.
    revertTimer_.StartOnce(kRevertMs);
    event.Skip();
}

void XevPatchWindow::OnPatchNumberFocus(wxFocusEvent& event)
{
    revertTimer_.StartOnce(kRevertMs);
    event.Skip();
}

// Focus events are skipped on so that the native text field still does its own focus handling,
// such as the caret.
void XevPatchWindow::OnPatchNumberFocusLost(wxFocusEvent& event)
{
    revertTimer_.Stop();
    event.Skip();
}

void XevPatchWindow::OnRevertTimer(wxTimerEvent&)
{
    if (patchNumberField_ != nullptr && currentPatch_ != nullptr) {
        WritePatchNumber(currentPatch_->GetPatchId());
    }
    // The panel's own focus: its container would hand it back to the field.
    wxWindow::SetFocus();
    wxPanel::Refresh();
    // Must stay last: writing the number above raised a text event that started the timer again,
    // and without this stop it would keep firing.
    revertTimer_.Stop();
}

// Sets the same minimum and maximum height, which fixes the strip's height and leaves its width
// free. Just the cells now on screen are switched here; others take cueMode_ and cellDisplaySize_
// in UpdatePageText once they are shown.
void XevPatchWindow::SetCuePlayerMode(bool on, const wxSize& minimumSize, const wxSize& cellDisplaySize)
{
    cueMode_ = on;
    if (cuePlayerButton_ != nullptr) {
        cuePlayerButton_->SetState(on);
    }
    cellDisplaySize_ = cellDisplaySize;
    SetMinSize(minimumSize);
    SetMaxSize(wxSize(-1, minimumSize.y));
    cellSize_ = cellDisplaySize;
    ComputeVisibleCount(-1);
    for (int i = std::max(shownFirst_, 0); i < shownEnd_; ++i) {
        XevSimpleModeCell* cell = cells_[static_cast<size_t>(i)];
        cell->SetDisplayMode(on, cellDisplaySize);
        cell->Layout();
    }
    Layout();
}

// All widgets are switched, hidden ones included, because scrolling a cell into view does not set
// its compact state. The cell height itself follows in UpdateVisibleCells, which fits the cells to
// the lower strip.
void XevPatchWindow::SetCompactMode(bool compact, int height)
{
    const wxSize size = GetSize();
    SetMinSize(wxSize(size.x, height));
    SetMaxSize(wxSize(-1, height));
    ComputeVisibleCount(-1);
    for (XevSimpleModeCell* cell : cells_) {
        cell->SetCompact(compact);
        cell->Layout();
    }
    Layout();
}

// Scrolls before lighting the cell, since the highlight timer ticks just the shown cells. The cell
// is not necessarily first on screen: with 20 cells and 8 visible, index 15 scrolls to 12 and
// appears fourth.
void XevPatchWindow::RevealCell(int index)
{
    if (index < 0 || index >= static_cast<int>(cells_.size())) {
        return;
    }
    if (index < shownFirst_ || index >= shownEnd_) {
        ScrollTo(index, true);
    }
    cells_[static_cast<size_t>(index)]->highlight = 1.0f;
}

void XevPatchWindow::OnHighlightTimer(wxTimerEvent&)
{
    for (int i = shownEnd_ - 1; i >= shownFirst_ && i >= 0; --i) {
        cells_[static_cast<size_t>(i)]->TickHighlight();
    }
}

void XevPatchWindow::EditCell(int index)
{
    if (index >= 0 && index < static_cast<int>(cells_.size())) {
        cells_[static_cast<size_t>(index)]->EditParameters();
    }
}

// Matches by address, not by content, so pass the model cell itself and not a copy.
void XevPatchWindow::RefreshCellsOf(const SimpleModeCell* cell, int flags)
{
    for (XevSimpleModeCell* widget : cells_) {
        if (widget->GetModel() == cell) {
            widget->Refresh(flags);
        }
    }
}

void XevPatchWindow::RefreshAllCells()
{
    for (XevSimpleModeCell* widget : cells_) {
        widget->Refresh(XevSimpleModeCell::kAllBindings);
    }
}

void XevPatchWindow::RefreshShownCells(int flags)
{
    if (shownEnd_ <= 0) {
        return;
    }
    for (int i = shownEnd_ - 1; i >= shownFirst_ && i >= 0; --i) {
        cells_[static_cast<size_t>(i)]->Refresh(flags);
    }
}

void XevPatchWindow::UpdateAllFromModel()
{
    for (XevSimpleModeCell* widget : cells_) {
        widget->UpdateFromModel();
    }
}

// Saving is suspended while the widgets go through their output choices, so that changes made on
// the way do not each cause a save. It is resumed before the current patch is saved once at the
// end.
void XevPatchWindow::RecheckCellOutputs()
{
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (show != nullptr) {
        show->SetSavingSuspended(true);
    }
    for (XevSimpleModeCell* widget : cells_) {
        widget->RefreshOutputChoice();
    }
    if (show != nullptr) {
        show->SetSavingSuspended(false);
    }
    if (currentPatch_ != nullptr) {
        currentPatch_->Save();
    }
}

// The observer is attached to the widgets, not to the model cells, so it stays attached when
// another patch is shown.
void XevPatchWindow::AddCellObserver(Observer* observer)
{
    for (XevSimpleModeCell* widget : cells_) {
        widget->AddObserver(observer);
    }
}

void XevPatchWindow::RemoveCellObserver(Observer* observer)
{
    for (XevSimpleModeCell* widget : cells_) {
        widget->RemoveObserver(observer);
    }
}

// The order matters: the timers stop first because their handlers reach into the cells, and all
// bindings are released before the first widget is destroyed. Destroy deletes a child window, so
// the list is cleared right after it.
void XevPatchWindow::Shutdown()
{
    highlightTimer_.Stop();
    revertTimer_.Stop();
    UnbindControls(XevSimpleModeCell::kAllBindings);
    for (XevSimpleModeCell* widget : cells_) {
        widget->UnbindControls(XevSimpleModeCell::kAllBindings);
    }
    for (XevSimpleModeCell* widget : cells_) {
        widget->Release();
        widget->Destroy();
    }
    cells_.clear();
    // Leaves the loops over the shown range with nothing to index. The destructor likewise finds
    // no widgets to unbind.
    shownFirst_ = -1;
    shownEnd_ = -1;
    Close(false);
}

void XevPatchWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxColour background = GetBackgroundColour();
    // The rectangle's outline is drawn with the pen, so it takes the background colour too and no
    // border shows.
    dc.SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
}

// Empty on purpose: handling the event keeps the toolkit from erasing what OnPaint fills anyway,
// which would flicker.
void XevPatchWindow::OnEraseBackground(wxEraseEvent&)
{
}

// PopupMenu returns once the menu has closed, so the menu and its binding can live on the stack.
// Paste stays grey until a patch has been copied.
void XevPatchWindow::OnRightDown(wxMouseEvent&)
{
    wxMenu menu;
    menu.Append(kClearPatchCommand, wxGetTranslation("Clear Patch"));
    menu.AppendSeparator();
    menu.Append(kCopyPatchCommand, wxGetTranslation("Copy Patch"));
    menu.Append(kPastePatchCommand, wxGetTranslation("Paste Patch"));
    menu.Enable(kPastePatchCommand, hasClipboardPatch_);
    menu.Bind(wxEVT_MENU, &XevPatchWindow::OnMenu, this);
    PopupMenu(&menu);
}

void XevPatchWindow::OnMenu(wxCommandEvent& event)
{
    RunPatchCommand(event.GetId());
}

// Clear and paste replace the patch's contents, so both show it again to rebind the widgets and
// then save it. Any answer but yes leaves the patch as it was.
void XevPatchWindow::RunPatchCommand(int command)
{
    if (currentPatch_ == nullptr) {
        return;
    }
    switch (command) {
    case kClearPatchCommand:
        if (XevMessageBoxService::ShowMessage(L"Are you sure you want to clear this patch?", L"Clear Patch?",
                                              wxYES_NO | wxICON_WARNING) != wxYES) {
            return;
        }
        currentPatch_->ClearCellBindings();
        ShowPatch(currentPatch_, false);
        for (XevSimpleModeCell* widget : cells_) {
            widget->Stop();
        }
        SaveCurrentPatch();
        break;
    case kCopyPatchCommand:
        // The copy gets the id -1, while a paste passes the current patch's own id, so the pasted
        // patch keeps its place in the show.
        clipboardPatch_->CopyFrom(*currentPatch_, -1);
        hasClipboardPatch_ = true;
        break;
    case kPastePatchCommand:
        // Checked here as well as in the menu, since the command can be run without it; the test
        // comes first so that no question appears when there is nothing to paste.
        if (!hasClipboardPatch_ ||
            XevMessageBoxService::ShowMessage(L"Are you sure you want to overwrite this patch?", L"Overwrite Patch?",
                                              wxYES_NO | wxICON_WARNING) != wxYES) {
            return;
        }
        currentPatch_->CopyFrom(*clipboardPatch_, currentPatch_->GetPatchId());
        ShowPatch(currentPatch_, false);
        SaveCurrentPatch();
        break;
    default:
        break;
    }
}

// The show is handed a cell of the patch, here the first, and saves the patch it belongs to. A
// patch without cells is therefore not saved.
void XevPatchWindow::SaveCurrentPatch()
{
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (show != nullptr && currentPatch_ != nullptr && !currentPatch_->GetCells().empty()) {
        show->SavePatchOfCell(&currentPatch_->GetCells().front());
    }
}

void XevPatchWindow::CopyCell(const SimpleModeCell* cell)
{
    if (cell != nullptr) {
        clipboardCell_->CopyFrom(*cell, -1, -1);
        hasClipboardCell_ = true;
    }
}

void XevPatchWindow::OnPreviousPatch(wxCommandEvent& event)
{
    StepPatch(event, -1);
}

void XevPatchWindow::OnNextPatch(wxCommandEvent& event)
{
    StepPatch(event, 1);
}

// Acts on the button's release, when the event's integer is 0. The patch's position is searched
// for by address and the target is clamped, so there is no wrapping: stepping on from the last
// patch selects it again, which SelectPatch ignores.
void XevPatchWindow::StepPatch(const wxCommandEvent& event, int step)
{
    SimpleModeShow* show = SimpleModeShow::Existing();
    if (event.GetInt() != 0 || show == nullptr || currentPatch_ == nullptr) {
        return;
    }
    int32_t position = 0;
    while (position < show->GetPatchCount() && show->GetPatch(position) != currentPatch_) {
        ++position;
    }
    const int32_t target = std::clamp(position + step, 0, show->GetPatchCount() - 1);
    SelectPatch(target);
}

// Null when the owner is missing or is another kind of frame, so callers must test the result.
XevBrisaFrame* XevPatchWindow::GetBrisaFrame() const
{
    return dynamic_cast<XevBrisaFrame*>(ownerFrame_);
}

void XevPatchWindow::OnControls(wxCommandEvent&)
{
    // On the release: the dialog must not take the button's release.
    XevBrisaFrame* frame = GetBrisaFrame();
    if (frame == nullptr || controlsButton_->GetState()) {
        return;
    }
    frame->ShowSettingsUnbound(0, 0);
    Refresh(false);
}

void XevPatchWindow::EditCellBindings(int32_t patch, int32_t cell)
{
    if (XevBrisaFrame* frame = GetBrisaFrame()) {
        frame->ShowSettingsUnbound(patch, cell);
        Refresh(false);
    }
}

void XevPatchWindow::OnLatch(wxCommandEvent&)
{
    if (latchButton_ != nullptr) {
        SetLatch(latchButton_->GetValue() > 0.5f);
    }
}

// Sets the flag before telling the cells, because updating their display may read it.
void XevPatchWindow::SetLatch(bool on)
{
    if (latch == on) {
        return;
    }
    latch = on;
    for (XevSimpleModeCell* widget : cells_) {
        widget->UpdateLatchDisplay();
    }
}

void XevPatchWindow::OnOutputs(wxCommandEvent&)
{
    if (ownerFrame_ == nullptr || outputsButton_->GetState()) {
        return;
    }
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->ShowOutputDialog();
    }
}

// Passes the event to the frame and changes nothing in the strip itself; SetCuePlayerMode is what
// switches the cells and sets the button.
void XevPatchWindow::OnCuePlayer(wxCommandEvent& event)
{
    if (auto* frame = dynamic_cast<XevFrame*>(ownerFrame_)) {
        frame->OnToggleCuePlayer(event);
    }
}

void XevPatchWindow::OnReleaseBank(wxCommandEvent& event)
{
    // The button acts on its release; the menu command at once.
    if (event.GetEventType() == wxEVT_BUTTON && event.GetInt() != 0) {
        return;
    }
    if (currentPatch_ != nullptr) {
        currentPatch_->FadeOutAll();
    }
}

// Follows the same press and release rule as OnReleaseBank, but fades out the whole show instead
// of the current patch.
void XevPatchWindow::OnReleaseAll(wxCommandEvent& event)
{
    if (event.GetEventType() == wxEVT_BUTTON && event.GetInt() != 0) {
        return;
    }
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        show->FadeOutAll();
    }
}
