#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class Path;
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
// lostCharacters, when given, tells whether the file had bytes that do not
// convert (another encoding): saving the document back would lose them.
LoadResult LoadDocument(TiXmlDocument& document, std::wstring_view path, bool* lostCharacters = nullptr);

// Reads the document through the resources service, from the resource
// archive or from disk alike; before the service is installed only disk
// files can be read. True when it parsed.
bool LoadResourceDocument(TiXmlDocument& document, const Path& path);

// Four blanks of indentation per level, a line feed after every top-level
// node. Written through Zel::SaveFileAtomically: false when anything fails,
// and the previous file is then untouched; failure, when given, then says why.
// A file that holds the same bytes already is kept as it is.
bool SaveDocument(const TiXmlDocument& document, std::wstring_view path, std::string* failure = nullptr);

// For a loader about to fall back on defaults: a file that exists but could
// not be read or parsed (result kUnreadable or kMalformed) is kept as
// "<name>.bad" first. False only when such a file could not be kept, so
// nothing may be saved over it. kept, when given, receives the name it is
// kept under (empty when nothing was kept).
bool KeepUnreadable(std::wstring_view path, LoadResult result, std::filesystem::path* kept = nullptr);

// Before the first save over a file that loaded with lost characters: copies
// it aside the same way, so the original bytes survive. False when the copy
// could not be made.
bool KeepBeforeLossySave(std::wstring_view path);

} // namespace ZelXml
