#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Services/DMX/DMXDevice.h"

// The Art-Net DMX input (interface kind 0): the universes that the program's
// Art-Net service receives. Its addressing comes from the preferences; the
// received universes reach it through the Art-Net input.
class DMXArtNetDevice final : public DMXDevice {
public:
    DMXArtNetDevice(std::wstring_view name, int32_t subnet, int32_t universe, int32_t universeCount,
                    std::wstring_view nodeName);

    bool IsOpen() override { return open_; }
    bool Init() override { return true; }
    void Uninit() override;
    // Marks the device open and makes its universe buffer.
    bool Start() override;
    // Clears the open mark and frees the buffer.
    void Stop() override;
    int32_t GetInterfaceKind() override { return 0; }

    void SetNodeName(std::wstring_view nodeName) { nodeName_ = nodeName; }
    void SetSubnet(int32_t subnet) noexcept { subnet_ = subnet; }
    void SetUniverse(int32_t universe, int32_t universeCount);
    // "ALL" for every local address.
    void SetNetworkAddress(std::wstring_view address) { networkAddress_ = address; }

    const std::wstring& GetNodeName() const noexcept { return nodeName_; }
    int32_t GetSubnet() const noexcept { return subnet_; }
    const std::wstring& GetNetworkAddress() const noexcept { return networkAddress_; }
    std::size_t GetBufferSize() const noexcept { return buffer_.size(); }

private:
    int32_t subnet_;
    std::wstring nodeName_;
    std::wstring networkAddress_ = L"ALL";
    bool open_ = false;
    std::vector<uint8_t> buffer_;
};
