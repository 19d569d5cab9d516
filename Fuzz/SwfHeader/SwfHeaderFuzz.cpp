// The first bytes of a Flash movie file as the player reads its header.
// Whatever the bytes, the reader stays inside them, an uncompressed header
// it accepts states more than 20 bytes, and bytes after what it needs change
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Services/VisualSources/MoviePlayers/SwfHeader.h"

namespace {

bool Same(const SwfHeader& a, const SwfHeader& b)
{
    return a.version == b.version && a.fileLength == b.fileLength && a.xMin == b.xMin && a.xMax == b.xMax &&
           a.yMin == b.yMin && a.yMax == b.yMax && a.frameRate == b.frameRate && a.frameCount == b.frameCount;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact copy, so a read past the end is seen.
    std::vector<std::uint8_t> bytes(data, data + size);
    SwfHeader header;
    const SwfHeader::Result result = SwfHeader::Parse(bytes.empty() ? nullptr : bytes.data(), bytes.size(), header);
    if (result == SwfHeader::Result::kRead && bytes[0] == 'F' && header.fileLength <= 20) {
        std::abort();
    }
    if (result == SwfHeader::Result::kRead && bytes[0] == 'C' && header.frameRate != 24) {
        std::abort();
    }
    bytes.resize(bytes.size() + SwfHeader::kMaxBytes, 0xA5);
    SwfHeader longer;
    const SwfHeader::Result again = SwfHeader::Parse(bytes.data(), bytes.size(), longer);
    if (result != SwfHeader::Result::kInvalid && (again != result || !Same(header, longer))) {
        std::abort();
    }
    return 0;
}
