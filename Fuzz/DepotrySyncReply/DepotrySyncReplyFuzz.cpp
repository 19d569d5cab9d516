// The two headers of a source's reply that a sync between servers reads:
// the source's id and the visual's hexadecimal file name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "Depotry/DepotryVisualSyncHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Depotry::DepotryVisualSyncHandler::read_id(text);
    try {
        const std::string name = Depotry::DepotryVisualSyncHandler::read_original_filename(text);
        const bool control = std::any_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
        if (name.find_first_of("/\\") != std::string::npos || name == "." || name == ".." || control) {
            __builtin_trap(); // a name that leaves the sync's directory
        }
    } catch (const std::exception&) {
        // Refusals are exceptions with a text.
    }
    return 0;
}
