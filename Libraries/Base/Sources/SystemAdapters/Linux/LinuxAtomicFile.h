#pragma once

#include <filesystem>
#include <string_view>

// Replaces target with bytes so that a reader sees either the old file or
// the whole new one, and the new one is on disk when this returns: a temporary
// file in the same folder is written, synchronised, then renamed over target.
// The new file is readable and writable by the owner only.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Creates every missing level of folder with permission 0700 (the user's
// configuration must not be readable by others). True when folder exists.
bool CreatePrivateDirectories(const std::filesystem::path& folder);
