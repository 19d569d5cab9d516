#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The first bytes of a Flash movie file as the player keeps them.
struct SwfHeader {
    // The most an uncompressed header with its frame rectangle takes.
    static constexpr size_t kMaxBytes = 8 + 17 + 4;

    uint8_t version = 0;
    uint32_t fileLength = 0;
    int16_t yMin = 0;
    int16_t xMin = 0;
    int16_t yMax = 0;
    int16_t xMax = 0;
    // The integer part of the file's 8.8 rate; can be 0.
    uint16_t frameRate = 0;
    uint16_t frameCount = 0;

    enum class Result {
        kRead,
        // Not a movie, or cut short.
        kInvalid,
        // An uncompressed movie whose stated length is 20 bytes or less.
        kTooShort,
    };

    // Reads the header from the first bytes of a file. A compressed movie
    // ("CWS") gives version 0, length 0, an empty rectangle, 24 frames per
    // second and no frame count.
    static Result Parse(const uint8_t* bytes, size_t size, SwfHeader& header);
    // The same from the file through the installed file system; a file that
    // states too short a length prints so to the standard output.
    static bool Read(const std::wstring& path, SwfHeader& header);
};
