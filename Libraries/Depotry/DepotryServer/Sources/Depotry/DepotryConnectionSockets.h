#pragma once

#include <cstdint>

namespace Depotry {

// The process's TCP sockets accepted on a local port (listening sockets
// excluded). The HTTP library keeps its connections to itself; these reach
// them through the file-descriptor table.
class DepotryConnectionSockets {
public:
    explicit DepotryConnectionSockets(std::uint16_t port) : port_(port) {}

    // Shuts both directions of every connection down, leaving each socket
    // open to its owner: its reads end and its writes fail there.
    int ShutDownAll() const;
    int Count() const;

private:
    template <typename Visit>
    int ForEach(Visit visit) const;

    std::uint16_t port_;
};

} // namespace Depotry
