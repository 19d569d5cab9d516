#pragma once

#include <cstdint>

#include "System/DatagramSocket.h"

// An IPv4 UDP socket over the BSD socket calls: address and port reuse,
// non-blocking, broadcast allowed.
class LinuxDatagramSocket final : public DatagramSocket {
public:
    // Binds to the port and the address (network byte order). Failures are
    // silent and show only in IsOpen.
    LinuxDatagramSocket(uint16_t port, uint32_t bindAddress);
    ~LinuxDatagramSocket() override;

    bool IsOpen() const override;
    bool JoinMulticastGroup(uint32_t group) override;
    bool Broadcast(uint16_t port, const void* data, size_t length) override;
    bool SendTo(const DatagramAddress& to, const void* data, size_t length) override;
    bool ReceiveFrom(DatagramAddress& from, void* buffer, size_t& size) override;
    bool SendToAddress(const wxIPV4address& to, const void* data, size_t length) override;
    bool ReceiveFromAddress(wxIPV4address& from, void* buffer, size_t& size) override;

    // The descriptor, for waiting on it with poll; negative when none was made.
    int GetDescriptor() const { return descriptor_; }

private:
    bool SetUp(uint16_t port, uint32_t bindAddress);

    int descriptor_ = -1;
    bool ready_ = false;
};
