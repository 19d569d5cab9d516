#pragma once

#include <string>
#include <vector>

namespace ZelTest {

// The null-terminated vector of C strings that the spawn and exec calls take
// (arguments or environment entries); it points into strings, which must
// outlive it unchanged.
inline std::vector<char*> ArgumentVector(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& entry : strings) {
        pointers.push_back(const_cast<char*>(entry.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace ZelTest
