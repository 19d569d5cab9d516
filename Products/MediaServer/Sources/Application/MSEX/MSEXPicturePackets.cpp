/*
 * Writes, reads and logs the thumbnail and video-source messages. Each message packs its header
 * first and then its own fields, and Unpack reads the same fields in the same order, so the two
 * must change together. A read that fails ends Unpack with false and can leave the message partly
 * filled, so its fields count only after true. Pictures go through PackPicture and UnpackPicture,
 * the fields common to GELT and GETh through MSEXThumbnailRequest, and Dump builds its line only
 * while IsDebugOn holds.
 */
#include "Application/MSEX/MSEXPicturePackets.h"

#include "Application/MSEX/MSEXLibraryPackets.h"

namespace {

// Short name for the dump calls, which need four of these per format code to fill %c%c%c%c.
char C(uint32_t code, int index)
{
    return CITPCodeChar(code, index);
}

} // namespace

// Writes 10 bytes and then the picture: 4 for the format and 2 each for width, height and size. A
// 100-byte picture thus takes 110.
void CITPPacketWithBitmap::PackPicture(CITPPacketBuffer& buffer) const
{
    buffer.WriteU32(format);
    buffer.WriteU16(width);
    buffer.WriteU16(height);
    // Without a buffer the size goes out as 0, whatever bufferSize holds, so the reader is not
    // told to expect bytes that never follow.
    const uint16_t size = buffer_ != nullptr ? bufferSize : 0;
    buffer.WriteU16(size);
    buffer.WriteBytes(buffer_, size);
}

bool CITPPacketWithBitmap::UnpackPicture(CITPUnPacker& reader)
{
    // bufferSize has to be read before ReadBytes, which takes it as the number of bytes to fetch
    // into owned_.
    if (!(reader.ReadU32(format) && reader.ReadU16(width) && reader.ReadU16(height) && reader.ReadU16(bufferSize) &&
          reader.ReadBytes(bufferSize, owned_))) {
        return false;
    }
    // Set only once the bytes are in, since filling owned_ can move its storage.
    buffer_ = owned_.data();
    return true;
}

// A fixed 10 bytes (4 + 2 + 2 + 1 + 1) that follow the header in both versions of GELT and GETh;
// changing them changes all four messages.
void MSEXThumbnailRequest::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteU32(format);
    buffer.WriteU16(width);
    buffer.WriteU16(height);
    buffer.WriteU8(flags);
    buffer.WriteU8(libraryType);
}

bool MSEXThumbnailRequest::Unpack(CITPUnPacker& reader) noexcept
{
    return reader.ReadU32(format) && reader.ReadU16(width) && reader.ReadU16(height) && reader.ReadU8(flags) &&
           reader.ReadU8(libraryType);
}

// After the header come the 10 request bytes, a count and the numbers: libraries 1, 2 and 5 take
// 10 + 1 + 3 = 14 bytes.
void MSEX_GELT_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    request.Pack(buffer);
    PackNumberList(buffer, libraryNumbers);
}

bool MSEX_GELT_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && request.Unpack(reader) && UnpackNumberList(reader, libraryNumbers);
}

void MSEX_GELT_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [GELT-1.0] %c%c%c%c %hux%hu %hhu %hhu %hhu", Arrow(received), C(request.format, 0),
                     C(request.format, 1), C(request.format, 2), C(request.format, 3), request.width, request.height,
                     request.flags, request.libraryType, static_cast<uint8_t>(libraryNumbers.size()));
    }
}

void MSEX_GELT_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    request.Pack(buffer);
    // The count is a u8, so the list is cut to 255 ids and the loop stops at the same count: of
    // 300 ids, the last 45 are dropped. Casting 300 directly would give 44.
    const uint8_t count = static_cast<uint8_t>(libraryIds.size() > 255 ? 255 : libraryIds.size());
    buffer.WriteU8(count);
    for (size_t i = 0; i < count; ++i) {
        libraryIds[i].Pack(buffer);
    }
}

bool MSEX_GELT_1_1::Unpack(CITPUnPacker& reader)
{
    uint8_t count = 0;
    if (!(header.Unpack(reader) && request.Unpack(reader) && reader.ReadU8(count))) {
        return false;
    }
    // Replaces ids left from an earlier Unpack. The u8 count bounds the list at 255 entries even
    // if the bytes then run out.
    libraryIds.assign(count, MSEXLibraryId{});
    for (MSEXLibraryId& id : libraryIds) {
        if (!id.Unpack(reader)) {
            return false;
        }
    }
    return true;
}

void MSEX_GELT_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [GELT-1.1] %c%c%c%c %hux%hu %hhu %hhu %hhu", Arrow(received), C(request.format, 0),
                     C(request.format, 1), C(request.format, 2), C(request.format, 3), request.width, request.height,
                     request.flags, request.libraryType, static_cast<uint8_t>(libraryIds.size()));
    }
}

// The library is named before the picture, whose length varies, so both u8 fields stay at fixed
// places right after the header.
void MSEX_ELTh_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    buffer.WriteU8(libraryNumber);
    PackPicture(buffer);
}

bool MSEX_ELTh_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && reader.ReadU8(libraryNumber) &&
           UnpackPicture(reader);
}

void MSEX_ELTh_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [ELTh-1.0] %c%c%c%c %hux%hu %hhu %hhu", Arrow(received), C(format, 0), C(format, 1),
                     C(format, 2), C(format, 3), width, height, libraryType, libraryNumber);
    }
}

// Differs from 1.0 only in libraryId taking the place of the u8 number.
void MSEX_ELTh_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    libraryId.Pack(buffer);
    PackPicture(buffer);
}

bool MSEX_ELTh_1_1::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && libraryId.Unpack(reader) && UnpackPicture(reader);
}

void MSEX_ELTh_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [ELTh-1.1] %c%c%c%c %hux%hu %hhu %hhu|%hhu.%hhu.%hhu", Arrow(received), C(format, 0),
                     C(format, 1), C(format, 2), C(format, 3), width, height, libraryType, libraryId.level,
                     libraryId.level1, libraryId.level2, libraryId.level3);
    }
}

// Names one library and then the wanted elements in it, whereas GELT lists libraries.
void MSEX_GETh_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    request.Pack(buffer);
    buffer.WriteU8(libraryNumber);
    PackNumberList(buffer, elementNumbers);
}

bool MSEX_GETh_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && request.Unpack(reader) && reader.ReadU8(libraryNumber) &&
           UnpackNumberList(reader, elementNumbers);
}

void MSEX_GETh_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [GETh-1.0] %c%c%c%c %hux%hu %hhu %hhu", Arrow(received), C(request.format, 0),
                     C(request.format, 1), C(request.format, 2), C(request.format, 3), request.width, request.height,
                     request.flags, request.libraryType);
    }
}

void MSEX_GETh_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    request.Pack(buffer);
    libraryId.Pack(buffer);
    PackNumberList(buffer, elementNumbers);
}

bool MSEX_GETh_1_1::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && request.Unpack(reader) && libraryId.Unpack(reader) &&
           UnpackNumberList(reader, elementNumbers);
}

void MSEX_GETh_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [GETh-1.1] %c%c%c%c %hux%hu %hhu %hhu|%hhu.%hhu.%hhu", Arrow(received),
                     C(request.format, 0), C(request.format, 1), C(request.format, 2), C(request.format, 3),
                     request.width, request.height, request.libraryType, libraryId.level, libraryId.level1,
                     libraryId.level2, libraryId.level3);
    }
}

// Three u8 fields lead here, against two in ELTh 1.0, because an element is found by its library
// and its own number.
void MSEX_EThn_1_0::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    buffer.WriteU8(libraryNumber);
    buffer.WriteU8(elementNumber);
    PackPicture(buffer);
}

bool MSEX_EThn_1_0::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && reader.ReadU8(libraryNumber) &&
           reader.ReadU8(elementNumber) && UnpackPicture(reader);
}

void MSEX_EThn_1_0::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [ETHn-1.0] %c%c%c%c %hux%hu %hhu %hhu", Arrow(received), C(format, 0), C(format, 1),
                     C(format, 2), C(format, 3), width, height, libraryNumber, elementNumber);
    }
}

// elementNumber comes after the library id, so reading it relies on libraryId.Unpack consuming
// exactly what libraryId.Pack wrote.
void MSEX_EThn_1_1::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(libraryType);
    libraryId.Pack(buffer);
    buffer.WriteU8(elementNumber);
    PackPicture(buffer);
}

bool MSEX_EThn_1_1::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU8(libraryType) && libraryId.Unpack(reader) &&
           reader.ReadU8(elementNumber) && UnpackPicture(reader);
}

void MSEX_EThn_1_1::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [EThn-1.1] %c%c%c%c %hux%hu %hhu %hhu|%hhu.%hhu.%hhu", Arrow(received), C(format, 0),
                     C(format, 1), C(format, 2), C(format, 3), width, height, libraryType, libraryId.level,
                     libraryId.level1, libraryId.level2, libraryId.level3);
    }
}

// The request has no fields, so the header is the whole message.
void MSEX_GVSr::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
}

bool MSEX_GVSr::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader);
}

void MSEX_GVSr::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [GVSr]", Arrow(received));
    }
}

// The name has no fixed length, so the 8 bytes of fields behind it can be found only by reading
// the name first.
void SourceInformation::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteU16(sourceIdentifier);
    buffer.WriteUcs2(sourceName);
    buffer.WriteU8(physicalOutput);
    buffer.WriteU8(layerNumber);
    buffer.WriteU16(flags);
    buffer.WriteU16(width);
    buffer.WriteU16(height);
}

bool SourceInformation::Unpack(CITPUnPacker& reader)
{
    return reader.ReadU16(sourceIdentifier) && reader.ReadUcs2(sourceName) && reader.ReadU8(physicalOutput) &&
           reader.ReadU8(layerNumber) && reader.ReadU16(flags) && reader.ReadU16(width) && reader.ReadU16(height);
}

void MSEX_VSrc::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    // The template argument makes the count a u16, and 65535 is the largest value that holds.
    PackRecords<uint16_t>(buffer, sources, 65535);
}

// The && reads the header before the record limit is worked out, so the position already stands
// behind it. With 112 bytes left, the count's own 2 included, the limit is 112 / 11 = 10 records.
bool MSEX_VSrc::Unpack(CITPUnPacker& reader)
{
    // Each record takes at least 11 bytes: a count beyond the bytes held fails early.
    return header.Unpack(reader) &&
           UnpackRecords<uint16_t>(reader, sources, (reader.GetLength() - reader.GetPosition()) / 11);
}

void MSEX_VSrc::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [VSrc] %hu", Arrow(received), static_cast<uint16_t>(sources.size()));
    }
}

// A fixed 12 bytes follow the header: 2 + 4 + 2 + 2 + 1 + 1.
void MSEX_RqSt::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU16(sourceIdentifier);
    buffer.WriteU32(frameFormat);
    buffer.WriteU16(frameWidth);
    buffer.WriteU16(frameHeight);
    buffer.WriteU8(fps);
    buffer.WriteU8(timeout);
}

bool MSEX_RqSt::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU16(sourceIdentifier) && reader.ReadU32(frameFormat) &&
           reader.ReadU16(frameWidth) && reader.ReadU16(frameHeight) && reader.ReadU8(fps) && reader.ReadU8(timeout);
}

void MSEX_RqSt::Dump(bool received) const
{
    if (IsDebugOn()) {
        // The cast to long matches the %ld in the format string.
        DumpMSEXLine("%s [RqSt] %ld %c%c%c%c %hux%hu %hhu %hhu", Arrow(received), static_cast<long>(sourceIdentifier),
                     C(frameFormat, 0), C(frameFormat, 1), C(frameFormat, 2), C(frameFormat, 3), frameWidth,
                     frameHeight, fps, timeout);
    }
}

// Carries one frame per message; the u16 size of the picture holds it to 65,535 bytes.
void MSEX_StFr::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU16(sourceIdentifier);
    PackPicture(buffer);
}

bool MSEX_StFr::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadU16(sourceIdentifier) && UnpackPicture(reader);
}

void MSEX_StFr::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpMSEXLine("%s [StFr] %hu %c%c%c%c %hux%hu", Arrow(received), sourceIdentifier, C(format, 0), C(format, 1),
                     C(format, 2), C(format, 3), width, height);
    }
}
