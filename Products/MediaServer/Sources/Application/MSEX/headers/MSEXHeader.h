#pragma once

#include <cstdint>

#include "Application/MSEX/headers/CITPHeader.h"

// The CITP header of the media-server extensions, its version and its own
// content type: 26 bytes.
class MSEXHeader : public CITPPacket {
public:
    static constexpr size_t kSize = 26;
    static constexpr size_t kVersionOffset = 20;
    static constexpr uint32_t kMSEX = CITPCode("MSEX");

    MSEXHeader(uint32_t msexType = 0, uint8_t major = 1, uint8_t minor = 0) noexcept
        : citp(kMSEX)
        , versionMajor(major)
        , versionMinor(minor)
        , contentType(msexType)
    {
    }

    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    bool IsVersion10() const noexcept { return versionMajor == 1 && versionMinor == 0; }

    CITPHeader citp;
    uint8_t versionMajor;
    uint8_t versionMinor;
    uint32_t contentType;
};

// One dump line of an MSEX message, when "citpdebug" is on.
void DumpMSEXLine(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
