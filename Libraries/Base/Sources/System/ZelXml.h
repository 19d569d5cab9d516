#pragma once

#include <string_view>

class TiXmlDocument;

// Loads and saves TinyXML documents through the installed file system, in the
// encoding of the program's own XML files: saved as UTF-16 little-endian
// after the mark FF FE; loaded from UTF-16 of either byte order (by its mark)
// or from UTF-8. Paths are resolved ones (Path::GetPath).
namespace ZelXml {

enum class LoadResult {
    kLoaded,
    kNoFile,     // nothing of that name, or no file system installed
    kUnreadable, // there, but it cannot be opened or read whole
    kMalformed,  // read, but not a well-formed document
};

// Replaces the document's content. Line ends CR LF and CR become LF first.
LoadResult LoadDocument(TiXmlDocument& document, std::wstring_view path);

// Four blanks of indentation per level, a line feed after every top-level
// node. False when the file cannot be opened or written.
bool SaveDocument(const TiXmlDocument& document, std::wstring_view path);

} // namespace ZelXml
