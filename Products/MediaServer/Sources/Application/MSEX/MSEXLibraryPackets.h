/*
 * Declares the messages that ask for element libraries and their elements, the answers to them,
 * and the update notice. Each message has an MSEXHeader preset with its code and version; the
 * information classes are records that the answers hold in vectors. Version 1.1 brings in
 * MSEXLibraryId where 1.0 works with plain u8 numbers, so the layouts are not interchangeable and
 * the class has to match the version of the bytes being read.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Application/MSEX/headers/MSEXHeader.h"

// Element-library requests and answers: GELI / ELIn, GEIn / MEIn and EEIn,
// and the library-update notice ELUp, in their MSEX 1.0 and 1.1 layouts.

class MSEX_GELI_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GELI"), 1, 0};
    uint8_t libraryType = 0;
    std::vector<uint8_t> libraryNumbers; // empty: all
};

// The numbers come with a parentId here, so in 1.1 a number alone does not identify a library.
class MSEX_GELI_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GELI"), 1, 1};
    uint8_t libraryType = 0;
    MSEXLibraryId parentId;
    std::vector<uint8_t> libraryNumbers;
};

// One record inside MSEX_ELIn_1_0, not a message of its own, so it has no header. It derives from
// CITPPacket to pack and unpack through the same interface as the messages.
class ElementLibraryInformation_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    uint8_t number = 0;
    uint8_t dmxRangeMin = 0;
    uint8_t dmxRangeMax = 0;
    std::wstring name;
    uint8_t elementCount = 0;
};

// Kept apart from the 1.0 record because the id replaces the u8 number and libraryCount is new; a
// change here leaves the 1.0 answers alone.
class ElementLibraryInformation_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    MSEXLibraryId id;
    uint8_t dmxRangeMin = 0;
    uint8_t dmxRangeMax = 0;
    std::wstring name;
    uint8_t libraryCount = 0;
    uint8_t elementCount = 0;
};

class MSEX_ELIn_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("ELIn"), 1, 0};
    uint8_t libraryType = 0;
    std::vector<ElementLibraryInformation_1_0> libraries; // at most 255
};

class MSEX_ELIn_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("ELIn"), 1, 1};
    uint8_t libraryType = 0;
    std::vector<ElementLibraryInformation_1_1> libraries;
};

// Asks about the elements of one library. The answer is MEIn for media or EEIn for effects, and
// since neither carries a libraryType, the message code tells the receiver which kind of record it
// holds.
class MSEX_GEIn_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GEIn"), 1, 0};
    uint8_t libraryType = 0;
    uint8_t libraryNumber = 0;
    std::vector<uint8_t> elementNumbers; // empty: all
};

class MSEX_GEIn_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GEIn"), 1, 1};
    uint8_t libraryType = 0;
    MSEXLibraryId libraryId;
    std::vector<uint8_t> elementNumbers;
};

// Used by both MSEX_MEIn_1_0 and MSEX_MEIn_1_1, which differ in how they name the library, so a
// change to this record alters both versions.
class MediaInformation : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    uint8_t number = 0;
    uint8_t dmxRangeMin = 0;
    uint8_t dmxRangeMax = 0;
    std::wstring mediaName;
    uint64_t mediaVersionTimestamp = 0;
    uint16_t mediaWidth = 0;
    uint16_t mediaHeight = 0;
    uint32_t mediaLength = 0;
    uint8_t mediaFPS = 0;
};

// Shared by both EEIn versions in the same way. Its length varies with effectName and with the
// number and length of the parameter names, so a reader has to walk one record to find the next.
class EffectInformation : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    uint8_t elementNumber = 0;
    uint8_t dmxRangeMin = 0;
    uint8_t dmxRangeMax = 0;
    std::wstring effectName;
    std::vector<std::wstring> parameterNames; // at most 255
};

class MSEX_MEIn_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("MEIn"), 1, 0};
    uint8_t libraryNumber = 0;
    std::vector<MediaInformation> elements;
};

class MSEX_MEIn_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("MEIn"), 1, 1};
    MSEXLibraryId libraryId;
    std::vector<MediaInformation> elements;
};

class MSEX_EEIn_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("EEIn"), 1, 0};
    uint8_t libraryNumber = 0;
    std::vector<EffectInformation> effects;
};

class MSEX_EEIn_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("EEIn"), 1, 1};
    MSEXLibraryId libraryId;
    std::vector<EffectInformation> effects;
};

// Names a single library and holds no list, so changes in three libraries take three notices.
class MSEX_ELUp_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("ELUp"), 1, 0};
    uint8_t libraryType = 0;
    uint8_t libraryNumber = 0;
    uint8_t updateFlags = 0;
};

class MSEX_ELUp_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("ELUp"), 1, 1};
    uint8_t libraryType = 0;
    MSEXLibraryId libraryId;
    uint8_t updateFlags = 0;
};

// Helpers of the message classes: a u8 count and that many entries.
bool UnpackNumberList(CITPUnPacker& reader, std::vector<uint8_t>& numbers);
// The GELT and GETh messages use this pair too, so a change to the list layout reaches them as
// well. An empty list is just the count 0, one byte.
void PackNumberList(CITPPacketBuffer& buffer, const std::vector<uint8_t>& numbers);
