/*
 * Small constexpr vector templates and two plain structs, with public members that start at zero
 * and no rule between them. Equality is member by member and exact, so floats that differ only by
 * rounding compare unequal.
 */
#pragma once

// Plain value types of the video-mapping model: vectors, matrices and
// rectangles passed and stored by value.
namespace Zel {

template <typename T>
struct Vector2D {
    T x{};
    T y{};

    constexpr Vector2D() = default;
    constexpr Vector2D(T x_, T y_) : x(x_), y(y_) {}

    constexpr Vector2D operator+(const Vector2D& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2D operator-(const Vector2D& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2D operator*(T s) const { return {x * s, y * s}; }
    constexpr Vector2D& operator+=(const Vector2D& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2D& operator-=(const Vector2D& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vector2D&) const = default;
};

template <typename T>
struct Vector3D {
    T x{};
    T y{};
    T z{};

    constexpr Vector3D() = default;
    constexpr Vector3D(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    constexpr bool operator==(const Vector3D&) const = default;
};

// Has no constructor, so it is an aggregate: {1, 2, 3, 4} fills x, y, z, w in that order.
template <typename T>
struct Vector4D {
    T x{};
    T y{};
    T z{};
    T w{};
    constexpr bool operator==(const Vector4D&) const = default;
};

// Rows first.
struct Matrix4x4 {
    // Starts as all zeros, not as the identity.
    float m[16]{};
};

// Centre first, half extents second.
struct Rectangle {
    // Centre (5, 5) with half (2, 1) spans x 3 to 7 and y 4 to 6.
    Vector2D<float> centre;
    Vector2D<float> half;
};

} // namespace Zel
