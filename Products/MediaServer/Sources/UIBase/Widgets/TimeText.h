#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A duration as the time text field shows and reads it: hours, minutes,
// seconds and milliseconds. The field takes loose forms ("90000", "1.30.500",
// "1m 30s", "1 m 30 s") and shows the normal form ("1m 30s"). Values are
// 64-bit, so long durations do not overflow.
class TimeText {
public:
    enum Field : int32_t { kHours, kMinutes, kSeconds, kMilliseconds, kFieldCount };

    TimeText() = default;
    static TimeText FromMilliseconds(int64_t milliseconds);
    int64_t ToMilliseconds() const;

    // Unrecognised text reads as 0.
    static TimeText Parse(std::string_view text);
    // Non-zero fields with their units, separated by one blank; "0s" when all are 0.
    std::string Format() const;

    int64_t Get(Field field) const { return values_[field]; }

private:
    void Normalise();

    std::array<int64_t, kFieldCount> values_{};
};
