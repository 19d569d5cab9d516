#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <vector>

namespace ZelConnect {

// One entry of the machine's interface list, as far as discovery looks at it.
struct InterfaceAddress {
    unsigned int flags = 0;            // IFF_UP, IFF_LOOPBACK, ...
    sa_family_t family = AF_UNSPEC;    // of the entry's address; AF_UNSPEC when it has none
    std::optional<in_addr> address;    // set for IPv4 entries that have an address
    std::optional<in_addr> netmask;    // set for IPv4 entries that have a netmask
};

using InterfaceAddressList = std::vector<InterfaceAddress>;

// The machine's interface list in its own order (getifaddrs); empty when it
// cannot be read.
InterfaceAddressList ReadInterfaceAddresses();

} // namespace ZelConnect
