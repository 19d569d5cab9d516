/*
 * Builds the editor's paths from the environment and reads the library root from the media
 * server's preferences. XdgFolder supplies the base folders; an empty path means that no folder is
 * known and is passed on up to LibraryRoot. Folders are neither created nor checked for existence
 * here.
 */
#include "UI/QoxEditorFolders.h"

#include <cstdlib>

#include <tinyxml2.h>

#include "File/ZelFileName.h"
#include "Persistency/PersistentWriter.h"

namespace fs = std::filesystem;

namespace QoxEditorFolders {

fs::path XdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    // An empty or relative value counts as unset: XDG_STATE_HOME=logs falls through to the home
    // folder.
    if (value != nullptr && fs::path(value).is_absolute())
        return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return {};
    return fs::path(home) / homeRelative;
}

fs::path LogFolder()
{
    const fs::path base = XdgFolder("XDG_STATE_HOME", ".local/state");
    // Appending to an empty base would give a path relative to the working directory, so the empty
    // one is returned as it is.
    return base.empty() ? base : base / "Zelkor" / "Mirovane";
}

fs::path SettingsFolder()
{
    const fs::path base = XdgFolder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base / "Zelkor" / "Mirovane";
}

fs::path MediaServerPreferences()
{
    const fs::path base = XdgFolder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base / "Zelkor" / "Pravion5" / "Zelkor Pravion_preferences.xml";
}

std::wstring LibraryRootFolder(const tinyxml2::XMLElement& data)
{
    return ReadFileNameAttribute(data, "LIBRARYROOTFOLDER");
}

fs::path LibraryRoot()
{
    tinyxml2::XMLDocument document;
    const fs::path preferences = MediaServerPreferences();
    // A missing file, element or attribute falls through to the default folder below instead of
    // failing.
    if (!preferences.empty() && document.LoadFile(preferences.c_str()) == tinyxml2::XML_SUCCESS) {
        const tinyxml2::XMLElement* root = document.FirstChildElement("Xev_Preferences");
        const tinyxml2::XMLElement* data = root != nullptr ? root->FirstChildElement("DATA") : nullptr;
        const std::wstring folder = data != nullptr ? LibraryRootFolder(*data) : std::wstring();
        if (!folder.empty())
            return Zel::FileSystemPath(folder);
    }
    const fs::path data = XdgFolder("XDG_DATA_HOME", ".local/share");
    return data.empty() ? data : data / "Zelkor" / "Pravion" / "Library";
}

fs::path MappingFile(const fs::path& libraryRoot)
{
    return libraryRoot / "Mirovane" / "Mapping.xml";
}

} // namespace QoxEditorFolders
