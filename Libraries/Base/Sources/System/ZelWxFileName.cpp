#include "System/ZelWxFileName.h"

namespace Zel {

namespace {

constexpr wchar_t kEscapeBase = 0xDC00;
// Needs a wchar_t wider than 16 bits, as on Linux.
constexpr wchar_t kToolkitBase = 0x100000;
// Only bytes from 0x80 up can stand outside valid UTF-8.
constexpr wchar_t kFirstByte = 0x80;
constexpr wchar_t kLastByte = 0xFF;

} // namespace

std::wstring WideFromWx(const wxString& text)
{
    std::wstring wide = text.ToStdWstring();
    for (wchar_t& c : wide) {
        if (c >= kToolkitBase + kFirstByte && c <= kToolkitBase + kLastByte) {
            c = static_cast<wchar_t>(kEscapeBase + (c - kToolkitBase));
        }
    }
    return wide;
}

wxString WxFromWide(std::wstring_view wide)
{
    std::wstring text(wide);
    for (wchar_t& c : text) {
        if (c >= kEscapeBase + kFirstByte && c <= kEscapeBase + kLastByte) {
            c = static_cast<wchar_t>(kToolkitBase + (c - kEscapeBase));
        }
    }
    return wxString(text);
}

} // namespace Zel
