#pragma once

#include <string>

// The build's source revision: 40 hexadecimal digits (zeros when the tree
// was not a repository at configuration).
const wchar_t* GetSourceRevision();

// When this build was compiled: "year/month/day-hours:minutes:seconds".
std::wstring GetBuildDate();

// The same form from the compiler's __DATE__ ("Mmm dd yyyy") and __TIME__
// ("hh:mm:ss") texts; the texts as they stand when they do not parse.
std::wstring FormatBuildDate(const char* date, const char* time);
