/*
 * Converts bytes to hexadecimal text and back; decoding relies on the digit lookup answering -1 to
 * reject bad characters.
 */
#include "System/HexText.h"

int HexDigitValue(char32_t c) noexcept
{
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A') + 10;
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a') + 10;
    }
    return -1;
}

std::string HexEncode(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // A negative char would give a negative index after the shift. Byte 0xAF gives 10 and 15,
        // hence "AF".
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

bool HexDecode(std::string_view text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        // A negative char becomes a huge char32_t, which fits none of the digit ranges and so also
        // yields -1.
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            bytes.clear();
            return false;
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}
