#pragma once

// A drawing surface as the GPU layer needs it; the platform's subclass holds
// the facts.
class DisplayProperties {
public:
    DisplayProperties() = default;
    virtual ~DisplayProperties() = default;

    DisplayProperties(const DisplayProperties&) = delete;
    DisplayProperties& operator=(const DisplayProperties&) = delete;
};
