/*
 * Serialises the packets that ask for and describe libraries and their elements, in versions 1.0
 * and 1.1. Each message writes its header, then the fields that name the library, then a counted
 * list or flags, and Unpack mirrors that order. Where version 1.0 names a library by one byte, 1.1
 * packs a library id with a level and three numbers. Plain number lists go through PackNumberList
 * and UnpackNumberList, lists of records through PackRecords and UnpackRecords.
 */
#include "Application/MSEX/MSEXLibraryPackets.h"

#include <algorithm>

namespace {

// Clamps instead of casting: 300 entries give 255, where a bare cast to uint8_t would wrap to 44.
// Used for counts on the wire and in the debug lines.
uint8_t CountOf(size_t size) noexcept
{
    return static_cast<uint8_t>(std::min<size_t>(size, 255));
}

} // namespace

// Reads a one-byte count and then that many bytes, one for each number. False when the count or
// the bytes cannot be read.
bool UnpackNumberList(CITPUnPacker& reader, std::vector<uint8_t>& numbers)
{
    uint8_t count = 0;
    return reader.ReadU8(count) && reader.ReadBytes(count, numbers);
}

void PackNumberList(CITPPacketBuffer& buffer, const std::vector<uint8_t>& numbers)
{
    // The same clamped count goes in front of the list and bounds the bytes written, so the two
    // agree for a long list too: of 300 numbers the first 255 are sent. An empty list is a single
    // 0 byte.
    const uint8_t count = CountOf(numbers.size());
    buffer.WriteU8(count);
    buffer.WriteBytes(numbers.data(), count);
}

void MSEX_GELI_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    PackNumberList(buffer, libraryNumbers);
}

bool MSEX_GELI_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && UnpackNumberList(reader, libraryNumbers);
}

void MSEX_GELI_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [GELI-1.0] %hhu %hhu", Arrow(received), libraryType, CountOf(libraryNumbers.size()));
    }
}

// Differs from version 1.0 by the parent id between the type and the list, so the two layouts
// cannot be read by each other's Unpack.
void MSEX_GELI_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    parentId.Pack(buffer);
    PackNumberList(buffer, libraryNumbers);
}

bool MSEX_GELI_1_1::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && parentId.Unpack(reader) &&
           UnpackNumberList(reader, libraryNumbers);
}

void MSEX_GELI_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        // Ids are printed as level|level1.level2.level3, so an id of level 2 with the numbers 3, 7
        // and 0 shows as 2|3.7.0. The last value is the length of the list, clamped to 255.
        DumpMSEXLine("%s [GELI-1.1] %hhu %hhu|%hhu.%hhu.%hhu %hhu", Arrow(received), libraryType, parentId.level,
                     parentId.level1, parentId.level2, parentId.level3, CountOf(libraryNumbers.size()));
    }
}

// A record inside MSEX_ELIn_1_0, so no header is written here. The name has a variable length,
// which puts elementCount at no fixed offset.
void ElementLibraryInformation_1_0::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteU8(number);
    buffer.WriteU8(dmxRangeMin);
    buffer.WriteU8(dmxRangeMax);
    buffer.WriteUcs2(name);
    buffer.WriteU8(elementCount);
}

bool ElementLibraryInformation_1_0::Unpack(CITPUnPacker& reader)
{
    return reader.ReadU8(number) && reader.ReadU8(dmxRangeMin) && reader.ReadU8(dmxRangeMax) &&
           reader.ReadUcs2(name) && reader.ReadU8(elementCount);
}

// Compared with the 1.0 record, the number becomes a full id and a libraryCount is added before
// elementCount.
void ElementLibraryInformation_1_1::Pack(CITPPacketBuffer& buffer) const
{
    id.Pack(buffer);
    buffer.WriteU8(dmxRangeMin);
    buffer.WriteU8(dmxRangeMax);
    buffer.WriteUcs2(name);
    buffer.WriteU8(libraryCount);
    buffer.WriteU8(elementCount);
}

bool ElementLibraryInformation_1_1::Unpack(CITPUnPacker& reader)
{
    return id.Unpack(reader) && reader.ReadU8(dmxRangeMin) && reader.ReadU8(dmxRangeMax) && reader.ReadUcs2(name) &&
           reader.ReadU8(libraryCount) && reader.ReadU8(elementCount);
}

void MSEX_ELIn_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    // The limit of 255 is the largest value a uint8_t can hold; MSEX_ELIn_1_1 and the element
    // packets below pass the same limit.
    PackRecords<uint8_t>(buffer, libraries, 255);
}

bool MSEX_ELIn_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && UnpackRecords<uint8_t>(reader, libraries, 255);
}

void MSEX_ELIn_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [ELIn-1.0] %hhu %hhu", Arrow(received), libraryType, CountOf(libraries.size()));
    }
}

void MSEX_ELIn_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    PackRecords<uint8_t>(buffer, libraries, 255);
}

bool MSEX_ELIn_1_1::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && UnpackRecords<uint8_t>(reader, libraries, 255);
}

void MSEX_ELIn_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [ELIn-1.1] %hhu %hhu", Arrow(received), libraryType, CountOf(libraries.size()));
    }
}

// Names one library by type and number, followed by the element numbers wanted from it.
void MSEX_GEIn_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    buffer.WriteU8(libraryNumber);
    PackNumberList(buffer, elementNumbers);
}

bool MSEX_GEIn_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && reader.ReadU8(libraryNumber) &&
           UnpackNumberList(reader, elementNumbers);
}

void MSEX_GEIn_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [GEIn-1.0] %hhu %hhu %hhu", Arrow(received), libraryType, libraryNumber,
                     CountOf(elementNumbers.size()));
    }
}

void MSEX_GEIn_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    libraryId.Pack(buffer);
    PackNumberList(buffer, elementNumbers);
}

bool MSEX_GEIn_1_1::Unpack(CITPUnPacker& reader)
{
    // The id must be read in full before the list: its bytes come first, and a wrong length there
    // would make the next byte be taken for the list's count.
    return header.Unpack(reader) && reader.ReadU8(libraryType) && libraryId.Unpack(reader) &&
           UnpackNumberList(reader, elementNumbers);
}

void MSEX_GEIn_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [GEIn-1.1] %hhu %hhu|%hhu.%hhu.%hhu %hhu", Arrow(received), libraryType, libraryId.level,
                     libraryId.level1, libraryId.level2, libraryId.level3, CountOf(elementNumbers.size()));
    }
}

// A record of the MEIn packets, written without a header. The field widths here have to match
// those in Unpack, since a U32 read as a U16 would shift what follows.
void MediaInformation::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteU8(number);
    buffer.WriteU8(dmxRangeMin);
    buffer.WriteU8(dmxRangeMax);
    buffer.WriteUcs2(mediaName);
    buffer.WriteU64(mediaVersionTimestamp);
    buffer.WriteU16(mediaWidth);
    buffer.WriteU16(mediaHeight);
    buffer.WriteU32(mediaLength);
    buffer.WriteU8(mediaFPS);
}

bool MediaInformation::Unpack(CITPUnPacker& reader)
{
    return reader.ReadU8(number) && reader.ReadU8(dmxRangeMin) && reader.ReadU8(dmxRangeMax) &&
           reader.ReadUcs2(mediaName) && reader.ReadU64(mediaVersionTimestamp) && reader.ReadU16(mediaWidth) &&
           reader.ReadU16(mediaHeight) && reader.ReadU32(mediaLength) && reader.ReadU8(mediaFPS);
}

// A record of the EEIn packets. The parameter names are plain strings rather than records with
// their own Pack, so the count and the loop are written out here.
void EffectInformation::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteU8(elementNumber);
    buffer.WriteU8(dmxRangeMin);
    buffer.WriteU8(dmxRangeMax);
    buffer.WriteUcs2(effectName);
    // Taken once and used both as the written count and as the loop's bound, so no more names
    // follow than the count says: 260 names are cut to the first 255.
    const uint8_t count = CountOf(parameterNames.size());
    buffer.WriteU8(count);
    for (size_t i = 0; i < count; ++i) {
        buffer.WriteUcs2(parameterNames[i]);
    }
}

bool EffectInformation::Unpack(CITPUnPacker& reader)
{
    uint8_t count = 0;
    if (!(reader.ReadU8(elementNumber) && reader.ReadU8(dmxRangeMin) && reader.ReadU8(dmxRangeMax) &&
          reader.ReadUcs2(effectName) && reader.ReadU8(count))) {
        return false;
    }
    // Sized from the count byte, so at most 255 empty strings are made before the names are read
    // into them. A count of 0 skips the loop and succeeds.
    parameterNames.assign(count, std::wstring());
    for (std::wstring& name : parameterNames) {
        if (!reader.ReadUcs2(name)) {
            // The list keeps its full size here, with the names not yet read left empty, so it
            // must not be used after false.
            return false;
        }
    }
    return true;
}

// Unlike ELIn, no library type is written: this message carries media elements only, and effects
// have the separate EEIn packets.
void MSEX_MEIn_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryNumber);
    PackRecords<uint8_t>(buffer, elements, 255);
}

bool MSEX_MEIn_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryNumber) && UnpackRecords<uint8_t>(reader, elements, 255);
}

void MSEX_MEIn_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [MEIn-1.0] %hhu %hhu", Arrow(received), libraryNumber, CountOf(elements.size()));
    }
}

void MSEX_MEIn_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    libraryId.Pack(buffer);
    PackRecords<uint8_t>(buffer, elements, 255);
}

bool MSEX_MEIn_1_1::Unpack(CITPUnPacker& reader)
{
    // Short-circuits like the other readers: the records are not touched unless the header and the
    // library id were read.
    return header.Unpack(reader) && libraryId.Unpack(reader) && UnpackRecords<uint8_t>(reader, elements, 255);
}

void MSEX_MEIn_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [MEIn-1.1] %hhu|%hhu.%hhu.%hhu %hhu", Arrow(received), libraryId.level, libraryId.level1,
                     libraryId.level2, libraryId.level3, CountOf(elements.size()));
    }
}

// Same layout as MSEX_MEIn_1_0 up to the records, which are EffectInformation entries here. The
// content code in the header has to tell the two apart.
void MSEX_EEIn_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryNumber);
    PackRecords<uint8_t>(buffer, effects, 255);
}

bool MSEX_EEIn_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryNumber) && UnpackRecords<uint8_t>(reader, effects, 255);
}

void MSEX_EEIn_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [EEIn-1.0] %hhu %hhu", Arrow(received), libraryNumber, CountOf(effects.size()));
    }
}

void MSEX_EEIn_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    libraryId.Pack(buffer);
    PackRecords<uint8_t>(buffer, effects, 255);
}

bool MSEX_EEIn_1_1::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && libraryId.Unpack(reader) && UnpackRecords<uint8_t>(reader, effects, 255);
}

void MSEX_EEIn_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [EEIn-1.1] %hhu|%hhu.%hhu.%hhu %hhu", Arrow(received), libraryId.level, libraryId.level1,
                     libraryId.level2, libraryId.level3, CountOf(effects.size()));
    }
}

// Tells of a change to one library. There is no list, so the message ends with the flags byte.
void MSEX_ELUp_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    buffer.WriteU8(libraryNumber);
    buffer.WriteU8(updateFlags);
}

bool MSEX_ELUp_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && reader.ReadU8(libraryNumber) &&
           reader.ReadU8(updateFlags);
}

void MSEX_ELUp_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [ELUp-1.0] %hhu %hhu %hhu", Arrow(received), libraryType, libraryNumber, updateFlags);
    }
}

// The flags follow the id here, where version 1.0 has them after a one-byte library number.
void MSEX_ELUp_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    libraryId.Pack(buffer);
    buffer.WriteU8(updateFlags);
}

bool MSEX_ELUp_1_1::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && libraryId.Unpack(reader) &&
           reader.ReadU8(updateFlags);
}

void MSEX_ELUp_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        // The last value is the raw flags byte in decimal, not a count as in the list packets
        // above.
        DumpMSEXLine("%s [ELUp-1.1] %hhu %hhu|%hhu.%hhu.%hhu %hhu", Arrow(received), libraryType, libraryId.level,
                     libraryId.level1, libraryId.level2, libraryId.level3, updateFlags);
    }
}
