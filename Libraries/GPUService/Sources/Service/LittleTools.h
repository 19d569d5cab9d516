#pragma once

#include <string>
#include <vector>

#include "System/T_Singleton.h"

class Path;

// The text helpers used when shader and generator files are read.
class LittleTools : public T_Singleton<LittleTools> {
public:
    ~LittleTools() override = default;

    // The whole resource (archive entry or file) as text; empty when missing.
    std::wstring ReadResourceText(const Path& path);
    // An empty needle is always contained.
    static bool Contains(const std::wstring& needle, const std::wstring& haystack);
    // Every separator ends a piece (empty pieces too); the text after the
    // last separator is a piece only when it is not empty.
    static std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator);
    // Without leading and trailing runs of the character.
    static std::wstring Trim(const std::wstring& text, wchar_t character);

private:
    friend class T_Singleton<LittleTools>;
    LittleTools() = default;
};
