// An upload's Content-Type (the input's first line) and its saved body (the
// rest), read by the upload's form parser; the visual it writes must lie in
// the folder under a name the library keeps, and is removed.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include "Depotry/DepotryVisualUploadHandler.h"
#include "ZelTest/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ZelTest::TempDir folder;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = text.find('\n');
    const std::string type = text.substr(0, lineEnd);
    std::istringstream body(lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1));
    body.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    Depotry::DepotryMultipartParser parser(folder.path().string());
    try {
        parser.parse(type, body);
    } catch (const std::exception&) {
        // Every refusal is an exception with a text; crashes are what is sought.
    }
    const std::string& stored = parser.visual_file_path();
    if (!stored.empty()) {
        const std::string name = stored.substr(stored.rfind('/') + 1);
        const bool control = std::any_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
        if (stored != folder.path().string() + "/" + name || name.find('\\') != std::string::npos || control ||
            name == "." || name == "..") {
            __builtin_trap(); // a name that leaves the folder, or one the library would not load
        }
        ::unlink(stored.c_str());
    }
    return 0;
}
