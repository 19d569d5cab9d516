#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Generators/GPUFont.h"

namespace GPU_OLD {
class Renderer;
}

// The bitmap fonts of the layer previews, one per variant (0 plain, 1 bold,
// 2 outline, 3 bold and outline) for the layer numbers and for the times,
// with the measures the preview arrangement needs, and the number labels.
// Loaded on the engine thread when the fast preview starts, measured on the
// user-interface thread by the arrangement: every access holds the lock.
class PreviewFonts {
public:
    struct Entry {
        std::shared_ptr<GPUFont> font;
        int32_t height = 0;
        int32_t width = 16;
    };

    // What the arrangement reads of one variant; b is the time font's line
    // height and d the number font's baseline offset, truncated.
    struct Measures {
        int32_t numberHeight = 0;
        int32_t numberWidth = 16;
        int32_t timeHeight = 0;
        int32_t timeWidth = 16;
        int32_t timeLineHeight = 0;
        int32_t numberBaselineOffset = 0;
    };

    static int Variant(bool bold, bool outline) noexcept { return (bold ? 1 : 0) + (outline ? 2 : 0); }

    // The program's one set.
    static PreviewFonts& Shared();

    // Rebuilds the labels for the layer count, then loads the eight fonts
    // ("font:number*.fnt", then "font:time*.fnt") and measures each. Stops
    // with false at the first font that cannot be loaded (logged); those
    // loaded before it stay.
    // The fonts write with the renderer (none: they only measure).
    bool Load(int32_t layerCount, GPU_OLD::Renderer* renderer = nullptr);
    // Drops the fonts' GPU objects and the shared text programs; the fonts
    // stay.
    void ReleaseGPU();

    Measures GetMeasures(int variant) const;
    Entry GetNumberFont(int variant) const;
    Entry GetTimeFont(int variant) const;
    // "1" for layer 0, and so on; empty outside the list.
    std::string GetLabel(int32_t layer) const;
    std::size_t GetLabelCount() const;

private:
    mutable std::mutex mutex_;
    std::array<Entry, 4> numbers_{};
    std::array<Entry, 4> times_{};
    std::vector<std::string> labels_;
};
