#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TiXmlElement;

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

} // namespace FXParsing
