#pragma once

#include <algorithm>
#include <string_view>

namespace Depotry {

// Header names, tokens and form field names compare without regard to
// case, ASCII letters only (as HTTP has it), whatever the locale.
inline bool EqualsNoCase(std::string_view a, std::string_view b) noexcept
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](unsigned char x, unsigned char y) {
               return lower(x) == lower(y);
           });
}

} // namespace Depotry
