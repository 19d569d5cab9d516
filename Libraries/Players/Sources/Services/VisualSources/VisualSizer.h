#pragma once

#include <cstdint>

// Chooses the size at which a visual of one kind is decoded and shown.
class VisualSizer {
public:
    VisualSizer() = default;
    virtual ~VisualSizer() = default;

    VisualSizer(const VisualSizer&) = delete;
    VisualSizer& operator=(const VisualSizer&) = delete;

    // Adjusts the pair in place.
    virtual void AdjustSize(int32_t& width, int32_t& height) = 0;
};
