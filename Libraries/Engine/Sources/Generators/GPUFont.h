#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Renderer/GPUTypes.h"
#include "System/Path.h"

namespace GPU_OLD {
class GPUTextMesh;
class Renderer;
class Texture2D;
} // namespace GPU_OLD

// A bitmap font of the text descriptor format ("info", "common", "page",
// "char" and "kerning" lines) and its page pictures: measures 8-bit texts and
// writes them through a text mesh in the font's colours. Loaded, used and
// unloaded on the thread that draws with its renderer.
class GPUFont {
public:
    struct Character {
        int16_t x = 0;
        int16_t y = 0;
        int16_t width = 0;
        int16_t height = 0;
        int16_t xOffset = 0;
        int16_t yOffset = 0;
        int16_t xAdvance = 0;
        int16_t page = 0;
        uint32_t channelMask = 0;
        // Second character and amount, in file order.
        std::vector<std::pair<int32_t, int32_t>> kerning;
    };

    // A write holds at most this many glyphs between two flushes.
    static constexpr uint32_t kMeshCharacters = 255;

    GPUFont();
    ~GPUFont();
    GPUFont(const GPUFont&) = delete;
    GPUFont& operator=(const GPUFont&) = delete;

    // False when the descriptor cannot be opened.
    bool Load(const Path& path, GPU_OLD::Renderer* renderer);
    // Forgets the pages and the text mesh; the characters stay.
    void Unload();
    // The text programs every mesh shares; the next write loads them again.
    static void ReleaseSharedShaders();

    // Each answers the previous value.
    GPU_OLD::Float4 SetColor(const GPU_OLD::Float4& colour);
    float SetBackgroundOpacity(float opacity);

    float GetKerning(int32_t first, int32_t second) const;
    // The first length bytes of text; a pair with the byte after them (the
    // next character, or none at the end) counts. bottom and top: the lowest
    // glyph bottom and highest glyph top above the baseline.
    float GetTextWidth(std::string_view text, size_t length, float* bottom, float* top, float spaceExtra) const;
    float GetLineHeight() const noexcept { return static_cast<float>(lineHeight_) * scale_; }
    float GetBaselineOffset() const noexcept
    {
        return static_cast<float>(base_ - outline_ - lineHeight_) * scale_;
    }

    // x and y in pixels of the target, y downwards.
    void Write(std::string_view text, size_t length, GPU_OLD::Int2 targetSize, bool backgroundOnly, float x, float y,
               float spaceExtra);
    // Alignment 0 left, 1 centred, 2 right at x; every space 10 pixels wider.
    void WriteAligned(std::string_view text, size_t length, int alignment, GPU_OLD::Int2 targetSize,
                      bool backgroundOnly, float x, float y);

    // What the character stands for: its record, else the default character.
    const Character& Lookup(char byte) const;
    int16_t GetBase() const noexcept { return base_; }
    int16_t GetScaleWidth() const noexcept { return scaleWidth_; }
    int16_t GetScaleHeight() const noexcept { return scaleHeight_; }
    int32_t GetOutline() const noexcept { return outline_; }
    size_t GetPageCount() const noexcept { return pages_.size(); }
    GPU_OLD::Texture2D* GetPage(size_t index) const { return index < pages_.size() ? pages_[index] : nullptr; }

private:
    friend class CFontLoaderTextFormat;

    int16_t lineHeight_ = 0;
    int16_t base_ = 0;
    int16_t scaleWidth_ = 0;
    int16_t scaleHeight_ = 0;
    Character default_;
    int32_t outline_ = 0;
    float scale_ = 1.0F;
    GPU_OLD::Float4 colour_{1.0F, 1.0F, 1.0F, 1.0F};
    GPU_OLD::Float4 outlineColour_{0.0F, 0.0F, 0.0F, 1.0F};
    float backgroundOpacity_ = 0.0F;
    GPU_OLD::Renderer* renderer_ = nullptr;
    // An entry may be empty: a kerning line for a character without record.
    std::map<int32_t, std::unique_ptr<Character>> characters_;
    std::vector<GPU_OLD::Texture2D*> pages_;
    std::unique_ptr<GPU_OLD::GPUTextMesh> mesh_;
};

// Reads a font descriptor.
class CFontLoader {
public:
    virtual ~CFontLoader() = default;
    virtual bool Load() = 0;
};

// The text form of the descriptor, read through the resource service; page
// pictures come from the GPU resource service, from the descriptor's folder.
class CFontLoaderTextFormat final : public CFontLoader {
public:
    CFontLoaderTextFormat(GPUFont& font, const Path& path);

    // False when the descriptor cannot be opened.
    bool Load() override;
    // The descriptor's text, line by line.
    void Parse(std::string_view text);

private:
    void ReadLine(std::string_view line);

    GPUFont& font_;
    Path path_;
    int32_t outline_ = 0;
};
