#pragma once

#include <cstdio>
#include <string>

#include "System/ZelFile.h"

// The file that the file-system service opens. Text goes out as UTF-16
// little-endian without mark or terminator; whole-file input is decoded by its
// byte-order mark (FF FE, FE FF) or, without one, as UTF-8.
class WXZelFile : public ZelFile {
public:
    explicit WXZelFile(std::FILE* stream) noexcept;
    ~WXZelFile() override;

    // Output of any length is written whole.
    int Printf(const wchar_t* format, ...) override;

    // UTF-16 input ends with one NUL character (the terminator read with the
    // last code unit). False when the file cannot be read whole or its UTF-16
    // does not convert.
    bool ReadAllText(std::wstring& out) override;
};
