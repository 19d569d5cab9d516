#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A number inside a channel address, read like the C library's decimal
// reading of at most 31 characters: leading blanks and a sign, digits up to
// the first other character, no digits 0. None when the value does not fit a
// signed 32-bit integer.
std::optional<int32_t> ReadAddressNumber(std::wstring_view text);
