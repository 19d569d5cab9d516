#pragma once

#include <string>
#include <vector>

// A serial port that a USB device provides, as the kernel lists it.
struct SerialPortInfo {
    std::string path;        // "/dev/ttyUSB0"
    std::string description; // the USB product string, may be empty
    std::string serial;      // the USB serial number, may be empty
};

// The USB serial ports under the tty class folder (normally /sys/class/tty),
// sorted by path.
std::vector<SerialPortInfo> ListUsbSerialPorts(const std::string& ttyClass = "/sys/class/tty");
