#pragma once

#include <array>

// A per-pixel function of a layer's own picture alone (no neighbours, no
// earlier frames), which the layer's blend applies to its picture as it
// reads it, in place of an effect pass of its own: the layer draws once.
struct PictureFold {
    // "shaders:<program>.psh": declares uniform float4 fold_values and
    // float4 LayerPicture(float4), then redefines the unit-1 lookup through
    // it. A static string: the blend keeps its programs by this address.
    const wchar_t* program = nullptr;
    std::array<float, 4> values{};
};
