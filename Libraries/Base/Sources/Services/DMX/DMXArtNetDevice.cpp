#include "Services/DMX/DMXArtNetDevice.h"

#include <arpa/inet.h>

#include <algorithm>

#include "ArtNet/ZelArtNetClient.h"
#include "ArtNet/ZelArtNetService.h"
#include "Log/ZelLog.h"
#include "System/WideText.h"

namespace {

constexpr int32_t kPortAddressCount = 0x8000;


} // namespace

DMXArtNetDevice::DMXArtNetDevice(std::wstring_view name, int32_t subnet, int32_t firstUniverse, int32_t universeCount)
    : DMXDevice(name)
    , subnet_(subnet)
{
    SetUniverses(firstUniverse, universeCount);
}

DMXArtNetDevice::~DMXArtNetDevice()
{
    Stop();
}

bool DMXArtNetDevice::Start()
{
    const int32_t count = GetUniverseCount();
    if (count < 0 || count > kMaxUniverses) {
        ZEL_LOG_ERROR("Art-Net input: %d universes is outside 0 to %d", count, kMaxUniverses);
        return false;
    }
    const int64_t first = int64_t{subnet_} * 16 + GetFirstUniverse();
    if (subnet_ < 0 || GetFirstUniverse() < 0 || first + count > kPortAddressCount) {
        ZEL_LOG_ERROR("Art-Net input: Sub-Net %d and Universe %d are outside the Art-Net port addresses", subnet_,
                      GetFirstUniverse());
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(clientMutex_);
        OpenClient();
    }
    SetOpen(true);
    return true;
}

void DMXArtNetDevice::Stop()
{
    // No poll runs once the device is closed.
    SetOpen(false);
    std::lock_guard<std::mutex> lock(clientMutex_);
    client_.reset();
}

std::string DMXArtNetDevice::ClientAddress(std::wstring_view ipAddress)
{
    const std::string text = WideToUtf8(ipAddress);
    in_addr parsed{};
    return ::inet_pton(AF_INET, text.c_str(), &parsed) == 1 ? text : std::string();
}

void DMXArtNetDevice::OpenClient()
{
    const std::string address = ClientAddress(ipAddress_);

    client_.reset();
    clientFirst_ = static_cast<uint16_t>(FirstPortAddress());
    clientUniverse_ = GetFirstUniverse();
    std::shared_ptr<Zel::ArtNetService> service = service_ ? service_ : Zel::Singleton<Zel::ArtNetService>::instance_;
    if (service) {
        client_ = std::make_unique<Zel::ArtNetClient>(service, address, std::string(), clientFirst_,
                                                      static_cast<uint16_t>(GetUniverseCount()), "Pravion");
    } else {
        ZEL_LOG_ERROR("Art-Net input: there is no Art-Net service, no universe will arrive");
    }
    const auto count = static_cast<std::size_t>(GetUniverseCount());
    copies_.assign(count, Frame{});
    incoming_.assign(count, Frame{});
}

void DMXArtNetDevice::Poll(double time)
{
    {
        std::lock_guard<std::mutex> lock(clientMutex_);
        if (client_) {
            client_->GetUniverseData(clientFirst_, incoming_);
            for (std::size_t i = 0; i < incoming_.size(); ++i) {
                if (incoming_[i] != copies_[i]) {
                    copies_[i] = incoming_[i];
                    SetUniverseData(clientUniverse_ + static_cast<int32_t>(i), copies_[i].data(),
                                    kChannelsPerUniverse);
                }
            }
        }
    }
    DMXDevice::Poll(time);
}

bool DMXArtNetDevice::OverlapsUniverses(const std::vector<uint16_t>& portAddresses) const
{
    const int64_t first = FirstPortAddress();
    const int64_t end = first + GetUniverseCount();
    return std::any_of(portAddresses.begin(), portAddresses.end(),
                       [&](uint16_t address) { return address >= first && address < end; });
}
