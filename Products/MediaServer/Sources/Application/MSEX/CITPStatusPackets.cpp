/*
 * Turns status and selection packets into bytes and back. Pack writes the header and then the
 * fields in wire order, and Unpack reads them in exactly that order, so a field added or moved in
 * one must change in the other. SInf and LSta hold lists of smaller records, which have no header
 * of their own and are packed through PackRecords and UnpackRecords under the kMaxLayers limit.
 * Unpack returns false at the first read that fails, and the object may then be partly filled.
 */
#include "Application/MSEX/CITPStatusPackets.h"

#include <algorithm>

void CITP_PINF_PeerLocation::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU16(listeningTCPPort);
    buffer.WriteUcs1(type);
    buffer.WriteUcs1(name);
    buffer.WriteUcs1(state);
}

bool CITP_PINF_PeerLocation::Unpack(CITPUnPacker& reader)
{
    // The && chain stops at the first failed read, so later fields keep their old values and the
    // packet must not be used after false.
    return header.Unpack(reader) && reader.ReadU16(listeningTCPPort) && reader.ReadUcs1(type) &&
           reader.ReadUcs1(name) && reader.ReadUcs1(state);
}

void CITP_PINF_PeerLocation::Dump(bool received) const
{
    if (IsDebugOn()) {
        header.Dump(received);
        DumpCITPLine("%s [PLoc] \"%ls\" \"%ls\" \"%ls\"", Arrow(received), type.c_str(), name.c_str(),
                     state.c_str());
    }
}

// Only the record's body is written; the enclosing MSEX_SInf writes the message header.
void LayerInformation::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteUcs1(dmxSource);
}

bool LayerInformation::Unpack(CITPUnPacker& reader)
{
    return reader.ReadUcs1(dmxSource);
}

void MSEX_SInf::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteUcs2(productName);
    buffer.WriteU8(productVersionMajor);
    buffer.WriteU8(productVersionMinor);
    PackRecords<uint8_t>(buffer, layers, kMaxLayers);
}

bool MSEX_SInf::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && reader.ReadUcs2(productName) && reader.ReadU8(productVersionMajor) &&
           reader.ReadU8(productVersionMinor) && UnpackRecords<uint8_t>(reader, layers, kMaxLayers);
}

void MSEX_SInf::Dump(bool received) const
{
    // Leaving early also spares the loop over the layers when debug output is off.
    if (!IsDebugOn()) {
        return;
    }
    DumpMSEXLine("%s [SInf] \"%ls\" %d.%d %d", Arrow(received), productName.c_str(), productVersionMajor,
                 productVersionMinor, static_cast<int>(layers.size()));
    for (const LayerInformation& layer : layers) {
        DumpMSEXLine("%ls", layer.dmxSource.c_str());
    }
}

void LayerStatus::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteU8(layerNumber);
    buffer.WriteU8(physicalOutput);
    buffer.WriteU8(mediaLibraryNumber);
    buffer.WriteU8(mediaNumber);
    buffer.WriteUcs2(mediaName);
    buffer.WriteU32(mediaPosition);
    buffer.WriteU32(mediaLength);
    buffer.WriteU8(mediaFPS);
    buffer.WriteU32(layerStatusFlags);
}

// The name in the middle has a variable length, so the fields after it have no fixed offset and
// can only be reached by reading in order.
bool LayerStatus::Unpack(CITPUnPacker& reader)
{
    return reader.ReadU8(layerNumber) && reader.ReadU8(physicalOutput) && reader.ReadU8(mediaLibraryNumber) &&
           reader.ReadU8(mediaNumber) && reader.ReadUcs2(mediaName) && reader.ReadU32(mediaPosition) &&
           reader.ReadU32(mediaLength) && reader.ReadU8(mediaFPS) && reader.ReadU32(layerStatusFlags);
}

void MSEX_LSta::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    PackRecords<uint8_t>(buffer, layers, kMaxLayers);
}

bool MSEX_LSta::Unpack(CITPUnPacker& reader)
{
    return header.Unpack(reader) && UnpackRecords<uint8_t>(reader, layers, kMaxLayers);
}

void MSEX_LSta::Dump(bool received) const
{
    if (IsDebugOn()) {
        // Logs the number of layers only, not their contents.
        DumpMSEXLine("%s [LSta] %hhu", Arrow(received), static_cast<uint8_t>(layers.size()));
    }
}

void FSEL_Sele::Pack(CITPPacketBuffer& buffer) const
{
    header.Pack(buffer);
    buffer.WriteU8(complete);
    buffer.WriteU8(reserved);
    const uint16_t count = static_cast<uint16_t>(fixtureIdentifiers.size());
    buffer.WriteU16(count);
    if (count >= 1 && count <= kMaxFixtures) {
        for (const uint16_t identifier : fixtureIdentifiers) {
            buffer.WriteU16(identifier);
        }
    }
}

// The count is checked against kMaxFixtures before the list is sized, so a message claiming 129
// fixtures is refused without reading one. A count of 0 is valid and gives an empty list.
bool FSEL_Sele::Unpack(CITPUnPacker& reader)
{
    uint16_t count = 0;
    if (!(header.Unpack(reader) && reader.ReadU8(complete) && reader.ReadU8(reserved) && reader.ReadU16(count)) ||
        count > kMaxFixtures) {
        return false;
    }
    // Replaces identifiers left from an earlier use. If the data ends early, the unread entries
    // stay 0 and the result is false.
    fixtureIdentifiers.assign(count, 0);
    for (uint16_t& identifier : fixtureIdentifiers) {
        if (!reader.ReadU16(identifier)) {
            return false;
        }
    }
    return true;
}

void FSEL_Sele::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpCITPLine("%s [Sele]", Arrow(received));
    }
}
