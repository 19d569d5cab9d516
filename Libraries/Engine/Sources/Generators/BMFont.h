#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A bitmap font: the text descriptor of its glyphs ("info", "common",
// "page", "char" and "kerning" lines of key=value pairs) and the pictures of
// its pages. What measures text lives here, for the previews, text
// generators and effects alike; the pictures become textures on the GPU
// side, which keeps the font's page paths.
class BMFont {
public:
    struct Glyph {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t xOffset = 0;
        int32_t yOffset = 0;
        int32_t xAdvance = 0;
        int32_t page = 0;
    };

    // Reads the descriptor of a resolved path; false (the font unchanged)
    // when it cannot be read or holds no "common" line.
    bool Load(const std::wstring& path);
    // Reads a descriptor's text; pages are named relative to folder.
    bool Parse(std::string_view text, const std::wstring& folder);

    // Sum of the advances and kerning of the text's glyphs (characters
    // without a glyph count nothing). lowest and highest: the lowest glyph
    // bottom and highest glyph top relative to the baseline, up positive
    // (0 when no glyph has height).
    float GetTextWidth(std::string_view text, float* lowest = nullptr, float* highest = nullptr) const;
    float GetLineHeight() const noexcept { return static_cast<float>(lineHeight_) * scale_; }
    // (base - top padding - line height) x scale.
    float GetBaselineOffset() const noexcept
    {
        return static_cast<float>(base_ - paddingTop_ - lineHeight_) * scale_;
    }
    const Glyph* GetGlyph(uint32_t id) const noexcept;
    const std::vector<std::wstring>& GetPages() const noexcept { return pages_; }

    // Drops the GPU objects of the pages; the descriptor stays.
    void ReleaseGPU() noexcept {}

private:
    int32_t lineHeight_ = 0;
    int32_t base_ = 0;
    int32_t paddingTop_ = 0;
    float scale_ = 1.0f;
    std::map<uint32_t, Glyph> glyphs_;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> kerning_;
    std::vector<std::wstring> pages_;
};
