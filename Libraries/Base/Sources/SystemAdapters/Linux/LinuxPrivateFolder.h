#pragma once

#include <filesystem>

// Creates every missing level of folder with permission 0700 (the user's
// configuration must not be readable by others). True when folder exists.
bool CreatePrivateDirectories(const std::filesystem::path& folder);
