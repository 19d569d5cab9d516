/*
 * Checks the YUV to BGRA converters byte for byte against integer arithmetic written out here. A
 * table holds each converter's layout and function pointers; a test fills a Frame with source
 * samples, lets Convert write into a Destination, and compares the result with Reference, fixed
 * pixels or a second variant's output. Destinations start out filled with a sentinel, so a write
 * into row padding or a skipped column shows up as well as a wrong colour. Reference copies the
 * destination it is given, so it must see one that has not been converted into yet. AVX2 cases are
 * skipped when the processor lacks that variant.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ColorSpaceConversion/YuvConversion.h"
#include "ColorSpaceConversion/YuvConversionAVX2.h"
#include "ColorSpaceConversion/YuvConversionSSE2.h"

namespace csc = Zel::ColorSpaceConversion;

namespace {

enum class Variant { SSE2, AVX2 };

const char* NameOf(Variant v) { return v == Variant::SSE2 ? "SSE2" : "AVX2"; }

// One member of the family: its layout and its two variants plus the entry.
struct Converter {
    const char* name;
    int depth;        // bits per sample
    int chromaShiftX; // 1 when chroma has half width
    int chromaShiftY; // 1 when chroma has half height
    bool alphaPlane;
    // Pixels per step of each variant. Columns after the last whole block stay unwritten: width 40
    // with a block of 16 gives 40 / 16 * 16 = 32 columns.
    int blockSSE2;
    int blockAVX2;
    // Just one of the two arrays is filled for a table entry, and alphaPlane must agree with it:
    // Convert tests that flag and then calls through the matching array, where the other holds
    // null pointers.
    csc::ConstantAlphaConverter* constant[3]; // SSE2, AVX2, entry
    csc::PlaneAlphaConverter* plane[3];

    int BlockOf(Variant v) const { return v == Variant::SSE2 ? blockSSE2 : blockAVX2; }
    int BytesPerSample() const { return depth == 8 ? 1 : 2; }
};

// Each macro expands to two initialisers, one for `constant` and one for `plane`, with the empty
// braces leaving the unused array null. The order inside the braces is the index order that
// Convert relies on: 0 SSE2, 1 AVX2, 2 entry.
#define ZEL_CONSTANT(name) {&csc::SSE2::name, &csc::AVX2::name, &csc::name}, {}
#define ZEL_PLANE(name) {}, {&csc::SSE2::name, &csc::AVX2::name, &csc::name}

// Positions matter: the coverage test takes entry 0 as 8-bit 4:2:0 and the sweep takes entry 2 as
// 8-bit 4:4:4. The names become part of GoogleTest test names, so they must stay unique and use
// only letters, digits and underscores.
const Converter kConverters[] = {
    {"YUV420", 8, 1, 1, false, 16, 32, ZEL_CONSTANT(ConvertYUV420ToBGRA)},
    {"YUV422", 8, 1, 0, false, 16, 32, ZEL_CONSTANT(ConvertYUV422ToBGRA)},
    {"YUV444", 8, 0, 0, false, 8, 16, ZEL_CONSTANT(ConvertYUV444ToBGRA)},
    {"YUVA420", 8, 1, 1, true, 16, 32, ZEL_PLANE(ConvertYUVA420ToBGRA)},
    {"YUVA422", 8, 1, 0, true, 16, 32, ZEL_PLANE(ConvertYUVA422ToBGRA)},
    {"YUVA444", 8, 0, 0, true, 8, 16, ZEL_PLANE(ConvertYUVA444ToBGRA)},
    {"YUV420P10", 10, 1, 1, false, 16, 32, ZEL_CONSTANT(ConvertYUV420P10ToBGRA)},
    {"YUV422P10", 10, 1, 0, false, 16, 32, ZEL_CONSTANT(ConvertYUV422P10ToBGRA)},
    {"YUV444P10", 10, 0, 0, false, 8, 16, ZEL_CONSTANT(ConvertYUV444P10ToBGRA)},
    {"YUVA420P10", 10, 1, 1, true, 16, 32, ZEL_PLANE(ConvertYUVA420P10ToBGRA)},
    {"YUVA422P10", 10, 1, 0, true, 16, 32, ZEL_PLANE(ConvertYUVA422P10ToBGRA)},
    {"YUVA444P10", 10, 0, 0, true, 8, 16, ZEL_PLANE(ConvertYUVA444P10ToBGRA)},
};

#undef ZEL_CONSTANT
#undef ZEL_PLANE

constexpr uint8_t kSentinel = 0xCD;
// Differs from the sentinel, so a pixel written with the constant alpha can't be mistaken for an
// untouched one, whatever its colour.
constexpr uint8_t kConstantAlpha = 0x5A;

// Expects n >= 0. For example 40 becomes 55 / 16 * 16 = 48, while 48 and 0 stay as they are.
int64_t RoundUp16(int64_t n) { return (n + 15) / 16 * 16; }

// Zero-filled, 64-byte aligned bytes.
class AlignedBuffer {
public:
    // An empty buffer still allocates one byte, but size_ keeps the requested 0, so fills and
    // copies touch nothing.
    explicit AlignedBuffer(size_t size)
        : size_(size)
        , bytes_(static_cast<uint8_t*>(::operator new(std::max<size_t>(size, 1), std::align_val_t{64})))
    {
        std::memset(bytes_.get(), 0, size_);
    }
    uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }

private:
    struct Free {
        // Memory from the aligned operator new has to go back through the delete that takes the
        // same alignment; the default deleter would not match.
        void operator()(uint8_t* p) const { ::operator delete(p, std::align_val_t{64}); }
    };
    size_t size_;
    std::unique_ptr<uint8_t, Free> bytes_;
};

// Source planes for one converter, rows padded by `padding` bytes.
class Frame {
public:
    Frame(const Converter& c, int width, int height, int padding) : c_(c)
    {
        // Negative sizes give empty planes here, while the tests still hand the original negative
        // numbers to the converter.
        const int w = std::max(width, 0);
        const int h = std::max(height, 0);
        for (int p = 0; p < 4; ++p) {
            const bool chroma = p == 1 || p == 2;
            // Chroma sizes round up so that an odd last column or row has its own sample: height 7
            // with shift 1 gives (7 + 1) >> 1 = 4. With shift 0 the formula returns the size
            // unchanged.
            widths_[p] = chroma ? (w + (1 << c.chromaShiftX) - 1) >> c.chromaShiftX : w;
            heights_[p] = chroma ? (h + (1 << c.chromaShiftY) - 1) >> c.chromaShiftY : h;
            // Strides are in bytes. A 10-bit chroma row of 20 samples with padding 16 takes 20 * 2
            // + 16 = 56, rounded up to 64.
            strides_[p] = RoundUp16(int64_t{widths_[p]} * c.BytesPerSample() + padding);
            buffers_.emplace_back(static_cast<size_t>(strides_[p] * heights_[p]));
            // The pointer stays valid when the vector grows: AlignedBuffer can only be moved, and
            // a move hands over the same heap block. All four planes exist even for layouts
            // without alpha.
            planes_[p] = buffers_.back().data();
        }
    }

    const uint8_t* const* Planes() const { return planes_; }
    const int64_t* Strides() const { return strides_; }

    uint16_t Get(int plane, int x, int y) const
    {
        const uint8_t* p = buffers_[plane].data() + y * strides_[plane] + x * c_.BytesPerSample();
        // 10-bit samples are stored low byte first, so bytes 0xFF, 0x03 read back as 0x3FF.
        return c_.depth == 8 ? p[0] : static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    // Values are not masked to the depth: a 10-bit layout stores the full 16-bit word, which the
    // out-of-range tests depend on.
    void Set(int plane, int x, int y, uint16_t value)
    {
        uint8_t* p = buffers_[plane].data() + y * strides_[plane] + x * c_.BytesPerSample();
        p[0] = static_cast<uint8_t>(value);
        if (c_.depth != 8) {
            p[1] = static_cast<uint8_t>(value >> 8);
        }
    }
    void FillPlane(int plane, uint16_t value)
    {
        if (c_.depth == 8) {
            // This also fills the row padding, whereas the 16-bit path below leaves the padding at
            // zero. memset uses the low byte, so value should be at most 255.
            std::memset(buffers_[plane].data(), value, buffers_[plane].size());
            return;
        }
        for (int y = 0; y < heights_[plane]; ++y) {
            for (int x = 0; x < widths_[plane]; ++x) {
                Set(plane, x, y, value);
            }
        }
    }
    template <class F>
    void Fill(F sample)
    {
        for (int p = 0; p < 4; ++p) {
            for (int y = 0; y < heights_[p]; ++y) {
                for (int x = 0; x < widths_[p]; ++x) {
                    Set(p, x, y, sample(p));
                }
            }
        }
    }

private:
    // Held by reference, so the converter must outlive the frame; the tests pass entries of the
    // static table.
    const Converter& c_;
    int widths_[4];
    int heights_[4];
    int64_t strides_[4];
    const uint8_t* planes_[4];
    std::vector<AlignedBuffer> buffers_;
};

// A destination of width x height pixels filled with the sentinel.
struct Destination {
    // The buffer size uses this->height, the clamped member, because the parameter may be negative
    // and -2 would turn into a huge size_t. Members are initialised in declaration order, so
    // stride and height must stay declared ahead of buffer.
    Destination(int width, int height, int padding)
        : stride(RoundUp16(4 * int64_t{std::max(width, 0)} + padding))
        , height(std::max(height, 0))
        , buffer(static_cast<size_t>(stride * this->height))
    {
        std::memset(buffer.data(), kSentinel, buffer.size());
    }
    // Copies the whole buffer, row padding included, so comparisons also catch writes past the end
    // of a row.
    std::vector<uint8_t> Bytes() const { return {buffer.data(), buffer.data() + buffer.size()}; }
    const uint8_t* Pixel(int x, int y) const { return buffer.data() + y * stride + 4 * x; }

    int64_t stride;
    int height;
    AlignedBuffer buffer;
};

// `which` indexes the function arrays: 0 SSE2, 1 AVX2, 2 entry. Width and height go through
// unclamped, so the converter itself has to cope with zero and negative sizes.
void Convert(const Converter& c, int which, const Frame& f, int width, int height, Destination& d, csc::YuvMatrix m)
{
    if (c.alphaPlane) {
        c.plane[which](f.Planes(), f.Strides(), width, height, d.buffer.data(), d.stride, m);
    } else {
        c.constant[which](f.Planes(), f.Strides(), kConstantAlpha, width, height, d.buffer.data(), d.stride, m);
    }
}

void Convert(const Converter& c, Variant v, const Frame& f, int width, int height, Destination& d, csc::YuvMatrix m)
{
    Convert(c, v == Variant::SSE2 ? 0 : 1, f, width, height, d, m);
}

// The arithmetic in plain integers, wide enough never to overflow.
int Reduce(int depth, uint16_t sample) { return depth == 8 ? sample : std::min(sample >> 2, 255); }

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Takes 8-bit samples and returns B, G, R from sums scaled by 64. With matrix 0 and Y 128, Cb 255,
// Cr 128: l = 8192 and u = 127, so blue is (8192 + 14351) >> 6 = 352, clamped to 255, green is
// (8192 - 2794) >> 6 = 84 and red is 128.
std::array<uint8_t, 3> ReferenceBgr(int matrix, int y, int cb, int cr)
{
    struct K {
        int gain, offset, rv, gu, gv, bu;
    };
    // One row per matrix, so the index must be 0 to 2. The offset is already scaled by 64: in row
    // 1, Y 16 gives 75 * 16 - 1200 = 0, which is black.
    static constexpr K table[] = {
        {64, 0, 90, 22, 46, 113}, {75, -1200, 102, 25, 52, 129}, {75, -1200, 115, 14, 34, 135}};
    const K& k = table[matrix];
    const int l = k.gain * y + k.offset;
    const int u = cb - 128;
    const int v = cr - 128;
    return {Clamp((l + k.bu * u) >> 6), Clamp((l - k.gu * u - k.gv * v) >> 6), Clamp((l + k.rv * v) >> 6)};
}

// What a variant with the given block size must leave in the destination.
std::vector<uint8_t> Reference(const Converter& c, int block, const Frame& f, int width, int height,
    const Destination& d, int matrix)
{
    // Starting from the destination's present bytes keeps the sentinel in padding and in pixels
    // the converter must leave alone.
    std::vector<uint8_t> out = d.Bytes();
    // An unknown matrix or an empty size means nothing may be written. The early return also keeps
    // such a matrix from indexing past the coefficient table.
    if (matrix > 2 || width <= 0 || height <= 0) {
        return out;
    }
    // Layouts with half-height chroma are converted in row pairs, so an odd last row is left out:
    // 7 rows give 6, and 1 row gives none.
    const int rows = c.chromaShiftY ? height / 2 * 2 : height;
    const int columns = width / block * block;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            // Chroma is repeated, not interpolated: with half width, pixels 4 and 5 both use
            // sample 2.
            const int cx = x >> c.chromaShiftX;
            const int cy = y >> c.chromaShiftY;
            const auto bgr = ReferenceBgr(matrix, Reduce(c.depth, f.Get(0, x, y)), Reduce(c.depth, f.Get(1, cx, cy)),
                Reduce(c.depth, f.Get(2, cx, cy)));
            uint8_t* px = out.data() + y * d.stride + 4 * x;
            std::copy(bgr.begin(), bgr.end(), px);
            // Alpha is only reduced to 8 bits; the matrix does not touch it.
            px[3] = c.alphaPlane ? Clamp(Reduce(c.depth, f.Get(3, x, y))) : kConstantAlpha;
        }
    }
    return out;
}

// Where two destinations first differ, for the failure message.
std::string FirstDifference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, int64_t stride)
{
    // Both vectors must have the same length, since only the expected size bounds the loop. Equal
    // contents give an empty string.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            std::ostringstream s;
            // A pixel number at or beyond the image width means the difference lies in the row
            // padding. i % 4 gives the channel because strides are multiples of 16.
            s << "row " << static_cast<int64_t>(i) / stride << " byte " << static_cast<int64_t>(i) % stride
              << " (pixel " << (static_cast<int64_t>(i) % stride) / 4 << " channel " << i % 4 << "): expected "
              << int{expected[i]} << ", got " << int{actual[i]};
            return s.str();
        }
    }
    return {};
}

bool Avx2Available() { return csc::ProcessorSupportsAvx2Variant(); }

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body. Where
// one test loops over both variants it would also drop the SSE2 cases.
#define ZEL_SKIP_WITHOUT_AVX2(variant)                                                                       \
    if ((variant) == Variant::AVX2 && !Avx2Available())                                                      \
    GTEST_SKIP() << "not for this processor: it lacks the AVX2 variant's features (AVX2, FMA, MOVBE, BMI1/2, LZCNT)"

// Random samples: in range, or for 10-bit layouts any 16-bit word half the time.
struct Samples {
    Samples(int depth, bool outOfRange, unsigned seed) : depth(depth), outOfRange(outOfRange), random(seed) {}
    uint16_t operator()(int)
    {
        if (depth == 8) {
            return static_cast<uint16_t>(random() & 0xFF);
        }
        // The lowest bit chooses between full and masked words, and the sample comes from the
        // upper half, so the choice does not skew the value. For r = 0x80010001 the result is
        // 0x8001 when out-of-range words are allowed, and 0x001 otherwise.
        const uint32_t r = random();
        return static_cast<uint16_t>(outOfRange && (r & 1) ? r >> 16 : (r >> 16) & 0x3FF);
    }
    int depth;
    bool outOfRange;
    std::mt19937 random;
};

struct Geometry {
    int width;
    int height;
    int padding; // bytes after each row
};

// Whole frames, partial last blocks, odd heights, padded rows, a whole
// block after whole pairs of blocks, and sizes too small to convert.
const Geometry kGeometries[] = {
    {64, 6, 0}, {96, 7, 48}, {40, 5, 16}, {72, 3, 32}, {24, 4, 0}, {80, 4, 16},
    {8, 2, 0}, {64, 1, 0}, {0, 4, 0}, {-32, 4, 0}, {64, -2, 0},
};

using ReferenceParam = std::tuple<int, Variant, int>; // converter, variant, matrix

class YuvReferenceTest : public ::testing::TestWithParam<ReferenceParam> {};

TEST_P(YuvReferenceTest, MatchesPlainArithmetic)
{
    const auto [index, variant, matrix] = GetParam();
    ZEL_SKIP_WITHOUT_AVX2(variant);
    const Converter& c = kConverters[index];
    unsigned seed = 1;
    for (const Geometry& g : kGeometries) {
        for (const bool outOfRange : {false, true}) {
            SCOPED_TRACE(::testing::Message() << g.width << "x" << g.height << " padding " << g.padding
                                              << (outOfRange ? " out of range" : " in range"));
            Frame frame(c, g.width, g.height, g.padding);
            // Each case gets its own seed, yet the sequence is the same on every run, so a failure
            // can be repeated.
            frame.Fill(Samples(c.depth, outOfRange, seed++));
            Destination dst(g.width, g.height, g.padding);
            // This must come before Convert: Reference copies dst, and taken afterwards it would
            // carry any stray write into the expected bytes too.
            const auto expected = Reference(c, c.BlockOf(variant), frame, g.width, g.height, dst, matrix);
            Convert(c, variant, frame, g.width, g.height, dst, static_cast<csc::YuvMatrix>(matrix));
            const auto actual = dst.Bytes();
            ASSERT_TRUE(expected == actual) << FirstDifference(expected, actual, dst.stride);
        }
    }
}

// Matrix 3 has no row in the reference table; it checks that an unknown matrix leaves the
// destination untouched.
INSTANTIATE_TEST_SUITE_P(AllConverters, YuvReferenceTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kConverters))),
        ::testing::Values(Variant::SSE2, Variant::AVX2), ::testing::Values(0, 1, 2, 3)),
    [](const ::testing::TestParamInfo<ReferenceParam>& info) {
        return std::string(kConverters[std::get<0>(info.param)].name) + "_" + NameOf(std::get<1>(info.param)) +
            "_Matrix" + std::to_string(std::get<2>(info.param));
    });

using PairParam = std::tuple<int, int>; // converter, matrix

class YuvVariantsTest : public ::testing::TestWithParam<PairParam> {};

TEST_P(YuvVariantsTest, AVX2WritesTheSameBytesAsSSE2)
{
    ZEL_SKIP_WITHOUT_AVX2(Variant::AVX2);
    const auto [index, matrix] = GetParam();
    const Converter& c = kConverters[index];
    // The width is a multiple of every block size and the height is even, so both variants cover
    // the full image. With a width such as 40, the 4:4:4 variants would rightly differ in their
    // last columns.
    constexpr int width = 128, height = 6, padding = 32;
    Frame frame(c, width, height, padding);
    frame.Fill(Samples(c.depth, true, 99));
    Destination sse2(width, height, padding);
    Destination avx2(width, height, padding);
    Convert(c, Variant::SSE2, frame, width, height, sse2, static_cast<csc::YuvMatrix>(matrix));
    Convert(c, Variant::AVX2, frame, width, height, avx2, static_cast<csc::YuvMatrix>(matrix));
    const auto a = sse2.Bytes();
    const auto b = avx2.Bytes();
    EXPECT_TRUE(a == b) << FirstDifference(a, b, sse2.stride);
    // Every pixel written, not just the same sentinel twice.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = sse2.Pixel(x, y);
            // Checking only the SSE2 output is enough, because the comparison above already ties
            // the AVX2 bytes to it.
            ASSERT_FALSE(std::all_of(p, p + 4, [](uint8_t b) { return b == kSentinel; })) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllConverters, YuvVariantsTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kConverters))), ::testing::Values(0, 1, 2)),
    [](const ::testing::TestParamInfo<PairParam>& info) {
        return std::string(kConverters[std::get<0>(info.param)].name) + "_Matrix" +
            std::to_string(std::get<1>(info.param));
    });

// Uniform frames with known colours, raw samples as stored.
struct KnownColour {
    int depth;
    int matrix;
    uint16_t y, cb, cr, alpha;
    uint8_t b, g, r, a; // a: what an alpha plane of `alpha` gives
};

// Fields run depth, matrix, Y, Cb, Cr, alpha, then B, G, R, A. For {8, 2, 126, 128, 240}: l = 75 *
// 126 - 1200 = 8250 and v = 112, so blue is 8250 >> 6 = 128, green is (8250 - 3808) >> 6 = 69 and
// red is 23370 >> 6 = 365, clamped to 255. 10-bit samples are shifted right by 2 first, so 3
// becomes 0 and 4 becomes 1.
const KnownColour kKnownColours[] = {
    {8, 0, 128, 255, 128, 77, 255, 84, 128, 77},
    {8, 0, 255, 128, 128, 255, 255, 255, 255, 255},
    {8, 0, 0, 128, 128, 0, 0, 0, 0, 0},
    {8, 1, 16, 128, 128, 1, 0, 0, 0, 1},
    {8, 1, 235, 128, 128, 200, 255, 255, 255, 200},
    {8, 2, 126, 128, 240, 128, 128, 69, 255, 128},
    // Extremes whose blue sum leaves 16 bits: saturates to 255, never wraps to 0.
    {8, 1, 255, 255, 255, 255, 255, 127, 255, 255},
    {8, 2, 255, 255, 0, 255, 255, 255, 50, 255},
    {10, 0, 1023, 512, 512, 1023, 255, 255, 255, 255},
    {10, 0, 4, 512, 512, 4, 1, 1, 1, 1},
    {10, 0, 3, 512, 512, 3, 0, 0, 0, 0},
    {10, 0, 512, 1020, 512, 512, 255, 84, 128, 128},
    {10, 1, 64, 512, 512, 800, 0, 0, 0, 200},
    {10, 1, 940, 512, 512, 1000, 255, 255, 255, 250},
    // Words above 10 bits clamp to 255 before the arithmetic.
    {10, 0, 0xFFFF, 512, 512, 0xFFFF, 255, 255, 255, 255},
    {10, 0, 0x1000, 512, 512, 0x1000, 255, 255, 255, 255},
    {10, 1, 0xFFFF, 0xFFFF, 0xFFFF, 0x8000, 255, 127, 255, 255},
    {10, 0, 512, 0xFFFF, 512, 0, 255, 84, 128, 0},
};

class YuvKnownColourTest : public ::testing::TestWithParam<Variant> {};

TEST_P(YuvKnownColourTest, UniformFramesGiveTheExpectedPixel)
{
    const Variant variant = GetParam();
    ZEL_SKIP_WITHOUT_AVX2(variant);
    // 32 x 2 is a whole number of blocks and one row pair for every converter, so no pixel may
    // keep the sentinel.
    constexpr int width = 32, height = 2;
    for (const KnownColour& k : kKnownColours) {
        for (const Converter& c : kConverters) {
            // A colour runs through all layouts of its depth. Since the frame is uniform, chroma
            // subsampling cannot change the expected pixel.
            if (c.depth != k.depth) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << c.name << " matrix " << k.matrix << " Y " << k.y << " Cb " << k.cb
                                              << " Cr " << k.cr << " A " << k.alpha);
            Frame frame(c, width, height, 0);
            frame.Fill([&k](int plane) { return std::array{k.y, k.cb, k.cr, k.alpha}[plane]; });
            Destination dst(width, height, 0);
            Convert(c, variant, frame, width, height, dst, static_cast<csc::YuvMatrix>(k.matrix));
            const uint8_t alpha = c.alphaPlane ? k.a : kConstantAlpha;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = dst.Pixel(x, y);
                    ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{k.b, k.g, k.r, alpha}))
                        << "pixel " << x << "," << y;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, YuvKnownColourTest, ::testing::Values(Variant::SSE2, Variant::AVX2),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(NameOf(info.param)); });

// Written pixels carry the constant alpha; the sentinel marks untouched ones.
struct Coverage {
    int width;
    int height;
    int columnsWritten;
    int rowsWritten;
};

class YuvCoverageTest : public ::testing::TestWithParam<Variant> {};

TEST_P(YuvCoverageTest, FourTwoZeroWritesWholeBlocksAndRowPairs)
{
    const Variant variant = GetParam();
    ZEL_SKIP_WITHOUT_AVX2(variant);
    const Converter& c = kConverters[0];
    // Width 40 gives 32 columns with blocks of 16 and of 32 alike, and 5 rows give 4. Width 16
    // separates the variants: one SSE2 block, but less than one AVX2 block, so AVX2 writes
    // nothing.
    const Coverage cases[] = {
        {40, 5, 32, 4}, {64, 4, 64, 4}, {64, 1, 0, 0}, {16, 2, variant == Variant::SSE2 ? 16 : 0, 2}};
    for (const Coverage& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.width << "x" << k.height);
        Frame frame(c, k.width, k.height, 0);
        frame.Fill([](int) -> uint16_t { return 128; });
        Destination dst(k.width, k.height, 0);
        // Chroma 128 cancels the colour terms and 64 * 128 >> 6 = 128, so written pixels are grey
        // 128, distinct from the sentinel.
        Convert(c, variant, frame, k.width, k.height, dst, csc::YuvMatrix::FullRangeBT601);
        for (int y = 0; y < k.height; ++y) {
            for (int x = 0; x < k.width; ++x) {
                const bool written = x < k.columnsWritten && y < k.rowsWritten;
                const uint8_t* p = dst.Pixel(x, y);
                ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                    written ? (std::array<int, 4>{128, 128, 128, kConstantAlpha})
                            : (std::array<int, 4>{kSentinel, kSentinel, kSentinel, kSentinel}))
                    << "pixel " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, YuvCoverageTest, ::testing::Values(Variant::SSE2, Variant::AVX2),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(NameOf(info.param)); });

// Every (Y, Cb, Cr) byte triple through each matrix: column = Cb, row = Cr,
// one frame per Y.
using SweepParam = std::tuple<Variant, int>;

class YuvSweepTest : public ::testing::TestWithParam<SweepParam> {};

TEST_P(YuvSweepTest, EveryByteTripleMatchesPlainArithmetic)
{
    const auto [variant, matrix] = GetParam();
    ZEL_SKIP_WITHOUT_AVX2(variant);
    // Full-size chroma gives each pixel its own Cb and Cr, so one 256 x 256 frame holds every
    // chroma pair.
    const Converter& c = kConverters[2]; // 8-bit 4:4:4
    Frame frame(c, 256, 256, 0);
    for (int row = 0; row < 256; ++row) {
        for (int column = 0; column < 256; ++column) {
            frame.Set(1, column, row, static_cast<uint16_t>(column));
            frame.Set(2, column, row, static_cast<uint16_t>(row));
        }
    }
    Destination dst(256, 256, 0);
    // The stride is exactly 4 * 256 = 1024 with no padding, so the loops below set every byte and
    // memcmp can cover the whole buffer.
    std::vector<uint8_t> expected(static_cast<size_t>(dst.stride) * 256);
    for (int luma = 0; luma < 256; ++luma) {
        // Only luma changes between rounds; the chroma planes set above are reused. The
        // destination is reused too, since each conversion should overwrite all of it.
        frame.FillPlane(0, static_cast<uint16_t>(luma));
        Convert(c, variant, frame, 256, 256, dst, static_cast<csc::YuvMatrix>(matrix));
        for (int cr = 0; cr < 256; ++cr) {
            uint8_t* row = expected.data() + cr * dst.stride;
            for (int cb = 0; cb < 256; ++cb) {
                const auto bgr = ReferenceBgr(matrix, luma, cb, cr);
                std::copy(bgr.begin(), bgr.end(), row + 4 * cb);
                row[4 * cb + 3] = kConstantAlpha;
            }
        }
        if (std::memcmp(expected.data(), dst.buffer.data(), expected.size()) != 0) {
            // The destination is copied only on a mismatch, and FAIL ends the test at the first
            // bad luma value.
            FAIL() << "Y " << luma << ": " << FirstDifference(expected, dst.Bytes(), dst.stride);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Matrices, YuvSweepTest,
    ::testing::Combine(::testing::Values(Variant::SSE2, Variant::AVX2), ::testing::Values(0, 1, 2)),
    [](const ::testing::TestParamInfo<SweepParam>& info) {
        return std::string(NameOf(std::get<0>(info.param))) + "_Matrix" + std::to_string(std::get<1>(info.param));
    });

// Rows on 32-byte boundaries, on 16-byte boundaries only, and alternating:
// whichever stores a variant picks for them, the bytes are the same.
TEST(YuvAlignmentTest, DestinationRowAlignmentDoesNotChangeTheBytes)
{
    struct Layout {
        int64_t offset; // of the first row from a 64-byte boundary
        int padding;    // after each 4 x 64-byte row
    };
    // Rows are 256 bytes plus padding. {0, 0} keeps every row on a 32-byte boundary and {16, 0}
    // keeps every row off it. A padding of 16 or 48 alternates: {0, 16} puts rows at 0, 272, 544,
    // which are 0, 16, 0 modulo 32.
    const Layout layouts[] = {{0, 0}, {16, 0}, {0, 16}, {16, 16}, {32, 48}};
    constexpr int width = 64, height = 6;
    for (const Converter& c : kConverters) {
        Frame frame(c, width, height, 0);
        frame.Fill(Samples(c.depth, true, 11));
        for (const Variant variant : {Variant::SSE2, Variant::AVX2}) {
            // Passes over the AVX2 round only, so the SSE2 checks still run on processors without
            // it.
            if (variant == Variant::AVX2 && !Avx2Available()) {
                continue;
            }
            for (const Layout& l : layouts) {
                SCOPED_TRACE(::testing::Message() << c.name << " " << NameOf(variant) << " offset " << l.offset
                                                  << " padding " << l.padding);
                const int64_t stride = 4 * width + l.padding;
                AlignedBuffer bytes(static_cast<size_t>(l.offset + stride * height));
                std::memset(bytes.data(), kSentinel, bytes.size());
                // Never converted into; it only supplies Reference with a sentinel-filled image of
                // the same stride.
                Destination shape(width, height, l.padding);
                // Holds while paddings are multiples of 16; otherwise Destination would round its
                // stride up and the two images would no longer line up.
                ASSERT_EQ(shape.stride, stride);
                // Matrix 2 must be the same one as the VideoRangeBT709 passed to the converter
                // below.
                const auto expected = Reference(c, c.BlockOf(variant), frame, width, height, shape, 2);
                uint8_t* first = bytes.data() + l.offset;
                const int which = variant == Variant::SSE2 ? 0 : 1;
                // Calls the pointers directly because Convert writes to the start of a
                // Destination, which is always 64-byte aligned.
                if (c.alphaPlane) {
                    c.plane[which](frame.Planes(), frame.Strides(), width, height, first, stride,
                        csc::YuvMatrix::VideoRangeBT709);
                } else {
                    c.constant[which](frame.Planes(), frame.Strides(), kConstantAlpha, width, height, first, stride,
                        csc::YuvMatrix::VideoRangeBT709);
                }
                const std::vector<uint8_t> actual(first, first + stride * height);
                ASSERT_TRUE(expected == actual) << FirstDifference(expected, actual, stride);
                // Nothing may be written ahead of the first row. At offset 0 the range is empty
                // and the check passes trivially.
                ASSERT_TRUE(std::all_of(bytes.data(), first, [](uint8_t b) { return b == kSentinel; }));
            }
        }
    }
}

TEST(YuvDispatchTest, ProcessorTestAgreesWithTheCompiler)
{
    // All six features are required together, so a processor with AVX2 but without, say, MOVBE
    // must be reported as unsupported.
    const bool expected = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
        __builtin_cpu_supports("movbe") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("lzcnt");
    EXPECT_EQ(csc::ProcessorSupportsAvx2Variant(), expected);
}

TEST(YuvDispatchTest, EntriesWriteWhatTheChosenVariantWrites)
{
    const Variant chosen = Avx2Available() ? Variant::AVX2 : Variant::SSE2;
    // The other layouts convert 32 columns with either variant, so only 4:4:4 exposes a wrong
    // choice through the columns written.
    constexpr int width = 40, height = 4; // 4:4:4 blocks differ here: 40 vs 32 columns
    for (const Converter& c : kConverters) {
        SCOPED_TRACE(c.name);
        Frame frame(c, width, height, 16);
        frame.Fill(Samples(c.depth, false, 7));
        Destination viaEntry(width, height, 16);
        Destination viaVariant(width, height, 16);
        // The literal 2 selects the entry slot; being an int, it resolves to the index overload of
        // Convert, not the Variant one.
        Convert(c, 2, frame, width, height, viaEntry, csc::YuvMatrix::VideoRangeBT709);
        Convert(c, chosen, frame, width, height, viaVariant, csc::YuvMatrix::VideoRangeBT709);
        const auto a = viaVariant.Bytes();
        const auto b = viaEntry.Bytes();
        EXPECT_TRUE(a == b) << FirstDifference(a, b, viaEntry.stride);
    }
}

} // namespace
