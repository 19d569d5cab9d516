#pragma once

#include <string>

#include "Services/VisualSources/MoviePlayers/NetscapePluginAPI.h"

namespace MozillaHost {

// Folder and requested url together stay below this many bytes.
inline constexpr size_t kMaxFileStreamPath = 2046;
inline constexpr size_t kFileStreamChunk = 1024;

// The file a movie in the folder asks for by a relative url, or empty when
// the url may not be read: absolute, with a scheme, a backslash or "..", too
// long, missing, no regular file, or leading out of the folder through a
// symbolic link.
std::string FileInsideFolder(const std::string& folder, const char* url);

// Hands the file to the plug-in as a stream in 1024-byte writes on the
// calling (plug-in) thread; 1 when the url may not be read, else 0 or the
// plug-in's own refusal of the stream.
NPError FileStream(NPP instance, const NPPluginFuncs& plugin, const std::string& folder, const char* url,
                   bool notify, void* notifyData);

} // namespace MozillaHost
