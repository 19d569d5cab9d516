#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "System/ObservableBase.h"
#include "System/Observer.h"
#include "UI/DnD/XevDragAndDrop.h"

class MediaLibraryFolder;
class wxMenu;

// One row of the folder list: the folder's icon and full name. File folders
// offer a rename.
class XevMediaFoldersItem : public wxPanel, public Observer, public XevDropWindow {
public:
    static constexpr int kRenameCommand = 1;

    XevMediaFoldersItem() = default;
    ~XevMediaFoldersItem() override;


    bool Create(wxWindow* parent, wxWindowID id, int width, int height, int32_t folderIndex);
    void LoadLabel();
    void SetSelected(bool selected);
    bool IsSelected() const noexcept { return selected_; }
    void Detach();
    void Reattach();
    void FlushUpdate();

    // The context menu; null for folders that are not of the file kind.
    std::unique_ptr<wxMenu> BuildContextMenu() const;
    // Asks for the new name and renames the folder with the engine and the
    // show-control server stopped.
    void Rename();

    // The drop rules of a folder row.
    void OnDrop(XevRecieverDataObject& data) override;

    int32_t GetFolderIndex() const noexcept { return folderIndex_; }
    MediaLibraryFolder* GetFolder() const noexcept { return folder_; }
    const std::wstring& GetFolderName() const noexcept { return name_; }
    const wxBitmap& GetBackBuffer() const noexcept { return backBuffer_; }

    // The name shown in the rename question: "012_Clips" gives "Clips".
    static std::wstring DisplayName(const std::wstring& fullName);
    // The full name that an entry gives: a kept number prefix is dropped,
    // then "%03d_" of the folder is put in front.
    static std::wstring NewFullName(int32_t folderIndex, const std::wstring& fullName, const std::wstring& entered);

protected:
    void Update(Observable* source, ObservableData* data) override;

private:
    void RedrawBuffer();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRename(wxCommandEvent& event);

    bool selected_ = false;
    wxBitmap* icon_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    wxBitmap backBuffer_;
    int32_t folderIndex_ = 0;
    std::wstring name_;
    MediaLibraryFolder* folder_ = nullptr;
    bool enabledLook_ = true;
    bool pendingUpdate_ = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(XevMediaFoldersItem);
    wxDECLARE_EVENT_TABLE();
};

// The folder list of the library browser: the 256 library folders as rows of
// 250 x 40 pixels; it holds the selected folder and tells its observers (the
// slot grid) when it changes.
class XevMediaFoldersPanel : public wxPanel, public ObservableBase<ObserverSmallVector<16>> {
public:
    static constexpr int kRowWidth = 250;
    static constexpr int kRowHeight = 40;
    static constexpr int kFolderCount = 256;

    XevMediaFoldersPanel() = default;
    ~XevMediaFoldersPanel() override = default;


    // False when the library lacks a folder (the list ends there).
    bool Init();
    void Select(int32_t folder, bool force);
    int32_t GetSelected() const noexcept { return selected_; }
    void DetachAll();
    void ReattachAll();
    void FlushUpdates();
    XevMediaFoldersItem* GetItem(int32_t folder) const noexcept;

private:
    void OnKey(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    int32_t selected_ = 0;
    std::array<XevMediaFoldersItem*, kFolderCount> items_{};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(XevMediaFoldersPanel);
    wxDECLARE_EVENT_TABLE();
};
