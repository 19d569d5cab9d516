/*
 * Converts durations between milliseconds, loose text and the normal text form. Parse tries three
 * readings in turn: a plain number of milliseconds, fields separated by dots, and numbers with
 * units separated by blanks. Whichever applies fills the four fields, and Normalise then carries
 * overflow into the larger units, so Format can print the fields as they stand.
 */
#include "UIBase/Widgets/TimeText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::string_view kUnits[TimeText::kFieldCount] = {"h", "m", "s", "ms"};

// The whole piece as a decimal integer (blanks before it and a sign allowed,
// as the C library reads them).
bool ToInteger(std::string_view piece, int64_t& value)
{
    // The copy supplies the terminating null that strtoll needs and a string_view does not
    // promise.
    const std::string text(piece);
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    // A number too large for 64 bits sets errno and is refused, as is any text left after the
    // digits.
    if (errno != 0 || end == text.c_str() || *end != '\0') {
        return false;
    }
    value = read;
    return true;
}

// The digits the piece starts with; 0 when there are none.
int64_t LeadingInteger(std::string_view piece)
{
    const std::string text(piece);
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The pieces are views into the text, which must outlive them. With keepEmpty, "1..5" gives three
// pieces, the middle one empty; without it, runs of blanks count as one separator.
std::vector<std::string_view> Split(std::string_view text, char separator, bool keepEmpty)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (keepEmpty || !piece.empty()) {
            pieces.push_back(piece);
        }
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

} // namespace

// 5430500 gives 1 h, leaving 1830500, then 30 m, leaving 30500, then 30 s and 500 ms. Division
// rounds towards zero, so a negative duration gets negative fields that still add up to it.
TimeText TimeText::FromMilliseconds(int64_t milliseconds)
{
    TimeText time;
    time.values_[kHours] = milliseconds / 3600000;
    int64_t rest = milliseconds - time.values_[kHours] * 3600000;
    time.values_[kMinutes] = rest / 60000;
    rest -= time.values_[kMinutes] * 60000;
    time.values_[kSeconds] = rest / 1000;
    time.values_[kMilliseconds] = rest - time.values_[kSeconds] * 1000;
    return time;
}

int64_t TimeText::ToMilliseconds() const
{
    return values_[kHours] * 3600000 + values_[kMinutes] * 60000 + values_[kSeconds] * 1000 + values_[kMilliseconds];
}

TimeText TimeText::Parse(std::string_view text)
{
    TimeText time;
    const auto dots = static_cast<std::size_t>(std::count(text.begin(), text.end(), '.'));
    const bool hasSpace = text.find(' ') != std::string_view::npos;
    int64_t whole = 0;
    if (ToInteger(text, whole)) {
        time.values_[kMilliseconds] = whole;
    } else if (dots > 0 && !hasSpace) {
        const std::vector<std::string_view> pieces = Split(text, '.', true);
        // Pieces are aligned to the right, the last one being milliseconds: "1.30" is 1 s 30 ms
        // and "1.30.500" is 1 m 30 s 500 ms. Beyond four pieces, the leading ones are dropped.
        const std::size_t used = std::min<std::size_t>(pieces.size(), kFieldCount);
        for (std::size_t i = 0; i < used; ++i) {
            const std::string_view piece = pieces[pieces.size() - used + i];
            time.values_[kFieldCount - used + i] = LeadingInteger(piece);
        }
    } else {
        // A bare number waits for the next piece to name its unit. If that piece is no unit, both
        // are dropped, and a number at the end without a unit is ignored: "1m 30" reads as one
        // minute.
        bool remembered = false;
        int64_t number = 0;
        for (const std::string_view piece : Split(text, ' ', false)) {
            int64_t value = 0;
            if (ToInteger(piece, value)) {
                remembered = true;
                number = value;
                continue;
            }
            if (remembered) {
                for (int32_t field = 0; field < kFieldCount; ++field) {
                    if (piece == kUnits[field]) {
                        time.values_[field] = number;
                    }
                }
                remembered = false;
                continue;
            }
            // Milliseconds are tested before seconds because "500ms" also ends in "s"; read as
            // seconds, its count would be "500m", which is no integer and gives 0.
            for (const Field field : {kMilliseconds, kSeconds, kMinutes, kHours}) {
                const std::string_view unit = kUnits[field];
                if (piece.size() >= unit.size() && piece.substr(piece.size() - unit.size()) == unit) {
                    const std::string_view count = piece.substr(0, piece.size() - unit.size());
                    int64_t read = 0;
                    time.values_[field] = count.empty() || !ToInteger(count, read) ? 0 : read;
                    break;
                }
            }
        }
    }
    time.Normalise();
    return time;
}

// The order from small to large lets one carry feed the next: 3600000 ms becomes 3600 s, then 60
// m, then 1 h. Hours have no upper limit, and negative fields are left as they are.
void TimeText::Normalise()
{
    if (values_[kMilliseconds] >= 1000) {
        values_[kSeconds] += values_[kMilliseconds] / 1000;
        values_[kMilliseconds] %= 1000;
    }
    if (values_[kSeconds] >= 60) {
        values_[kMinutes] += values_[kSeconds] / 60;
        values_[kSeconds] %= 60;
    }
    if (values_[kMinutes] >= 60) {
        values_[kHours] += values_[kMinutes] / 60;
        values_[kMinutes] %= 60;
    }
}

std::string TimeText::Format() const
{
    std::string text;
    for (int32_t field = 0; field < kFieldCount; ++field) {
        // Zero fields are left out even between others, so 3600500 ms reads "1h 500ms".
        if (values_[field] == 0) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(values_[field]);
        text += kUnits[field];
    }
    return text.empty() ? "0s" : text;
}
