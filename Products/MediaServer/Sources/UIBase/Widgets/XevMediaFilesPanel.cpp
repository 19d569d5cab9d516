/*
 * Shows the slots of one library folder as a grid of cells and keeps track of the selected one.
 * Init registers the grid as an observer of the folders panel, creates the cells and binds the
 * parent's keys. From then on Update takes over the folder chosen there, rebinds the cells and
 * drops the selection if the folder differs. Arrow keys end in Select, which in turn tells the
 * grid's own observers. Relayout only moves cells that Init has made, so Init comes first.
 */
#include "UIBase/Widgets/XevMediaFilesPanel.h"

#include <algorithm>
#include <atomic>

#include <wx/dialog.h>
#include <wx/scrolwin.h>

#include "Model/MediaLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "UIBase/Widgets/XevMediaFilesItem.h"
#include "UIBase/Widgets/XevMediaFoldersPanel.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevMediaFilesPanel, wxPanel);

wxBEGIN_EVENT_TABLE(XevMediaFilesPanel, wxPanel)
    EVT_KEY_DOWN(XevMediaFilesPanel::OnKey)
    EVT_CHAR(XevMediaFilesPanel::OnKey)
    EVT_LEFT_DOWN(XevMediaFilesPanel::OnLeftDown)
wxEND_EVENT_TABLE()

namespace {

// The first layouts come from the dialog's own construction, before its size
// is final; they only count.
std::atomic<int> relayoutCalls{0};

bool HasFolder(int32_t folder)
{
    MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get();
    return library != nullptr && library->GetFolder(folder) != nullptr;
}

void SetParentGrid(wxWindow* parent, int width, int height)
{
    if (parent == nullptr) {
        return;
    }
    parent->SetVirtualSize(width, height);
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent)) {
        scrolled->Scroll(0, 0);
    }
}

} // namespace

XevMediaFilesPanel::~XevMediaFilesPanel()
{
    StopFollowing();
}

void XevMediaFilesPanel::StopFollowing()
{
    // Clearing the pointer makes a second call harmless, so the destructor may follow an explicit
    // call. On the first call the folders panel must still exist.
    if (foldersPanel_ != nullptr) {
        foldersPanel_->RemoveObserver(this);
        foldersPanel_ = nullptr;
    }
}

bool XevMediaFilesPanel::Init(XevMediaFoldersPanel* foldersPanel)
{
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(GetParent())) {
        scrolled->SetScrollRate(10, 10);
    }
    // The starting grid has 6 x 43 = 258 places for the 256 slots, 480 x 3440 pixels. CreateItems
    // places the cells by columns_, so it has to be set by then.
    columns_ = 6;
    rows_ = 43;
    SetSize(wxSize(columns_ * kCellSize, rows_ * kCellSize));
    if (GetParent() != nullptr) {
        GetParent()->SetVirtualSize(columns_ * kCellSize, rows_ * kCellSize);
        // The parent takes the focus: the keys it gets move the selection.
        GetParent()->Bind(wxEVT_KEY_DOWN, &XevMediaFilesPanel::OnKey, this);
    }
    foldersPanel_ = foldersPanel;
    if (foldersPanel_ != nullptr) {
        foldersPanel_->AddObserver(this);
        // Registering does not deliver a selection made earlier, so it is read here, before
        // CreateItems binds the cells to folder_.
        folder_ = foldersPanel_->GetSelected();
    }
    CreateItems();
    Relayout();
    return true;
}

void XevMediaFilesPanel::CreateItems()
{
    // Either all cells are made or none. Without the folder the array stays null, which the loops
    // over it allow for.
    if (!HasFolder(folder_)) {
        return;
    }
    for (int32_t i = 0; i < kSlotCount; ++i) {
        auto* item = new XevMediaFilesItem(); // a child window: the toolkit destroys it with the panel
        items_[static_cast<size_t>(i)] = item;
        item->Create(this, wxID_ANY, kCellSize, kCellSize, folder_, i);
        item->SetSize((i % columns_) * kCellSize, (i / columns_) * kCellSize, kCellSize, kCellSize);
    }
}

XevMediaFilesItem* XevMediaFilesPanel::GetItem(int32_t slot) const noexcept
{
    return slot >= 0 && slot < kSlotCount ? items_[static_cast<size_t>(slot)] : nullptr;
}

void XevMediaFilesPanel::GridFor(int clientWidth, int& columns, int& rows) noexcept
{
    // A client width of 501 gives (501 - 21) / 80 = 6 columns and (256 + 5) / 6 = 43 rows, rounded
    // up to count the partly filled last row. Below 101 the quotient is 0, and the floor of one
    // column keeps the next division valid.
    columns = std::max(1, (clientWidth - 21) / kCellSize);
    rows = (kSlotCount + columns - 1) / columns;
}

void XevMediaFilesPanel::Relayout()
{
    // The counter belongs to the process, not to a panel, and is not reset: a panel created after
    // the first three calls is laid out at once.
    if (relayoutCalls.fetch_add(1) < 3) {
        return;
    }
    wxWindow* parent = GetParent();
    if (parent == nullptr) {
        return;
    }
    int columns = 0;
    int rows = 0;
    GridFor(parent->GetClientSize().x, columns, rows);
    // Leaving here while the column count stays the same also keeps the scroll position, which
    // SetParentGrid would send back to the top.
    if (columns == columns_ && rows == rows_) {
        return;
    }
    SetParentGrid(parent, columns * kCellSize, rows * kCellSize);
    SetSize(0, 0, columns * kCellSize, rows * kCellSize);
    columns_ = columns;
    rows_ = rows;
    // columns_ must already hold the new value: with 7 columns slot 20 goes to column 6, row 2, at
    // x 480, y 160.
    for (int32_t i = kSlotCount - 1; i >= 0; --i) {
        XevMediaFilesItem* item = items_[static_cast<size_t>(i)];
        if (item == nullptr) {
            break;
        }
        item->SetSize((i % columns_) * kCellSize, (i / columns_) * kCellSize, kCellSize, kCellSize);
    }
}

void XevMediaFilesPanel::Select(int32_t slot)
{
    // A slot outside 0 to 255 lights no cell but is stored all the same. selected_ changes before
    // the notification, so that an observer asking GetSelected reads the new slot.
    if (slot != selected_) {
        if (XevMediaFilesItem* old = GetItem(selected_)) {
            old->SetSelected(false);
        }
        selected_ = slot;
        if (XevMediaFilesItem* item = GetItem(selected_)) {
            item->SetSelected(true);
        }
        SetChanged();
        NotifyObservers();
    }
    if (GetParent() != nullptr) {
        GetParent()->SetFocus();
    }
}

void XevMediaFilesPanel::PickSlot(int32_t slot)
{
    // The selection is stored before the modal loop ends, so the code that opened the dialog can
    // read it afterwards. In a window that is not a modal dialog this only selects.
    Select(slot);
    auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(this));
    if (dialog != nullptr && dialog->IsModal()) {
        dialog->EndModal(wxID_OK);
    }
}

void XevMediaFilesPanel::ShowFolder()
{
    if (!HasFolder(folder_)) {
        return;
    }
    // Every cell lets go of its old slot first, so that no two cells watch
    // the same slot while they are rebound.
    for (XevMediaFilesItem* item : items_) {
        if (item != nullptr) {
            item->SetSlot(folder_, 0);
        }
    }
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (XevMediaFilesItem* item = items_[static_cast<size_t>(i)]) {
            item->SetSlot(folder_, i);
        }
    }
}

void XevMediaFilesPanel::Update(Observable*, ObservableData*)
{
    const int32_t old = folder_;
    if (foldersPanel_ != nullptr) {
        folder_ = foldersPanel_->GetSelected();
    }
    ShowFolder();
    Refresh(false);
    // A notification for the same folder, as after a rename or a reattach, rebinds the cells but
    // keeps the selection and the scroll position.
    if (folder_ != old) {
        Select(-1);
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(GetParent())) {
            scrolled->Scroll(0, 0);
        }
    }
}

void XevMediaFilesPanel::DetachAll()
{
    for (XevMediaFilesItem* item : items_) {
        if (item != nullptr) {
            item->Detach();
        }
    }
}

void XevMediaFilesPanel::ReattachAll()
{
    for (XevMediaFilesItem* item : items_) {
        if (item != nullptr) {
            item->Reattach();
        }
    }
}

void XevMediaFilesPanel::FlushUpdates()
{
    for (XevMediaFilesItem* item : items_) {
        if (item != nullptr) {
            item->FlushUpdate();
        }
    }
}

int32_t XevMediaFilesPanel::ArrowTarget(int keyCode, int32_t s, int c) noexcept
{
    // With nothing selected (-1) and 6 columns, right gives slot 0 and down gives slot 5, while
    // left and up give -1. Down from 249 reaches 255; from 250 there is no cell below.
    switch (keyCode) {
    case WXK_LEFT:
        return s > 0 ? s - 1 : -1;
    case WXK_UP:
        return s - c >= 0 ? s - c : -1;
    case WXK_RIGHT:
        return s <= 254 ? s + 1 : -1;
    case WXK_DOWN:
        return s < kSlotCount - c ? s + c : -1;
    default:
        return -1;
    }
}

void XevMediaFilesPanel::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key != WXK_LEFT && key != WXK_UP && key != WXK_RIGHT && key != WXK_DOWN) {
        event.Skip();
        return;
    }
    const int32_t target = ArrowTarget(key, selected_, columns_);
    // An arrow key that leads nowhere is still consumed, so it is not passed on to the parent's
    // own key handling.
    if (GetItem(target) != nullptr) {
        Select(target);
    }
}

void XevMediaFilesPanel::OnLeftDown(wxMouseEvent&)
{
    if (GetParent() != nullptr) {
        GetParent()->SetFocus();
    }
}
