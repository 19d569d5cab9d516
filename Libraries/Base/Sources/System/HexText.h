#pragma once

#include <string>
#include <string_view>

// The value of one hexadecimal digit of either case; -1 for any other
// character.
int HexDigitValue(char32_t c) noexcept;
// Bytes as text of two upper-case hexadecimal digits each, no separator.
std::string HexEncode(std::string_view bytes);
// The reverse, taking either case; false (bytes emptied) for an odd length
// or a character that is no hexadecimal digit.
bool HexDecode(std::string_view text, std::string& bytes);
