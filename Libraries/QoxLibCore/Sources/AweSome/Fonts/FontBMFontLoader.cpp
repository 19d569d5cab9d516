/*
 * Turns font description text into calls on the FontBMFont being filled. Load and LoadFromString
 * cut their input into lines, InterpretLine picks a handler by the first token, and the handler
 * gathers key=value pairs through ForEachPair before passing on the result. Pairs may come in any
 * order within a line; unknown tags and keys are ignored, and a missing key leaves its zero or
 * empty default. The outline thickness is carried from one line to later ones, so an info line has
 * to come before the common line that depends on it.
 */
#include "AweSome/Fonts/FontBMFontLoader.h"

#include <array>
#include <cstdlib>
#include <functional>

#include "AweSome/Fonts/FontBMFont.h"

namespace AweSome {

namespace {

bool IsWhiteSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Reads the decimal number at the front of the value: "12px" gives 12, and text that does not
// start with a number gives 0 without any error.
int32_t Number(const std::string& value) { return static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)); }

int16_t Short(const std::string& value) { return static_cast<int16_t>(Number(value)); }

// Maps a single channel flag to one bit in a different byte of the mask, so 4 gives 0x00000001 and
// 8 gives 0x01000000. Combined flags such as 15 are not split up and give 0.
uint32_t ChannelMask(int32_t value)
{
    switch (value) {
    case 1:
        return 0x00010000;
    case 2:
        return 0x00000100;
    case 4:
        return 0x00000001;
    case 8:
        return 0x01000000;
    default:
        return 0;
    }
}

// Each key=value pair after the tag; a malformed pair ends the line.
void ForEachPair(const std::string& line, size_t start,
                 const std::function<void(const std::string&, const std::string&)>& use)
{
    size_t at = start;
    // For "char id=65 x=3" with start 4, the first round skips the blank, takes "id" up to the
    // '=', passes on "65" and resumes at the blank before "x". Blanks around the '=' are skipped
    // too, so "id = 65" reads the same.
    for (;;) {
        at = FontBMFontLoaderTextFormat::SkipWhiteSpace(line, at);
        const size_t keyEnd = FontBMFontLoaderTextFormat::FindEndOfToken(line, at);
        const std::string key = line.substr(at, keyEnd - at);
        at = FontBMFontLoaderTextFormat::SkipWhiteSpace(line, keyEnd);
        // Also the normal way out: once the last value is consumed, the key is empty and the
        // position is at the end of the line.
        if (at >= line.size() || line[at] != '=') {
            return;
        }
        at = FontBMFontLoaderTextFormat::SkipWhiteSpace(line, at + 1);
        const size_t valueStart = at;
        const size_t valueEnd = FontBMFontLoaderTextFormat::FindEndOfToken(line, at);
        use(key, line.substr(valueStart, valueEnd - valueStart));
        // A line ending in "key=" still reports that key once, with an empty value, before the
        // loop stops.
        if (valueStart >= line.size()) {
            return;
        }
        at = valueEnd;
    }
}

// Cuts the first and last character without checking that they are quotes, so it expects a value
// written in quotes: the seven characters of "a.png" with its quotes become the five of a.png.
std::string Unquoted(const std::string& value) { return value.size() < 2 ? std::string() : value.substr(1, value.size() - 2); }

} // namespace

void FontBMFontLoader::SetCommonInfo(int16_t lineHeight, int16_t base, int16_t pageWidth, int16_t pageHeight,
                                     int pages, bool packed)
{
    // The font counts as outlined only if the common line says packed and an earlier info line
    // gave a nonzero thickness.
    font_->SetCommonInfo(lineHeight, base, pageWidth, pageHeight, pages, packed && outlineThickness_ != 0);
}

void FontBMFontLoader::AddChar(int32_t id, int16_t x, int16_t y, int16_t width, int16_t height, int16_t xoffset,
                               int16_t yoffset, int16_t xadvance, int16_t page, int32_t chnl)
{
    SCharDescr descr;
    descr.x = x;
    descr.y = y;
    descr.width = width;
    descr.height = height;
    descr.xoffset = xoffset;
    descr.yoffset = yoffset;
    descr.xadvance = xadvance;
    descr.page = page;
    descr.chnl = ChannelMask(chnl);
    font_->AddChar(id, descr);
}

void FontBMFontLoader::AddKerningPair(int32_t first, int32_t second, int32_t amount)
{
    font_->AddKerningPair(first, second, amount);
}

size_t FontBMFontLoaderTextFormat::SkipWhiteSpace(const std::string& line, size_t start)
{
    while (start < line.size() && IsWhiteSpace(line[start])) {
        ++start;
    }
    return start;
}

size_t FontBMFontLoaderTextFormat::FindEndOfToken(const std::string& line, size_t start)
{
    // A quoted token keeps both quotes and may contain blanks and '=', which lets file names with
    // spaces through as one value. Without a closing quote it runs to the end of the line.
    if (start < line.size() && line[start] == '"') {
        const size_t quote = line.find('"', start + 1);
        return quote == std::string::npos ? line.size() : quote + 1;
    }
    while (start < line.size() && !IsWhiteSpace(line[start]) && line[start] != '=') {
        ++start;
    }
    return start;
}

void FontBMFontLoaderTextFormat::InterpretLine(const std::string& line, GPU::Texture2D* page, bool fromString)
{
    const size_t tagStart = SkipWhiteSpace(line, 0);
    const size_t tagEnd = FindEndOfToken(line, tagStart);
    const std::string tag = line.substr(tagStart, tagEnd - tagStart);
    // Tags are compared whole, so a line tagged "chars" is not taken for a "char" line. A blank
    // line yields an empty tag and does nothing.
    if (tag == "info") {
        InterpretInfo(line, tagEnd);
    } else if (tag == "common") {
        InterpretCommon(line, tagEnd);
    } else if (tag == "char") {
        InterpretChar(line, tagEnd);
    } else if (tag == "kerning") {
        InterpretKerning(line, tagEnd);
    } else if (tag == "page") {
        if (fromString) {
            InterpretPage(line, tagEnd, page);
        } else {
            InterpretPage(line, tagEnd);
        }
    }
}

void FontBMFontLoaderTextFormat::InterpretInfo(const std::string& line, size_t start)
{
    ForEachPair(line, start, [this](const std::string& key, const std::string& value) {
        if (key == "outline") {
            outlineThickness_ = Short(value);
        }
    });
}

void FontBMFontLoaderTextFormat::InterpretCommon(const std::string& line, size_t start)
{
    int16_t lineHeight = 0;
    int16_t base = 0;
    int16_t width = 0;
    int16_t height = 0;
    int pages = 0;
    int packed = 0;
    ForEachPair(line, start, [&](const std::string& key, const std::string& value) {
        if (key == "lineHeight") {
            lineHeight = Short(value);
        } else if (key == "base") {
            base = Short(value);
        } else if (key == "scaleW") {
            width = Short(value);
        } else if (key == "scaleH") {
            height = Short(value);
        } else if (key == "pages") {
            pages = Number(value);
        } else if (key == "packed") {
            packed = Number(value);
        }
    });
    SetCommonInfo(lineHeight, base, width, height, pages, packed != 0);
}

void FontBMFontLoaderTextFormat::InterpretChar(const std::string& line, size_t start)
{
    int32_t id = 0;
    int32_t chnl = 0;
    std::array<int16_t, 8> values{};
    // The order of the keys has to match the order in which AddChar below takes values[0] to
    // values[7]; "xadvance" at index 6, for instance, arrives as the xadvance argument.
    static constexpr std::array<const char*, 8> kKeys = {"x",       "y",       "width",    "height",
                                                         "xoffset", "yoffset", "xadvance", "page"};
    ForEachPair(line, start, [&](const std::string& key, const std::string& value) {
        if (key == "id") {
            id = Number(value);
        } else if (key == "chnl") {
            chnl = Number(value);
        } else {
            for (size_t i = 0; i < kKeys.size(); ++i) {
                if (key == kKeys[i]) {
                    values[i] = Short(value);
                }
            }
        }
    });
    AddChar(id, values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], chnl);
}

void FontBMFontLoaderTextFormat::InterpretKerning(const std::string& line, size_t start)
{
    int32_t first = 0;
    int32_t second = 0;
    int32_t amount = 0;
    ForEachPair(line, start, [&](const std::string& key, const std::string& value) {
        if (key == "first") {
            first = Number(value);
        } else if (key == "second") {
            second = Number(value);
        } else if (key == "amount") {
            amount = Number(value);
        }
    });
    AddKerningPair(first, second, amount);
}

void FontBMFontLoaderTextFormat::InterpretPage(const std::string& line, size_t start)
{
    int32_t id = 0;
    std::string file;
    ForEachPair(line, start, [&](const std::string& key, const std::string& value) {
        if (key == "id") {
            id = Number(value);
        } else if (key == "file") {
            file = Unquoted(value);
        }
    });
    LoadPage(id, file, fontPath_);
}

void FontBMFontLoaderTextFormat::InterpretPage(const std::string& line, size_t start, GPU::Texture2D* texture)
{
    int32_t id = 0;
    ForEachPair(line, start, [&](const std::string& key, const std::string& value) {
        if (key == "id") {
            id = Number(value);
        }
    });
    if (texture != nullptr) {
        // SetPage takes over one reference, so one is added for the font here and the caller keeps
        // its own. With a null texture SetPage is not called at all.
        texture->AddRef();
        font_->SetPage(id, texture);
    }
}

int32_t FontBMFontLoaderTextFormat::Load()
{
    // The file pointer is null when the loader is used for another source, and also after a first
    // Load, which closes the file and clears the pointer; either way there is nothing to read.
    if (file_ == nullptr) {
        return 0;
    }
    std::string line;
    line.reserve(256);
    for (int c = std::fgetc(file_);; c = std::fgetc(file_)) {
        if (c == EOF || c == '\n') {
            // At the end of the file, a last line without a newline is still interpreted, while an
            // empty remainder is skipped. A '\r' before the newline stays in the line but counts
            // as white space.
            if (!line.empty() || c == '\n') {
                InterpretLine(line, nullptr, false);
            }
            line.clear();
            if (c == EOF) {
                break;
            }
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    std::fclose(file_);
    file_ = nullptr;
    return 0;
}

int32_t FontBMFontLoaderTextFormat::LoadFromString(const char* text, GPU::Texture2D* page)
{
    if (text == nullptr) {
        return 0;
    }
    const std::string all(text);
    size_t start = 0;
    for (size_t newline = all.find('\n'); newline != std::string::npos; newline = all.find('\n', start)) {
        // The same texture goes along with every line, so each page line registers it under its
        // own id with its own added reference.
        InterpretLine(all.substr(start, newline - start), page, true);
        start = newline + 1;
    }
    return 0;
}

} // namespace AweSome
