/*
 * Reads in one forward pass: blanks, one optional sign, then digits, gathered in 64 bits so that
 * the range checks run before anything can overflow.
 */
#include "Services/Controllers/AddressNumber.h"

#include <cwctype>
#include <limits>

std::optional<int32_t> ReadAddressNumber(std::wstring_view text)
{
    constexpr std::size_t kMaxCharacters = 31;
    text = text.substr(0, kMaxCharacters);
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        // One past the maximum is let through here because the sign is applied later:
        // "-2147483648" fits, while "2147483648" is refused by the check below.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}
