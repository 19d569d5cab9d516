#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TiXmlDocument;
class TiXmlElement;

// Reading and writing the show's XML files (UTF-16LE after FF FE, as every
// file of the program). A file that is there but cannot be read or parsed,
// or lacks its root element, is kept as "<name>.bad" so that the defaults
// written later never replace the user's data. Saving replaces the file
// atomically: a failed save leaves the previous file whole.
namespace ShowFile {

enum class ReadResult {
    kLoaded,
    kMissing, // no such file
    kBad,     // unreadable, malformed or without root; kept aside (logged)
};

// root: the top-level element the file must hold, or null for none.
ReadResult Load(TiXmlDocument& document, const std::wstring& path, const char* root);

// Keeps a file that parsed but holds nothing usable as ".bad".
void KeepAside(const std::wstring& path, const char* reason);

// False (logged) when the file could not be written. A missing folder of
// the file inside an existing folder is made first.
bool Save(const TiXmlDocument& document, const std::wstring& path);

// The attribute's text, or fallback when it is absent.
const char* AttributeOr(const TiXmlElement& element, const char* name, const char* fallback);
// A real number as the show's files write it ("%.12f").
std::string FormatReal(double value);
// An integer read like a C literal (decimal, "0x" hexadecimal, leading-0
// octal); text that is not a number reads as 0.
long ReadInteger(const char* text);
int32_t ClampToInt32(long value);
// A decimal number; text that is not a finite number reads as 0.
float ReadReal(const char* text);

// The media library root joined with a relative file name; empty when the
// root is not a folder.
std::wstring InLibrary(std::wstring_view relative);

} // namespace ShowFile
