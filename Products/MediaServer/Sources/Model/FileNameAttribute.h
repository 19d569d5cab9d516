#pragma once

#include <string>
#include <string_view>

class TiXmlElement;

// An attribute naming a file may hold bytes outside UTF-8, which the XML file
// cannot: the attribute then shows each as U+FFFD, and a second one, its name
// followed by "_BYTES", holds the whole name with each such byte as "%XX" and
// "%" as "%25". Files of before have no second attribute and read as they
// always did.
std::string FileNameBytesAttribute(std::string_view name);

// Writes the attribute, and its bytes beside it when the name needs them.
void WriteFileNameAttribute(TiXmlElement& element, std::string_view name, std::wstring_view value);

// The name the bytes hold, when they are well formed and are what the shown
// value shows; else the shown value, which a hand may have changed since.
// Null bytes give the shown value.
std::wstring ReadFileNameAttribute(std::wstring shown, const char* bytes);
