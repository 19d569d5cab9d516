/*
 * Holds a bitmap font's glyphs, kerning and page textures, and draws formatted text as batches of
 * textured quads. The setters fill the tables: SetCommonInfo sizes the page table and so must come
 * before SetPage, and a character must exist before its kerning pairs. Each public write method
 * formats into the shared textBuffer_ and binds the shader through Prepare, splits the text into
 * lines as needed, and passes each piece to InternalWrite, which places the glyphs. Since the
 * buffer is shared, a write overwrites the text of the one before.
 */
#include "AweSome/Fonts/FontBMFont.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Fonts/FontBMFontLoader.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"

namespace AweSome {

namespace {

constexpr int kTabWidth = 22;
// Source alpha, one minus source alpha, added.
constexpr GPU::BlendState kAlphaBlending{GPU::BlendState::kAlpha};

} // namespace

FontBMFont::FontBMFont() = default;

FontBMFont::~FontBMFont()
{
    characters_.clear();
    ReleasePages();
    if (spriteMesh_) {
        spriteMesh_->Destroy();
        spriteMesh_.reset();
    }
    shaderProgram_.reset();
    renderer_.reset();
}

// The font owns one reference to each page; empty slots are null and are skipped.
void FontBMFont::ReleasePages()
{
    for (GPU::Texture2D* page : pages_) {
        if (page != nullptr) {
            page->Release();
        }
    }
    pages_.clear();
}

// Returns the loader's result, unless the sprite mesh cannot be made, which gives -1. Without the
// mesh the font stays usable for measuring, but Prepare refuses to draw.
int32_t FontBMFont::InitHardcoded(const char* description, GPU::Texture2D* page, const GPU::RendererPtr& renderer,
                                  AweSomeRenderer* facade)
{
    facade_ = facade;
    renderer_ = renderer;
    if (facade_ != nullptr && facade_->shaderProgramPool) {
        shaderProgram_ = facade_->shaderProgramPool->shader_color_pass;
    }
    int32_t result = 0;
    {
        FontBMFontLoaderTextFormat loader(nullptr, this, Path());
        result = loader.LoadFromString(description, page);
    }
    spriteMesh_ = std::make_unique<MeshSprites>();
    if (spriteMesh_->Create(renderer_, kBatch, true) < 0) {
        spriteMesh_->Destroy();
        spriteMesh_.reset();
        return -1;
    }
    return result;
}

// Drops the old pages and leaves a table of null slots for SetPage to fill; a negative page count
// gives an empty table. A false outline does not clear an outline set earlier.
void FontBMFont::SetCommonInfo(int16_t lineHeight, int16_t base, int16_t pageWidth, int16_t pageHeight, int pages,
                               bool outline)
{
    lineHeight_ = lineHeight;
    base_ = base;
    pageWidth_ = pageWidth;
    pageHeight_ = pageHeight;
    ReleasePages();
    pages_.assign(static_cast<size_t>(std::max(pages, 0)), nullptr);
    if (outline) {
        hasOutline_ = true;
    }
}

// Id -1 sets the glyph that stands in for missing characters, and other negative ids are ignored.
// For a repeated id the first description wins.
void FontBMFont::AddChar(int32_t id, const SCharDescr& descr)
{
    if (id == -1) {
        defaultChar_ = descr;
        return;
    }
    if (id < 0) {
        return;
    }
    auto& entry = characters_[id];
    if (!entry) {
        entry = std::make_unique<SCharDescr>(descr);
    }
}

void FontBMFont::AddKerningPair(int32_t first, int32_t second, int32_t amount)
{
    if (first < 0 || first > 255) {
        return;
    }
    // This lookup can leave a null entry for an unknown character. GetChar reports that as
    // missing, and AddChar can still fill it later.
    auto& entry = characters_[first];
    if (!entry) {
        return;
    }
    // Pairs lie flat in one list, the second character followed by its amount, which
    // AdjustForKerningPairs reads in steps of two.
    entry->kerningPairs.push_back(second);
    entry->kerningPairs.push_back(amount);
}

// Takes over the caller's reference in every case: an id outside the table releases the texture at
// once, and a replaced page is released first.
void FontBMFont::SetPage(int32_t id, GPU::Texture2D* texture)
{
    if (id < 0 || static_cast<size_t>(id) >= pages_.size()) {
        if (texture != nullptr) {
            texture->Release();
        }
        return;
    }
    if (pages_[static_cast<size_t>(id)] != nullptr) {
        pages_[static_cast<size_t>(id)]->Release();
    }
    pages_[static_cast<size_t>(id)] = texture;
}

const SCharDescr* FontBMFont::GetChar(int32_t id) const
{
    const auto it = characters_.find(id);
    return it != characters_.end() ? it->second.get() : nullptr;
}

const SCharDescr& FontBMFont::CharOf(unsigned char code) const
{
    const SCharDescr* found = GetChar(code);
    return found != nullptr ? *found : defaultChar_;
}

float FontBMFont::AdjustForKerningPairs(int first, int second) const
{
    const SCharDescr* found = GetChar(first);
    if (found == nullptr) {
        return 0;
    }
    // With the list 86, -2, 87, -1 and 87 as second, the match is at index 2 and the result is -1
    // times scale.
    for (size_t i = 0; i + 1 < found->kerningPairs.size(); i += 2) {
        if (found->kerningPairs[i] == second) {
            return static_cast<float>(found->kerningPairs[i + 1]) * scale;
        }
    }
    return 0;
}

// A count of zero or less measures the whole string. Kerning is added only between two characters
// inside the count, so the character after a piece of text does not affect its width.
float FontBMFont::GetTextWidth(const char* text, int count) const
{
    if (text == nullptr) {
        return 0;
    }
    if (count <= 0) {
        count = static_cast<int>(std::strlen(text));
    }
    float width = 0;
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        width += static_cast<float>(CharOf(b).xadvance) * scale;
        if (i + 1 < count) {
            width += AdjustForKerningPairs(b, static_cast<unsigned char>(text[i + 1]));
        }
    }
    return width;
}

int FontBMFont::Format(int count, const char* format, va_list arguments)
{
    const int written = std::vsnprintf(textBuffer_.data(), textBuffer_.size(), format, arguments);
    // vsnprintf returns the length the full text would need, so the result is cut to what the
    // buffer holds, less its terminator. A negative result is an encoding error and yields empty
    // text.
    const int length = written < 0 ? 0 : std::min(written, static_cast<int>(textBuffer_.size()) - 1);
    if (written < 0) {
        textBuffer_[0] = '\0';
    }
    // A positive count can only shorten the text; zero or less keeps all of it.
    return count <= 0 ? length : std::min(count, length);
}

float FontBMFont::AlignedX(float x, uint32_t mode, const char* text, int count) const
{
    if (mode == kRight) {
        return x - GetTextWidth(text, count);
    }
    if (mode == kCentre) {
        return x - GetTextWidth(text, count) / 2;
    }
    return x;
}

// Formats and binds the program, and returns false when there is no mesh. It uses up the argument
// list, so callers end theirs straight afterwards and read only textBuffer_.
bool FontBMFont::Prepare(int count, const char* format, va_list arguments, int& length)
{
    if (!spriteMesh_) {
        return false;
    }
    length = Format(count, format, arguments);
    renderer_->SetShaderProgram(shaderProgram_);
    renderer_->ApplyShaderParameters();
    return true;
}

void FontBMFont::Write(float x, float y, float z, int count, uint32_t mode, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = 0;
    const bool drawing = Prepare(count, format, arguments, length);
    va_end(arguments);
    if (drawing && length > 0) {
        InternalWrite(AlignedX(x, mode, textBuffer_.data(), length), y, z, textBuffer_.data(), length, 0);
    }
}

void FontBMFont::WriteML(float x, float y, float z, int count, uint32_t mode, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = 0;
    const bool drawing = Prepare(count, format, arguments, length);
    va_end(arguments);
    if (!drawing) {
        return;
    }
    const char* text = textBuffer_.data();
    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && text[end] != '\n') {
            ++end;
        }
        // An empty line draws nothing but still moves y, so "a\n\nb" puts b two line heights below
        // a.
        if (end > start) {
            InternalWrite(AlignedX(x, mode, text + start, end - start), y, z, text + start, end - start, 0);
        }
        y -= static_cast<float>(lineHeight_) * scale;
        start = end + 1;
    }
}

// Wraps words greedily into lines of the given width. Each pass of the outer loop gathers one
// line, aligns it and draws it; the word that overflowed is carried over with its measured width,
// so it is not measured again.
void FontBMFont::WriteBox(float x, float y, float z, float width, int count, uint32_t mode, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = 0;
    const bool drawing = Prepare(count, format, arguments, length);
    va_end(arguments);
    if (!drawing) {
        return;
    }
    const char* text = textBuffer_.data();
    const float spaceWidth = GetTextWidth(" ", 1);
    // Returns the index of the next space or line break, or the text's length. It returns its
    // argument unchanged when that already is a separator.
    const auto wordEnd = [&](int from) {
        while (from < length && text[from] != ' ' && text[from] != '\n') {
            ++from;
        }
        return from;
    };

    int lineStart = 0;
    // A word that did not fit the line before opens the next one.
    bool carried = false;
    int carriedEnd = 0;
    float carriedWidth = 0;
    while (lineStart < length) {
        float current = 0;
        int words = 0;
        int placed = 0;
        int lineEnd = lineStart;
        int next = lineStart;
        // Set when the line ends at a line break or at the end of the text, not by wrapping. Such
        // a line is not justified.
        bool hard = false;
        bool scanning = true;
        if (carried) {
            current = carriedWidth;
            words = 1;
            placed = 1;
            lineEnd = carriedEnd;
            carried = false;
            // The carried word is itself the end of a line, so there is nothing more to scan.
            if (carriedEnd >= length || text[carriedEnd] == '\n') {
                hard = true;
                scanning = false;
            } else {
                next = carriedEnd + 1;
            }
        }
        while (scanning) {
            const int end = wordEnd(next);
            float wordWidth = 0;
            if (end > next) {
                ++words;
                wordWidth = GetTextWidth(text + next, end - next);
            }
            const float gap = words > 1 ? spaceWidth : 0;
            // The first word of a line is accepted even if it is wider than the box; otherwise the
            // loop would never get past it.
            if (placed == 0 || current + gap + wordWidth <= width) {
                current += gap + wordWidth;
                lineEnd = end;
                ++placed;
                if (end >= length || text[end] == '\n') {
                    hard = true;
                    break;
                }
                next = end + 1;
            } else {
                carried = true;
                carriedEnd = end;
                carriedWidth = wordWidth;
                break;
            }
        }
        float left = x;
        float spacing = 0;
        if (mode == kCentre) {
            left = x + (width - current) / 2;
        } else if (mode == kRight) {
            left = x + width - current;
        } else if (mode == kJustify && !hard) {
            // words includes the carried word, so a line with words - 1 words has words - 2 gaps.
            // With width 110, spaces of 5 and words of 30, three words take 100 and the fourth is
            // carried: words is 4 and each gap grows by (110 - 100) / 2 = 5.
            spacing = words > 2 ? (width - current) / static_cast<float>(words - 2) : width - current;
        }
        if (lineEnd > lineStart) {
            InternalWrite(left, y, z, text + lineStart, lineEnd - lineStart, spacing);
        }
        y -= static_cast<float>(lineHeight_) * scale;
        // After a hard end, steps over the line break; after a wrap, next is still the first
        // character of the carried word.
        lineStart = hard ? lineEnd + 1 : next;
    }
}

// Lays out one line, with y as the baseline, and draws it in batches. A batch ends when the page
// changes, when the mesh is full or when the text ends. The extra spacing is added after each
// space.
void FontBMFont::InternalWrite(float x, float y, float z, const char* text, int count, float spacing)
{
    if (!spriteMesh_ || text == nullptr || count <= 0) {
        return;
    }
    const std::shared_ptr<GPU::RenderState>& state = renderer_->GetCurrentRenderState();
    // Copied before the change below, so that the caller's blending can be put back at the end.
    const GPU::BlendState previousBlend = state ? state->blendState : GPU::BlendState{};
    renderer_->SetBlendState(kAlphaBlending);
    GPU::VERTEX_3P4C2T* vertices = spriteMesh_->GetSpriteDataColored();
    const float pageWidth = pageWidth_ != 0 ? static_cast<float>(pageWidth_) : 1.0f;
    const float pageHeight = pageHeight_ != 0 ? static_cast<float>(pageHeight_) : 1.0f;
    // Index of the last vertex written, or -1 for none; four vertices make one sprite, so k = 7
    // means two sprites.
    int k = -1;
    int page = -1;
    // Glyph offsets run down from this line. With base 13, scale 1 and y 100 it is 113; a glyph
    // with yoffset 3 and height 10 then spans 110 to 100 and stands on the baseline.
    const float top = y + static_cast<float>(base_) * scale;
    float pen = x;
    const auto flush = [&]() {
        if (k >= 0) {
            spriteMesh_->UpdateSpriteData();
            spriteMesh_->Render(renderer_, (k + 1) / 4);
            k = -1;
        }
    };
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\t') {
            int close = -1;
            // Looks for a tab stop in braces of up to three digits, such as {100}, with at least
            // one more character in the text. Otherwise the tab is a plain one.
            if (i + 4 < count && text[i + 1] == '{') {
                for (int j = i + 2; j <= i + 5 && j < count; ++j) {
                    if (text[j] == '}') {
                        close = j;
                        break;
                    }
                }
            }
            if (close >= 0) {
                const int stop = std::atoi(std::string(text + i + 2, text + close).c_str());
                if (stop >= 1 && stop <= 64000) {
                    // An explicit stop counts from the start of the text, so columns line up
                    // whatever came before, and the pen may also move left.
                    pen = x + static_cast<float>(stop);
                } else {
                    // Plain tabs go to the next multiple of 22, counted from zero and not from x:
                    // a pen at 50 moves to 66, and so does one at exactly 44.
                    pen = static_cast<float>((static_cast<int>(pen) / kTabWidth + 1) * kTabWidth);
                }
                // Continues after the closing brace, so the marker itself is not drawn.
                i = close;
            } else {
                pen = static_cast<float>((static_cast<int>(pen) / kTabWidth + 1) * kTabWidth);
            }
            continue;
        }
        const SCharDescr& d = CharOf(b);
        if (d.page != page) {
            // Glyphs already written belong to the page bound so far.
            flush();
            // A page number outside the table binds no texture instead of reading past pages_.
            GPU::Texture2D* texture =
                d.page >= 0 && static_cast<size_t>(d.page) < pages_.size() ? pages_[static_cast<size_t>(d.page)] : nullptr;
            renderer_->SetResource(0, texture);
            page = d.page;
        }
        // k is 4 * kBatch - 1 once the last sprite of the mesh is filled; drawing now makes room
        // for the next glyph.
        if (k >= static_cast<int>(4 * kBatch) - 1) {
            flush();
        }
        const float uL = static_cast<float>(d.x) / pageWidth;
        const float vT = static_cast<float>(d.y) / pageHeight;
        const float uR = uL + static_cast<float>(d.width) / pageWidth;
        const float vB = vT + static_cast<float>(d.height) / pageHeight;
        const float left = pen + static_cast<float>(d.xoffset) * scale;
        const float right = left + static_cast<float>(d.width) * scale;
        const float upper = top - static_cast<float>(d.yoffset) * scale;
        const float lower = upper - static_cast<float>(d.height) * scale;
        const auto& c = colour;
        // Corners run lower left, lower right, upper right, upper left. The lower ones take vB, as
        // v grows down the page while y grows up the screen.
        vertices[k + 1] = {left, lower, z, c[0], c[1], c[2], c[3], uL, vB};
        vertices[k + 2] = {right, lower, z, c[0], c[1], c[2], c[3], uR, vB};
        vertices[k + 3] = {right, upper, z, c[0], c[1], c[2], c[3], uR, vT};
        vertices[k + 4] = {left, upper, z, c[0], c[1], c[2], c[3], uL, vT};
        k += 4;
        // The last glyph needs no advance, and leaving here keeps the kerning lookup below from
        // reading beyond count.
        if (i + 1 >= count) {
            break;
        }
        pen += static_cast<float>(d.xadvance) * scale;
        if (b == ' ') {
            pen += spacing;
        }
        pen += AdjustForKerningPairs(b, static_cast<unsigned char>(text[i + 1]));
    }
    // Draws the sprites still waiting; without it the end of the text, or all of a short one,
    // would be missing.
    flush();
    renderer_->SetBlendState(previousBlend);
}

} // namespace AweSome
