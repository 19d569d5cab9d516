#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "System/T_Singleton.h"

// Machine-level settings outside the preferences dialog (capture-card modes,
// LED plug-in parameters, switches edited by hand), kept as text in
// "prefs:" + title + "_settings.xml": a root "Settings" with children
// <ENTRY KEY="..." DATA="..."/>. Every call reads the file, every write
// rewrites it, so hand edits are seen at the next read.
class SetupData : public T_Singleton<SetupData> {
public:
    ~SetupData() override;

    static SetupData* GetInstance() { return Instance(); }

    // The application's title without version ("Zelkor Pravion Ultor"); the
    // file is named after it. Until one is set every operation fails. A title
    // that is empty or contains '/' is refused.
    bool SetApplicationTitle(std::wstring_view title);
    // Title + "_settings.xml"; empty until a title is set.
    std::wstring GetFileName() const;

    // False (out emptied) when the file, the root or the key is missing.
    bool GetString(std::wstring_view key, std::wstring& out);
    // A file that does not load is kept beside the new one with the suffix
    // ".bad". False when the file cannot be written.
    bool SetString(std::wstring_view key, std::wstring_view value);

    // Decimal text; out unchanged unless the text begins (after blanks) with
    // a number that fits an int.
    bool GetInt(std::wstring_view key, int& out);
    bool SetInt(std::wstring_view key, int value);

    // Whether the key exists; then value is whether the text is exactly "true".
    bool GetBool(std::wstring_view key, bool& value);

    // Bytes stored as two upper-case hexadecimal digits each.
    // Without a buffer, count receives the stored byte count (half the text
    // length). With one, count gives the buffer's size on entry: a longer value,
    // or one with a character that is no hexadecimal digit, is refused (false,
    // buffer untouched; count then holds the stored byte count); otherwise the
    // bytes are copied and count is their number.
    bool GetBinary(std::wstring_view key, void* buffer, unsigned& count);
    bool SetBinary(std::wstring_view key, const void* bytes, unsigned count);

private:
    friend class T_Singleton<SetupData>;
    SetupData();

    // The resolved path of the file; empty until a title is set.
    std::wstring FilePath() const;

    std::wstring fileName_;
    // The UI and engine threads both call in: one read or rewrite at a time.
    mutable std::mutex mutex_;
};
