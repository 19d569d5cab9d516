/*
 * Declares packets that share the Pack, Unpack and Dump interface of CITPPacket. Those that travel
 * as whole messages start with a header member preset to their content code, while the layer
 * records have none and live inside the lists of SInf and LSta. Fields are public and start at
 * zero or empty, so a sender fills them in and calls Pack, and a receiver calls Unpack and reads
 * them if it returned true.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Application/MSEX/headers/MSEXHeader.h"

// Peer location (PINF PLoc), server information (SInf), layer status (LSta)
// and the fixture selection (FSEL Sele).

class CITP_PINF_PeerLocation : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    CITP_PINF_Header header{CITPCode("PLoc")};
    uint16_t listeningTCPPort = 0;
    std::wstring type;
    std::wstring name;
    std::wstring state;
};

// One entry of MSEX_SInf::layers. It does not override Dump; the enclosing packet prints its text.
class LayerInformation : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    std::wstring dmxSource; // ucs1 on the wire
};

class MSEX_SInf : public CITPPacket {
public:
    // Up to 36 layers and the master fixture.
    static constexpr size_t kMaxLayers = 37;

    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("SInf"), 1, 0};
    std::wstring productName;
    uint8_t productVersionMajor = 0;
    uint8_t productVersionMinor = 0;
    std::vector<LayerInformation> layers; // at most kMaxLayers
};

// One entry of MSEX_LSta::layers, without a header of its own. The members stand in the order in
// which Pack writes them.
class LayerStatus : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    uint8_t layerNumber = 0;
    uint8_t physicalOutput = 0;
    uint8_t mediaLibraryNumber = 0;
    uint8_t mediaNumber = 0;
    std::wstring mediaName;
    uint32_t mediaPosition = 0;
    uint32_t mediaLength = 0;
    uint8_t mediaFPS = 0;
    uint32_t layerStatusFlags = 0;
};

class MSEX_LSta : public CITPPacket {
public:
    // Separate from the constant of the same name in MSEX_SInf; both are 37 and bound their own
    // list.
    static constexpr size_t kMaxLayers = 37;

    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("LSta"), 1, 0};
    std::vector<LayerStatus> layers; // at most kMaxLayers
};

class FSEL_Sele : public CITPPacket {
public:
    // The largest count that Unpack accepts; 128 passes and 129 is refused.
    static constexpr uint16_t kMaxFixtures = 128;

    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    FSELHeader header{CITPCode("Sele")};
    uint8_t complete = 0;
    uint8_t reserved = 0;
    std::vector<uint16_t> fixtureIdentifiers; // at most kMaxFixtures
};
