#include "Model/FileNameAttribute.h"

#include <cstdio>
#include <iterator>

#include <tinyxml.h>

#include "File/ZelFileName.h"
#include "System/HexText.h"
#include "System/WideText.h"

namespace {

std::wstring EscapedBytes(std::wstring_view text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        if (c == L'%' || Zel::ShownFileName(std::wstring_view(&c, 1)).front() != c) {
            // Such a character is one byte of a name.
            wchar_t code[4];
            std::swprintf(code, std::size(code), L"%%%02X",
                          static_cast<unsigned char>(Zel::FileNameBytes(std::wstring_view(&c, 1)).front()));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string FileNameBytesAttribute(std::string_view name)
{
    return std::string(name) + "_BYTES";
}

void WriteFileNameAttribute(TiXmlElement& element, std::string_view name, std::wstring_view value)
{
    const std::wstring shown = Zel::ShownFileName(value);
    element.SetAttribute(std::string(name), WideToUtf8(shown));
    if (shown != value) {
        element.SetAttribute(FileNameBytesAttribute(name), WideToUtf8(EscapedBytes(value)));
    }
}

std::wstring ReadFileNameAttribute(std::wstring shown, const char* bytes)
{
    if (bytes == nullptr) {
        return shown;
    }
    const std::wstring escaped = Utf8ToWide(bytes);
    std::string name;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != L'%') {
            name += Zel::FileNameBytes(std::wstring_view(escaped).substr(i, 1));
            continue;
        }
        const int high = i + 2 < escaped.size() ? HexDigitValue(escaped[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(escaped[i + 2]) : -1;
        if (low < 0) {
            return shown;
        }
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    std::wstring entry = Zel::WideFileName(name);
    return Zel::ShownFileName(entry) == shown ? entry : shown;
}
