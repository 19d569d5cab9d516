/*
 * Formats a resolution as text, such as "1920x1080", or "1920x1080x2" for a span count of 2.
 */
#include "System/MonitorResolution.h"

#include <cwchar>
#include <iterator>

std::wstring MonitorResolution::ToText(const MonitorResolution& resolution, int spanCount)
{
    wchar_t text[256];
    const int length = spanCount > 1
        ? std::swprintf(text, std::size(text), L"%dx%dx%d", resolution.width, resolution.height, spanCount)
        : std::swprintf(text, std::size(text), L"%dx%d", resolution.width, resolution.height);
    // swprintf answers a negative number on failure; the text is then empty.
    return length < 0 ? std::wstring() : std::wstring(text, static_cast<size_t>(length));
}
