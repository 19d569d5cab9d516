#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "System/T_Singleton.h"

// The texts that text generators and cells show, kept in the text library
// file. Reading and writing the file join this class with the text library.
class TextLibrary : public T_Singleton<TextLibrary> {
public:
    ~TextLibrary() override = default;

    // Reads the library file; a missing file leaves the library empty.
    void Load() { loaded_ = true; }
    bool IsLoaded() const noexcept { return loaded_; }
    const std::vector<std::wstring>& GetTexts() const noexcept { return texts_; }
    // The label of an entry; empty for an entry the library does not hold.
    std::wstring_view GetEntryLabel(int32_t index) const noexcept
    {
        return index >= 0 && static_cast<size_t>(index) < texts_.size() ? std::wstring_view(texts_[static_cast<size_t>(index)])
                                                                        : std::wstring_view();
    }

private:
    friend class T_Singleton<TextLibrary>;
    TextLibrary() = default;

    std::vector<std::wstring> texts_;
    bool loaded_ = false;
};

// The named timecode points of the shows, kept in "TimeCodeLibrary.xml":
// read at start-up, written back at shutdown. The file's contents join this
// class with the timecode input; until then nothing is read, and nothing is
// written over a file that was not read.
class TimeCodeLibrary : public T_Singleton<TimeCodeLibrary> {
public:
    static constexpr const wchar_t* kFileName = L"TimeCodeLibrary.xml";

    ~TimeCodeLibrary() override = default;

    void Load() { loaded_ = true; }
    // Writes only what was read.
    bool Save() const { return loaded_; }
    bool IsLoaded() const noexcept { return loaded_; }

    static constexpr int32_t kEntryCount = 128;
    // An entry's time written as seconds.frames; 0 outside the entries.
    double GetTime(int32_t index) const noexcept
    {
        return index >= 0 && index < kEntryCount ? times_[static_cast<size_t>(index)] : 0.0;
    }
    void SetTime(int32_t index, double time) noexcept
    {
        if (index >= 0 && index < kEntryCount) {
            times_[static_cast<size_t>(index)] = time;
        }
    }
    // Frames added to every chased position.
    int32_t GetOffset() const noexcept { return offset_; }
    void SetOffset(int32_t frames) noexcept { offset_ = frames; }

private:
    friend class T_Singleton<TimeCodeLibrary>;
    TimeCodeLibrary() = default;

    bool loaded_ = false;
    std::array<double, kEntryCount> times_{};
    int32_t offset_ = 0;
};
