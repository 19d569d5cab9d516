#pragma once

#include <filesystem>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

// Where the editor's files go on Linux, and what it reads of the media
// server's preferences.
namespace QoxEditorFolders {

// An XDG base folder: the variable's value when it is absolute, else the
// home folder followed by homeRelative; empty without either.
std::filesystem::path XdgFolder(const char* variable, const char* homeRelative);
// "$XDG_STATE_HOME/Zelkor/Mirovane".
std::filesystem::path LogFolder();
// "$XDG_CONFIG_HOME/Zelkor/Mirovane", where the window settings are kept.
std::filesystem::path SettingsFolder();
// The media server's preferences file.
std::filesystem::path MediaServerPreferences();
// The media library's root that the DATA element of the media server's
// preferences names, byte for byte (LIBRARYROOTFOLDER, and its bytes in
// LIBRARYROOTFOLDER_BYTES when the name is not all UTF-8); empty without it.
std::wstring LibraryRootFolder(const tinyxml2::XMLElement& data);
// The media library's root named by the media server's preferences, else the media server's default library folder.
std::filesystem::path LibraryRoot();
// "<root>/Mirovane/Mapping.xml".
std::filesystem::path MappingFile(const std::filesystem::path& libraryRoot);

} // namespace QoxEditorFolders
