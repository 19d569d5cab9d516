#include "ZelConnect/InterfaceAddress.h"

#include <ifaddrs.h>

#include <memory>

namespace ZelConnect {
namespace {

std::optional<in_addr> Ipv4Of(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET) {
        return std::nullopt;
    }
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
}

} // namespace

InterfaceAddressList ReadInterfaceAddresses()
{
    ifaddrs* first = nullptr;
    if (::getifaddrs(&first) != 0) {
        return {};
    }
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(first, ::freeifaddrs);

    InterfaceAddressList entries;
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        InterfaceAddress address;
        address.flags = entry->ifa_flags;
        address.family = entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        address.address = Ipv4Of(entry->ifa_addr);
        if (address.family == AF_INET && entry->ifa_netmask != nullptr) {
            // An IPv4 entry's netmask is an IPv4 socket address whatever family it names.
            address.netmask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr;
        }
        entries.push_back(address);
    }
    return entries;
}

} // namespace ZelConnect
