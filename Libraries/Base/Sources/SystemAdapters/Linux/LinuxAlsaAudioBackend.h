#pragma once

#include "SystemAdapters/Linux/LinuxAudioBackend.h"

// ALSA PCM devices: listed from the "pcm" name hints, opened by their ALSA
// name with 16-bit interleaved access and polled so that Interrupt can wake
// a waiting transfer.
class LinuxAlsaAudioBackend final : public LinuxAudioBackend {
public:
    int ListDevices(std::vector<LinuxAudioDeviceInfo>& devices) override;
    std::unique_ptr<LinuxAudioStream> OpenStream(LinuxAudioDirection direction, const std::string& uid,
                                                 const LinuxAudioFormat& format, int& error) override;
};
