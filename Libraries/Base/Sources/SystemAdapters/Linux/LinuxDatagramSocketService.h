#pragma once

#include "System/DatagramSocketService.h"

// Makes LinuxDatagramSocket sockets. Create it on the main thread: it starts
// the toolkit's socket layer, which the toolkit itself shuts down at exit.
class LinuxDatagramSocketService final : public DatagramSocketService {
public:
    LinuxDatagramSocketService();

    std::unique_ptr<DatagramSocket> CreateSocket(uint16_t port) override;
    std::unique_ptr<DatagramSocket> CreateSocketOnAddress(uint16_t port, uint32_t bindAddress) override;
};
