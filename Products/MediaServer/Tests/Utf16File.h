#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "ZelTest/FileBytes.h"

// The text of a file written by the program: UTF-16LE after FF FE. Only the
// code units below 0x10000 are used by these files.
inline std::string Utf16FileAsUtf8(const std::filesystem::path& file, bool* hasMark = nullptr)
{
    const std::string bytes = ZelTest::ReadFileBytes(file);
    if (hasMark != nullptr) {
        *hasMark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    }
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit < 0x800) {
            text += static_cast<char>(0xC0 | (unit >> 6));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (unit >> 12));
            text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return text;
}
