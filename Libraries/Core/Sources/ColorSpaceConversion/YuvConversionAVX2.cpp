/*
 * Converts planar Y'CbCr rows to BGRA with 256-bit integer arithmetic. Each public converter packs
 * its arguments into a Frame and an alpha source, then calls Convert, which looks up the
 * coefficients, picks a store type from the destination's alignment and runs the row loop for the
 * chroma layout. The loops are templates over sample format (S), store type (St) and alpha source,
 * so these choices cost nothing per pixel. Within a block, samples become 16-bit words, chroma
 * becomes per-colour terms, luma is added, and the results are packed to bytes and interleaved.
 * Byte order inside the registers is a contract between the loaders, the packs and the store
 * functions.
 */
#include "ColorSpaceConversion/YuvConversionAVX2.h"

#include <immintrin.h>

#include "ColorSpaceConversion/YuvCoefficients.h"

// Only the functions of this unit carry the AVX2 target, so that nothing
// shared with the rest of the library (inline functions of headers) is
// compiled for it. Same arithmetic as the SSE2 variant: 16-bit lanes,
// saturating sums.

#define ZEL_AVX2 __attribute__((target("avx2")))

namespace Zel::ColorSpaceConversion::AVX2 {

namespace {

// Each coefficient repeated in all 16 lanes, built once per frame rather than per block.
struct Coefficients {
    ZEL_AVX2 explicit Coefficients(const YuvCoefficients& c)
        : gain(_mm256_set1_epi16(c.lumaGain))
        , offset(_mm256_set1_epi16(c.lumaOffset))
        , kRV(_mm256_set1_epi16(c.kRV))
        , kGU(_mm256_set1_epi16(c.kGU))
        , kGV(_mm256_set1_epi16(c.kGV))
        , kBU(_mm256_set1_epi16(c.kBU))
    {
    }
    __m256i gain, offset, kRV, kGU, kGV, kBU;
};

// What the chroma adds to (red, blue) or takes from (green) the luma term.
struct ChromaTerms {
    __m256i red, green, blue;
};

// Colour values after the division by 64 but before clamping: they are still signed words and may
// lie outside 0 to 255. The unsigned pack that follows clamps them.
struct Pixels {
    __m256i red, green, blue;
};

// Unaligned loads, because the caller promises only 16-byte alignment of the rows.
ZEL_AVX2 inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ZEL_AVX2 inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// How destination bytes are written. Frames go to another thread and are
// rarely read back soon, so streaming stores that bypass the cache are used
// wherever the destination's alignment allows them.
struct Stream32 {
    // Faults unless p is a multiple of 32, which Convert establishes before choosing this type.
    ZEL_AVX2 static void Put(uint8_t* p, __m256i v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }
};
// For rows aligned to 16 but not 32 bytes: the same 32 bytes go out as two halves, each on a
// 16-byte boundary.
struct Stream16 {
    ZEL_AVX2 static void Put(uint8_t* p, __m256i v)
    {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
    }
};
struct Unaligned {
    ZEL_AVX2 static void Put(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
};

// Chroma is centred on 128, so a grey sample adds nothing. The products fit 16 bits: the largest
// magnitude is 128 x 135 = 17280, and the green sum reaches at most 128 x (25 + 52) = 9856. The
// lanes are independent, so the terms keep whatever order the input words had.
ZEL_AVX2 inline ChromaTerms TermsOf(__m256i cb, __m256i cr, const Coefficients& c)
{
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i u = _mm256_sub_epi16(cb, bias);
    const __m256i v = _mm256_sub_epi16(cr, bias);
    return {_mm256_mullo_epi16(v, c.kRV),
        _mm256_add_epi16(_mm256_mullo_epi16(u, c.kGU), _mm256_mullo_epi16(v, c.kGV)),
        _mm256_mullo_epi16(u, c.kBU)};
}

// 16 chroma words in order, regrouped as 0-3, 8-11 | 4-7, 12-15 so that the
// in-lane unpacks below double them in order.
ZEL_AVX2 inline __m256i ForSpreading(__m256i words) { return _mm256_permute4x64_epi64(words, 0xD8); }

// Chroma sample j serves luma columns 2j and 2j + 1: low gets pixels 0-15,
// high pixels 16-31.
ZEL_AVX2 inline ChromaTerms SpreadLow(const ChromaTerms& t)
{
    // With words 0-3, 8-11 | 4-7, 12-15, the low half of each lane holds samples 0-3 | 4-7, which
    // double to 0,0,1,1,2,2,3,3 | 4,4,5,5,6,6,7,7.
    return {_mm256_unpacklo_epi16(t.red, t.red), _mm256_unpacklo_epi16(t.green, t.green),
        _mm256_unpacklo_epi16(t.blue, t.blue)};
}

ZEL_AVX2 inline ChromaTerms SpreadHigh(const ChromaTerms& t)
{
    return {_mm256_unpackhi_epi16(t.red, t.red), _mm256_unpackhi_epi16(t.green, t.green),
        _mm256_unpackhi_epi16(t.blue, t.blue)};
}

ZEL_AVX2 inline Pixels PixelsOf(__m256i y, const ChromaTerms& t, const Coefficients& c)
{
    // Plain addition suffices here: the largest luma term is 75 x 255 - 1200 = 17925.
    const __m256i l = _mm256_add_epi16(_mm256_mullo_epi16(y, c.gain), c.offset);
    // These sums must saturate: BT.709 with Y' = 255 and Cb = 255 gives 17925 + 127 x 135 = 35070,
    // which would wrap to a negative word and end as 0. Clamped to 32767 it shifts to 511 and
    // packs to 255. The shift is arithmetic so that negative sums stay negative and pack to 0.
    return {_mm256_srai_epi16(_mm256_adds_epi16(l, t.red), 6), _mm256_srai_epi16(_mm256_subs_epi16(l, t.green), 6),
        _mm256_srai_epi16(_mm256_adds_epi16(l, t.blue), 6)};
}

// 32 pixels from bytes in the order the in-lane pack of two 16-word halves
// leaves them: pixels 0-7, 16-23 | 8-15, 24-31.
template <class St>
ZEL_AVX2 inline void Store32Pixels(uint8_t* dst, __m256i b, __m256i g, __m256i r, __m256i a)
{
    // Interleaving b with g and r with a, then the pairs as 16-bit units, yields B, G, R, A for
    // each pixel. Unpacks work within each 128-bit lane, hence the split pixel ranges.
    const __m256i bg0 = _mm256_unpacklo_epi8(b, g); // 0-7 | 8-15
    const __m256i bg1 = _mm256_unpackhi_epi8(b, g); // 16-23 | 24-31
    const __m256i ra0 = _mm256_unpacklo_epi8(r, a);
    const __m256i ra1 = _mm256_unpackhi_epi8(r, a);
    const __m256i q0 = _mm256_unpacklo_epi16(bg0, ra0); // 0-3 | 8-11
    const __m256i q1 = _mm256_unpackhi_epi16(bg0, ra0); // 4-7 | 12-15
    const __m256i q2 = _mm256_unpacklo_epi16(bg1, ra1); // 16-19 | 24-27
    const __m256i q3 = _mm256_unpackhi_epi16(bg1, ra1); // 20-23 | 28-31
    // Selector 0x20 joins the two low lanes (pixels 0-3 and 4-7), 0x31 the two high lanes (8-11
    // and 12-15), which restores column order. Each store writes 8 pixels, so the four cover 128
    // bytes.
    St::Put(dst, _mm256_permute2x128_si256(q0, q1, 0x20));
    St::Put(dst + 32, _mm256_permute2x128_si256(q0, q1, 0x31));
    St::Put(dst + 64, _mm256_permute2x128_si256(q2, q3, 0x20));
    St::Put(dst + 96, _mm256_permute2x128_si256(q2, q3, 0x31));
}

// 16 pixels from bytes 0-7 of each lane: pixels 0-7 | 8-15.
template <class St>
ZEL_AVX2 inline void Store16Pixels(uint8_t* dst, __m256i b, __m256i g, __m256i r, __m256i a)
{
    // Only the low 8 bytes of each lane are read, so the callers may fill the upper 8 with
    // anything.
    const __m256i bg = _mm256_unpacklo_epi8(b, g);
    const __m256i ra = _mm256_unpacklo_epi8(r, a);
    const __m256i q0 = _mm256_unpacklo_epi16(bg, ra); // 0-3 | 8-11
    const __m256i q1 = _mm256_unpackhi_epi16(bg, ra); // 4-7 | 12-15
    St::Put(dst, _mm256_permute2x128_si256(q0, q1, 0x20));
    St::Put(dst + 32, _mm256_permute2x128_si256(q0, q1, 0x31));
}

// Loads give 16-bit words (luma, chroma) or bytes (alpha, in the order the
// matching store takes), reduced to 8 bits.
struct Samples8 {
    static constexpr int64_t kBytes = 1;
    // low must hold pixels 0-15 and high pixels 16-31, in plain order, to line up with SpreadLow
    // and SpreadHigh.
    ZEL_AVX2 static void Luma32(const uint8_t* row, int64_t x, __m256i& low, __m256i& high)
    {
        const __m256i v = Load32(row + x);
        low = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v));
        high = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1));
    }
    ZEL_AVX2 static __m256i Words16(const uint8_t* row, int64_t x) { return _mm256_cvtepu8_epi16(Load16(row + x)); }
    ZEL_AVX2 static __m256i Alpha32(const uint8_t* row, int64_t x)
    {
        // Swaps the two middle 8-byte groups, giving bytes 0-7, 16-23 | 8-15, 24-31, the order
        // that packing two word registers gives the colours. Without it alpha would land on the
        // wrong pixels.
        return _mm256_permute4x64_epi64(Load32(row + x), 0xD8);
    }
    ZEL_AVX2 static __m256i Alpha16(const uint8_t* row, int64_t x)
    {
        const __m256i words = Words16(row, x);
        // Packing the words with themselves puts pixels 0-7 | 8-15 in the low 8 bytes of each
        // lane, where Store16Pixels reads them.
        return _mm256_packus_epi16(words, words);
    }
};

struct Samples10 {
    static constexpr int64_t kBytes = 2;
    // The two low bits dropped; values above 10 bits clamp to 255.
    ZEL_AVX2 static __m256i Reduce(__m256i words)
    {
        // 940 becomes 235 and 1023 becomes 255. The clamp keeps stray high bits from overflowing
        // the later 16-bit products; the signed minimum is enough because a word shifted right by
        // 2 is at most 16383.
        return _mm256_min_epi16(_mm256_srli_epi16(words, 2), _mm256_set1_epi16(255));
    }
    ZEL_AVX2 static void Luma32(const uint8_t* row, int64_t x, __m256i& low, __m256i& high)
    {
        // x counts samples, so the byte offset is 2x; 32 samples fill two registers.
        low = Reduce(Load32(row + 2 * x));
        high = Reduce(Load32(row + 2 * x + 32));
    }
    ZEL_AVX2 static __m256i Words16(const uint8_t* row, int64_t x) { return Reduce(Load32(row + 2 * x)); }
    // The pack saturates what the shift leaves above 255.
    ZEL_AVX2 static __m256i Alpha32(const uint8_t* row, int64_t x)
    {
        // Packing in-lane already gives 0-7, 16-23 | 8-15, 24-31, so no permute is needed as in
        // the 8-bit version.
        return _mm256_packus_epi16(
            _mm256_srli_epi16(Load32(row + 2 * x), 2), _mm256_srli_epi16(Load32(row + 2 * x + 32), 2));
    }
    ZEL_AVX2 static __m256i Alpha16(const uint8_t* row, int64_t x)
    {
        const __m256i words = _mm256_srli_epi16(Load32(row + 2 * x), 2);
        return _mm256_packus_epi16(words, words);
    }
};

// Offers the same Row, Alpha32 and Alpha16 calls as PlaneAlpha, so the row loops need not know
// where alpha comes from. All bytes are equal, so the order the stores expect is met trivially.
struct ConstantAlpha {
    ZEL_AVX2 explicit ConstantAlpha(uint8_t alpha) : bytes(_mm256_set1_epi8(static_cast<char>(alpha))) {}
    const ConstantAlpha& Row(int64_t) const { return *this; }
    ZEL_AVX2 __m256i Alpha32(int64_t) const { return bytes; }
    ZEL_AVX2 __m256i Alpha16(int64_t) const { return bytes; }
    __m256i bytes;
};

// Row fixes the plane row once per image row, and the block loop then passes only the column.
// Built by aggregate initialisation, so plane must stay declared before stride.
template <class S>
struct PlaneAlpha {
    struct RowOf {
        ZEL_AVX2 __m256i Alpha32(int64_t x) const { return S::Alpha32(row, x); }
        ZEL_AVX2 __m256i Alpha16(int64_t x) const { return S::Alpha16(row, x); }
        const uint8_t* row;
    };
    RowOf Row(int64_t i) const { return {plane + i * stride}; }
    const uint8_t* plane;
    int64_t stride;
};

// x is a pixel column: the loader scales it by the sample size, the destination by 4. low and high
// are the chroma terms for the first and last 16 of the 32 pixels.
template <class S, class St, class AlphaRow>
ZEL_AVX2 inline void Block32(const uint8_t* luma, int64_t x, const ChromaTerms& low, const ChromaTerms& high,
    const AlphaRow& alpha, uint8_t* dst, const Coefficients& c)
{
    __m256i y0, y1;
    S::Luma32(luma, x, y0, y1);
    const Pixels p0 = PixelsOf(y0, low, c);
    const Pixels p1 = PixelsOf(y1, high, c);
    // Packing p0 with p1 clamps to 0 to 255 and leaves the split order that Store32Pixels takes.
    Store32Pixels<St>(dst + 4 * x, _mm256_packus_epi16(p0.blue, p1.blue), _mm256_packus_epi16(p0.green, p1.green),
        _mm256_packus_epi16(p0.red, p1.red), alpha.Alpha32(x));
}

template <class S>
ZEL_AVX2 inline ChromaTerms HalfWidthTerms(const uint8_t* cb, const uint8_t* cr, int64_t j, const Coefficients& c)
{
    // Regrouping comes before the multiplications, so two permutes (cb, cr) serve all three colour
    // terms.
    return TermsOf(ForSpreading(S::Words16(cb, j)), ForSpreading(S::Words16(cr, j)), c);
}

// Asks for the samples of a later row while this one is converted, so that
// frames not in the cache do not wait at every row start.
inline void PrefetchRow(const uint8_t* row, int64_t offset) { __builtin_prefetch(row + offset, 0, 3); }

// The converters fill this by position, so the order of the fields matters. Offsets are computed
// in 64 bits.
struct Frame {
    const uint8_t* const* planes;
    const int64_t* strides;
    int64_t width;
    int64_t height;
    uint8_t* destination;
    int64_t destinationStride;

    const uint8_t* Row(int plane, int64_t i) const { return planes[plane] + i * strides[plane]; }
    uint8_t* DestinationRow(int64_t i) const { return destination + i * destinationStride; }
};

// Two luma rows per chroma row, 32 pixels a block.
template <class S, class St, class A>
ZEL_AVX2 void Rows420(const Frame& f, const A& alpha, const Coefficients& c)
{
    const int64_t blocks = f.width / 32;
    // Rows go in pairs: a height of 5 converts rows 0 to 3 and stops, since i = 4 has no partner.
    for (int64_t i = 0; i + 1 < f.height; i += 2) {
        const uint8_t* y0 = f.Row(0, i);
        const uint8_t* y1 = f.Row(0, i + 1);
        const uint8_t* cb = f.Row(1, i / 2);
        const uint8_t* cr = f.Row(2, i / 2);
        const auto a0 = alpha.Row(i);
        const auto a1 = alpha.Row(i + 1);
        uint8_t* d0 = f.DestinationRow(i);
        uint8_t* d1 = f.DestinationRow(i + 1);
        // True when the next pair is not complete. The prefetch then points at the current rows,
        // so no row pointer past the planes is formed.
        const bool last = i + 3 >= f.height;
        const uint8_t* next[4] = {last ? y0 : f.Row(0, i + 2), last ? y1 : f.Row(0, i + 3),
            last ? cb : f.Row(1, i / 2 + 1), last ? cr : f.Row(2, i / 2 + 1)};
        for (int64_t k = 0; k < blocks; ++k) {
            PrefetchRow(next[0], 32 * k * S::kBytes);
            PrefetchRow(next[1], 32 * k * S::kBytes);
            PrefetchRow(next[2], 16 * k * S::kBytes);
            PrefetchRow(next[3], 16 * k * S::kBytes);
            // The chroma terms are computed once and used for both luma rows, which is what gives
            // 4:2:0 its vertical doubling.
            const ChromaTerms t = HalfWidthTerms<S>(cb, cr, 16 * k, c);
            const ChromaTerms low = SpreadLow(t);
            const ChromaTerms high = SpreadHigh(t);
            Block32<S, St>(y0, 32 * k, low, high, a0, d0, c);
            Block32<S, St>(y1, 32 * k, low, high, a1, d1, c);
        }
    }
}

// One chroma row of half width per luma row, 32 pixels a block.
template <class S, class St, class A>
ZEL_AVX2 void Rows422(const Frame& f, const A& alpha, const Coefficients& c)
{
    const int64_t blocks = f.width / 32;
    for (int64_t i = 0; i < f.height; ++i) {
        const uint8_t* y = f.Row(0, i);
        const uint8_t* cb = f.Row(1, i);
        const uint8_t* cr = f.Row(2, i);
        const auto a = alpha.Row(i);
        uint8_t* d = f.DestinationRow(i);
        const bool last = i + 1 >= f.height;
        const uint8_t* next[3] = {last ? y : f.Row(0, i + 1), last ? cb : f.Row(1, i + 1), last ? cr : f.Row(2, i + 1)};
        for (int64_t k = 0; k < blocks; ++k) {
            PrefetchRow(next[0], 32 * k * S::kBytes);
            PrefetchRow(next[1], 16 * k * S::kBytes);
            PrefetchRow(next[2], 16 * k * S::kBytes);
            // 32 luma columns take 16 samples from each chroma row, hence the 16 * k beside the 32
            // * k below.
            const ChromaTerms t = HalfWidthTerms<S>(cb, cr, 16 * k, c);
            Block32<S, St>(y, 32 * k, SpreadLow(t), SpreadHigh(t), a, d, c);
        }
    }
}

// Full-resolution chroma, 16 pixels a block.
template <class S, class St, class A>
ZEL_AVX2 void Rows444(const Frame& f, const A& alpha, const Coefficients& c)
{
    const int64_t blocks = f.width / 16;
    for (int64_t i = 0; i < f.height; ++i) {
        const uint8_t* y = f.Row(0, i);
        const uint8_t* cb = f.Row(1, i);
        const uint8_t* cr = f.Row(2, i);
        const auto a = alpha.Row(i);
        uint8_t* d = f.DestinationRow(i);
        for (int64_t k = 0; k < blocks; ++k) {
            const int64_t x = 16 * k;
            // Luma and chroma words are both in column order and match one to one, so neither
            // regrouping nor spreading is needed.
            const Pixels p = PixelsOf(S::Words16(y, x), TermsOf(S::Words16(cb, x), S::Words16(cr, x), c), c);
            // Each colour is packed with itself: the low 8 bytes of each lane carry pixels 0-7 |
            // 8-15, and the duplicates above them are ignored by the store.
            Store16Pixels<St>(d + 4 * x, _mm256_packus_epi16(p.blue, p.blue), _mm256_packus_epi16(p.green, p.green),
                _mm256_packus_epi16(p.red, p.red), a.Alpha16(x));
        }
    }
}

enum class Subsampling { k420, k422, k444 };

template <Subsampling sub, class S, class St, class A>
ZEL_AVX2 void AllRows(const Frame& f, const A& alpha, const Coefficients& c)
{
    // Resolved at compile time, so each instantiation contains a single row loop.
    if constexpr (sub == Subsampling::k420) {
        Rows420<S, St>(f, alpha, c);
    } else if constexpr (sub == Subsampling::k422) {
        Rows422<S, St>(f, alpha, c);
    } else {
        Rows444<S, St>(f, alpha, c);
    }
}

template <Subsampling sub, class S, class A>
ZEL_AVX2 void Convert(const Frame& f, const A& alpha, YuvMatrix matrix)
{
    const auto coefficients = CoefficientsOf(matrix);
    // An unknown matrix yields no coefficients and must be caught before the dereference below;
    // the destination is then left as it was.
    if (!coefficients || f.width <= 0 || f.height <= 0) {
        return;
    }
    const Coefficients c(*coefficients);
    // Every destination row starts where the first one does, modulo the stride.
    const auto alignment = reinterpret_cast<uintptr_t>(f.destination) | static_cast<uintptr_t>(f.destinationStride);
    // The OR has its low bits clear only when both address and stride do. A 32-byte-aligned start
    // with stride 7680 takes the 32-byte stores; stride 7696 leaves remainder 16, so every second
    // row would be misaligned for them and the 16-byte stores run instead.
    if (alignment % 32 == 0) {
        AllRows<sub, S, Stream32>(f, alpha, c);
    } else if (alignment % 16 == 0) {
        AllRows<sub, S, Stream16>(f, alpha, c);
    } else {
        AllRows<sub, S, Unaligned>(f, alpha, c);
    }
    // Streaming stores are weakly ordered: without the fence another thread
    // told of the frame through an ordinary release could read stale pixels.
    _mm_sfence();
}

} // namespace

// The constant alpha byte is spread over a register here, once per call, and the fourth plane and
// stride are never read.
#define ZEL_YUV_CONSTANT_ALPHA_CONVERTER(name, sub, samples)                                                 \
    ZEL_AVX2 void name(const uint8_t* const planes[4], const int64_t strides[4], uint8_t alpha,              \
        int32_t width, int32_t height, uint8_t* destination, int64_t destinationStride, YuvMatrix matrix)    \
    {                                                                                                        \
        Convert<Subsampling::sub, samples>(                                                                  \
            Frame{planes, strides, width, height, destination, destinationStride}, ConstantAlpha(alpha),     \
            matrix);                                                                                         \
    }

// The alpha plane is read with the same sample type as the colour planes, so a 10-bit frame needs
// 16-bit alpha words too.
#define ZEL_YUV_PLANE_ALPHA_CONVERTER(name, sub, samples)                                                    \
    ZEL_AVX2 void name(const uint8_t* const planes[4], const int64_t strides[4], int32_t width,              \
        int32_t height, uint8_t* destination, int64_t destinationStride, YuvMatrix matrix)                   \
    {                                                                                                        \
        Convert<Subsampling::sub, samples>(Frame{planes, strides, width, height, destination,               \
                                               destinationStride},                                           \
            PlaneAlpha<samples>{planes[3], strides[3]}, matrix);                                             \
    }

ZEL_YUV_CONSTANT_ALPHA_CONVERTER(ConvertYUV420ToBGRA, k420, Samples8)
ZEL_YUV_CONSTANT_ALPHA_CONVERTER(ConvertYUV422ToBGRA, k422, Samples8)
ZEL_YUV_CONSTANT_ALPHA_CONVERTER(ConvertYUV444ToBGRA, k444, Samples8)
ZEL_YUV_PLANE_ALPHA_CONVERTER(ConvertYUVA420ToBGRA, k420, Samples8)
ZEL_YUV_PLANE_ALPHA_CONVERTER(ConvertYUVA422ToBGRA, k422, Samples8)
ZEL_YUV_PLANE_ALPHA_CONVERTER(ConvertYUVA444ToBGRA, k444, Samples8)
ZEL_YUV_CONSTANT_ALPHA_CONVERTER(ConvertYUV420P10ToBGRA, k420, Samples10)
ZEL_YUV_CONSTANT_ALPHA_CONVERTER(ConvertYUV422P10ToBGRA, k422, Samples10)
ZEL_YUV_CONSTANT_ALPHA_CONVERTER(ConvertYUV444P10ToBGRA, k444, Samples10)
ZEL_YUV_PLANE_ALPHA_CONVERTER(ConvertYUVA420P10ToBGRA, k420, Samples10)
ZEL_YUV_PLANE_ALPHA_CONVERTER(ConvertYUVA422P10ToBGRA, k422, Samples10)
ZEL_YUV_PLANE_ALPHA_CONVERTER(ConvertYUVA444P10ToBGRA, k444, Samples10)

#undef ZEL_YUV_CONSTANT_ALPHA_CONVERTER
#undef ZEL_YUV_PLANE_ALPHA_CONVERTER

} // namespace Zel::ColorSpaceConversion::AVX2
