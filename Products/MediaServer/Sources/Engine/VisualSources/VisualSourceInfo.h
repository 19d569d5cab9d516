#pragma once

#include <cstdint>

// What the source service tells of a visual without playing it.
struct VisualSourceInfo {
    // Milliseconds since 1970: the file's modification time, or the time of
    // the request for a source path that begins with '#'.
    int64_t versionTimestamp = 0;
    // Movies and Flash movies only; 0 otherwise.
    int64_t durationMilliseconds = 0;
    // Frames per thousand seconds; movies and Flash movies only.
    int64_t frameRate = 0;
    int32_t width = 0;
    int32_t height = 0;
};
