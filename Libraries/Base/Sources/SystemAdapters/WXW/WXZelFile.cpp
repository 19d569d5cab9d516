/*
 * Formats wide text and writes it to the open stream as UTF-16, and reads a whole file back into a
 * wide string. Both directions convert through the Zel::StringService singleton, so it has to
 * exist before text is written or read. Printf builds the complete text in memory before its
 * single Write; ReadAllText measures the file by seeking, loads it at once and picks the decoder
 * from the first two bytes.
 */
#include "SystemAdapters/WXW/WXZelFile.h"

#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "StringService/ZelUtfTranscode.h"

static_assert(std::endian::native == std::endian::little,
    "UTF-16LE code units are written and read in memory order");

namespace {

struct FreeDeleter {
    // open_wmemstream allocates with malloc, so std::free has to release the text.
    void operator()(wchar_t* text) const noexcept { std::free(text); }
};

// Formats into a growing memory stream, so no length is too long.
bool FormatWide(const wchar_t* format, std::va_list arguments, std::wstring& out)
{
    wchar_t* raw = nullptr;
    std::size_t length = 0;
    std::FILE* stream = ::open_wmemstream(&raw, &length);
    if (stream == nullptr) {
        return false;
    }
    const int written = std::vfwprintf(stream, format, arguments);
    // Closing publishes the final buffer and length; the buffer is ours then.
    const bool closed = std::fclose(stream) == 0;
    // Ownership is taken before the result is checked, so a failed format frees its buffer too.
    const std::unique_ptr<wchar_t, FreeDeleter> text(raw);
    if (written < 0 || !closed) {
        return false;
    }
    out.assign(text.get(), length);
    return true;
}

} // namespace

WXZelFile::WXZelFile(std::FILE* stream) noexcept
    : ZelFile(stream)
{
}

WXZelFile::~WXZelFile() = default;

int WXZelFile::Printf(const wchar_t* format, ...)
{
    if (Stream() == nullptr || format == nullptr) {
        return 0;
    }
    std::wstring text;
    std::va_list arguments;
    va_start(arguments, format);
    const bool formatted = FormatWide(format, arguments, text);
    va_end(arguments);
    if (!formatted) {
        return 0;
    }
    // Empty output counts as success and is not passed to Write.
    if (text.empty()) {
        return 1;
    }
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    std::u16string units;
    if (!strings || !strings->Native_to_UTF16LE(text.data(), text.size(), units)) {
        return 0;
    }
    return static_cast<int>(Write(units.data(), units.size() * sizeof(char16_t), 1));
}

bool WXZelFile::ReadAllText(std::wstring& out)
{
    // Cleared first, so early failures and the UTF-16 paths leave it false; just the UTF-8 path
    // can set it.
    SetLostCharacters(false);
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    if (!strings || Seek(0, SEEK_END) != 0) {
        return false;
    }
    const long end = Tell();
    if (end < 0 || Seek(0, SEEK_SET) != 0) {
        return false;
    }
    const auto size = static_cast<std::size_t>(end);
    if (size == 0) {
        out.clear();
        return true;
    }

    // Room for four zero bytes after the data, in whole code units.
    std::vector<uint16_t> units((size + 4 + 1) / 2, 0);
    auto* bytes = reinterpret_cast<unsigned char*>(units.data());
    if (Read(bytes, size, 1) != 1) {
        return false;
    }

    // The count takes in one zero unit after the data: the text ends with NUL.
    const std::size_t count = (size - 2) / 2 + 1;
    // A one-byte file matches neither mark, because bytes[1] is then a zero of the padding; count,
    // which needs a size of at least 2, is not used. A 6-byte file with a mark gives count 3: two
    // characters and the zero unit.
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return strings->UTF16BE_to_Native(units.data() + 1, count, out);
    }
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return strings->UTF16LE_to_Native(units.data() + 1, count, out);
    }
    const auto* text = reinterpret_cast<const char*>(bytes);
    // Without a mark the text stops at the first zero byte, or at size.
    const std::size_t length = ::strnlen(text, size);
    out.clear();
    SetLostCharacters(!Zel::Utf::Transcode<wchar_t>(text, text + length, std::back_inserter(out)));
    return true;
}
