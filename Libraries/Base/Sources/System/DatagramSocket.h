#pragma once

#include <cstddef>
#include <cstdint>

class wxIPV4address;

// An IPv4 datagram end point. Address and port are in host byte order: the
// first dotted number is the most significant byte of the address.
struct DatagramAddress {
    static constexpr uint16_t kFamilyIpv4 = 2;

    uint16_t family = kFamilyIpv4;
    uint32_t address = 0;
    uint16_t port = 0;
};

// A UDP socket made by the DatagramSocketService. Used by one thread at a
// time; it has no lock. Deleting it closes it.
class DatagramSocket {
public:
    // True when every set-up step of the socket succeeded.
    virtual bool IsOpen() const = 0;
    virtual ~DatagramSocket() = default;

    DatagramSocket() = default;
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Sets a multicast time-to-live of 127 and joins the group (host byte
    // order) on the default interface. Failures are logged.
    virtual bool JoinMulticastGroup(uint32_t group) = 0;
    // Sends to 255.255.255.255 on the port; true when every byte was sent.
    virtual bool Broadcast(uint16_t port, const void* data, size_t length) = 0;
    // True when every byte was sent; failures are left to the caller to report.
    virtual bool SendTo(const DatagramAddress& to, const void* data, size_t length) = 0;
    // Takes one pending datagram without waiting: size becomes its length (cut
    // to the buffer) and from its sender. Nothing pending: size 0, true. On an
    // error: false, size unchanged.
    virtual bool ReceiveFrom(DatagramAddress& from, void* buffer, size_t& size) = 0;
    // The same with the toolkit's address; only the sender's host is written.
    virtual bool SendToAddress(const wxIPV4address& to, const void* data, size_t length) = 0;
    virtual bool ReceiveFromAddress(wxIPV4address& from, void* buffer, size_t& size) = 0;
};
