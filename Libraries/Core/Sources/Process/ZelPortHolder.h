#pragma once

#include <cstdint>
#include <string>

namespace Zel {

// The program of this machine's network that holds a local IPv4 port, as
// the kernel lists its sockets: "name" (process N), or empty when it cannot
// be known (a process of another user, none found). A TCP port counts only
// while a socket listens on it.
std::string PortHolder(bool udp, uint16_t port);

} // namespace Zel
