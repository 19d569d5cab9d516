/*
 * Reads a bitmap font's text descriptor into lookup tables and measures text with them. Load
 * fetches the whole file and passes it to Parse, which fills a separate font line by line and
 * replaces this one only on success. GetTextWidth then needs just the glyph and kerning tables, so
 * text can be measured without the page pictures.
 */
#include "Generators/BMFont.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "File/ZelFileName.h"
#include "System/WideText.h"

namespace {

// The value of key=value in a descriptor line; empty when absent. Quoted
// values lose their quotes.
std::string_view Value(std::string_view line, std::string_view key)
{
    // A hit counts only at the start of a word and directly before '=': looking for "id" skips the
    // end of "width=5", and looking for "x" skips "xoffset=3".
    std::size_t at = 0;
    while ((at = line.find(key, at)) != std::string_view::npos) {
        const bool starts = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
        const std::size_t equals = at + key.size();
        if (starts && equals < line.size() && line[equals] == '=') {
            std::size_t begin = equals + 1;
            if (begin < line.size() && line[begin] == '"') {
                const std::size_t end = line.find('"', begin + 1);
                // A quote that is never closed takes the rest of the line.
                return line.substr(begin + 1, end == std::string_view::npos ? std::string_view::npos : end - begin - 1);
            }
            // Stopping at '\r' keeps Windows line ends out of the last value.
            const std::size_t end = line.find_first_of(" \t\r", begin);
            return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        }
        at = equals;
    }
    return {};
}

// Reads the leading integer only, so "1,2,3,4" gives 1. An absent, unreadable or overflowing value
// gives 0.
int32_t Number(std::string_view line, std::string_view key)
{
    const std::string_view text = Value(line, key);
    int32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

bool StartsWith(std::string_view line, std::string_view tag)
{
    // The blank after the tag is required, or "chars count=95" would pass for a "char" line.
    return line.size() > tag.size() && line.substr(0, tag.size()) == tag &&
        (line[tag.size()] == ' ' || line[tag.size()] == '\t');
}

} // namespace

bool BMFont::Load(const std::wstring& path)
{
    std::ifstream file(Zel::FileSystemPath(path), std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return false;
    }
    return Parse(text.str(), Zel::WidePath(Zel::FileSystemPath(path).parent_path()));
}

bool BMFont::Parse(std::string_view text, const std::wstring& folder)
{
    BMFont font;
    bool common = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (StartsWith(line, "info")) {
            // The padding list begins with the top value, the only one kept.
            font.paddingTop_ = Number(line, "padding");
        } else if (StartsWith(line, "common")) {
            font.lineHeight_ = Number(line, "lineHeight");
            font.base_ = Number(line, "base");
            common = true;
        } else if (StartsWith(line, "page")) {
            const auto id = static_cast<std::size_t>(std::max(Number(line, "id"), 0));
            // Pages are few; an id far out of range names no page.
            if (id < 256) {
                // Grows but never shrinks, so pages may come in any order; ids 0 and 2 alone leave
                // an empty name at 1. Negative ids have become 0.
                font.pages_.resize(std::max(font.pages_.size(), id + 1));
                font.pages_[id] = Zel::WidePath(Zel::FileSystemPath(folder) / std::string(Value(line, "file")));
            }
        } else if (StartsWith(line, "char")) {
            Glyph glyph{Number(line, "x"), Number(line, "y"), Number(line, "width"), Number(line, "height"),
                Number(line, "xoffset"), Number(line, "yoffset"), Number(line, "xadvance"), Number(line, "page")};
            // A repeated id replaces the earlier glyph.
            font.glyphs_[static_cast<uint32_t>(Number(line, "id"))] = glyph;
        } else if (StartsWith(line, "kerning")) {
            font.kerning_[{static_cast<uint32_t>(Number(line, "first")), static_cast<uint32_t>(Number(line, "second"))}] =
                Number(line, "amount");
        }
    }
    if (!common) {
        return false;
    }
    *this = std::move(font);
    return true;
}

// The pointer leads into the font's own table, so don't keep it across another successful Load or
// Parse.
const BMFont::Glyph* BMFont::GetGlyph(uint32_t id) const noexcept
{
    const auto found = glyphs_.find(id);
    return found != glyphs_.end() ? &found->second : nullptr;
}

float BMFont::GetTextWidth(std::string_view text, float* lowest, float* highest) const
{
    float width = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    // Lets the first glyph with height set both bounds. Starting from 0 instead would wrongly pull
    // the baseline into a text that lies wholly above it.
    bool any = false;
    uint32_t previous = 0;
    for (const char character : text) {
        // Each byte is one id. Going through unsigned char keeps 0xE9 at 233 instead of a huge
        // sign-extended number.
        const auto id = static_cast<uint32_t>(static_cast<unsigned char>(character));
        const Glyph* glyph = GetGlyph(id);
        if (glyph == nullptr) {
            // previous stays as it was, so kerning applies across a skipped character.
            continue;
        }
        if (const auto kerning = kerning_.find({previous, id}); kerning != kerning_.end()) {
            width += static_cast<float>(kerning->second) * scale_;
        }
        width += static_cast<float>(glyph->xAdvance) * scale_;
        if (glyph->height > 0) {
            // With base 26, yOffset 6, height 24 and scale 1, the top is 20 and the bottom -4.
            const float top = static_cast<float>(base_ - glyph->yOffset) * scale_;
            const float bottom = static_cast<float>(base_ - glyph->yOffset - glyph->height) * scale_;
            high = any ? std::max(high, top) : top;
            low = any ? std::min(low, bottom) : bottom;
            any = true;
        }
        previous = id;
    }
    if (lowest != nullptr) {
        *lowest = low;
    }
    if (highest != nullptr) {
        *highest = high;
    }
    return width;
}
