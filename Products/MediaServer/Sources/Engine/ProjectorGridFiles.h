#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the projector-grid settings files live: in the media library's root
// folder (the preference LIBRARYROOTFOLDER). Nothing when that folder does
// not exist.
std::optional<std::wstring> ResolveProjectorGridFile(std::wstring_view fileName);
