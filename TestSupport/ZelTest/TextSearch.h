#pragma once

#include <string>
#include <string_view>

namespace ZelTest {

// How often part stands in text, counted without overlaps; 0 for an empty part.
inline int CountOccurrences(std::string_view text, std::string_view part)
{
    if (part.empty()) {
        return 0;
    }
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

} // namespace ZelTest
