#pragma once

#include <array>
#include <cstdint>
#include <memory>

// Colour look-up cubes of 32 x 32 x 32 colours, entry (a, b, c) at index
// a * 1024 + b * 32 + c, in two families, built on first request and cached
// (50 slots a family). Kind 0 of the first family and kind 33 of the second
// are the neutral cubes: entry (a, b, c) is the colour of blue a, green b and
// red c, opaque, in the bytes blue, green, red, alpha.
class ColourCubeTables {
public:
    static constexpr int kKinds = 50;
    static constexpr int kSide = 32;
    static constexpr int kEntries = kSide * kSide * kSide;

    // Null for a kind that has no table, or when the memory cannot be had.
    static const uint32_t* GetTableA(int kind);
    static const uint32_t* GetTableB(int kind);
    static void FreeAll();

private:
    using Table = std::unique_ptr<uint32_t[]>;
    using Family = std::array<Table, kKinds>;

    static const uint32_t* Get(Family& family, int kind, int neutralKind);
    static Family& FamilyA();
    static Family& FamilyB();
};
