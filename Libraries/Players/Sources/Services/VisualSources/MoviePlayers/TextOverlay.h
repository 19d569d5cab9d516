#pragma once

struct AVFrame;
struct TextOverlayRenderer;

// Text burnt into a movie's pictures (the player's decoding statistics): the
// text is drawn by FFmpeg's ANSI-art decoder onto a fixed character canvas,
// converted to the player's pixel format and laid over the top-left corner
// of the picture, black counting as transparent.
//
// A renderer belongs to one thread at a time.

// A renderer of a width x height canvas (8 x 16 pixels per character) for
// pictures of the FFmpeg pixel format targetFormat; only BGRA and UYVY422
// pictures are drawn on. Null when FFmpeg fails.
TextOverlayRenderer* CreateTextOverlay(int width, int height, int targetFormat);

// Draws text (ANSI escape sequences allowed; the canvas keeps what earlier
// texts drew unless the text clears it) and answers the canvas in the target
// format, owned by the renderer and valid until the next call; null on failure.
AVFrame* RenderTextOverlay(TextOverlayRenderer* renderer, const char* text);

// Renders text and copies its non-black pixels into the destination's first
// plane (its width, height, data and line size): at double size when the
// destination is wider than 1920 and higher than 1080 pixels. The
// destination's alpha is never touched; nothing happens without a
// destination or when rendering fails.
void DrawTextOverlay(TextOverlayRenderer* renderer, const char* text, AVFrame* destination);

// Null is accepted.
void FreeTextOverlay(TextOverlayRenderer* renderer);

struct TextOverlayFree {
    void operator()(TextOverlayRenderer* renderer) const noexcept { FreeTextOverlay(renderer); }
};
