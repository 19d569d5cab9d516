#pragma once

#include <cstdint>

// Colour-space conversions between HSV and RGB: one colour in floats, and two
// families of lookup tables from every quantised colour of one space to a
// packed colour of the other, 50 type codes each. A table is built on first
// request and kept until FreeColorTables. One thread at a time.

// HSV to RGB of 256, 128, 64 or 32 levels a component (types 0 to 3, 5, 10
// to 13, 31 to 33): entry (h << 2b | s << b | v) is a packed RGB colour.
// Null for a type without a table or when the memory cannot be had.
const uint32_t* GetHSVToRGBTable(int type);
// RGB to HSV (types 0 to 3, 5, 10 to 13, 20 to 22, 33): entry (packed RGB)
// is hue, saturation and value of n bits each, value lowest.
const uint32_t* GetRGBToHSVTable(int type);
void FreeColorTables();
// Hue in degrees, saturation and value 0..1.
void HSVToRGB(float hue, float saturation, float value, float* red, float* green, float* blue);
