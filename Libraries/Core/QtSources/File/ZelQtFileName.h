#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

namespace Zel {

// The toolkit's side of ZelFileName.h. A QString holds the system's wide
// text of a file name unit for unit, a byte outside valid UTF-8 as its lone
// surrogate U+DC80..U+DCFF, so every name the file system gives back comes
// out unchanged, whatever the locale.
std::filesystem::path FileSystemPath(const QString& name);
QString QtFileName(const std::filesystem::path& path);
std::wstring WideFromQt(const QString& text);
QString QtFromWide(std::wstring_view wide);

// Whether the name matches one of a file dialog's wildcard patterns, such
// as "*.png"; any name does without patterns. The toolkit's own matching
// finds no name that holds a byte outside UTF-8, so its dialogs leave such
// files out; here the byte counts as one character.
bool MatchesNamePatterns(const QString& name, const QStringList& patterns);

// Makes the toolkit's own file names (its dialogs, QFile, QDir, QImageReader,
// the command line) follow the same rule: left alone it decodes them as UTF-8
// and leaves out every name that is not. Call it before the application
// object is made.
void UseFileNameEncoding();

} // namespace Zel
