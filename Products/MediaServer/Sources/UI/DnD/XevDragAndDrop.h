#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/dataobj.h>
#include <wx/dnd.h>

class MediaLibraryFolder;
class XevRecieverDataObject;

// A window of the library browser that takes drops.
class XevDropWindow {
public:
    virtual ~XevDropWindow() = default;
    virtual void OnDrop(XevRecieverDataObject& data) = 0;
};

// The browser's own drag payload, format "XevData": kind (4 bytes), the
// dragging cell's address (8 bytes, meaningful only inside this program) and
// a zero-terminated text of 4-byte characters.
class XevDragObject final : public wxDataObjectSimple {
public:
    static constexpr int32_t kSlotKind = 1;
    static const wxDataFormat& Format();

    XevDragObject(int32_t kind = 0, const void* source = nullptr, std::wstring text = {});

    size_t GetDataSize() const override;
    bool GetDataHere(void* buffer) const override;
    bool SetData(size_t length, const void* buffer) override;

    int32_t GetKind() const noexcept { return kind_; }
    const void* GetSource() const noexcept { return source_; }
    const std::wstring& GetText() const noexcept { return text_; }

private:
    int32_t kind_;
    const void* source_;
    std::wstring text_;
};

// What a browser drop target receives: a file list (kind 0) or the
// browser's payload.
class XevRecieverDataObject final : public wxDataObject {
public:
    static constexpr int32_t kFilesKind = 0;

    XevRecieverDataObject() = default;

    wxDataFormat GetPreferredFormat(Direction direction = Get) const override;
    size_t GetFormatCount(Direction direction = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction direction = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override;
    bool SetData(const wxDataFormat& format, size_t length, const void* buffer) override;

    int32_t GetKind() const noexcept { return kind_; }
    const void* GetSource() const noexcept { return source_; }
    const wxArrayString& GetFiles() const { return files_->GetFilenames(); }
    // The dropped files, as a test or the toolkit hands them over.
    void SetFiles(const wxArrayString& files);

private:
    int32_t kind_ = kFilesKind;
    const void* source_ = nullptr;
    std::unique_ptr<wxFileDataObject> files_ = std::make_unique<wxFileDataObject>();
    std::wstring text_;
};

// The drop target of a browser window: fills its receiving object and hands
// it to the window.
class XevCompositeDropTarget final : public wxDropTarget {
public:
    explicit XevCompositeDropTarget(XevDropWindow* window);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult proposed) override;

private:
    XevRecieverDataObject* data_; // owned by the toolkit's drop target
    XevDropWindow* window_;
};

// Which slots a drop of count files may fill from first (-1: anywhere):
// wxID_YES replaces first.., wxID_NO takes only empty slots, wxID_CANCEL does
// nothing. Asks and tells the user itself.
int ChooseImportSlots(const MediaLibraryFolder& folder, int32_t first, int32_t count);
