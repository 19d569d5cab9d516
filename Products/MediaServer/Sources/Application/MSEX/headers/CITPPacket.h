#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Four-character codes of the protocol: the four bytes in wire order, held as
// their little-endian 32-bit value, so a code read from the wire compares
// directly with the constant.
constexpr uint32_t CITPCode(const char (&text)[5]) noexcept
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// The code's four characters in wire order, for "%c%c%c%c" log lines.
constexpr char CITPCodeChar(uint32_t code, int index) noexcept
{
    return static_cast<char>((code >> (8 * index)) & 0xFFu);
}

// The bytes of one message being written: little-endian numbers, UTF-16LE
// (ucs2) and UTF-8 (ucs1) strings with their terminators.
class CITPPacketBuffer {
public:
    void WriteU8(uint8_t value) { bytes_.push_back(value); }
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteU64(uint64_t value);
    void WriteBytes(const void* data, size_t length);
    // Wide text as UTF-16LE units and a zero unit; a text that does not
    // convert is written as the zero unit alone.
    void WriteUcs2(const std::wstring& text);
    // Wide text as UTF-8 and a zero byte.
    void WriteUcs1(const std::wstring& text);
    // Overwrite bytes already written.
    void PatchU8(size_t offset, uint8_t value)
    {
        if (offset < bytes_.size()) {
            bytes_[offset] = value;
        }
    }
    void PatchU32(size_t offset, uint32_t value);

    const uint8_t* GetData() const noexcept { return bytes_.data(); }
    size_t GetLength() const noexcept { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// Reads the fields of one received message. Every read checks that the field
// lies within the held bytes; a read that does not fit fails and moves nothing.
class CITPUnPacker {
public:
    CITPUnPacker(const uint8_t* data, size_t length) noexcept
        : data_(data)
        , length_(length)
    {
    }

    bool ReadU8(uint8_t& value) noexcept;
    bool ReadU16(uint16_t& value) noexcept;
    bool ReadU32(uint32_t& value) noexcept;
    bool ReadU64(uint64_t& value) noexcept;
    bool ReadBytes(size_t length, std::vector<uint8_t>& out);
    // 16-bit units up to the first zero unit, one wide character each
    // (surrogate pairs are not joined). A string without terminator fails.
    bool ReadUcs2(std::wstring& text);
    // Bytes up to the first zero byte, converted from UTF-8.
    bool ReadUcs1(std::wstring& text);

    size_t GetPosition() const noexcept { return position_; }
    size_t GetLength() const noexcept { return length_; }

private:
    bool Fits(size_t width) const noexcept { return width <= length_ - position_; }

    const uint8_t* data_;
    size_t length_;
    size_t position_ = 0;
};

// Base of every message and record: it writes itself, reads itself and, when
// the "citpdebug" switch is on, describes itself in the log.
class CITPPacket {
public:
    virtual ~CITPPacket() = default;

    virtual void Pack(CITPPacketBuffer& buffer) const = 0;
    // False as soon as a field does not fit or a count is out of range.
    virtual bool Unpack(CITPUnPacker& reader) = 0;
    virtual void Dump(bool received) const;

    // The "citpdebug" switch of the debug-variable table; false without one.
    static bool IsDebugOn() noexcept;
    // The arrow that starts a dump line.
    static const char* Arrow(bool received) noexcept { return received ? "-->" : "<---"; }
};

// A count of type Count (u8 or u16) and that many records, at most maxCount.
template <typename Count, typename Record>
void PackRecords(CITPPacketBuffer& buffer, const std::vector<Record>& records, size_t maxCount)
{
    const size_t count = records.size() < maxCount ? records.size() : maxCount;
    if constexpr (sizeof(Count) == 1) {
        buffer.WriteU8(static_cast<uint8_t>(count));
    } else {
        buffer.WriteU16(static_cast<uint16_t>(count));
    }
    for (size_t i = 0; i < count; ++i) {
        records[i].Pack(buffer);
    }
}

// Fails on a count above maxCount and on a record that does not fit.
template <typename Count, typename Record>
bool UnpackRecords(CITPUnPacker& reader, std::vector<Record>& records, size_t maxCount)
{
    Count count = 0;
    bool read = false;
    if constexpr (sizeof(Count) == 1) {
        read = reader.ReadU8(count);
    } else {
        read = reader.ReadU16(count);
    }
    if (!read || count > maxCount) {
        return false;
    }
    records.clear();
    for (Count i = 0; i < count; ++i) {
        records.emplace_back();
        if (!records.back().Unpack(reader)) {
            return false;
        }
    }
    return true;
}

// A library identifier of MSEX 1.1: Level, then the number at each level.
struct MSEXLibraryId {
    uint8_t level = 0;
    uint8_t level1 = 0;
    uint8_t level2 = 0;
    uint8_t level3 = 0;

    // The identifier of library number of the first level.
    static MSEXLibraryId OfNumber(uint8_t number) noexcept { return {1, number, 0, 0}; }

    void Pack(CITPPacketBuffer& buffer) const;
    bool Unpack(CITPUnPacker& reader) noexcept;
    bool operator==(const MSEXLibraryId&) const = default;
};
