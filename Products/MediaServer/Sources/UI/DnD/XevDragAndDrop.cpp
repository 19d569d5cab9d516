/*
 * Moves drags into the library browser and decides where dropped files may go. XevDragObject
 * writes the browser's own payload as bytes, and XevRecieverDataObject takes either those bytes or
 * a file list, recording in its kind which one came. XevCompositeDropTarget has the toolkit fill
 * that receiver, then passes it to the window. ChooseImportSlots is separate: it looks at a
 * folder's slots, asks the user where needed and answers with a button id.
 */
#include "UI/DnD/XevDragAndDrop.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "Log/ZelLog.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "UI/XevMessageBoxService.h"

namespace {

// Kind at offset 0 and address at offset 4 make 12 bytes; the text starts right after them.
constexpr size_t kHeaderSize = 12;
constexpr size_t kCharSize = 4;

void Refuse(const wchar_t* text)
{
    XevMessageBoxService::ShowMessage(text, L"Error", wxOK | wxICON_WARNING);
}

// Clears the outputs first, so a short buffer leaves defaults and not values of an earlier drop:
// 10 bytes yield a kind but no address or text. The text ends at a zero character or where fewer
// than 4 bytes remain.
void ReadPayload(const unsigned char* bytes, size_t length, int32_t& kind, const void*& source, std::wstring& text)
{
    kind = 0;
    source = nullptr;
    text.clear();
    if (length >= 4) {
        std::memcpy(&kind, bytes, 4);
    }
    if (length >= kHeaderSize) {
        // The address sits at offset 4, not aligned for a pointer, so it is copied bytewise. The
        // fixed 8 bytes require 64-bit pointers.
        std::memcpy(&source, bytes + 4, 8);
    }
    for (size_t at = kHeaderSize; at + kCharSize <= length; at += kCharSize) {
        uint32_t c = 0;
        std::memcpy(&c, bytes + at, kCharSize);
        if (c == 0) {
            break;
        }
        text.push_back(static_cast<wchar_t>(c));
    }
}

} // namespace

const wxDataFormat& XevDragObject::Format()
{
    static const wxDataFormat format("XevData");
    return format;
}

XevDragObject::XevDragObject(int32_t kind, const void* source, std::wstring text)
    : wxDataObjectSimple(Format())
    , kind_(kind)
    , source_(source)
    , text_(std::move(text))
{
}

size_t XevDragObject::GetDataSize() const
{
    // Must match what GetDataHere writes, terminator included: "ab" takes 12 + 4 * 3 = 24 bytes.
    return kHeaderSize + kCharSize * (text_.size() + 1);
}

bool XevDragObject::GetDataHere(void* buffer) const
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::memcpy(bytes, &kind_, 4);
    std::memcpy(bytes + 4, &source_, 8);
    size_t at = kHeaderSize;
    for (const wchar_t c : text_) {
        const uint32_t wide = static_cast<uint32_t>(c);
        std::memcpy(bytes + at, &wide, kCharSize);
        at += kCharSize;
    }
    const uint32_t zero = 0;
    std::memcpy(bytes + at, &zero, kCharSize);
    return true;
}

bool XevDragObject::SetData(size_t length, const void* buffer)
{
    ReadPayload(static_cast<const unsigned char*>(buffer), length, kind_, source_, text_);
    return true;
}

wxDataFormat XevRecieverDataObject::GetPreferredFormat(Direction) const
{
    return wxDataFormat(wxDF_FILENAME);
}

size_t XevRecieverDataObject::GetFormatCount(Direction) const
{
    return 2;
}

// The number of entries written must equal GetFormatCount, from which the caller sizes the array.
void XevRecieverDataObject::GetAllFormats(wxDataFormat* formats, Direction) const
{
    formats[0] = wxDataFormat(wxDF_FILENAME);
    formats[1] = XevDragObject::Format();
}

size_t XevRecieverDataObject::GetDataSize(const wxDataFormat&) const
{
    return 0;
}

bool XevRecieverDataObject::GetDataHere(const wxDataFormat&, void*) const
{
    return true;
}

// A file list leaves the address and text untouched, so a reader must look at the kind before
// using either.
bool XevRecieverDataObject::SetData(const wxDataFormat& format, size_t length, const void* buffer)
{
    if (format == wxDataFormat(wxDF_FILENAME)) {
        files_->SetData(length, buffer);
        kind_ = kFilesKind;
        return true;
    }
    ReadPayload(static_cast<const unsigned char*>(buffer), length, kind_, source_, text_);
    return true;
}

void XevRecieverDataObject::SetFiles(const wxArrayString& files)
{
    // AddFile appends, so a fresh object is needed to replace the former list.
    files_ = std::make_unique<wxFileDataObject>();
    for (const wxString& file : files) {
        files_->AddFile(file);
    }
    kind_ = kFilesKind;
}

XevCompositeDropTarget::XevCompositeDropTarget(XevDropWindow* window)
    : wxDropTarget(new XevRecieverDataObject()) // the drop target owns its data object
    , data_(static_cast<XevRecieverDataObject*>(GetDataObject()))
    , window_(window)
{
}

wxDragResult XevCompositeDropTarget::OnData(wxCoord, wxCoord, wxDragResult proposed)
{
    try {
        // GetData makes the toolkit copy the dropped data into the receiver; before it succeeds,
        // data_ holds nothing of this drop. Exceptions from the window end here and do not pass
        // into the toolkit's event code.
        if (GetData() && window_ != nullptr) {
            window_->OnDrop(*data_);
        }
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Exception [%s]", error.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
    return proposed;
}

int ChooseImportSlots(const MediaLibraryFolder& folder, int32_t first, int32_t count)
{
    // Counts the empty slots from the given one up to 255; lower slots do not count, and 0 is
    // treated as 1.
    const auto emptyFrom = [&](int32_t from) {
        int32_t free = 0;
        for (int32_t slot = std::max(from, 1); slot <= 255; ++slot) {
            free += folder.GetFile(slot) == nullptr ? 1 : 0;
        }
        return from >= 256 ? 0 : free;
    };
    // Set once the room is known to be too small, which leads straight to the refusal at the end.
    bool roomChecked = false;
    if (first < 0) {
        if (emptyFrom(1) >= count) {
            return wxID_NO;
        }
        roomChecked = true;
    } else {
        bool used = false;
        for (int32_t i = 0; i < count && first + i <= 254; ++i) {
            used = used || folder.GetFile(first + i) != nullptr;
        }
        if (used) {
            const int answer = XevMessageBoxService::ShowMessage(
                L"One or more slots are already in use. Press Yes to overide existing files or No to use exclusively "
                L"empty slot. Beware that overiding existing files will erase the slot files from your hard drive",
                L"Overwrite slot files ?", wxYES_NO | wxCANCEL | wxICON_QUESTION);
            if (answer == wxCANCEL) {
                return wxID_CANCEL;
            }
            if (answer == wxYES) {
                // The whole range is tested before Yes is returned, so one slot in use by a layer
                // stops the operation before any replacing.
                for (int32_t slot = first; slot <= std::min(first + count - 1, 255); ++slot) {
                    if (MediaLibrary::IsVisualInUse(folder.GetIndex(), slot)) {
                        Refuse(L"One or more media to be erased is currently selected in a layer. Operation aborted.");
                        return wxID_CANCEL;
                    }
                }
                // The last slot filled is first + count - 1: from 250, six files end at 255 and
                // fit, while seven do not.
                if (first + count <= 256) {
                    return wxID_YES;
                }
                roomChecked = true;
            }
        }
        // Reached with no slot found in use, or after No. With only 251 taken, three files from
        // 250 find five empty slots, so wxID_NO is returned.
        if (!roomChecked && emptyFrom(first) >= count) {
            return wxID_NO;
        }
    }
    Refuse(L"There are not enough free slots for this operation");
    return wxID_CANCEL;
}
