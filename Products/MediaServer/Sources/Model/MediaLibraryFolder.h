#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class VisualSource;

// One numbered folder of the media library: 256 slots, each naming the visual
// source that plays it or empty. Slot 0 always stays empty (it stands for no
// visual). The sources belong to whoever opened them (the source service, the
// camera handler, the generator library), never to the folder.
//
// Kinds: 0 file, 1 reserved, 3 camera, 4 generator or input. Reading folders
// from disk, the file operations and the notifications of the folders join
// this class later.
class MediaLibraryFolder {
public:
    static constexpr int32_t kSlotCount = 256;

    MediaLibraryFolder(std::wstring_view name, int32_t kind, bool locked);
    virtual ~MediaLibraryFolder();

    MediaLibraryFolder(const MediaLibraryFolder&) = delete;
    MediaLibraryFolder& operator=(const MediaLibraryFolder&) = delete;

    // Fills the empty slots from the folder's content.
    virtual bool Load() = 0;
    // Hands every slot's source back to its owner and empties the slots.
    virtual bool ReleaseSources() = 0;

    const wchar_t* GetName() const noexcept { return name_.c_str(); }
    int32_t GetKind() const noexcept { return kind_; }
    bool IsLocked() const noexcept { return locked_; }

    // Null for an empty slot and for slots outside 0..255.
    VisualSource* GetFile(int32_t slot) const noexcept;

protected:
    // For the folder kinds' Load and ReleaseSources; slot 0 and slots outside
    // 1..255 are refused.
    bool SetSlot(int32_t slot, VisualSource* source) noexcept;

private:
    std::array<VisualSource*, kSlotCount> slots_{};
    std::wstring name_;
    int32_t kind_;
    bool locked_;
};
