// 64 Art-Net universes arriving at 44 frames a second into the Art-Net DMX
// input: the CPU share of the Art-Net network thread, and the time from a
// datagram's sending to its channel's notification on the polling thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "ArtNet/ZelArtNetServer.h"
#include "ArtNet/ZelArtNetService.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXArtNetDevice.h"
#include "System/Observer.h"

namespace {

using Clock = std::chrono::steady_clock;
using boost::asio::ip::udp;

constexpr int kUniverses = 64;
constexpr int kFramesPerSecond = 44;
// Five seconds of traffic: 220 frames to each universe, so 220 * 64 = 14080 datagrams in one run.
constexpr int kFrames = 44 * 5;

// Nanoseconds the named thread of this process has run on a processor.
uint64_t ThreadRunNanoseconds(const std::string& name)
{
    // Linux lists one directory per thread here. The first whose comm equals the name wins, so the
    // name must be unique within the process; without a match the result is 0. The first field of
    // schedstat is the time on a processor in nanoseconds, counted since the thread began, so a
    // caller needs the difference of two readings.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        if (line == name) {
            std::ifstream schedstat(task.path() / "schedstat");
            uint64_t ns = 0;
            schedstat >> ns;
            return ns;
        }
    }
    return 0;
}

// Builds one datagram of an 18-byte header and the channel data. The length field is fixed at 512,
// so data must hold exactly 512 bytes. The universe goes low byte first, unlike the length:
// universe 300 would be written as 0x2C, 0x01.
std::vector<uint8_t> ArtDmx(int universe, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> packet = {'A', 'r', 't', '-', 'N', 'e', 't', 0, // ID
                                   0x00, 0x50,                           // OpDmx, low byte first
                                   0x00, 0x0E,                           // protocol 14
                                   0x00, 0x00,                           // sequence, physical
                                   static_cast<uint8_t>(universe & 0xFF), static_cast<uint8_t>(universe >> 8),
                                   0x02, 0x00}; // length 512, high byte first
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

// Notes, for channel 1 of each universe, when the value last sent arrived.
class ArrivalObserver final : public Observer {
public:
    ArrivalObserver(std::array<std::atomic<int64_t>, kUniverses>& sentAt, std::vector<double>& latencies, int universe)
        : sentAt_(sentAt)
        , latencies_(latencies)
        , universe_(universe)
    {
    }

protected:
    // Appends to a plain vector without a lock. That holds because the notifications come from the
    // polling thread alone and the benchmark reads the vector only after joining that thread.
    void Update(Observable*, ObservableData*) override
    {
        const int64_t now = Clock::now().time_since_epoch().count();
        // Both times are steady clock ticks, nanoseconds here, so the division by 1000 gives
        // microseconds. The send time is the universe's latest one: a notification later than the
        // next send, about 22.7 ms on, is measured from that newer send.
        latencies_.push_back(static_cast<double>(now - sentAt_[static_cast<std::size_t>(universe_)].load()) / 1000.0);
    }

private:
    std::array<std::atomic<int64_t>, kUniverses>& sentAt_;
    std::vector<double>& latencies_;
    int universe_;
};

void BM_ArtNet64UniversesAt44Fps(benchmark::State& state)
{
    const bool everyChannel = state.range(0) != 0;
    auto service = std::make_shared<Zel::ArtNetService>("Zelkor Benchmark", "Benchmark", false);
    // Port 0 lets the system pick a free port, so a run cannot collide with another Art-Net
    // program. The real number is known only once the device has started and is read back from the
    // server's endpoint below.
    service->SetListening(boost::asio::ip::address_v4::loopback(), 0);
    DMXArtNetDevice device(L"ArtNet", 0, 0, kUniverses);
    device.UseService(service);
    if (!device.Start()) {
        state.SkipWithError("the Art-Net input does not start");
        return;
    }
    // Every channel of every universe is bound, as with a full console patch.
    std::vector<Channel*> firsts;
    // Channels are named "universe:channel", with universes from 0 and channels from 1, as in
    // "3:1". Only channel 1 is kept, at the index of its universe, since it alone is timed.
    for (int u = 0; u < kUniverses; ++u) {
        for (int c = 1; c <= 512; ++c) {
            Channel* channel = device.GetChannel(std::to_wstring(u) + L":" + std::to_wstring(c));
            if (c == 1) {
                firsts.push_back(channel);
            }
        }
    }
    // Written by the sending thread and read by the observers during polling, hence atomic.
    std::array<std::atomic<int64_t>, kUniverses> sentAt{};
    std::vector<double> latencies;
    // Room for one notification per datagram, so that growing the vector does not add to the
    // delays being measured.
    latencies.reserve(kFrames * kUniverses);
    std::vector<std::unique_ptr<ArrivalObserver>> observers;
    for (int u = 0; u < kUniverses; ++u) {
        observers.push_back(std::make_unique<ArrivalObserver>(sentAt, latencies, u));
        // The channel gets a raw pointer while the vector keeps ownership, so each observer must
        // be removed again before the vector goes.
        firsts[static_cast<std::size_t>(u)]->AddObserver(observers.back().get());
    }
    const uint16_t port = service->GetServers().front().lock()->GetLocalEndpoint().port();

    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::atomic<uint64_t> polls{0};
        std::atomic<int64_t> pollNs{0};
        std::atomic<int64_t> pollMaxNs{0};
        // The engine: polls as fast as it can, so the figure is the input's own delay.
        std::thread engine([&] {
            while (!done) {
                const auto start = Clock::now();
                ControllerService::Instance()->Update(0.0);
                const int64_t ns = (Clock::now() - start).count();
                pollNs += ns;
                // Load and store are two separate steps, which is enough because this thread is
                // the only writer.
                pollMaxNs = std::max<int64_t>(pollMaxNs.load(), ns);
                ++polls;
            }
        });

        boost::asio::io_context io;
        udp::socket socket(io);
        socket.open(udp::v4());
        const udp::endpoint target(boost::asio::ip::address_v4::loopback(), port);
        std::vector<uint8_t> data(512);
        const uint64_t cpuBefore = ThreadRunNanoseconds("ArtNet");
        const auto begin = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            // Each frame's due time is counted from the start, not from the previous frame, so
            // oversleeping does not add up. Multiplying before dividing keeps the rounding below a
            // microsecond: frame 1 is due at 22727 us, frame 44 at exactly 1000000 us.
            std::this_thread::sleep_until(begin + std::chrono::microseconds(1000000LL * frame / kFramesPerSecond));
            for (int u = 0; u < kUniverses; ++u) {
                // Channel 1 changes every frame; with the ramp every other channel does too.
                data[0] = static_cast<uint8_t>(frame % 255 + 1);
                // With the ramp, index 300 in frame 10 holds 310 & 0xFF = 54 and in frame 11 holds
                // 55; without it the index holds 44 in every frame.
                for (std::size_t c = 1; c < data.size(); ++c) {
                    data[c] = static_cast<uint8_t>((c + (everyChannel ? static_cast<std::size_t>(frame) : 0)) & 0xFF);
                }
                // Stamped before sending, since the notification may run before send_to returns.
                // The delay therefore includes building the packet and the send call.
                sentAt[static_cast<std::size_t>(u)] = Clock::now().time_since_epoch().count();
                socket.send_to(boost::asio::buffer(ArtDmx(u, data)), target);
            }
        }
        // Let the last frame arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto wall = Clock::now() - begin;
        const uint64_t cpuAfter = ThreadRunNanoseconds("ArtNet");
        // The join must come before the latencies are touched: until then the polling thread may
        // still append to them.
        done = true;
        engine.join();

        // The median, the 99th percentile and the maximum below are picked by position and need
        // this order.
        std::sort(latencies.begin(), latencies.end());
        const double mean = latencies.empty() ? 0.0 : [&] {
            double sum = 0;
            for (double l : latencies) {
                sum += l;
            }
            return sum / static_cast<double>(latencies.size());
        }();
        state.counters["input_thread_cpu_percent"] =
            100.0 * static_cast<double>(cpuAfter - cpuBefore) / static_cast<double>(wall.count());
        state.counters["latency_mean_us"] = mean;
        state.counters["latency_p50_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
        // With all 14080 samples this is index 13939. The index stays below the size for any
        // non-empty vector.
        state.counters["latency_p99_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() * 99 / 100];
        state.counters["latency_max_us"] = latencies.empty() ? 0.0 : latencies.back();
        state.counters["notified"] = static_cast<double>(latencies.size());
        // A "notified" figure below this count means that some datagrams led to no notification of
        // their own.
        state.counters["expected"] = kFrames * kUniverses;
        state.counters["poll_max_us"] = static_cast<double>(pollMaxNs) / 1000.0;
        state.counters["poll_us"] = polls == 0 ? 0.0 : static_cast<double>(pollNs) / static_cast<double>(polls) / 1000.0;
    }
    // The observers are destroyed before the device, as they were declared after it, so the
    // channels must let go of them here.
    for (int u = 0; u < kUniverses; ++u) {
        firsts[static_cast<std::size_t>(u)]->RemoveObserver(observers[static_cast<std::size_t>(u)].get());
    }
    device.Stop();
}

// Argument 1: all 512 channels of every universe change every frame; 0: only channel 1 does.
BENCHMARK(BM_ArtNet64UniversesAt44Fps)->Arg(1)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
