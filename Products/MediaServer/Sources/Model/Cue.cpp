/*
 * Holds the settings of one cue and resolves its patch and cell indexes into live show objects.
 * The indexes are plain numbers with -1 for none, and GetCell looks them up in the show on each
 * call. GetVisual builds on GetCell and continues into the media library, so either returns null
 * when a link of that chain is absent.
 */
#include "Model/Cue.h"

#include <memory>

#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/SimpleModeShow.h"
#include "Pointers/ZelSingleton.h"

Cue::Cue(std::wstring name, int32_t id, int32_t visualPresetIndex, int32_t patchIndex, CueSyncMode syncMode,
         bool freeRunning)
    : name_(std::move(name))
    , id_(id)
    , visualPresetIndex_(visualPresetIndex)
    , patchIndex_(patchIndex)
    , freeRunning_(freeRunning)
    , syncMode_(syncMode)
{
    // Adding 1 before the unsigned cast checks both ends at once: -1 becomes 0 and passes, 127
    // becomes 128 and passes, while -2 becomes 4294967295 and fails.
    if (static_cast<uint32_t>(visualPresetIndex + 1) > 128 || static_cast<uint32_t>(patchIndex + 1) > 64) {
        visualPresetIndex_ = -1;
        patchIndex_ = -1;
    } else if (visualPresetIndex != -1 && patchIndex != -1) {
        // With either index at -1 there is no cell, and the duration stays 0.
        duration_ = GetDefaultDuration();
    }
}

void Cue::SetVisualPresetIndex(int32_t index) noexcept
{
    if (index >= -1 && index <= 127) {
        // The duration is left as it was; a new cell does not bring its default with it.
        visualPresetIndex_ = index;
    }
}

void Cue::SetPatchIndex(int32_t index) noexcept
{
    if (index >= -1 && index <= 63) {
        patchIndex_ = index;
    }
}

void Cue::SetIntensity(int32_t percent) noexcept
{
    // Out-of-range values are dropped, not clamped: 101 keeps the previous intensity.
    if (percent >= 0 && percent <= 100) {
        intensity_ = percent;
    }
}

void Cue::SetTimeOffset(int64_t milliseconds) noexcept
{
    if (milliseconds >= 0) {
        timeOffset_ = milliseconds;
    }
}

void Cue::SetTimeCode(int64_t milliseconds) noexcept
{
    if (milliseconds >= 0) {
        timeCode_ = milliseconds;
    }
}

int32_t Cue::GetCellKey() const noexcept
{
    // Patch 2 with cell 5 gives 131077. The mask keeps a cell of -1 from setting the patch bits;
    // with both at -1 the key is -1.
    return static_cast<int32_t>(static_cast<uint32_t>(patchIndex_) << 16 |
                                (static_cast<uint32_t>(visualPresetIndex_) & 0xFFFFu));
}

SimpleModeCell* Cue::GetCell() const
{
    if (patchIndex_ < 0 || visualPresetIndex_ < 0) {
        return nullptr;
    }
    SimpleModeShow* show = SimpleModeShow::Existing();
    SimpleModePatch* patch = show != nullptr ? show->GetPatch(patchIndex_) : nullptr;
    // The setters check the cell against a fixed range, not against this patch, so the actual cell
    // count is tested here.
    if (patch == nullptr || visualPresetIndex_ >= static_cast<int32_t>(patch->GetCells().size())) {
        return nullptr;
    }
    return &patch->GetCells()[static_cast<std::size_t>(visualPresetIndex_)];
}

VisualSource* Cue::GetVisual() const
{
    const SimpleModeCell* cell = GetCell();
    // File 0 means that the cell shows nothing.
    if (cell == nullptr || cell->GetVisualFile() == 0) {
        return nullptr;
    }
    // The local shared_ptr holds the library during the lookup; the returned raw pointer does not
    // extend its life.
    const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
    const MediaLibraryFolder* folder = library ? library->GetFolder(cell->GetVisualLibrary()) : nullptr;
    return folder != nullptr ? folder->GetFile(cell->GetVisualFile()) : nullptr;
}

int64_t Cue::GetDefaultDuration() const
{
    // Visual sources do not report their kind or length yet: every visual
    // takes the duration of a still image.
    return kFallbackDuration;
}
