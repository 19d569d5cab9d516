// Planar 4:2:0 and 4:2:2 frames, 8 and 10 bits, BT.709 video range, to BGRA
// at 1920x1080 and 3840x2160: our two variants against libyuv's BT.709
// converters and libswscale set to BT.709 limited range, on the same frames,
// and a memcpy that moves as many bytes as one conversion reads and writes.
//
// hot: one frame set converted again and again; cold: a rotation through
// frame sets larger together than four times the last-level cache, so every
// call starts with its frame out of the cache. The candidates take turns call
// by call, so a change of machine load hits them alike.
//
// Counters per candidate: <name>_ms, the median time of one frame;
// <name>_x, memcpy's median over the candidate's (1 means as fast as the
// copy); <name>_dB, _dG, _dR, the largest difference of the candidate's
// output from an exact BT.709 reference computed here, per channel.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>

#include "ColorSpaceConversion/YuvConversion.h"
#include "ColorSpaceConversion/YuvConversionAVX2.h"
#include "ColorSpaceConversion/YuvConversionSSE2.h"
#include "Percentile.h"

namespace csc = Zel::ColorSpaceConversion;

namespace {

struct AlignedFree {
    void operator()(uint8_t* p) const { ::operator delete(p, std::align_val_t{64}); }
};
using AlignedBytes = std::unique_ptr<uint8_t, AlignedFree>;

AlignedBytes Allocate(size_t size)
{
    auto bytes = AlignedBytes(static_cast<uint8_t*>(::operator new(size, std::align_val_t{64})));
    std::memset(bytes.get(), 0, size); // touched once, so no call pays for first faults
    return bytes;
}

struct Format {
    int width;
    int height;
    int depth;        // 8 or 10
    int chromaShiftY; // 1 for 4:2:0, 0 for 4:2:2

    int BytesPerSample() const { return depth == 8 ? 1 : 2; }
    int ChromaHeight() const { return chromaShiftY ? (height + 1) / 2 : height; }
    size_t SourceBytes() const
    {
        return static_cast<size_t>(BytesPerSample()) *
            (size_t(width) * height + 2 * size_t(width / 2) * ChromaHeight());
    }
    size_t DestinationBytes() const { return size_t(width) * height * 4; }
    // A copy of this many bytes reads and writes as much as one conversion.
    size_t CopyBytes() const { return (SourceBytes() + DestinationBytes()) / 2; }
};

// One frame with its destination, and the buffers of the memcpy that stands
// for it.
class FrameSet {
public:
    FrameSet(const Format& f, unsigned seed) : format_(f)
    {
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? f.width : f.width / 2;
            const int h = p == 0 ? f.height : f.ChromaHeight();
            strides_[p] = int64_t{w} * f.BytesPerSample();
            buffers_[p] = Allocate(static_cast<size_t>(strides_[p] * h));
            planes_[p] = buffers_[p].get();
            // Samples across the nominal range: luma 16-235, chroma 16-240 (times 4 for 10 bits).
            const int low = 16;
            const int span = p == 0 ? 220 : 225;
            for (int64_t i = 0; i < int64_t{w} * h; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const int v8 = low + static_cast<int>((seed >> 8) % static_cast<unsigned>(span));
                if (f.depth == 8) {
                    buffers_[p].get()[i] = static_cast<uint8_t>(v8);
                } else {
                    const uint16_t v = static_cast<uint16_t>(v8 * 4 + static_cast<int>((seed >> 4) & 3));
                    std::memcpy(buffers_[p].get() + 2 * i, &v, 2);
                }
            }
        }
        planes_[3] = nullptr;
        strides_[3] = 0;
        destination_ = Allocate(f.DestinationBytes());
        copyFrom_ = Allocate(f.CopyBytes());
        copyTo_ = Allocate(f.CopyBytes());
    }

    const Format& format() const { return format_; }
    const uint8_t* const* planes() const { return planes_; }
    const int64_t* strides() const { return strides_; }
    uint8_t* destination() const { return destination_.get(); }
    int64_t destinationStride() const { return int64_t{format_.width} * 4; }
    int stride(int p) const { return static_cast<int>(strides_[p]); }
    const uint16_t* words(int p) const { return reinterpret_cast<const uint16_t*>(planes_[p]); }

    void Copy() const { std::memcpy(copyTo_.get(), copyFrom_.get(), format_.CopyBytes()); }

    uint16_t Sample(int p, int x, int y) const
    {
        const uint8_t* row = planes_[p] + y * strides_[p];
        if (format_.depth == 8) {
            return row[x];
        }
        uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        return v;
    }

private:
    Format format_;
    AlignedBytes buffers_[3];
    const uint8_t* planes_[4];
    int64_t strides_[4];
    AlignedBytes destination_;
    AlignedBytes copyFrom_;
    AlignedBytes copyTo_;
};

// Exact BT.709 video range to full-range R'G'B', chroma sample nearest to
// the pixel (the one covering it), rounded to 8 bits: B, G, R per pixel.
std::vector<uint8_t> ReferenceOf(const FrameSet& s)
{
    const Format& f = s.format();
    const double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
    const double scale = f.depth == 8 ? 1.0 : 4.0;
    std::vector<uint8_t> out(size_t(f.width) * f.height * 3);
    const auto to8 = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const double luma = (s.Sample(0, x, y) / scale - 16.0) / 219.0;
            const int cx = x / 2;
            const int cy = y >> f.chromaShiftY;
            const double pb = (s.Sample(1, cx, cy) / scale - 128.0) / 224.0;
            const double pr = (s.Sample(2, cx, cy) / scale - 128.0) / 224.0;
            uint8_t* px = out.data() + (size_t(y) * f.width + x) * 3;
            px[0] = to8(luma + 2.0 * (1.0 - kb) * pb);
            px[1] = to8(luma - 2.0 * (1.0 - kb) * kb / kg * pb - 2.0 * (1.0 - kr) * kr / kg * pr);
            px[2] = to8(luma + 2.0 * (1.0 - kr) * pr);
        }
    }
    return out;
}

struct Differences {
    int b = 0, g = 0, r = 0;
};

Differences DifferencesOf(const FrameSet& s, const std::vector<uint8_t>& reference)
{
    Differences d;
    const size_t pixels = size_t(s.format().width) * s.format().height;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* got = s.destination() + 4 * i;
        const uint8_t* want = reference.data() + 3 * i;
        d.b = std::max(d.b, std::abs(got[0] - want[0]));
        d.g = std::max(d.g, std::abs(got[1] - want[1]));
        d.r = std::max(d.r, std::abs(got[2] - want[2]));
    }
    return d;
}

struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

struct Candidate {
    std::string name;
    std::function<void(const FrameSet&)> run;
    bool compare = true; // false for the memcpy
};

std::vector<Candidate> CandidatesFor(const Format& f, std::shared_ptr<SwsContext>& sws)
{
    const bool is420 = f.chromaShiftY == 1;
    const bool is8 = f.depth == 8;
    std::vector<Candidate> candidates;

    const auto ours = [&](csc::ConstantAlphaConverter* convert) {
        return [convert](const FrameSet& s) {
            const Format& f = s.format();
            convert(s.planes(), s.strides(), 255, f.width, f.height, s.destination(), s.destinationStride(),
                csc::YuvMatrix::VideoRangeBT709);
        };
    };
    candidates.push_back({"sse2",
        ours(is420 ? (is8 ? &csc::SSE2::ConvertYUV420ToBGRA : &csc::SSE2::ConvertYUV420P10ToBGRA)
                   : (is8 ? &csc::SSE2::ConvertYUV422ToBGRA : &csc::SSE2::ConvertYUV422P10ToBGRA))});
    if (csc::ProcessorSupportsAvx2Variant()) {
        candidates.push_back({"avx2",
            ours(is420 ? (is8 ? &csc::AVX2::ConvertYUV420ToBGRA : &csc::AVX2::ConvertYUV420P10ToBGRA)
                       : (is8 ? &csc::AVX2::ConvertYUV422ToBGRA : &csc::AVX2::ConvertYUV422P10ToBGRA))});
    }

    // libyuv's ARGB is B, G, R, A in memory, like ours; 16-bit planes take
    // their strides in samples.
    candidates.push_back({"libyuv", [is420, is8](const FrameSet& s) {
        const Format& f = s.format();
        const int ds = static_cast<int>(s.destinationStride());
        if (is8) {
            (is420 ? libyuv::H420ToARGB : libyuv::H422ToARGB)(s.planes()[0], s.stride(0), s.planes()[1], s.stride(1),
                s.planes()[2], s.stride(2), s.destination(), ds, f.width, f.height);
        } else {
            (is420 ? libyuv::H010ToARGB : libyuv::H210ToARGB)(s.words(0), s.stride(0) / 2, s.words(1),
                s.stride(1) / 2, s.words(2), s.stride(2) / 2, s.destination(), ds, f.width, f.height);
        }
    }});

    const AVPixelFormat source = is420 ? (is8 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV420P10LE)
                                       : (is8 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV422P10LE);
    sws.reset(sws_getContext(f.width, f.height, source, f.width, f.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                  nullptr, nullptr),
        SwsFree{});
    if (sws) {
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Source range 0: limited (video) range; destination full range.
        sws_setColorspaceDetails(sws.get(), bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        SwsContext* context = sws.get();
        candidates.push_back({"swscale", [context](const FrameSet& s) {
            const int sourceStrides[4] = {s.stride(0), s.stride(1), s.stride(2), 0};
            uint8_t* const destination[4] = {s.destination(), nullptr, nullptr, nullptr};
            const int destinationStrides[4] = {static_cast<int>(s.destinationStride()), 0, 0, 0};
            sws_scale(context, s.planes(), sourceStrides, 0, s.format().height, destination, destinationStrides);
        }});
    }
    candidates.push_back({"memcpy", [](const FrameSet& s) { s.Copy(); }, false});
    return candidates;
}

size_t LastLevelCacheBytes()
{
    const long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
    return l3 > 0 ? static_cast<size_t>(l3) : size_t{32} << 20;
}

// The frames, candidates and output checks of one configuration, made once
// although the library calls the benchmark several times to size its runs.
struct Prepared {
    std::vector<int64_t> key;
    std::vector<FrameSet> sets;
    std::shared_ptr<SwsContext> sws;
    std::vector<Candidate> candidates;
    std::vector<Differences> differences;
};

const Prepared& Prepare(const benchmark::State& state)
{
    static std::unique_ptr<Prepared> prepared;
    const std::vector<int64_t> key{state.range(0), state.range(1), state.range(2), state.range(3), state.range(4)};
    if (prepared && prepared->key == key) {
        return *prepared;
    }
    prepared.reset(); // free the previous configuration's memory first
    auto p = std::make_unique<Prepared>();
    p->key = key;
    const Format f{static_cast<int>(key[0]), static_cast<int>(key[1]), static_cast<int>(key[2]),
        key[3] == 420 ? 1 : 0};
    const bool cold = key[4] != 0;
    const size_t perSet = 2 * (f.SourceBytes() + f.DestinationBytes()); // frame, destination and the copy's two
    const size_t setCount = cold ? std::max<size_t>(2, (4 * LastLevelCacheBytes() + perSet - 1) / perSet) : 1;
    p->sets.reserve(setCount);
    for (size_t i = 0; i < setCount; ++i) {
        p->sets.emplace_back(f, static_cast<unsigned>(i + 1));
    }
    p->candidates = CandidatesFor(f, p->sws);
    // Outputs are checked on the first frame set.
    const std::vector<uint8_t> reference = ReferenceOf(p->sets[0]);
    p->differences.resize(p->candidates.size());
    for (size_t c = 0; c < p->candidates.size(); ++c) {
        p->candidates[c].run(p->sets[0]);
        if (p->candidates[c].compare) {
            p->differences[c] = DifferencesOf(p->sets[0], reference);
        }
    }
    prepared = std::move(p);
    return *prepared;
}

void BM_YuvToBGRA(benchmark::State& state)
{
    const Prepared& p = Prepare(state);
    const std::vector<FrameSet>& sets = p.sets;
    const std::vector<Candidate>& candidates = p.candidates;
    const std::vector<Differences>& differences = p.differences;
    const size_t setCount = sets.size();

    std::vector<std::vector<double>> milliseconds(candidates.size());
    size_t next = 0;
    for (auto _ : state) {
        for (size_t c = 0; c < candidates.size(); ++c) {
            const FrameSet& s = sets[next++ % setCount];
            const auto begin = std::chrono::steady_clock::now();
            candidates[c].run(s);
            const auto end = std::chrono::steady_clock::now();
            benchmark::ClobberMemory();
            milliseconds[c].push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        }
    }

    const double copy = BenchmarkMedian(milliseconds.back());
    for (size_t c = 0; c < candidates.size(); ++c) {
        const double ms = BenchmarkMedian(milliseconds[c]);
        state.counters[candidates[c].name + "_ms"] = ms;
        if (!candidates[c].compare) {
            continue;
        }
        state.counters[candidates[c].name + "_x"] = ms > 0 ? copy / ms : 0.0;
        state.counters[candidates[c].name + "_dB"] = differences[c].b;
        state.counters[candidates[c].name + "_dG"] = differences[c].g;
        state.counters[candidates[c].name + "_dR"] = differences[c].r;
    }
}

void Frames(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"width", "height", "bits", "chroma", "cold"});
    for (const int chroma : {420, 422}) {
        for (const int bits : {8, 10}) {
            for (const int cold : {0, 1}) {
                b->Args({1920, 1080, bits, chroma, cold});
                b->Args({3840, 2160, bits, chroma, cold});
            }
        }
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

} // namespace

BENCHMARK(BM_YuvToBGRA)->Apply(Frames);
