#include "ColorSpaceConversion/YuvConversionSSE2.h"

#include <emmintrin.h>

#include "ColorSpaceConversion/YuvCoefficients.h"

// 16-bit lanes throughout. Sums use saturating adds so that out-of-range
// samples clamp instead of wrapping; in range they never reach the limits.

namespace Zel::ColorSpaceConversion::SSE2 {

namespace {

struct Coefficients {
    explicit Coefficients(const YuvCoefficients& c)
        : gain(_mm_set1_epi16(c.lumaGain))
        , kRV(_mm_set1_epi16(c.kRV))
        , kGU(_mm_set1_epi16(static_cast<short>(-c.kGU)))
        , kGV(_mm_set1_epi16(static_cast<short>(-c.kGV)))
        , kBU(_mm_set1_epi16(c.kBU))
        , red(_mm_set1_epi16(Wrap(c.lumaOffset - 128 * c.kRV)))
        , green(_mm_set1_epi16(Wrap(c.lumaOffset + 128 * (c.kGU + c.kGV))))
        , blue(_mm_set1_epi16(Wrap(c.lumaOffset - 128 * c.kBU)))
    {
    }
    static short Wrap(int v) { return static_cast<short>(static_cast<uint16_t>(v)); }
    __m128i gain, kRV, kGU, kGV, kBU; // green's two negated
    // The luma offset less the chroma bias (128) times the channel's coefficients.
    __m128i red, green, blue;
};

// What the chroma adds to the luma gain term, with the luma offset folded
// in. The fold is exact: neither the folded term nor the gain term can leave
// 16 bits for 8-bit samples, so the one saturating sum per channel is the
// same sum as before the fold, and it is paid once per chroma sample instead
// of once per luma sample. Green's term is negated, so that all three sums
// are additions; green's never comes near the limits, so the saturating
// addition of the negated term is the saturating subtraction it replaces.
struct ChromaTerms {
    __m128i red, green, blue;
};

struct Pixels {
    __m128i red, green, blue;
};

inline __m128i Load16(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Products of raw samples can leave 16 bits, but the terms cannot, so the
// wrapping sums give them exactly.
inline ChromaTerms TermsOf(__m128i cb, __m128i cr, const Coefficients& c)
{
    return {_mm_add_epi16(_mm_mullo_epi16(cr, c.kRV), c.red),
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(cb, c.kGU), _mm_mullo_epi16(cr, c.kGV)), c.green),
        _mm_add_epi16(_mm_mullo_epi16(cb, c.kBU), c.blue)};
}

// Chroma sample j serves luma columns 2j and 2j + 1.
inline ChromaTerms SpreadLow(const ChromaTerms& t)
{
    return {_mm_unpacklo_epi16(t.red, t.red), _mm_unpacklo_epi16(t.green, t.green),
        _mm_unpacklo_epi16(t.blue, t.blue)};
}

inline ChromaTerms SpreadHigh(const ChromaTerms& t)
{
    return {_mm_unpackhi_epi16(t.red, t.red), _mm_unpackhi_epi16(t.green, t.green),
        _mm_unpackhi_epi16(t.blue, t.blue)};
}

inline Pixels PixelsOf(__m128i y, const ChromaTerms& t, const Coefficients& c)
{
    const __m128i l = _mm_mullo_epi16(y, c.gain);
    return {_mm_srai_epi16(_mm_adds_epi16(t.red, l), 6), _mm_srai_epi16(_mm_adds_epi16(t.green, l), 6),
        _mm_srai_epi16(_mm_adds_epi16(t.blue, l), 6)};
}

inline void Stream(uint8_t* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }

// 16 pixels from 16 bytes per channel.
inline void Store16(uint8_t* dst, __m128i b, __m128i g, __m128i r, __m128i a)
{
    const __m128i bg0 = _mm_unpacklo_epi8(b, g);
    const __m128i bg1 = _mm_unpackhi_epi8(b, g);
    const __m128i ra0 = _mm_unpacklo_epi8(r, a);
    const __m128i ra1 = _mm_unpackhi_epi8(r, a);
    Stream(dst, _mm_unpacklo_epi16(bg0, ra0));
    Stream(dst + 16, _mm_unpackhi_epi16(bg0, ra0));
    Stream(dst + 32, _mm_unpacklo_epi16(bg1, ra1));
    Stream(dst + 48, _mm_unpackhi_epi16(bg1, ra1));
}

// 8 pixels from the low 8 bytes per channel.
inline void Store8(uint8_t* dst, __m128i b, __m128i g, __m128i r, __m128i a)
{
    const __m128i bg = _mm_unpacklo_epi8(b, g);
    const __m128i ra = _mm_unpacklo_epi8(r, a);
    Stream(dst, _mm_unpacklo_epi16(bg, ra));
    Stream(dst + 16, _mm_unpackhi_epi16(bg, ra));
}

// Loads give 16-bit words (luma, chroma) or bytes (alpha), reduced to 8 bits.
struct Samples8 {
    static constexpr int64_t kBytes = 1;
    static void Luma16(const uint8_t* row, int64_t x, __m128i& low, __m128i& high)
    {
        const __m128i v = Load16(row + x);
        low = _mm_unpacklo_epi8(v, _mm_setzero_si128());
        high = _mm_unpackhi_epi8(v, _mm_setzero_si128());
    }
    static __m128i Words8(const uint8_t* row, int64_t x)
    {
        return _mm_unpacklo_epi8(Load8(row + x), _mm_setzero_si128());
    }
    static __m128i Alpha16(const uint8_t* row, int64_t x) { return Load16(row + x); }
    static __m128i Alpha8(const uint8_t* row, int64_t x) { return Load8(row + x); }
};

struct Samples10 {
    static constexpr int64_t kBytes = 2;
    // The two low bits dropped; values above 10 bits clamp to 255.
    static __m128i Reduce(__m128i words) { return _mm_min_epi16(_mm_srli_epi16(words, 2), _mm_set1_epi16(255)); }
    static void Luma16(const uint8_t* row, int64_t x, __m128i& low, __m128i& high)
    {
        low = Reduce(Load16(row + 2 * x));
        high = Reduce(Load16(row + 2 * x + 16));
    }
    static __m128i Words8(const uint8_t* row, int64_t x) { return Reduce(Load16(row + 2 * x)); }
    // The pack saturates what the shift leaves above 255.
    static __m128i Alpha16(const uint8_t* row, int64_t x)
    {
        return _mm_packus_epi16(_mm_srli_epi16(Load16(row + 2 * x), 2), _mm_srli_epi16(Load16(row + 2 * x + 16), 2));
    }
    static __m128i Alpha8(const uint8_t* row, int64_t x)
    {
        return _mm_packus_epi16(_mm_srli_epi16(Load16(row + 2 * x), 2), _mm_setzero_si128());
    }
};

struct ConstantAlpha {
    explicit ConstantAlpha(uint8_t alpha) : bytes(_mm_set1_epi8(static_cast<char>(alpha))) {}
    const ConstantAlpha& Row(int64_t) const { return *this; }
    __m128i Alpha16(int64_t) const { return bytes; }
    __m128i Alpha8(int64_t) const { return bytes; }
    __m128i bytes;
};

template <class S>
struct PlaneAlpha {
    struct RowOf {
        __m128i Alpha16(int64_t x) const { return S::Alpha16(row, x); }
        __m128i Alpha8(int64_t x) const { return S::Alpha8(row, x); }
        const uint8_t* row;
    };
    RowOf Row(int64_t i) const { return {plane + i * stride}; }
    const uint8_t* plane;
    int64_t stride;
};

template <class S, class AlphaRow>
inline void Block16(const uint8_t* luma, int64_t x, const ChromaTerms& low, const ChromaTerms& high,
    const AlphaRow& alpha, uint8_t* dst, const Coefficients& c)
{
    __m128i y0, y1;
    S::Luma16(luma, x, y0, y1);
    const Pixels p0 = PixelsOf(y0, low, c);
    const Pixels p1 = PixelsOf(y1, high, c);
    Store16(dst + 4 * x, _mm_packus_epi16(p0.blue, p1.blue), _mm_packus_epi16(p0.green, p1.green),
        _mm_packus_epi16(p0.red, p1.red), alpha.Alpha16(x));
}

// Asks for the samples of a later row while this one is converted, so that
// frames not in the cache do not wait at every row start.
inline void Prefetch(const uint8_t* row, int64_t offset) { __builtin_prefetch(row + offset, 0, 3); }

// Streaming stores into destination lines nobody has asked for yet hold up
// the stores behind them (the page's translation is among what they wait
// for), and the conversion then waits for memory instead of running beside
// it. Asking for one line per 2 KB of the next destination row before its
// stores start takes that wait away: cold frames convert about a quarter
// faster, for 3% more reads.
inline void PrefetchDestination(const uint8_t* row, int64_t bytes)
{
    for (int64_t offset = 0; offset < bytes; offset += 2048) {
        Prefetch(row, offset);
    }
    Prefetch(row, bytes - 1);
}

// Calls block(x) for each 16 pixels of a row, two blocks a step. A step
// covers at most one 64-byte line of each source plane, so one request per
// plane and step, without a test, asks for all of the next rows' lines, and
// the steps halve the loop overhead. An odd last block goes alone.
template <class Ahead, class Block>
inline void ForEachBlock(int64_t width, const Ahead& ahead, const Block& block)
{
    const int64_t blocks = width / 16;
    int64_t k = 0;
    for (; k + 2 <= blocks; k += 2) {
        ahead(16 * k);
        block(16 * k);
        block(16 * k + 16);
    }
    if (k < blocks) {
        block(16 * k);
    }
}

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

// Two luma rows per chroma row.
template <class S, class A>
void Rows420(const Frame& f, const A& alpha, const Coefficients& c)
{
    for (int64_t i = 0; i + 1 < f.height; i += 2) {
        const uint8_t* y0 = f.Row(0, i);
        const uint8_t* y1 = f.Row(0, i + 1);
        const uint8_t* cb = f.Row(1, i / 2);
        const uint8_t* cr = f.Row(2, i / 2);
        const auto a0 = alpha.Row(i);
        const auto a1 = alpha.Row(i + 1);
        uint8_t* d0 = f.DestinationRow(i);
        uint8_t* d1 = f.DestinationRow(i + 1);
        const bool last = i + 3 >= f.height;
        const uint8_t* next[4] = {last ? y0 : f.Row(0, i + 2), last ? y1 : f.Row(0, i + 3),
            last ? cb : f.Row(1, i / 2 + 1), last ? cr : f.Row(2, i / 2 + 1)};
        if (!last) {
            PrefetchDestination(f.DestinationRow(i + 2), 4 * f.width);
            PrefetchDestination(f.DestinationRow(i + 3), 4 * f.width);
        }
        const auto ahead = [&](int64_t x) {
            Prefetch(next[0], x * S::kBytes);
            Prefetch(next[1], x * S::kBytes);
            Prefetch(next[2], x / 2 * S::kBytes);
            Prefetch(next[3], x / 2 * S::kBytes);
        };
        ForEachBlock(f.width, ahead, [&](int64_t x) {
            const ChromaTerms t = TermsOf(S::Words8(cb, x / 2), S::Words8(cr, x / 2), c);
            const ChromaTerms low = SpreadLow(t);
            const ChromaTerms high = SpreadHigh(t);
            Block16<S>(y0, x, low, high, a0, d0, c);
            Block16<S>(y1, x, low, high, a1, d1, c);
        });
    }
}

// One chroma row of half width per luma row.
template <class S, class A>
void Rows422(const Frame& f, const A& alpha, const Coefficients& c)
{
    for (int64_t i = 0; i < f.height; ++i) {
        const uint8_t* y = f.Row(0, i);
        const uint8_t* cb = f.Row(1, i);
        const uint8_t* cr = f.Row(2, i);
        const auto a = alpha.Row(i);
        uint8_t* d = f.DestinationRow(i);
        const bool last = i + 1 >= f.height;
        const uint8_t* next[3] = {last ? y : f.Row(0, i + 1), last ? cb : f.Row(1, i + 1), last ? cr : f.Row(2, i + 1)};
        if (!last) {
            PrefetchDestination(f.DestinationRow(i + 1), 4 * f.width);
        }
        const auto ahead = [&](int64_t x) {
            Prefetch(next[0], x * S::kBytes);
            Prefetch(next[1], x / 2 * S::kBytes);
            Prefetch(next[2], x / 2 * S::kBytes);
        };
        ForEachBlock(f.width, ahead, [&](int64_t x) {
            const ChromaTerms t = TermsOf(S::Words8(cb, x / 2), S::Words8(cr, x / 2), c);
            Block16<S>(y, x, SpreadLow(t), SpreadHigh(t), a, d, c);
        });
    }
}

// Full-resolution chroma, 8 pixels a block.
template <class S, class A>
void Rows444(const Frame& f, const A& alpha, const Coefficients& c)
{
    const int64_t blocks = f.width / 8;
    for (int64_t i = 0; i < f.height; ++i) {
        const uint8_t* y = f.Row(0, i);
        const uint8_t* cb = f.Row(1, i);
        const uint8_t* cr = f.Row(2, i);
        const auto a = alpha.Row(i);
        uint8_t* d = f.DestinationRow(i);
        for (int64_t k = 0; k < blocks; ++k) {
            const int64_t x = 8 * k;
            const Pixels p = PixelsOf(S::Words8(y, x), TermsOf(S::Words8(cb, x), S::Words8(cr, x), c), c);
            Store8(d + 4 * x, _mm_packus_epi16(p.blue, p.blue), _mm_packus_epi16(p.green, p.green),
                _mm_packus_epi16(p.red, p.red), a.Alpha8(x));
        }
    }
}

enum class Subsampling { k420, k422, k444 };

template <Subsampling sub, class S, class A>
void Convert(const Frame& f, const A& alpha, YuvMatrix matrix)
{
    const auto coefficients = CoefficientsOf(matrix);
    if (!coefficients || f.width <= 0 || f.height <= 0) {
        return;
    }
    const Coefficients c(*coefficients);
    if constexpr (sub == Subsampling::k420) {
        Rows420<S>(f, alpha, c);
    } else if constexpr (sub == Subsampling::k422) {
        Rows422<S>(f, alpha, c);
    } else {
        Rows444<S>(f, alpha, c);
    }
    // Streaming stores are weakly ordered: without the fence another thread
    // told of the frame through an ordinary release could read stale pixels.
    _mm_sfence();
}

} // namespace

#define ZEL_YUV_CONSTANT_ALPHA_CONVERTER(name, sub, samples)                                                 \
    void name(const uint8_t* const planes[4], const int64_t strides[4], uint8_t alpha, int32_t width,        \
        int32_t height, uint8_t* destination, int64_t destinationStride, YuvMatrix matrix)                   \
    {                                                                                                        \
        Convert<Subsampling::sub, samples>(                                                                  \
            Frame{planes, strides, width, height, destination, destinationStride}, ConstantAlpha(alpha),     \
            matrix);                                                                                         \
    }

#define ZEL_YUV_PLANE_ALPHA_CONVERTER(name, sub, samples)                                                    \
    void name(const uint8_t* const planes[4], const int64_t strides[4], int32_t width, int32_t height,       \
        uint8_t* destination, int64_t destinationStride, YuvMatrix matrix)                                   \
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

} // namespace Zel::ColorSpaceConversion::SSE2
