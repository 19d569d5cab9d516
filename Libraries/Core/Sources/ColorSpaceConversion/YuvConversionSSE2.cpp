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
        , offset(_mm_set1_epi16(c.lumaOffset))
        , kRV(_mm_set1_epi16(c.kRV))
        , kGU(_mm_set1_epi16(c.kGU))
        , kGV(_mm_set1_epi16(c.kGV))
        , kBU(_mm_set1_epi16(c.kBU))
    {
    }
    __m128i gain, offset, kRV, kGU, kGV, kBU;
};

// What the chroma adds to (red, blue) or takes from (green) the luma gain
// term, with the luma offset folded in. The fold is exact: neither the
// folded term nor the gain term can leave 16 bits for 8-bit samples, so the
// one saturating sum per channel is the same sum as before the fold, and it
// is paid once per chroma sample instead of once per luma sample.
struct ChromaTerms {
    __m128i red, green, blue;
};

struct Pixels {
    __m128i red, green, blue;
};

inline __m128i Load16(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

inline ChromaTerms TermsOf(__m128i cb, __m128i cr, const Coefficients& c)
{
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i u = _mm_sub_epi16(cb, bias);
    const __m128i v = _mm_sub_epi16(cr, bias);
    return {_mm_add_epi16(_mm_mullo_epi16(v, c.kRV), c.offset),
        _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(u, c.kGU), _mm_mullo_epi16(v, c.kGV)), c.offset),
        _mm_add_epi16(_mm_mullo_epi16(u, c.kBU), c.offset)};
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
    return {_mm_srai_epi16(_mm_adds_epi16(l, t.red), 6), _mm_srai_epi16(_mm_subs_epi16(l, t.green), 6),
        _mm_srai_epi16(_mm_adds_epi16(l, t.blue), 6)};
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
// frames not in the cache do not wait at every row start. One request per
// cache line: more only cost issue slots in a loop that is already busy.
inline void PrefetchRow(const uint8_t* row, int64_t offset)
{
    if ((offset & 63) == 0) {
        __builtin_prefetch(row + offset, 0, 3);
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

// Two luma rows per chroma row, 16 pixels a block.
template <class S, class A>
void Rows420(const Frame& f, const A& alpha, const Coefficients& c)
{
    const int64_t blocks = f.width / 16;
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
        for (int64_t k = 0; k < blocks; ++k) {
            PrefetchRow(next[0], 16 * k * S::kBytes);
            PrefetchRow(next[1], 16 * k * S::kBytes);
            PrefetchRow(next[2], 8 * k * S::kBytes);
            PrefetchRow(next[3], 8 * k * S::kBytes);
            const ChromaTerms t = TermsOf(S::Words8(cb, 8 * k), S::Words8(cr, 8 * k), c);
            const ChromaTerms low = SpreadLow(t);
            const ChromaTerms high = SpreadHigh(t);
            Block16<S>(y0, 16 * k, low, high, a0, d0, c);
            Block16<S>(y1, 16 * k, low, high, a1, d1, c);
        }
    }
}

// One chroma row of half width per luma row, 16 pixels a block.
template <class S, class A>
void Rows422(const Frame& f, const A& alpha, const Coefficients& c)
{
    const int64_t blocks = f.width / 16;
    for (int64_t i = 0; i < f.height; ++i) {
        const uint8_t* y = f.Row(0, i);
        const uint8_t* cb = f.Row(1, i);
        const uint8_t* cr = f.Row(2, i);
        const auto a = alpha.Row(i);
        uint8_t* d = f.DestinationRow(i);
        const bool last = i + 1 >= f.height;
        const uint8_t* next[3] = {last ? y : f.Row(0, i + 1), last ? cb : f.Row(1, i + 1), last ? cr : f.Row(2, i + 1)};
        for (int64_t k = 0; k < blocks; ++k) {
            PrefetchRow(next[0], 16 * k * S::kBytes);
            PrefetchRow(next[1], 8 * k * S::kBytes);
            PrefetchRow(next[2], 8 * k * S::kBytes);
            const ChromaTerms t = TermsOf(S::Words8(cb, 8 * k), S::Words8(cr, 8 * k), c);
            Block16<S>(y, 16 * k, SpreadLow(t), SpreadHigh(t), a, d, c);
        }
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
