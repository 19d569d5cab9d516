#include "Services/VisualSources/MoviePlayers/FlashMoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <utility>
#include <vector>

#include "System/TimeService.h"
#include "System/WideText.h"

namespace {

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return text;
}

// Empty pieces are kept, so "a__b" gives three pieces and positions stay fixed. The result has at
// least one piece, even for an empty text.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    size_t at = 0;
    while (true) {
        const size_t next = text.find(separator, at);
        pieces.push_back(text.substr(at, next == std::wstring::npos ? std::wstring::npos : next - at));
        if (next == std::wstring::npos) {
            return pieces;
        }
        at = next + 1;
    }
}

std::wstring LocalTime(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // strftime returns 0 when the text does not fit, which makes the result empty.
    char text[256];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return Utf8ToWide(std::string_view(text, length));
}

} // namespace

// Matching ignores case and starts at the first "subtitle_" anywhere in the path.
// "Subtitle_Lucida_Lower_Trsp_Ital_Zoom.swf" splits into subtitle, lucida, lower, trsp, ital and
// zoom.swf. Missing or unknown pieces leave their fields at the defaults, so a shorter name still
// counts as a subtitle movie.
SubtitleMovieLayout SubtitleMovieLayout::FromPath(const std::wstring& path, int32_t width, int32_t height,
                                                  bool snapshot)
{
    SubtitleMovieLayout layout;
    const std::wstring lower = Lower(path);
    const size_t found = lower.find(L"subtitle_");
    if (found == std::wstring::npos) {
        return layout;
    }
    layout.subtitleMovie = 1;
    layout.zoomStart = 100;
    layout.zoomEnd = 100;
    layout.zoomTime = 0;
    const std::vector<std::wstring> pieces = Split(lower.substr(found), L'_');
    const int32_t w = width;
    const int32_t h = height;
    if (pieces.size() > 1) {
        // Any other font name is passed on in lower case, cut to 63 characters.
        const std::wstring& font = pieces[1];
        layout.font = font == L"trebuchet" ? L"Trebuchet MS"
                      : font == L"lucida"  ? L"Lucida Grande"
                      : font == L"palatino" ? L"Palatino"
                                            : font.substr(0, 63);
    }
    if (pieces.size() > 2) {
        if (pieces[2] == L"full") {
            // A 640x480 movie gets position 320,240 and a 480x192 box, or 640x288 as a snapshot.
            // Multiplying before dividing keeps the integer fractions from rounding to zero.
            layout.boxX = w / 2;
            layout.boxY = h / 2;
            layout.boxWidth = snapshot ? w : w * 3 / 4;
            layout.boxHeight = snapshot ? h * 3 / 5 : h * 2 / 5;
            layout.textSize = 0;
        } else if (pieces[2] == L"lower") {
            layout.boxX = w / 2;
            layout.boxY = snapshot ? h * 3 / 4 : h * 13 / 16;
            layout.boxWidth = snapshot ? w : w * 3 / 4;
            layout.boxHeight = snapshot ? h / 2 : h * 6 / 16;
            layout.textSize = 0;
        }
    }
    if (pieces.size() > 3) {
        if (pieces[3] == L"trsp") {
            layout.backgroundLuminance = 0;
        } else if (pieces[3] == L"solid") {
            layout.backgroundLuminance = 128;
        }
    }
    if (pieces.size() > 4) {
        if (pieces[4] == L"std") {
            layout.italic = 0;
        } else if (pieces[4] == L"ital") {
            layout.italic = 1;
        }
    }
    if (pieces.size() > 5) {
        // The split is on underscores alone, so the last piece still carries the file extension.
        if (pieces[5] == L"static.swf") {
            layout.zoomStart = 100;
            layout.zoomEnd = 100;
            layout.zoomTime = 0;
        } else if (pieces[5] == L"zoom.swf") {
            layout.zoomStart = 50;
            layout.zoomEnd = 100;
            layout.zoomTime = 1000;
        }
    }
    return layout;
}

FlashMoviePlayer::FlashMoviePlayer(const wchar_t* fileName, const FileDigest& digest)
    : MoviePlayer(fileName, digest)
    , moviePath_(fileName != nullptr ? fileName : L"")
{
}

FlashMoviePlayer::~FlashMoviePlayer() = default;

// Order matters here: the checks are reset before any variable is probed, and the variable flags
// are set before SendLayout reads hasStatement_. The movie's size must already be known, since the
// layout is computed from it.
bool FlashMoviePlayer::PrepareMovie()
{
    variables_.ResetChecks();
    // The placeholder differs from ordinary text, so the first SetText after an open is not
    // mistaken for a repeat, even when its text is empty.
    currentText_ = L"_TEXT_";
    hasStatement_ = HasVariable(L"statement");
    hasText_ = HasVariable(L"text");
    hasDuration_ = false;
    std::wstring duration;
    if (HasVariable(L"duration") && GetVariable(L"duration", duration)) {
        double seconds = 0.0;
        wchar_t rest = 0;
        // The trailing %lc catches leftovers: "12.5" converts one item and is accepted, "12.5s"
        // converts two and "abc" none, so both are rejected. Whitespace after the number is
        // allowed.
        if (std::swscanf(duration.c_str(), L"%lf %lc", &seconds, &rest) == 1) {
            hasDuration_ = true;
            SetDuration(seconds);
        }
    }
    layout_ = SubtitleMovieLayout::FromPath(moviePath_, GetWidth(), GetHeight(), IsSnapshotMode());
    if (IsSubtitleMovie()) {
        SendLayout();
    }
    variables_.Update(0.0);
    parameterCount_ = variables_.CountParameters();
    timeOffset_ = 0;
    entryIndex_ = 0;
    return MoviePlayer::Init();
}

void FlashMoviePlayer::SendLayout()
{
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"text_size", std::to_wstring(layout_.textSize)},
        {L"text_font", layout_.font},
        {L"text_italic", std::to_wstring(layout_.italic)},
        {L"text_box_width", std::to_wstring(layout_.boxWidth)},
        {L"text_box_height", std::to_wstring(layout_.boxHeight)},
        {L"text_box_position_x", std::to_wstring(layout_.boxX)},
        {L"text_box_position_y", std::to_wstring(layout_.boxY)},
        {L"zoom_start", std::to_wstring(layout_.zoomStart)},
        {L"zoom_end", std::to_wstring(layout_.zoomEnd)},
        {L"zoom_time", std::to_wstring(layout_.zoomTime)},
        {L"background_luminance", std::to_wstring(layout_.backgroundLuminance)},
        {L"buffer_width", std::to_wstring(GetWidth())},
        {L"buffer_height", std::to_wstring(GetHeight())},
    };
    // A movie may declare any subset of these variables; the ones it lacks are skipped.
    for (const auto& [name, value] : values) {
        if (HasVariable(name)) {
            SetVariable(name, value);
        }
    }
    if (hasStatement_) {
        SetVariable(L"statement", L"Subtitle \u5b57\u5e55");
    }
}

double FlashMoviePlayer::SecondsSinceStart() const
{
    return TimeService::Instance()->GetElapsedSeconds() - GetStartedAt();
}

int32_t FlashMoviePlayer::ListTime() const
{
    const double milliseconds = SecondsSinceStart() * 1000.0;
    // Converting a double outside the int32_t range is undefined, so the value is limited first;
    // 2.0e9 lies just under the maximum of 2147483647.
    const double clamped = std::clamp(milliseconds, -2.0e9, 2.0e9);
    return std::max(static_cast<int32_t>(clamped) + timeOffset_, 0);
}

bool FlashMoviePlayer::FormatVarText(const std::wstring& text, double elapsedSeconds, std::wstring& value)
{
    if (text.rfind(L"var://", 0) != 0) {
        return false;
    }
    const std::wstring name = text.substr(6);
    if (name == L"time_date") {
        value = LocalTime("%c");
    } else if (name == L"time_hm") {
        value = LocalTime("%H:%M");
    } else if (name == L"time_am_pm") {
        value = LocalTime("%r");
    } else if (name == L"time_year_day") {
        value = LocalTime("%Y-%j");
    } else if (name == L"timer_ms") {
        // Minutes and seconds of the elapsed time itself: no time zone applies.
        const auto seconds = static_cast<long long>(std::max(elapsedSeconds, 0.0));
        wchar_t formatted[32];
        // Hours are dropped: 3725 seconds are 62 minutes and 5 seconds, shown as "02:05". Negative
        // times show "00:00".
        std::swprintf(formatted, 32, L"%02lld:%02lld", seconds / 60 % 60, seconds % 60);
        value = formatted;
    } else if (name == L"timer_milli") {
        wchar_t formatted[64];
        // Unlike timer_ms this keeps the sign and the fraction, so 2.5 becomes "2.500".
        std::swprintf(formatted, 64, L"%0.3f", elapsedSeconds);
        value = formatted;
    } else {
        return false;
    }
    return true;
}

// currentText_ holds the text as resolved, not as given. A repeated literal therefore returns
// early, while a clock or file path normally differs from it and is resolved again on each call,
// which is how the shown text advances.
bool FlashMoviePlayer::SetText(const wchar_t* text)
{
    const std::wstring given = text != nullptr ? text : L"";
    if (given == currentText_) {
        return true;
    }
    std::wstring value;
    if (FormatVarText(given, SecondsSinceStart(), value)) {
        currentText_ = value;
    } else {
        currentText_ = given;
        if (entries_.Load(given)) {
            // The modulo keeps an index left from a longer list in range: index 7 in a list of 5
            // shows entry 2. A list with no entries is asked for entry 0.
            const TextEntry* entry = entries_.IsTimed()
                                         ? entries_.FindByTime(ListTime())
                                         : entries_.EntryAt(entries_.Count() > 0 ? entryIndex_ % entries_.Count() : 0);
            currentText_ = entry != nullptr ? entries_.DecodeEntry(*entry) : std::wstring();
        }
    }
    // When a movie has both variables, statement wins and text is not written.
    if (hasStatement_) {
        return SetVariable(L"statement", currentText_);
    }
    if (hasText_) {
        return SetVariable(L"text", currentText_);
    }
    return true;
}

// A timed list moves by shifting the clock, so later subtitles keep their spacing: at list time
// 4000 with 1500 to the next entry, the offset grows by 1500. An untimed list stops at its last
// entry without wrapping.
void FlashMoviePlayer::NextEntry()
{
    if (entries_.IsTimed()) {
        timeOffset_ += entries_.TimeToNext(ListTime());
    } else if (entryIndex_ < entries_.Count() - 1) {
        ++entryIndex_;
    }
}

// The mirror of NextEntry: the offset shrinks for a timed list and may become negative, while
// ListTime stays at 0 or above. An untimed list stops at entry 0.
void FlashMoviePlayer::PreviousEntry()
{
    if (entries_.IsTimed()) {
        timeOffset_ -= entries_.TimeSincePrevious(ListTime());
    } else if (entryIndex_ > 0) {
        --entryIndex_;
    }
}
