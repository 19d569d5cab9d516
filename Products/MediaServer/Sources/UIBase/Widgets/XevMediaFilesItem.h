#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "System/Observer.h"
#include "UI/DnD/XevDragAndDrop.h"

class Camera;
class DeckLinkCamera;
class MediaLibraryFolder;
class VisualSource;
class wxMenu;

// One cell of the library browser: the thumbnail, number and name of one slot
// of the selected folder, drawn from a back buffer. It follows its folder's
// file-changed notifications, selects its slot on a click, picks it on a
// double click and offers the import, replace and remove commands of file
// folders and the commands of cameras. User-interface thread only.
class XevMediaFilesItem : public wxPanel, public Observer, public XevDropWindow {
public:
    static constexpr int kImportCommand = 1;
    static constexpr int kReplaceCommand = 1;
    static constexpr int kRemoveCommand = 2;
    static constexpr int kIgnoreAlphaCommand = 3;
    static constexpr int kDeinterlaceCommand = 7;
    // A capture card's video modes: this id for its first mode, then one each.
    static constexpr int kFirstVideoModeCommand = 64;

    static constexpr int kDragTimerId = 2;

    XevMediaFilesItem();
    ~XevMediaFilesItem() override;


    bool Create(wxWindow* parent, wxWindowID id, int width, int height, int32_t folderIndex, int32_t slot);
    void SetSlot(int32_t folderIndex, int32_t slot);
    void SetSelected(bool selected);
    bool IsSelected() const noexcept { return selected_; }
    // While the library's folders are rebuilt: no folder, the no-visual picture.
    void Detach();
    void Reattach();
    // The repaint asked for by a folder notification, at the dialog's poll.
    void FlushUpdate();
    bool HasPendingUpdate() const noexcept { return pendingUpdate_; }

    int32_t GetFolderIndex() const noexcept { return folderIndex_; }
    int32_t GetSlot() const noexcept { return slot_; }
    MediaLibraryFolder* GetFolder() const noexcept { return folder_; }
    VisualSource* GetVisual() const noexcept { return visual_; }
    const std::wstring& GetToolTipText() const noexcept { return toolTipText_; }
    const wxBitmap& GetBackBuffer() const noexcept { return backBuffer_; }
    // The text drawn under the thumbnail, as the last load found the slot.
    const std::wstring& GetSlotLabel() const noexcept { return label_; }
    // The label as the cell last drew it, shortened with an ellipsis where
    // the cell is too narrow for it, and where it lies in the cell.
    struct DrawnLabel {
        std::wstring text;
        wxRect place;
    };
    const DrawnLabel& GetDrawnLabel() const noexcept { return drawnLabel_; }
    // The context menu of the slot; null where the slot offers none.
    std::unique_ptr<wxMenu> BuildContextMenu() const;
    // What a context-menu command does.
    void RunMenuCommand(int id, bool checked);

    // The drop rules of a slot cell.
    void OnDrop(XevRecieverDataObject& data) override;
    // Whether the address is one of the browser's live cells; a drag payload
    // naming anything else is ignored.
    static XevMediaFilesItem* FindLiveCell(const void* address);

    // "%03d: name" (slot prefix dropped), "%3d: EMPTY Slot", "000: No Visual".
    static std::wstring FormatLabel(int32_t slot, const VisualSource* visual);

protected:
    void Update(Observable* source, ObservableData* data) override;

private:
    void ReleaseThumbnail();
    void LoadThumbnail(bool mark);
    void RedrawBuffer();
    bool IsFileFolder() const;
    // The camera in this slot of a camera folder; null otherwise.
    Camera* CameraOfSlot() const;
    std::unique_ptr<wxMenu> BuildCameraMenu(Camera& camera) const;
    void RunCameraCommand(Camera& camera, int id);
    static void AppendCaptureCardItems(wxMenu& menu, DeckLinkCamera& card);
    static void RunCaptureCardCommand(DeckLinkCamera& card, int id);
    void ImportInto(bool replace);

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnDragTimer(wxTimerEvent& event);
    void StartDrag();
    void OnMenu(wxCommandEvent& event);

    bool selected_ = false;
    wxBitmap* thumbnail_ = nullptr;
    int thumbnailWidth_ = 0;
    int thumbnailHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    wxBitmap backBuffer_;
    int32_t folderIndex_ = 0;
    int32_t slot_ = 0;
    VisualSource* visual_ = nullptr;
    MediaLibraryFolder* folder_ = nullptr;
    bool enabledLook_ = true;
    std::wstring toolTipText_;
    // Drawn from this copy: while a long command runs, the folder may already
    // have let go of the visual that the cell last saw.
    std::wstring label_;
    DrawnLabel drawnLabel_;
    bool pendingUpdate_ = false;
    wxTimer dragTimer_;
    wxPoint pressPosition_{0, 0};
    // The press moved far enough by the timer's time: the next move drags.
    bool dragArmed_ = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(XevMediaFilesItem);
    wxDECLARE_EVENT_TABLE();
};
