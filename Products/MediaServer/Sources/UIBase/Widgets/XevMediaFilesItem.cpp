/*
 * Draws one slot of a library folder into a back buffer and turns clicks, menus and drops on it
 * into folder, camera and dialog actions. SetSlot registers the cell with its folder;
 * LoadThumbnail then rereads the visual and derives picture, tool tip and label from it, and
 * RedrawBuffer paints them for OnPaint to show. Changes come back through Update, which reloads
 * the cell when the event names its slot. A drag passes from OnLeftDown through the timer to the
 * next mouse move, and the receiving cell's OnDrop hands the work to the dialog as a command.
 */
#include "UIBase/Widgets/XevMediaFilesItem.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <set>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/thread.h>
#include <wx/tooltip.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/Camera/DeckLinkCamera.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSource.h"
#include "System/ScopedAutoReleasePool.h"
#include "UIBase/Commands/LongCommand.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"
#include "UIBase/Widgets/XevLibraryCellLook.h"
#include "UIBase/Widgets/XevMediaFilesPanel.h"

// Creation by class name needs a default constructor, so a cell is built in two steps: the
// constructor, then Create with the size and slot.
wxIMPLEMENT_DYNAMIC_CLASS(XevMediaFilesItem, wxPanel);

wxBEGIN_EVENT_TABLE(XevMediaFilesItem, wxPanel)
    EVT_PAINT(XevMediaFilesItem::OnPaint)
    EVT_LEFT_DOWN(XevMediaFilesItem::OnLeftDown)
    EVT_LEFT_UP(XevMediaFilesItem::OnLeftUp)
    EVT_LEFT_DCLICK(XevMediaFilesItem::OnLeftDoubleClick)
    EVT_RIGHT_DOWN(XevMediaFilesItem::OnRightDown)
    EVT_MOTION(XevMediaFilesItem::OnMotion)
    EVT_TIMER(XevMediaFilesItem::kDragTimerId, XevMediaFilesItem::OnDragTimer)
wxEND_EVENT_TABLE()

namespace {

// Descriptions and patterns alternate, separated by bars, and the patterns of one entry by
// semicolons. A new extension has to be added to the first entry as well as to its own group, or
// one of the two choices hides such files.
constexpr const wchar_t* kFileFilter =
    L"All Supported Files |*.avi;*.mov;*.dv;*.wmv;*.mpg;*.mpeg;*.vob;*.mp4;*.m2v;*.m4v;*.mkv;*.ts;*.bmp;*.gif;"
    L"*.jpg;*.jpeg;*.swf;*.png;*.mts;*.m2ts|Videos (*.avi;*.mov;*.wmv;*.mpg;*.mpeg;*.vob;*.mp4;*.m2v;*.m4v;*.mkv;"
    L"*.ts;*.mts;*.m2ts)|*.avi;*.mov;*.dv;*.wmv;*.mpg;*.mpeg;*.vob;*.mp4;*.m2v;*.mts;*.m2ts;*.m4v;*.mkv;*.ts|"
    L"Images (*.bmp;*.gif;*.jpg;*.jpeg;*.png) |*.bmp;*.gif;*.jpg;*.jpeg;*.png|Flash (*.swf)|*.swf|"
    L"All files (*.*)|*.*";
constexpr const wchar_t* kInUseMessage = L"The current visual is currently running and could not be deleted.";

// May be null, so callers test it before they ask for a folder or a shared picture.
MediaLibrary* Library()
{
    return Zel::Singleton<MediaLibrary>::instance_.get();
}

std::wstring VersionTitle()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr ? application->GetVersionTitle(true) : std::wstring();
}

// The browser's live cells, by address: user-interface thread only.
std::set<const void*>& LiveCells()
{
    // Built on first use, so it exists before the first constructor inserts into it.
    static std::set<const void*> cells;
    return cells;
}

} // namespace

// Registers the address before there is a window. Until Create has run, the back buffer is invalid
// and RedrawBuffer returns at once.
XevMediaFilesItem::XevMediaFilesItem()
    : dragTimer_(this, kDragTimerId)
{
    // Stored as the address of the XevMediaFilesItem itself, the type FindLiveCell casts back to.
    // With several base classes, the address of a base part may differ and would then not be
    // found.
    LiveCells().insert(this);
}

XevMediaFilesItem* XevMediaFilesItem::FindLiveCell(const void* address)
{
    // Only an address found here is ever turned back into a cell.
    return LiveCells().count(address) != 0 ? static_cast<XevMediaFilesItem*>(const_cast<void*>(address)) : nullptr;
}

// Leaves the live set first, so a drop can no longer resolve this address, then stops the timer
// and unregisters from the folder, which would otherwise keep notifying a destroyed observer. The
// thumbnail goes last, and is deleted only when it is the cell's own.
XevMediaFilesItem::~XevMediaFilesItem()
{
    LiveCells().erase(this);
    dragTimer_.Stop();
    if (folder_ != nullptr) {
        folder_->RemoveObserver(this);
    }
    ReleaseThumbnail();
}

bool XevMediaFilesItem::Create(wxWindow* parent, wxWindowID id, int width, int height, int32_t folderIndex,
                               int32_t slot)
{
    width_ = width;
    height_ = height;
    // The margins hold the frame and the label. A cell of 112 by 96 gets a thumbnail of 100 by 74
    // at (6, 5), a white frame ending at y 80, and the label from y 81.
    thumbnailWidth_ = width - 12;
    thumbnailHeight_ = height - 22;
    selected_ = false;
    // Has to exist before SetSlot below, whose load draws into it.
    backBuffer_.Create(width, height);
    if (!wxPanel::Create(parent, id, wxPoint(0, 0), wxSize(width, height), 0, "panel")) {
        return false;
    }
    // OnPaint covers the cell from the back buffer, so the system need not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetSlot(folderIndex, slot);
    // Bound without an id because the ids depend on the slot: a capture card's connections start
    // at 0 and its modes at 64, while file commands use 1 to 3.
    Bind(wxEVT_MENU, &XevMediaFilesItem::OnMenu, this);
    return true;
}

// Points the cell at another slot, also for a cell already in use. The old folder is unregistered
// before the new one is looked up, so the cell observes one folder at a time. An unknown folder
// leaves folder_ null and the slot is shown without a visual.
void XevMediaFilesItem::SetSlot(int32_t folderIndex, int32_t slot)
{
    folderIndex_ = folderIndex;
    slot_ = slot;
    ReleaseThumbnail();
    if (folder_ != nullptr) {
        folder_->RemoveObserver(this);
    }
    MediaLibrary* library = Library();
    folder_ = library != nullptr ? library->GetFolder(folderIndex) : nullptr;
    if (folder_ != nullptr) {
        folder_->AddObserver(this);
    }
    if (slot != 0) {
        SetDropTarget(new XevCompositeDropTarget(this)); // the window owns it and deletes the previous one
    }
    LoadThumbnail(false);
}

// The no-visual and empty-slot pictures belong to the library and are shared by the cells, so they
// are told apart by address and merely dropped; another picture was made by LoadThumbnail and is
// deleted. The pointer ends null, which makes a second call harmless.
void XevMediaFilesItem::ReleaseThumbnail()
{
    MediaLibrary* library = Library();
    const bool shared = library != nullptr &&
                        (thumbnail_ == library->GetNoVisualBitmap() || thumbnail_ == library->GetEmptySlotBitmap());
    if (thumbnail_ != nullptr && !shared) {
        delete thumbnail_;
    }
    thumbnail_ = nullptr;
}

// Rereads everything shown from the folder, then redraws and asks for a repaint. With mark set,
// the cell also notes a pending update, which FlushUpdate later turns into an immediate paint.
void XevMediaFilesItem::LoadThumbnail(bool mark)
{
    // A borrowed pointer: the folder owns the visual and may replace it, so each load fetches it
    // again.
    visual_ = folder_ != nullptr ? folder_->GetFile(slot_) : nullptr;
    wxToolTip::Enable(true);
    ReleaseThumbnail();
    MediaLibrary* library = Library();
    if (visual_ != nullptr) {
        wxImage image;
        std::wstring description;
        MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
        // Any failure here, be it no service, no thumbnail or an invalid image, falls back to the
        // empty-slot picture. The label still names the file, and the tool tip tells the two cases
        // apart.
        if (sources != nullptr && sources->GetThumbnailAndDescription(visual_, image, description) && image.IsOk()) {
            // Owned by the item: released by ReleaseThumbnail.
            thumbnail_ = new wxBitmap(image.Scale(thumbnailWidth_, thumbnailHeight_, wxIMAGE_QUALITY_NORMAL));
            toolTipText_ = description;
        } else {
            thumbnail_ = library != nullptr ? library->GetEmptySlotBitmap() : nullptr;
            toolTipText_ = L"Error generating thumbnail";
        }
    } else if (slot_ == 0) {
        thumbnail_ = library != nullptr ? library->GetNoVisualBitmap() : nullptr;
        toolTipText_ = L"No Visual (Background)";
    } else {
        thumbnail_ = library != nullptr ? library->GetEmptySlotBitmap() : nullptr;
        toolTipText_ = L"EMPTY Slot";
    }
    label_ = FormatLabel(slot_, visual_);
    RedrawBuffer();
    Refresh(false);
    if (mark) {
        pendingUpdate_ = true;
    }
}

std::wstring XevMediaFilesItem::FormatLabel(int32_t slot, const VisualSource* visual)
{
    wchar_t text[2048];
    if (visual != nullptr) {
        // Shown only: a byte outside UTF-8 is no character a window can draw.
        std::wstring name = Zel::ShownFileName(visual->GetPath().GetName());
        // Drops a prefix of three characters and an underscore: in slot 12, "012_clip.mov" becomes
        // "012: clip.mov". The minimum of five characters leaves at least one, so a bare "012_"
        // stays whole.
        if (name.size() >= 5 && name[3] == L'_') {
            name.erase(0, 4);
        }
        std::swprintf(text, std::size(text), L"%03d: %ls", slot, name.c_str());
    } else if (slot != 0) {
        std::swprintf(text, std::size(text), L"%3d: EMPTY Slot", slot);
    } else {
        return L"000: No Visual";
    }
    return text;
}

// Repaints the whole cell from the current state without touching the folder or the visual, and
// records where the label went. Callers follow it with Refresh to bring the result to the screen.
void XevMediaFilesItem::RedrawBuffer()
{
    if (!backBuffer_.IsOk()) {
        return;
    }
    wxMemoryDC dc(backBuffer_);
    DrawLibraryCellBackground(dc, width_, height_, enabledLook_, selected_);
    // Centres the thumbnail horizontally; the frame starts one pixel further out on each side.
    const int c = (width_ - thumbnailWidth_) / 2;
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(c - 1, 4, thumbnailWidth_ + 2, thumbnailHeight_ + 2);
    if (thumbnail_ != nullptr && thumbnail_->IsOk() && thumbnail_->GetWidth() > 0 && thumbnail_->GetHeight() > 0) {
        // The cell's own thumbnails already have the target size and get a scale of 1; the
        // library's shared pictures may not. The scale also applies to the target position, hence
        // the division: at 0.5, an x of 6 is passed as 12 and lands on 6 again.
        const double sx = static_cast<double>(thumbnailWidth_) / thumbnail_->GetWidth();
        const double sy = static_cast<double>(thumbnailHeight_) / thumbnail_->GetHeight();
        dc.SetUserScale(sx, sy);
        wxMemoryDC picture(*thumbnail_);
        dc.Blit(static_cast<int>(c / sx), static_cast<int>(5 / sy), thumbnail_->GetWidth(), thumbnail_->GetHeight(),
                &picture, 0, 0, wxCOPY, false);
        // Back to 1 before the text, whose size and position are in plain cell pixels.
        dc.SetUserScale(1.0, 1.0);
    }
    wxFont font = XevApplication::GetDefaultFont();
    // Two points below the default font, but at least one point.
    font.SetPointSize(std::max(1, font.GetPointSize() - 2));
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    // Under the thumbnail from its left edge; a label wider than the room
    // left moves left, and one wider than the cell ends in an ellipsis, its
    // whole text in the tool tip.
    constexpr int kMargin = 2;
    const int room = std::max(1, width_ - 2 * kMargin);
    wxString shown(GetSlotLabel());
    const bool shortened = dc.GetTextExtent(shown).x > room;
    if (shortened) {
        shown = wxControl::Ellipsize(shown, dc, wxELLIPSIZE_END, room);
    }
    const wxSize extent = dc.GetTextExtent(shown);
    // With a width of 112 and c at 6, a label 90 wide starts at 6, while one of 106 moves left to
    // 4, so that it ends at the margin.
    const int x = std::max(kMargin, std::min(c, width_ - kMargin - extent.x));
    dc.DrawText(shown, x, thumbnailHeight_ + 7);
    drawnLabel_ = {shown.ToStdWstring(), wxRect(wxPoint(x, thumbnailHeight_ + 7), extent)};
    if (!toolTipText_.empty() || shortened) {
        SetToolTip(shortened ? wxString(GetSlotLabel()) + "\n" + wxString(toolTipText_) : wxString(toolTipText_));
    }
}

void XevMediaFilesItem::SetSelected(bool selected)
{
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    RedrawBuffer();
    Refresh(false);
}

// Lets go of folder and visual before the library rebuilds them, since both pointers would dangle
// afterwards. The folder index and slot are kept for Reattach. With no folder, the menu, import
// and drop paths turn requests away, and with no visual no drag is armed.
void XevMediaFilesItem::Detach()
{
    if (folder_ != nullptr) {
        folder_->RemoveObserver(this);
    }
    folder_ = nullptr;
    visual_ = nullptr;
    ReleaseThumbnail();
    MediaLibrary* library = Library();
    thumbnail_ = library != nullptr ? library->GetNoVisualBitmap() : nullptr;
    label_ = FormatLabel(slot_, nullptr);
    RedrawBuffer();
    Refresh(false);
}

void XevMediaFilesItem::Reattach()
{
    // Covers a call without a preceding Detach, which has already cleared the pointer.
    if (folder_ != nullptr) {
        folder_->RemoveObserver(this);
    }
    MediaLibrary* library = Library();
    folder_ = library != nullptr ? library->GetFolder(folderIndex_) : nullptr;
    if (folder_ != nullptr) {
        folder_->AddObserver(this);
    }
    LoadThumbnail(false);
}

void XevMediaFilesItem::FlushUpdate()
{
    if (pendingUpdate_) {
        // Qualified because the observer's Update in this class hides the window method of the
        // same name.
        wxWindow::Update();
        pendingUpdate_ = false;
    }
}

// Receives the folder's notifications, on whichever thread changed it. Other event types and other
// slots are ignored.
void XevMediaFilesItem::Update(Observable*, ObservableData* data)
{
    const auto* event = dynamic_cast<const FileChangedEvent*>(data);
    if (event == nullptr) {
        return;
    }
    if (!wxIsMainThread()) {
        // A long command changed the folder on its own thread: windows are
        // touched on the user-interface thread only.
        const int32_t slot = event->slot;
        // The slot number is copied out, as the event need not outlive this call. It is compared
        // with slot_ only when the call runs, because the cell may have been given another slot
        // meanwhile.
        CallAfter([this, slot] {
            if (slot == slot_) {
                LoadThumbnail(true);
            }
        });
        return;
    }
    if (event->slot == slot_) {
        LoadThumbnail(true);
    }
}

// The gate for importing, replacing, removing and dropping: camera folders, locked folders and a
// detached cell all fail it. When it returns true, folder_ is not null.
bool XevMediaFilesItem::IsFileFolder() const
{
    return folder_ != nullptr && folder_->GetKind() == MediaLibraryFolder::kFileKind && !folder_->IsLocked();
}

Camera* XevMediaFilesItem::CameraOfSlot() const
{
    if (slot_ == 0 || folder_ == nullptr || folder_->GetKind() != MediaLibraryFolder::kCameraKind) {
        return nullptr;
    }
    // A cast of null gives null, so an empty camera slot counts as no camera.
    return dynamic_cast<Camera*>(visual_);
}

std::unique_ptr<wxMenu> XevMediaFilesItem::BuildCameraMenu(Camera& camera) const
{
    auto menu = std::make_unique<wxMenu>();
    XevApplication::AddCameraMenuItems(*menu, camera);
    // A capture card gets no deinterlace item: its menu uses the ids 0 to 31 for connections, so 7
    // would mean the connection of bit 7.
    if (camera.GetCameraType() != CameraHandler::kDeckLink) {
        menu->AppendCheckItem(kDeinterlaceCommand, wxGetTranslation("Deinterlace"))->Check(camera.GetDeinterlace());
    } else if (auto* card = dynamic_cast<DeckLinkCamera*>(&camera)) {
        AppendCaptureCardItems(*menu, *card);
    }
    // An empty menu is reported as null, so that OnRightDown opens nothing.
    if (menu->GetMenuItemCount() == 0) {
        return nullptr;
    }
    return menu;
}

// The card's input connections (ids 0 to 31, one per bit of its mask) and,
// when it cannot detect the input's format, its video modes (ids from 64).
void XevMediaFilesItem::AppendCaptureCardItems(wxMenu& menu, DeckLinkCamera& card)
{
    const int64_t connections = card.GetConnections();
    const int64_t current = card.GetConnection();
    for (int i = 0; i < 32; ++i) {
        // Computed in 64 bits, so that bit 31 does not overflow a signed int. The item with id 3,
        // for example, stands for the mask value 8.
        const int64_t bit = int64_t{1} << i;
        if ((connections & bit) != 0) {
            menu.AppendRadioItem(i, wxString(DeckLinkCamera::ConnectionName(bit)))->Check(bit == current);
        }
    }
    if (card.SupportsFormatDetection()) {
        return;
    }
    // Also ends the radio group: adjacent radio items exclude each other, and without the
    // separator, checking a mode would uncheck the connection.
    menu.AppendSeparator();
    const uint32_t mode = card.GetCurrentModeId();
    const std::vector<DeckLinkCamera::Mode>& modes = card.GetModes();
    for (size_t k = 0; k < modes.size(); ++k) {
        menu.AppendRadioItem(kFirstVideoModeCommand + static_cast<int>(k), wxString(modes[k].name))
            ->Check(modes[k].id == mode);
    }
}

// Reverses the numbering of AppendCaptureCardItems: id 3 sets connection mask 8, and id 66 the
// third mode. Ids 32 to 63 do nothing, and an id past the end of the mode list selects the unknown
// mode.
void XevMediaFilesItem::RunCaptureCardCommand(DeckLinkCamera& card, int id)
{
    if (id < 0) {
        return;
    }
    if (id < kFirstVideoModeCommand) {
        if (id < 32) {
            card.SetConnection(int64_t{1} << id);
        }
        return;
    }
    const std::vector<DeckLinkCamera::Mode>& modes = card.GetModes();
    const size_t k = static_cast<size_t>(id - kFirstVideoModeCommand);
    card.SetDisplayMode(k < modes.size() ? modes[k].id : DeckLinkAPI::kModeUnknown);
}

void XevMediaFilesItem::RunCameraCommand(Camera& camera, int id)
{
    if (camera.GetCameraType() == CameraHandler::kDeckLink) {
        // A card's settings leave its thumbnail as it is.
        try {
            if (auto* card = dynamic_cast<DeckLinkCamera*>(&camera)) {
                RunCaptureCardCommand(*card, id);
            }
        } catch (const std::exception& error) {
            ZEL_LOG_ERROR("Exception [%s]", error.what());
        } catch (...) {
            ZEL_LOG_ERROR("Unknown exception");
        }
        return;
    }
    try {
        if (id >= 1 && id <= XevApplication::kCameraQualityCommand) {
            camera.RunMenuCommand(id);
        } else if (id == kDeinterlaceCommand) {
            // Toggles the camera's own state; the check mark of the menu event is not passed this
            // far.
            camera.SetDeinterlace(!camera.GetDeinterlace());
        } else {
            return;
        }
        // Reached only after a command that was carried out, since the new setting can change the
        // picture.
        LoadThumbnail(true);
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Exception [%s]", error.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
}

// Decides by slot content: a camera gets its own menu, an empty file slot the import item, a
// filled one replace and remove. Null means no menu, as for slot 0 and locked folders.
std::unique_ptr<wxMenu> XevMediaFilesItem::BuildContextMenu() const
{
    if (Camera* camera = CameraOfSlot()) {
        return BuildCameraMenu(*camera);
    }
    if (slot_ == 0 || !IsFileFolder()) {
        return nullptr;
    }
    auto menu = std::make_unique<wxMenu>();
    if (visual_ == nullptr) {
        menu->Append(kImportCommand, wxGetTranslation("..."));
        return menu;
    }
    menu->Append(kReplaceCommand, wxGetTranslation("Replace visual..."));
    menu->Append(kRemoveCommand, wxGetTranslation("Remove visual..."));
    if (visual_->CanCacheThumbnail()) {
        menu->AppendCheckItem(kIgnoreAlphaCommand, wxGetTranslation("Ignore Alpha"))->Check(visual_->GetIgnoreAlpha());
    }
    return menu;
}

void XevMediaFilesItem::ImportInto(bool replace)
{
    XevMessageBoxService* prompts = XevMessageBoxService::Get();
    const std::wstring path = prompts != nullptr ? prompts->ChooseFile(L"Select a file", kFileFilter) : std::wstring();
    if (path.empty() || folder_ == nullptr) {
        return;
    }
    // One path goes in, so any result other than 1 means that the file was not imported.
    if (folder_->ImportFiles({path}, slot_, replace) != 1) {
        XevMessageBoxService::ShowMessage(L"Could not import file", L"Error", wxOK | wxICON_WARNING);
    }
}

// Interprets the id by the slot's state at the time of the call, in the same order as
// BuildContextMenu, because the numbers overlap: 1 is a camera command, import or replace. An
// empty slot imports whatever the id.
void XevMediaFilesItem::RunMenuCommand(int id, bool checked)
{
    if (Camera* camera = CameraOfSlot()) {
        RunCameraCommand(*camera, id);
        return;
    }
    if (!IsFileFolder() || slot_ == 0) {
        return;
    }
    if (visual_ == nullptr) {
        ImportInto(false);
        return;
    }
    switch (id) {
    case kReplaceCommand:
        // Asked before the file dialog opens, so the user does not choose a file for a slot that
        // may not be replaced.
        if (MediaLibrary::IsVisualInUse(folderIndex_, slot_)) {
            XevMessageBoxService::ShowMessage(kInUseMessage, VersionTitle(), wxOK | wxICON_WARNING);
        } else {
            ImportInto(true);
        }
        break;
    case kRemoveCommand: {
        if (MediaLibrary::IsVisualInUse(folderIndex_, slot_)) {
            XevMessageBoxService::ShowMessage(kInUseMessage, VersionTitle(), wxOK | wxICON_WARNING);
            break;
        }
        wchar_t text[2048];
        std::swprintf(text, std::size(text),
                      L"Warning: the file \"%ls\" will be permanently deleted from your hard drive. Continue ?",
                      visual_->GetPath().GetName().c_str());
        if (XevMessageBoxService::ShowMessage(text, VersionTitle(), wxYES_NO | wxICON_WARNING) == wxYES) {
            // The folder's file-changed notification reloads the cell.
            folder_->RemoveFile(slot_);
        }
        break;
    }
    case kIgnoreAlphaCommand:
        visual_->SetIgnoreAlpha(checked);
        // The visual has the new setting already; the service is then told to store it, if there
        // is one.
        if (MemoryManagedSourceService* sources = MemoryManagedSourceService::Get()) {
            sources->StoreIgnoreAlpha(visual_);
        }
        break;
    default:
        break;
    }
}

void XevMediaFilesItem::OnMenu(wxCommandEvent& event)
{
    RunMenuCommand(event.GetId(), event.IsChecked());
}

void XevMediaFilesItem::OnPaint(wxPaintEvent&)
{
    // The redraw is passed along because the buffer's background depends on enabledLook_: a change
    // of that flag makes the buffer stale.
    PaintLibraryCell(*this, enabledLook_, backBuffer_, [this] { RedrawBuffer(); });
}

void XevMediaFilesItem::OnLeftDown(wxMouseEvent&)
{
    if (auto* panel = dynamic_cast<XevMediaFilesPanel*>(GetParent())) {
        panel->Select(slot_);
    }
    // In screen coordinates, like the position OnDragTimer compares it with.
    pressPosition_ = wxGetMousePosition();
    dragArmed_ = false;
    // One shot, so each press is tested once, 200 ms later; a release before that cancels it.
    dragTimer_.StartOnce(200);
}

void XevMediaFilesItem::OnLeftUp(wxMouseEvent&)
{
    dragTimer_.Stop();
    dragArmed_ = false;
}

void XevMediaFilesItem::OnDragTimer(wxTimerEvent&)
{
    ScopedAutoReleasePool pool;
    const wxPoint now = wxGetMousePosition();
    const double dx = now.x - pressPosition_.x;
    const double dy = now.y - pressPosition_.y;
    // More than three pixels in a straight line: an offset of (2, 2) is about 2.8 and stays a
    // click, (3, 1) is about 3.2 and arms the drag.
    if (visual_ != nullptr && std::sqrt(dx * dx + dy * dy) > 3.0) {
        dragTimer_.Stop();
        // The toolkit starts a drag only while it handles a pointer event:
        // the next move of the pressed pointer starts it.
        dragArmed_ = true;
    }
}

// Refuses a visual in use, which spares OnDrop that check for the source. The payload carries this
// cell's address, and it lives on the stack because DoDragDrop returns only when the drag is over.
void XevMediaFilesItem::StartDrag()
{
    if (MediaLibrary::IsVisualInUse(folderIndex_, slot_)) {
        return;
    }
    XevDragObject payload(XevDragObject::kSlotKind, this, L"");
    wxDropSource source(payload, this);
    // The receiving cell or row does the work.
    source.DoDragDrop(wxDrag_DefaultMove);
}

// Handles files from outside and slots dragged from another cell. Its checks run from cheap to
// intrusive: state and source first, then the in-use test, and the overwrite question last. The
// work itself runs as a command of the dialog; without a dialog nothing is changed.
void XevMediaFilesItem::OnDrop(XevRecieverDataObject& data)
{
    if (!IsEnabled()) {
        return; // the dialog runs a long command
    }
    if (!IsFileFolder()) {
        XevMessageBoxService::ShowMessage(L"You can only drop files on file folders. Current folder is read-only.",
                                          L"Error", wxOK | wxICON_WARNING);
        return;
    }
    XevApplication* application = XevApplication::GetInstance();
    LibraryManagementDlg* dialog = application != nullptr ? application->GetLibraryManagementDialog() : nullptr;
    if (data.GetKind() == XevRecieverDataObject::kFilesKind) {
        std::vector<std::wstring> paths;
        for (const wxString& file : data.GetFiles()) {
            paths.push_back(file.ToStdWstring());
        }
        // IsFileFolder above guarantees the folder that is dereferenced here. Cancel drops the
        // import, and yes or no becomes the last argument of the command.
        const int answer = ChooseImportSlots(*folder_, slot_, static_cast<int32_t>(paths.size()));
        if (answer != wxID_CANCEL && dialog != nullptr) {
            dialog->RunCommand(std::make_unique<ImportFilesCommand>(std::move(paths), folderIndex_, slot_,
                                                                    answer == wxID_YES));
        }
        return;
    }
    if (data.GetKind() != XevDragObject::kSlotKind) {
        return;
    }
    XevMediaFilesItem* source = FindLiveCell(data.GetSource());
    // The source may have been reloaded or emptied since the drag began, so its current slot and
    // visual count.
    if (source == nullptr || source == this || source->slot_ == slot_ || source->visual_ == nullptr) {
        return;
    }
    if (visual_ != nullptr) {
        if (MediaLibrary::IsVisualInUse(folderIndex_, slot_)) {
            XevMessageBoxService::ShowMessage(
                L"One or more media to be erased is currently selected in a layer. Operation aborted.", L"Error",
                wxOK | wxICON_WARNING);
            return;
        }
        if (XevMessageBoxService::ShowMessage(L"The destination slot is in use. Overiding existing files will erase "
                                              L"the slot file from your hard drive. Continue ?",
                                              L"Overwrite slot file ?", wxYES_NO | wxICON_QUESTION) != wxYES) {
            return;
        }
    }
    if (dialog != nullptr) {
        // One folder index serves both slots: the move stays within this cell's folder.
        dialog->RunCommand(std::make_unique<MoveFileCommand>(folderIndex_, source->slot_, slot_));
    }
}

void XevMediaFilesItem::OnLeftDoubleClick(wxMouseEvent&)
{
    if (auto* panel = dynamic_cast<XevMediaFilesPanel*>(GetParent())) {
        panel->PickSlot(slot_);
    }
}

// Selects the slot first, so that the menu visibly belongs to it; slot 0 is selected but has no
// menu.
void XevMediaFilesItem::OnRightDown(wxMouseEvent&)
{
    if (auto* panel = dynamic_cast<XevMediaFilesPanel*>(GetParent())) {
        panel->Select(slot_);
    }
    if (slot_ == 0) {
        return;
    }
    // Keeps tool tips from covering the menu. The handlers below swallow exceptions, so the line
    // that turns them on again is reached in either case.
    wxToolTip::Enable(false);
    try {
        if (std::unique_ptr<wxMenu> menu = BuildContextMenu()) {
            // Returns when the menu closes, so the menu outlives its use; the chosen command
            // arrives through OnMenu.
            PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
        }
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Exception [%s]", error.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
    wxToolTip::Enable(true);
}

void XevMediaFilesItem::OnMotion(wxMouseEvent& event)
{
    if (dragArmed_) {
        // Cleared before anything else, so one press starts at most one drag. The button is tested
        // as well, because a release outside the cell does not reach OnLeftUp.
        dragArmed_ = false;
        if (event.LeftIsDown()) {
            StartDrag();
            return;
        }
    }
    if (!toolTipText_.empty()) {
        SetToolTip(wxString(toolTipText_));
    }
    event.Skip();
}
