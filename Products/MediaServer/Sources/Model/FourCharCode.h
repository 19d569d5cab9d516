#pragma once

#include <cstdint>

// A parameter code such as "TRSP": the four ASCII letters in memory order
// (little-endian), compared only as a whole 32-bit integer, so case matters.
using FourCharCode = uint32_t;

constexpr FourCharCode MakeFourCharCode(const char (&code)[5]) noexcept
{
    return static_cast<FourCharCode>(static_cast<unsigned char>(code[0])) |
           static_cast<FourCharCode>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<FourCharCode>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<FourCharCode>(static_cast<unsigned char>(code[3])) << 24;
}
