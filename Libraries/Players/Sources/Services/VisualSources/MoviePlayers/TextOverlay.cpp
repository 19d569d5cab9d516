/*
 * Sends text through FFmpeg's ANSI decoder, converts the decoded canvas to the target pixel format
 * and copies its visible pixels onto a movie picture. The renderer holds the decoder, scaler and
 * converted picture between calls, so one render builds on the last and the conversion is set up
 * once. Drawing renders first, then limits the area to what both pictures hold and picks the pixel
 * loop for the target format. Creation and release share one cleanup path, which copes with a
 * half-built renderer.
 */
#include "Services/VisualSources/MoviePlayers/TextOverlay.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>

struct TextOverlayRenderer {
    AVFrame* frame = nullptr;
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    // An AVPixelFormat value kept as int; it selects the scaler's output and the drawing loop.
    int targetFormat = AV_PIX_FMT_NONE;
    // Its pixels come from av_image_alloc and have no reference-counted buffer behind them, so
    // they have to be freed separately from the frame.
    AVFrame* converted = nullptr;
    SwsContext* scaler = nullptr;
};

namespace {

// Black in UYVY as one 16-bit unit in memory order: chroma 0x80, luma 0x10.
constexpr uint16_t kUyvyBlack = 0x1080;

// Pictures larger than this both ways get the text at double size.
constexpr int kSingleSizeWidth = 1920;
constexpr int kSingleSizeHeight = 1080;

// av_image_alloc puts all planes in one block that starts at data[0]. av_frame_free releases only
// reference-counted buffers, so the block has to go first, while the frame still holds its
// address.
void FreeConverted(TextOverlayRenderer* renderer)
{
    if (renderer->converted != nullptr) {
        av_freep(&renderer->converted->data[0]);
        av_frame_free(&renderer->converted);
    }
}

// columns and rows count text pixels, not destination pixels; the caller has already cut them to
// fit. Only the first three bytes of a destination pixel are written, which leaves the alpha byte
// as it was.
void DrawBgra(const AVFrame* text, AVFrame* destination, int columns, int rows, bool doubled)
{
    for (int y = 0; y < rows; ++y) {
        const uint8_t* from = text->data[0] + static_cast<std::ptrdiff_t>(y) * text->linesize[0];
        if (!doubled) {
            uint8_t* to = destination->data[0] + static_cast<std::ptrdiff_t>(y) * destination->linesize[0];
            for (int x = 0; x < columns; ++x, from += 4, to += 4) {
                for (int c = 0; c < 3; ++c) {
                    if (from[c] != 0) {
                        to[c] = from[c];
                    }
                }
            }
            continue;
        }
        // One text row fills two destination rows: row 5 goes to rows 10 and 11. The source
        // pointer restarts for each copy, so both passes read the same pixels.
        for (int copy = 0; copy < 2; ++copy) {
            const uint8_t* pixel = from;
            uint8_t* to = destination->data[0] + static_cast<std::ptrdiff_t>(2 * y + copy) * destination->linesize[0];
            for (int x = 0; x < columns; ++x, pixel += 4, to += 8) {
                if (pixel[0] != 0) {
                    std::memcpy(to, pixel, 3);
                    std::memcpy(to + 4, pixel, 3);
                }
            }
        }
    }
}

// A 16-bit unit holds one chroma byte and one luma byte, and is compared and copied whole. A unit
// equal to black leaves the movie's bytes in place.
void DrawUyvy(const AVFrame* text, AVFrame* destination, int columns, int rows, bool doubled)
{
    for (int y = 0; y < rows; ++y) {
        const uint8_t* from = text->data[0] + static_cast<std::ptrdiff_t>(y) * text->linesize[0];
        for (int copy = 0; copy < (doubled ? 2 : 1); ++copy) {
            const int row = doubled ? 2 * y + copy : y;
            uint8_t* to = destination->data[0] + static_cast<std::ptrdiff_t>(row) * destination->linesize[0];
            for (int x = 0; x < columns; ++x) {
                uint16_t unit;
                // Copying through memcpy reads the unit without assuming that the byte pointer is
                // aligned for, or may be accessed as, a 16-bit type.
                std::memcpy(&unit, from + 2 * x, 2);
                if (unit == kUyvyBlack) {
                    continue;
                }
                if (doubled) {
                    std::memcpy(to + 4 * x, &unit, 2);
                    std::memcpy(to + 4 * x + 2, &unit, 2);
                } else {
                    std::memcpy(to + 2 * x, &unit, 2);
                }
            }
        }
    }
}

} // namespace

// Each failure after the allocation goes through FreeTextOverlay, so the caller gets either a
// renderer with an open decoder or null with nothing left behind.
TextOverlayRenderer* CreateTextOverlay(int width, int height, int targetFormat)
{
    auto* renderer = new TextOverlayRenderer;
    renderer->targetFormat = targetFormat;
    renderer->frame = av_frame_alloc();
    renderer->packet = av_packet_alloc();
    renderer->codec = avcodec_find_decoder(AV_CODEC_ID_ANSI);
    if (renderer->frame == nullptr || renderer->packet == nullptr || renderer->codec == nullptr) {
        FreeTextOverlay(renderer);
        return nullptr;
    }
    renderer->context = avcodec_alloc_context3(renderer->codec);
    if (renderer->context == nullptr) {
        FreeTextOverlay(renderer);
        return nullptr;
    }
    // The size has to be set before avcodec_open2, which takes the picture size from the coded
    // size when no other is given. 640 x 400 makes a canvas of 80 x 25 characters.
    renderer->context->coded_width = width;
    renderer->context->coded_height = height;
    renderer->context->pix_fmt = static_cast<AVPixelFormat>(targetFormat);
    if (avcodec_open2(renderer->context, renderer->codec, nullptr) < 0) {
        FreeTextOverlay(renderer);
        return nullptr;
    }
    return renderer;
}

// One text becomes one packet and one decoded picture. Empty text returns null before anything is
// sent, so it does not change the canvas.
AVFrame* RenderTextOverlay(TextOverlayRenderer* renderer, const char* text)
{
    if (renderer == nullptr || text == nullptr) {
        return nullptr;
    }
    const auto length = static_cast<int>(std::strlen(text));
    // The packet carries the padding decoders may read past the text.
    if (length == 0 || av_new_packet(renderer->packet, length) < 0) {
        return nullptr;
    }
    std::memcpy(renderer->packet->data, text, static_cast<std::size_t>(length));
    const int sent = avcodec_send_packet(renderer->context, renderer->packet);
    // The decoder holds its own reference to what it accepted, so the packet is emptied at once,
    // on success and failure alike, and is blank for the next av_new_packet.
    av_packet_unref(renderer->packet);
    if (sent < 0) {
        return nullptr;
    }
    av_frame_unref(renderer->frame);
    if (avcodec_receive_frame(renderer->context, renderer->frame) < 0) {
        return nullptr;
    }
    AVFrame* picture = renderer->frame;
    const auto target = static_cast<AVPixelFormat>(renderer->targetFormat);
    // Size and source format are known only once a picture has been decoded, hence the setup here
    // and not at creation. Later renders reuse both the scaler and the converted picture.
    if (renderer->scaler == nullptr) {
        renderer->scaler = sws_getCachedContext(nullptr, picture->width, picture->height,
                                                static_cast<AVPixelFormat>(picture->format), picture->width,
                                                picture->height, target, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (renderer->scaler == nullptr) {
            return nullptr;
        }
    }
    if (renderer->converted == nullptr) {
        renderer->converted = av_frame_alloc();
        if (renderer->converted == nullptr) {
            return nullptr;
        }
        renderer->converted->format = target;
        renderer->converted->width = picture->width;
        renderer->converted->height = picture->height;
        if (av_image_alloc(renderer->converted->data, renderer->converted->linesize, picture->width, picture->height,
                           target, 16) < 0) {
            FreeConverted(renderer);
            return nullptr;
        }
    }
    const int lines = sws_scale(renderer->scaler, picture->data, picture->linesize, 0, picture->height,
                                renderer->converted->data, renderer->converted->linesize);
    // sws_scale answers the number of rows written; zero or a negative error counts as failure.
    return lines > 0 ? renderer->converted : nullptr;
}

void DrawTextOverlay(TextOverlayRenderer* renderer, const char* text, AVFrame* destination)
{
    // Checked before rendering, so a call without a destination does not advance the canvas
    // either.
    if (destination == nullptr || destination->data[0] == nullptr) {
        return;
    }
    const AVFrame* picture = RenderTextOverlay(renderer, text);
    if (picture == nullptr) {
        return;
    }
    // Both sides must exceed the limit: 2560 x 1440 is doubled, while 3840 x 1080 stays at single
    // size.
    const bool doubled = destination->width > kSingleSizeWidth && destination->height > kSingleSizeHeight;
    int columns = std::min(destination->width, picture->width);
    int rows = std::min(destination->height, picture->height);
    if (doubled) {
        // Twice the usual canvas always fits; a larger one is cut.
        columns = std::min(columns, destination->width / 2);
        // Limits are in text pixels, each covering two destination pixels: a destination 1440 high
        // takes at most 720 text rows, and drawing them reaches exactly row 1439.
        rows = std::min(rows, destination->height / 2);
    }
    if (renderer->targetFormat == AV_PIX_FMT_BGRA) {
        DrawBgra(picture, destination, columns, rows, doubled);
    } else if (renderer->targetFormat == AV_PIX_FMT_UYVY422) {
        DrawUyvy(picture, destination, columns, rows, doubled);
    }
}

// Also called for a renderer whose creation stopped halfway: the FFmpeg release functions accept
// members that are still null, and FreeConverted checks for itself.
void FreeTextOverlay(TextOverlayRenderer* renderer)
{
    if (renderer == nullptr) {
        return;
    }
    avcodec_free_context(&renderer->context);
    sws_freeContext(renderer->scaler);
    FreeConverted(renderer);
    av_frame_free(&renderer->frame);
    av_packet_free(&renderer->packet);
    delete renderer;
}
