#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "GPU/Renderer/Texture.h"
#include "System/Path.h"

class QFile;

namespace AweSome {

class FontBMFont;

// Fills a font from a font file; page images are found beside the file.
class FontBMFontLoader {
public:
    FontBMFontLoader(FILE* file, FontBMFont* font, Path fontPath)
        : file_(file), font_(font), fontPath_(std::move(fontPath))
    {
    }
    virtual ~FontBMFontLoader() = default;
    FontBMFontLoader(const FontBMFontLoader&) = delete;
    FontBMFontLoader& operator=(const FontBMFontLoader&) = delete;

    virtual int32_t Load() = 0;
    virtual int32_t LoadFromQFile(QFile& /*file*/) { return 0; }
    virtual int32_t LoadFromString(const char* /*text*/, GPU::Texture2D* /*page*/) { return 0; }

protected:
    void SetCommonInfo(int16_t lineHeight, int16_t base, int16_t pageWidth, int16_t pageHeight, int pages,
                       bool packed);
    // The page image of that name beside the font file, through the facade's
    // texture pool; the integration library reads no page file and leaves it empty.
    void LoadPage(int32_t id, const std::string& file, const Path& fontPath);
    void AddChar(int32_t id, int16_t x, int16_t y, int16_t width, int16_t height, int16_t xoffset, int16_t yoffset,
                 int16_t xadvance, int16_t page, int32_t chnl);
    void AddKerningPair(int32_t first, int32_t second, int32_t amount);

    FILE* file_;
    FontBMFont* font_;
    Path fontPath_;
    int32_t outlineThickness_ = 0;
};

// The BMFont text format: lines of a tag and key=value pairs.
class FontBMFontLoaderTextFormat final : public FontBMFontLoader {
public:
    using FontBMFontLoader::FontBMFontLoader;

    int32_t Load() override;
    int32_t LoadFromQFile(QFile& file) override;
    int32_t LoadFromString(const char* text, GPU::Texture2D* page) override;

    static size_t SkipWhiteSpace(const std::string& line, size_t start);
    static size_t FindEndOfToken(const std::string& line, size_t start);

private:
    // The page texture of the string form; null reads page files.
    void InterpretLine(const std::string& line, GPU::Texture2D* page, bool fromString);
    void InterpretInfo(const std::string& line, size_t start);
    void InterpretCommon(const std::string& line, size_t start);
    void InterpretChar(const std::string& line, size_t start);
    void InterpretKerning(const std::string& line, size_t start);
    void InterpretPage(const std::string& line, size_t start);
    void InterpretPage(const std::string& line, size_t start, GPU::Texture2D* texture);
};

} // namespace AweSome
