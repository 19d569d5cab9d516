#pragma once

#include <cstdint>
#include <memory>

#include "Pointers/T_Installable.h"
#include "System/DatagramSocket.h"

// Makes UDP sockets. The platform start-up installs the one implementation.
class DatagramSocketService : public T_Installable<DatagramSocketService> {
public:
    ~DatagramSocketService() override = default;

    // A socket bound to every local address and the port (0: one the system
    // picks). Never null: a socket whose set-up failed reports IsOpen false.
    virtual std::unique_ptr<DatagramSocket> CreateSocket(uint16_t port) = 0;
    // The same, bound to the address, given in network byte order.
    virtual std::unique_ptr<DatagramSocket> CreateSocketOnAddress(uint16_t port, uint32_t bindAddress) = 0;
};
