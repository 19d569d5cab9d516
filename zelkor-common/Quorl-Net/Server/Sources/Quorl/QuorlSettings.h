#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Quorl/QuorlWire.h"

namespace Quorl {

// Where a server listens and whom it asks: "Quorl-Net.xml" in the
// preferences folder, defaults where it is missing.
struct QuorlSettings {
    std::string name;
    std::string address = "0.0.0.0";
    uint16_t serverPort = kServerPort;
    uint16_t discoveryPort = kDiscoveryPort;
    // Each discovery request goes to all of these (a broadcast address or
    // single controllers and servers).
    std::vector<std::string> discoveryTargets = {"255.255.255.255"};
    int discoveryIntervalMs = 1000;
    // Controllers and servers silent this long are dropped.
    int peerTimeoutMs = 5000;

    static constexpr const char* kFileName = "Quorl-Net.xml";
    // A file that cannot be read is kept as ".bad" and the defaults are used.
    static QuorlSettings Read(const std::filesystem::path& preferencesFolder, const std::string& defaultName);
};

} // namespace Quorl
