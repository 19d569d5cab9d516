#include "Generators/ColourCubeTables.h"

#include <new>

namespace {

uint32_t Level(int index)
{
    return static_cast<uint32_t>(index * 255 / (ColourCubeTables::kSide - 1));
}

} // namespace

ColourCubeTables::Family& ColourCubeTables::FamilyA()
{
    static Family family;
    return family;
}

ColourCubeTables::Family& ColourCubeTables::FamilyB()
{
    static Family family;
    return family;
}

const uint32_t* ColourCubeTables::Get(Family& family, int kind, int neutralKind)
{
    if (kind != neutralKind) {
        return nullptr;
    }
    Table& slot = family[static_cast<size_t>(kind)];
    if (!slot) {
        slot.reset(new (std::nothrow) uint32_t[kEntries]);
        if (!slot) {
            return nullptr;
        }
        for (int a = 0; a < kSide; ++a) {
            for (int b = 0; b < kSide; ++b) {
                for (int c = 0; c < kSide; ++c) {
                    slot[static_cast<size_t>(a * 1024 + b * 32 + c)] =
                        0xFF000000U | Level(c) << 16 | Level(b) << 8 | Level(a);
                }
            }
        }
    }
    return slot.get();
}

const uint32_t* ColourCubeTables::GetTableA(int kind)
{
    return Get(FamilyA(), kind, 0);
}

const uint32_t* ColourCubeTables::GetTableB(int kind)
{
    return Get(FamilyB(), kind, 33);
}

void ColourCubeTables::FreeAll()
{
    for (Table& table : FamilyA()) {
        table.reset();
    }
    for (Table& table : FamilyB()) {
        table.reset();
    }
}
