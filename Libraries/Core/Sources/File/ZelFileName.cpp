/*
 * Turns file names from bytes to wide text and back, and judges names a user typed. WideFileName
 * and FileNameBytes are the two directions; both rest on the same offset for bytes that are not
 * UTF-8, so one cannot change without the other. EscapedFileNameBytes builds on the per-character
 * encoder and FileNameOfEscapedBytes on the decoder, for names kept in text. Apart from constants
 * the functions share no state.
 */
#include "File/ZelFileName.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

#include <boost/locale/utf.hpp>

namespace Zel {

namespace {

namespace utf = boost::locale::utf;

// Added to a raw byte when reading and taken off when writing: 0xFF becomes 0xDCFF and back. Bytes
// below 0x80 are valid UTF-8 by themselves, so the escapes start at 0xDC80.
constexpr wchar_t kEscapeBase = 0xDC00;
constexpr wchar_t kFirstEscape = 0xDC80;
constexpr wchar_t kLastEscape = 0xDCFF;
constexpr utf::code_point kReplacement = 0xFFFD;

} // namespace

std::size_t FileNameCharacterBytes(wchar_t c, char (&out)[kMaxFileNameCharacterBytes]) noexcept
{
    if (c >= kFirstEscape && c <= kLastEscape) {
        out[0] = static_cast<char>(c - kEscapeBase);
        return 1;
    }
    // Surrogates outside the escape range, such as 0xD800, are not valid code points and come out
    // as the three bytes of U+FFFD. encode returns the position after its last byte, which gives
    // the count.
    const auto point = static_cast<utf::code_point>(c);
    return static_cast<std::size_t>(
        utf::utf_traits<char>::encode(utf::is_valid_codepoint(point) ? point : kReplacement, out) - out);
}

std::string FileNameBytes(std::wstring_view wide)
{
    std::string bytes;
    bytes.reserve(wide.size());
    for (const wchar_t c : wide) {
        char one[kMaxFileNameCharacterBytes];
        bytes.append(one, FileNameCharacterBytes(c, one));
    }
    return bytes;
}

std::wstring ShownFileName(std::wstring_view wide)
{
    std::wstring shown(wide);
    std::replace_if(shown.begin(), shown.end(), [](wchar_t c) { return c >= kFirstEscape && c <= kLastEscape; },
                    static_cast<wchar_t>(kReplacement));
    return shown;
}

std::wstring WideFileName(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at != end) {
        // decode moves at even when it fails, hence the saved start. It also refuses UTF-8 that
        // spells a surrogate, so the bytes ED B2 80 become three escapes and cannot be mistaken
        // for the single byte 0x80.
        const char* const start = at;
        const utf::code_point c = utf::utf_traits<char>::decode(at, end);
        if (c == utf::illegal || c == utf::incomplete) {
            // Only the first byte: the next may begin a valid character.
            wide.push_back(static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(*start)));
            at = start + 1;
            continue;
        }
        wide.push_back(static_cast<wchar_t>(c));
    }
    return wide;
}

std::string EscapedFileNameBytes(std::wstring_view wide)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(wide.size());
    for (const wchar_t c : wide) {
        char one[kMaxFileNameCharacterBytes];
        const std::size_t count = FileNameCharacterBytes(c, one);
        // A plain % is escaped too, as %25, or the reader would take it for the start of an
        // escape. Both cases encode to one byte, so one[0] holds all of it.
        if (c == L'%' || (c >= kFirstEscape && c <= kLastEscape)) {
            const auto byte = static_cast<unsigned char>(one[0]);
            escaped += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
        } else {
            escaped.append(one, count);
        }
    }
    return escaped;
}

std::wstring FileNameOfEscapedBytes(const std::wstring& shown, std::string_view escaped)
{
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        const char lower = static_cast<char>(c | 0x20);
        return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    };
    std::string bytes;
    bytes.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            bytes += escaped[i];
            continue;
        }
        // An escape cut short, such as a final %4, leaves high at -1; low then stays -1 without a
        // read past the end, and the shown text is returned.
        const int high = i + 2 < escaped.size() ? digit(escaped[i + 1]) : -1;
        const int low = high >= 0 ? digit(escaped[i + 2]) : -1;
        if (low < 0) {
            return shown;
        }
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    std::wstring name = WideFileName(bytes);
    return ShownFileName(name) == shown ? name : shown;
}

std::filesystem::path FileSystemPath(std::wstring_view wide)
{
    return std::filesystem::path(FileNameBytes(wide));
}

std::wstring WidePath(const std::filesystem::path& path)
{
    return WideFileName(std::string_view(path.native()));
}

bool IsValidFileName(const wchar_t* name, std::size_t length)
{
    constexpr std::size_t kMaxLength = 255;
    if (name == nullptr || length == 0 || length > kMaxLength) {
        return false;
    }
    const std::wstring_view text(name, length);
    if (text.find_first_of(L"\\/<>:\"|?*") != std::wstring_view::npos) {
        return false;
    }
    const wchar_t last = text.back();
    if (last == L'.' || std::iswspace(static_cast<wint_t>(last)) != 0) {
        return false;
    }
    // rfind gives npos when there is no full stop, and min turns that into the whole length.
    // AUX.txt has the stem AUX and is refused.
    const std::wstring_view stem = text.substr(0, std::min(text.rfind(L'.'), text.size()));
    static constexpr std::wstring_view kReserved[] = {
        L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3", L"COM4", L"COM5", L"COM6", L"COM7",
        L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};
    return std::find(std::begin(kReserved), std::end(kReserved), stem) == std::end(kReserved);
}

} // namespace Zel
