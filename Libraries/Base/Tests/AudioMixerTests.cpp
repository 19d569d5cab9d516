/*
 * Checks how the mixer sums tracks into the output buffers that the audio service hands to its
 * observers. One test runs the service on a fake audio system, with the mixer called from the
 * output thread; others call the mixer directly through Request or Observer::Notify. Tracks hold
 * one constant sample, so the expected output is a plain sum scaled by the volume, and an extra
 * observer dirties buffers ahead of the mixer to show that it clears them. The mixer gets bare
 * track pointers, so tests remove tracks before these go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ZelTest/InstalledAudioTest.h"
#include "Pointers/ZelSingleton.h"
#include "Services/Audio/AudioMixer.h"
#include "Services/Audio/AudioMixerTrack.h"
#include "Services/Audio/AudioSampleRing.h"
#include "StringService/ZelStringService.h"
#include "System/AudioService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"

namespace {

using namespace AudioTest;

// A movie's track as the players make it: a ring of one constant sample,
// read at the output's speed under the track's mutex.
class RingTrack final : public AudioMixerTrack {
public:
    explicit RingTrack(int16_t value)
    {
        // One second of stereo: 44100 frames are 88200 samples, and they fill the ring exactly.
        ring_.Setup(44100, 2, 44100);
        const Samples samples(2 * 44100, value);
        ring_.Append(samples.data(), 44100);
    }

    int Mix(int16_t* buffer, int frames, float volume) override
    {
        // Runs on the service's output thread in the running-service test while the test thread
        // reads Calls, so both take the mutex. Equal output and source counts mean no resampling,
        // and pan 0.5 leaves both channels at the volume.
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back({frames, volume});
        return ring_.MixRead(buffer, frames, frames, 0.5f, volume, volume);
    }
    // Read without the mutex, which is why the flag is atomic.
    bool IsMuted() const override { return muted_.load(); }

    void SetMuted(bool muted) { muted_.store(muted); }
    struct Call {
        int frames;
        float volume;
    };
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    AudioSampleRing ring_;
    std::vector<Call> calls_;
    std::atomic<bool> muted_{false};
};

// Runs before the mixer and leaves garbage in every output buffer.
class Scribbler final : public Observer {
protected:
    void Update(Observable* /*source*/, ObservableData* data) override
    {
        auto* event = dynamic_cast<AudioServiceEvent*>(data);
        if (event != nullptr && event->code == AudioServiceEvent::kOutputBuffer) {
            std::fill_n(static_cast<int16_t*>(event->data), event->size / 2, int16_t{0x5555});
        }
    }
};

class AudioMixerTest : public InstalledAudioTest {
protected:
    void SetUp() override
    {
        InstalledAudioTest::SetUp();
        system_->devices = {Device("speakers", "Speakers", false, true)};
        // Added before the mixer subscribes, so its garbage is already in the buffer when the
        // mixer is called.
        service_->AddObserver(&scribbler_);
        mixer_ = AudioMixer::Instance();
        ASSERT_TRUE(mixer_->Subscribe());
    }
    void TearDown() override
    {
        // Closing comes first: it ends the output thread, which could otherwise call the mixer
        // while it is unsubscribed and deleted.
        service_->Close();
        mixer_->Unsubscribe();
        delete AudioMixer::Instance();
        InstalledAudioTest::TearDown();
    }

    // Sends one output request of frames frames straight to the mixer, as
    // the service's output thread does.
    Samples Request(int frames, int16_t garbage = 0x3333)
    {
        // The buffer starts on garbage, so samples left uncleared would show up in the sums. A
        // frame is two 16-bit channels, hence 4 bytes: 2 frames make an 8-byte event.
        Samples buffer(2 * static_cast<std::size_t>(frames), garbage);
        AudioServiceEvent event(AudioServiceEvent::kOutputBuffer, frames * 4, buffer.data());
        Observer::Notify(mixer_, service_.get(), &event);
        return buffer;
    }

    std::vector<std::unique_ptr<RingTrack>> MakeTracks(int count, int16_t step)
    {
        std::vector<std::unique_ptr<RingTrack>> tracks;
        for (int i = 0; i < count; ++i) {
            // Values are multiples of step: MakeTracks(3, 100) gives 100, 200 and 300.
            tracks.push_back(std::make_unique<RingTrack>(static_cast<int16_t>(step * (i + 1))));
        }
        return tracks;
    }

    Scribbler scribbler_;
    AudioMixer* mixer_ = nullptr;
};

TEST_F(AudioMixerTest, OutputRequestsOfTheRunningServiceAreMixedFromUpTo32Tracks)
{
    ASSERT_TRUE(service_->Open(L"ALSA", L"", L"Speakers", 16));
    ASSERT_TRUE(service_->Start());
    auto stream = system_->Last(Direction::Output);
    ASSERT_NE(stream, nullptr);
    // Without tracks: silence, though another observer wrote first.
    stream->Allow(6);
    ASSERT_TRUE(stream->WaitWritten(6));

    // 33 tracks of 10, 20, ... 330: the last finds no slot.
    const auto tracks = MakeTracks(33, 10);
    for (const auto& track : tracks) {
        mixer_->AddTrack(track.get());
    }
    mixer_->SetVolume(1.0f);
    // The worker mixed its next buffer before it waited: two more show the tracks.
    stream->Allow(2);
    ASSERT_TRUE(stream->WaitWritten(8));
    service_->Stop();

    std::vector<Samples> written;
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        written = stream->written;
    }
    // Buffer 6 is left unchecked: it may have been mixed before the tracks were added or the
    // volume was set. Buffer 7 is mixed with both in place.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(written[i], Samples(32, 0)) << "buffer " << i;
    }
    // 10 × (1 + ... + 32)
    EXPECT_EQ(written[7], Samples(32, 5280));
    EXPECT_TRUE(tracks[32]->Calls().empty());
    for (int i = 0; i < 32; ++i) {
        const auto calls = tracks[static_cast<std::size_t>(i)]->Calls();
        ASSERT_FALSE(calls.empty()) << i;
        EXPECT_EQ(calls.back().frames, 16);
        EXPECT_EQ(calls.back().volume, 1.0f);
    }
    for (const auto& track : tracks) {
        mixer_->RemoveTrack(track.get());
    }
}

TEST_F(AudioMixerTest, ClearsExactlyTheHandedBufferAndMixesItsFrameCount)
{
    RingTrack track(1000);
    mixer_->AddTrack(&track);
    mixer_->SetVolume(1.0f);

    // A buffer of 6 frames inside a larger block, as when the service's size
    // setting has already moved on.
    Samples block(2 * 10, 0x2222);
    // 6 frames of 4 bytes cover samples 0 to 11 of the 20; the last 8 lie outside the event and
    // must keep 0x2222.
    AudioServiceEvent event(AudioServiceEvent::kOutputBuffer, 6 * 4, block.data());
    Observer::Notify(mixer_, service_.get(), &event);

    EXPECT_EQ(Samples(block.begin(), block.begin() + 12), Samples(12, 1000));
    EXPECT_EQ(Samples(block.begin() + 12, block.end()), Samples(8, 0x2222));
    ASSERT_EQ(track.Calls().size(), 1u);
    EXPECT_EQ(track.Calls()[0].frames, 6);
    mixer_->RemoveTrack(&track);
}

TEST_F(AudioMixerTest, MixesAtTheMasterVolume)
{
    RingTrack track(1000);
    mixer_->AddTrack(&track);

    // 0.5 is the volume a new mixer starts with: 1000 becomes 500, and later 250 at 0.25.
    EXPECT_EQ(mixer_->GetVolume(), 0.5f);
    EXPECT_EQ(Request(4), Samples(8, 500));
    mixer_->SetVolume(0.25f);
    EXPECT_EQ(Request(4), Samples(8, 250));
    EXPECT_EQ(track.Calls().back().volume, 0.25f);
    mixer_->RemoveTrack(&track);
}

TEST_F(AudioMixerTest, TheTrackTableSkipsMutedTracksAndHoldsEachTrackOnce)
{
    mixer_->SetVolume(1.0f);
    const auto tracks = MakeTracks(3, 100);
    for (const auto& track : tracks) {
        mixer_->AddTrack(track.get());
    }
    // A repeated track would make the sum 700 instead of 600; the null pointer must have no
    // effect.
    mixer_->AddTrack(tracks[0].get());
    mixer_->AddTrack(nullptr);
    EXPECT_EQ(Request(2), Samples(4, 600));

    tracks[1]->SetMuted(true);
    EXPECT_EQ(Request(2), Samples(4, 400));
    // A muted track is not called at all, so its count stays at the one call from the first
    // request.
    EXPECT_EQ(tracks[1]->Calls().size(), 1u);

    RingTrack stranger(5);
    mixer_->RemoveTrack(&stranger);
    mixer_->RemoveTrack(nullptr);
    EXPECT_EQ(Request(2), Samples(4, 400));

    mixer_->RemoveTrack(tracks[0].get());
    EXPECT_EQ(Request(2), Samples(4, 300));
    EXPECT_EQ(tracks[0]->Calls().size(), 3u);

    // A freed slot takes a new track.
    const auto more = MakeTracks(31, 1);
    // The muted track still holds its slot, so two of 32 are taken and 30 are free. Values 1 to 30
    // get in and add 30 × 31 / 2 = 465 to the 300; the last track is not called.
    for (const auto& track : more) {
        mixer_->AddTrack(track.get());
    }
    // 300 + (1 + ... + 31), and the 32nd of this batch found no slot.
    EXPECT_EQ(Request(2), Samples(4, 300 + 465));
    EXPECT_TRUE(more[30]->Calls().empty());

    for (const auto& track : tracks) {
        mixer_->RemoveTrack(track.get());
    }
    for (const auto& track : more) {
        mixer_->RemoveTrack(track.get());
    }
    EXPECT_EQ(Request(2), Samples(4, 0));
}

TEST_F(AudioMixerTest, IgnoresEverythingButOutputRequests)
{
    RingTrack track(1000);
    mixer_->AddTrack(&track);
    for (const int code : {AudioServiceEvent::kInputBuffer, AudioServiceEvent::kBufferFramesChanged}) {
        Samples buffer(8, 7);
        // Events of other codes carry a usable buffer here, so a mixer that ignored the code would
        // overwrite the sevens.
        AudioServiceEvent event(code, 16, buffer.data());
        Observer::Notify(mixer_, service_.get(), &event);
        EXPECT_EQ(buffer, Samples(8, 7)) << code;
    }
    Observer::Notify(mixer_, service_.get(), nullptr);
    EXPECT_TRUE(track.Calls().empty());
    mixer_->RemoveTrack(&track);
}

TEST_F(AudioMixerTest, ReportsTheFormatTracksConvertTo)
{
    EXPECT_EQ(mixer_->GetOutputChannelCount(), 2);
    EXPECT_EQ(mixer_->GetOutputSampleRate(), 44100);
    mixer_->Unsubscribe();
    EXPECT_FALSE(mixer_->IsSubscribed());
    AudioService::Release();
    // Once the service is released there is no format to report, and both getters answer 0.
    EXPECT_EQ(mixer_->GetOutputChannelCount(), 0);
    EXPECT_EQ(mixer_->GetOutputSampleRate(), 0);
    // Subscribing without a service succeeds and observes nothing.
    EXPECT_TRUE(mixer_->Subscribe());
    EXPECT_FALSE(mixer_->IsSubscribed());
}

} // namespace
