#pragma once

#include <cstdint>

#include "Application/MSEX/headers/CITPPacket.h"

// The 20 bytes that start every message. MessageSize is packed as 0; the
// send operation stores the final length at kMessageSizeOffset.
class CITPHeader : public CITPPacket {
public:
    static constexpr size_t kSize = 20;
    static constexpr size_t kMessageSizeOffset = 8;
    static constexpr uint32_t kCookie = CITPCode("CITP");

    explicit CITPHeader(uint32_t contentType = 0) noexcept
        : contentType(contentType)
    {
    }

    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    uint32_t cookie = kCookie;
    uint8_t versionMajor = 1;
    uint8_t versionMinor = 0;
    uint8_t requestIndex[2] = {0, 0};
    uint32_t messageSize = 0;
    uint16_t messagePartCount = 1;
    uint16_t messagePart = 1;
    uint32_t contentType;
};

// A CITP header of the peer-information layer and its own content type.
class CITP_PINF_Header : public CITPPacket {
public:
    static constexpr uint32_t kPINF = CITPCode("PINF");

    explicit CITP_PINF_Header(uint32_t pinfType = 0) noexcept
        : citp(kPINF)
        , contentType(pinfType)
    {
    }

    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    CITPHeader citp;
    uint32_t contentType;
};

// A CITP header of the fixture-selection layer and its own content type.
class FSELHeader : public CITPPacket {
public:
    static constexpr uint32_t kFSEL = CITPCode("FSEL");

    explicit FSELHeader(uint32_t fselType = 0) noexcept
        : citp(kFSEL)
        , contentType(fselType)
    {
    }

    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    CITPHeader citp;
    uint32_t contentType;
};

// One dump line of a PINF or FSEL message, when "citpdebug" is on.
void DumpCITPLine(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
