/*
 * Turns the compiler's date and time texts into one stamp that sorts by time, and hands out the
 * revision text fixed at compile time.
 */
#include "UI/BuildInfo.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifndef ZEL_SOURCE_REVISION
#define ZEL_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::wstring Widen(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

const wchar_t* GetSourceRevision()
{
    // The wide prefix carries over to the joined literal, so the macro must expand to a plain
    // quoted string.
    return L"" ZEL_SOURCE_REVISION;
}

std::wstring GetBuildDate()
{
    // The macros expand here, so the stamp is the moment this source file was compiled.
    return FormatBuildDate(__DATE__, __TIME__);
}

std::wstring FormatBuildDate(const char* date, const char* time)
{
    char month[4] = {};
    int day = 0;
    int year = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    // The width 3 leaves room for the terminator in month, and %d skips the blank that pads a
    // one-digit day: "Mar  5" becomes 03/05.
    if (std::sscanf(date, "%3s %d %d", month, &day, &year) != 3 ||
        std::sscanf(time, "%d:%d:%d", &hours, &minutes, &seconds) != 3) {
        return Widen(date) + L"-" + Widen(time);
    }
    int monthNumber = 0;
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (kMonths[i] == month) {
            monthNumber = static_cast<int>(i) + 1;
        }
    }
    if (monthNumber == 0) {
        return Widen(date) + L"-" + Widen(time);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d-%02d:%02d:%02d", year, monthNumber, day, hours, minutes,
                  seconds);
    return Widen(text);
}
