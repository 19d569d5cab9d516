/*
 * Turns message fields into little-endian bytes and back. Each write except a patch appends to one
 * byte vector, so the order of calls is the order on the wire. The readers share one position,
 * which moves only once a whole field has been found to fit, so a failed read leaves it where it
 * was. Records such as the library identifier are built from these calls and must pack and unpack
 * their fields in the same order.
 */
#include "Application/MSEX/headers/CITPPacket.h"

#include <cstring>

#include "DebugVariables/ZelDebugVariables.h"
#include "Pointers/ZelSingleton.h"
#include "System/WideText.h"

void CITPPacketBuffer::WriteU16(uint16_t value)
{
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void CITPPacketBuffer::WriteU32(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void CITPPacketBuffer::WriteU64(uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8) {
        bytes_.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// An empty write returns before the pointer is used, so data may be null when length is 0.
void CITPPacketBuffer::WriteBytes(const void* data, size_t length)
{
    if (length == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + length);
}

void CITPPacketBuffer::WriteUcs2(const std::wstring& text)
{
    if (!text.empty()) {
        std::u16string units;
        const bool converted = WithStringService([&](const Zel::StringService& service) {
            return service.Native_to_UTF16LE(text.data(), text.size(), units);
        });
        if (converted) {
            // Room for two bytes per unit and the two-byte terminator: "AB" takes 6 bytes, 41 00
            // 42 00 00 00.
            bytes_.reserve(bytes_.size() + 2 * units.size() + 2);
            for (const char16_t unit : units) {
                WriteU16(static_cast<uint16_t>(unit));
            }
        }
    }
    WriteU16(0);
}

void CITPPacketBuffer::WriteUcs1(const std::wstring& text)
{
    const std::string utf8 = WideToUtf8(text);
    WriteBytes(utf8.data(), utf8.size());
    WriteU8(0);
}

void CITPPacketBuffer::PatchU32(size_t offset, uint32_t value)
{
    // A patch that would run past the end is dropped whole, never written in part: with 10 bytes
    // held, offset 6 is patched and offset 7 changes nothing.
    if (offset + 4 > bytes_.size()) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        bytes_[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

bool CITPUnPacker::ReadU8(uint8_t& value) noexcept
{
    if (!Fits(1)) {
        return false;
    }
    value = data_[position_++];
    return true;
}

bool CITPUnPacker::ReadU16(uint16_t& value) noexcept
{
    if (!Fits(2)) {
        return false;
    }
    value = static_cast<uint16_t>(data_[position_] | data_[position_ + 1] << 8);
    position_ += 2;
    return true;
}

namespace {

// Starts at the last byte, which is the most significant, and shifts it up as the others follow:
// 78 56 34 12 grows from 0x12 through 0x1234 to 0x12345678. The test decrements after comparing,
// so the unsigned index ends the loop after 0. The caller must have checked that sizeof(T) bytes
// are there.
template <typename T>
T LittleEndian(const uint8_t* bytes) noexcept
{
    T value = 0;
    for (size_t i = sizeof(T); i-- > 0;) {
        value = static_cast<T>(value << 8 | bytes[i]);
    }
    return value;
}

} // namespace

bool CITPUnPacker::ReadU32(uint32_t& value) noexcept
{
    if (!Fits(4)) {
        return false;
    }
    value = LittleEndian<uint32_t>(data_ + position_);
    position_ += 4;
    return true;
}

bool CITPUnPacker::ReadU64(uint64_t& value) noexcept
{
    if (!Fits(8)) {
        return false;
    }
    value = LittleEndian<uint64_t>(data_ + position_);
    position_ += 8;
    return true;
}

// Replaces what out held; a length of 0 succeeds and leaves it empty.
bool CITPUnPacker::ReadBytes(size_t length, std::vector<uint8_t>& out)
{
    if (!Fits(length)) {
        return false;
    }
    out.assign(data_ + position_, data_ + position_ + length);
    position_ += length;
    return true;
}

bool CITPUnPacker::ReadUcs2(std::wstring& text)
{
    std::wstring units;
    // Scans with its own index, so text and position_ change only once the terminator is found. An
    // odd byte left at the end is never read as half a unit.
    for (size_t at = position_; at + 2 <= length_; at += 2) {
        const uint16_t unit = static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
        if (unit == 0) {
            text = std::move(units);
            position_ = at + 2;
            return true;
        }
        units.push_back(static_cast<wchar_t>(unit));
    }
    return false;
}

bool CITPUnPacker::ReadUcs1(std::wstring& text)
{
    const void* end = std::memchr(data_ + position_, 0, length_ - position_);
    if (end == nullptr) {
        return false;
    }
    const size_t count = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data_ + position_));
    text = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data_ + position_), count));
    // The extra 1 steps over the terminator, which is not part of the text.
    position_ += count + 1;
    return true;
}

void CITPPacket::Dump(bool) const {}

bool CITPPacket::IsDebugOn() noexcept
{
    // The local shared_ptr keeps the table alive until the lookup is done.
    const std::shared_ptr<Zel::DebugVariables> table = Zel::Singleton<Zel::DebugVariables>::instance_;
    return table != nullptr && table->GetBool("citpdebug", false);
}

void MSEXLibraryId::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteU8(level);
    buffer.WriteU8(level1);
    buffer.WriteU8(level2);
    buffer.WriteU8(level3);
}

bool MSEXLibraryId::Unpack(CITPUnPacker& reader) noexcept
{
    // Stops at the first missing byte, but the levels before it are already overwritten: with 2
    // bytes left, level and level1 change and the other two keep their old values.
    return reader.ReadU8(level) && reader.ReadU8(level1) && reader.ReadU8(level2) && reader.ReadU8(level3);
}
