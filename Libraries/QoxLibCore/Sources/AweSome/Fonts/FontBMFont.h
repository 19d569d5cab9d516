#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "GPU/Renderer/ShaderProgram.h"
#include "GPU/Renderer/Texture.h"
#include "System/Path.h"

class QString;

namespace AweSome {

class AweSomeRenderer;
class MeshSprites;

// One character of a bitmap font: its rectangle on a page and how it is placed.
struct SCharDescr {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t xoffset = 0;
    int16_t yoffset = 0;
    int16_t xadvance = 0;
    int16_t page = 0;
    uint32_t chnl = 0;
    // (second character, amount) pairs with this character first.
    std::vector<int32_t> kerningPairs;
};

// A bitmap font in the BMFont text format, drawing text as batches of
// textured sprites. Coordinates grow upwards; y is the baseline of the first line.
class FontBMFont {
public:
    enum Mode : uint32_t { kLeft = 0, kCentre = 1, kRight = 2, kJustify = 3 };
    static constexpr size_t kBatch = 256;

    FontBMFont();
    ~FontBMFont();
    FontBMFont(const FontBMFont&) = delete;
    FontBMFont& operator=(const FontBMFont&) = delete;

    // 0, or -1 when the sprite mesh cannot be made; a font file that cannot be
    // opened leaves the font empty and answers 0.
    int32_t InitQt(const QString& name, const Path* path, const GPU::RendererPtr& renderer, AweSomeRenderer* facade);
    // From a font description in the text format and its one page texture
    // (the font takes its own reference): the loader's result, or -1 when the
    // sprite mesh cannot be made.
    int32_t InitHardcoded(const char* description, GPU::Texture2D* page, const GPU::RendererPtr& renderer,
                          AweSomeRenderer* facade);

    float GetTextWidth(const char* text, int count) const;
    float AdjustForKerningPairs(int first, int second) const;

    void Write(float x, float y, float z, int count, uint32_t mode, const char* format, ...)
        __attribute__((format(printf, 7, 8)));
    void WriteML(float x, float y, float z, int count, uint32_t mode, const char* format, ...)
        __attribute__((format(printf, 7, 8)));
    void WriteBox(float x, float y, float z, float width, int count, uint32_t mode, const char* format, ...)
        __attribute__((format(printf, 8, 9)));
    void InternalWrite(float x, float y, float z, const char* text, int count, float spacing);

    // For the loaders.
    void SetCommonInfo(int16_t lineHeight, int16_t base, int16_t pageWidth, int16_t pageHeight, int pages,
                       bool outline);
    void AddChar(int32_t id, const SCharDescr& descr);
    void AddKerningPair(int32_t first, int32_t second, int32_t amount);
    // Takes over the one reference of the texture; null keeps the page empty.
    void SetPage(int32_t id, GPU::Texture2D* texture);
    AweSomeRenderer* GetFacade() const { return facade_; }

    int16_t GetLineHeight() const { return lineHeight_; }
    int16_t GetBase() const { return base_; }
    const SCharDescr& GetDefaultChar() const { return defaultChar_; }
    const SCharDescr* GetChar(int32_t id) const;
    const std::vector<GPU::Texture2D*>& GetPages() const { return pages_; }
    bool HasOutline() const { return hasOutline_; }
    const MeshSprites* GetSpriteMesh() const { return spriteMesh_.get(); }

    std::array<float, 4> colour{1, 1, 1, 1};
    float scale = 1.0f;

private:
    const SCharDescr& CharOf(unsigned char code) const;
    // Formats into the text buffer; the length drawn for count.
    int Format(int count, const char* format, va_list arguments);
    float AlignedX(float x, uint32_t mode, const char* text, int count) const;
    // Formats the text and sets the font's program; false for a font that draws nothing.
    bool Prepare(int count, const char* format, va_list arguments, int& length);
    void ReleasePages();

    int16_t lineHeight_ = 0;
    int16_t base_ = 0;
    int16_t pageWidth_ = 0;
    int16_t pageHeight_ = 0;
    SCharDescr defaultChar_;
    bool hasOutline_ = false;
    GPU::RendererPtr renderer_;
    AweSomeRenderer* facade_ = nullptr;
    std::unique_ptr<MeshSprites> spriteMesh_;
    std::shared_ptr<GPU::ShaderProgram> shaderProgram_;
    std::map<int32_t, std::unique_ptr<SCharDescr>> characters_;
    std::vector<GPU::Texture2D*> pages_;
    Path fontPath_;
    std::array<char, 1024> textBuffer_{};
};

// The page image of the built-in font: four bytes a pixel, run-length coded.
struct FontPageImage {
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerPixel;
    const uint8_t* data;
    size_t size;
};

// The one font of the drawing layer: the editor's from its resources, the
// integration library's built in.
class FontPool {
public:
    FontPool() = default;
    ~FontPool() { Destroy(); }
    FontPool(const FontPool&) = delete;
    FontPool& operator=(const FontPool&) = delete;

    bool Init(AweSomeRenderer* facade, const GPU::RendererPtr& renderer);
    void Destroy() { font.reset(); }

    // The integration library's built-in font.
    static const char* GetFontData();
    static const FontPageImage& GetFontImage();

    std::unique_ptr<FontBMFont> font;
};

} // namespace AweSome
