/*
 * Packs and unpacks the CITP header, then the version bytes and content type; both methods must
 * keep the same field order.
 */
#include "Application/MSEX/headers/MSEXHeader.h"

void MSEXHeader::Pack(CITPPacketBuffer& buffer) const
{
    citp.Pack(buffer);
    buffer.WriteU8(versionMajor);
    buffer.WriteU8(versionMinor);
    buffer.WriteU32(contentType);
}

bool MSEXHeader::Unpack(CITPUnPacker& reader)
{
    return citp.Unpack(reader) && reader.ReadU8(versionMajor) && reader.ReadU8(versionMinor) &&
           reader.ReadU32(contentType);
}
