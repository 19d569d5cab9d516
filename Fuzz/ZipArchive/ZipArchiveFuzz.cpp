// A zip archive a user hands the server: opened, listed and every entry
// read, as the resource archive and the show files are.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <boost/filesystem.hpp>

#include "Zip/ZelZip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const boost::filesystem::path path =
        boost::filesystem::temp_directory_path() / ("ZelFuzzZip-" + std::to_string(::getpid()) + ".zip");
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            return 0;
        }
        if (size > 0) {
            std::fwrite(data, 1, size, file);
        }
        std::fclose(file);
    }
    try {
        Zel::ZipReader reader(path);
        std::string bytes;
        for (const std::string& name : reader.GetFileNames()) {
            reader.ReadFile(name, bytes);
        }
    } catch (const std::runtime_error&) {
        // Not a zip: the reader says so.
    }
    boost::filesystem::remove(path);
    return 0;
}
