// Build tool: writes the source file that carries the integration library's
// built-in resources, taken from the drawing layer's own files: the font
// description, its page image (white, alpha 0 or 255, run-length coded), the
// texture-monitor effect document, and the pictures drawn where the host sent
// none (transparent black, or a test image with debug tools on).
//
//   EmbedResources <font.fnt> <page.png> <texturemonitor.xml> <output.cpp>
#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadText(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string Literal(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n\"\n    \"";
            break;
        case '\r':
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// Four-byte pixels; runs of two or more equal pixels are repeated, the rest literal.
std::vector<uint8_t> Encode(const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> out;
    auto push = [&out](uint32_t pixel) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(pixel >> (8 * i)));
        }
    };
    size_t i = 0;
    while (i < pixels.size()) {
        size_t run = 1;
        while (i + run < pixels.size() && run < 127 && pixels[i + run] == pixels[i]) {
            ++run;
        }
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(128 + run));
            push(pixels[i]);
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < pixels.size() && literal < 127 &&
               (i + literal + 1 >= pixels.size() || pixels[i + literal] != pixels[i + literal + 1])) {
            ++literal;
        }
        out.push_back(static_cast<uint8_t>(literal));
        for (size_t k = 0; k < literal; ++k) {
            push(pixels[i + k]);
        }
        i += literal;
    }
    return out;
}

// Bytes in memory order, as the texture pool reads them.
constexpr uint32_t Pixel(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t{b0} | (uint32_t{b1} << 8) | (uint32_t{b2} << 16) | (uint32_t{b3} << 24);
}

uint32_t Between(uint32_t a, uint32_t b)
{
    uint32_t mixed = 0;
    for (int i = 0; i < 32; i += 8) {
        mixed |= ((((a >> i) & 0xFF) + ((b >> i) & 0xFF)) / 2) << i;
    }
    return mixed;
}

// The picture of a render zone the host sent nothing for, with debug tools
// on: coloured two-pixel borders around a 6 x 6 checkerboard of 10-pixel
// squares, the squares' first row and column blended with the neighbour.
std::vector<uint32_t> DebugImage()
{
    constexpr int kSide = 64;
    constexpr uint32_t kLight = Pixel(0xE9, 0xEC, 0xF1, 0xFF);
    constexpr uint32_t kDark = Pixel(0xCF, 0xB5, 0x3B, 0xFF);
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint32_t& p = pixels[static_cast<size_t>(y) * kSide + x];
            if (y >= kSide - 2) {
                p = Pixel(0x00, 0xFF, 0x00, 0xFF);
            } else if (x < 2) {
                p = Pixel(0x00, 0x00, 0xFF, 0xFF);
            } else if (x >= kSide - 2) {
                p = Pixel(0x00, 0xFF, 0xFF, 0xFF);
            } else if (y < 2) {
                p = Pixel(0xFF, 0x00, 0x00, 0xFF);
            } else {
                const int cx = (x - 2) / 10;
                const int cy = (y - 2) / 10;
                const uint32_t own = (cx + cy) % 2 == 0 ? kLight : kDark;
                const bool seam = ((x - 2) % 10 == 0 && cx > 0) || ((y - 2) % 10 == 0 && cy > 0);
                p = seam ? Between(kLight, kDark) : own;
            }
        }
    }
    return pixels;
}

void WriteBytes(std::ostringstream& out, const char* name, const std::vector<uint8_t>& bytes)
{
    out << "const uint8_t " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 24 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\n"
        << "const size_t " << name << "Size = sizeof(" << name << ");\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: EmbedResources font.fnt page.png texturemonitor.xml output.cpp\n");
        return 2;
    }
    std::string font;
    std::string monitor;
    if (!ReadText(argv[1], font) || !ReadText(argv[3], monitor)) {
        std::fprintf(stderr, "EmbedResources: cannot read %s or %s\n", argv[1], argv[3]);
        return 1;
    }
    FreeImage_Initialise(FALSE);
    FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(argv[2], 0), argv[2], 0);
    FIBITMAP* page = loaded != nullptr ? FreeImage_ConvertTo32Bits(loaded) : nullptr;
    if (page == nullptr) {
        std::fprintf(stderr, "EmbedResources: cannot read %s\n", argv[2]);
        return 1;
    }
    const unsigned width = FreeImage_GetWidth(page);
    const unsigned height = FreeImage_GetHeight(page);
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t{width} * height);
    // FreeImage keeps the bottom row first; the page goes top row first.
    for (unsigned row = 0; row < height; ++row) {
        const BYTE* line = FreeImage_GetScanLine(page, static_cast<int>(height - 1 - row));
        for (unsigned x = 0; x < width; ++x) {
            const uint32_t alpha = line[x * 4 + FI_RGBA_ALPHA] >= 128 ? 0xFFu : 0u;
            pixels.push_back(0x00FFFFFFu | (alpha << 24));
        }
    }
    FreeImage_Unload(page);
    FreeImage_Unload(loaded);
    FreeImage_DeInitialise();
    const std::vector<uint8_t> coded = Encode(pixels);

    std::ostringstream out;
    out << "// Written by EmbedResources from the drawing layer's resources.\n"
        << "#include \"Implementation/Drawing/BuiltInResources.h\"\n\n"
        << "namespace QoxBuiltIn {\n\n"
        << "const char kFontDescription[] =\n    " << Literal(font) << ";\n\n"
        << "const uint32_t kFontPageWidth = " << width << ";\n"
        << "const uint32_t kFontPageHeight = " << height << ";\n"
        ;
    WriteBytes(out, "kFontPage", coded);
    out << "\nconst char kTextureMonitorDocument[] =\n    " << Literal(monitor) << ";\n\n"
        << "const uint32_t kBlackImageSide = 16;\n";
    WriteBytes(out, "kBlackImage", Encode(std::vector<uint32_t>(16 * 16, 0)));
    out << "const uint32_t kDebugImageSide = 64;\n";
    WriteBytes(out, "kDebugImage", Encode(DebugImage()));
    out << "\n"
        << "} // namespace QoxBuiltIn\n";
    std::ofstream file(argv[4], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file ? 0 : 1;
}
