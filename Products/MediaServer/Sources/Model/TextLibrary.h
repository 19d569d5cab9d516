#pragma once

#include <string>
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

private:
    friend class T_Singleton<TimeCodeLibrary>;
    TimeCodeLibrary() = default;

    bool loaded_ = false;
};
