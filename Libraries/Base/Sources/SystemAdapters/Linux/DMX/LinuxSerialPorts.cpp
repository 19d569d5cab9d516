/*
 * Finds USB serial ports by resolving each tty entry's device link and climbing from there to the
 * USB device that provides it.
 */
#include "SystemAdapters/Linux/DMX/LinuxSerialPorts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

std::string FirstLine(const std::filesystem::path& file)
{
    // A file that is missing or cannot be read gives an empty string.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::vector<SerialPortInfo> ListUsbSerialPorts(const std::string& ttyClass)
{
    namespace fs = std::filesystem;
    std::vector<SerialPortInfo> ports;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ttyClass, error)) {
        // The link must be resolved first, or the parent folders would be those of the class
        // folder. Entries without a device fail here and are skipped.
        const fs::path device = fs::canonical(entry.path() / "device", error);
        if (error) {
            error.clear();
            continue;
        }
        // The USB device is the nearest folder above the port that has a vendor id.
        for (fs::path at = device; at.has_relative_path() && at != at.root_path(); at = at.parent_path()) {
            // For a port under ".../1-2/1-2:1.0/ttyUSB0" the interface folder "1-2:1.0" has no
            // idVendor, so the climb goes on to "1-2".
            if (fs::exists(at / "idVendor", error)) {
                ports.push_back({"/dev/" + entry.path().filename().string(), FirstLine(at / "product"),
                                 FirstLine(at / "serial")});
                break;
            }
        }
        error.clear();
    }
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return ports;
}
