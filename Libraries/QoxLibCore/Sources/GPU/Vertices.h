#pragma once

// Vertex records the model fills and the drawing layer draws.
namespace GPU {

struct VERTEX_3P2T {
    float x, y, z;
    float u, v;
};

struct VERTEX_3P4C2T {
    float x, y, z;
    float r, g, b, a;
    float u, v;
};

struct VERTEX_3P2T2T {
    float x, y, z;
    float u, v;
    float u2, v2;
};

static_assert(sizeof(VERTEX_3P2T) == 20);
static_assert(sizeof(VERTEX_3P4C2T) == 36);
static_assert(sizeof(VERTEX_3P2T2T) == 28);

} // namespace GPU
