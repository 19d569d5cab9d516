// Draws the drawing layer's bitmap font (Libraries/QoxLibCore/Resources/data):
// DejaVu Sans Mono at 12 pixels, without antialiasing, white with alpha 0 or
// 255, characters 32 to 126 in cells of 7 x 15 pixels (advance 7, line height
// 15, base 12) in the top rows of a 256 x 256 grey-and-alpha page, and the
// BMFont text file that describes it. Built and run by make-mapping-font.sh;
// the files are kept in the tree.
#include <cstdio>
#include <string>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <zlib.h>

namespace {

constexpr int kPage = 256;
constexpr int kAdvance = 7;
constexpr int kLineHeight = 15;
constexpr int kBase = 12;
// 256 / 7 gives 36 whole cells in a row, with the last 4 pixel columns left empty; the 95
// characters therefore fill three rows, 45 pixels high.
constexpr int kPerRow = kPage / kAdvance;

// Most significant byte first, the order PNG uses for its lengths, sizes and checksums.
void Put32(std::vector<unsigned char>& out, unsigned long value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
    }
}

// The length counts the data alone, while the checksum covers the four letters of the kind as
// well, so both are joined in one buffer first. Empty data, as for IEND, still gets a length of 0
// and a checksum.
void Chunk(std::vector<unsigned char>& png, const char* kind, const std::vector<unsigned char>& data)
{
    Put32(png, data.size());
    std::vector<unsigned char> body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, crc32(0, body.data(), static_cast<uInt>(body.size())));
}

// Grey and alpha, eight bits each (colour type 4).
bool WriteGreyAlphaPng(const char* path, const std::vector<unsigned char>& alpha)
{
    std::vector<unsigned char> rows;
    for (int y = 0; y < kPage; ++y) {
        // Each PNG row starts with a filter byte, 0 for unfiltered, so a row takes 1 + 256 * 2 =
        // 513 bytes.
        rows.push_back(0);
        for (int x = 0; x < kPage; ++x) {
            rows.push_back(255);
            rows.push_back(alpha[static_cast<size_t>(y) * kPage + x]);
        }
    }
    // The worst-case size goes in; compress2 replaces it with the real one, to which the buffer is
    // then cut.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK) {
        return false;
    }
    packed.resize(size);
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    Put32(header, kPage);
    Put32(header, kPage);
    header.insert(header.end(), {8, 4, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Closing comes first in the condition so that the file is closed after a short write too, and
    // a failure to flush counts as an error.
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <page.png> <font.fnt>\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    QImage page(kPage, kPage, QImage::Format_ARGB32);
    page.fill(Qt::transparent);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    std::string text = "info face=\"DejaVu Sans Mono\" size=12 bold=0 italic=0 charset=\"\" unicode=0 stretchH=100 "
                       "smooth=0 aa=1 padding=0,0,0,0 spacing=0,0 outline=0\n";
    text += "common lineHeight=15 base=12 scaleW=256 scaleH=256 pages=1 packed=0\n";
    std::string file = argv[1];
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    file = file.substr(file.find_last_of('/') + 1);
    text += "page id=0 file=\"" + file + "\"\n";
    text += "chars count=95\n";
    {
        // The block ends the painter before the page's pixels are read.
        QPainter painter(&page);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (int code = 32; code <= 126; ++code) {
            // For 'a' (97) the cell is 65: column 65 % 36 = 29 and row 1, so x = 203 and y = 15.
            const int cell = code - 32;
            const int x = (cell % kPerRow) * kAdvance;
            const int y = (cell / kPerRow) * kLineHeight;
            // Keeps a glyph wider or taller than its cell from marking its neighbours.
            painter.setClipRect(x, y, kAdvance, kLineHeight);
            // drawText takes the baseline, not the top of the cell.
            painter.drawText(x, y + kBase, QString(QChar(code)));
            text += "char id=" + std::to_string(code) + " x=" + std::to_string(x) + " y=" + std::to_string(y) +
                    " width=7 height=15 xoffset=0 yoffset=0 xadvance=7 page=0 chnl=15\n";
        }
    }
    std::vector<unsigned char> alpha(static_cast<size_t>(kPage) * kPage);
    for (int y = 0; y < kPage; ++y) {
        for (int x = 0; x < kPage; ++x) {
            // The colour is dropped here; only coverage counts, cut at half so that no partial
            // alpha remains.
            alpha[static_cast<size_t>(y) * kPage + x] = qAlpha(page.pixel(x, y)) >= 128 ? 255 : 0;
        }
    }
    if (!WriteGreyAlphaPng(argv[1], alpha)) {
        return 1;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        return 1;
    }
    std::fputs(text.c_str(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
