// Encoding one show-control stream frame from the output read-back, at the
// sizes consoles ask for: RGB8 up to 160 x 120 (the largest that fits a
// frame's 16-bit buffer is smaller than 160 x 140), JPEG up to 320 x 240.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "Application/MSEX/MSEXPictureEncoder.h"
#include "Application/MSEX/MSEXPicturePackets.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"

namespace {

// A 1024 x 768 four-byte read-back with a gradient, so JPEG has detail to code.
std::unique_ptr<PixelBuffer> MakeOutput()
{
    std::unique_ptr<PixelBuffer> output = PixelBuffer::Create(1024, 768, 3, true);
    for (int32_t y = 0; y < output->GetHeight(); ++y) {
        uint8_t* row = output->GetData() + static_cast<ptrdiff_t>(y) * output->GetPitch();
        for (int32_t x = 0; x < output->GetWidth(); ++x) {
            row[4 * x] = static_cast<uint8_t>(x);
            row[4 * x + 1] = static_cast<uint8_t>(y);
            row[4 * x + 2] = static_cast<uint8_t>(x ^ y);
            row[4 * x + 3] = 255;
        }
    }
    return output;
}

void EncodeFrame(benchmark::State& state, uint32_t format)
{
    BlitterService::Install(std::make_shared<LinuxBlitterService>());
    const std::unique_ptr<PixelBuffer> output = MakeOutput();
    MSEXPictureEncoder encoder;
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    size_t bytes = 0;
    for (auto _ : state) {
        if (encoder.EncodePixelBuffer(*output, format, width, height) != MSEXPictureEncoder::Result::kOk) {
            state.SkipWithError("frame refused");
            break;
        }
        bytes = encoder.GetSize();
        benchmark::DoNotOptimize(encoder.GetData());
    }
    state.counters["frame_bytes"] = static_cast<double>(bytes);
    BlitterService::Release();
}

void BM_StreamFrameRGB8(benchmark::State& state)
{
    EncodeFrame(state, kMSEXFormatRGB8);
}

void BM_StreamFrameJPEG(benchmark::State& state)
{
    EncodeFrame(state, kMSEXFormatJPEG);
}

} // namespace

BENCHMARK(BM_StreamFrameRGB8)->Args({64, 48})->Args({128, 96})->Args({160, 120})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamFrameJPEG)->Args({64, 48})->Args({160, 120})->Args({320, 240})->Unit(benchmark::kMicrosecond);
