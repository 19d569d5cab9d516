#include "Services/VisualSources/MoviePlayers/SwfHeader.h"

#include <cstdio>
#include <memory>

#include "System/SysFileSystem.h"
#include "System/ZelFile.h"

namespace {

// Most significant bit first, as the frame rectangle is packed.
class BitReader {
public:
    BitReader(const uint8_t* bytes, size_t size)
        : bytes_(bytes)
        , size_(size)
    {
    }

    bool Read(unsigned count, uint32_t& value)
    {
        value = 0;
        for (unsigned i = 0; i < count; ++i) {
            const size_t byte = bit_ / 8;
            if (byte >= size_) {
                return false;
            }
            value = (value << 1) | ((bytes_[byte] >> (7 - bit_ % 8)) & 1U);
            ++bit_;
        }
        return true;
    }

    bool ReadSigned(unsigned count, int16_t& value)
    {
        uint32_t raw = 0;
        if (!Read(count, raw)) {
            return false;
        }
        int64_t signedValue = raw;
        if (count > 0 && (raw & (1U << (count - 1))) != 0) {
            signedValue -= int64_t{1} << count;
        }
        value = static_cast<int16_t>(signedValue);
        return true;
    }

    size_t NextByte() const noexcept { return (bit_ + 7) / 8; }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t bit_ = 0;
};

} // namespace

SwfHeader::Result SwfHeader::Parse(const uint8_t* bytes, size_t size, SwfHeader& header)
{
    header = SwfHeader{};
    if (bytes == nullptr || size < 8 || (bytes[0] != 'F' && bytes[0] != 'C') || bytes[1] != 'W' || bytes[2] != 'S') {
        return Result::kInvalid;
    }
    if (bytes[0] == 'C') {
        header.frameRate = 24;
        return Result::kRead;
    }
    header.version = bytes[3];
    header.fileLength = static_cast<uint32_t>(bytes[4]) | (static_cast<uint32_t>(bytes[5]) << 8) |
                        (static_cast<uint32_t>(bytes[6]) << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
    if (header.fileLength <= 20) {
        return Result::kTooShort;
    }
    BitReader bits(bytes + 8, size - 8);
    uint32_t fieldBits = 0;
    if (!bits.Read(5, fieldBits) || !bits.ReadSigned(fieldBits, header.xMin) ||
        !bits.ReadSigned(fieldBits, header.xMax) || !bits.ReadSigned(fieldBits, header.yMin) ||
        !bits.ReadSigned(fieldBits, header.yMax)) {
        return Result::kInvalid;
    }
    const size_t at = 8 + bits.NextByte();
    if (at + 4 > size) {
        return Result::kInvalid;
    }
    // The rate's fractional byte comes first and is dropped.
    header.frameRate = bytes[at + 1];
    header.frameCount = static_cast<uint16_t>(bytes[at + 2] | (bytes[at + 3] << 8));
    return Result::kRead;
}

bool SwfHeader::Read(const std::wstring& path, SwfHeader& header)
{
    header = SwfHeader{};
    SysFileSystem* files = SysFileSystem::Get();
    std::unique_ptr<ZelFile> file = files != nullptr ? files->Open(path, L"rb") : nullptr;
    if (!file) {
        return false;
    }
    uint8_t bytes[kMaxBytes] = {};
    const size_t got = file->Read(bytes, 1, sizeof bytes);
    const Result result = Parse(bytes, got, header);
    if (result == Result::kTooShort) {
        std::printf("ERROR: file size is too short\n");
        std::fflush(stdout);
    }
    return result == Result::kRead;
}
