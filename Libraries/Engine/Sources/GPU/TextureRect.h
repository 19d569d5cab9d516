#pragma once

// The part of a texture to use, normalised (the whole texture is 0, 0, 1, 1).
struct TextureRect {
    float x = 0.0F;
    float y = 0.0F;
    float width = 1.0F;
    float height = 1.0F;
};
