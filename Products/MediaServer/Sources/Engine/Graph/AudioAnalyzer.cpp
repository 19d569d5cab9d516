/*
 * Turns blocks of 16-bit sound into a spectrum and a handful of level channels. Update receives
 * the blocks from the audio service and only stores them, as the first input channel and as a mono
 * mix of the output. Analyze, driven by AudioControllerSource::Poll, does the arithmetic: it
 * groups an FFT into bands, smooths them into the spectrum, averages windows of that spectrum and
 * steps the pulse. The stored blocks and the results share one mutex, and the private helpers
 * expect their caller to hold it. The waveform and the spectrum are sized together, so an analysis
 * finds them matching.
 */
#include "Engine/Graph/AudioAnalyzer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Engine/Graph/AudioFFT.h"
#include "System/AudioService.h"
#include "System/TimeService.h"

namespace {

constexpr int kBytesPerSample = 2;
// Each spectrum point stands for this many waveform samples.
constexpr int kDecimation = 8;
constexpr int kWaveformBytesPerPoint = kDecimation * kBytesPerSample;

// The lower limit also keeps zero and negative numbers away from the unsigned cast.
bool IsPowerOfTwo(int n)
{
    return n >= 2 && std::has_single_bit(static_cast<unsigned>(n));
}

// The index counts samples, not bytes. Copying the two bytes avoids a misaligned int16_t read from
// a byte buffer.
int16_t SampleAt(const uint8_t* bytes, std::size_t index)
{
    int16_t sample = 0;
    std::memcpy(&sample, bytes + index * sizeof(sample), sizeof(sample));
    return sample;
}

// The bins of band k: they widen with the square of 1 + 0.1 k.
int BandWidth(int band)
{
    // Band 4 has 1.4 squared = 1.96, cut to 1 bin; band 5 has 2.25, cut to 2.
    const float base = 1.0f + 0.1f * static_cast<float>(band);
    return static_cast<int>(std::trunc(static_cast<double>(base) * static_cast<double>(base)));
}

void FreeVector(auto& buffer)
{
    // Swapping with an empty temporary gives the memory back, which clear() would not do.
    std::remove_reference_t<decltype(buffer)>().swap(buffer);
}

} // namespace

// The channels are created once and never replaced, so a pointer from GetChannel holds for the
// analyser's whole life.
AudioAnalyzer::AudioAnalyzer()
    : volumeChannel_(std::make_unique<Channel>(L"volume"))
    , bassChannel_(std::make_unique<Channel>(L"bass"))
    , midChannel_(std::make_unique<Channel>(L"mid"))
    , highChannel_(std::make_unique<Channel>(L"high"))
    , pulseChannel_(std::make_unique<Channel>(L"basspulse"))
    , outVolumeChannel_(std::make_unique<Channel>(L"out_volume"))
{
}

AudioAnalyzer::~AudioAnalyzer()
{
    StopObserving();
    // The installed spectrum source is released only if it is this object; another one stays in
    // place.
    if (AudioSpectrumSource::Get() == this) {
        AudioSpectrumSource::Release();
    }
}

bool AudioAnalyzer::StartObserving()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Without a service nothing is registered and the flag stays false, so a later call can still
    // register. The flag also prevents a second registration.
    if (AudioService* audio = AudioService::Get(); audio != nullptr && !observing_) {
        audio->AddObserver(this);
        observing_ = true;
    }
    return true;
}

void AudioAnalyzer::StopObserving()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!observing_) {
        return;
    }
    if (AudioService* audio = AudioService::Get()) {
        audio->RemoveObserver(this);
    }
    observing_ = false;
}

bool AudioAnalyzer::IsObserving() const
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return observing_;
}

void AudioAnalyzer::Update(Observable* source, ObservableData* data)
{
    const auto* event = dynamic_cast<const AudioServiceEvent*>(data);
    if (event == nullptr) {
        return;
    }
    // If the sender is not an AudioService itself, the installed service supplies the sample
    // format.
    const AudioService* service = dynamic_cast<const AudioService*>(source);
    if (service == nullptr) {
        service = AudioService::Get();
    }
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    switch (event->code) {
    case AudioServiceEvent::kBufferFramesChanged:
        FreeBuffers();
        break;
    case AudioServiceEvent::kOutputBuffer:
        if (service != nullptr && event->data != nullptr) {
            TakeOutput(*service, static_cast<const uint8_t*>(event->data), event->size);
        }
        break;
    case AudioServiceEvent::kInputBuffer:
        if (service != nullptr && event->data != nullptr) {
            TakeInput(*service, static_cast<const uint8_t*>(event->data), event->size);
        }
        break;
    default:
        break;
    }
}

void AudioAnalyzer::TakeInput(const AudioService& service, const uint8_t* data, int size)
{
    const int bytesPerSample = service.GetBytesPerSample();
    // Half the block is what one of two channels takes up: 4096 bytes give 2048 waveform bytes, or
    // 1024 samples, and so 128 spectrum points. A power of two here makes the point count one too,
    // as the FFT needs.
    const int waveformBytes = size / 2;
    if (bytesPerSample != kBytesPerSample || !IsPowerOfTwo(waveformBytes)) {
        return;
    }
    const int points = waveformBytes / kWaveformBytesPerPoint;
    if (points > kMaxSpectrumPoints) {
        return;
    }
    // With 8 points the high window of AnalyzeInput would have 2 * (8 / 5) - 2 = 0 points and its
    // mean would divide by zero. Empty buffers send the next analysis down its silent path.
    if (points < kMinSpectrumPoints) {
        FreeVector(waveform_);
        FreeVector(spectrum_);
        return;
    }
    // Both buffers change size together, and the smoothing starts again from zero. With an
    // unchanged size the old spectrum stays, because SmoothSpectrum blends into it.
    if (waveform_.size() != static_cast<std::size_t>(waveformBytes)) {
        waveform_.assign(static_cast<std::size_t>(waveformBytes), 0);
        spectrum_.assign(static_cast<std::size_t>(points), 0);
    }
    // The first channel of each frame, until the block or the waveform ends.
    const int frameBytes = std::max(1, service.GetChannelCount()) * bytesPerSample;
    for (int in = 0, out = 0; in + bytesPerSample <= size && out + bytesPerSample <= waveformBytes;
         in += frameBytes, out += bytesPerSample) {
        std::memcpy(waveform_.data() + out, data + in, static_cast<std::size_t>(bytesPerSample));
    }
}

void AudioAnalyzer::TakeOutput(const AudioService& service, const uint8_t* data, int size)
{
    const int bytesPerSample = service.GetBytesPerSample();
    // The output is read as interleaved stereo: left at even sample indices, right at odd ones.
    const int frameBytes = 2 * bytesPerSample;
    if (bytesPerSample != kBytesPerSample || size < frameBytes) {
        return;
    }
    const int frames = size / frameBytes;
    if (!IsPowerOfTwo(frames)) {
        return;
    }
    output_.resize(static_cast<std::size_t>(frames));
    for (std::size_t frame = 0; frame < output_.size(); ++frame) {
        // Adding as int keeps two loud samples from overflowing: 32767 + 32767 does not fit in 16
        // bits, but half of it does.
        const int left = SampleAt(data, 2 * frame);
        const int right = SampleAt(data, 2 * frame + 1);
        output_[frame] = static_cast<int16_t>((left + right) / 2);
    }
}

void AudioAnalyzer::FreeBuffers()
{
    FreeVector(waveform_);
    FreeVector(spectrum_);
    FreeVector(output_);
}

void AudioAnalyzer::Analyze()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    AnalyzeInput();
    AnalyzeOutput();
}

void AudioAnalyzer::AnalyzeInput()
{
    const int points = static_cast<int>(spectrum_.size());
    if (waveform_.empty() || !IsPowerOfTwo(points)) {
        volume_ = 0.0f;
        bass_ = 0.0f;
        mid_ = 0.0f;
        high_ = 0.0f;
        return;
    }
    // The order matters: GroupBands fills bands_, SmoothSpectrum turns them into the spectrum, and
    // the window means below read that spectrum.
    const int bandCount = GroupBands();
    volume_ = PeakLevel();
    SmoothSpectrum(bandCount);
    volumeChannel_->SetValue(true, volume_);

    // With 128 points the bass window covers points 0 to 27, the mid window 65 to 104 and the high
    // window 80 to 127, so mid and high overlap.
    bass_ = std::min(1.0f, WindowMean(0, 14 * points / 64));
    bassChannel_->SetValue(true, bass_);
    mid_ = std::min(1.0f, WindowMean(2 * points / 3 - 20 * points / 128, 20 * points / 64));
    midChannel_->SetValue(true, mid_);
    const int highCount = 2 * (points / 5) - 2;
    high_ = std::min(1.0f, WindowMean(points - highCount, highCount));
    highChannel_->SetValue(true, high_);

    // The pulse compares volume_ with its own history, so the volume must be current by now. The
    // other levels are already set as well, so an observer notified from inside the step finds
    // this frame's values.
    StepPulse(TimeService::Instance()->GetElapsedSeconds());

    bassChannel_->NotifyIfChanged();
    midChannel_->NotifyIfChanged();
    highChannel_->NotifyIfChanged();
    pulseChannel_->NotifyIfChanged();
    volumeChannel_->NotifyIfChanged();
}

int AudioAnalyzer::GroupBands()
{
    const std::size_t points = spectrum_.size();
    decimated_.resize(points);
    real_.resize(points);
    imaginary_.resize(points);
    // Averaging eight samples per point shortens the FFT input to the spectrum's length and
    // dampens fast changes between neighbouring samples.
    for (std::size_t i = 0; i < points; ++i) {
        float sum = 0.0f;
        for (std::size_t j = 0; j < kDecimation; ++j) {
            sum += static_cast<float>(SampleAt(waveform_.data(), kDecimation * i + j)) / 255.0f;
        }
        decimated_[i] = sum * 0.125f;
    }
    fft_float(static_cast<unsigned>(points), false, decimated_.data(), nullptr, real_.data(), imaginary_.data());

    // Bin i reads the magnitude of bin i / 2, so the lower half of the
    // spectrum, the one of a real signal that carries it, spans all bands.
    const int n = static_cast<int>(points);
    int band = 0;
    for (int begin = 0; begin < n && band < kMaxBands; ++band) {
        // The last band is cut off at the end of the spectrum. 16 points give 10 bands, the last
        // holding 2 bins instead of 3.
        const int end = std::min(n, begin + BandWidth(band));
        float sum = 0.0f;
        for (int i = begin; i < end; ++i) {
            const float re = real_[static_cast<std::size_t>(i / 2)];
            const float im = imaginary_[static_cast<std::size_t>(i / 2)];
            sum += std::sqrt(re * re + im * im);
        }
        // The divisor grows with only a third of the width, so wide bands come out higher than a
        // plain mean: 1 bin is divided by 1, 4 bins by 2. Adding 1 keeps it above zero.
        bands_[static_cast<std::size_t>(band)] = sum / static_cast<float>((end - begin) / 3 + 1);
        begin = end;
    }
    return band;
}

// Steps through the same widths as GroupBands without touching any data; the two must stay in
// agreement.
int AudioAnalyzer::CountBands(int points)
{
    int band = 0;
    for (int begin = 0; begin < points; ++band) {
        begin = std::min(points, begin + BandWidth(band));
    }
    return band;
}

void AudioAnalyzer::SmoothSpectrum(int bandCount)
{
    const int64_t points = static_cast<int64_t>(spectrum_.size());
    for (int64_t i = 0; i < points; ++i) {
        // Spreads the bands evenly over the points: with 16 points and 10 bands, point 15 reads
        // band 150 / 16 = 9. The index stays below bandCount because i stays below points.
        const float band = bands_[static_cast<std::size_t>(i * bandCount / points)];
        // The logarithm compresses loud bands. A band of 100 gives 512 * ln(1.1), about 48.8, so a
        // point at 0 moves to 24 and then to 36; a band of 1000 already exceeds 255 and is
        // clamped.
        const double level = std::log(1.0 + static_cast<double>(band) / 1000.0);
        const double fresh = std::clamp(512.0 * level, 0.0, 255.0);
        uint8_t& point = spectrum_[static_cast<std::size_t>(i)];
        // Half the new value, half the old one.
        point = static_cast<uint8_t>(std::trunc(0.5 * fresh + 0.5 * point));
    }
}

// The caller keeps the window inside the spectrum and the count above zero; neither is checked
// here.
float AudioAnalyzer::WindowMean(int begin, int count) const
{
    float sum = 0.0f;
    for (int i = begin; i < begin + count; ++i) {
        sum += static_cast<float>(spectrum_[static_cast<std::size_t>(i)]) / 255.0f;
    }
    return sum / static_cast<float>(count);
}

void AudioAnalyzer::StepPulse(double now)
{
    if (!pulseClockStarted_) {
        pulseStepTime_ = now;
        pulseClockStarted_ = true;
    }
    // Between analyses the steps repeat the same volume; after a long pause
    // the whole history is refilled once and the clock starts again from now.
    for (int steps = 0; now > pulseStepTime_ - kPulseStep; ++steps) {
        if (steps == kPulseHistory) {
            pulseStepTime_ = now + kPulseStep;
            break;
        }
        float older = 0.0f;
        float highest = pulseHistory_[0];
        for (std::size_t i = 0; i + 1 < pulseHistory_.size(); ++i) {
            older += pulseHistory_[i];
            highest = std::max(highest, pulseHistory_[i]);
        }
        std::copy(pulseHistory_.begin() + 1, pulseHistory_.end(), pulseHistory_.begin());
        pulseHistory_.back() = volume_;
        const float mean = (older + volume_) / static_cast<float>(kPulseHistory);
        // The pulse is the volume's place between the mean and the highest older value. With 40 of
        // the 79 older values at 0.2, and the other 39 and the volume at 0.6, the mean is 0.4, the
        // span 0.2 and the pulse 1. A steady level makes highest and mean equal, and the added
        // 0.05 then avoids a division by zero.
        const float span = (highest == mean ? highest + 0.05f : highest) - mean;
        pulse_ = std::clamp((volume_ - mean) / span, 0.0f, 1.0f);
        pulseChannel_->SetValue(true, pulse_);
        pulseChannel_->NotifyIfChanged();
        pulseStepTime_ += kPulseStep;
    }
}

void AudioAnalyzer::AnalyzeOutput()
{
    if (output_.empty()) {
        outputLevel_ = 0.0f;
        return;
    }
    float sum = 0.0f;
    for (const int16_t sample : output_) {
        // Absolute values keep the two halves of a wave from cancelling: 16384 and -16384 average
        // to 0.5, not 0.
        sum += std::fabs(static_cast<float>(sample) / 32768.0f);
    }
    outputLevel_ = std::clamp(std::fabs(sum) / static_cast<float>(output_.size()), 0.0f, 1.0f);
    outVolumeChannel_->SetValue(true, outputLevel_);
    outVolumeChannel_->NotifyIfChanged();
}

float AudioAnalyzer::PeakLevel() const
{
    const std::size_t count = waveform_.size() / kBytesPerSample;
    if (count == 0) {
        return 0.0f;
    }
    // The extremes are held as int because -32768 has no positive counterpart in 16 bits.
    int lowest = SampleAt(waveform_.data(), 0);
    int highest = lowest;
    for (std::size_t i = 1; i < count; ++i) {
        const int sample = SampleAt(waveform_.data(), i);
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
    }
    // Each side has its own full scale, so -32768 and 32767 both give exactly 1. Extremes of
    // -16384 and 8000 give 16384 / 32768 = 0.5.
    if (highest < -lowest) {
        return static_cast<float>(-lowest) / 32768.0f;
    }
    return static_cast<float>(highest) / 32767.0f;
}

float AudioAnalyzer::GetPeakLevel() const
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return PeakLevel();
}

bool AudioAnalyzer::GetWaveform(std::vector<uint8_t>& bytes, int& bits) const
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    bytes.assign(waveform_.begin(), waveform_.end());
    bits = kBytesPerSample * 8;
    return !waveform_.empty();
}

bool AudioAnalyzer::GetSpectrum(std::vector<uint8_t>& points) const
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A waveform that has arrived but has not been analysed yet still returns true, with the
    // spectrum as the last analysis left it or all zero after a size change.
    if (waveform_.empty()) {
        points.clear();
        return false;
    }
    points.assign(spectrum_.begin(), spectrum_.end());
    return !spectrum_.empty();
}

Channel* AudioAnalyzer::GetChannel(std::wstring_view name) const
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (Channel* channel : {volumeChannel_.get(), outVolumeChannel_.get(), bassChannel_.get(), midChannel_.get(),
                             highChannel_.get(), pulseChannel_.get()}) {
        if (channel->GetName() == name) {
            return channel;
        }
    }
    return nullptr;
}

// The analyser is borrowed, not owned. A null one leaves the source closed; GetChannel and Poll
// need a real one.
AudioControllerSource::AudioControllerSource(AudioAnalyzer* analyzer)
    : ControllerSource(L"audio", L"AudioControllerSource")
    , analyzer_(analyzer)
{
    SetOpen(analyzer_ != nullptr);
}

AudioControllerSource::~AudioControllerSource()
{
    SetOpen(false);
}

Channel* AudioControllerSource::GetChannel(std::wstring_view name)
{
    return analyzer_->GetChannel(name);
}

void AudioControllerSource::Poll(double /*time*/)
{
    analyzer_->Analyze();
}
