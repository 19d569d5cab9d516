#pragma once

#include <algorithm>
#include <cstdint>

// A play time split into hours, minutes (at most 59), seconds (at most 59)
// and hundredths, each truncated; hours beyond 255 or negative times do not fit.
struct Timecode {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t hundredths = 0;
};

inline Timecode SecondsToTimecode(double seconds)
{
    Timecode timecode;
    const double hours = static_cast<double>(static_cast<int64_t>(seconds / 3600.0));
    const double minutes = static_cast<double>(static_cast<int64_t>(std::min((seconds - hours * 3600.0) / 60.0, 59.0)));
    const double wholeSeconds =
        static_cast<double>(static_cast<int64_t>(std::min(seconds - minutes * 60.0 - hours * 3600.0, 59.0)));
    const double hundredths = (seconds - hours * 3600.0 - minutes * 60.0 - wholeSeconds) * 100.0;
    timecode.hours = static_cast<uint8_t>(static_cast<int64_t>(hours));
    timecode.minutes = static_cast<uint8_t>(static_cast<int64_t>(minutes));
    timecode.seconds = static_cast<uint8_t>(static_cast<int64_t>(wholeSeconds));
    timecode.hundredths = static_cast<uint8_t>(static_cast<int64_t>(hundredths));
    return timecode;
}
