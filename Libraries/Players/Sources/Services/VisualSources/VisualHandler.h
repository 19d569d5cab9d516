#pragma once

#include <cstdint>

#include "Services/VisualSources/VisualSource.h"

class Path;

// One file family's maker of visual sources.
class VisualHandler {
public:
    VisualHandler() = default;
    virtual ~VisualHandler() = default;

    VisualHandler(const VisualHandler&) = delete;
    VisualHandler& operator=(const VisualHandler&) = delete;

    // A source for the file, not yet opened; null when none can be made.
    virtual VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest) = 0;
    // Whether the handler takes a file kind of Path::GetFileType.
    virtual bool CanHandle(int fileKind) = 0;
    // Four characters, the first in the lowest byte.
    virtual uint32_t GetHandlerCode() = 0;
    virtual const wchar_t* GetHandlerName() = 0;
};

// The four characters of a handler code as one number, the first lowest.
constexpr uint32_t HandlerCode(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
