#pragma once

// A playable visual (movie, picture, camera, generator). Decoding, frames and
// the source's worker thread join this class later; the show model only
// hands sources around by address.
class VisualSource {
public:
    VisualSource() = default;
    virtual ~VisualSource() = default;

    VisualSource(const VisualSource&) = delete;
    VisualSource& operator=(const VisualSource&) = delete;
};
