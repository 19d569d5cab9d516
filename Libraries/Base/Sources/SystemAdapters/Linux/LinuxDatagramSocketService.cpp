#include "SystemAdapters/Linux/LinuxDatagramSocketService.h"

#include <netinet/in.h>

#include <wx/socket.h>

#include "SystemAdapters/Linux/LinuxDatagramSocket.h"

LinuxDatagramSocketService::LinuxDatagramSocketService()
{
    // Counted by the toolkit; its socket module undoes it when the toolkit ends.
    wxSocketBase::Initialize();
}

std::unique_ptr<DatagramSocket> LinuxDatagramSocketService::CreateSocket(uint16_t port)
{
    return std::make_unique<LinuxDatagramSocket>(port, htonl(INADDR_ANY));
}

std::unique_ptr<DatagramSocket> LinuxDatagramSocketService::CreateSocketOnAddress(uint16_t port, uint32_t bindAddress)
{
    return std::make_unique<LinuxDatagramSocket>(port, bindAddress);
}
