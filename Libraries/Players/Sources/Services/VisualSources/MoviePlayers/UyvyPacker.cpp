/*
 * Interleaves separate Y, U and V planes into packed UYVY rows. The two public functions differ
 * only in how many picture rows share a chroma row; the common loop finds the row addresses and
 * leaves the bytes of each row to an SSE2 routine with a scalar tail.
 */
#include "Services/VisualSources/MoviePlayers/UyvyPacker.h"

#include <emmintrin.h>

#include <cstddef>

namespace {

// out must lie on a 16-byte boundary, which the streaming stores require; the planes may start
// anywhere. Width 20 takes one step of 16 pixels and two scalar pairs.
void PackRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, uint8_t* out)
{
    int x = 0;
    // 16 pixels a step; the frame is uploaded, not read here again, so the
    // stores bypass the cache.
    for (; x + 16 <= width; x += 16) {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2));
        const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2));
        // Gives U0 V0 U1 V1 and so on; interleaving that with luma yields U0 Y0 V0 Y1, the low
        // half for pixels 0 to 7 and the high half for 8 to 15.
        const __m128i chroma = _mm_unpacklo_epi8(cb, cr);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(chroma, luma));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(chroma, luma));
    }
    for (; x + 2 <= width; x += 2) {
        out[2 * x] = u[x / 2];
        out[2 * x + 1] = y[x];
        out[2 * x + 2] = v[x / 2];
        out[2 * x + 3] = y[x + 1];
    }
}

void Pack(const uint8_t* const planes[3], const int strides[3], int width, int rows, uint8_t* destination,
          int destinationStride, int chromaShift)
{
    for (int row = 0; row < rows; ++row) {
        // With a shift of 1, rows 0 and 1 read chroma row 0 and rows 2 and 3 read row 1; with 0
        // each row has its own.
        const int chromaRow = row >> chromaShift;
        PackRow(planes[0] + static_cast<ptrdiff_t>(row) * strides[0],
                planes[1] + static_cast<ptrdiff_t>(chromaRow) * strides[1],
                planes[2] + static_cast<ptrdiff_t>(chromaRow) * strides[2], width,
                destination + static_cast<ptrdiff_t>(row) * destinationStride);
    }
    // Streaming stores are weakly ordered: the fence makes them visible to
    // the thread that waits for this one.
    _mm_sfence();
}

} // namespace

namespace UyvyPacker {

void Pack420(const uint8_t* const planes[3], const int strides[3], int width, int rows, uint8_t* destination,
             int destinationStride)
{
    Pack(planes, strides, width, rows, destination, destinationStride, 1);
}

void Pack422(const uint8_t* const planes[3], const int strides[3], int width, int rows, uint8_t* destination,
             int destinationStride)
{
    Pack(planes, strides, width, rows, destination, destinationStride, 0);
}

} // namespace UyvyPacker
