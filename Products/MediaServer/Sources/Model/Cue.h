#pragma once

#include <cstdint>
#include <string>

class SimpleModeCell;
class VisualSource;

// What starts a cue relative to its reference cue.
enum class CueSyncMode : int32_t {
    kHalt = 0,      // waits for a go once the reference has ended
    kFollow = 1,    // the reference's duration plus the time offset after it started
    kDelay = 2,     // the time offset after the reference started
    kTimecode = 3,  // the reference has ended and the timecode reached the cue's time code
    kCrossfade = 4, // its fade-in (at most the reference's duration) before the reference ends
};

// One cue of a cue list: which simple-mode cell it switches on, when, for how
// long and how bright. Times are milliseconds. A plain value.
class Cue {
public:
    static constexpr int32_t kDefaultReference = -1;
    static constexpr int32_t kOriginReference = -2;
    static constexpr int64_t kFallbackDuration = 5000;

    Cue() = default;
    // Indexes outside 0..127 and 0..63 (anything below -1 too) make both -1;
    // with a cell the duration is the default duration of its visual.
    Cue(std::wstring name, int32_t id, int32_t visualPresetIndex, int32_t patchIndex, CueSyncMode syncMode,
        bool freeRunning);

    const std::wstring& GetName() const noexcept { return name_; }
    void SetName(std::wstring name) { name_ = std::move(name); }
    int32_t GetId() const noexcept { return id_; }
    void SetId(int32_t id) noexcept { id_ = id; }
    int32_t GetReferenceCueId() const noexcept { return referenceCueId_; }
    void SetReferenceCueId(int32_t id) noexcept { referenceCueId_ = id; }
    int32_t GetVisualPresetIndex() const noexcept { return visualPresetIndex_; }
    // -1..127; other values are ignored.
    void SetVisualPresetIndex(int32_t index) noexcept;
    int32_t GetPatchIndex() const noexcept { return patchIndex_; }
    // -1..63; other values are ignored.
    void SetPatchIndex(int32_t index) noexcept;
    int64_t GetDuration() const noexcept { return duration_; }
    void SetDuration(int64_t milliseconds) noexcept { duration_ = milliseconds; }
    int32_t GetIntensity() const noexcept { return intensity_; }
    // 0..100; other values are ignored.
    void SetIntensity(int32_t percent) noexcept;
    bool IsFreeRunning() const noexcept { return freeRunning_; }
    void SetFreeRunning(bool freeRunning) noexcept { freeRunning_ = freeRunning; }
    bool GetHold() const noexcept { return hold_; }
    void SetHold(bool hold) noexcept { hold_ = hold; }
    CueSyncMode GetSyncMode() const noexcept { return syncMode_; }
    void SetSyncMode(CueSyncMode mode) noexcept { syncMode_ = mode; }
    int64_t GetTimeOffset() const noexcept { return timeOffset_; }
    // Negative values are ignored.
    void SetTimeOffset(int64_t milliseconds) noexcept;
    int64_t GetTimeCode() const noexcept { return timeCode_; }
    void SetTimeCode(int64_t milliseconds) noexcept;
    bool GetFadeIn() const noexcept { return fadeIn_; }
    void SetFadeIn(bool fade) noexcept { fadeIn_ = fade; }
    bool GetFadeOut() const noexcept { return fadeOut_; }
    void SetFadeOut(bool fade) noexcept { fadeOut_ = fade; }
    int64_t GetFadeInDuration() const noexcept { return fadeInDuration_; }
    void SetFadeInDuration(int64_t milliseconds) noexcept { fadeInDuration_ = milliseconds; }
    int64_t GetFadeOutDuration() const noexcept { return fadeOutDuration_; }
    void SetFadeOutDuration(int64_t milliseconds) noexcept { fadeOutDuration_ = milliseconds; }

    // patch << 16 | cell & 0xFFFF: the key of the cell's thumbnail.
    int32_t GetCellKey() const noexcept;
    // The cell of the simple-mode show, or null.
    SimpleModeCell* GetCell() const;
    // What the cell shows, or null.
    VisualSource* GetVisual() const;
    int64_t GetDefaultDuration() const;

    bool operator==(const Cue& other) const = default;

private:
    std::wstring name_;
    int32_t id_ = 0;
    int32_t referenceCueId_ = kDefaultReference;
    int32_t visualPresetIndex_ = -1;
    int32_t patchIndex_ = -1;
    int64_t duration_ = 0;
    int32_t intensity_ = 100;
    bool freeRunning_ = false;
    bool hold_ = false;
    CueSyncMode syncMode_ = CueSyncMode::kFollow;
    int64_t timeOffset_ = 0;
    int64_t timeCode_ = 0;
    bool fadeIn_ = false;
    bool fadeOut_ = false;
    int64_t fadeInDuration_ = 1000;
    int64_t fadeOutDuration_ = 1000;
};
