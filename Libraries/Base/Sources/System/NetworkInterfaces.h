#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/container/small_vector.hpp>

// One IPv4 address of an interface that is up.
struct NetworkInterface {
    std::wstring adapterName; // the system's name, such as "eth0"
    uint32_t address = 0; // network byte order
    uint32_t netmask = 0; // network byte order
};

// Machines rarely have more than a few addresses; beyond 16 it grows on the heap.
using NetworkInterfaceList = boost::container::small_vector<NetworkInterface, 16>;

// Every IPv4 address of every interface that is up, loopback included, in the
// system's order; read afresh at each call. Needs the string service.
NetworkInterfaceList GetNetworkInterfaces();

// Dotted decimal text of an address in network byte order.
std::string Ipv4ToString(uint32_t address);

// True when the text is a dotted-decimal IPv4 address (four numbers up to
// 255); the address is then written in network byte order. Host names fail.
bool StringToIpv4(std::string_view text, uint32_t& address);
