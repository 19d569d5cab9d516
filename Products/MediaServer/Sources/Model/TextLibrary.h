#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "Model/XmlFileGuard.h"
#include "System/T_Singleton.h"

// The 256 texts that text layers and simple-mode cells show. An entry is a
// line of text or the name of a text or subtitle file in the "Lyrics" folder
// of the media library, stored there under the entry's number. Kept in
// "TextLibrary.xml" of the library root and in a copy in the preferences
// folder. Edited on the user-interface thread; the engine thread reads
// labels, so entries are guarded and handed out as copies.
class TextLibrary : public T_Singleton<TextLibrary> {
public:
    static constexpr int32_t kEntryCount = 256;
    static constexpr const wchar_t* kFileName = L"TextLibrary.xml";
    static constexpr const wchar_t* kPreferencesCopy = L"prefs:Zelkor Pravion_text_library.xml";

    ~TextLibrary() override = default;

    // Empties the table and reads the library root's file, or else the
    // preferences copy; with neither, three default texts. A file that
    // cannot be used is kept as ".bad".
    void Load();
    // The preferences copy, then the library root's file (when the root
    // exists); false when either was not written (logged).
    bool Save();
    bool SaveToFile(const std::wstring& path);

    // Empty outside 0..255.
    std::wstring GetText(int32_t entry) const;
    // Ignored outside 0..255.
    void SetText(int32_t entry, std::wstring text);

    // A bare file name (no folder, not "." or "..") with a name before its
    // ending ".txt" or ".srt" in any case. Null gives false.
    static bool IsTextFilePath(const wchar_t* text);
    bool IsTextFileEntry(int32_t entry) const;

    // The library root followed by "/Lyrics/".
    static std::wstring GetLyricsFolder();
    // The full path of an entry's lyrics file, always directly inside the
    // lyrics folder: the number as "%03d_" and the bare file name. Empty
    // outside 0..255.
    static std::wstring FormatFileEntryLabel(int32_t entry, const std::wstring& fileName);
    // What a text layer takes: the lyrics file's path for a text-file entry,
    // else the entry's text; empty outside 0..255.
    std::wstring GetEntryLabel(int32_t entry) const;

private:
    friend class T_Singleton<TextLibrary>;
    TextLibrary() = default;

    static bool InTable(int32_t entry) noexcept { return entry >= 0 && entry < kEntryCount; }
    // Takes the entries of one file; false when it is missing or unusable.
    bool ReadFile(const std::wstring& path);

    mutable std::mutex mutex_;
    std::array<std::wstring, kEntryCount> entries_;
    XmlFileGuard files_;
};
