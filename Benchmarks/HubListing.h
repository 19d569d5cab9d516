/*
 * Builds the same JSON text on each call, appending every element with a trailing comma and
 * dropping the last one before its array closes.
 */
#pragma once

#include <string>

namespace HubBench {

constexpr const char* kListingHash = "00112233445566778899aabbccddeeff";

// A listing of the library's shape: 247 folders, 20 files in each of the first ten.
inline std::string MakeListing()
{
    std::string listing = "{\"folders\":[";
    for (int folder = 0; folder < 247; ++folder) {
        listing += "{\"slot\":" + std::to_string(folder) + ",\"name\":\"Folder " + std::to_string(folder) +
                   "\",\"files\":[";
        for (int slot = 1; folder < 10 && slot <= 20; ++slot) {
            listing += "{\"slot\":" + std::to_string(slot) +
                       ",\"hash\":\"0123456789abcdef0123456789abcdef\",\"name\":\"clip.mov\"},";
        }
        // From folder 10 on the text ends in '[' here, so nothing is removed and the array stays
        // empty.
        if (listing.back() == ',') {
            listing.pop_back();
        }
        listing += "]},";
    }
    // Needs no check, since the last folder always leaves a comma.
    listing.pop_back();
    listing += "],\"hash\":\"" + std::string(kListingHash) + "\"}";
    return listing;
}

} // namespace HubBench
