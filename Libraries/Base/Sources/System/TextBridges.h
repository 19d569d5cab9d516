#pragma once

#include <string>
#include <string_view>

// Texts of the platform turned into the program's wide texts. Every function
// here converts through the string service, which must be installed in
// Zel::Singleton<Zel::StringService> before the first call.

// Replaces out with the wide form of the UTF-8 text; invalid bytes are logged
// and left out.
void ConvertNSStringToWide(std::string_view utf8, std::wstring& out);

// The user's home folder without a trailing "/": $HOME, else the password
// database's entry; empty when neither is known.
std::wstring GetHomeDirectory();

// The user's documents folder as the file system holds its name: the XDG
// user folder (user-dirs.dirs), else the home folder's "Documents"; empty
// without a home folder.
std::wstring GetDocumentsFolder();

// The user's data folder ($XDG_DATA_HOME, else the home folder's
// ".local/share") without a trailing "/"; "/" when none can be found.
std::wstring GetApplicationSupportFolder();

// The operating system's name, release and version, as uname reports them.
std::wstring GetOSVersionText();
