#include "Depotry/DepotryHTTPServer.h"

#include <random>

namespace Depotry {

DepotryHTTPServer::DepotryHTTPServer()
{
    std::random_device source;
    std::uniform_int_distribution<unsigned> byte(0, 255);
    for (std::uint8_t& value : serverId_) {
        value = static_cast<std::uint8_t>(byte(source));
    }
    // An RFC 4122 version 4 identifier, as clients read it.
    serverId_[6] = static_cast<std::uint8_t>((serverId_[6] & 0x0F) | 0x40);
    serverId_[8] = static_cast<std::uint8_t>((serverId_[8] & 0x3F) | 0x80);
}

} // namespace Depotry
