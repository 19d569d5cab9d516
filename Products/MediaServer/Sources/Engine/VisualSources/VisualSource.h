#pragma once

#include <string_view>

namespace GPU_OLD {
class Renderer;
class Texture2D;
}

// A playable visual (movie, picture, camera, generator). Decoding, frames and
// the source's worker thread join this class later; the show model only
// hands sources around by address.
class VisualSource {
public:
    VisualSource() = default;
    virtual ~VisualSource() = default;

    VisualSource(const VisualSource&) = delete;
    VisualSource& operator=(const VisualSource&) = delete;

    // What the render engine asks of a visual. Kinds: 0 still image, 1 movie,
    // 2 live or generated, 3 Flash.
    virtual int GetKind() const { return 0; }
    // Length in seconds; 0 for visuals without one.
    virtual double GetDuration() const { return 0.0; }
    virtual bool GetAlphaFlag() const { return false; }
    virtual bool HasInputs() const { return false; }
    virtual void SetInput(std::wstring_view /*text*/) {}
    virtual int GetParameterCount() const { return 0; }
    virtual void SetParameter(int /*index*/, float /*value*/) {}
    // The controller's playback position in seconds, before GetTexture.
    virtual void SetTime(double /*seconds*/) {}
    // The current frame, uploaded on demand; null when none is ready.
    virtual GPU_OLD::Texture2D* GetTexture(GPU_OLD::Renderer* /*renderer*/) { return nullptr; }

    bool ignoreAlpha = false;
};
