#pragma once

// Chooses the size at which a visual of one kind is decoded and shown.
class VisualSizer {
public:
    VisualSizer() = default;
    virtual ~VisualSizer() = default;

    VisualSizer(const VisualSizer&) = delete;
    VisualSizer& operator=(const VisualSizer&) = delete;
};
