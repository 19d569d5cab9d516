#include "File/ZelFileName.h"

#include <iterator>

#include <boost/locale/utf.hpp>

namespace Zel {

namespace {

namespace utf = boost::locale::utf;

constexpr wchar_t kEscapeBase = 0xDC00;
constexpr wchar_t kFirstEscape = 0xDC80;
constexpr wchar_t kLastEscape = 0xDCFF;
constexpr utf::code_point kReplacement = 0xFFFD;

} // namespace

std::string FileNameBytes(std::wstring_view wide)
{
    std::string bytes;
    bytes.reserve(wide.size());
    auto out = std::back_inserter(bytes);
    for (const wchar_t c : wide) {
        if (c >= kFirstEscape && c <= kLastEscape) {
            bytes.push_back(static_cast<char>(c - kEscapeBase));
            continue;
        }
        const auto point = static_cast<utf::code_point>(c);
        out = utf::utf_traits<char>::encode(utf::is_valid_codepoint(point) ? point : kReplacement, out);
    }
    return bytes;
}

std::wstring WideFileName(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at != end) {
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

std::filesystem::path FileSystemPath(std::wstring_view wide)
{
    return std::filesystem::path(FileNameBytes(wide));
}

std::wstring WidePath(const std::filesystem::path& path)
{
    return WideFileName(std::string_view(path.native()));
}

} // namespace Zel
