#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ArtNet/ZelArtNetUniverses.h"

namespace Zel {

class ArtNetService;

// A reader of Art-Net universes: registers with the service for count
// universes from a first port address, received on the server of its
// interface address (all interfaces when the address is empty). The
// registration lasts as long as the client.
class ArtNetClient {
public:
    // Texts are kept up to 16, 16 and 48 bytes, the name cut between
    // characters. Port addresses beyond the 15-bit space are not asked for.
    ArtNetClient(std::shared_ptr<ArtNetService> service, const std::string& address,
                 const std::string& secondAddress, std::uint16_t firstPortAddress, std::uint16_t count,
                 const std::string& name);
    ~ArtNetClient();

    ArtNetClient(const ArtNetClient&) = delete;
    ArtNetClient& operator=(const ArtNetClient&) = delete;

    // Frame i: the last data received for port address first + i, or zeros.
    void GetUniverseData(std::uint16_t firstPortAddress, std::span<ArtNetUniverses::Frame> frames) const;

    const std::string& GetAddress() const noexcept { return address_; }
    const std::string& GetSecondAddress() const noexcept { return secondAddress_; }
    const std::string& GetName() const noexcept { return name_; }
    std::uint16_t GetFirstPortAddress() const noexcept { return first_; }
    std::uint16_t GetCount() const noexcept { return count_; }

private:
    const std::shared_ptr<ArtNetService> service_;
    const std::string address_;
    const std::string secondAddress_;
    const std::uint16_t first_;
    const std::uint16_t count_;
    const std::string name_;
};

} // namespace Zel
