/*
 * Draws the library's folders as a column of rows, lets the user select, rename and drop onto
 * them, and passes the selection on. Each row observes its library folder and paints from a back
 * buffer, which is redrawn when the name, the selection or the look changes. Row clicks, drops and
 * renames call Select on the parent panel, which updates the rows and then notifies its observers.
 * Rows hold plain pointers to library folders: DetachAll drops them and ReattachAll looks them up
 * again by index.
 */
#include "UIBase/Widgets/XevMediaFoldersPanel.h"

#include <cwchar>
#include <exception>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/thread.h>
#include <wx/scrolwin.h>

#include "Application/LibraryShowControl.h"
#include "Log/ZelLog.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Pointers/ZelSingleton.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevApplication.h"
#include "UIBase/Commands/LongCommand.h"
#include "UIBase/Widgets/XevMediaFilesItem.h"
#include "Services/VisualSources/VisualSource.h"
#include "UI/XevMessageBoxService.h"
#include "UIBase/Widgets/XevLibraryCellLook.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevMediaFoldersItem, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevMediaFoldersPanel, wxPanel);

wxBEGIN_EVENT_TABLE(XevMediaFoldersItem, wxPanel)
    EVT_PAINT(XevMediaFoldersItem::OnPaint)
    EVT_LEFT_DOWN(XevMediaFoldersItem::OnLeftDown)
    EVT_RIGHT_DOWN(XevMediaFoldersItem::OnRightDown)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(XevMediaFoldersPanel, wxPanel)
    EVT_KEY_DOWN(XevMediaFoldersPanel::OnKey)
    EVT_LEFT_DOWN(XevMediaFoldersPanel::OnLeftDown)
wxEND_EVENT_TABLE()

namespace {

// Null when there is no library or it has no folder at this index; callers must allow for both.
MediaLibraryFolder* FolderOf(int32_t index)
{
    MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get();
    return library != nullptr ? library->GetFolder(index) : nullptr;
}

bool IsShowControlMode()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr && application->GetApplicationMode() == 0;
}

} // namespace

XevMediaFoldersItem::~XevMediaFoldersItem()
{
    // The folder has to outlive the row unless Detach has run and cleared the pointer.
    if (folder_ != nullptr) {
        folder_->RemoveObserver(this);
    }
}

bool XevMediaFoldersItem::Create(wxWindow* parent, wxWindowID id, int width, int height, int32_t folderIndex)
{
    // The folder, the size and the buffer are set before LoadLabel, which draws with all of them.
    // The buffer is separate from the window, so this works before the window itself exists.
    folder_ = FolderOf(folderIndex);
    if (folder_ != nullptr) {
        folder_->AddObserver(this);
    }
    width_ = width;
    height_ = height;
    folderIndex_ = folderIndex;
    backBuffer_.Create(width, height);
    selected_ = false;
    LoadLabel();
    if (!wxPanel::Create(parent, id, wxPoint(0, 0), wxSize(width, height), 0, "panel")) {
        return false;
    }
    // OnPaint covers the whole cell from the buffer, so the system need not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Bound without an id, so every menu command that reaches this row runs the rename. That fits
    // a menu with a single entry; a second entry would need its own id here.
    Bind(wxEVT_MENU, &XevMediaFoldersItem::OnRename, this);
    // Kind and lock are looked at once, when the row is created; other folders get no drop target
    // at all.
    if (folder_ != nullptr && folder_->GetKind() == MediaLibraryFolder::kFileKind && !folder_->IsLocked()) {
        SetDropTarget(new XevCompositeDropTarget(this)); // owned by the window
    }
    return true;
}

void XevMediaFoldersItem::LoadLabel()
{
    // Works with a null folder too: the row then has no icon and an empty name. Only the buffer is
    // redrawn here, so Reattach adds the Refresh that brings it to the screen.
    icon_ = folder_ != nullptr ? folder_->GetIcon() : nullptr;
    name_ = folder_ != nullptr ? folder_->GetName() : L"";
    RedrawBuffer();
}

void XevMediaFoldersItem::RedrawBuffer()
{
    if (!backBuffer_.IsOk()) {
        return;
    }
    wxMemoryDC dc(backBuffer_);
    DrawLibraryCellBackground(dc, width_, height_, enabledLook_, selected_);
    dc.SetBrush(*wxWHITE_BRUSH);
    // For a row 40 pixels high the icon side s is 34 and the margin m is 3, so the text starts at
    // x = 34 + 6 = 40.
    const int s = height_ - 6;
    const int m = (height_ - s) / 2;
    // The size test keeps the scale from dividing by zero.
    if (icon_ != nullptr && icon_->IsOk() && icon_->GetWidth() > 0 && icon_->GetHeight() > 0) {
        // Both axes are scaled on their own, so any icon fills the square, even if its proportions
        // change. The scale applies to the drawing position as well and must go back to 1 before
        // the text is drawn.
        dc.SetUserScale(static_cast<double>(s) / icon_->GetWidth(), static_cast<double>(s) / icon_->GetHeight());
        dc.DrawBitmap(*icon_, m + 1, m + 1, true);
        dc.SetUserScale(1.0, 1.0);
    }
    dc.SetFont(XevApplication::GetDefaultFont());
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(wxString(name_), s + 2 * m, m);
}

void XevMediaFoldersItem::SetSelected(bool selected)
{
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    RedrawBuffer();
    Refresh(false);
    // Paints at once instead of waiting for the event loop. The qualifier is needed because the
    // observer's Update in this class hides the window's own.
    wxWindow::Update();
}

void XevMediaFoldersItem::Update(Observable*, ObservableData* data)
{
    // The cast also gives null for null data, so notifications without a folder event end here.
    const auto* event = dynamic_cast<const LibraryFolderEvent*>(data);
    if (event == nullptr || event->GetType() != LibraryFolderEvent::kRenamed) {
        return;
    }
    if (!wxIsMainThread()) {
        // Windows are touched on the user-interface thread only.
        CallAfter([this] { LoadLabel(); });
        return;
    }
    LoadLabel();
}

void XevMediaFoldersItem::Detach()
{
    if (folder_ != nullptr) {
        folder_->RemoveObserver(this);
    }
    // name_ and the buffer are left as they are, so the row goes on showing its last label until
    // Reattach.
    folder_ = nullptr;
}

void XevMediaFoldersItem::Reattach()
{
    // Leaving the old folder first keeps the row from being registered twice when no Detach came
    // before.
    if (folder_ != nullptr) {
        folder_->RemoveObserver(this);
    }
    folder_ = FolderOf(folderIndex_);
    if (folder_ != nullptr) {
        folder_->AddObserver(this);
    }
    LoadLabel();
    Refresh(false);
}

void XevMediaFoldersItem::FlushUpdate()
{
    // Only Rename sets the flag, so calling this for all rows repaints just those that were
    // renamed.
    if (pendingUpdate_) {
        wxWindow::Update();
        pendingUpdate_ = false;
    }
}

std::unique_ptr<wxMenu> XevMediaFoldersItem::BuildContextMenu() const
{
    if (folder_ == nullptr || folder_->GetKind() != MediaLibraryFolder::kFileKind) {
        return nullptr;
    }
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kRenameCommand, wxGetTranslation("Rename..."));
    return menu;
}

std::wstring XevMediaFoldersItem::DisplayName(const std::wstring& fullName)
{
    // Only the underscore in fourth place is tested, not that digits precede it: "abc_Clips" also
    // gives "Clips", and "012_" gives an empty name.
    return fullName.size() >= 4 && fullName[3] == L'_' ? fullName.substr(4) : fullName;
}

std::wstring XevMediaFoldersItem::NewFullName(int32_t folderIndex, const std::wstring& fullName,
                                              const std::wstring& entered)
{
    std::wstring name = entered;
    // For folder 12 named "012_Clips", the entries "Loops" and "012_Loops" both give "012_Loops".
    // A different prefix counts as part of the name: "013_Loops" gives "012_013_Loops".
    if (name.size() >= 4 && fullName.size() >= 4 && name.compare(0, 4, fullName, 0, 4) == 0) {
        name.erase(0, 4);
    }
    wchar_t text[2048];
    std::swprintf(text, std::size(text), L"%03d_%ls", folderIndex, name.c_str());
    return text;
}

void XevMediaFoldersItem::Rename()
{
    try {
        if (folder_ == nullptr) {
            return;
        }
        const std::wstring fullName = folder_->GetName();
        const std::wstring display = DisplayName(fullName);
        XevMessageBoxService* prompts = XevMessageBoxService::Get();
        const std::optional<std::wstring> entered =
            prompts != nullptr ? prompts->AskText(L"Enter the new name for the folder:", L"Rename folder...", display)
                               : std::nullopt;
        // Nothing has been stopped or released yet, so a cancelled question, or a missing prompt
        // service, leaves the show untouched.
        if (!entered) {
            return;
        }
        LibraryShowControl& show = LibraryShowControl::Current();
        // The mode is read once, so that the restart below matches what was stopped here.
        const bool showControl = IsShowControlMode();
        show.StopEngine();
        if (showControl) {
            show.StopShowControl();
        }
        folder_->ReleaseSources();
        // The library takes bare names only: a refused one fails like any
        // failed rename.
        std::wstring bare = *entered;
        // Same outcome as the prefix test in NewFullName: a full name shorter than four characters
        // compares unequal, so nothing is erased.
        if (bare.size() >= 4 && bare.compare(0, 4, fullName, 0, 4) == 0) {
            bare.erase(0, 4);
        }
        // The && keeps Rename from being called at all with a refused name.
        const bool renamed = MediaLibraryFolder::IsBareName(bare) &&
                             folder_->Rename(NewFullName(folderIndex_, fullName, *entered));
        if (!renamed) {
            wchar_t text[2048];
            std::swprintf(text, std::size(text), L"Failed to rename library folder \"%ls\".", display.c_str());
            XevApplication* application = XevApplication::GetInstance();
            XevMessageBoxService::ShowMessage(text, application != nullptr ? application->GetVersionTitle(true) : L"",
                                              wxOK | wxICON_WARNING);
        }
        // Runs after a failed rename as well, because the sources were released above in either
        // case.
        folder_->Load();
        folder_->NotifyRenamed();
        if (auto* panel = dynamic_cast<XevMediaFoldersPanel*>(GetParent())) {
            // Forced, because the row is often the selected one already: the observers must still
            // hear of it, so that the slot grid rebinds its cells after the reload.
            panel->Select(folderIndex_, true);
        }
        show.StartEngine();
        if (showControl) {
            show.StartShowControl();
        }
        RedrawBuffer();
        Refresh(false);
        pendingUpdate_ = true;
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Exception [%s]", error.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
}

void XevMediaFoldersItem::OnDrop(XevRecieverDataObject& data)
{
    if (!IsEnabled()) {
        return; // one long command at a time: the dialog is busy
    }
    if (data.GetKind() == XevDragObject::kSlotKind) {
        XevMediaFilesItem* source = XevMediaFilesItem::FindLiveCell(data.GetSource());
        // A drop from the same folder or from an empty slot changes nothing, not even the
        // selection.
        if (source != nullptr && (source->GetFolderIndex() == folderIndex_ || source->GetVisual() == nullptr)) {
            return;
        }
        if (source != nullptr && folder_ != nullptr && source->GetFolder() != nullptr &&
            ChooseImportSlots(*folder_, -1, 1) != wxID_CANCEL) {
            // The path is copied before the detach, because it is read through the visual in the
            // slot being given up. The file then moves to this folder; a row stands for no
            // particular slot, hence -1.
            const Path path = source->GetVisual()->GetPath();
            source->GetFolder()->DetachFile(source->GetSlot(), true);
            folder_->PlaceFile(-1, path, true);
        }
    } else if (data.GetKind() == XevRecieverDataObject::kFilesKind && folder_ != nullptr) {
        std::vector<std::wstring> paths;
        for (const wxString& file : data.GetFiles()) {
            paths.push_back(file.ToStdWstring());
        }
        if (ChooseImportSlots(*folder_, -1, static_cast<int32_t>(paths.size())) != wxID_CANCEL) {
            XevApplication* application = XevApplication::GetInstance();
            // The import runs as a command of the library dialog; without that dialog nothing is
            // imported.
            if (LibraryManagementDlg* dialog =
                    application != nullptr ? application->GetLibraryManagementDialog() : nullptr) {
                dialog->RunCommand(std::make_unique<ImportFilesCommand>(std::move(paths), folderIndex_, 1, false));
            }
        }
    }
    // Reached after a cancelled choice too, so the row dropped on becomes the selected folder even
    // if no file moved.
    if (auto* panel = dynamic_cast<XevMediaFoldersPanel*>(GetParent())) {
        panel->Select(folderIndex_, false);
    }
}

void XevMediaFoldersItem::OnPaint(wxPaintEvent&)
{
    PaintLibraryCell(*this, enabledLook_, backBuffer_, [this] { RedrawBuffer(); });
}

void XevMediaFoldersItem::OnLeftDown(wxMouseEvent&)
{
    if (auto* panel = dynamic_cast<XevMediaFoldersPanel*>(GetParent())) {
        panel->Select(folderIndex_, false);
    }
}

void XevMediaFoldersItem::OnRightDown(wxMouseEvent&)
{
    // Selecting first makes the slot grid show the folder that the menu acts on.
    if (auto* panel = dynamic_cast<XevMediaFoldersPanel*>(GetParent())) {
        panel->Select(folderIndex_, false);
    }
    if (std::unique_ptr<wxMenu> menu = BuildContextMenu()) {
        // PopupMenu returns only when the menu has closed, so the local pointer keeps the menu
        // alive long enough.
        PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
    }
}

void XevMediaFoldersItem::OnRename(wxCommandEvent&)
{
    Rename();
}

bool XevMediaFoldersPanel::Init()
{
    SetSize(wxSize(kRowWidth, kRowHeight * kFolderCount));
    for (int32_t i = 0; i < kFolderCount; ++i) {
        // Rows made before the gap stay, but the scroll area and the key binding below are not set
        // up.
        if (FolderOf(i) == nullptr) {
            return false;
        }
        auto* item = new XevMediaFoldersItem(); // a child window: the toolkit destroys it with the panel
        items_[static_cast<size_t>(i)] = item;
        item->Create(this, wxID_ANY, kRowWidth, kRowHeight, i);
        item->SetSize(0, i * kRowHeight, kRowWidth, kRowHeight);
        // This marks the row without notifying anyone; an observer that registers later has to ask
        // GetSelected, as the slot grid does.
        item->SetSelected(i == selected_);
    }
    if (auto* parent = dynamic_cast<wxScrolledWindow*>(GetParent())) {
        parent->SetVirtualSize(kRowWidth, kRowHeight * kFolderCount);
        parent->SetScrollRate(10, 10);
    } else if (GetParent() != nullptr) {
        GetParent()->SetVirtualSize(kRowWidth, kRowHeight * kFolderCount);
    }
    if (GetParent() != nullptr) {
        // The parent takes the focus: the keys it gets move the selection.
        GetParent()->Bind(wxEVT_KEY_DOWN, &XevMediaFoldersPanel::OnKey, this);
        GetParent()->Refresh(false);
    }
    return true;
}

XevMediaFoldersItem* XevMediaFoldersPanel::GetItem(int32_t folder) const noexcept
{
    return folder >= 0 && folder < kFolderCount ? items_[static_cast<size_t>(folder)] : nullptr;
}

void XevMediaFoldersPanel::Select(int32_t folder, bool force)
{
    // With force, the selected row is cleared and set again and the observers are told although
    // the index is the same. An index without a row is stored too, but lights nothing.
    if (folder != selected_ || force) {
        if (XevMediaFoldersItem* old = GetItem(selected_)) {
            old->SetSelected(false);
        }
        if (XevMediaFoldersItem* item = GetItem(folder)) {
            item->SetSelected(true);
        }
        // Stored before the notification, since the slot grid reads GetSelected in its Update.
        selected_ = folder;
        SetChanged();
        NotifyObservers();
    }
    // Comes after the notification because the slot grid, when it clears its selection, gives the
    // focus to its own parent. Taking it back here lets the arrow keys go on through the folders.
    if (GetParent() != nullptr) {
        GetParent()->SetFocus();
    }
}

void XevMediaFoldersPanel::DetachAll()
{
    for (XevMediaFoldersItem* item : items_) {
        if (item != nullptr) {
            item->Detach();
        }
    }
}

void XevMediaFoldersPanel::ReattachAll()
{
    for (XevMediaFoldersItem* item : items_) {
        if (item != nullptr) {
            item->Reattach();
        }
    }
    // Sent once all rows hold their folders again. The selected index has not changed, but
    // observers have to look up their contents anew.
    SetChanged();
    NotifyObservers();
}

void XevMediaFoldersPanel::FlushUpdates()
{
    for (XevMediaFoldersItem* item : items_) {
        if (item != nullptr) {
            item->FlushUpdate();
        }
    }
}

void XevMediaFoldersPanel::OnKey(wxKeyEvent& event)
{
    const int32_t f = selected_;
    switch (event.GetKeyCode()) {
    case WXK_DOWN:
        // The limit keeps f + 1 within 255, and the null test stops at the end of a list that Init
        // cut short. With -1 selected, down goes to row 0.
        if (f <= 254 && GetItem(f + 1) != nullptr) {
            Select(f + 1, false);
        }
        break;
    case WXK_UP:
        if (f > 0 && GetItem(f - 1) != nullptr) {
            Select(f - 1, false);
        }
        break;
    default:
        event.Skip();
        break;
    }
}

void XevMediaFoldersPanel::OnLeftDown(wxMouseEvent&)
{
    if (GetParent() != nullptr) {
        GetParent()->SetFocus();
    }
}
