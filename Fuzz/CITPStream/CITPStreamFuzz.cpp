// What a console sends over its TCP connection: the byte stream cut into
// reads of varying size (the first input byte picks them), split into
// messages as the server does, and every message read by the classes the
// server reads its type with.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Application/MSEX/CITPStatusPackets.h"
#include "Application/MSEX/CITPStreamSplitter.h"
#include "Application/MSEX/MSEXLibraryPackets.h"
#include "Application/MSEX/MSEXPicturePackets.h"
#include "Application/MSEX/headers/MSEXHeader.h"

namespace {

template <typename Packet>
void UnpackOne(const uint8_t* data, size_t length)
{
    Packet packet;
    CITPUnPacker reader(data, length);
    packet.Unpack(reader);
}

template <typename... Packets>
void UnpackAs(const uint8_t* data, size_t length)
{
    (UnpackOne<Packets>(data, length), ...);
}

bool ReadMessage(const uint8_t* data, size_t length, uint32_t contentType)
{
    if (contentType == MSEXHeader::kMSEX) {
        MSEXHeader header;
        CITPUnPacker reader(data, length);
        if (header.Unpack(reader)) {
            UnpackAs<MSEX_GELI_1_0, MSEX_GELI_1_1, MSEX_GELT_1_0, MSEX_GELT_1_1, MSEX_GEIn_1_0, MSEX_GEIn_1_1,
                     MSEX_GETh_1_0, MSEX_GETh_1_1, MSEX_GVSr, MSEX_RqSt>(data, length);
        }
    } else if (contentType == FSELHeader::kFSEL) {
        UnpackAs<FSELHeader, FSEL_Sele>(data, length);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t readSize = 1 + data[0] % 64 * 16;
    const std::span<const uint8_t> stream(data + 1, size - 1);
    std::vector<uint8_t> carry;
    for (size_t at = 0; at < stream.size(); at += readSize) {
        CITPStreamSplitter::Split(carry, stream.subspan(at, std::min(readSize, stream.size() - at)), ReadMessage);
        if (carry.size() > CITPStreamSplitter::kLargestMessage) {
            __builtin_trap(); // the carry is bounded by the largest message
        }
    }
    return 0;
}
