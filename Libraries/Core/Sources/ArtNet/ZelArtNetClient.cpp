/*
 * Ties a reader's registration to its lifetime and passes its reads on to the shared service.
 */
#include "ArtNet/ZelArtNetClient.h"

#include "ArtNet/ZelArtNetService.h"
#include "Tracing/ZelTraceText.h"

namespace Zel {

ArtNetClient::ArtNetClient(std::shared_ptr<ArtNetService> service, const std::string& address,
                           const std::string& secondAddress, std::uint16_t firstPortAddress, std::uint16_t count,
                           const std::string& name)
    : service_(std::move(service))
    , address_(address.substr(0, 16))
    , secondAddress_(secondAddress.substr(0, 16))
    , first_(firstPortAddress)
    , count_(count)
    , name_(name.substr(0, TraceText::Utf8Prefix(name.data(), name.size(), 48)))
{
    // The service reads the address, first port address and count through this pointer during the
    // call, so the members must be complete by now.
    service_->AddClient(this);
}

ArtNetClient::~ArtNetClient()
{
    // The service's client list holds a bare pointer, which would dangle if it stayed there.
    service_->RemoveClient(this);
}

void ArtNetClient::GetUniverseData(std::uint16_t firstPortAddress, std::span<ArtNetUniverses::Frame> frames) const
{
    service_->CopyUniverses(*this, firstPortAddress, frames);
}

} // namespace Zel
