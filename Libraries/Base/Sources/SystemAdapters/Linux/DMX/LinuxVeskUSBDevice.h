#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "Services/DMX/VeskUSBDevice.h"

// One Vesk USB-DMX widget on its serial port (57600 baud, 8N1, raw). Init
// configures the port and reads the widget's parameters; while running, a
// reader thread asks for DMX input and copies every frame into a 512-byte
// buffer, which each poll passes to universe 0.
class LinuxVeskUSBDevice final : public VeskUSBDevice {
public:
    static constexpr uint8_t kPacketDmxIn = 4;
    static constexpr uint8_t kPacketDmxInData = 5;
    static constexpr uint8_t kPacketDmxStop = 8;
    static constexpr uint8_t kPacketGetParams = 20;
    static constexpr uint8_t kPacketParams = 21;

    LinuxVeskUSBDevice(std::wstring_view name, std::wstring_view portPath, std::wstring_view productName);
    ~LinuxVeskUSBDevice() override;

    void Poll(double time) override;
    bool Init() override;
    void Uninit() override;
    bool Start() override;
    void Stop() override;

    // The packet of a type with its payload: start byte, type, length low and
    // high, header sum, payload, packet sum.
    static std::string BuildPacket(uint8_t type, const uint8_t* payload, uint16_t length);

private:
    int ConfigurePort();
    int SendPacket(uint8_t type, const uint8_t* payload, uint16_t length);
    // 0 with the payload, -1 for no or a broken packet, -2 when the port failed at once.
    int ReceivePacket(uint8_t type, uint8_t* buffer, uint16_t capacity, uint16_t& length);
    // 1 with a byte, 0 when none is there yet, -1 when the port failed.
    int ReadByte(uint8_t& byte);
    void ClosePort();
    void ReaderMain();
    std::string PortText() const;

    std::wstring productName_;
    termios savedAttributes_{};
    int port_ = -1;
    bool initialised_ = false;
    // Written a whole frame at a time by the reader, so a poll never sees half of one.
    std::mutex bufferMutex_;
    std::array<uint8_t, kChannelsPerUniverse> buffer_{};
    std::atomic<bool> stopRequest_{false};
    std::thread reader_;
};
