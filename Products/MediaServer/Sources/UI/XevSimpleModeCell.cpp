/*
 * Runs one cell of a patch: a panel whose child controls show a SimpleModeCell and write the
 * user's changes back to it. Create makes the children, then SetCell attaches a model and
 * registers for its changes. From there RefreshState copies the model into the controls, at once
 * or, for a hidden cell, when Show brings it back. Edits go the other way: a handler sets a
 * parameter on the model and, for library, visual and text, saves the cell's patch. Background
 * painting mixes in a playing colour and a highlight that TickHighlight fades, so that method
 * needs regular calls.
 */
#include "UI/XevSimpleModeCell.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "Effects/Effect.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/CueAction.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModeShow.h"
#include "Model/TextLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSource.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/SimpleModeCellBindings.h"
#include "UI/XevApplication.h"
#include "UI/XevPatchWindow.h"
#include "UI/XevSimpleModeParameterDialog.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevMappingTexts.h"
#include "UIBase/Widgets/XevSliders.h"
#include "UIBase/Widgets/XevSmallFont.h"
#include "UIBase/Widgets/XevStaticBitmap.h"
#include "UIBase/Widgets/XevTitleText.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"

namespace {

constexpr const wchar_t* kTitleFolder = L"res:bitmaps/skin/cell_ids/";
constexpr const wchar_t* kButtonFolder = L"res:bitmaps/buttons/";
// GetPaintColour mixes this into the background while the model is dispatched and its transparency
// lies above kDispatchedLevel.
const wxColour kPlayingColour(56, 85, 130);

// A spin control's least size: the width given, but never less than the
// toolkit needs for its digits and both arrows, whatever size the cell is
// laid out at on its way to a new one.
wxSize SpinWidth(wxWindow& spin, int width)
{
    // The toolkit caches a best size, so without this call a width measured under an earlier font
    // could be used again. With a width of 100 and a best size of 112 the result is 112; with a
    // best size of 80 it stays 100.
    spin.InvalidateBestSize();
    return wxSize(std::max(width, spin.GetBestSize().x), -1);
}

// A row label's least width: its text in its font. Until its window is first
// shown the toolkit still measures a label in the font it was made with,
// wider than the cell's, and the cell is laid out before that: its spin
// controls got the difference less than they need.
void FitLabel(wxStaticText& label)
{
    // The minimum alone would act only at the next layout, so the size is applied directly as
    // well. The height of -1 sets no minimum and keeps the present height.
    label.SetMinSize(wxSize(label.GetTextExtent(label.GetLabel()).x, -1));
    label.SetSize(label.GetMinSize());
}

// Loaded once for every widget; kept for the life of the program.
struct SharedImages {
    // Indexed by the cell's priority. The entries are null until LoadSharedImages has filled them,
    // and again after ReleaseSharedImages, so readers must test them.
    std::array<std::shared_ptr<wxBitmap>, 3> priority; // foreground, normal, background
    std::shared_ptr<wxBitmap> noEffect;
};

// The set is made on the first call, which frees it from the construction order of static objects
// in different source files. The reference stays valid, but the pictures behind it change when
// they are loaded or released.
SharedImages& Shared()
{
    static SharedImages images;
    return images;
}

// Null covers both a picture that was not found and one that arrived invalid, so callers have a
// single test to make. The bitmap service must already exist, because its instance is used
// unchecked.
std::shared_ptr<wxBitmap> LoadPicture(const wchar_t* path)
{
    std::shared_ptr<wxBitmap> bitmap = BitmapResourceService::Instance()->GetBitmap(Path(path, true));
    return bitmap && bitmap->IsOk() ? bitmap : nullptr;
}

// Turns a parameter from 0 to 1 into a step from 0 to 255. Rounding matters: step 37 is stored as
// 37 / 255, and the product may come back a little under 37, which plain truncation would turn
// into 36.
int32_t Step(float value)
{
    return static_cast<int32_t>(std::lround(value * 255.0f));
}

// Number 12 gives "cell_id_12.png"; LoadTitleBitmap puts the folder in front.
std::wstring TitleName(int32_t number)
{
    return std::wstring(wxString::Format(L"%ls%d.png", L"cell_id_", number).ToStdWstring());
}

} // namespace

// The class registry creates objects by class name through the default constructor, which is why
// that constructor has to exist beside the one taking a parent.
wxIMPLEMENT_DYNAMIC_CLASS(XevSimpleModeCell, wxPanel);

// These entries cover events that reach the cell itself. Mouse events are not passed up from a
// child window to its parent, so the Build methods bind the children's clicks one by one.
wxBEGIN_EVENT_TABLE(XevSimpleModeCell, wxPanel)
    EVT_ERASE_BACKGROUND(XevSimpleModeCell::OnEraseBackground)
    EVT_LEFT_DOWN(XevSimpleModeCell::OnLeftDown)
    EVT_RIGHT_UP(XevSimpleModeCell::OnRightUp)
    EVT_PAINT(XevSimpleModeCell::OnPaint)
    EVT_LEFT_DCLICK(XevSimpleModeCell::OnLeftDoubleClick)
    EVT_TIMER(XevSimpleModeCell::kFocusTimerId, XevSimpleModeCell::OnFocusTimer)
    EVT_MOUSEWHEEL(XevSimpleModeCell::OnMouseWheel)
wxEND_EVENT_TABLE()

XevSimpleModeCell::XevSimpleModeCell()
    : focusTimer_(this, kFocusTimerId)
{
}

// Makes just the panel window. Create has to follow before a model is attached, since RefreshState
// uses most of the child controls without checking them for null.
XevSimpleModeCell::XevSimpleModeCell(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
    , focusTimer_(this, kFocusTimerId)
{
}

XevSimpleModeCell::~XevSimpleModeCell()
{
    // The timer and the model's callback both lead back into this object, so both are ended before
    // its members go. The model itself is left alone: the cell points to it without owning it.
    focusTimer_.Stop();
    if (model_ != nullptr) {
        UnregisterCallback(model_);
    }
}

// Adds a window and remembers its item with the full border, from which SetCompact later works out
// the tight and the normal spacing. Anything added with the sizer's plain Add keeps its border in
// both. The item belongs to the sizer, so a recorded one must not be removed from it while the
// cell still uses the list.
wxSizerItem* XevSimpleModeCell::AddRecorded(wxSizer* sizer, wxWindow* window, int proportion, int flags, int border)
{
    wxSizerItem* item = sizer->Add(window, proportion, flags, border);
    recordedBorders_.emplace_back(item, border);
    return item;
}

wxSizerItem* XevSimpleModeCell::AddRecorded(wxSizer* sizer, wxSizer* child, int proportion, int flags, int border)
{
    wxSizerItem* item = sizer->Add(child, proportion, flags, border);
    recordedBorders_.emplace_back(item, border);
    return item;
}

// Second step of construction, to be run once: it creates the children without looking for earlier
// ones. The colour, the thumbnail size and the top sizer are set first because the Build methods
// read them.
bool XevSimpleModeCell::Create(const wxSize& cellSize, const wxSize& thumbnailSize)
{
    SetMaxSize(cellSize);
    backgroundColour_ = wxColour(15, 16, 18);
    SetBackgroundColour(backgroundColour_);
    // Tells the toolkit that OnPaint draws the whole background, so it does not erase the window
    // first. This goes together with the empty OnEraseBackground; wxCLIP_CHILDREN below keeps that
    // drawing off the child windows.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetWindowStyleFlag(GetWindowStyleFlag() | wxCLIP_CHILDREN);
    thumbnailSize_ = thumbnailSize;
    // Its children take the cell's smaller font as they are made.
    SetFont(GetFont());
    topSizer_ = new wxBoxSizer(wxVERTICAL); // the cell owns its sizer
    SetSizer(topSizer_);
    BuildHeader();
    BuildVisualRows();
    BuildChoices();
    BuildBottom();
    BindMenus();
    Fit();
    Layout();
    noVisualImage_ = LoadPicture(L"bitmap:miscs/no_visual.jpg");
    emptyImage_ = LoadPicture(L"bitmap:miscs/empty.jpg");
    Show(true);
    // Each knob position starts with its rotary knob visible and its toggle button hidden. The row
    // is laid out again because hiding or showing an item does not move its neighbours.
    for (int i = 0; i < 3; ++i) {
        knobs_[i]->Show();
        knobButtons_[i]->Hide();
        knobRowSizers_[i]->Layout();
    }
    TakeFocus();
    return true;
}

// May run before the children exist, as it does from Create: the child loop then has nothing to
// do, the labels are still null and UpdateTextField returns early.
bool XevSimpleModeCell::SetFont(const wxFont& font)
{
    const wxFont small = XevSmallFont(font);
    const bool changed = wxPanel::SetFont(small);
    for (wxWindow* child : GetChildren()) {
        // A new font on a panel does not reach children that already exist, so it is handed to
        // each of them here.
        child->SetFont(small);
    }
    // The labels carry a fixed minimum width measured in the former font, so they have to be
    // fitted again.
    for (wxStaticText* label : {libraryLabel_, visualLabel_, textLabel_}) {
        if (label != nullptr) {
            FitLabel(*label);
        }
    }
    // The text field's text was shortened to fit the former font.
    shortenedFor_ = {};
    UpdateTextField();
    InvalidateBestSize();
    return changed;
}

void XevSimpleModeCell::BuildHeader()
{
    const wxColour text = XevApplication::GetTextColour();
    headerSizer_ = new wxBoxSizer(wxHORIZONTAL); // owned by the top sizer
    AddRecorded(topSizer_, headerSizer_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    auto* titleColumn = new wxBoxSizer(wxVERTICAL); // owned by the header
    // Picture 1 serves until the first SetCell loads the one for the cell's own number. The
    // control is made only if the picture loads, so titleBitmap_ may stay null and is tested
    // before use.
    LoadTitleBitmap(titleBitmap_, TitleName(1).c_str(), true);
    if (titleBitmap_ != nullptr) {
        titleColumn->Add(titleBitmap_, 0, wxALIGN_LEFT);
        titleBitmap_->Show();
    }
    headerSizer_->Add(titleColumn, 1, wxALIGN_CENTER_VERTICAL);
    editButton_ = new XevTextToggleButton(); // a child window
    editButton_->Create(this, wxID_ANY, wxDefaultPosition, wxSize(40, 18));
    editButton_->SetMode(true);
    editButton_->SetLabel("EDIT");
    editButton_->SetColours(XevApplication::GetHighlightColour(), XevApplication::GetDarkHighlightColour(), *wxWHITE,
                            *wxBLACK);
    editButton_->SetMinSize(wxSize(40, 18));
    auto* editColumn = new wxBoxSizer(wxVERTICAL); // owned by the header
    editColumn->Add(editButton_, 0, wxALIGN_CENTER_HORIZONTAL);
    headerSizer_->Add(editColumn, 1, wxALIGN_CENTER_VERTICAL);
    headerSizer_->AddSpacer(5);
    // The shared picture may not be loaded yet; an empty bitmap then takes its place, as a null
    // pointer must not be dereferenced.
    priorityBitmap_ = new wxStaticBitmap(this, wxID_ANY, Shared().priority[1] ? *Shared().priority[1] : wxBitmap(),
                                         wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN);
    auto* priorityColumn = new wxBoxSizer(wxVERTICAL); // owned by the header
    priorityColumn->Add(priorityBitmap_, 0, wxALIGN_RIGHT);
    headerSizer_->Add(priorityColumn, 0, wxALIGN_CENTER_VERTICAL);
    (void)text;
}

void XevSimpleModeCell::BuildVisualRows()
{
    const wxColour text = XevApplication::GetTextColour();
    const wxColour panel = XevApplication::GetPanelColour();
    const wxColour dark = XevApplication::GetBackgroundColour();
    thumbnailView_ = new XevStaticBitmap(); // a child window
    thumbnailView_->Create(this, wxID_ANY, wxDefaultPosition, thumbnailSize_);
    thumbnailView_->SetMinSize(thumbnailSize_);
    thumbnailView_->SetBackgroundColour(dark);
    thumbnailView_->SetForegroundColour(dark);
    // Equal minimum and maximum sizes pin the view to the thumbnail size. SetDisplayMode lowers
    // the minimum for the cue player, where the view has to shrink.
    thumbnailView_->SetMaxSize(thumbnailSize_);
    thumbnailView_->Show();
    thumbnailItem_ = AddRecorded(topSizer_, thumbnailView_, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM | wxTOP, 2);
    // The ratio has no effect until the item carries wxSHAPED, which SetDisplayMode sets in cue
    // mode.
    thumbnailItem_->SetRatio(thumbnailSize_);

    // No gap between a label and its spin control, and the labels no wider
    // than their text: the controls need all the rest of the cell's width for
    // their digits and both arrows, which the toolkit cuts (and complains of)
    // in less.
    libraryGridSizer_ = new wxFlexGridSizer(2, 2, 0); // owned by the top sizer
    // Spare width goes to the second column, the spin controls, while the labels keep the width of
    // their text.
    libraryGridSizer_->AddGrowableCol(1);
    const auto makeLabel = [&](const wxString& label) {
        auto* made = new wxStaticText(this, wxID_ANY, label); // a child window
        made->SetForegroundColour(text);
        FitLabel(*made);
        return made;
    };
    const auto makeSpin = [&]() {
        auto* spin = new XevSpinButton(); // a child window
        spin->Create(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(100, -1), wxSP_ARROW_KEYS, 0, 100, 0);
        // Replaces the 0 to 100 given at creation, and comes before SpinWidth so that the control
        // is measured with its final range.
        spin->SetRange(0, 255);
        spin->SetBackgroundColour(panel);
        spin->SetForegroundColour(text);
        spin->SetMinSize(SpinWidth(*spin, 100));
        spin->Show();
        return spin;
    };
    libraryLabel_ = makeLabel(wxGetTranslation("Library:"));
    librarySpin_ = makeSpin();
    visualLabel_ = makeLabel(wxGetTranslation("Visual:"));
    visualSpin_ = makeSpin();
    libraryGridSizer_->Add(libraryLabel_, 0, wxALIGN_CENTER_VERTICAL);
    libraryGridSizer_->Add(librarySpin_, 1, wxEXPAND);
    libraryGridSizer_->Add(visualLabel_, 0, wxALIGN_CENTER_VERTICAL);
    libraryGridSizer_->Add(visualSpin_, 1, wxEXPAND);
    AddRecorded(topSizer_, libraryGridSizer_, 0, wxEXPAND, 0);

    auto* textGrid = new wxFlexGridSizer(2, 2, 2); // owned by the top sizer
    textGrid->AddGrowableCol(1);
    textLabel_ = makeLabel(wxGetTranslation("Text:"));
    textField_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(100, -1), wxTE_READONLY,
                                wxDefaultValidator, "cellTextField"); // a child window
    textField_->SetBackgroundColour(panel);
    textField_->SetForegroundColour(text);
    textSpin_ = new XevSpinSingleButton(); // a child window
    // The toolkit draws it as tall as the spin controls; a height given here
    // would stay its minimum whatever font the cell takes later.
    textSpin_->Create(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                      wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // Positions are text entry numbers, on the same 0 to 255 scale that Step yields and OnTextSpin
    // divides by.
    textSpin_->SetRange(0, 255);
    auto* textRow = new wxBoxSizer(wxHORIZONTAL); // owned by the grid
    textRow->Add(textField_, 1, wxEXPAND);
    textRow->Add(textSpin_, 0, wxEXPAND);
    textGrid->Add(textLabel_, 0, wxALIGN_CENTER_VERTICAL);
    textGrid->Add(textRow, 1, wxEXPAND);
    AddRecorded(topSizer_, textGrid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 1);

    // A click on a label counts as a click on the cell: the left button takes the focus and the
    // right one opens the cell's context menu.
    for (wxWindow* clickable : std::initializer_list<wxWindow*>{libraryLabel_, visualLabel_, textLabel_}) {
        clickable->Bind(wxEVT_LEFT_DOWN, &XevSimpleModeCell::OnChildClick, this);
        clickable->Bind(wxEVT_RIGHT_UP, &XevSimpleModeCell::OnChildRightUp, this);
    }
    textField_->Bind(wxEVT_LEFT_DOWN, &XevSimpleModeCell::OnChildClick, this);
    // Its text is shortened to its width: measured again when that changes.
    textField_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Lets the control handle its own resize too. The update that follows cannot loop, since
        // it changes the text and not the size of the field.
        event.Skip();
        UpdateTextField();
    });
    thumbnailView_->Bind(wxEVT_LEFT_DOWN, &XevSimpleModeCell::OnThumbnailClick, this);
    thumbnailView_->Bind(wxEVT_RIGHT_UP, &XevSimpleModeCell::OnThumbnailRightUp, this);
    thumbnailView_->Bind(wxEVT_SIZE, &XevSimpleModeCell::OnThumbnailSize, this);
    for (XevSpinButton* spin : {librarySpin_, visualSpin_}) {
        spin->Bind(wxEVT_TEXT, &XevSimpleModeCell::OnSpinText, this);
        spin->Bind(wxEVT_SET_FOCUS, &XevSimpleModeCell::OnSpinFocus, this);
        spin->Bind(wxEVT_KILL_FOCUS, &XevSimpleModeCell::OnSpinFocusLost, this);
        // The spin control's text field takes the focus on this platform.
        for (wxWindow* child : spin->GetChildren()) {
            child->Bind(wxEVT_SET_FOCUS, &XevSimpleModeCell::OnSpinFocus, this);
            child->Bind(wxEVT_KILL_FOCUS, &XevSimpleModeCell::OnSpinFocusLost, this);
        }
    }
    librarySpin_->Bind(wxEVT_SPINCTRL, &XevSimpleModeCell::OnLibrarySpin, this);
    visualSpin_->Bind(wxEVT_SPINCTRL, &XevSimpleModeCell::OnVisualSpin, this);
    // Both directions share one handler, which reads the new position from the event and needs no
    // knowledge of the direction.
    textSpin_->Bind(wxEVT_SPIN_UP, &XevSimpleModeCell::OnTextSpin, this);
    textSpin_->Bind(wxEVT_SPIN_DOWN, &XevSimpleModeCell::OnTextSpin, this);
}

void XevSimpleModeCell::BuildChoices()
{
    const wxColour text = XevApplication::GetTextColour();
    const auto makeTitle = [&](const wxString& label) {
        auto* title = new XevTitleText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, "staticText", 1,
                                       1); // a child window
        title->SetForegroundColour(text);
        return title;
    };
    const auto makeChoice = [&]() {
        auto* choice = new XevChoice(); // a child window
        choice->Create(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 18));
        choice->SetMinSize(wxSize(-1, 18));
        choice->LoadBitmaps(L"combo-dropdown");
        choice->fillColour = XevApplication::GetPanelColour();
        choice->SetBackgroundColour(backgroundColour_);
        choice->SetForegroundColour(text);
        return choice;
    };
    effectTitle_ = makeTitle(wxGetTranslation("Effect"));
    AddRecorded(topSizer_, effectTitle_, 0, wxLEFT | wxTOP, 2);
    effectRowSizer_ = new wxBoxSizer(wxHORIZONTAL); // owned by the top sizer
    const auto makeArrow = [&](const wchar_t* name) {
        auto* button = new XevToggleButton(); // a child window
        button->Create(this, wxID_ANY, wxDefaultPosition, wxSize(22, 66));
        button->LoadBitmaps(Path(kButtonFolder, true), name, true);
        button->SetMode(true);
        button->Show();
        return button;
    };
    previousButton_ = makeArrow(L"prev");
    effectIcon_ = new XevStaticBitmap(); // a child window
    effectIcon_->Create(this, wxID_ANY, wxDefaultPosition, wxSize(64, 64));
    effectIcon_->SetMinSize(wxSize(64, 64));
    effectIcon_->Show();
    nextButton_ = makeArrow(L"next");
    effectRowSizer_->Add(previousButton_, 0, wxALIGN_CENTER_VERTICAL);
    effectRowSizer_->Add(effectIcon_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    effectRowSizer_->Add(nextButton_, 0, wxALIGN_CENTER_VERTICAL);
    AddRecorded(topSizer_, effectRowSizer_, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 2);
    effectChoice_ = makeChoice();
    AddRecorded(topSizer_, effectChoice_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    positionTitle_ = makeTitle(wxGetTranslation("Position"));
    AddRecorded(topSizer_, positionTitle_, 0, wxLEFT | wxTOP, 2);
    positionChoice_ = makeChoice();
    AddRecorded(topSizer_, positionChoice_, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    mixingTitle_ = makeTitle(wxGetTranslation("Mixing"));
    AddRecorded(topSizer_, mixingTitle_, 0, wxLEFT | wxTOP, 2);
    mixingChoice_ = makeChoice();
    AddRecorded(topSizer_, mixingChoice_, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    outputTitle_ = makeTitle(wxGetTranslation("Output"));
    AddRecorded(topSizer_, outputTitle_, 0, wxLEFT | wxTOP, 2);
    outputChoice_ = makeChoice();
    AddRecorded(topSizer_, outputChoice_, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    effectIndex_ = -1;
    effectCount_ = 0;
    positionIndex_ = -1;
    mixingIndex_ = -1;
    outputIndex_ = -1;
    // A click on the icon behaves like one on the cell, and a double click opens the parameter
    // editor just as it does on the bare panel.
    effectIcon_->Bind(wxEVT_LEFT_DOWN, &XevSimpleModeCell::OnChildClick, this);
    effectIcon_->Bind(wxEVT_LEFT_DCLICK, &XevSimpleModeCell::OnLeftDoubleClick, this);
}

void XevSimpleModeCell::BuildBottom()
{
    const wxColour text = XevApplication::GetTextColour();
    const wxColour panel = XevApplication::GetPanelColour();
    bottomSizer_ = new wxBoxSizer(wxHORIZONTAL); // owned by the top sizer
    auto* pauseColumn = new wxBoxSizer(wxVERTICAL); // owned by the bottom row
    pauseButton_ = new XevGradientToggleButton(); // a child window
    pauseButton_->Create(this, wxID_ANY, wxDefaultPosition, wxSize(21, 21));
    pauseButton_->LoadBitmaps(Path(kButtonFolder, true), L"pause", XevApplication::GetHighlightColour(),
                              XevApplication::GetDarkHighlightColour());
    pauseButton_->SetMinSize(wxSize(21, 21));
    pauseButton_->Show();
    mappingText_ = new XevCellMappingText(); // a child window
    mappingText_->Create(this, wxID_ANY, wxDefaultPosition, wxSize(30, 90), wxBORDER_NONE | wxCLIP_CHILDREN);
    mappingText_->SetMinSize(wxSize(30, 90));
    mappingText_->SetBackgroundColour(panel);
    mappingText_->SetForegroundColour(text);
    pauseColumn->Add(pauseButton_, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 4);
    pauseColumn->Add(mappingText_, 0);
    bottomSizer_->Add(pauseColumn, 0, wxALIGN_TOP);
    intensitySlider_ = new XevSimpleSlider(); // a child window
    intensitySlider_->Create(this, wxID_ANY, wxDefaultPosition, wxSize(16, 128));
    intensitySlider_->SetBitmaps(L"slider.png", L"slider-caret.png");
    intensitySlider_->SetBackgroundColour(backgroundColour_);
    intensitySlider_->SetMinSize(wxSize(16, 128));
    intensitySlider_->SetMaxSize(wxSize(16, 128));
    intensitySlider_->Show();
    AddRecorded(bottomSizer_, intensitySlider_, 0, wxALIGN_TOP | wxLEFT | wxRIGHT, 4);
    knobColumnSizer_ = new wxBoxSizer(wxVERTICAL); // owned by the bottom row
    // Each pass builds one knob position: a label above a grid that holds a rotary knob and a
    // toggle button. Both controls are created for each position, with the toggle hidden, so that
    // a later switch needs no new windows.
    for (int i = 0; i < 3; ++i) {
        knobRowSizers_[i] = new wxBoxSizer(wxVERTICAL); // owned by the knob column
        // Without automatic resizing the label stays 90 wide whatever text it is given, so a new
        // caption does not shift the knobs.
        knobLabels_[i] = new wxStaticText(this, wxID_ANY, "APOSITIONA", wxDefaultPosition, wxSize(90, 13),
                                          wxST_NO_AUTORESIZE | wxALIGN_CENTRE_HORIZONTAL); // a child window
        knobLabels_[i]->SetForegroundColour(*wxWHITE);
        knobLabels_[i]->SetMinSize(wxSize(90, 13));
        knobLabels_[i]->Show();
        knobGridSizers_[i] = new wxGridSizer(1, 2, 0, 0); // owned by the knob row
        knobs_[i] = new XevRotaryButton(); // a child window
        // The ids form two runs of three: knobs get 5999, 6000 and 6001, toggle buttons 6002, 6003
        // and 6004. A fourth position would make the runs overlap unless the second start moves as
        // well.
        knobs_[i]->Create(this, 5999 + i, wxDefaultPosition, wxSize(30, 30));
        knobs_[i]->SetMinSize(wxSize(30, 30));
        knobs_[i]->SetBackgroundColour(backgroundColour_);
        knobButtons_[i] = new XevGradientToggleButton(); // a child window
        knobButtons_[i]->Create(this, 6002 + i, wxDefaultPosition, wxSize(22, 22));
        knobButtons_[i]->LoadBitmaps(Path(kButtonFolder, true), L"loop-ofbwd", XevApplication::GetHighlightColour(),
                                     XevApplication::GetDarkHighlightColour());
        knobButtons_[i]->SetMinSize(wxSize(22, 22));
        knobButtons_[i]->SetBackgroundColour(backgroundColour_);
        knobButtons_[i]->SetMode(true);
        knobButtons_[i]->Hide();
        knobGridSizers_[i]->Add(knobs_[i], 0, wxALIGN_CENTER);
        knobGridSizers_[i]->Add(knobButtons_[i], 0, wxALIGN_CENTER);
        knobRowSizers_[i]->Add(knobLabels_[i], 0, wxALIGN_CENTER_HORIZONTAL);
        knobRowSizers_[i]->Add(knobGridSizers_[i], 0, wxALIGN_CENTER_HORIZONTAL);
        AddRecorded(knobColumnSizer_, knobRowSizers_[i], 0, wxEXPAND | wxBOTTOM, 1);
        knobs_[i]->Bind(wxEVT_SCROLL_THUMBTRACK, &XevSimpleModeCell::OnKnob, this);
        knobButtons_[i]->Bind(wxEVT_BUTTON, &XevSimpleModeCell::OnKnobButton, this);
    }
    bottomSizer_->Add(knobColumnSizer_, 1, wxEXPAND);
    AddRecorded(topSizer_, bottomSizer_, 0, wxEXPAND | wxALL, 2);

    // The title control is missing when its picture could not be loaded.
    if (titleBitmap_ != nullptr) {
        titleBitmap_->Bind(wxEVT_LEFT_DOWN, &XevSimpleModeCell::OnChildClick, this);
        titleBitmap_->Bind(wxEVT_RIGHT_UP, &XevSimpleModeCell::OnChildRightUp, this);
    }
    mappingText_->Bind(wxEVT_LEFT_DOWN, &XevSimpleModeCell::OnChildClick, this);
    for (wxWindow* window : std::initializer_list<wxWindow*>{editButton_, mappingText_, intensitySlider_}) {
        window->Bind(wxEVT_RIGHT_UP, &XevSimpleModeCell::OnChildRightUp, this);
    }
    pauseButton_->Bind(wxEVT_TOGGLEBUTTON, &XevSimpleModeCell::OnPauseButton, this);
    intensitySlider_->Bind(wxEVT_SCROLL_THUMBTRACK, &XevSimpleModeCell::OnIntensitySlider, this);
}

// Switches between the normal layout and the one beside the cue player. If the mode does not
// change the method returns at once, and the size passed in is ignored with it. Create must have
// run, as the rows and items it made are altered here.
void XevSimpleModeCell::SetDisplayMode(bool cuePlayerMode, const wxSize& size)
{
    if (cuePlayerMode == cueMode_) {
        return;
    }
    cueMode_ = cuePlayerMode;
    SetMaxSize(size);
    // Made on the first change of mode and kept from then on; later changes only show or hide it.
    // Until then cueButton_ is null, which PaintBackground allows for.
    if (cueButton_ == nullptr) {
        cueButton_ = new XevTextToggleButton(); // a child window
        cueButton_->Create(this, wxID_ANY, wxDefaultPosition, wxSize(33, 18), wxBORDER_NONE | wxTAB_TRAVERSAL,
                           "panel");
        cueButton_->SetColours(XevApplication::GetHighlightColour(), XevApplication::GetDarkHighlightColour(),
                               *wxWHITE, *wxBLACK);
        cueButton_->SetLabel("CUE");
        cueButton_->SetMode(true);
        cueButton_->SetMinSize(wxSize(33, 18));
        cueButton_->Bind(wxEVT_BUTTON, &XevSimpleModeCell::OnCueButton, this);
        // The header holds the title column, the edit column, a spacer and the priority column, so
        // the count is 4 and the button goes in at index 4, the end. The minimum keeps the index
        // valid should the header hold fewer items, since inserting past the end is an error.
        headerSizer_->Insert(std::min<size_t>(4, headerSizer_->GetItemCount()), cueButton_, 0,
                             wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    }
    cueButton_->Show(cueMode_);
    // These give up their room in cue mode. The choices below the titles stay visible, so effect,
    // position, mixing and output can still be set.
    for (wxWindow* window : std::initializer_list<wxWindow*>{effectTitle_, positionTitle_, outputTitle_, mixingTitle_,
                                                             nextButton_, previousButton_, effectIcon_}) {
        window->Show(!cueMode_);
    }
    if (cueMode_) {
        // The rows keep a line each: two spin controls side by side in the
        // cell's width would leave neither the room of its arrows. The
        // short labels give the spins the rest of the line.
        libraryLabel_->SetLabel("L");
        visualLabel_->SetLabel("V");
        for (wxStaticText* label : {libraryLabel_, visualLabel_}) {
            FitLabel(*label);
        }
        for (XevSpinButton* spin : {librarySpin_, visualSpin_}) {
            spin->SetMinSize(SpinWidth(*spin, 50));
            spin->SetSize(spin->GetMinSize());
        }
        // The strip beside the cue player is lower than the cell: the
        // thumbnail takes the height the other rows leave, in its own
        // proportions, and the knobs stay within the cell.
        thumbnailView_->SetMinSize(thumbnailSize_ / 2);
        thumbnailItem_->SetProportion(1);
        thumbnailItem_->SetFlag(thumbnailItem_->GetFlag() | wxSHAPED);
    } else {
        // Undoes each cue mode setting in turn. Clearing wxSHAPED and the proportion matters, or
        // the thumbnail would go on following the spare height. The labels are fitted after their
        // new text is set, since the text decides their width.
        thumbnailView_->SetMinSize(thumbnailSize_);
        thumbnailItem_->SetProportion(0);
        thumbnailItem_->SetFlag(thumbnailItem_->GetFlag() & ~wxSHAPED);
        libraryLabel_->SetLabel(wxGetTranslation("Library:"));
        visualLabel_->SetLabel(wxGetTranslation("Visual:"));
        for (wxStaticText* label : {libraryLabel_, visualLabel_}) {
            FitLabel(*label);
        }
        for (XevSpinButton* spin : {librarySpin_, visualSpin_}) {
            spin->SetMinSize(SpinWidth(*spin, 100));
            spin->SetSize(spin->GetMinSize());
        }
    }
    effectRowSizer_->Layout();
    bottomSizer_->Layout();
    topSizer_->Layout();
}

// Attaches the widget to another model, or to none when cell is null. With defer set the controls
// are not filled here: stateDirty_ stays true and the next Show does it. The model has to outlive
// the attachment, because the next SetCell or the destructor unregisters from it through the
// stored pointer.
void XevSimpleModeCell::SetCell(int32_t number, SimpleModeCell* cell, bool defer)
{
    // The mutex is recursive because the refresh below notifies observers while the lock is held,
    // and one of them may come back into this method on the same thread.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Done before model_ is replaced, as afterwards the former model could no longer be reached
    // and would go on calling this cell.
    if (model_ != nullptr) {
        UnregisterCallback(model_);
    }
    model_ = cell;
    cellNumber_ = number;
    stateDirty_ = true;
    if (!defer && model_ != nullptr) {
        RefreshState(model_, false);
    }
    // The title picture is loaded on the first attachment, in place of picture 1 from BuildHeader.
    // Later calls change cellNumber_ and leave the picture as it is.
    if (firstAttach_) {
        firstAttach_ = false;
        LoadTitleBitmap(titleBitmap_, TitleName(number).c_str(), false);
        if (titleBitmap_ != nullptr) {
            titleBitmap_->Show();
        }
    }
    // Registered after the refresh, so that a change reported during it does not start a second
    // one.
    if (model_ != nullptr) {
        RegisterCallback(model_, &XevSimpleModeCell::OnCellChanged);
    }
}

// Copies the model's values into the controls and updates thumbnail, effect icon and knobs. The
// dirty mark is cleared first, even for a null cell. With repaint false the caller is expected to
// bring about the painting itself, as Show does.
void XevSimpleModeCell::RefreshState(SimpleModeCell* cell, bool repaint)
{
    stateDirty_ = false;
    if (cell == nullptr) {
        return;
    }
    intensitySlider_->SetValue(cell->GetTransparency());
    librarySpin_->SetValue(cell->GetVisualLibrary());
    visualSpin_->SetValue(cell->GetVisualFile());
    // The text parameter runs from 0 to 1, the control from 0 to 255: a value of 0.2 sets it to
    // 51.
    textSpin_->SetValue(Step(cell->GetParameter(SimpleModeCell::kText)));
    if (textField_ != nullptr) {
        UpdateTextField();
    }
    UpdatePresetChoices(cell);
    // Keeps the value within the three priority pictures, so -1 counts as 0 and 5 as 2.
    ShowPriority(std::clamp(cell->GetPriority(), 0, 2));
    // In loop mode 11 the pause button still shows its state but takes no clicks.
    const bool pausable = cell->GetMovieLoopMode() != 11;
    pauseButton_->SetValue(true, cell->GetParameter(SimpleModeCell::kMoviePlayPause));
    pauseButton_->SetClickable(pausable);
    pauseButton_->Enable(pausable);
    mappingText_->highlighted = false;
    // The cast yields null when the cell sits in some other kind of parent, and the second
    // highlight then keeps its value.
    if (auto* patchWindow = dynamic_cast<XevPatchWindow*>(GetParent())) {
        mappingText_->secondHighlighted = patchWindow->latch;
    }
    mappingText_->dirty = true;
    mappingText_->Refresh(false);
    RefreshThumbnail();
    RefreshEffectIcon();
    RefreshKnobs(false);
    if (repaint) {
        // Besides the repaint asked for here, the next TickHighlight issues one more.
        needsRepaint_ = true;
        wxPanel::Refresh(true);
    }
    UpdateKnobKinds(true);
}

// Catches up on changes missed while hidden, before the window appears, so that former values are
// not seen first. Without a model the mark stays set for a later attachment.
bool XevSimpleModeCell::Show(bool show)
{
    if (show && stateDirty_ && model_ != nullptr) {
        RefreshState(model_, false);
    }
    return wxPanel::Show(show);
}

// Called by the model after a change. IsShown tells whether this window itself was hidden; it
// stays true when merely a parent is hidden, and the refresh then runs as usual.
void XevSimpleModeCell::OnCellChanged(Observable*, ObservableData*)
{
    // A hidden widget re-reads its cell when it is shown again.
    if (!IsShown()) {
        stateDirty_ = true;
        return;
    }
    RefreshState(model_, true);
}

// Takes the bindings named by the flags down and sets them up again before re-reading the model;
// in the other order the new bindings would be removed at once. It shares its name with the
// toolkit's repaint, which is why other methods here write wxPanel::Refresh in full.
void XevSimpleModeCell::Refresh(int flags)
{
    UnbindControls(flags);
    UpdateControlBindings(flags);
    RefreshState(model_, true);
}

// Updates the preset choices alone, which is lighter than RefreshState: no thumbnail is rescaled
// and no observers are notified.
void XevSimpleModeCell::UpdateFromModel()
{
    if (model_ != nullptr) {
        UpdatePresetChoices(model_);
    }
}

// Computes the background in two steps: the playing colour is mixed in by transparency, then the
// result is moved towards white by highlight. Highlight has to stay between 0 and 1, or the
// channels would leave the range of a byte.
wxColour XevSimpleModeCell::GetPaintColour() const
{
    float c[3] = {static_cast<float>(backgroundColour_.Red()), static_cast<float>(backgroundColour_.Green()),
                  static_cast<float>(backgroundColour_.Blue())};
    if (model_ != nullptr) {
        const float transparency = model_->GetTransparency();
        if (model_->IsDispatched() && transparency > kDispatchedLevel) {
            // The share of the plain background: 0 at transparency 1, where the playing colour
            // shows pure, and 0.375 at 0.5. Red is then 56 * 0.625 + 15 * 0.375, about 40.6, for
            // the default background.
            const float e = (1.0f - transparency * transparency) * 0.5f;
            const float playing[3] = {static_cast<float>(kPlayingColour.Red()),
                                      static_cast<float>(kPlayingColour.Green()),
                                      static_cast<float>(kPlayingColour.Blue())};
            for (int i = 0; i < 3; ++i) {
                c[i] = playing[i] * (1.0f - e) + c[i] * e;
            }
        }
    }
    for (float& channel : c) {
        // A highlight of 1 gives white and 0 changes nothing; at 0.2 a channel of 40 becomes 255 *
        // 0.2 + 40 * 0.8 = 83.
        channel = 255.0f * highlight + channel * (1.0f - highlight);
    }
    return wxColour(static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                    static_cast<unsigned char>(c[2]), 255);
}

// Fills the panel and gives the same colour to the children that should blend into it. Controls
// with a look of their own, such as the spin controls, the choices and the text field, are left
// out of the list.
void XevSimpleModeCell::PaintBackground(wxDC& dc)
{
    if (model_ == nullptr) {
        return;
    }
    const wxColour c = GetPaintColour();
    dc.SetBrush(wxBrush(c, wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(c, 1, wxPENSTYLE_SOLID));
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
    std::vector<wxWindow*> children{titleBitmap_,  effectTitle_,    positionTitle_,   mixingTitle_, editButton_,
                                    libraryLabel_, visualLabel_,    textLabel_,       previousButton_,
                                    nextButton_,   intensitySlider_, cueButton_,      outputTitle_};
    for (int i = 0; i < 3; ++i) {
        children.push_back(knobLabels_[i]);
        children.push_back(knobs_[i]);
    }
    for (wxWindow* child : children) {
        // Comparing first is essential: a child is repainted only when the colour really changes,
        // not at each paint of the cell. The null test covers the title, which may have failed to
        // load, and the cue button before the first cue mode.
        if (child != nullptr && child->GetBackgroundColour() != c) {
            child->SetBackgroundColour(c);
            child->Refresh(false);
        }
    }
}

void XevSimpleModeCell::OnPaint(wxPaintEvent&)
{
    // The paint DC must be created even if nothing gets drawn, as with no model: it marks the area
    // as painted, and without it the system would keep sending paint events.
    wxPaintDC dc(this);
    PaintBackground(dc);
}

// Left empty on purpose to swallow the event: erasing before OnPaint fills the same area would
// flicker.
void XevSimpleModeCell::OnEraseBackground(wxEraseEvent&)
{
}

// One step of the fade, to be called at regular intervals. A highlight of 1 falls by 0.11 a call
// and reaches 0 on the tenth, where the maximum stops it from going negative. A pending repaint is
// covered by a fade step, so the mark is cleared there as well.
void XevSimpleModeCell::TickHighlight()
{
    if (highlight > 0.0f) {
        highlight = std::max(0.0f, highlight - 0.11f);
        needsRepaint_ = false;
        wxPanel::Refresh(true);
    } else if (needsRepaint_) {
        needsRepaint_ = false;
        wxPanel::Refresh(true);
    }
}

// Brings the cell's transparency to zero. The repaint is left to the next TickHighlight.
void XevSimpleModeCell::Stop()
{
    if (model_ != nullptr) {
        model_->SetTransparency(0.0f);
    }
    needsRepaint_ = true;
}

// Works from the recorded full borders, so repeated calls do not shrink them further and passing
// false restores them exactly. Halving drops fractions: 4 becomes 2, and 1 becomes 0. A layout has
// to follow before the change is seen.
void XevSimpleModeCell::SetCompact(bool compact)
{
    for (auto& [item, border] : recordedBorders_) {
        item->SetBorder(border / (1 + (compact ? 1 : 0)));
    }
}

// Takes down the control bindings and nothing else: the model stays attached and its callback
// registered until SetCell or the destructor.
void XevSimpleModeCell::Release()
{
    UnbindControls(kAllBindings);
}

void XevSimpleModeCell::TakeFocus()
{
    // A panel hands the focus on to the child that had it last: the plain
    // window's own focus keeps it on the cell, where key bindings play.
    SetFocus();
    wxWindow::SetFocus();
}

// The repaint goes through the base class because this class's own Refresh would rebind controls
// and re-read the model.
void XevSimpleModeCell::OnLeftDown(wxMouseEvent&)
{
    TakeFocus();
    wxPanel::Refresh(true);
}

void XevSimpleModeCell::OnRightUp(wxMouseEvent& event)
{
    ShowContextMenu(event.GetPosition());
}

void XevSimpleModeCell::OnLeftDoubleClick(wxMouseEvent&)
{
    TakeFocus();
    EditParameters();
}

// Scrolls the patch window one step for each event however far the wheel turned: rotations of 120
// and 240 both give 1, and -120 gives -1. Under another kind of parent the wheel does nothing.
void XevSimpleModeCell::OnMouseWheel(wxMouseEvent& event)
{
    const int rotation = event.GetWheelRotation();
    if (rotation == 0) {
        return;
    }
    if (auto* patchWindow = dynamic_cast<XevPatchWindow*>(GetParent())) {
        patchWindow->ScrollBy(rotation > 0 ? 1 : -1);
    }
}

void XevSimpleModeCell::OnChildClick(wxMouseEvent&)
{
    TakeFocus();
    wxPanel::Refresh(true);
}

void XevSimpleModeCell::OnChildRightUp(wxMouseEvent& event)
{
    if (auto* child = dynamic_cast<wxWindow*>(event.GetEventObject())) {
        // The event's position is relative to the child, while the menu is placed relative to the
        // cell, so the point is converted by way of screen coordinates.
        ShowContextMenu(ScreenToClient(child->ClientToScreen(event.GetPosition())));
    }
}

// Unlike the labels, the thumbnail opens no context menu on a right click; it just takes the
// focus.
void XevSimpleModeCell::OnThumbnailRightUp(wxMouseEvent&)
{
    TakeFocus();
    wxPanel::Refresh(true);
}

// Runs while the slider is dragged. Its position is a percentage, so 75 is passed on as 0.75.
void XevSimpleModeCell::OnIntensitySlider(wxScrollEvent& event)
{
    if (model_ != nullptr) {
        model_->SetIntensity(true, static_cast<float>(event.GetPosition()) / 100.0f);
    }
}

void XevSimpleModeCell::OnPauseButton(wxCommandEvent&)
{
    if (model_ != nullptr) {
        model_->SetParameterByCode(MakeFourCharCode("MPPE"), pauseButton_->GetState() ? 1.0f : 0.0f);
    }
}

void XevSimpleModeCell::OnCueButton(wxCommandEvent& event)
{
    // Only an event carrying 0 triggers the action, and a cell without a model has no index to
    // send.
    if (event.GetInt() != 0 || model_ == nullptr) {
        return;
    }
    // Sends two actions in this order, one to add a cue for the cell and one to put the cell on
    // the selected cues. Each action lives on the stack, so an observer must copy what it needs
    // before it returns.
    for (const int32_t code : {CueAction::kAddCueForCell, CueAction::kPutCellOnSelectedCues}) {
        CueAction action;
        action.code = code;
        action.value = -1;
        action.cell_index = static_cast<int16_t>(model_->GetCellIndex());
        action.patch_index = static_cast<int16_t>(model_->GetPatchId());
        action.flag = false;
        SetChanged();
        NotifyObservers(&action);
    }
}

// Called after a parameter was set, so that the saved patch holds the new value. If no show
// exists, nothing is saved.
void XevSimpleModeCell::SaveModelPatch()
{
    if (SimpleModeShow* show = SimpleModeShow::Existing()) {
        show->SavePatchOfCell(model_);
    }
}

// Visual, thumbnail and text.

void XevSimpleModeCell::OnSpinText(wxCommandEvent& event)
{
    // Starting the timer again restarts its wait, so the focus goes back to the cell only after
    // kFocusReturnMs without typing. The key bindings work from the cell's focus and would
    // otherwise stay out of reach.
    focusTimer_.StartOnce(kFocusReturnMs);
    event.Skip();
}

void XevSimpleModeCell::OnSpinFocus(wxFocusEvent& event)
{
    focusTimer_.StartOnce(kFocusReturnMs);
    event.Skip();
}

// Stops the pending return: if the user has moved on to another control, the timer must not pull
// the focus away from it.
void XevSimpleModeCell::OnSpinFocusLost(wxFocusEvent& event)
{
    focusTimer_.Stop();
    event.Skip();
}

void XevSimpleModeCell::OnFocusTimer(wxTimerEvent&)
{
    TakeFocus();
    wxPanel::Refresh(true);
}

void XevSimpleModeCell::OnLibrarySpin(wxSpinEvent& event)
{
    if (model_ != nullptr) {
        // The qualified name picks the value of the Channel base class instead of the spin
        // control's own GetValue. The save and the thumbnail read the model, so both come after
        // this.
        model_->SetParameterByCode(MakeFourCharCode("VLIB"), librarySpin_->Channel::GetValue());
        SaveModelPatch();
        RefreshThumbnail();
    }
    event.Skip();
}

void XevSimpleModeCell::OnVisualSpin(wxSpinEvent& event)
{
    if (model_ != nullptr) {
        model_->SetParameterByCode(MakeFourCharCode("VFIl"), visualSpin_->Channel::GetValue());
        SaveModelPatch();
        RefreshThumbnail();
    }
    event.Skip();
}

// Lets the user pick a visual from the library dialog. Nothing changes without the dialog or a
// model, on cancelling, or when OK is pressed with nothing selected.
void XevSimpleModeCell::OnThumbnailClick(wxMouseEvent& event)
{
    event.Skip();
    XevApplication* application = XevApplication::GetInstance();
    LibraryManagementDlg* dialog = application != nullptr ? application->GetLibraryManagementDialog() : nullptr;
    if (dialog == nullptr || model_ == nullptr) {
        return;
    }
    dialog->CentreOnParent(wxBOTH);
    // Clears the selection left from an earlier opening, so that pressing OK without a choice does
    // not assign that one again.
    dialog->ClearVisualSelection();
    if (dialog->ShowModal() != wxID_OK) {
        return;
    }
    int32_t folder = 0;
    int32_t slot = 0;
    // The model is tested a second time because events are still handled while the modal dialog is
    // open, and the cell may have lost its model in the meantime.
    if (!dialog->GetSelectedVisual(folder, slot) || model_ == nullptr) {
        return;
    }
    // The parameters take fractions of 255, so slot 51 is stored as 0.2. Controls are refreshed
    // once, after slot and folder are both set, so the pair is never shown half changed.
    model_->SetParameterByCode(MakeFourCharCode("VFIl"), static_cast<float>(slot) / 255.0f);
    model_->SetParameterByCode(MakeFourCharCode("VLIB"), static_cast<float>(folder) / 255.0f);
    RefreshState(model_, true);
    SaveModelPatch();
}

// Compares pointers, not pixels, and remembers the picture as it was before fitting, which lets
// OnThumbnailSize scale from the source again. A null bitmap clears the view.
void XevSimpleModeCell::ShowThumbnail(std::shared_ptr<wxBitmap> bitmap)
{
    if (bitmap != shownThumbnail_) {
        shownThumbnail_ = bitmap;
        thumbnailView_->SetBitmap(FittedToView(bitmap));
    }
}

// Scales a picture to the view in cue mode, where the view's size depends on the layout. In other
// cases the same pointer comes back without a copy: normal mode, an unusable picture, a view with
// no area yet, or a size that already matches.
std::shared_ptr<wxBitmap> XevSimpleModeCell::FittedToView(const std::shared_ptr<wxBitmap>& bitmap) const
{
    const wxSize view = thumbnailView_->GetClientSize();
    if (!cueMode_ || !bitmap || !bitmap->IsOk() || view.x <= 0 || view.y <= 0 || bitmap->GetSize() == view) {
        return bitmap;
    }
    wxImage image = bitmap->ConvertToImage();
    image.Rescale(view.x, view.y, wxIMAGE_QUALITY_NORMAL);
    return std::make_shared<wxBitmap>(image);
}

void XevSimpleModeCell::OnThumbnailSize(wxSizeEvent& event)
{
    event.Skip();
    if (shownThumbnail_) {
        // Fits the remembered source, not the copy on show, so quality is not lost a little more
        // with each resize.
        thumbnailView_->SetBitmap(FittedToView(shownThumbnail_));
    }
}

// The change object lives on the stack, so observers may use it only during the call.
void XevSimpleModeCell::NotifyVisualChange()
{
    SimpleModeCellVisualChange change(model_);
    SetChanged();
    NotifyObservers(&change);
}

// Looks up the model's visual by folder and slot and shows its thumbnail, or a stock picture if no
// file is found there. Observers are told each time a model is present, even when the picture
// stays the same.
void XevSimpleModeCell::RefreshThumbnail()
{
    if (model_ == nullptr) {
        return;
    }
    const int32_t folderNumber = model_->GetVisualLibrary();
    const int32_t slot = model_->GetVisualFile();
    const MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get();
    const MediaLibraryFolder* folder = library != nullptr ? library->GetFolder(folderNumber) : nullptr;
    VisualSource* file = folder != nullptr ? folder->GetFile(slot) : nullptr;
    if (file != nullptr) {
        wxImage image;
        MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
        if (sources != nullptr && sources->GetThumbnail(file, image) && image.IsOk()) {
            wxSize target = thumbnailView_->GetClientSize();
            // Before the first layout the view may have no area; the size given to Create is used
            // instead. Rescaling needs at least one pixel each way, which the maximum below
            // ensures.
            if (target.x <= 0 || target.y <= 0) {
                target = thumbnailSize_;
            }
            image.Rescale(std::max(target.x, 1), std::max(target.y, 1), wxIMAGE_QUALITY_NORMAL);
            thumbnail_ = std::make_shared<wxBitmap>(image);
            ShowThumbnail(thumbnail_);
        } else {
            ShowThumbnail(nullptr);
            ZEL_LOG_ERROR("Failed to get thumbnail for %ls", file->GetPath().GetPath().c_str());
        }
        UpdateKnobKinds(false);
    } else {
        // File number 0 gets the no-visual picture, while any other number without a file behind
        // it gets the empty one.
        ShowThumbnail(slot != 0 ? emptyImage_ : noVisualImage_);
    }
    NotifyVisualChange();
}

// Entry 7 with the text "Intermission" gives "7. Intermis...", since nine or more letters are cut
// to eight. "Interval" has exactly eight and is shown whole.
wxString XevSimpleModeCell::TextFieldText(int32_t entry, const std::wstring& text)
{
    if (text.size() >= 9) {
        return wxString::Format(L"%d. %ls...", entry, text.substr(0, 8).c_str());
    }
    if (!text.empty()) {
        return wxString::Format(L"%d. %ls", entry, text.c_str());
    }
    return wxString::Format(L"%d. <Empty>", entry);
}

void XevSimpleModeCell::UpdateTextField()
{
    if (model_ == nullptr || textField_ == nullptr) {
        return;
    }
    const int32_t entry = Step(model_->GetParameter(SimpleModeCell::kText));
    TextLibrary* texts = TextLibrary::Instance();
    std::wstring text = texts != nullptr ? Zel::ShownFileName(texts->GetText(entry)) : std::wstring();
    const int room = textField_->GetClientSize().x;
    // Entry, text and width decide the result, so if none has changed the measuring is skipped.
    // The font is not part of the key, which is why SetFont has to reset it.
    ShortenedText key{entry, std::move(text), room};
    if (key == shortenedFor_) {
        return;
    }
    shortenedFor_ = std::move(key);
    // The text was moved into the key above, so from here on it must be read from the stored copy
    // and not from the local variable.
    const std::wstring& shownText = shortenedFor_.text;
    wxString shown = TextFieldText(entry, shownText);
    // Wide letters and a long entry number can overrun the field even at
    // eight letters: fewer letters are kept before the ellipsis until the
    // text fits the field as it is now.
    const auto fits = [&](const wxString& candidate) {
        // Compares outer sizes: the field's borders and margins are added to the width of the text
        // before the test.
        return textField_->GetSizeFromTextSize(textField_->GetTextExtent(candidate).x).x <= room;
    };
    if (room > 0 && !shownText.empty()) {
        // Each failed test drops one more letter. For "Intermission" the first try has eight
        // letters, the next "Intermi..." seven, and the last keeps none, leaving the number and
        // the dots. That form is shown even if it still does not fit.
        for (size_t kept = std::min<size_t>(shownText.size(), 8); kept > 0 && !fits(shown); --kept) {
            shown = wxString::Format(L"%d. %ls...", entry, shownText.substr(0, kept - 1).c_str());
        }
    }
    // ChangeValue sends no text event, unlike SetValue, and an unchanged text is not set again.
    if (textField_->GetValue() != shown) {
        textField_->ChangeValue(shown);
    }
}

void XevSimpleModeCell::OnTextSpin(wxSpinEvent& event)
{
    if (model_ == nullptr) {
        return;
    }
    // Keeps the stored fraction between 0 and 1 whatever position the event carries; 51 is saved
    // as 0.2 and read back by Step as 51.
    const int value = std::clamp(event.GetPosition(), 0, 255);
    model_->SetParameter(SimpleModeCell::kText, static_cast<float>(value) / 255.0f);
    UpdateTextField();
    SaveModelPatch();
    UpdateKnobKinds(false);
}

// Returns a reference, so the empty result has to be a static object that outlives the call. A
// priority outside 0 to 2 gives that null pointer, as does a picture that is not loaded.
const std::shared_ptr<wxBitmap>& XevSimpleModeCell::GetPriorityImage(int32_t priority) noexcept
{
    static const std::shared_ptr<wxBitmap> none;
    return priority >= 0 && priority <= 2 ? Shared().priority[static_cast<size_t>(priority)] : none;
}

const std::shared_ptr<wxBitmap>& XevSimpleModeCell::GetNoEffectImage() noexcept
{
    return Shared().noEffect;
}

void XevSimpleModeCell::RefreshEffectIcon()
{
    if (model_ == nullptr) {
        return;
    }
    std::shared_ptr<wxBitmap> icon;
    if (Effect* effect = model_->GetEffect()) {
        icon = effect->GetIcon(1);
    } else {
        icon = Shared().noEffect;
    }
    // The pointer is remembered before the icon is moved into the control. An unchanged icon is
    // not set again, which spares a redraw on each refresh.
    if (icon != shownEffectIcon_) {
        shownEffectIcon_ = icon;
        effectIcon_->SetBitmap(std::move(icon));
    }
}

// Loads a title picture from the title folder and puts it into a new control when create is set,
// otherwise into the existing one. On failure the target is left untouched, so a former picture
// stays.
bool XevSimpleModeCell::LoadTitleBitmap(wxStaticBitmap*& target, const wchar_t* name, bool create)
{
    std::wstring path(kTitleFolder);
    if (name != nullptr) {
        path += name;
    }
    const std::shared_ptr<wxBitmap> bitmap = LoadPicture(path.c_str());
    if (!bitmap) {
        ZEL_LOG_ERROR("Cell title bitmap could not be loaded");
        return false;
    }
    if (name == nullptr) {
        return true;
    }
    if (create) {
        target = new wxStaticBitmap(this, wxID_ANY, *bitmap, wxDefaultPosition, wxDefaultSize, 0,
                                    "staticBitmap"); // a child window
    } else if (target != nullptr) {
        target->SetBitmap(*bitmap);
    }
    return true;
}

// Fills the shared set and should run before cells are built, since BuildHeader reads the normal
// priority picture. Loading stops at the first failure and returns false; pictures loaded up to
// then stay in place, and a later call loads the whole list again.
bool XevSimpleModeCell::LoadSharedImages()
{
    SharedImages& images = Shared();
    const std::pair<std::shared_ptr<wxBitmap>*, const wchar_t*> order[] = {
        {&images.priority[1], L"res:bitmaps/buttons/priority-mid-off.png"},
        {&images.priority[2], L"res:bitmaps/buttons/priority-bkg-off.png"},
        {&images.priority[0], L"res:bitmaps/buttons/priority-frg-off.png"},
        {&images.noEffect, L"bitmap:miscs/no_effect.jpg"},
    };
    for (const auto& [slot, path] : order) {
        *slot = LoadPicture(path);
        if (!*slot) {
            return false;
        }
    }
    return true;
}

// Replaces the set with an empty one. A bitmap is freed once its last holder lets go, so a cell
// still showing the no-effect picture keeps it alive through its own pointer.
void XevSimpleModeCell::ReleaseSharedImages()
{
    Shared() = SharedImages();
}
