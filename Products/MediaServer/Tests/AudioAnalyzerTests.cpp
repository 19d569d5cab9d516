#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Graph/AudioAnalyzer.h"
#include "Engine/Graph/AudioFFT.h"
#include "Services/Audio/AudioMixer.h"
#include "Services/Audio/AudioMixerTrack.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerLoader.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "System/HexText.h"
#include "System/System.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "ZelTest/InstalledAudioTest.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/QuartzProtocolHelper.h"
#include "ZelTest/TextSearch.h"

namespace {

using AudioTest::Direction;
using AudioTest::Samples;

// ---- the transform ----

struct Spectrum {
    std::vector<float> real;
    std::vector<float> imaginary;
};

Spectrum Transform(const std::vector<float>& real, const std::vector<float>* imaginary, bool inverse)
{
    Spectrum out{std::vector<float>(real.size(), 0.0f), std::vector<float>(real.size(), 0.0f)};
    fft_float(static_cast<unsigned>(real.size()), inverse, real.data(), imaginary ? imaginary->data() : nullptr,
              out.real.data(), out.imaginary.data());
    return out;
}

TEST(AudioFFTTest, TransformsKnownSignalsAndBack)
{
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    struct Case {
        const char* name;
        int size;
        std::function<float(int)> signal;
        // Expected magnitude of each bin.
        std::function<float(int)> magnitude;
    };
    const Case cases[] = {
        {"impulse", 8, [](int i) { return i == 0 ? 1.0f : 0.0f; }, [](int) { return 1.0f; }},
        {"constant", 16, [](int) { return 0.5f; }, [](int k) { return k == 0 ? 8.0f : 0.0f; }},
        {"cosine in bin 3", 64, [&](int i) { return static_cast<float>(std::cos(kTwoPi * 3 * i / 64)); },
         [](int k) { return k == 3 || k == 61 ? 32.0f : 0.0f; }},
        {"sine in bin 100", 1024, [&](int i) { return static_cast<float>(2.0 * std::sin(kTwoPi * 100 * i / 1024)); },
         [](int k) { return k == 100 || k == 924 ? 1024.0f : 0.0f; }},
        {"two points", 2, [](int i) { return i == 0 ? 3.0f : 1.0f; }, [](int k) { return k == 0 ? 4.0f : 2.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> signal(static_cast<std::size_t>(c.size));
        for (int i = 0; i < c.size; ++i) {
            signal[static_cast<std::size_t>(i)] = c.signal(i);
        }
        const Spectrum forward = Transform(signal, nullptr, false);
        for (int k = 0; k < c.size; ++k) {
            const auto at = static_cast<std::size_t>(k);
            EXPECT_NEAR(std::hypot(forward.real[at], forward.imaginary[at]), c.magnitude(k), 2e-3) << k;
        }
        // The inverse of the forward transform is the signal, scaled back.
        const Spectrum back = Transform(forward.real, &forward.imaginary, true);
        for (std::size_t i = 0; i < signal.size(); ++i) {
            EXPECT_NEAR(back.real[i], signal[i], 1e-5) << i;
            EXPECT_NEAR(back.imaginary[i], 0.0f, 1e-5) << i;
        }
    }
}

TEST(AudioFFTTest, RefusesSizesThatAreNoPowerOfTwoAndMissingArrays)
{
    std::vector<float> in(8, 1.0f);
    std::vector<float> re(8, 7.0f);
    std::vector<float> im(8, 7.0f);
    struct Case {
        unsigned size;
        const float* realIn;
        float* realOut;
        float* imagOut;
        const char* message;
    };
    const Case cases[] = {
        {0, in.data(), re.data(), im.data(), "Error in fft():  NumSamples=0 is not power of two\n"},
        {1, in.data(), re.data(), im.data(), "Error in fft():  NumSamples=1 is not power of two\n"},
        {6, in.data(), re.data(), im.data(), "Error in fft():  NumSamples=6 is not power of two\n"},
        {8, nullptr, re.data(), im.data(), "Error in fft_float():  RealIn == NULL\n"},
        {8, in.data(), nullptr, im.data(), "Error in fft_float():  RealOut == NULL\n"},
        {8, in.data(), re.data(), nullptr, "Error in fft_float():  ImagOut == NULL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testing::internal::CaptureStderr();
        fft_float(c.size, false, c.realIn, nullptr, c.realOut, c.imagOut);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(re, std::vector<float>(8, 7.0f));
        EXPECT_EQ(im, std::vector<float>(8, 7.0f));
    }
}

// ---- the analyser on the audio service ----

// Interleaves left with its negative on the right: the two channels tell
// apart, and the service's DC filter, fed with both, stays below one step,
// so a level that the left channel holds arrives unchanged.
Samples Stereo(const std::vector<int16_t>& left)
{
    Samples samples;
    samples.reserve(2 * left.size());
    for (const int16_t sample : left) {
        samples.push_back(sample);
        samples.push_back(static_cast<int16_t>(-sample));
    }
    return samples;
}

// A left channel holding one level.
Samples Level(int frames, int16_t level)
{
    return Stereo(std::vector<int16_t>(static_cast<std::size_t>(frames), level));
}

// Noise of a fixed seed on the left channel: every band of the spectrum
// gets some, and neighbouring bands differ.
Samples Noise(int frames, int amplitude)
{
    uint32_t state = 12345;
    std::vector<int16_t> left(static_cast<std::size_t>(frames));
    for (int16_t& sample : left) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<int16_t>(static_cast<int>(state >> 16) % (2 * amplitude + 1) - amplitude);
    }
    return Stereo(left);
}

// Loud enough for the spectrum's lower bands, below saturation in its wider upper ones.
Samples NoiseBlock(int frames)
{
    const double points = std::max(16, frames / 8);
    return Noise(frames, static_cast<int>(std::min(8000.0, 3000.0 * std::sqrt(256.0 / points))));
}

std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

float Mean(const std::vector<uint8_t>& points, int begin, int count)
{
    float sum = 0.0f;
    for (int i = begin; i < begin + count; ++i) {
        sum += static_cast<float>(points[static_cast<std::size_t>(i)]) / 255.0f;
    }
    return sum / static_cast<float>(count);
}

// A sound that adds one value to every sample it plays.
class ConstantTrack final : public AudioMixerTrack {
public:
    explicit ConstantTrack(int16_t value)
        : value_(value)
    {
    }
    int Mix(int16_t* buffer, int frames, float /*volume*/) override
    {
        std::fill_n(buffer, 2 * frames, value_);
        return 0;
    }
    bool IsMuted() const override { return false; }

private:
    int16_t value_;
};

class AudioAnalyzerTest : public AudioTest::InstalledAudioTest {
protected:
    void SetUp() override
    {
        InstalledAudioTest::SetUp();
        system_->devices = {AudioTest::Device("line", "Line In", true, false),
                            AudioTest::Device("speakers", "Speakers", false, true)};
        analyzer_ = AudioAnalyzer::GetInstance();
        ASSERT_TRUE(analyzer_->StartObserving());
    }

    void TearDown() override
    {
        service_->Close();
        delete AudioAnalyzer::Existing();
        InstalledAudioTest::TearDown();
    }

    // The line input running with blocks of that many frames.
    void OpenInput(int frames)
    {
        ASSERT_TRUE(service_->Open(L"ALSA", L"Line In", L"", frames));
        ASSERT_TRUE(service_->Start());
    }

    // One block through the input, its notification done.
    void Record(const Samples& block)
    {
        const std::shared_ptr<AudioTest::FakeStreamState> input = system_->Last(Direction::Input);
        ASSERT_NE(input, nullptr);
        input->Feed(block);
        ASSERT_TRUE(input->WaitDrained());
    }

    void AnalyzeAt(int64_t milliseconds)
    {
        clock_->now.store(milliseconds);
        analyzer_->Analyze();
    }

    float Value(const wchar_t* name) const { return analyzer_->GetChannel(name)->GetValue(); }

    std::vector<uint8_t> SpectrumNow() const
    {
        std::vector<uint8_t> points;
        EXPECT_TRUE(analyzer_->GetSpectrum(points));
        return points;
    }

    AudioAnalyzer* analyzer_ = nullptr;
};

TEST_F(AudioAnalyzerTest, BlockSizesGiveTheirWaveformSpectrumBandsAndWindows)
{
    struct Windows {
        int bassCount;
        int midBegin;
        int midCount;
        int highBegin;
    };
    struct Case {
        int frames;
        // None: the block leaves no waveform.
        std::optional<int> points;
        int bands;
        Windows windows;
    };
    const Case cases[] = {
        {2048, 256, 35, {56, 130, 80, 156}},
        {4096, 512, 45, {112, 261, 160, 310}},
        // The fewest points whose windows all hold some.
        {128, 16, 10, {3, 8, 5, 12}},
        // The most points that fit the bands.
        {262144, 32768, 205, {7168, 16725, 10240, 19664}},
        // Too few points for the windows.
        {64, std::nullopt, 0, {}},
        // 3000 bytes: no power of two.
        {750, std::nullopt, 0, {}},
        // 65536 points would need 261 bands.
        {524288, std::nullopt, 0, {}},
    };
    OpenInput(cases[0].frames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // A new size is announced first, which frees the buffers.
        service_->SetBufferFrames(c.frames);
        const Samples block = NoiseBlock(c.frames);
        Record(block);
        AnalyzeAt(0);

        std::vector<uint8_t> waveform{1};
        int bits = 0;
        std::vector<uint8_t> points{1};
        if (!c.points) {
            EXPECT_FALSE(analyzer_->GetWaveform(waveform, bits));
            EXPECT_FALSE(analyzer_->GetSpectrum(points));
            EXPECT_TRUE(waveform.empty());
            EXPECT_TRUE(points.empty());
            EXPECT_EQ(analyzer_->GetPeakLevel(), 0.0f);
            continue;
        }
        ASSERT_TRUE(analyzer_->GetWaveform(waveform, bits));
        EXPECT_EQ(bits, 16);
        // The left channel only, one 16-bit sample per frame.
        ASSERT_EQ(waveform.size(), 2u * static_cast<std::size_t>(c.frames));
        const std::vector<int16_t> samples = AsSamples(waveform);
        for (std::size_t f = 0; f < samples.size(); ++f) {
            ASSERT_NEAR(samples[f], block[2 * f], 1) << f;
        }

        ASSERT_TRUE(analyzer_->GetSpectrum(points));
        const int n = *c.points;
        ASSERT_EQ(points.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(AudioAnalyzer::CountBands(n), c.bands);
        // Each band gives its run of points one value, and the tones make
        // most neighbouring bands differ.
        int changes = 0;
        for (int i = 1; i < n; ++i) {
            const bool sameBand = i * c.bands / n == (i - 1) * c.bands / n;
            const bool same = points[static_cast<std::size_t>(i)] == points[static_cast<std::size_t>(i - 1)];
            if (sameBand) {
                ASSERT_TRUE(same) << i;
            } else if (!same) {
                ++changes;
            }
        }
        EXPECT_GE(changes, c.bands / 3);

        EXPECT_FLOAT_EQ(Value(L"bass"), Mean(points, 0, c.windows.bassCount));
        EXPECT_FLOAT_EQ(Value(L"mid"), Mean(points, c.windows.midBegin, c.windows.midCount));
        EXPECT_FLOAT_EQ(Value(L"high"), Mean(points, c.windows.highBegin, n - c.windows.highBegin));
        EXPECT_FLOAT_EQ(Value(L"volume"), analyzer_->GetPeakLevel());
        EXPECT_GT(Value(L"volume"), 0.0f);
    }
}

// The Linux service always records two channels; this sound system records one.
class OneChannelAudio final : public AudioService {
public:
    void Record(Samples samples)
    {
        AudioServiceEvent event(AudioServiceEvent::kInputBuffer, static_cast<int>(samples.size() * 2), samples.data());
        SetChanged();
        NotifyIfChanged(&event);
    }

    bool Open(const std::wstring&, const std::wstring&, const std::wstring&, int) override { return true; }
    void Close() override {}
    bool Start() override { return true; }
    void Stop() override {}
    int GetDriverCount() const override { return 0; }
    std::wstring GetDriverName(int) const override { return {}; }
    bool SelectDriver(const std::wstring&) override { return false; }
    std::wstring GetCurrentDriverName() const override { return {}; }
    bool IsInputActive() const override { return true; }
    int GetInputDeviceCount() const override { return 1; }
    std::wstring GetInputDeviceName(int) const override { return L"No Audio"; }
    void SelectInputDevice(const std::wstring&) override {}
    std::wstring GetCurrentInputDeviceName() const override { return L"No Audio"; }
    bool IsOutputActive() const override { return false; }
    int GetOutputDeviceCount() const override { return 1; }
    std::wstring GetOutputDeviceName(int) const override { return L"No Audio"; }
    void SelectOutputDevice(const std::wstring&) override {}
    std::wstring GetCurrentOutputDeviceName() const override { return L"No Audio"; }
    void SetBufferFrames(int) override {}
    int GetBufferFrames() const override { return 1024; }
    int GetChannelCount() const override { return 1; }
    int GetSampleRate() const override { return 44100; }
    int GetBytesPerSample() const override { return 2; }
    bool OutputFollowsInput() const override { return false; }
};

TEST_F(AudioAnalyzerTest, AOneChannelBlockFillsTheWaveformWithItsFirstHalf)
{
    analyzer_->StopObserving();
    const auto mono = std::make_shared<OneChannelAudio>();
    AudioService::Install(mono);
    analyzer_->StartObserving();

    Samples block(1024);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<int16_t>(i < 512 ? i : -1000);
    }
    mono->Record(block);
    AnalyzeAt(0);

    std::vector<uint8_t> waveform;
    int bits = 0;
    ASSERT_TRUE(analyzer_->GetWaveform(waveform, bits));
    EXPECT_EQ(AsSamples(waveform), Samples(block.begin(), block.begin() + 512));
    EXPECT_EQ(SpectrumNow().size(), 64u);
    EXPECT_FLOAT_EQ(Value(L"volume"), 511.0f / 32767.0f);
    analyzer_->StopObserving();
}

TEST_F(AudioAnalyzerTest, SilenceHalvesTheSpectrumAtEveryAnalysis)
{
    OpenInput(2048);
    Record(NoiseBlock(2048));
    AnalyzeAt(0);
    std::vector<uint8_t> before = SpectrumNow();
    ASSERT_GT(*std::max_element(before.begin(), before.end()), 16);
    ASSERT_GT(Value(L"volume"), 0.0f);

    Record(Level(2048, 0));
    for (int analysis = 1; analysis <= 8; ++analysis) {
        SCOPED_TRACE(analysis);
        AnalyzeAt(10 * analysis);
        const std::vector<uint8_t> after = SpectrumNow();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            ASSERT_EQ(after[i], before[i] / 2) << i;
        }
        EXPECT_EQ(Value(L"volume"), 0.0f);
        EXPECT_EQ(Value(L"basspulse"), 0.0f);
        before = after;
    }
    EXPECT_EQ(*std::max_element(before.begin(), before.end()), 0);
    EXPECT_EQ(Value(L"bass"), 0.0f);
    EXPECT_EQ(Value(L"mid"), 0.0f);
    EXPECT_EQ(Value(L"high"), 0.0f);
}

// The pulse steps 400 times a second on the elapsed time; analyses 1 or 3 ms
// after a multiple of 5 ms from the step's start see steps 2q + 1 and 2q + 2.
struct PulseReading {
    int64_t millisecondsAfter;
    int lastStep;
};

std::vector<PulseReading> PulseReadings(int steps)
{
    std::vector<PulseReading> readings;
    for (int q = 0; 2 * q + 2 <= steps; ++q) {
        readings.push_back({5 * q + 1, 2 * q + 1});
        readings.push_back({5 * q + 3, 2 * q + 2});
    }
    return readings;
}

TEST_F(AudioAnalyzerTest, AStepInLevelPulsesUntilTheHistoryHoldsOnlyTheNewLevel)
{
    struct Case {
        const char* name;
        // Without analysis between the first block and the step.
        int64_t pauseMilliseconds;
    };
    const Case cases[] = {
        {"a second", 1000},
        // Only the 80 steps of the history are taken, and the steps then go
        // on from the time of that analysis.
        {"an hour", 3600 * 1000},
    };
    OpenInput(512);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a new analyser and clock.
        delete AudioAnalyzer::Existing();
        clock_->now.store(0);
        delete TimeService::Existing();
        TimeService::Instance();
        analyzer_ = AudioAnalyzer::GetInstance();
        analyzer_->StartObserving();

        // A constant level: once it fills the history the pulse reads 0.
        Record(Level(512, 4096));
        AnalyzeAt(0);
        const int64_t start = c.pauseMilliseconds;
        AnalyzeAt(start);
        EXPECT_FLOAT_EQ(Value(L"volume"), 4096.0f / 32767.0f);
        EXPECT_EQ(Value(L"basspulse"), 0.0f);

        // Twice the level: 0 for two steps, 1 while older entries stay,
        // 0 from step 81 on.
        Record(Level(512, 8192));
        for (const PulseReading& reading : PulseReadings(90)) {
            AnalyzeAt(start + reading.millisecondsAfter);
            const float expected = reading.lastStep >= 3 && reading.lastStep <= 80 ? 1.0f : 0.0f;
            ASSERT_EQ(Value(L"basspulse"), expected) << reading.lastStep;
        }
        EXPECT_FLOAT_EQ(Value(L"volume"), 8192.0f / 32767.0f);
    }
}

TEST_F(AudioAnalyzerTest, ABufferSettingsChangeLeavesNoWaveformAndTheChannelsStill)
{
    OpenInput(1024);
    Record(NoiseBlock(1024));
    AnalyzeAt(0);
    const float levels[] = {Value(L"volume"), Value(L"bass"), Value(L"mid"), Value(L"high"), Value(L"basspulse")};
    ASSERT_GT(levels[0], 0.0f);
    ASSERT_GT(levels[1], 0.0f);

    service_->SetBufferFrames(2048);
    AnalyzeAt(50);
    std::vector<uint8_t> bytes;
    int bits = 0;
    EXPECT_FALSE(analyzer_->GetWaveform(bytes, bits));
    EXPECT_FALSE(analyzer_->GetSpectrum(bytes));
    EXPECT_EQ(analyzer_->GetPeakLevel(), 0.0f);
    const float after[] = {Value(L"volume"), Value(L"bass"), Value(L"mid"), Value(L"high"), Value(L"basspulse")};
    EXPECT_EQ(std::vector<float>(std::begin(after), std::end(after)),
              std::vector<float>(std::begin(levels), std::end(levels)));

    // The next block of the new size is analysed afresh, its spectrum from 0.
    Record(Level(2048, 2000));
    AnalyzeAt(60);
    EXPECT_EQ(SpectrumNow().size(), 256u);
    EXPECT_FLOAT_EQ(Value(L"volume"), 2000.0f / 32767.0f);
}

TEST_F(AudioAnalyzerTest, ChannelsAreFoundByTheirExactNamesAlsoThroughTheControllerService)
{
    const AudioControllerSource source(analyzer_);
    ControllerService* service = ControllerService::Instance();
    std::vector<const Channel*> found;
    for (const wchar_t* name : {L"volume", L"out_volume", L"bass", L"mid", L"high", L"basspulse"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const Channel* channel = analyzer_->GetChannel(name);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->GetName(), name);
        EXPECT_EQ(service->GetChannel(std::wstring(L"audio:0:") + name), channel);
        EXPECT_EQ(std::count(found.begin(), found.end(), channel), 0);
        found.push_back(channel);
    }
    for (const wchar_t* name : {L"Volume", L"volume ", L"vol", L"", L"basspulse2", L"OUT_VOLUME"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_EQ(analyzer_->GetChannel(name), nullptr);
        EXPECT_EQ(service->GetChannel(std::wstring(L"audio:0:") + name), nullptr);
    }
}

TEST_F(AudioAnalyzerTest, TheOutputLevelIsTheMeanOfThePlayedSound)
{
    AudioMixer* mixer = AudioMixer::Instance();
    ASSERT_TRUE(mixer->Subscribe());
    ConstantTrack track(-8192);
    mixer->AddTrack(&track);
    // No output yet: the level stays where it was.
    AnalyzeAt(0);
    EXPECT_EQ(Value(L"out_volume"), 0.0f);

    ASSERT_TRUE(service_->Open(L"ALSA", L"", L"Speakers", 512));
    ASSERT_TRUE(service_->Start());
    const std::shared_ptr<AudioTest::FakeStreamState> output = system_->Last(Direction::Output);
    ASSERT_NE(output, nullptr);
    // The device's first buffers are silence; the analyser sees each played block.
    output->Allow(8);
    ASSERT_TRUE(output->WaitWritten(8));
    AnalyzeAt(10);
    EXPECT_FLOAT_EQ(Value(L"out_volume"), 0.25f);

    service_->Close();
    mixer->RemoveTrack(&track);
    mixer->Unsubscribe();
    delete AudioMixer::Existing();
}

// A composition player beside the analyser, as the running program has them:
// "bin:" names a folder where the test tree's protocol helper answers as
// "QuartzCLI", and the analyser's channels are installed as start-up does.
class QuartzComposerAudioTest : public AudioAnalyzerTest {
protected:
    void SetUp() override
    {
        AudioAnalyzerTest::SetUp();
        System::Install(std::make_shared<LinuxSystem>());
        helper_.emplace();
        QuartzComposerService::Instance()->Install();
        channels_.emplace(analyzer_);
    }
    void TearDown() override
    {
        channels_.reset();
        delete QuartzComposerService::Existing();
        helper_.reset();
        System::Release();
        AudioAnalyzerTest::TearDown();
    }

    std::optional<ZelTest::InstalledQuartzHelper> helper_;
    std::optional<AudioControllerSource> channels_;
};

TEST_F(QuartzComposerAudioTest, ThePlayersPeakIsTheAnalysersVolumeChannel)
{
    const std::filesystem::path recorded = helper_->folder() / "commands";
    const std::filesystem::path composition = helper_->WriteComposition(
        "peak.qtz", "record " + recorded.string() + "\ninput 0 _protocolInput_AudioPeak FLOAT 0 1\n");
    QuartzComposerLoader loader;
    std::unique_ptr<VisualSource> player(loader.CreateSource(Path(composition.wstring()), {}));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    OpenInput(512);
    const std::string peak = "#SET_DOUBLE#" + HexEncode("_protocolInput_AudioPeak") + "#";
    int64_t milliseconds = 0;
    for (const int16_t level : {int16_t{4096}, int16_t{8192}}) {
        SCOPED_TRACE(level);
        Record(Level(512, level));
        // Each engine frame polls the control sources, the analyser among them.
        milliseconds += 1000;
        clock_->now.store(milliseconds);
        ControllerService::Instance()->Update(static_cast<double>(milliseconds) / 1000.0);
        const float volume = Value(L"volume");
        EXPECT_FLOAT_EQ(volume, static_cast<float>(level) / 32767.0f);
        player->Trigger(static_cast<double>(milliseconds) / 1000.0, false);
        player->WaitForWorker();
        const std::string commands = ZelTest::ReadFileBytes(recorded);
        EXPECT_EQ(ZelTest::CountOccurrences(commands, peak + std::to_string(static_cast<double>(volume)) + "#"), 1)
            << commands;
    }
    player->Stop();
}

} // namespace
