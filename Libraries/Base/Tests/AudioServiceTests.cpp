/*
 * Drives the ALSA audio service through a fake backend whose streams the tests feed with input and
 * give room for output. Open picks devices by name and opens their streams, Start sets a worker
 * thread going on an open stream, Stop ends the workers but keeps the streams, and Close releases
 * them. Workers pass buffers to observers as events, so a recording observer collects them under a
 * mutex and tests wait on it with a deadline instead of sleeping. The fixture keeps the
 * StringService singleton alive for longer than the service. The last test swaps the fake for the
 * ALSA backend on its null device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/AudioService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioBackend.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"
#include "ZelTest/FakeAudioBackend.h"
#include "ZelTest/CapturedLog.h"

namespace {

using namespace AudioTest;

// Copies every event; output buffers are filled with the number of the call.
class RecordingObserver final : public Observer {
public:
    // size is in bytes; samples is a copy taken during the callback, and thread is the one that
    // made the call, so tests can check that it was a worker.
    struct Record {
        int code;
        int size;
        bool hasData;
        Samples samples;
        std::thread::id thread;
    };

    // Returns a copy, since workers may add records while the caller looks at them.
    std::vector<Record> Records()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

    std::size_t Count(int code)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return CountLocked(code);
    }

    bool WaitFor(int code, std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate runs with the lock held and is checked before waiting, so records that
        // came earlier count. False means that kDeadline passed first.
        return changed_.wait_for(lock, kDeadline, [&] { return CountLocked(code) >= count; });
    }

    std::vector<Record> Of(int code)
    {
        std::vector<Record> result;
        // Records() returns a temporary copy that lives for the whole loop, so its elements may be
        // moved from.
        for (Record& record : Records()) {
            if (record.code == code) {
                result.push_back(std::move(record));
            }
        }
        return result;
    }

    // Throws from this many coming input events.
    void FailInputs(int count)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failInputs_ = count;
    }

protected:
    void Update(Observable* /*source*/, ObservableData* data) override
    {
        auto* event = dynamic_cast<AudioServiceEvent*>(data);
        ASSERT_NE(event, nullptr);
        std::lock_guard<std::mutex> lock(mutex_);
        // Throws before anything is recorded: a refused buffer is in no count and wakes no waiter.
        if (event->code == AudioServiceEvent::kInputBuffer && failInputs_ > 0) {
            --failInputs_;
            throw std::runtime_error("observer refused the buffer");
        }
        auto* samples = static_cast<int16_t*>(event->data);
        const std::size_t count = static_cast<std::size_t>(event->size) / sizeof(int16_t);
        if (event->code == AudioServiceEvent::kOutputBuffer) {
            // The first output buffer is filled with 1, the next with 2, so a written buffer tells
            // which call filled it.
            const auto call = static_cast<int16_t>(CountLocked(AudioServiceEvent::kOutputBuffer) + 1);
            std::fill(samples, samples + count, call);
        }
        Samples copy;
        if (samples != nullptr) {
            copy.assign(samples, samples + count);
        }
        records_.push_back({event->code, event->size, event->data != nullptr, std::move(copy),
                            std::this_thread::get_id()});
        changed_.notify_all();
    }

private:
    // Needs mutex_ held by the caller. Update and WaitFor use it where Count would lock the same
    // mutex twice.
    std::size_t CountLocked(int code) const
    {
        std::size_t count = 0;
        for (const Record& record : records_) {
            count += record.code == code ? 1 : 0;
        }
        return count;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Record> records_;
    int failInputs_ = 0;
};

class AudioServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        system_ = std::make_shared<FakeSystem>();
        service_ = std::make_unique<LinuxAlsaAudioService>(std::make_unique<FakeBackend>(system_));
        service_->AddObserver(&observer_);
    }
    void TearDown() override
    {
        // The service is destroyed while the observer and the singleton still exist.
        service_.reset();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // A microphone, a loudspeaker and an interface with both.
    void UseStandardDevices()
    {
        system_->devices = {Device("mic", "Mic", true, false), Device("speakers", "Speakers", false, true),
                            Device("interface", "Interface", true, true)};
    }

    ZelTest::CapturedLog log_;
    std::shared_ptr<FakeSystem> system_;
    RecordingObserver observer_;
    // Declared after observer_, so it is destroyed first and does not outlive the observer it
    // calls.
    std::unique_ptr<LinuxAlsaAudioService> service_;
};

TEST_F(AudioServiceTest, ListsNoAudioFirstAndEachDeviceOnItsSides)
{
    system_->devices = {Device("mic", "Mic", true, false), Device("speakers", "Speakers", false, true),
                        Device("interface", "Interface", true, true), Device("nameless", nullptr, true, false),
                        Device(nullptr, "Without UID", false, true)};

    // Empty names select No Audio, which opens no stream and still counts as success.
    EXPECT_TRUE(service_->Open(L"ALSA", L"", L"", 512));

    // Of the five devices, the one without a name and the one without a UID are left out, though
    // the log counts all five. Index 0 is No Audio, so Mic and Interface take 1 and 2.
    ASSERT_EQ(service_->GetInputDeviceCount(), 3);
    EXPECT_EQ(service_->GetInputDeviceName(0), L"No Audio");
    EXPECT_EQ(service_->GetInputDeviceName(1), L"Mic");
    EXPECT_EQ(service_->GetInputDeviceName(2), L"Interface");
    ASSERT_EQ(service_->GetOutputDeviceCount(), 3);
    EXPECT_EQ(service_->GetOutputDeviceName(0), L"No Audio");
    EXPECT_EQ(service_->GetOutputDeviceName(1), L"Speakers");
    EXPECT_EQ(service_->GetOutputDeviceName(2), L"Interface");
    // Indices below 0, or at the count and above, fall back to No Audio.
    for (int outside : {-1, 3, 100}) {
        EXPECT_EQ(service_->GetInputDeviceName(outside), L"No Audio") << outside;
        EXPECT_EQ(service_->GetOutputDeviceName(outside), L"No Audio") << outside;
    }
    EXPECT_EQ(service_->GetCurrentInputDeviceName(), L"No Audio");
    EXPECT_EQ(service_->GetCurrentOutputDeviceName(), L"No Audio");
    EXPECT_TRUE(system_->opened.empty());

    const std::string log = log_.Text();
    EXPECT_NE(log.find("LinuxAlsaAudioService::readHardwareInfos - Found 5 audio devices"), std::string::npos);
    EXPECT_NE(log.find("LinuxAlsaAudioService::readHardwareInfos - Audio Input : Interface"), std::string::npos);
    EXPECT_NE(log.find("LinuxAlsaAudioService::readHardwareInfos - Audio Output : Speakers"), std::string::npos);
    EXPECT_NE(log.find("LinuxAlsaAudioService::readHardwareInfos - Couldn't get audio device name : nameless"),
              std::string::npos);
}

TEST_F(AudioServiceTest, WithoutDevicesOpensNothingAndStaysInactive)
{
    struct Case {
        int listError;
        const char* logged;
    };
    for (const Case& c : {Case{0, "No Devices Available"},
                          Case{-5, "Couldn't get info about list of audio devices : -5"}}) {
        SCOPED_TRACE(c.logged);
        system_->listError = c.listError;
        log_.TakeNew(); // this case's lines only
        service_ = std::make_unique<LinuxAlsaAudioService>(std::make_unique<FakeBackend>(system_));

        EXPECT_TRUE(service_->Open(L"ALSA", L"Mic", L"Speakers", 512));
        EXPECT_EQ(service_->GetInputDeviceCount(), 1);
        EXPECT_EQ(service_->GetOutputDeviceCount(), 1);
        // With nothing open there is nothing to fail, so Start returns true although neither side
        // becomes active.
        EXPECT_TRUE(service_->Start());
        EXPECT_FALSE(service_->IsInputActive());
        EXPECT_FALSE(service_->IsOutputActive());
        service_->Close();
        EXPECT_TRUE(system_->opened.empty());
        EXPECT_NE(log_.Text().find(std::string("LinuxAlsaAudioService::readHardwareInfos - ") + c.logged),
                  std::string::npos);
    }
}

TEST_F(AudioServiceTest, ReportsTheFixedFormatAndOneDriver)
{
    // Nothing is opened here: these are the values of a new service, whose device lists hold just
    // No Audio.
    EXPECT_EQ(service_->GetDriverCount(), 1);
    EXPECT_EQ(service_->GetDriverName(0), L"ALSA");
    EXPECT_EQ(service_->GetDriverName(7), L"ALSA");
    EXPECT_TRUE(service_->SelectDriver(L"anything"));
    EXPECT_EQ(service_->GetCurrentDriverName(), L"ALSA");
    EXPECT_EQ(service_->GetSampleRate(), 44100);
    EXPECT_EQ(service_->GetBufferFrames(), 512);
    EXPECT_EQ(service_->GetChannelCount(), 2);
    EXPECT_EQ(service_->GetBytesPerSample(), 2);
    EXPECT_FALSE(service_->OutputFollowsInput());
    EXPECT_EQ(service_->GetInputDeviceCount(), 1);
    EXPECT_EQ(service_->GetCurrentInputDeviceName(), L"No Audio");
}

TEST_F(AudioServiceTest, CutsLongNamesBeforeABrokenCharacter)
{
    // 127 bytes of ASCII, then a two-byte character that would cross 128 bytes.
    const std::string name = std::string(127, 'a') + "\xC3\xA9";
    system_->devices = {Device("long", name.c_str(), true, false)};

    service_->Open(L"ALSA", L"", L"", 512);

    // The name has 129 bytes, and a cut at 128 would leave the first byte of the last character on
    // its own. The whole character is dropped, which leaves 127.
    EXPECT_EQ(service_->GetInputDeviceName(1), std::wstring(127, L'a'));
}

TEST_F(AudioServiceTest, OfEqualNamesTheLaterDeviceIsSelected)
{
    system_->devices = {Device("first", "Same", true, false), Device("second", "Same", true, false)};

    ASSERT_TRUE(service_->Open(L"ALSA", L"Same", L"", 512));

    ASSERT_EQ(system_->opened.size(), 1u);
    // Selection goes by name, so the UID tells which of the two was taken.
    EXPECT_EQ(system_->opened[0]->uid, "second");
    EXPECT_EQ(system_->opened[0]->direction, Direction::Input);
}

TEST_F(AudioServiceTest, FiltersTheDcLevelAndAppliesTheGainToInput)
{
    struct Case {
        const char* name;
        float gain;
        std::vector<Samples> buffers;
        std::vector<Samples> expected;
    };
    // One level runs through the interleaved samples, across channels and buffers, and is
    // subtracted before the current sample updates it. So the opening -32768 passes unfiltered,
    // held at the lower limit -32767, and pulls the level to between -3 and -4, which lifts the
    // following zeros to 3. After 15000 the level lies between 1 and 2: the next buffer's 1000
    // becomes 998 and its zeros become -1.
    const std::vector<Case> cases = {
        {"full-scale negative on a silent start", 1.0f, {{-32768, 0, 0, 0}}, {{-32767, 3, 3, 3}}},
        {"gain of two clips at full scale", 2.0f, {{32767, -32768, 100, 0}}, {{32767, -32767, 200, 0}}},
        {"level kept from buffer to buffer, truncated toward zero",
         1.0f,
         {{0, 0, 0, 15000}, {1000, 0, 0, 0}},
         {{0, 0, 0, 15000}, {998, -1, -1, -1}}},
        {"half gain truncates toward zero", 0.5f, {{1001, -1001, 0, 0}}, {{500, -500, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseStandardDevices();
        // The fixture's observer was added to the service replaced here, so the case brings its
        // own; the new service also starts with a level of zero.
        RecordingObserver observer;
        service_ = std::make_unique<LinuxAlsaAudioService>(std::make_unique<FakeBackend>(system_));
        service_->AddObserver(&observer);
        service_->SetInputGain(c.gain);
        // Two frames of two channels: 4 samples, or 8 bytes per event.
        ASSERT_TRUE(service_->Open(L"ALSA", L"Mic", L"", 2));
        ASSERT_TRUE(service_->Start());
        auto stream = system_->Last(Direction::Input);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->format.channels, 2);
        EXPECT_EQ(stream->format.framesPerBuffer, 2);
        for (const Samples& buffer : c.buffers) {
            stream->Feed(buffer);
        }

        // Waiting before Close makes sure that the worker has delivered the fed buffers.
        ASSERT_TRUE(observer.WaitFor(AudioServiceEvent::kInputBuffer, c.expected.size()));
        service_->Close();
        // service_ outlives this observer, so it has to be removed before the end of the loop
        // body.
        service_->RemoveObserver(&observer);
        const auto records = observer.Of(AudioServiceEvent::kInputBuffer);
        ASSERT_EQ(records.size(), c.expected.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].size, 8);
            EXPECT_EQ(records[i].samples, c.expected[i]) << "buffer " << i;
        }
    }
}

TEST_F(AudioServiceTest, OutputStartsOnSilenceThenPlaysWhatObserversWrite)
{
    UseStandardDevices();
    ASSERT_TRUE(service_->Open(L"ALSA", L"", L"Speakers", 2));
    ASSERT_TRUE(service_->Start());
    EXPECT_TRUE(service_->IsOutputActive());
    EXPECT_FALSE(service_->IsInputActive());
    auto stream = system_->Last(Direction::Output);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->uid, "speakers");
    EXPECT_EQ(stream->format.sampleRate, 44100);
    EXPECT_EQ(stream->format.bufferCount, 4);

    stream->Allow(7);
    ASSERT_TRUE(stream->WaitWritten(7));
    service_->Stop();

    std::vector<Samples> written;
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        written = stream->written;
    }
    ASSERT_EQ(written.size(), 7u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(written[i], Samples(4, 0)) << "buffer " << i;
    }
    for (std::size_t i = 4; i < 7; ++i) {
        // Buffer 4 comes from the observer's first call and holds 1, buffer 5 holds 2 and buffer 6
        // holds 3.
        EXPECT_EQ(written[i], Samples(4, static_cast<int16_t>(i - 3))) << "buffer " << i;
    }
    const auto records = observer_.Of(AudioServiceEvent::kOutputBuffer);
    // There may be more records than buffers written, as the worker can have one more filled
    // before it waits for room.
    ASSERT_GE(records.size(), 3u);
    for (const auto& record : records) {
        EXPECT_EQ(record.size, 8);
        EXPECT_EQ(record.thread, stream->transferThread);
        EXPECT_NE(record.thread, std::this_thread::get_id());
    }
}

TEST_F(AudioServiceTest, ASecondStartIsRefusedAndChangesNothing)
{
    UseStandardDevices();
    ASSERT_TRUE(service_->Open(L"ALSA", L"Mic", L"Speakers", 512));
    ASSERT_TRUE(service_->Start());

    EXPECT_FALSE(service_->Start());

    EXPECT_EQ(system_->opened.size(), 2u);
    for (const auto& stream : system_->opened) {
        std::lock_guard<std::mutex> lock(stream->mutex);
        EXPECT_EQ(stream->prepares, 1) << stream->uid;
    }
    EXPECT_TRUE(service_->IsInputActive());
    EXPECT_TRUE(service_->IsOutputActive());
}

TEST_F(AudioServiceTest, StopJoinsAWaitingWorkerAndCloseReleasesTheDevices)
{
    UseStandardDevices();
    ASSERT_TRUE(service_->Open(L"ALSA", L"Interface", L"Interface", 2));
    ASSERT_TRUE(service_->Start());
    auto input = system_->Last(Direction::Input);
    auto output = system_->Last(Direction::Output);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    input->Feed({1, 2, 3, 4});
    ASSERT_TRUE(observer_.WaitFor(AudioServiceEvent::kInputBuffer, 1));
    // Starved means that the input worker has taken the fed buffer and waits for the next, the
    // state in which Stop must still get through.
    ASSERT_TRUE(input->WaitStarved());

    // Both workers are blocked: one waits for input, the other for room.
    service_->Stop();

    EXPECT_FALSE(service_->IsInputActive());
    EXPECT_FALSE(service_->IsOutputActive());
    for (const auto& stream : {input, output}) {
        std::lock_guard<std::mutex> lock(stream->mutex);
        EXPECT_FALSE(stream->transferring);
        // Stop ends the transfer with one drop and leaves the stream open for the next Start.
        EXPECT_EQ(stream->drops, 1);
        EXPECT_FALSE(stream->closed);
    }
    // With nothing running, a second Stop does nothing: no further drop.
    service_->Stop();
    {
        std::lock_guard<std::mutex> lock(input->mutex);
        EXPECT_EQ(input->drops, 1);
    }

    // The same streams start again.
    ASSERT_TRUE(service_->Start());
    input->Feed({5, 6, 7, 8});
    ASSERT_TRUE(observer_.WaitFor(AudioServiceEvent::kInputBuffer, 2));
    EXPECT_EQ(system_->opened.size(), 2u);

    service_->Close();
    for (const auto& stream : {input, output}) {
        std::lock_guard<std::mutex> lock(stream->mutex);
        // Close on a running service also stops it, which is the second drop.
        EXPECT_EQ(stream->drops, 2);
        EXPECT_TRUE(stream->closed);
    }
    const auto records = observer_.Of(AudioServiceEvent::kInputBuffer);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].thread, input->transferThread);
    EXPECT_NE(records[1].thread, std::this_thread::get_id());
}

TEST_F(AudioServiceTest, ADeviceThatFailsToOpenLeavesTheOtherSideWorking)
{
    UseStandardDevices();
    system_->failingUids = {"speakers"};

    // Open tries both sides: it reports the failure of the speakers, yet the microphone is open
    // and the chosen output name is kept.
    EXPECT_FALSE(service_->Open(L"ALSA", L"Mic", L"Speakers", 2));
    EXPECT_EQ(service_->GetCurrentOutputDeviceName(), L"Speakers");
    ASSERT_EQ(system_->opened.size(), 1u);
    auto input = system_->opened[0];
    EXPECT_EQ(input->uid, "mic");

    // False because the output has no stream, though the input does start.
    EXPECT_FALSE(service_->Start());
    EXPECT_FALSE(service_->IsOutputActive());
    EXPECT_TRUE(service_->IsInputActive());
    input->Feed({10, 10, 10, 10});
    EXPECT_TRUE(observer_.WaitFor(AudioServiceEvent::kInputBuffer, 1));
    EXPECT_FALSE(service_->Start());
    service_->Close();

    EXPECT_TRUE(input->closed);
    EXPECT_NE(log_.Text().find("LinuxAlsaAudioService::Init snd_pcm_open output ERROR: -19"), std::string::npos);
}

TEST_F(AudioServiceTest, ANewBufferSizeIsAnnouncedAndRebuildsOnlyRunningStreams)
{
    UseStandardDevices();
    ASSERT_TRUE(service_->Open(L"ALSA", L"", L"Speakers", 512));
    ASSERT_EQ(system_->opened.size(), 1u);

    service_->SetBufferFrames(512);
    // 512 is already the size, so nothing changes and nothing is announced.
    EXPECT_EQ(observer_.Count(AudioServiceEvent::kBufferFramesChanged), 0u);

    service_->SetBufferFrames(256);
    EXPECT_EQ(service_->GetBufferFrames(), 256);
    auto records = observer_.Of(AudioServiceEvent::kBufferFramesChanged);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].size, 0);
    EXPECT_FALSE(records[0].hasData);
    // The service is not running, so the new size is announced but the open stream is kept.
    EXPECT_EQ(system_->opened.size(), 1u);

    for (int refused : {0, -512}) {
        // Sizes of zero or less are ignored: no event, and 256 stays.
        service_->SetBufferFrames(refused);
        EXPECT_EQ(service_->GetBufferFrames(), 256);
    }
    EXPECT_EQ(observer_.Count(AudioServiceEvent::kBufferFramesChanged), 1u);

    ASSERT_TRUE(service_->Start());
    auto first = system_->Last(Direction::Output);
    service_->SetBufferFrames(128);

    // While running, the change closes the old stream and opens one with 128 frames, which is
    // active again when the call returns.
    ASSERT_EQ(system_->opened.size(), 2u);
    EXPECT_TRUE(first->closed);
    auto second = system_->Last(Direction::Output);
    EXPECT_EQ(second->format.framesPerBuffer, 128);
    EXPECT_EQ(observer_.Count(AudioServiceEvent::kBufferFramesChanged), 2u);
    EXPECT_TRUE(service_->IsOutputActive());
    // Five buffers: four of silence and one from the observer. The first stream was given no room,
    // so the earliest output event comes from the second, with 128 × 4 = 512 bytes.
    second->Allow(5);
    ASSERT_TRUE(observer_.WaitFor(AudioServiceEvent::kOutputBuffer, 1));
    EXPECT_EQ(observer_.Of(AudioServiceEvent::kOutputBuffer)[0].size, 128 * 2 * 2);
}

TEST_F(AudioServiceTest, SelectingAnotherDeviceWhileRunningReopens)
{
    UseStandardDevices();
    ASSERT_TRUE(service_->Open(L"ALSA", L"Mic", L"", 2));
    ASSERT_TRUE(service_->Start());
    auto mic = system_->Last(Direction::Input);

    // An unknown name is ignored and the current name changes nothing, so no stream is reopened.
    service_->SelectInputDevice(L"Unknown");
    service_->SelectInputDevice(L"Mic");
    EXPECT_EQ(system_->opened.size(), 1u);

    service_->SelectInputDevice(L"Interface");

    // Another device chosen while running swaps the stream: the microphone is closed, and
    // Interface is opened and started.
    ASSERT_EQ(system_->opened.size(), 2u);
    EXPECT_TRUE(mic->closed);
    auto interface = system_->Last(Direction::Input);
    EXPECT_EQ(interface->uid, "interface");
    EXPECT_EQ(service_->GetCurrentInputDeviceName(), L"Interface");
    EXPECT_TRUE(service_->IsInputActive());
    interface->Feed({1, 1, 1, 1});
    EXPECT_TRUE(observer_.WaitFor(AudioServiceEvent::kInputBuffer, 1));
}

TEST_F(AudioServiceTest, AFailingObserverCostsOnlyItsBuffer)
{
    UseStandardDevices();
    ASSERT_TRUE(service_->Open(L"ALSA", L"Mic", L"", 2));
    ASSERT_TRUE(service_->Start());
    observer_.FailInputs(1);
    auto mic = system_->Last(Direction::Input);

    mic->Feed({0, 0, 0, 0});
    // The refused buffer leaves no record, so the first one belongs to these sevens. The first 7
    // meets a level of zero and raises it slightly; the others then come out just under 7 and are
    // truncated to 6.
    mic->Feed({7, 7, 7, 7});

    ASSERT_TRUE(observer_.WaitFor(AudioServiceEvent::kInputBuffer, 1));
    service_->Close();
    // Filtered as usual.
    EXPECT_EQ(observer_.Of(AudioServiceEvent::kInputBuffer)[0].samples, (Samples{7, 6, 6, 6}));
    EXPECT_NE(log_.Text().find("LinuxAlsaAudioService audio observer failed: observer refused the buffer"),
              std::string::npos);
}

// The ALSA backend with its device list narrowed to the "null" device, which
// exists without a sound card.
class NullDeviceBackend final : public LinuxAudioBackend {
public:
    int ListDevices(std::vector<LinuxAudioDeviceInfo>& devices) override
    {
        devices = {Device("null", "Null device", true, true)};
        return 0;
    }
    std::unique_ptr<LinuxAudioStream> OpenStream(Direction direction, const std::string& uid,
                                                 const LinuxAudioFormat& format, int& error) override
    {
        // Streams come from the ALSA backend, so the transfers go through the library itself.
        return alsa_.OpenStream(direction, uid, format, error);
    }

private:
    LinuxAlsaAudioBackend alsa_;
};

TEST_F(AudioServiceTest, SmokeRunsOnTheAlsaNullDevice)
{
    std::vector<LinuxAudioDeviceInfo> devices;
    // The machine's own device list may be empty here; it just must not report an error.
    EXPECT_GE(LinuxAlsaAudioBackend().ListDevices(devices), 0);

    service_ = std::make_unique<LinuxAlsaAudioService>(std::make_unique<NullDeviceBackend>());
    service_->AddObserver(&observer_);
    if (!service_->Open(L"ALSA", L"Null device", L"Null device", 512)) {
        GTEST_SKIP() << "ALSA cannot open its \"null\" PCM here (its configuration comes with the Debian package "
                        "libasound2-data): " << log_.Text();
    }
    ASSERT_TRUE(service_->Start());
    EXPECT_TRUE(service_->IsInputActive());
    EXPECT_TRUE(service_->IsOutputActive());

    EXPECT_TRUE(observer_.WaitFor(AudioServiceEvent::kInputBuffer, 2));
    EXPECT_TRUE(observer_.WaitFor(AudioServiceEvent::kOutputBuffer, 2));
    service_->Stop();
    service_->Close();

    for (const auto& record : observer_.Records()) {
        // 512 frames × 4 bytes for input and output alike. This also shows that opening at the
        // default 512 announced no size change, whose record would have size 0.
        EXPECT_EQ(record.size, 512 * 2 * 2);
        EXPECT_NE(record.thread, std::this_thread::get_id());
    }
}

} // namespace
