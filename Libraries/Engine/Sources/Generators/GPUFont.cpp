/*
 * Loads a bitmap font from its text descriptor, measures 8-bit texts with it and draws them as
 * textured quads. The loader cuts the descriptor into lines and each line into key-value pairs,
 * and writes the results straight into the font's private fields. Line order matters there:
 * outline before the common line, the common line before its pages, and a character before its
 * kerning. Measuring and writing advance by the same sum of character advance, extra space and
 * kerning, so backgrounds and alignment fit the drawn text. Page textures are borrowed from the
 * GPU resource service, while the font owns its text mesh and characters.
 */
#include "Generators/GPUFont.h"

#include <algorithm>
#include <charconv>

#include <wx/stream.h>

#include "GPU/GPUResourceService.h"
#include "Renderer/GPUTextMesh.h"
#include "Renderer/Texture.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

using namespace GPU_OLD;

namespace {

// Pages a descriptor may ask for; more would only cost memory.
constexpr int32_t kMaxPages = 256;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Cuts tokens off the front of a line: a quoted one runs to the next quote,
// both kept; any other to the next white space or equals sign.
class Tokens {
public:
    explicit Tokens(std::string_view line)
        : rest_(line)
    {
    }

    void SkipSpace()
    {
        while (!rest_.empty() && IsSpace(rest_.front())) {
            rest_.remove_prefix(1);
        }
    }
    std::string_view Next()
    {
        // An equals sign ends a token but stays in the line for Equals. A quoted token may contain
        // spaces and equals signs, and without a closing quote it runs to the end of the line. The
        // result is empty at the end of the line or directly before an equals sign.
        SkipSpace();
        size_t end = 0;
        if (!rest_.empty() && rest_.front() == '"') {
            const size_t quote = rest_.find('"', 1);
            end = quote == std::string_view::npos ? rest_.size() : quote + 1;
        } else {
            while (end < rest_.size() && !IsSpace(rest_[end]) && rest_[end] != '=') {
                ++end;
            }
        }
        const std::string_view token = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return token;
    }
    // Consumes an equals sign after optional white space.
    bool Equals()
    {
        SkipSpace();
        if (rest_.empty() || rest_.front() != '=') {
            return false;
        }
        rest_.remove_prefix(1);
        return true;
    }
    bool Done()
    {
        SkipSpace();
        return rest_.empty();
    }

private:
    std::string_view rest_;
};

// A decimal integer with an optional sign and nothing else.
bool ReadNumber(std::string_view text, int32_t& value)
{
    // from_chars accepts a minus but no plus, so the plus is removed here, and "+-5" must be
    // refused explicitly or it would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    if (text.empty()) {
        return false;
    }
    // A number outside the 32-bit range fails and leaves value alone. Trailing text also fails,
    // but only after value was written: "12a" returns false with 12 stored.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The key-value pairs of one line, numbers where the keys ask for them; the
// first malformed pair ends the line.
template <typename OnValue>
void ReadPairs(Tokens& tokens, OnValue&& onValue)
{
    while (!tokens.Done()) {
        const std::string_view key = tokens.Next();
        // An empty key means the line goes on with a stray equals sign; returning here also keeps
        // the loop from spinning on it, since Next would consume nothing.
        if (key.empty() || !tokens.Equals()) {
            return;
        }
        // Pairs handled before a refused one keep their effect, because nothing is rolled back.
        if (!onValue(key, tokens.Next())) {
            return;
        }
    }
}

// Only the four single-bit channel values have a mask; a combination such as 15 gives 0.
uint32_t ChannelMask(int32_t channel)
{
    switch (channel) {
    case 1:
        return 0x10000;
    case 2:
        return 0x100;
    case 4:
        return 1;
    case 8:
        return 0x1000000;
    default:
        return 0;
    }
}

std::wstring FolderOf(const std::wstring& path)
{
    if (SysFileSystem* files = SysFileSystem::Get()) {
        return files->GetDirectoryPart(path);
    }
    // Without the file system service the path is cut at its last slash of either kind; a path
    // with no slash has an empty folder.
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace

GPUFont::GPUFont() = default;

// Constructor and destructor are defined here because the header only forward-declares
// GPUTextMesh, and the unique_ptr needs the complete type to delete it.
GPUFont::~GPUFont() = default;

bool GPUFont::Load(const Path& path, Renderer* renderer)
{
    renderer_ = renderer;
    mesh_ = std::make_unique<GPUTextMesh>(renderer, kMeshCharacters, outline_ > 0);
    // The mesh exists before the descriptor is read and remains even when this returns false.
    CFontLoaderTextFormat reader(*this, path);
    return reader.Load();
}

void GPUFont::Unload()
{
    // The textures are not owned, so clearing only drops the pointers. Without a mesh Write
    // returns at once, while measuring still works from the characters that stay.
    pages_.clear();
    mesh_.reset();
}

void GPUFont::ReleaseSharedShaders()
{
    GPUTextMesh::ReleaseTextPrograms();
}

Float4 GPUFont::SetColor(const Float4& colour)
{
    return std::exchange(colour_, colour);
}

float GPUFont::SetBackgroundOpacity(float opacity)
{
    return std::exchange(backgroundOpacity_, opacity);
}

const GPUFont::Character& GPUFont::Lookup(char byte) const
{
    // Bytes above 127 read as negative ids: the default character.
    const auto id = static_cast<int32_t>(static_cast<signed char>(byte));
    // A kerning line can leave an entry without a record, so finding the id is not enough. The
    // reference points into the font and must not outlive it.
    const auto found = characters_.find(id);
    return found != characters_.end() && found->second != nullptr ? *found->second : default_;
}

float GPUFont::GetKerning(int32_t first, int32_t second) const
{
    const auto found = characters_.find(first);
    if (found == characters_.end() || found->second == nullptr) {
        return 0.0F;
    }
    // The first matching pair counts, so a later duplicate in the descriptor has no effect.
    for (const auto& [other, amount] : found->second->kerning) {
        if (other == second) {
            return static_cast<float>(amount) * scale_;
        }
    }
    return 0.0F;
}

namespace {
// The byte after position i of a text measured for its first length bytes.
int32_t Following(std::string_view text, size_t i)
{
    // The bound is the whole text and not the measured length, so the kerning between two
    // adjoining pieces is counted in the first one.
    return i + 1 < text.size() ? static_cast<int32_t>(static_cast<signed char>(text[i + 1])) : 0;
}
int32_t Id(char byte)
{
    // Going through signed char gives the same id on platforms where char is unsigned, and matches
    // the ids Lookup uses.
    return static_cast<int32_t>(static_cast<signed char>(byte));
}
} // namespace

float GPUFont::GetTextWidth(std::string_view text, size_t length, float* bottom, float* top, float spaceExtra) const
{
    length = std::min(length, text.size());
    float width = 0.0F;
    // The seeds lie beyond ordinary glyph extents so that the first glyph replaces both. For a
    // length of 0 they are returned as they are: bottom 10000, top -10000.
    float highest = -10000.0F;
    float lowest = 10000.0F;
    for (size_t i = 0; i < length; ++i) {
        const Character& c = Lookup(text[i]);
        width += static_cast<float>(c.xAdvance) * scale_ + (text[i] == ' ' ? spaceExtra : 0.0F);
        // With base_ 26, yOffset 6, height 20 and scale 1, t is 20 and b is 0.
        const float t = static_cast<float>(base_ - c.yOffset) * scale_;
        const float b = t - static_cast<float>(c.height) * scale_;
        highest = std::max(highest, t);
        lowest = std::min(lowest, b);
        width += GetKerning(Id(text[i]), Following(text, i));
    }
    if (bottom != nullptr) {
        *bottom = lowest;
    }
    if (top != nullptr) {
        *top = highest;
    }
    return width;
}

void GPUFont::Write(std::string_view text, size_t length, Int2 targetSize, bool backgroundOnly, float x, float y,
                    float spaceExtra)
{
    length = std::min(length, text.size());
    if (length == 0 || mesh_ == nullptr || !mesh_->IsValid()) {
        return;
    }
    const float s = scale_;
    // The background is drawn first so that the glyphs land on top of it; at opacity 0 the step is
    // skipped, and a backgroundOnly call then draws nothing.
    if (backgroundOpacity_ > 0.0F) {
        mesh_->SetBackgroundOpacity(backgroundOpacity_);
        float lowest = 0.0F;
        float highest = 0.0F;
        const float width = GetTextWidth(text, length, &lowest, &highest, spaceExtra);
        const Character& first = Lookup(text[0]);
        const float x0 = x + static_cast<float>(first.xOffset) * s;
        // The first glyph's offset cancels out, which leaves the right edge at x + outline_ +
        // width however far the left edge was shifted.
        const float x1 = x0 + static_cast<float>(outline_) + width - static_cast<float>(first.xOffset) * s;
        mesh_->Begin(targetSize);
        // Two triangles over the rows the glyph quads use: y + lowest and y + highest equal the
        // smallest yUpper and the largest yLower computed below.
        mesh_->AddVertex(x0, y + lowest, 0.0F, 0.0F);
        mesh_->AddVertex(x0, y + highest, 0.0F, 0.0F);
        mesh_->AddVertex(x1, y + lowest, 0.0F, 0.0F);
        mesh_->AddVertex(x1, y + lowest, 0.0F, 0.0F);
        mesh_->AddVertex(x0, y + highest, 0.0F, 0.0F);
        mesh_->AddVertex(x1, y + highest, 0.0F, 0.0F);
        mesh_->DrawBackground();
    }
    if (backgroundOnly) {
        return;
    }
    mesh_->SetFontColor(colour_);
    mesh_->SetOutline(outline_ > 0, outlineColour_);
    const float baseline = y + static_cast<float>(base_) * s;
    mesh_->Begin(targetSize);
    // Without a page size no texture coordinate means anything: measure only.
    const bool drawable = scaleWidth_ > 0 && scaleHeight_ > 0;
    // -1 means that no glyph has been added yet, so there is no batch to flush.
    int32_t currentPage = -1;
    uint32_t glyphs = 0;
    for (size_t i = 0; i < length; ++i) {
        const Character& c = Lookup(text[i]);
        Texture2D* page = c.page >= 0 ? GetPage(static_cast<size_t>(c.page)) : nullptr;
        // A glyph on a page that did not load is skipped.
        if (drawable && page != nullptr) {
            // One draw call has one texture and room for kMeshCharacters glyphs, so a new page or
            // a full mesh flushes first. On a single page, 600 glyphs go out as 255, 255 and 90.
            if (c.page != currentPage || glyphs == kMeshCharacters) {
                if (currentPage != -1) {
                    mesh_->DrawText();
                    mesh_->Begin(targetSize);
                }
                mesh_->SetTexture(page);
                currentPage = c.page;
                glyphs = 0;
            }
            // Page pixels become texture coordinates: x 64 and width 32 on a page 256 wide give
            // 0.25 to 0.375.
            const float uLeft = static_cast<float>(c.x) / scaleWidth_;
            const float uRight = uLeft + static_cast<float>(c.width) / scaleWidth_;
            const float vUpper = static_cast<float>(c.y) / scaleHeight_;
            const float vLower = vUpper + static_cast<float>(c.height) / scaleHeight_;
            const float left = x + static_cast<float>(c.xOffset) * s;
            const float right = left + static_cast<float>(c.width) * s;
            const float yUpper = baseline - static_cast<float>(c.height) * s - static_cast<float>(c.yOffset) * s;
            const float yLower = baseline - static_cast<float>(c.yOffset) * s;
            mesh_->AddVertex(left, yUpper, uLeft, vUpper);
            mesh_->AddVertex(left, yLower, uLeft, vLower);
            mesh_->AddVertex(right, yUpper, uRight, vUpper);
            mesh_->AddVertex(right, yUpper, uRight, vUpper);
            mesh_->AddVertex(left, yLower, uLeft, vLower);
            mesh_->AddVertex(right, yLower, uRight, vLower);
            ++glyphs;
        }
        // The position advances for skipped glyphs too, so the rest of the text keeps its place.
        // The sum must stay the same as in GetTextWidth, or backgrounds and aligned texts no
        // longer fit.
        x += static_cast<float>(c.xAdvance) * s + (text[i] == ' ' ? spaceExtra : 0.0F) +
             GetKerning(Id(text[i]), Following(text, i));
    }
    if (currentPage != -1) {
        mesh_->DrawText();
    }
}

void GPUFont::WriteAligned(std::string_view text, size_t length, int alignment, Int2 targetSize,
                           bool backgroundOnly, float x, float y)
{
    constexpr float kSpaceExtra = 10.0F;
    // Measuring uses the same extra space as the Write call below. A text 100 wide at x 300 starts
    // at 200 for alignment 2 and at 250 for 1; other values leave x alone.
    if (alignment == 2) {
        x -= GetTextWidth(text, length, nullptr, nullptr, kSpaceExtra);
    } else if (alignment == 1) {
        x -= GetTextWidth(text, length, nullptr, nullptr, kSpaceExtra) * 0.5F;
    }
    Write(text, length, targetSize, backgroundOnly, x, y, kSpaceExtra);
}

CFontLoaderTextFormat::CFontLoaderTextFormat(GPUFont& font, const Path& path)
    : font_(font)
    , path_(path)
{
}

bool CFontLoaderTextFormat::Load()
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    const std::unique_ptr<wxInputStream> stream = resources != nullptr ? resources->OpenStream(path_) : nullptr;
    if (stream == nullptr) {
        return false;
    }
    std::string text;
    char buffer[4096];
    while (!stream->Eof()) {
        const size_t read = stream->Read(buffer, sizeof buffer).LastRead();
        // A read that delivers nothing ends the loop even if the stream does not report its end,
        // which would otherwise repeat forever.
        if (read == 0) {
            break;
        }
        text.append(buffer, read);
    }
    Parse(text);
    // Success means only that the stream could be opened; a text without usable lines also gets
    // here.
    return true;
}

void CFontLoaderTextFormat::Parse(std::string_view text)
{
    while (!text.empty()) {
        // Either line-end character closes a line, so "\r\n" adds an empty line, which matches no
        // keyword and is ignored.
        const size_t end = text.find_first_of("\r\n");
        ReadLine(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

void CFontLoaderTextFormat::ReadLine(std::string_view line)
{
    Tokens tokens(line);
    const std::string_view keyword = tokens.Next();
    // Keys known as numbers; a value that is no number ends the line.
    const auto numbers = [&](std::initializer_list<std::string_view> keys, auto&& store) {
        ReadPairs(tokens, [&](std::string_view key, std::string_view value) {
            // Unknown keys are skipped and the line goes on; only a bad number under a listed key
            // ends it.
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                return true;
            }
            int32_t number = 0;
            if (!ReadNumber(value, number)) {
                return false;
            }
            store(key, number);
            return true;
        });
    };
    if (keyword == "info") {
        // Kept in the loader until the common line copies it to the font, so an info line after
        // that one has no effect on the font.
        numbers({"outline"}, [&](std::string_view, int32_t n) { outline_ = n; });
    } else if (keyword == "common") {
        int32_t v[4] = {};
        int32_t pages = 0;
        numbers({"lineHeight", "base", "scaleW", "scaleH", "pages", "packed"}, [&](std::string_view key, int32_t n) {
            if (key == "lineHeight") { v[0] = n; }
            if (key == "base") { v[1] = n; }
            if (key == "scaleW") { v[2] = n; }
            if (key == "scaleH") { v[3] = n; }
            if (key == "pages") { pages = n; }
        });
        // Keys that were absent or came after a bad number stay 0. With "base=x" ahead of scaleW
        // the page width is 0, and Write then draws no glyphs.
        font_.lineHeight_ = static_cast<int16_t>(v[0]);
        font_.base_ = static_cast<int16_t>(v[1]);
        font_.scaleWidth_ = static_cast<int16_t>(v[2]);
        font_.scaleHeight_ = static_cast<int16_t>(v[3]);
        // A negative count gives no pages, a huge one only the first 256.
        font_.pages_.assign(static_cast<size_t>(std::clamp(pages, 0, kMaxPages)), nullptr);
        font_.outline_ = outline_;
    } else if (keyword == "page") {
        int32_t id = 0;
        std::string file;
        ReadPairs(tokens, [&](std::string_view key, std::string_view value) {
            if (key == "id") {
                return ReadNumber(value, id);
            }
            if (key == "file") {
                // Drops the first and last characters, which are the quotes Next kept; a value
                // shorter than two characters gives an empty name, and the page is ignored.
                file = value.size() >= 2 ? std::string(value.substr(1, value.size() - 2)) : std::string();
            }
            return true;
        });
        // A page outside the page table has nowhere to go.
        if (id < 0 || static_cast<size_t>(id) >= font_.pages_.size() || file.empty()) {
            return;
        }
        std::wstring name = FolderOf(path_.GetPath()) + L"/" + Utf8ToWide(file);
        std::replace(name.begin(), name.end(), L'\\', L'/');
        GPUResourceService* resources = GPUResourceService::Get();
        // Without a texture the slot stays null, and Write skips the glyphs of that page.
        if (BitmapTexture2D* texture = resources != nullptr ? resources->GetTexture(Path(name, true)) : nullptr) {
            font_.pages_[static_cast<size_t>(id)] = texture;
        }
    } else if (keyword == "char") {
        int32_t v[10] = {};
        static constexpr std::string_view kKeys[10] = {"id",      "x",       "y",        "width", "height",
                                                       "xoffset", "yoffset", "xadvance", "page",  "chnl"};
        numbers({kKeys[0], kKeys[1], kKeys[2], kKeys[3], kKeys[4], kKeys[5], kKeys[6], kKeys[7], kKeys[8], kKeys[9]},
                [&](std::string_view key, int32_t n) {
                    for (size_t k = 0; k < 10; ++k) {
                        if (key == kKeys[k]) {
                            v[k] = n;
                        }
                    }
                });
        auto record = std::make_unique<GPUFont::Character>();
        // In the order of kKeys from index 1, so fields[k] takes v[k + 1]; reordering one list
        // alone would mix up the values. Index 0 is the id and 9 the channel.
        int16_t* fields[8] = {&record->x,       &record->y,       &record->width,    &record->height,
                              &record->xOffset, &record->yOffset, &record->xAdvance, &record->page};
        for (size_t k = 0; k < 8; ++k) {
            *fields[k] = static_cast<int16_t>(v[k + 1]);
        }
        record->channelMask = ChannelMask(v[9]);
        const int32_t id = v[0];
        if (id >= 0) {
            // The first definition wins.
            auto& entry = font_.characters_[id];
            if (entry == nullptr) {
                entry = std::move(record);
            }
        } else if (id == -1) {
            // Id -1 describes the character used when a byte has no record; here the last
            // definition wins, and other negative ids are dropped.
            font_.default_ = std::move(*record);
        }
    } else if (keyword == "kerning") {
        int32_t first = 0;
        int32_t second = 0;
        int32_t amount = 0;
        numbers({"first", "second", "amount"}, [&](std::string_view key, int32_t n) {
            (key == "first" ? first : key == "second" ? second : amount) = n;
        });
        if (first < 0 || first > 255) {
            return;
        }
        // For a character not yet defined this creates an empty entry and the pair is lost; a
        // later char line can still fill the entry.
        auto& entry = font_.characters_[first];
        if (entry != nullptr) {
            entry->kerning.emplace_back(second, amount);
        }
    }
}
