// 4:2:0 frames to BGRA: our two variants against libswscale and libyuv on
// the same frames, in frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>

#include "ColorSpaceConversion/YuvConversion.h"
#include "ColorSpaceConversion/YuvConversionAVX2.h"
#include "ColorSpaceConversion/YuvConversionSSE2.h"

namespace csc = Zel::ColorSpaceConversion;

namespace {

struct AlignedFree {
    void operator()(uint8_t* p) const { ::operator delete(p, std::align_val_t{64}); }
};
using AlignedBytes = std::unique_ptr<uint8_t, AlignedFree>;

AlignedBytes Allocate(size_t size)
{
    return AlignedBytes(static_cast<uint8_t*>(::operator new(size, std::align_val_t{64})));
}

// A 4:2:0 frame of mid-grey ramps and its BGRA destination. Widths here are
// multiples of 32, so every row is 16-byte aligned.
class Frame420 {
public:
    Frame420(int width, int height, int depth) : width_(width), height_(height), depth_(depth)
    {
        const int bytes = depth == 8 ? 1 : 2;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? width : width / 2;
            const int h = p == 0 ? height : (height + 1) / 2;
            strides_[p] = int64_t{w} * bytes;
            buffers_[p] = Allocate(static_cast<size_t>(strides_[p] * h));
            for (int64_t i = 0; i < int64_t{w} * h; ++i) {
                const uint16_t v = static_cast<uint16_t>((i * 7 + p * 50) % 220 + 16) << (depth - 8);
                if (bytes == 1) {
                    buffers_[p].get()[i] = static_cast<uint8_t>(v);
                } else {
                    std::memcpy(buffers_[p].get() + 2 * i, &v, 2);
                }
            }
            planes_[p] = buffers_[p].get();
        }
        planes_[3] = nullptr;
        strides_[3] = 0;
        destinationStride_ = int64_t{width} * 4;
        destination_ = Allocate(static_cast<size_t>(destinationStride_ * height));
    }

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    const uint8_t* const* planes() const { return planes_; }
    const int64_t* strides() const { return strides_; }
    uint8_t* destination() const { return destination_.get(); }
    int64_t destinationStride() const { return destinationStride_; }

private:
    int width_;
    int height_;
    int depth_;
    AlignedBytes buffers_[3];
    const uint8_t* planes_[4];
    int64_t strides_[4];
    AlignedBytes destination_;
    int64_t destinationStride_;
};

void ReportFrames(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <csc::ConstantAlphaConverter* Convert8, csc::ConstantAlphaConverter* Convert10>
void RunOurs(benchmark::State& state, bool needsAvx2)
{
    if (needsAvx2 && !csc::ProcessorSupportsAvx2Variant()) {
        state.SkipWithError("processor lacks the AVX2 variant's features");
        return;
    }
    const Frame420 f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
        static_cast<int>(state.range(2)));
    csc::ConstantAlphaConverter* convert = f.depth() == 8 ? Convert8 : Convert10;
    for (auto _ : state) {
        convert(f.planes(), f.strides(), 255, f.width(), f.height(), f.destination(), f.destinationStride(),
            csc::YuvMatrix::VideoRangeBT709);
        benchmark::DoNotOptimize(f.destination());
        benchmark::ClobberMemory();
    }
    ReportFrames(state);
}

void BM_Yuv420ToBGRA_SSE2(benchmark::State& state)
{
    RunOurs<&csc::SSE2::ConvertYUV420ToBGRA, &csc::SSE2::ConvertYUV420P10ToBGRA>(state, false);
}

void BM_Yuv420ToBGRA_AVX2(benchmark::State& state)
{
    RunOurs<&csc::AVX2::ConvertYUV420ToBGRA, &csc::AVX2::ConvertYUV420P10ToBGRA>(state, true);
}

struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

void BM_Yuv420ToBGRA_Swscale(benchmark::State& state)
{
    const Frame420 f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
        static_cast<int>(state.range(2)));
    const AVPixelFormat source = f.depth() == 8 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV420P10LE;
    const std::unique_ptr<SwsContext, SwsFree> context(sws_getContext(
        f.width(), f.height(), source, f.width(), f.height(), AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
    if (!context) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    const int sourceStrides[4] = {static_cast<int>(f.strides()[0]), static_cast<int>(f.strides()[1]),
        static_cast<int>(f.strides()[2]), 0};
    uint8_t* const destination[4] = {f.destination(), nullptr, nullptr, nullptr};
    const int destinationStrides[4] = {static_cast<int>(f.destinationStride()), 0, 0, 0};
    for (auto _ : state) {
        sws_scale(context.get(), f.planes(), sourceStrides, 0, f.height(), destination, destinationStrides);
        benchmark::DoNotOptimize(f.destination());
        benchmark::ClobberMemory();
    }
    ReportFrames(state);
}

// libyuv's ARGB is B, G, R, A in memory, like ours.
void BM_Yuv420ToBGRA_Libyuv(benchmark::State& state)
{
    const Frame420 f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
        static_cast<int>(state.range(2)));
    const auto stride = [&f](int p) { return static_cast<int>(f.strides()[p]); };
    const int destinationStride = static_cast<int>(f.destinationStride());
    for (auto _ : state) {
        if (f.depth() == 8) {
            libyuv::I420ToARGB(f.planes()[0], stride(0), f.planes()[1], stride(1), f.planes()[2], stride(2),
                f.destination(), destinationStride, f.width(), f.height());
        } else {
            // 16-bit planes take their strides in samples.
            libyuv::I010ToARGB(reinterpret_cast<const uint16_t*>(f.planes()[0]), stride(0) / 2,
                reinterpret_cast<const uint16_t*>(f.planes()[1]), stride(1) / 2,
                reinterpret_cast<const uint16_t*>(f.planes()[2]), stride(2) / 2, f.destination(), destinationStride,
                f.width(), f.height());
        }
        benchmark::DoNotOptimize(f.destination());
        benchmark::ClobberMemory();
    }
    ReportFrames(state);
}

void Frames(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"width", "height", "bits"});
    for (const int bits : {8, 10}) {
        b->Args({1920, 1080, bits});
        b->Args({3840, 2160, bits});
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Yuv420ToBGRA_SSE2)->Apply(Frames);
BENCHMARK(BM_Yuv420ToBGRA_AVX2)->Apply(Frames);
BENCHMARK(BM_Yuv420ToBGRA_Swscale)->Apply(Frames);
BENCHMARK(BM_Yuv420ToBGRA_Libyuv)->Apply(Frames);
