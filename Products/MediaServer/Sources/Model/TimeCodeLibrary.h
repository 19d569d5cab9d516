#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "Model/XmlFileGuard.h"
#include "System/T_Singleton.h"

// The stored timecode positions and the offset that layers chasing an
// incoming timecode use, kept in "TimeCodeLibrary.xml" of the media library
// root: read at start-up, written back at shutdown. The engine thread reads
// entries while the user-interface thread edits them; each is one atomic
// value, so a reader sees the old or the new one.
class TimeCodeLibrary : public T_Singleton<TimeCodeLibrary> {
public:
    static constexpr const wchar_t* kFileName = L"TimeCodeLibrary.xml";
    static constexpr int32_t kEntryCount = 128;

    ~TimeCodeLibrary() override = default;

    // Zeroes the table, then reads the file of the current library root. A
    // file that cannot be used is kept as ".bad".
    void Load();
    // Writes the offset and all entries into the current library root; false
    // when nothing was written (logged, except before any Load: a file that
    // was never read is not replaced).
    bool Save();

    // Seconds; 0 outside 0..127.
    float GetTime(int32_t entry) const noexcept;
    // Ignored outside 0..127.
    void SetTime(int32_t entry, float seconds) noexcept;

    // Frames added to every chased position.
    int32_t GetOffset() const noexcept { return offset_.load(std::memory_order_relaxed); }
    void SetOffset(int32_t frames) noexcept { offset_.store(frames, std::memory_order_relaxed); }

private:
    friend class T_Singleton<TimeCodeLibrary>;
    TimeCodeLibrary() = default;

    void Clear() noexcept;

    std::array<std::atomic<float>, kEntryCount> times_{};
    std::atomic<int32_t> offset_{0};
    XmlFileGuard file_;
    bool loaded_ = false;
};
