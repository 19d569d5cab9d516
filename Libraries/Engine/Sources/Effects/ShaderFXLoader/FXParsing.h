#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tinyxml.h>

// The reading rules the shader-effect and animation files share: attribute
// texts as wide text (the files are UTF-8), numbers read the way the C
// library's "%f" and "%d" conversions read them (leading blanks skipped,
// trailing text ignored), keywords compared exactly.
namespace FXParsing {

// Absent: empty.
std::optional<std::wstring> Attribute(const TiXmlElement& element, const char* name);

// True when a number could be read from the start of the text.
bool ReadFloat(const std::wstring& text, float& value);
// How many of the comma-separated leading numbers ("%f,%f,..." of up to
// count numbers) could be read; the values not read are left alone.
int ReadFloats(const std::wstring& text, float* values, int count);
int ReadInts(const std::wstring& text, int* values, int count);

// "true" 1, "false" 0, anything else empty.
std::optional<bool> ReadBool(std::wstring_view text);

// The text of the element's first child node when that node is text.
std::optional<std::wstring> Text(const TiXmlElement& element);

// Splits at any of the separators; runs of separators give no empty piece.
std::vector<std::wstring> Split(std::wstring_view text, std::wstring_view separators);
// Without spaces at both ends.
std::wstring Trim(std::wstring_view text);

// The position of the name among the keywords, or -1.
int IndexOf(std::wstring_view name, std::initializer_list<std::wstring_view> keywords);

// Every child element of that name, in document order, through the parse of
// one (which gives null after logging); false at the first that fails.
template <typename T, typename Parse>
bool ParseChildren(const TiXmlElement& element, const char* name, Parse&& parse, std::vector<std::unique_ptr<T>>& into)
{
    for (const TiXmlElement* child = element.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name)) {
        std::unique_ptr<T> parsed = parse(*child);
        if (parsed == nullptr) {
            return false;
        }
        into.push_back(std::move(parsed));
    }
    return true;
}

} // namespace FXParsing
