// The video sender's cost per frame on the engine thread at 1920 x 1080 with
// a receiver attached: the whole send (read-back, copy into the alternating
// buffer, hand-over), the hand-over alone (which waits for the copy of the
// frame before), and a plain memcpy of one frame to compare with. Runs on
// the software renderer, off screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchmarkGoals.h"
#include "BenchmarkRenderer.h"
#include "FrameSharing/NDISend.h"
#include "FrameSharing/NDIVideoSender.h"
#include "FrameSharing/SharedFrameSegment.h"
#include "HeapAllocations.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/PixelBuffer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 4;

std::string ChannelName(const char* base)
{
    return std::string(base) + " " + std::to_string(::getpid());
}

void BM_NDISend1080p(benchmark::State& state)
{
    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer = CreateBenchmarkRenderer(service, state);
    if (!renderer) {
        return;
    }
    std::unique_ptr<PixelBuffer> bitmap = PixelBuffer::Create(kWidth, kHeight, 3, true);
    for (size_t i = 0; i < kFrameBytes; ++i) {
        bitmap->GetData()[i] = static_cast<uint8_t>(i * 7);
    }
    renderer->BeginFrame();
    auto texture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer.get(), bitmap.get(), 0);
    const std::string name = ChannelName("benchmark output");
    auto sender = std::make_unique<NDIVideoSender>(renderer.get(), name);
    // The first frame of the size opens the channel.
    const bool prepared = texture && sender->SendFrame(texture.get(), kWidth, kHeight);
    renderer->EndFrame();
    auto receiver = FrameSharing::SharedFrameClient::Connect(FrameSharing::ChannelKind::kSender, name);
    if (!prepared || !receiver) {
        state.SkipWithError("no sender");
        return;
    }
    // One frame first, so the channel has grown to the size.
    renderer->BeginFrame();
    sender->SendFrame(texture.get(), kWidth, kHeight);
    renderer->EndFrame();
    const int64_t before = BenchmarkHeap::OnThisThread();
    for (auto _ : state) {
        renderer->BeginFrame();
        if (!sender->SendFrame(texture.get(), kWidth, kHeight)) {
            state.SkipWithError("send failed");
        }
        renderer->EndFrame();
    }
    const int64_t allocations = BenchmarkHeap::OnThisThread() - before;
    renderer->BeginFrame();
    sender.reset();
    texture.reset();
    renderer->EndFrame();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrameBytes));
    // With a receiver attached a frame allocates nothing.
    BenchmarkGoals(state).AtMost(
        "allocs/frame", static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1)),
        0.0);
}
BENCHMARK(BM_NDISend1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer's hand-over of a finished frame, frames alternating between two
// buffers as the sender does: each call waits for the copy of the one before.
void BM_NDISendCall1080p(benchmark::State& state)
{
    const std::string name = ChannelName("benchmark call");
    NDIlib_send_create_t settings;
    settings.name = name.c_str();
    NDIlib_send_instance_t sender = NDIlib_send_create(&settings);
    auto receiver = FrameSharing::SharedFrameClient::Connect(FrameSharing::ChannelKind::kSender, name);
    if (sender == nullptr || !receiver) {
        NDIlib_send_destroy(sender);
        state.SkipWithError("no sender");
        return;
    }
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(kFrameBytes, 1), std::vector<uint8_t>(kFrameBytes, 2)};
    NDIlib_video_frame_v2_t frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.lineStride = kWidth * 4;
    uint64_t count = 0;
    for (auto _ : state) {
        frame.data = buffers[count++ % 2].data();
        NDIlib_send_send_video_async_v2(sender, &frame);
    }
    NDIlib_send_send_video_async_v2(sender, nullptr);
    NDIlib_send_destroy(sender);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_NDISendCall1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame's bytes copied once, the yardstick for the two above.
void BM_NDIMemcpy1080p(benchmark::State& state)
{
    std::vector<uint8_t> source(kFrameBytes, 3);
    std::vector<uint8_t> destination(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kFrameBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_NDIMemcpy1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
