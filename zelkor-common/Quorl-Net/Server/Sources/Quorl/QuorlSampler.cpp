/*
 * Fills a controller's pixel buffer from a picture, window after window in list order. Each output
 * pixel is placed at the centre of its cell in the window, turned about the window's centre on the
 * canvas, scaled to the picture and sampled there; a selection tint and the controller's colour
 * order come last. The window's conversion to and from a flat list of words is here too, and
 * mapping messages and files depend on that order.
 */
#include "Quorl/QuorlSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Quorl/CBitMap.h"

namespace Quorl {

namespace {

// The picture's colour at a point given in bitmap pixels, the pixel centres
// lying at half pixels; black off the picture.
void SampleNearest(const CBitMap& bitmap, int bytes, float x, float y, uint8_t rgb[3])
{
    // Rounding down matters left of and above the picture: -0.3 becomes -1 and gives black, where
    // a plain cast would give 0 and pick up the edge pixel.
    const int bx = static_cast<int>(std::floor(x));
    const int by = static_cast<int>(std::floor(y));
    if (bx < 0 || by < 0 || bx >= bitmap.width() || by >= bitmap.height()) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    const uint8_t* p = bitmap.pixels() + static_cast<size_t>(by) * static_cast<size_t>(bitmap.rowBytes()) +
                       static_cast<size_t>(bx) * static_cast<size_t>(bytes);
    rgb[0] = p[0];
    rgb[1] = p[1];
    rgb[2] = p[2];
}

// The four pixels around the point blended by their distance; the edge
// pixels stand for what lies beyond them, so a picture's border keeps its
// colour. Black off the picture.
void SampleBilinear(const CBitMap& bitmap, int bytes, float x, float y, uint8_t rgb[3])
{
    if (x < 0.0F || y < 0.0F || x >= static_cast<float>(bitmap.width()) || y >= static_cast<float>(bitmap.height())) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    // Moves pixel centres to whole numbers. A point at 2.5 becomes 2.0 and takes pixel 2 alone; a
    // point at 3.0 becomes 2.5 and takes half each of pixels 2 and 3.
    const float fx = x - 0.5F;
    const float fy = y - 0.5F;
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float ax = fx - static_cast<float>(x0);
    const float ay = fy - static_cast<float>(y0);
    // At x = 0.2 the neighbours are -1 and 0. Both clamp to 0, so the blend returns the edge
    // colour, and no address lies outside the picture.
    const int left = std::clamp(x0, 0, bitmap.width() - 1);
    const int right = std::clamp(x0 + 1, 0, bitmap.width() - 1);
    const int top = std::clamp(y0, 0, bitmap.height() - 1);
    const int bottom = std::clamp(y0 + 1, 0, bitmap.height() - 1);
    const auto at = [&](int px, int py) {
        return bitmap.pixels() + static_cast<size_t>(py) * static_cast<size_t>(bitmap.rowBytes()) +
               static_cast<size_t>(px) * static_cast<size_t>(bytes);
    };
    const uint8_t* a = at(left, top);
    const uint8_t* b = at(right, top);
    const uint8_t* c = at(left, bottom);
    const uint8_t* d = at(right, bottom);
    // Blends along the upper and lower rows first, then between them. A fourth byte in the source
    // is ignored.
    for (int k = 0; k < 3; ++k) {
        const float upper = static_cast<float>(a[k]) + (static_cast<float>(b[k]) - static_cast<float>(a[k])) * ax;
        const float lower = static_cast<float>(c[k]) + (static_cast<float>(d[k]) - static_cast<float>(c[k])) * ax;
        rgb[k] = static_cast<uint8_t>(std::lround(std::clamp(upper + (lower - upper) * ay, 0.0F, 255.0F)));
    }
}

} // namespace

// FromWords must mirror this order, and the file's attributes count on mapWidth being word 10. The
// vertical flip comes before the horizontal one.
std::array<int32_t, QuorlSamplingWindow::kWords> QuorlSamplingWindow::Words() const
{
    return {selected,    blinkCounter, corners[0],     corners[1], corners[2],     corners[3],   corners[4],
            corners[5],  corners[6],   corners[7],     mapWidth,   mapHeight,      centreX,      centreY,
            rotation,    verticalFlip, horizontalFlip, deviceId,   manufacturerId, output,       segment,
            pixelWidth,  pixelHeight,  templateId,     templateX,  templateY};
}

QuorlSamplingWindow QuorlSamplingWindow::FromWords(const std::array<int32_t, kWords>& w)
{
    QuorlSamplingWindow window;
    window.selected = w[0];
    window.blinkCounter = w[1];
    std::copy_n(w.begin() + 2, 8, window.corners);
    window.mapWidth = w[10];
    window.mapHeight = w[11];
    window.centreX = w[12];
    window.centreY = w[13];
    window.rotation = w[14];
    window.verticalFlip = w[15];
    window.horizontalFlip = w[16];
    window.deviceId = w[17];
    window.manufacturerId = w[18];
    window.output = w[19];
    window.segment = w[20];
    window.pixelWidth = w[21];
    window.pixelHeight = w[22];
    window.templateId = w[23];
    window.templateX = w[24];
    window.templateY = w[25];
    return window;
}

// Stores x and y pairs for the corners that are top left, top right, bottom right and bottom left
// before turning. With centre 1000, 1000, size 512 x 256 and 90 degrees, the first lies at -256,
// -128 from the centre and lands on 1128, 744.
void QuorlSamplingWindow::UpdateCorners()
{
    const float angle = static_cast<float>(rotation) * kRadiansPerDegree;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float hw = static_cast<float>(mapWidth) / 2.0F;
    const float hh = static_cast<float>(mapHeight) / 2.0F;
    const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = static_cast<int32_t>(std::lround(static_cast<float>(centreX) + local[i][0] * c - local[i][1] * s));
        corners[2 * i + 1] =
            static_cast<int32_t>(std::lround(static_cast<float>(centreY) + local[i][0] * s + local[i][1] * c));
    }
}

void QuorlSampler::updateSimpleBuffer(uint8_t* pixels, const QuorlSamplingWindow* windows,
                                      const BufferGeometry& geometry, const CBitMap* bitmap, int selectionMode) const
{
    const int bytesPerPixel = geometry.bitsPerPixel / 8;
    // Cleared before the other checks, so a call that cannot sample gives black and not the
    // previous frame. It also blacks whatever the windows leave unfilled.
    if (pixels != nullptr) {
        std::memset(pixels, 0, static_cast<size_t>(geometry.width) * static_cast<size_t>(geometry.height) *
                                   static_cast<size_t>(bytesPerPixel));
    }
    if (canvasWidth < 1 || canvasHeight < 1 || pixels == nullptr || windows == nullptr || bitmap == nullptr ||
        bitmap->pixels() == nullptr || bytesPerPixel < 3) {
        return;
    }
    const int source = bitmap->bitsPerPixel() / 8;
    if (source < 3) {
        return;
    }
    // Canvas 1/256 pixel to bitmap pixel.
    const float toBitmapX = static_cast<float>(bitmap->width()) / (static_cast<float>(canvasWidth) * kSubPixel);
    // Picture and canvas may differ in size: with a picture half as high as the canvas, canvas row
    // 100 is read at row 50.
    const float toBitmapY = static_cast<float>(bitmap->height()) / (static_cast<float>(canvasHeight) * kSubPixel);
    const size_t total = static_cast<size_t>(geometry.width) * static_cast<size_t>(geometry.height);
    size_t at = 0; // next pixel of the buffer
    for (int w = 0; w < geometry.windows && at < total; ++w) {
        const QuorlSamplingWindow& window = windows[w];
        const int pw = window.pixelWidth;
        const int ph = window.pixelHeight;
        if (pw <= 0 || ph <= 0) {
            continue;
        }
        // A window that runs past the end of the buffer is cut short there.
        const size_t count = std::min(total - at, static_cast<size_t>(pw) * static_cast<size_t>(ph));
        // An unmapped window still uses up its pixels: one of 10 x 10 stays black and moves the
        // next window on by 100, so later windows keep their place.
        if (window.mapWidth <= 0 || window.mapHeight <= 0) {
            at += count;
            continue;
        }
        const bool rotated = window.rotation != 0;
        const float angle = static_cast<float>(window.rotation) * kRadiansPerDegree;
        const float c = rotated ? std::cos(angle) : 1.0F;
        const float s = rotated ? std::sin(angle) : 0.0F;
        const float cellW = static_cast<float>(window.mapWidth) / static_cast<float>(pw);
        const float cellH = static_cast<float>(window.mapHeight) / static_cast<float>(ph);
        const bool selected = window.selected != 0 && selectionMode != 0;
        // In mode 2 the tint fades as the counter rises: full at 0, gone at kBlinkSteps, with
        // values outside that range held to its ends.
        const float weight =
            selectionMode == 2
                ? 1.0F - static_cast<float>(std::min(std::max(window.blinkCounter, 0), kBlinkSteps)) / kBlinkSteps
                : 1.0F;
        for (size_t n = 0; n < count; ++n) {
            int i = static_cast<int>(n % static_cast<size_t>(pw));
            int j = static_cast<int>(n / static_cast<size_t>(pw));
            // Flips change where the colour is taken from, not where it is written: in a row of
            // 10, output pixel 0 samples cell 9.
            if (window.horizontalFlip != 0) {
                i = pw - 1 - i;
            }
            if (window.verticalFlip != 0) {
                j = ph - 1 - j;
            }
            // Offset of the cell's centre from the window's centre, in canvas units. For a mapped
            // width of 2560 over 10 pixels, a cell is 256 wide and the first offset is 128 - 1280
            // = -1152.
            const float u = (static_cast<float>(i) + 0.5F) * cellW - static_cast<float>(window.mapWidth) / 2.0F;
            const float v = (static_cast<float>(j) + 0.5F) * cellH - static_cast<float>(window.mapHeight) / 2.0F;
            const float x = static_cast<float>(window.centreX) + u * c - v * s;
            const float y = static_cast<float>(window.centreY) + u * s + v * c;
            uint8_t rgb[3];
            if (filter == 1) {
                SampleBilinear(*bitmap, source, x * toBitmapX, y * toBitmapY, rgb);
            } else {
                SampleNearest(*bitmap, source, x * toBitmapX, y * toBitmapY, rgb);
            }
            if (selected) {
                for (int k = 0; k < 3; ++k) {
                    // Mode 1 replaces the picture with the selection colour; the other modes add
                    // it, stopping at 255 so that a bright pixel does not wrap to dark.
                    if (selectionMode == 1) {
                        rgb[k] = kSelectionColour[k];
                    } else {
                        const float sum = static_cast<float>(rgb[k]) + weight * kSelectionColour[k];
                        rgb[k] = static_cast<uint8_t>(std::min(255.0F, sum));
                    }
                }
            }
            uint8_t* out = pixels + (at + n) * static_cast<size_t>(bytesPerPixel);
            for (int k = 0; k < 3; ++k) {
                // codes[k] names the colour that goes into byte k: 1, 0, 2 sends green, red, blue.
                // A code of 3 or more leaves that byte with its own colour. Bytes past the third
                // stay 0.
                out[k] = rgb[geometry.codes[k] < 3 ? geometry.codes[k] : k];
            }
        }
        at += count;
    }
}

} // namespace Quorl
