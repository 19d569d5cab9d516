// One engine frame of the control path, the controller service's poll, with
// the inputs of a busy show: four MIDI controllers sending bursts of 1,000
// messages a frame into merged channels, an Art-Net input of 64 universes
// whose every channel changes every frame and a key pressed each frame. The
// sources' channels are asked for in both runs (the merged MIDI channels,
// every DMX channel as a full console patch binds them, the keys); argument
// 1 adds 384 bound control adapters with an owner each, argument 0 has none.
// The counters give the frame against the 16.7 ms frame period and the
// owners' calls per frame against the channels that changed.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <wx/event.h>
#include <wx/init.h>

#include "ArtNet/ZelArtNetClient.h"
#include "ArtNet/ZelArtNetServer.h"
#include "ArtNet/ZelArtNetService.h"
#include "BenchmarkGoals.h"
#include "Controllers/ControlChannelAdapters.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXArtNetDevice.h"
#include "Services/Keyboard/KeyboardService.h"
#include "Services/Midi/MultiMIDIInputAdapter.h"
#include "System/Observer.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/InProcessMidiEndpoints.h"
#include "ZelTest/WaitUntil.h"

namespace {

using boost::asio::ip::udp;

constexpr int kDevices = 4;
constexpr int kEventsPerDevice = 1000;
constexpr int kUniverses = 64;
constexpr int kControllerChannels = 14; // MIDI channels 0..13, controllers 1..8
constexpr int kControllers = 8;
constexpr int kNotes = 16;              // notes 60..75 on MIDI channel 15
constexpr int kDmxBindings = 128;       // channels 1..128 of the first universe
constexpr int kKeyBindings = 128;
constexpr double kFramePeriodMs = 1000.0 / 60.0;

// An owner of a bound control: counts its calls.
class Owner final : public Observer {
public:
    uint64_t calls = 0;

protected:
    void Update(Observable*, ObservableData*) override { ++calls; }
};

// The name of key binding i: the 26 letters, then names no key produces.
std::string KeyName(int i)
{
    return i < 26 ? std::string(1, static_cast<char>('A' + i)) : "KEY" + std::to_string(i);
}

void BM_ControlPathFrame(benchmark::State& state)
{
    const bool bound = state.range(0) != 0;
    wxInitializer toolkit;

    // Four controllers on an in-process MIDI system, opened by the merged input.
    auto owned = std::make_unique<InProcessMidiEndpoints>();
    InProcessMidiEndpoints& midiSystem = *owned;
    std::vector<MidiRef> sources;
    for (int d = 0; d < kDevices; ++d) {
        const std::string name = "Pad" + std::to_string(d);
        sources.push_back(midiSystem.AddEndpoint(MidiObjectType::Source, name, name));
    }
    MidiService::Install(std::make_shared<LinuxMidiService>(std::move(owned)));
    MultiMIDIInputAdapter* merged = MultiMIDIInputAdapter::Instance();
    merged->UpdateInputs({});

    auto artNet = std::make_shared<Zel::ArtNetService>("Zelkor Benchmark", "Benchmark", false);
    artNet->SetListening(boost::asio::ip::address_v4::loopback(), 0);
    DMXArtNetDevice dmx(L"ArtNet", 0, 0, kUniverses);
    dmx.UseService(artNet);
    if (!dmx.Start()) {
        state.SkipWithError("the Art-Net input does not start");
        return;
    }
    // Tells when a frame's datagrams have all arrived.
    Zel::ArtNetClient watcher(artNet, "", "", 0, kUniverses, "Watcher");
    const uint16_t port = artNet->GetServers().front().lock()->GetLocalEndpoint().port();

    KeyboardService* keys = KeyboardService::Instance();
    keys->Enable();

    // What the rest of the program asks of the sources in both runs.
    for (int c = 0; c < kControllerChannels; ++c) {
        for (int n = 1; n <= kControllers; ++n) {
            merged->GetChannel(std::to_wstring(c) + L":cc:" + std::to_wstring(n));
        }
    }
    for (int n = 0; n < kNotes; ++n) {
        merged->GetChannel(L"15:note:" + std::to_wstring(60 + n));
    }
    for (int u = 0; u < kUniverses; ++u) {
        for (int c = 1; c <= 512; ++c) {
            dmx.GetChannel(std::to_wstring(u) + L":" + std::to_wstring(c));
        }
    }
    for (int k = 0; k < kKeyBindings; ++k) {
        const std::string name = KeyName(k);
        keys->GetChannel(std::wstring(name.begin(), name.end()));
    }

    std::vector<std::unique_ptr<ControlChannelAdapter>> adapters;
    std::vector<std::unique_ptr<Owner>> owners;
    Owner noteOwner;
    Owner ccOwner;
    Owner otherOwner;
    if (bound) {
        for (int c = 0; c < kControllerChannels; ++c) {
            for (int n = 1; n <= kControllers; ++n) {
                MidiMapping mapping;
                mapping.ParseChannelName("midi:all:" + std::to_string(c) + ":cc:" + std::to_string(n));
                auto adapter = std::make_unique<MidiControlChannelAdapter>();
                adapter->SetMapping(mapping);
                adapter->AddObserver(&ccOwner);
                adapters.push_back(std::move(adapter));
            }
        }
        for (int n = 0; n < kNotes; ++n) {
            MidiMapping mapping;
            mapping.ParseChannelName("midi:all:15:note:" + std::to_string(60 + n));
            auto adapter = std::make_unique<MidiControlChannelAdapter>();
            adapter->SetMapping(mapping);
            adapter->AddObserver(&noteOwner);
            adapters.push_back(std::move(adapter));
        }
        for (int c = 1; c <= kDmxBindings; ++c) {
            DmxMapping mapping;
            mapping.SetChannel(c);
            auto adapter = std::make_unique<DMXControlChannelAdapter>();
            adapter->SetMapping(mapping);
            adapter->AddObserver(&otherOwner);
            adapters.push_back(std::move(adapter));
        }
        for (int k = 0; k < kKeyBindings; ++k) {
            const std::string name = KeyName(k);
            auto adapter = std::make_unique<KeyboardControlChannelAdapter>();
            adapter->SetMapping(KeyboardMapping(name.c_str(), name.size()));
            adapter->AddObserver(&otherOwner);
            adapters.push_back(std::move(adapter));
        }
        for (const auto& adapter : adapters) {
            if (!adapter->IsBound()) {
                state.SkipWithError("an adapter did not bind");
                return;
            }
        }
    }

    boost::asio::io_context io;
    udp::socket socket(io);
    socket.open(udp::v4());
    const udp::endpoint target(boost::asio::ip::address_v4::loopback(), port);
    std::vector<uint8_t> levels(512);
    std::vector<Zel::ArtNetUniverses::Frame> arrived(kUniverses);

    int frame = 0;
    uint64_t noteChanges = 0;
    uint64_t changedControllers = 0;
    std::array<std::array<bool, kNotes>, kDevices> noteOn{};
    // The input of the next frame, as it arrives between two frames.
    auto prepare = [&] {
        ++frame;
        // Every channel of every universe takes a new level.
        for (int u = 0; u < kUniverses; ++u) {
            for (std::size_t c = 0; c < levels.size(); ++c) {
                levels[c] = static_cast<uint8_t>((c + static_cast<std::size_t>(frame)) % 255 + 1);
            }
            socket.send_to(boost::asio::buffer(ArtNetTest::ArtDmx(0, static_cast<uint8_t>(u), levels)), target);
        }
        const uint8_t last = levels[0];
        ZelTest::WaitUntil([&] {
            watcher.GetUniverseData(0, arrived);
            for (const auto& universe : arrived) {
                if (universe[0] != last) {
                    return false;
                }
            }
            return true;
        });
        // The bursts: nine controller changes to one note, each controller
        // of a device moving several times in the frame.
        for (int d = 0; d < kDevices; ++d) {
            MidiPacketList burst;
            for (int i = 0; i < kEventsPerDevice; ++i) {
                if (i % 10 == 9) {
                    const int note = (i / 10) % kNotes;
                    const bool on = ((i / 10 / kNotes) + frame) % 2 == 0;
                    bool& held = noteOn[static_cast<std::size_t>(d)][static_cast<std::size_t>(note)];
                    noteChanges += held != on ? 1 : 0;
                    held = on;
                    burst.push_back({static_cast<uint8_t>(on ? 0x9F : 0x8F), static_cast<uint8_t>(60 + note), 100});
                } else {
                    const int pair = i % (kControllerChannels * kControllers);
                    const auto value = static_cast<uint8_t>((i + frame * 7 + d * 13) & 0x7F);
                    burst.push_back({static_cast<uint8_t>(0xB0 | (pair / kControllers)),
                                     static_cast<uint8_t>(1 + pair % kControllers), value});
                }
            }
            midiSystem.Play(sources[static_cast<std::size_t>(d)], burst);
        }
        changedControllers += kDevices * kControllerChannels * kControllers;
        // A key goes down, the one of the frame before comes up.
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = 'A' + (frame + 25) % 26;
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = 'A' + frame % 26;
        bool consumed = false;
        keys->OnKeyUp(up, consumed);
        keys->OnKeyDown(down, consumed);
    };
    // A few frames first, so both runs start warm.
    for (int i = 0; i < 20; ++i) {
        prepare();
        ControllerService::Instance()->Update(frame / 60.0);
    }
    noteChanges = 0;
    changedControllers = 0;
    noteOwner.calls = ccOwner.calls = otherOwner.calls = 0;

    uint64_t frames = 0;
    double frameSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        ControllerService::Instance()->Update(frame / 60.0);
        frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }

    const double frameMs = frameSeconds * 1000.0 / static_cast<double>(frames);
    state.counters["frame_ms"] = frameMs;
    state.counters["frame_percent_of_period"] = 100.0 * frameMs / kFramePeriodMs;
    state.counters["adapters"] = static_cast<double>(adapters.size());
    if (bound) {
        // The notes' owners: one call per note event that changed a note;
        // the controllers': at most one per device channel that changed.
        state.counters["note_calls_per_event"] = static_cast<double>(noteOwner.calls) / static_cast<double>(noteChanges);
        BenchmarkGoals(state).AtMost("cc_calls_per_changed_channel",
                                     static_cast<double>(ccOwner.calls) / static_cast<double>(changedControllers), 1.0);
        state.counters["dmx_key_calls_per_frame"] = static_cast<double>(otherOwner.calls) / static_cast<double>(frames);
    }

    adapters.clear();
    dmx.Stop();
    merged->CloseInputs();
    delete MultiMIDIInputAdapter::Existing();
    delete KeyboardService::Existing();
    MidiService::Release();
}

BENCHMARK(BM_ControlPathFrame)->Arg(0)->Arg(1)->Iterations(500)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
