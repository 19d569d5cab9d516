// Build tool: writes the source file that carries the integration library's
// built-in resources, taken from the drawing layer's own files: the font
// description, its page image (white, alpha 0 or 255, run-length coded) and
// the texture-monitor effect document.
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
        << "const uint8_t kFontPage[] = {";
    for (size_t i = 0; i < coded.size(); ++i) {
        out << (i % 24 == 0 ? "\n    " : " ") << static_cast<unsigned>(coded[i]) << ",";
    }
    out << "\n};\n"
        << "const size_t kFontPageSize = sizeof(kFontPage);\n\n"
        << "const char kTextureMonitorDocument[] =\n    " << Literal(monitor) << ";\n\n"
        << "} // namespace QoxBuiltIn\n";
    std::ofstream file(argv[4], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file ? 0 : 1;
}
