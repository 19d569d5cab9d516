#pragma once

#include <cstdint>
#include <vector>

namespace Depotry {

// The process's TCP connections accepted on a local port (listening sockets
// excluded). The HTTP library keeps its connections to itself; these reach
// them through the kernel's TCP table and the process's descriptor table,
// read as files: no descriptor is used to find them, so none that another
// thread closes or reuses meanwhile is touched.
class DepotryConnectionSockets {
public:
    explicit DepotryConnectionSockets(std::uint16_t port) : port_(port) {}

    // Shuts both directions of every connection down, leaving each socket
    // open to its owner: its reads end and its writes fail there. The HTTP
    // library's threads are held meanwhile, so none of its descriptors is
    // closed, and its number reused, between finding and shutting it down.
    // False when they could not all be held: nothing was shut down.
    bool ShutDownAll() const;
    int Count() const;

private:
    // The descriptors of the port's connections, as the two tables list them.
    std::vector<int> Descriptors() const;

    std::uint16_t port_;
};

} // namespace Depotry
